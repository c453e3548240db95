#include "app/Main.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/FormReader.h"

namespace vel {

TFrmMain::TFrmMain() : TFrmMain(ReadForm(MainFormDescription())) {}

TFrmMain::TFrmMain(const TFormObject& form)
    : oracleSQLHighlighter_(std::make_unique<TSQLHighlighter>()),
      txtEditor_(std::make_unique<TVelEdit>()),
      font_(std::make_unique<TFont>()) {
  txtEditor_->OnChange = [this](TCustomVelEdit&) { txtEditorChange(); };
  txtEditor_->OnProcessUserCommand = [this](TCustomVelEdit&, TVelEditorCommand& command, char&,
                                            void*) {
    if (command >= ecShowFind && command <= ecShowGotoLine && OnShowFindBar)
      OnShowFindBar(command);
  };
  ApplyForm(form);
  txtEditor_->Loaded();
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::FormShow() {
  fileName_ = ParamStr(1);
  if (fileName_.empty()) return;
  try {
    txtEditor_->Lines().LoadFromFile(fileName_);
  } catch (...) {
    // Only a file that is not there yet may be written later: anything else holds content
    // the user has not seen, or is no file at all.
    struct stat info {};
    unreadable_ = ::stat(fileName_.c_str(), &info) == 0 || errno != ENOENT;
    throw;
  }
}

void TFrmMain::txtEditorChange() { modified_ = true; }

void TFrmMain::FormCloseQuery(bool& canClose) {
  // A failed save raises, which abandons the close.
  if (fileName_.empty() || !modified_) return;
  switch (Dialogs().MessageBox("SQL be modified,Save it?", "Information", mbYesNo)) {
    case mrYes:
      if (unreadable_)
        throw EFCreateError(FormatMessage("Cannot save file %s", fileName_) +
                            "\nIt could not be read when it was opened; saving would replace "
                            "content that was never shown. Answer No to close without saving.");
      txtEditor_->Lines().SaveToFile(fileName_);
      break;
    case mrNo: break;
    default: canClose = false; break;  // the question went unanswered: nothing is thrown away
  }
}

}  // namespace vel
