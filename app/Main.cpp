#include "app/Main.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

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
    else if (command == ecContextMenu && OnContextMenu)
      OnContextMenu();
  };
  txtEditor_->OnStatusChange = [this](TCustomVelEdit&, TVelStatusChanges) {
    UpdateStatusLine();
  };
  ApplyForm(form);
  // Tab and Shift+Tab indent and unindent a block of lines, as in every Linux editor.
  TVelEditorOptions options = txtEditor_->Options();
  options.Include(eoTabIndent);
  txtEditor_->SetOptions(options);
  txtEditor_->Loaded();
  statusLine_.Update(*txtEditor_);
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::UpdateStatusLine() {
  statusLine_.Update(*txtEditor_);
  if (OnStatusLineChange) OnStatusLineChange();
}

bool TFrmMain::CountStatus() {
  const bool done = statusLine_.CountSome(*txtEditor_);
  if (OnStatusLineChange) OnStatusLineChange();
  return done;
}

namespace {

// A file that is not there, in a folder that is: the user names a script to write (as
// SQL*Plus's EDIT does for a new one).
bool IsNewFile(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) == 0 || errno != ENOENT) return false;
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(fileName, error).parent_path();
  return !error && std::filesystem::is_directory(folder, error);
}

}  // namespace

void TFrmMain::FormShow() {
  fileName_ = ParamStr(1);
  if (fileName_.empty()) return;
  if (OnTitleChange) OnTitleChange();
  newFile_ = IsNewFile(fileName_);
  if (newFile_) {
    UpdateStatusLine();
    return;
  }
  try {
    txtEditor_->Lines().LoadFromFile(fileName_);
  } catch (...) {
    // Only a file that is not there yet may be written later: anything else holds content
    // the user has not seen, or is no file at all.
    struct stat info {};
    unreadable_ = ::stat(fileName_.c_str(), &info) == 0 || errno != ENOENT;
    UpdateStatusLine();
    throw;
  }
  UpdateStatusLine();
}

void TFrmMain::txtEditorChange() {
  if (modified_) return;
  modified_ = true;
  if (OnTitleChange) OnTitleChange();
}

namespace {

// `folder` with the home folder at its start shown as ~.
std::string ShortFolder(const std::string& folder, std::string home) {
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.empty() || home == "/" || folder.compare(0, home.size(), home) != 0) return folder;
  if (folder.size() > home.size() && folder[home.size()] != '/') return folder;
  return std::string("~").append(folder, home.size());
}

}  // namespace

std::string TFrmMain::Title(const std::string& home) const {
  if (fileName_.empty()) return caption_;
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(fileName_, error);
  if (error) path = fileName_;
  path = path.lexically_normal();
  std::string title = modified_ ? "*" : "";
  title += path.filename().string();
  title += " (" + ShortFolder(path.parent_path().string(), home) + ") \u2013 ";
  return title + caption_;
}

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
