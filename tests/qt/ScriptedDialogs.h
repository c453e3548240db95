// Dialogs that answer from a script and remember what they were asked, for the main window's
// tests.
#pragma once

#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace vel::test {

class ScriptedDialogs final : public IDialogs {
 public:
  TModalResult MessageBox(const std::string& text, const std::string& caption,
                          TMsgDlgButtons buttons) override {
    Questions.push_back(text);
    Captions.push_back(caption);
    Buttons.push_back(buttons);
    if (!Answers.empty()) {
      const TModalResult answer = Answers.front();
      Answers.erase(Answers.begin());
      return answer;
    }
    return Answer;
  }
  void ShowException(const std::string& message) override { Errors.push_back(message); }
  std::string SaveFileName(const std::string& caption, const std::string& folder) override {
    SaveCaptions.push_back(caption);
    DialogFolders.push_back(folder);
    return ChosenFile;
  }
  std::vector<std::string> OpenFileNames(const std::string& caption,
                                         const std::string& folder) override {
    SaveCaptions.push_back(caption);
    DialogFolders.push_back(folder);
    return ChosenFiles;
  }

  TModalResult Answer = mrNo;  // the answer that writes nothing
  std::vector<TModalResult> Answers;  // given first, one per question
  std::string ChosenFile;             // what the save dialog gives; empty: cancelled
  std::vector<std::string> ChosenFiles;  // what the open dialog gives
  std::vector<std::string> SaveCaptions;  // of the save and open dialogs, as shown
  std::vector<std::string> DialogFolders;  // where they started
  std::vector<std::string> Questions;
  std::vector<std::string> Captions;
  std::vector<TMsgDlgButtons> Buttons;
  std::vector<std::string> Errors;
};

}  // namespace vel::test
