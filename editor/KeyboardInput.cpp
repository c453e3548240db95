// Key-down and character messages of the editor: bindings first, then typed characters.
#include <algorithm>
#include <string>

#include "editor/VelEditKbdHandler.h"
#include "view/VelEdit.h"

namespace vel {

TVelKeyCommand TCustomVelEdit::CommandForKey(std::uint16_t key, TShiftState shift) {
  return keySequence_.CommandForKey(*keystrokes_, key, shift, caretPos_);
}

void TCustomVelEdit::KeyDown(std::uint16_t& key, TShiftState shift) {
  if (keyDownSlot_) keyDownSlot_(*this, key, shift);
  // Owns the bookmark position, also when the command throws.
  TVelKeyCommand found = CommandForKey(key, shift);
  if (found.Command != ecNone) {
    key = 0;
    SetState(sfIgnoreNextChar, true);
    ProcessCommand(found.Command, '\0', found.Data.get());
  } else {
    SetState(sfIgnoreNextChar, false);
  }
}

void TCustomVelEdit::KeyPress(char& key) {
  if (pendingCompositionChars_ >= 1) {
    --pendingCompositionChars_;
    return;
  }
  if (HasState(sfIgnoreNextChar)) {
    SetState(sfIgnoreNextChar, false);
    return;
  }
  if (keyPressSlot_) keyPressSlot_(*this, key);
  ProcessCommand(ecChar, key, nullptr);
}

// The bytes count as that many character messages for the composition counter; the key-press
// handlers, which take one byte, do not see them.
void TCustomVelEdit::KeyPressString(std::string_view bytes) {
  if (bytes.empty()) return;
  if (bytes.size() == 1) {
    char ch = bytes[0];
    KeyPress(ch);
    return;
  }
  if (pendingCompositionChars_ >= 1) {
    pendingCompositionChars_ -= std::min(pendingCompositionChars_, int(bytes.size()));
    return;
  }
  if (HasState(sfIgnoreNextChar)) {
    SetState(sfIgnoreNextChar, false);
    return;
  }
  std::string text(bytes);  // zero-terminated for the command
  ProcessCommand(ecImeStr, '\0', text.data());
}

TKeyEvent TCustomVelEdit::OnKeyDown() const { return kbdHandler_->OnKeyDown(); }
void TCustomVelEdit::SetOnKeyDown(TKeyEvent handler) { kbdHandler_->SetOnKeyDown(std::move(handler)); }
TKeyPressEvent TCustomVelEdit::OnKeyPress() const { return kbdHandler_->OnKeyPress(); }
void TCustomVelEdit::SetOnKeyPress(TKeyPressEvent handler) {
  kbdHandler_->SetOnKeyPress(std::move(handler));
}

}  // namespace vel
