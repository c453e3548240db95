// The command line: the file to edit, a request for help, the version or the journals of
// unsaved changes (to list, or one to open), or a mistake.
#pragma once

#include <string>
#include <vector>

namespace vel {

enum class TCommandAction { caEdit, caHelp, caVersion, caListJournals, caRecover, caUsageError };
using enum TCommandAction;

struct TCommandLine {
  TCommandAction Action = caEdit;
  std::string File;   // the file to edit; empty for none
  int Journal = 0;    // for caRecover: the journal's number in the list, from 1
  std::string Error;  // what was wrong, for caUsageError
};

// Reads the arguments after the program's name. Options come first; "--" ends them, so a
// file whose name starts with '-' can still be named.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text, ending in a line break.
const char* UsageText();

}  // namespace vel
