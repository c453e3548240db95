#include "app/Main.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FormReader.h"

namespace vel {

TFrmMain::TFrmMain() : TFrmMain(ReadForm(MainFormDescription())) {}

TFrmMain::TFrmMain(const TFormObject& form)
    : oracleSQLHighlighter_(std::make_unique<TSQLHighlighter>()),
      txtEditor_(std::make_unique<TVelEdit>()),
      font_(std::make_unique<TFont>()) {
  txtEditor_->OnChange = [this](TCustomVelEdit&) { txtEditorChange(); };
  ApplyForm(form);
  txtEditor_->Loaded();
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::FormShow() {
  fileName_ = ParamStr(1);
  if (!fileName_.empty()) txtEditor_->Lines().LoadFromFile(fileName_);
}

void TFrmMain::txtEditorChange() { modified_ = true; }

void TFrmMain::FormCloseQuery(bool& canClose) {
  // A failed save raises, which abandons the close.
  if (fileName_.empty() || !modified_) return;
  switch (Dialogs().MessageBox("SQL be modified,Save it?", "Information", mbYesNo)) {
    case mrYes: txtEditor_->Lines().SaveToFile(fileName_); break;
    case mrNo: break;
    default: canClose = false; break;  // the question went unanswered: nothing is thrown away
  }
}

}  // namespace vel
