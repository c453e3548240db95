// The main window: hosts the editor, loads the file named on the command line, and asks
// whether to save it when the window closes after a change.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/StatusLine.h"
#include "platform/FileIdentity.h"
#include "platform/Colors.h"
#include "platform/Font.h"
#include "highlight/ColourSchemes.h"
#include "highlight/VelHighlighterSQL.h"
#include "view/VelEdit.h"

namespace vel {

struct TFormObject;
class TPreparedLoad;
class TRecoveryJournal;
struct TJournalProbe;

class TFrmMain {
 public:
  // Creates the window and its editor from the stored form description.
  TFrmMain();
  explicit TFrmMain(const TFormObject& form);
  ~TFrmMain();
  TFrmMain(const TFrmMain&) = delete;
  TFrmMain& operator=(const TFrmMain&) = delete;

  TVelEdit& txtEditor() { return *txtEditor_; }
  TSQLHighlighter& OracleSQLHighlighter() { return *oracleSQLHighlighter_; }

  // Window settings.
  const std::string& Caption() const { return caption_; }
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TColor Color() const { return color_; }
  TFont& Font() { return *font_; }
  bool Resizable() const { return resizable_; }

  const std::string& FileName() const { return fileName_; }
  bool Modified() const { return modified_; }
  // The window's title: "afiedt.buf (~/sql) – Velmora", with a leading * once the text is
  // modified; the caption alone without a file. `home` is the folder shown as ~.
  std::string Title(const std::string& home) const;
  // Told whenever the title changes (the file is named, the text becomes modified).
  std::function<void()> OnTitleChange;

  // The status line's texts, kept up to date from the editor's status changes. A large
  // selection's size is counted on by CountStatus, a slice at a time.
  const TStatusLine& StatusLine() const { return statusLine_; }
  // Counts on; true once the status line is final.
  bool CountStatus();
  // Told whenever the status line's texts change.
  std::function<void()> OnStatusLineChange;
  // The file named did not exist yet: the text starts empty and Yes creates it.
  bool NewFile() const { return newFile_; }
  // The journal of the text's unsaved changes (none before the window is shown).
  TRecoveryJournal* Journal() { return journal_.get(); }

  // The file on disk against the one that was opened: size, times and inode first, then its
  // bytes when those differ, so that a file touched but equal is the same.
  enum class TDiskState { dsSame, dsChanged, dsDeleted };
  TDiskState DiskState();
  // When the window becomes active: a changed file is reloaded quietly into an unmodified
  // text; a modified one gets the bar (OnDiskChangeBar) that offers Reload and Keep mine.
  void CheckDisk();
  // The bar's answers: the file's text as one undo step, or the user's text kept.
  void ReloadFromDisk();
  void KeepMine();
  // Runs an action once the event being handled is done (the window's event loop); without
  // it, actions run at once.
  std::function<void(std::function<void()> action)> Defer;
  // The bar "FILE was changed on disk." shown (with its text) or hidden (empty text).
  std::function<void(const std::string& text)> OnDiskChangeBar;
  // What the user should know but need not answer, shown where it takes no keys (a bar
  // above the text); without it, an information box.
  std::function<void(const std::string& text)> OnNotice;

  // Asked for by ecShowFind, ecShowReplace and ecShowGotoLine: the window shows its find bar.
  std::function<void(TVelEditorCommand command)> OnShowFindBar;
  // Ctrl+Shift+O: the window lists the script's procedures and statements to go to.
  std::function<void()> OnShowOutline;
  // Asked for by ecContextMenu (Shift+F10, the Menu key): the window opens its context menu
  // at the caret.
  std::function<void()> OnContextMenu;

  // The file read ahead while the program started; FormShow takes its lines when the file is
  // still the one read and nothing (a repair, a journal's text) takes its place.
  void SetPreparedLoad(std::unique_ptr<TPreparedLoad> load);
  // Shows the text of the journal at `journalPath`, of the file at `filePath`, without asking
  // (`velmora --recover N`); the window's file is the one the command line names.
  void RecoverJournal(const std::string& journalPath, const std::string& filePath);

  // The colour scheme: the highlighter's and the editor's colours; auto follows the desktop's
  // palette (ColoursChanged tells of a new one).
  TColourScheme Scheme() const { return scheme_; }
  void SetScheme(TColourScheme scheme);
  void DesktopColoursChanged();
  // Told when the user picks a scheme or an indent width (the window keeps them in the
  // settings).
  std::function<void()> OnSchemeChange;
  std::function<void()> OnIndentChange;

  // Ctrl+S: writes the text to its file through the safe save and goes on editing (undo,
  // caret, bookmarks stay); a text without a file asks where. False when nothing was written
  // because the user said so; a failure raises and the text stays modified.
  bool Save();
  // Ctrl+Shift+S: the save dialog, starting in the file's folder; from then on the window
  // edits the file chosen.
  bool SaveAs();
  // Ctrl+O: the open dialog, starting in the file's folder; each file chosen goes to
  // OnOpenFiles, which opens a window for it.
  void Open();
  std::function<void(const std::vector<std::string>& files)> OnOpenFiles;

  // Event handlers.
  void FormShow();
  void txtEditorChange();
  void FormCloseQuery(bool& canClose);

 private:
  void ApplyForm(const TFormObject& form);
  void UpdateStatusLine();
  // Puts back what an interrupted save left, and offers back a journal's unsaved changes;
  // returns the text to show instead of the file's, if the user takes it, and where its last
  // edit was.
  bool RecoverText(std::string& text, TextPoint& caret);
  bool TakeRecovered(TJournalProbe& probe, std::string& text, TextPoint& caret);
  void LoadFile();
  // Watches the text as it now is, the file as `loaded_` describes it.
  void StartJournal(bool recovered);
  void SetModified(bool modified = true);
  void Notify(const std::string& text);
  // What was just loaded, to know the file again: a later change by another program, a
  // journal's starting text.
  void RememberLoad();
  // The file on disk as it is now becomes the one the text was opened from.
  void TakeDiskAsLoaded();
  // Asks before a save over a file another program changed or deleted; false: do not save.
  bool MayOverwrite();
  // ecSave, ecSaveAs or ecOpen, once the key's command has ended.
  void RunFileCommand(TVelEditorCommand command);
  // Where the save and open dialogs start: the file's folder, or the current one.
  std::string DialogFolder() const;
  // Writes the text to `path`, which the window edits from then on.
  void WriteTo(const std::string& path);

  // The highlighter outlives the editor that refers to it.
  std::unique_ptr<TSQLHighlighter> oracleSQLHighlighter_;
  std::unique_ptr<TVelEdit> txtEditor_;
  std::unique_ptr<TFont> font_;
  std::string caption_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TColor color_ = clBtnFace;
  bool resizable_ = true;
  std::string fileName_;
  bool modified_ = false;
  // The file exists but could not be loaded: a save would destroy what nobody saw.
  bool unreadable_ = false;
  bool newFile_ = false;
  TStatusLine statusLine_;
  std::string absolutePath_;  // the file's, for its journal; empty without a file
  TFileIdentity loaded_;      // the file on disk as it was opened
  std::uint32_t loadedCrc_ = 0;
  std::string recoveredFrom_;     // the journal the text was recovered from, until it goes
  std::string journalToRecover_;  // asked for on the command line, with its file's path
  std::string journalFilePath_;
  bool diskBarShown_ = false;
  bool journalProblemTold_ = false;
  bool asking_ = false;  // a start-up or close question is open: no other check meanwhile
  std::unique_ptr<TRecoveryJournal> journal_;
  std::unique_ptr<TPreparedLoad> preparedLoad_;  // until the window is shown
  TColourScheme scheme_ = csClassic;
};

// The stored form description of the main window, compiled into the program.
const char* MainFormDescription();

}  // namespace vel
