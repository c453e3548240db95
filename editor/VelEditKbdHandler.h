// Lets the owner and any number of further handlers see a key before the editor looks it up.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "editor/VelEditKeyCmds.h"

namespace vel {

class TCustomVelEdit;

// One per editor. Its two dispatchers sit in the editor's key slots; the owner's OnKeyDown and
// OnKeyPress handlers are kept here and run after the added entries.
class TVelEditKbdHandler {
 public:
  explicit TVelEditKbdHandler(TCustomVelEdit& owner);
  ~TVelEditKbdHandler();
  TVelEditKbdHandler(const TVelEditKbdHandler&) = delete;
  TVelEditKbdHandler& operator=(const TVelEditKbdHandler&) = delete;

  // Dispatchers. A nested call while a dispatcher runs does nothing at all.
  void ExecuteKeyDown(TCustomVelEdit& sender, std::uint16_t& key, TShiftState shift);
  void ExecuteKeyPress(TCustomVelEdit& sender, char& key);

  // The owner's handlers.
  const TKeyEvent& OnKeyDown() const { return savedKeyDown_; }
  void SetOnKeyDown(TKeyEvent handler);
  const TKeyPressEvent& OnKeyPress() const { return savedKeyPress_; }
  void SetOnKeyPress(TKeyPressEvent handler);

  // Further handlers, run from the last added to the first before the owner's. Adding returns
  // a handle to remove the entry by.
  int AddKeyDownHandler(TKeyEvent handler);
  void RemoveKeyDownHandler(int handle);
  int AddKeyPressHandler(TKeyPressEvent handler);
  void RemoveKeyPressHandler(int handle);
  int KeyDownHandlerCount() const { return int(keyDownEntries_.size()); }
  int KeyPressHandlerCount() const { return int(keyPressEntries_.size()); }

 private:
  void InstallDispatchers();

  TCustomVelEdit& owner_;
  std::vector<std::pair<int, TKeyEvent>> keyDownEntries_;
  std::vector<std::pair<int, TKeyPressEvent>> keyPressEntries_;
  TKeyEvent savedKeyDown_;
  TKeyPressEvent savedKeyPress_;
  bool keyDownRunning_ = false;
  bool keyPressRunning_ = false;
  int nextHandle_ = 1;
};

}  // namespace vel
