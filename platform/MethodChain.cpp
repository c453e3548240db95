// Method chains: entry list, firing order and exception handling.
#include "platform/MethodChain.h"

#include <string>

namespace vel {

namespace {

[[noreturn]] void Raise(const TVelMethodChain& chain, const char* format) {
  throw EVelMethodChain(FormatMessage(format, chain.ClassName()));
}

}  // namespace

void TVelMethodChain::Entry(const TVelMethod& event) {
  if (!event) Raise(*this, "%s.Entry : the parameter `AEvent' must be specified.");
  entries_.push_back(event);
}

void TVelMethodChain::Remove(const TVelMethod& event) {
  if (!event) Raise(*this, "%s.Remove: the parameter `AEvent' must be specified.");
  for (int i = int(entries_.size()) - 1; i >= 0; --i)
    if (entries_[i] == event) entries_.erase(entries_.begin() + i);
}

void TVelMethodChain::Fire() {
  // The count is read anew for every entry: handlers may add or remove entries.
  for (std::size_t i = 0; i < entries_.size();) {
    const TVelMethod method = entries_[i++];
    try {
      CallEntry(method);
    } catch (const std::exception& e) {
      if (!DoHandleException(e)) return;
    }
  }
}

bool TVelMethodChain::DoHandleException(const std::exception& e) {
  if (!ExceptionHandler) {
    if (std::current_exception()) throw;  // keeps the exception's own type
    throw Exception(e.what());
  }
  bool doContinue = true;
  try {
    ExceptionHandler(*this, e, doContinue);
  } catch (...) {
    Raise(*this, "%s.DoHandleException : MUST NOT occur any kind of exception in ExceptionHandler");
  }
  return doContinue;
}

void TVelNotifyEventChain::CallEntry(const TVelMethod& method) {
  const TVelNotifyMethod event = TVelNotifyMethod::FromMethod(method);
  event.Code(event.Object, sender_);
}

}  // namespace vel
