// The journal of a text's unsaved edits: from the first change on, every change of the line
// store is written to a file in the recovery folder before the next event is handled, and
// flushed to disk within a second. It stays after a kill, a crash, a signal or a lost display,
// so that the next start can offer the text back; it goes once the text is saved or thrown
// away.
#pragma once

#include <time.h>

#include <cstdint>
#include <string>
#include <thread>

#include "platform/FileIdentity.h"
#include "platform/Timer.h"
#include "recovery/JournalFormat.h"
#include "text/LineStoreObserver.h"

namespace vel {

class TVelEditStringList;

// Where this process keeps the journal of a text: `folder`/<hash of the path>-<process>.journal.
// A journal per window, so that two windows on one file keep a journal each; when a journal a
// killed process of the same number left is there, the name gets a further number.
std::string JournalPathFor(const std::string& folder, const std::string& absolutePath);
// What journals are written under before they take their name: `folder`/<hash>.journal.new-,
// then a random suffix; each is locked by its writer while it lives.
std::string JournalTemporaryPrefix(const std::string& folder, const std::string& absolutePath);

class TRecoveryJournal : public TLineStoreObserver {
 public:
  // Watches `lines`, which hold the load block's text unchanged (or nothing; any text when
  // StartNow follows) for the file at
  // `absolutePath` (empty for a text without a file), as `loaded` with `loadedCrc` described
  // it on disk. Nothing is written before the first change. An empty `folder` keeps no
  // journal, for the reason `folderProblem` gives.
  TRecoveryJournal(TVelEditStringList& lines, std::string folder, std::string absolutePath,
                   TFileIdentity loaded, std::uint32_t loadedCrc,
                   std::string folderProblem = {});
  // Writes what is pending and flushes it; the journal stays.
  ~TRecoveryJournal() override;
  TRecoveryJournal(const TRecoveryJournal&) = delete;
  TRecoveryJournal& operator=(const TRecoveryJournal&) = delete;

  // Starts at once from the text as it is now, written whole (a recovered text, whose
  // undo leads back to the file's); once it is on disk, the journal at `replaces` (the one
  // the text came from) goes.
  void StartNow(const std::string& replaces = {});
  // The text is the one just saved to the file `fd` reads (taken over), as `loaded` and
  // `loadedCrc` describe it: the journal starts from those bytes, not the load block's. A
  // file that cannot be read (-1) stands in for its bytes while it is unchanged.
  void StartFromSavedFile(int fd);
  // The text was saved or thrown away: the journal goes, and no other is kept.
  void Remove() noexcept;
  // Flushes the written records to disk.
  void Sync() noexcept;
  // What the sync timer does: flush, and compact a journal grown past twice its text or
  // write anew one whose name was taken away.
  void Tick();
  // Waits until the starting text is written (it is written beside the edits).
  void WaitForBase();

  bool Active() const { return fd_ >= 0; }
  const std::string& JournalPath() const { return journalPath_; }
  // Why no journal is kept although one should be (it could not be written); empty if none.
  const std::string& Problem() const { return problem_; }
  std::uint64_t Size() const { return end_; }

  void LineReplacing(int index) override;
  void LineReplaced(int) override {}
  void LineEdited(int index, std::size_t offset, std::size_t removed,
                  std::size_t inserted) override;
  void LinesInserted(int index, int count) override;
  void LinesRemoving(int index, int count) override;
  void BreaksChanged(int index, int count) override;
  void ChangesEnded() override { Flush(); }

  // Every live journal of the process flushed to disk: for a signal or an exit.
  static void SyncAll() noexcept;

 private:
  bool Ready();
  void Start(bool fromLoadBlock);
  // This process and this text, as a journal starts now.
  TJournalHeader NewHeader() const;
  // Writes a journal holding `base` (header.BaseSize bytes; written later by the caller when
  // baseLater) without a name or under a temporary one, then gives it the journal's.
  bool WriteNewJournal(const TJournalHeader& header, const char* base, bool baseLater);
  // Gives the written journal `fd` (named `temporary`, or without a name) its name: a new one
  // the first time, the journal's own after that.
  bool NameJournal(int fd, std::string& temporary);
  // The base record of `size` bytes at `at`, its frame written last.
  static bool WriteBase(int fd, std::uint64_t at, const char* bytes, std::uint64_t size);
  // The same from the file `source`, whose frame is written only when its bytes are the ones
  // `crc` describes.
  static bool CopyBase(int fd, std::uint64_t at, int source, std::uint64_t size,
                       std::uint32_t crc);
  void Cover(int from, int to);
  void Flush();
  void Write(const std::string& bytes);
  // A mapped window of the file from end_ on with room for `size` bytes; false when the file
  // cannot be mapped (records are then written with pwrite).
  bool MapRoom(std::size_t size);
  void Unmap() noexcept;
  // Stops journalling for the reason `what` and the system's `error`.
  void Fail(const char* what, int error) noexcept;
  void Compact();
  std::uint64_t TextBytes() const;

  TVelEditStringList& lines_;
  std::string folder_;
  std::string absolutePath_;
  std::string journalPath_;
  TFileIdentity loaded_;
  std::uint32_t loadedCrc_ = 0;
  bool named_ = false;    // journalPath_ names this window's journal on disk
  bool stopped_ = false;  // removed, disabled or failed: no journal from now on
  bool folderSynced_ = false;
  bool dirty_ = false;
  timespec lastChange_{};  // of the text, as the journal's file tells it once synced
  std::string problem_;
  int fd_ = -1;
  std::uint64_t end_ = 0;
  // Records go into a shared mapping of the file, which is the page cache itself: a kill
  // keeps them, and a keystroke costs a copy instead of a system call.
  char* map_ = nullptr;
  std::uint64_t mapStart_ = 0, mapEnd_ = 0;  // the window's place in the file
  bool mappable_ = true;
  std::uint64_t sequence_ = 2;
  std::uint64_t compactCheckAt_ = 0;
  bool compactDue_ = false;
  TTimer syncTimer_;

  // The changes since the last record: lines [first_, newEnd_) of the text now took the place
  // of removed_ lines of the text then.
  bool spanActive_ = false;
  int first_ = 0, newEnd_ = 0, removed_ = 0;
  bool breaksTouched_ = false;
  int oldLine_ = -1;     // a line whose old text was kept when the span began with it
  std::string oldText_;
  // The span began with an edit in one line, known by its place: nothing was copied.
  struct TLineEdit {
    int line = -1;
    std::size_t offset = 0, removed = 0, inserted = 0;
  } edit_;
  std::string record_;
  std::string payload_;

  std::thread baseWriter_;
  bool baseIsSavedFile_ = false;
  int savedFd_ = -1;  // the saved file, until the journal starts

  TRecoveryJournal* next_ = nullptr;  // the process's live journals
};

}  // namespace vel
