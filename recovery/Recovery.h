// What the next start finds of a text's journal: nothing, a journal a live Velmora keeps,
// or unsaved changes to offer back, with the question that offers them.
#pragma once

#include <cstdint>
#include <string>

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

// Looks for the journal of the text at `absolutePath` (empty: the text without a file) in
// `folder`. A journal with nothing to give back (it holds the file's own text, or lost the
// text it started from) is removed; one of another path or a live process is left alone.
TJournalProbe ProbeJournal(const std::string& folder, const std::string& absolutePath);
// "Velmora found unsaved changes to FILE from DATE TIME. Recover them?", saying so when the
// file changed since; `fileName` as the user gave it.
std::string RecoveryQuestion(const std::string& fileName, const TJournalProbe& probe);
// "FILE is open in another Velmora (process N). ..." for a journal kept by a live process.
std::string LiveJournalNotice(const std::string& fileName, const TJournalProbe& probe);

}  // namespace vel
