// `velmora --recover`: the journals of unsaved changes that windows left, listed on standard
// output without a display, and the one `velmora --recover N` opens.
#pragma once

#include <string>

#include "recovery/JournalFolder.h"

namespace vel {

// The list, or a line saying there is nothing to recover, in `out`; a recovery folder that
// cannot be used is said in `error`. Returns the exit status.
int ListRecoverableJournals(std::string& out, std::string& error);
// The `number`th journal of that list (from 1); false with the reason in `error`.
bool FindRecoverableJournal(int number, TJournalEntry& journal, std::string& error);

}  // namespace vel
