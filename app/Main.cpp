#include "app/Main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Application.h"
#include "platform/Checksum.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/FileOps.h"
#include "platform/FormReader.h"
#include "platform/SaveRepair.h"
#include "platform/StateFolder.h"
#include "platform/Stream.h"
#include "recovery/JournalFolder.h"
#include "recovery/Recovery.h"
#include "recovery/RecoveryJournal.h"
#include "text/PreparedLoad.h"
#include "view/CaretMarks.h"
#include "view/EditorColours.h"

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
    else if (command == ecShowOutline && OnShowOutline)
      OnShowOutline();
    else if (command == ecSave || command == ecSaveAs || command == ecOpen)
      RunFileCommand(command);
    else if (command >= ecSchemeClassic && command <= ecSchemeAuto) {
      SetScheme(TColourScheme(int(csClassic) + (command - ecSchemeClassic)));
      if (OnSchemeChange) OnSchemeChange();
    } else if (command >= ecIndent2 && command <= ecIndent8) {
      txtEditor_->SetIndentWidth(command == ecIndent2 ? 2 : command == ecIndent4 ? 4 : 8);
      if (OnIndentChange) OnIndentChange();
    }
  };
  txtEditor_->OnStatusChange = [this](TCustomVelEdit&, TVelStatusChanges) {
    UpdateStatusLine();
  };
  ApplyForm(form);
  // Tab and Shift+Tab indent and unindent a block of lines, as in every Linux editor.
  TVelEditorOptions options = txtEditor_->Options();
  options.Include(eoTabIndent);
  txtEditor_->SetOptions(options);
  // The current line, the matching bracket and the word under the caret are shown.
  txtEditor_->CaretMarks().SetEnabled(true);
  txtEditor_->Loaded();
  statusLine_.Update(*txtEditor_);
}

TFrmMain::~TFrmMain() {
  // The journal stops watching before the editor and its lines go.
  journal_.reset();
}

void TFrmMain::SetPreparedLoad(std::unique_ptr<TPreparedLoad> load) {
  preparedLoad_ = std::move(load);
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

namespace {

// Set while it lives.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void TFrmMain::FormShow() {
  const TFlagScope asking(asking_);
  fileName_ = ParamStr(1);
  absolutePath_ = AbsolutePath(fileName_);
  if (!fileName_.empty() && OnTitleChange) OnTitleChange();
  std::string recovered;
  TextPoint caret{1, 1};
  if (RecoverText(recovered, caret)) {
    preparedLoad_.reset();  // the text is the journal's
    // The file as it is on disk now, for the checks before a save, and the text an undo of
    // the recovery gives back: the file's bytes, or none where there is no file.
    loaded_ = IdentityOfFile(fileName_);
    std::string disk;
    const bool diskRead = loaded_.Exists && ReadWholeFile(fileName_, disk);
    if (diskRead) loadedCrc_ = Crc32c(disk);
    TVelEdit& editor = *txtEditor_;
    if (diskRead || !loaded_.Exists) {
      TViewStream text(disk);
      editor.Lines().LoadFromStream(text);
      editor.SetCaretPos(caret);
      // One undo step takes the recovered edits back; its caret is at the last of them.
      editor.ReplaceAllText(recovered, caret);
    } else {
      // A file there but unreadable: no text to go back to.
      TViewStream text(recovered);
      editor.Lines().LoadFromStream(text);
      editor.SetCaretPos(caret);
      editor.ForgetSavePoint();
    }
    std::string().swap(recovered);
    newFile_ = !loaded_.Exists && IsNewFile(fileName_);
    StartJournal(true);
    SetModified(editor.Modified());
    UpdateStatusLine();
    return;
  }
  LoadFile();
}

bool TFrmMain::RecoverText(std::string& text, TextPoint& caret) {
  if (!fileName_.empty()) {
    const TSaveRepair repair = RepairInterruptedSave(fileName_);
    // Whatever the repair did or found, the bytes read ahead may not be the file's now.
    if (repair.outcome != TSaveRepairOutcome::roNothing) preparedLoad_.reset();
    if (!repair.message.empty()) Dialogs().MessageBox(repair.message, "Information", mbOK);
  }
  const std::string folder = RecoveryFolder();
  CleanRecoveryFolder(folder, absolutePath_, std::int64_t(std::time(nullptr)));
  if (!journalToRecover_.empty()) {
    // Asked for by name: its text, without a question.
    TJournalProbe probe = ProbeJournalAt(journalToRecover_, journalFilePath_);
    if (probe.State == TJournalState::jsRecoverable) return TakeRecovered(probe, text, caret);
    Notify(probe.State == TJournalState::jsLive
               ? LiveJournalNotice(journalFilePath_, probe)
               : "The journal " + journalToRecover_ + " holds no unsaved changes.");
    return false;
  }
  std::vector<TJournalProbe> probes = ProbeJournals(folder, absolutePath_);
  const auto live = std::find_if(probes.begin(), probes.end(), [](const TJournalProbe& probe) {
    return probe.State == TJournalState::jsLive;
  });
  if (live != probes.end()) Notify(LiveJournalNotice(fileName_, *live));
  std::erase_if(probes, [](const TJournalProbe& probe) {
    return probe.State != TJournalState::jsRecoverable;
  });
  // Each window's, newest first, until one is taken; the rest stay for the next start.
  const int count = int(probes.size());
  for (int i = 0; i < count; ++i) {
    // Yes is the default; a box closed without an answer keeps the changes too.
    if (Dialogs().MessageBox(RecoveryQuestion(fileName_, probes[i], i + 1, count), "Information",
                             mbYesNo) == mrNo) {
      ::unlink(probes[i].JournalPath.c_str());
      continue;
    }
    if (i + 1 < count)
      Notify(std::to_string(count - i - 1) + " more set" + (count - i - 1 > 1 ? "s" : "") +
             " of unsaved changes to " + (fileName_.empty() ? "texts without a file" : fileName_) +
             " kept; \"velmora --recover\" lists them.");
    return TakeRecovered(probes[i], text, caret);
  }
  return false;
}

bool TFrmMain::TakeRecovered(TJournalProbe& probe, std::string& text, TextPoint& caret) {
  recoveredFrom_ = probe.JournalPath;
  text = std::move(probe.Text);
  caret = {int(probe.LastEdit.Offset) + 1, probe.LastEdit.Line + 1};
  return true;
}

void TFrmMain::RecoverJournal(const std::string& journalPath, const std::string& filePath) {
  journalToRecover_ = journalPath;
  journalFilePath_ = filePath;
}

void TFrmMain::LoadFile() {
  const std::unique_ptr<TPreparedLoad> prepared = std::move(preparedLoad_);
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
  if (prepared && prepared->FileName() == fileName_ &&
      prepared->AdoptInto(txtEditor_->Lines())) {
    loaded_ = prepared->Identity();
    loadedCrc_ = prepared->Crc();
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
  RememberLoad();
  StartJournal(false);
  UpdateStatusLine();
}

void TFrmMain::StartJournal(bool recovered) {
  std::string problem;
  std::string folder = RecoveryFolder(&problem);
  journal_ = std::make_unique<TRecoveryJournal>(txtEditor_->Lines(), std::move(folder),
                                                absolutePath_, loaded_, loadedCrc_,
                                                std::move(problem));
  // The journal the text came from goes once this one holds it.
  if (recovered) journal_->StartNow(std::exchange(recoveredFrom_, {}));
}

void TFrmMain::Notify(const std::string& text) {
  if (OnNotice) OnNotice(text);
  else Dialogs().MessageBox(text, "Information", mbOK);
}

void TFrmMain::SetModified(bool modified) {
  if (modified_ == modified) return;
  modified_ = modified;
  if (OnTitleChange) OnTitleChange();
}

void TFrmMain::txtEditorChange() {
  // Modified while the text differs from the one on disk: undoing back to it is unmodified.
  SetModified(txtEditor_->Modified());
  // Once: the user should know that a crash would now cost the changes.
  // The box waits for the command to end: a modal loop inside it would run other keys.
  if (journal_ && !journal_->Problem().empty() && !journalProblemTold_) {
    journalProblemTold_ = true;
    const std::string notice = "Changes to " +
                               (fileName_.empty() ? std::string("this text") : fileName_) +
                               " cannot be kept for recovery: " + journal_->Problem() + ".";
    if (OnNotice) {
      OnNotice(notice);
      return;
    }
    auto tell = [notice] { Dialogs().MessageBox(notice, "Information", mbOK); };
    if (Defer) Defer(tell);
    else tell();
  }
}

// ---- the file changed by another program ----

TFrmMain::TDiskState TFrmMain::DiskState() {
  if (fileName_.empty()) return TDiskState::dsSame;
  const TFileIdentity now = IdentityOfFile(fileName_);
  if (now == loaded_) return TDiskState::dsSame;
  if (!now.Exists) return loaded_.Exists ? TDiskState::dsDeleted : TDiskState::dsSame;
  std::string bytes;
  if (loaded_.Exists && now.Size == loaded_.Size && ReadWholeFile(fileName_, bytes) &&
      Crc32c(bytes) == loadedCrc_) {
    loaded_ = now;  // touched, not changed: no need to read it again
    return TDiskState::dsSame;
  }
  return TDiskState::dsChanged;
}

void TFrmMain::RememberLoad() {
  loaded_ = IdentityOfFile(fileName_);
  const TVelEditStringList& lines = txtEditor_->Lines();
  if (lines.LoadBlockSize() == loaded_.Size)
    loadedCrc_ = Crc32c(lines.LoadBlock().get(), lines.LoadBlockSize());
  else
    loaded_ = {};  // changed while it was read: nothing is known of it
}

void TFrmMain::TakeDiskAsLoaded() {
  loaded_ = IdentityOfFile(fileName_);
  std::string bytes;
  loadedCrc_ = loaded_.Exists && ReadWholeFile(fileName_, bytes) ? Crc32c(bytes) : 0;
}

void TFrmMain::CheckDisk() {
  if (fileName_.empty() || diskBarShown_ || unreadable_ || asking_) return;
  if (DiskState() != TDiskState::dsChanged) return;
  if (modified_) {
    diskBarShown_ = true;
    if (OnDiskChangeBar) OnDiskChangeBar(fileName_ + " was changed on disk.");
    return;
  }
  // Nothing of the user's to lose: the file's new text, the caret on its line.
  TVelEdit& editor = *txtEditor_;
  const int caretLine = editor.CaretPos().Line;
  const int topLine = editor.TopLine();
  // A journal kept since a reload holds nothing but the file's old text.
  if (journal_) journal_->Remove();
  journal_.reset();
  try {
    editor.Lines().LoadFromFile(fileName_);
  } catch (...) {
    StartJournal(false);
    throw;
  }
  RememberLoad();
  newFile_ = false;
  StartJournal(false);
  const TextPoint caret{1, std::clamp(caretLine, 1, std::max(editor.Lines().Count(), 1))};
  editor.SetCaretPos(caret);
  editor.SetTopLine(topLine);
  UpdateStatusLine();
}

void TFrmMain::ReloadFromDisk() {
  diskBarShown_ = false;
  if (OnDiskChangeBar) OnDiskChangeBar({});
  std::string bytes;
  if (!ReadWholeFile(fileName_, bytes)) {
    TakeDiskAsLoaded();
    throw EFOpenError(FormatMessage("Cannot open file %s", fileName_) + "\n" +
                      SystemReason(errno));
  }
  txtEditor_->ReplaceAllText(bytes);
  loaded_ = IdentityOfFile(fileName_);
  loadedCrc_ = Crc32c(bytes);
  // The text is the file's: nothing to save. Its undo makes it modified again.
  txtEditor_->MarkSaved();
  SetModified(false);
  UpdateStatusLine();
}

void TFrmMain::KeepMine() {
  diskBarShown_ = false;
  if (OnDiskChangeBar) OnDiskChangeBar({});
  // The user has seen the change and keeps the text: saving it asks no more.
  TakeDiskAsLoaded();
}

bool TFrmMain::MayOverwrite() {
  switch (DiskState()) {
    case TDiskState::dsSame: break;
    case TDiskState::dsChanged:
      if (Dialogs().MessageBox(fileName_ + " was changed by another program since it was "
                                           "opened. Overwrite it?",
                               "Information", mbYesNo) != mrYes)
        return false;
      break;
    case TDiskState::dsDeleted:
      return Dialogs().MessageBox(fileName_ + " was deleted since it was opened. Save it again?",
                                  "Information", mbYesNo) == mrYes;
  }
  // Root may write any file: one whose mode says it is read-only is written only when the
  // user says so. Anyone else cannot write it, and the save says why.
  struct stat info {};
  if (::stat(fileName_.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      (info.st_mode & 0222) == 0 && ::access(fileName_.c_str(), W_OK) == 0)
    return Dialogs().MessageBox(fileName_ + " is read-only. Save it anyway?", "Information",
                                mbYesNo) == mrYes;
  return true;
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

// ---- colours ----

void TFrmMain::SetScheme(TColourScheme scheme) {
  scheme_ = scheme;
  DesktopColoursChanged();
}

void TFrmMain::DesktopColoursChanged() {
  const bool dark = IsDark(ColorToRGB(clWindow));
  ApplyScheme(*oracleSQLHighlighter_, scheme_, dark);
  ApplyScheme(*txtEditor_, scheme_, dark);
}

// ---- saving and opening ----

namespace {

// The CRC-32C of the bytes a save of `lines` writes, without making them.
std::uint32_t SavedCrc(const TVelEditStringList& lines) {
  std::uint32_t crc = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    crc = Crc32c(lines.Get(i), crc);
    switch (lines.LineBreak(i)) {
      case lbsLf: crc = Crc32c("\n", 1, crc); break;
      case lbsCrLf: crc = Crc32c("\r\n", 2, crc); break;
      case lbsCr: crc = Crc32c("\r", 1, crc); break;
    }
  }
  return crc;
}

}  // namespace

void TFrmMain::RunFileCommand(TVelEditorCommand command) {
  // The dialogs wait for the key's command to end: a modal loop inside it would run other keys.
  auto run = [this, command] {
    if (command == ecSave) Save();
    else if (command == ecSaveAs) SaveAs();
    else Open();
  };
  if (Defer) Defer(run);
  else run();
}

std::string TFrmMain::DialogFolder() const {
  return absolutePath_.empty() ? std::string() : FolderOf(absolutePath_);
}

bool TFrmMain::Save() {
  if (fileName_.empty()) return SaveAs();
  const TFlagScope asking(asking_);
  if (unreadable_)
    throw EFCreateError(FormatMessage("Cannot save file %s", fileName_) +
                        "\nIt could not be read when it was opened; saving would replace "
                        "content that was never shown.");
  if (!MayOverwrite()) return false;  // nothing written, the text as it was
  WriteTo(fileName_);
  return true;
}

bool TFrmMain::SaveAs() {
  const TFlagScope asking(asking_);
  const std::string name = Dialogs().SaveFileName("Save As", DialogFolder());
  if (name.empty()) return false;
  // The dialog asked before replacing another file; this one's may have changed meanwhile.
  if (AbsolutePath(name) == absolutePath_ && !fileName_.empty()) {
    if (unreadable_) return Save();
    if (!MayOverwrite()) return false;
  }
  WriteTo(name);
  return true;
}

void TFrmMain::Open() {
  const std::vector<std::string> files = Dialogs().OpenFileNames("Open", DialogFolder());
  if (!files.empty() && OnOpenFiles) OnOpenFiles(files);
}

void TFrmMain::WriteTo(const std::string& path) {
  TVelEditStringList& lines = txtEditor_->Lines();
  lines.SaveToFile(path);  // a failure raises: nothing below happens, the text stays modified
  const bool named = path != fileName_;
  fileName_ = path;
  absolutePath_ = AbsolutePath(path);
  newFile_ = unreadable_ = false;
  // The file as written: another program's later change is told from it.
  loaded_ = IdentityOfFile(path);
  loadedCrc_ = SavedCrc(lines);
  txtEditor_->MarkSaved();
  SetModified(false);
  diskBarShown_ = false;
  if (OnDiskChangeBar) OnDiskChangeBar({});
  // The saved text's journal goes; the next change starts one from the file's bytes.
  if (journal_) journal_->Remove();
  StartJournal(false);
  journal_->StartFromSavedFile(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (named && OnTitleChange) OnTitleChange();
  UpdateStatusLine();
}

void TFrmMain::FormCloseQuery(bool& canClose) {
  // A failed save raises, which abandons the close.
  if (!modified_) {
    // The text is the file's (a reload's journal may be left): nothing to recover.
    if (journal_) journal_->Remove();
    return;
  }
  const TFlagScope asking(asking_);
  switch (Dialogs().MessageBox("SQL be modified,Save it?", "Information", mbYesNoCancel)) {
    case mrYes:
      if (unreadable_ && !fileName_.empty())
        throw EFCreateError(FormatMessage("Cannot save file %s", fileName_) +
                            "\nIt could not be read when it was opened; saving would replace "
                            "content that was never shown. Answer No to close without saving.");
      // A text without a file is saved where the user says; a question not answered Yes
      // (the save dialog cancelled, the file changed by another program) keeps the window.
      if (!Save()) {
        canClose = false;
        return;
      }
      // Saved and flushed: nothing is left to recover.
      if (journal_) journal_->Remove();
      break;
    case mrNo:
      if (journal_) journal_->Remove();
      break;
    default: canClose = false; break;  // Cancel, Esc or no answer: nothing is thrown away
  }
}

}  // namespace vel
