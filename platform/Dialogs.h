// Modal message boxes, the save and open dialogs, and the display of an exception that
// escaped an event handler.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace vel {

enum TMsgDlgButtons : unsigned { mbOK = 0, mbYesNoCancel = 3, mbYesNo = 4 };
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // A modal box with the given text, title and buttons, without an icon.
  virtual TModalResult MessageBox(const std::string& text, const std::string& caption,
                                  TMsgDlgButtons buttons) = 0;
  // The error box of an exception that reached the event loop.
  virtual void ShowException(const std::string& message) = 0;
  // The platform's save dialog, starting in `folder` (the current one when empty), which
  // asks before a file is replaced: the path the user chose, or empty when cancelled.
  virtual std::string SaveFileName(const std::string& caption, const std::string& folder) {
    (void)caption;
    (void)folder;
    return {};
  }
  // The platform's open dialog, starting in `folder`: the files chosen, none when cancelled.
  virtual std::vector<std::string> OpenFileNames(const std::string& caption,
                                                 const std::string& folder) {
    (void)caption;
    (void)folder;
    return {};
  }
};

// The process's dialogs; the headless default answers mrNo and records nothing.
IDialogs& Dialogs();
void SetDialogs(IDialogs* dialogs);  // nullptr restores the default

// Calls `action`, showing any exception it raises as the event loop would.
template <class F>
bool RunShowingExceptions(F&& action) {
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    Dialogs().ShowException(e.what());
  } catch (...) {
    Dialogs().ShowException("Unknown error");
  }
  return false;
}

}  // namespace vel
