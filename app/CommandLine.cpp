#include "app/CommandLine.h"

namespace vel {

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine result;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is a file name like any other.
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      if (argument == "--help" || argument == "-h") return {caHelp, {}, {}};
      if (argument == "--version") return {caVersion, {}, {}};
      return {caUsageError, {}, "unknown option '" + argument + "'"};
    }
    if (!result.File.empty())
      return {caUsageError, {}, "only one file can be edited at a time"};
    if (argument.empty()) return {caUsageError, {}, "the file name is empty"};
    result.File = argument;
  }
  return result;
}

const char* UsageText() {
  return "Usage: velmora [OPTION]... [--] [FILE]\n"
         "Edit the SQL script FILE. When the window is closed after a change, Velmora asks\n"
         "whether to save it and writes the text back to FILE.\n"
         "\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "  --         end of options: a FILE that starts with '-' follows\n";
}

}  // namespace vel
