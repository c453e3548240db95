#include "app/Main.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Application.h"
#include "platform/Checksum.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/FormReader.h"
#include "platform/SaveRepair.h"
#include "platform/StateFolder.h"
#include "platform/Stream.h"
#include "recovery/Recovery.h"
#include "recovery/RecoveryJournal.h"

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

TFrmMain::~TFrmMain() {
  // The journal stops watching before the editor and its lines go.
  journal_.reset();
}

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
  absolutePath_ = AbsolutePath(fileName_);
  if (!fileName_.empty() && OnTitleChange) OnTitleChange();
  std::string recovered;
  if (RecoverText(recovered)) {
    // The file as it is on disk now, for the checks before a save; the text is the journal's.
    loaded_ = IdentityOfFile(fileName_);
    std::string disk;
    if (loaded_.Exists && ReadWholeFile(fileName_, disk)) loadedCrc_ = Crc32c(disk);
    TMemoryStream text;
    text.SetData(std::move(recovered));
    txtEditor_->Lines().LoadFromStream(text);
    newFile_ = !loaded_.Exists && IsNewFile(fileName_);
    StartJournal(true);
    SetModified();
    UpdateStatusLine();
    return;
  }
  LoadFile();
}

bool TFrmMain::RecoverText(std::string& text) {
  if (!fileName_.empty()) {
    const TSaveRepair repair = RepairInterruptedSave(fileName_);
    if (!repair.message.empty()) Dialogs().MessageBox(repair.message, "Information", mbOK);
  }
  TJournalProbe probe = ProbeJournal(RecoveryFolder(), absolutePath_);
  if (probe.State == TJournalState::jsLive) {
    journalInUse_ = true;
    Dialogs().MessageBox(LiveJournalNotice(fileName_, probe), "Information", mbOK);
    return false;
  }
  if (probe.State != TJournalState::jsRecoverable) return false;
  // Yes is the default; a box closed without an answer keeps the changes too.
  if (Dialogs().MessageBox(RecoveryQuestion(fileName_, probe), "Information", mbYesNo) == mrNo) {
    ::unlink(probe.JournalPath.c_str());
    return false;
  }
  text = std::move(probe.Text);
  return true;
}

void TFrmMain::LoadFile() {
  if (fileName_.empty()) {
    StartJournal(false);
    return;
  }
  newFile_ = IsNewFile(fileName_);
  if (newFile_) {
    StartJournal(false);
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
    StartJournal(false);
    UpdateStatusLine();
    throw;
  }
  // What was loaded, to know the file again: a later change by another program, a journal's
  // starting text.
  loaded_ = IdentityOfFile(fileName_);
  const TVelEditStringList& lines = txtEditor_->Lines();
  if (lines.LoadBlockSize() == loaded_.Size)
    loadedCrc_ = Crc32c(lines.LoadBlock().get(), lines.LoadBlockSize());
  else
    loaded_ = {};  // changed while it was read: nothing is known of it
  StartJournal(false);
  UpdateStatusLine();
}

void TFrmMain::StartJournal(bool recovered) {
  journal_ = std::make_unique<TRecoveryJournal>(txtEditor_->Lines(), RecoveryFolder(),
                                                absolutePath_, loaded_, loadedCrc_);
  if (journalInUse_) journal_->Disable();
  else if (recovered) journal_->StartNow();
}

void TFrmMain::SetModified() {
  if (modified_) return;
  modified_ = true;
  if (OnTitleChange) OnTitleChange();
}

void TFrmMain::txtEditorChange() { SetModified(); }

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
  if (!modified_) return;
  switch (Dialogs().MessageBox("SQL be modified,Save it?", "Information", mbYesNo)) {
    case mrYes:
      if (unreadable_)
        throw EFCreateError(FormatMessage("Cannot save file %s", fileName_) +
                            "\nIt could not be read when it was opened; saving would replace "
                            "content that was never shown. Answer No to close without saving.");
      if (fileName_.empty()) {
        // A text without a file is saved where the user says; no answer keeps the window.
        const std::string name = Dialogs().SaveFileName("Save As");
        if (name.empty()) {
          canClose = false;
          return;
        }
        txtEditor_->Lines().SaveToFile(name);
        fileName_ = name;
        if (OnTitleChange) OnTitleChange();
      } else {
        txtEditor_->Lines().SaveToFile(fileName_);
      }
      // Saved and flushed: the journal has nothing more to keep.
      if (journal_) journal_->Remove();
      break;
    case mrNo:
      if (journal_) journal_->Remove();
      break;
    default: canClose = false; break;  // the question went unanswered: nothing is thrown away
  }
}

}  // namespace vel
