/*
 * Lists the journals of unsaved changes and picks one of them by number. Both public functions
 * build the list afresh through the same helper, which cleans the recovery folder before reading
 * it. A number is therefore a position in the list at that moment and can shift if journals come
 * or go between two calls.
 */
#include "app/RecoverCommand.h"

#include <ctime>
#include <vector>

#include "platform/StateFolder.h"

namespace vel {
namespace {

// The journals as a start of the editor leaves them: old ones of files that are gone removed.
bool Journals(std::vector<TJournalEntry>& journals, std::string& error) {
  std::string problem;
  const std::string folder = RecoveryFolder(&problem);
  if (folder.empty()) {
    error = "the recovery folder cannot be used: " + problem;
    return false;
  }
  // Has to run before the listing, so that journals it removes are neither shown nor numbered.
  CleanRecoveryFolder(folder, {}, std::int64_t(std::time(nullptr)));
  journals = ListJournals(folder);
  return true;
}

}  // namespace

int ListRecoverableJournals(std::string& out, std::string& error) {
  std::vector<TJournalEntry> journals;
  if (!Journals(journals, error)) return 1;
  out = journals.empty() ? "No unsaved changes to recover.\n" : FormatJournalList(journals);
  return 0;
}

bool FindRecoverableJournal(int number, TJournalEntry& journal, std::string& error) {
  std::vector<TJournalEntry> journals;
  if (!Journals(journals, error)) return false;
  // Testing for less than 1 first keeps a negative number from becoming a huge std::size_t. Number
  // 1 is index 0.
  if (number < 1 || std::size_t(number) > journals.size()) {
    error = journals.empty() ? "there are no unsaved changes to recover"
                             : "there is no journal " + std::to_string(number) +
                                   "; \"velmora --recover\" lists " +
                                   std::to_string(journals.size());
    return false;
  }
  journal = journals[std::size_t(number) - 1];
  return true;
}

}  // namespace vel
