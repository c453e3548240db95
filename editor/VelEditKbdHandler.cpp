/*
 * Routes an editor's key events through one chain of handlers. On construction the handler moves
 * the owner's key events out of the editor's slots and puts two dispatchers there; on destruction
 * it moves them back. A dispatcher runs the added entries and then the owner's handler, and stops
 * as soon as an entry sets the key to 0.
 */
#include "editor/VelEditKbdHandler.h"

#include <algorithm>

#include "view/VelEdit.h"

namespace vel {
namespace {

// Sets a running flag for a scope; cleared also when a handler throws.
class TGuard {
 public:
  explicit TGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~TGuard() { flag_ = false; }
  TGuard(const TGuard&) = delete;
  TGuard& operator=(const TGuard&) = delete;

 private:
  bool& flag_;
};

// An unknown handle changes nothing, and the remaining entries keep their order, on which the run
// order depends.
template <class Entries>
void RemoveEntry(Entries& entries, int handle) {
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [handle](const auto& e) { return e.first == handle; }),
                entries.end());
}

}  // namespace

void TVelEditKbdHandlerDeleter::operator()(TVelEditKbdHandler* handler) const { delete handler; }

TVelEditKbdHandlerPtr MakeKbdHandler(TCustomVelEdit& owner) {
  return TVelEditKbdHandlerPtr(new TVelEditKbdHandler(owner));
}

TVelEditKbdHandler::TVelEditKbdHandler(TCustomVelEdit& owner)
    : owner_(owner),
      savedKeyDown_(std::move(owner.keyDownSlot_)),
      savedKeyPress_(std::move(owner.keyPressSlot_)) {
  // Must come after both moves above, since it overwrites the slots they read.
  InstallDispatchers();
}

TVelEditKbdHandler::~TVelEditKbdHandler() {
  // Writes into the owner, so its slots must still be alive here. The dispatchers capture this
  // object and must not outlive it.
  owner_.keyDownSlot_ = std::move(savedKeyDown_);
  owner_.keyPressSlot_ = std::move(savedKeyPress_);
}

void TVelEditKbdHandler::InstallDispatchers() {
  owner_.keyDownSlot_ = [this](TCustomVelEdit& sender, std::uint16_t& key, TShiftState shift) {
    ExecuteKeyDown(sender, key, shift);
  };
  owner_.keyPressSlot_ = [this](TCustomVelEdit& sender, char& key) {
    ExecuteKeyPress(sender, key);
  };
}

void TVelEditKbdHandler::SetOnKeyDown(TKeyEvent handler) {
  savedKeyDown_ = std::move(handler);
  InstallDispatchers();
}

void TVelEditKbdHandler::SetOnKeyPress(TKeyPressEvent handler) {
  savedKeyPress_ = std::move(handler);
  InstallDispatchers();
}

// Entries are copied before the call so that a handler may remove itself.
void TVelEditKbdHandler::ExecuteKeyDown(TCustomVelEdit& sender, std::uint16_t& key,
                                        TShiftState shift) {
  if (keyDownRunning_) return;
  TGuard guard(keyDownRunning_);
  for (int i = int(keyDownEntries_.size()) - 1; i >= 0; --i) {
    // A handler may have shrunk the list: if the one at index 2 removes all three entries, index 1
    // is already past the end.
    if (i >= int(keyDownEntries_.size()) || !keyDownEntries_[std::size_t(i)].second) continue;
    TKeyEvent handler = keyDownEntries_[std::size_t(i)].second;
    handler(sender, key, shift);
    if (key == 0) return;
  }
  if (savedKeyDown_) {
    // Copied because the handler may call SetOnKeyDown, which replaces the saved one.
    TKeyEvent handler = savedKeyDown_;
    handler(sender, key, shift);
  }
}

void TVelEditKbdHandler::ExecuteKeyPress(TCustomVelEdit& sender, char& key) {
  if (keyPressRunning_) return;
  TGuard guard(keyPressRunning_);
  for (int i = int(keyPressEntries_.size()) - 1; i >= 0; --i) {
    if (i >= int(keyPressEntries_.size()) || !keyPressEntries_[std::size_t(i)].second) continue;
    TKeyPressEvent handler = keyPressEntries_[std::size_t(i)].second;
    handler(sender, key);
    if (key == 0) return;
  }
  if (savedKeyPress_) {
    TKeyPressEvent handler = savedKeyPress_;
    handler(sender, key);
  }
}

int TVelEditKbdHandler::AddKeyDownHandler(TKeyEvent handler) {
  // The counter is shared with the key press list, so a handle names an entry in one list only.
  keyDownEntries_.emplace_back(nextHandle_, std::move(handler));
  return nextHandle_++;
}

void TVelEditKbdHandler::RemoveKeyDownHandler(int handle) { RemoveEntry(keyDownEntries_, handle); }

int TVelEditKbdHandler::AddKeyPressHandler(TKeyPressEvent handler) {
  keyPressEntries_.emplace_back(nextHandle_, std::move(handler));
  return nextHandle_++;
}

void TVelEditKbdHandler::RemoveKeyPressHandler(int handle) {
  RemoveEntry(keyPressEntries_, handle);
}

}  // namespace vel
