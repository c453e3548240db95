// Lists of event handlers called in turn; the highlighter tells its editors of changes
// through one.
#pragma once

#include <exception>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"

namespace vel {

// A method of any signature: an object and a code, compared by identity. A chain knows the
// real signature of its entries and casts the code back before calling it.
struct TVelMethod {
  void* Object = nullptr;
  void (*Code)() = nullptr;

  explicit operator bool() const { return Code != nullptr; }
  bool operator==(const TVelMethod&) const = default;
};

// A notify event: called with the sender as its only argument.
struct TVelNotifyMethod {
  using TCode = void (*)(void* object, void* sender);

  void* Object = nullptr;
  TCode Code = nullptr;

  explicit operator bool() const { return Code != nullptr; }
  bool operator==(const TVelNotifyMethod&) const = default;

  operator TVelMethod() const { return {Object, reinterpret_cast<void (*)()>(Code)}; }
  static TVelNotifyMethod FromMethod(const TVelMethod& method) {
    return {method.Object, reinterpret_cast<TCode>(method.Code)};
  }

  // The method `Member` (taking the sender) of `object`. Each Member/T pair has one code, so
  // two methods made for the same object and member compare equal.
  template <auto Member, class T>
  static TVelNotifyMethod Of(T* object) {
    return {static_cast<void*>(object), &Thunk<Member, T>};
  }

 private:
  template <auto Member, class T>
  static void Thunk(void* object, void* sender) {
    (static_cast<T*>(object)->*Member)(sender);
  }
};

class EVelMethodChain : public Exception {
  using Exception::Exception;
};

class TVelMethodChain {
 public:
  // Decides whether Fire goes on after `e`; `doContinue` starts out true.
  using TExceptionHandler =
      std::function<void(TVelMethodChain& sender, const std::exception& e, bool& doContinue)>;

  TVelMethodChain() = default;
  virtual ~TVelMethodChain() = default;
  TVelMethodChain(const TVelMethodChain&) = delete;
  TVelMethodChain& operator=(const TVelMethodChain&) = delete;

  // Appends the method; the same method may be entered more than once.
  void Entry(const TVelMethod& event);
  // Removes every entry equal to the method.
  void Remove(const TVelMethod& event);
  // Calls every entry in order of entry, including entries added while it runs.
  void Fire();

  int Count() const { return int(entries_.size()); }
  virtual std::string_view ClassName() const { return "TVelMethodChain"; }

  TExceptionHandler ExceptionHandler;

 protected:
  virtual void CallEntry(const TVelMethod& method) = 0;
  // Called by Fire while it handles `e`: without a handler `e` leaves Fire.
  virtual bool DoHandleException(const std::exception& e);

 private:
  std::vector<TVelMethod> entries_;
};

class TVelNotifyEventChain : public TVelMethodChain {
 public:
  explicit TVelNotifyEventChain(void* sender) : sender_(sender) {}

  void* Sender() const { return sender_; }
  std::string_view ClassName() const override { return "TVelNotifyEventChain"; }

 protected:
  void CallEntry(const TVelMethod& method) override;

 private:
  void* sender_;
};

}  // namespace vel
