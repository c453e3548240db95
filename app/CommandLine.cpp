/*
 * Turns the argument list into one TCommandLine in a single pass from left to right. A help,
 * version or recover request, or the first mistake, returns at once and drops a file name already
 * stored, so "a.sql --help" gives caHelp. A plain file name is only stored while the pass goes on,
 * since a later argument can still change the outcome.
 */
#include "app/CommandLine.h"

namespace vel {

namespace {

// "--recover" alone lists the journals; "--recover N" opens the Nth, and nothing follows.
TCommandLine ParseRecover(const std::vector<std::string>& arguments, std::size_t at) {
  if (at + 1 == arguments.size()) return {caListJournals, {}, 0, {}};
  const std::string& number = arguments[at + 1];
  // The tests run in this order because std::stoi throws on text without digits and on overflow:
  // by then there are one to six digits, at most 999999. Journals count from 1, so "0" and "000"
  // are refused, while "007" gives 7.
  if (at + 2 != arguments.size() || number.empty() || number.size() > 6 ||
      number.find_first_not_of("0123456789") != std::string::npos || std::stoi(number) == 0)
    return {caUsageError, {}, 0, "--recover takes the number of a journal it lists, and nothing more"};
  return {caRecover, {}, std::stoi(number), {}};
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine result;
  bool optionsEnded = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    // Only the first "--" is dropped; after it, a second one is a file name.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is a file name like any other.
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      if (argument == "--help" || argument == "-h") return {caHelp, {}, 0, {}};
      if (argument == "--version") return {caVersion, {}, 0, {}};
      if (argument == "--recover") {
        if (!result.File.empty())
          return {caUsageError, {}, 0, "--recover opens no file of its own"};
        return ParseRecover(arguments, at);
      }
      // Options are compared whole, so "--recover=3" ends here too.
      return {caUsageError, {}, 0, "unknown option '" + argument + "'"};
    }
    if (!result.File.empty())
      return {caUsageError, {}, 0, "only one file can be edited at a time"};
    // An empty File means none was named, so storing "" would let a second name pass the check
    // above.
    if (argument.empty()) return {caUsageError, {}, 0, "the file name is empty"};
    result.File = argument;
  }
  return result;
}

const char* UsageText() {
  return "Usage: velmora [OPTION]... [--] [FILE]\n"
         "       velmora --recover [N]\n"
         "Edit the SQL script FILE. When the window is closed after a change, Velmora asks\n"
         "whether to save it and writes the text back to FILE. In the window, Ctrl+S saves,\n"
         "Ctrl+Shift+S saves as another file and Ctrl+O opens files in new windows.\n"
         "\n"
         "  --help       show this text and exit\n"
         "  --version    show the version and exit\n"
         "  --recover    list the unsaved changes kept from windows that ended without\n"
         "               saving, numbered, and exit\n"
         "  --recover N  open the Nth of them in a window\n"
         "  --           end of options: a FILE that starts with '-' follows\n";
}

}  // namespace vel
