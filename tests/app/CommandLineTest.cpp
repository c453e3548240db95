/*
 * Checks ParseCommandLine by a table of argument lists, each with the action, file name and
 * presence of an error message it must give.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace vel::test {
namespace {

struct CommandLineCase {
  const char* Name;
  std::vector<std::string> Arguments;
  TCommandAction Action;
  std::string File;
};

// gtest finds this by the argument's type and names a failing case by it instead of printing its
// bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.Name; }

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, Parses) {
  const CommandLineCase& c = GetParam();
  const TCommandLine parsed = ParseCommandLine(c.Arguments);
  EXPECT_EQ(parsed.Action, c.Action) << parsed.Error;
  EXPECT_EQ(parsed.File, c.File);
  // An error text is there exactly when the action is caUsageError.
  EXPECT_EQ(parsed.Error.empty(), c.Action != caUsageError);
}

// After "--" an option is a file name, so "--help" there gives caEdit; "-" alone is a file name
// too, while an empty one is an error.
const CommandLineCase kCases[] = {
    {"Nothing", {}, caEdit, ""},
    {"AFile", {"afiedt.buf"}, caEdit, "afiedt.buf"},
    {"Help", {"--help"}, caHelp, ""},
    {"ShortHelp", {"-h"}, caHelp, ""},
    {"HelpAfterAFile", {"a.sql", "--help"}, caHelp, ""},
    {"Version", {"--version"}, caVersion, ""},
    {"UnknownOption", {"--bogus"}, caUsageError, ""},
    {"UnknownShortOption", {"-x", "a.sql"}, caUsageError, ""},
    {"DashDashEndsOptions", {"--", "-report.sql"}, caEdit, "-report.sql"},
    {"DashDashThenHelpIsAFile", {"--", "--help"}, caEdit, "--help"},
    {"LoneDashIsAFile", {"-"}, caEdit, "-"},
    {"TwoFiles", {"a.sql", "b.sql"}, caUsageError, ""},
    {"EmptyName", {""}, caUsageError, ""},
};

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace vel::test
