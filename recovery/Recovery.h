// What the next start finds of a text's journal: nothing, a journal a live Velmora keeps,
// or unsaved changes to offer back, with the question that offers them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recovery/JournalFormat.h"

namespace vel {

enum class TJournalState { jsNone, jsLive, jsRecoverable };

struct TJournalProbe {
  TJournalState State = TJournalState::jsNone;
  std::string JournalPath;
  std::uint64_t Pid = 0;          // the process that kept it
  std::int64_t ChangedAt = 0;     // its last change, seconds since the epoch
  bool FileChanged = false;       // the file on disk is no longer the text it started from
  std::string Text;               // the recovered text, as bytes a load reads
  // Where the caret goes in it: after the last edit, or without one (a journal begun anew
  // from the text) where the text last differs from the file's.
  TTextPlace LastEdit;
};

// Looks at the journal at `journalPath`, of the text at `absolutePath` (empty: the text without
// a file). A journal with nothing to give back (it holds the file's own text, or lost the text
// it started from) is removed; one of another path or a live process is left alone, and
// anything but a regular file of this user is not read.
TJournalProbe ProbeJournalAt(const std::string& journalPath, const std::string& absolutePath);
// Every journal of that text in `folder` (a window's each) that is live or has something to
// give back, newest first.
std::vector<TJournalProbe> ProbeJournals(const std::string& folder,
                                         const std::string& absolutePath);
// The newest of them, or none.
TJournalProbe ProbeJournal(const std::string& folder, const std::string& absolutePath);
// "Velmora found unsaved changes to FILE from DATE TIME. Recover them?", saying so when the
// file changed since; `fileName` as the user gave it. With more than one to offer, which
// (`number` of `count`).
std::string RecoveryQuestion(const std::string& fileName, const TJournalProbe& probe,
                             int number = 1, int count = 1);
// "FILE is open in another Velmora (process N) with unsaved changes." for a journal a live
// window keeps.
std::string LiveJournalNotice(const std::string& fileName, const TJournalProbe& probe);

}  // namespace vel
