// Example scripts in testdata/sql with their expected tokens beside them (.tokens). Each line
// of a .tokens file is "<line number>: KIND "text" ..." followed by " => <range>" when the
// line ends inside a comment or a string. The dialect comes from the file name's first part
// (oracle_, mysql_, mssql2k_, ...). Set VELMORA_UPDATE_GOLDEN=1 to rewrite the .tokens files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SqlTokenDump.h"
#include "highlight/VelHighlighterSQL.h"
#include "text/CodePage.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

fs::path SqlDataFolder() {
  if (const char* env = std::getenv("VELMORA_TESTDATA"); env && *env) return fs::path(env) / "sql";
  return fs::path(__FILE__).parent_path().parent_path() / "testdata" / "sql";
}

bool UpdateGolden() {
  const char* env = std::getenv("VELMORA_UPDATE_GOLDEN");
  return env && std::string(env) == "1";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lines split at LF; a final LF does not start another line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool DialectOf(const std::string& fileName, TSQLDialect& dialect) {
  static const std::map<std::string, TSQLDialect> kPrefixes = {
      {"standard", sqlStandard}, {"interbase6", sqlInterbase6}, {"mssql7", sqlMSSQL7},
      {"mysql", sqlMySQL},       {"oracle", sqlOracle},         {"sybase", sqlSybase},
      {"ingres", sqlIngres},     {"mssql2k", sqlMSSQL2K}};
  const auto it = kPrefixes.find(fileName.substr(0, fileName.find('_')));
  if (it == kPrefixes.end()) return false;
  dialect = it->second;
  return true;
}

// Every example script is scanned with these table names.
void Prepare(TSQLHighlighter& hl, TSQLDialect dialect) {
  hl.SetSQLDialect(dialect);
  TStringList names;
  names.SetText("ORDERS\ncustomers\nOrder_Lines");
  hl.SetTableNames(names);
}

std::string GoldenLine(std::size_t index, const std::string& tokens, TRangeState endRange) {
  std::string out = std::to_string(index + 1) + ":";
  if (!tokens.empty()) out += " " + tokens;
  if (endRange != rangeNormal) out += " => " + test::RangeName(endRange);
  return out;
}

class SqlGoldenTest : public testing::Test {
 protected:
  TCodePageScope page_{TCodePage::Utf8()};
};

TEST_F(SqlGoldenTest, ExampleScriptsScanToTheirTokens) {
  const fs::path folder = SqlDataFolder();
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  std::vector<fs::path> scripts;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".sql") scripts.push_back(entry.path());
  std::sort(scripts.begin(), scripts.end());
  ASSERT_GE(scripts.size(), 5u);

  for (const fs::path& script : scripts) {
    SCOPED_TRACE(script.filename().string());
    TSQLDialect dialect;
    ASSERT_TRUE(DialectOf(script.filename().string(), dialect)) << "no dialect in the file name";
    const std::vector<std::string> lines = SplitLines(ReadFile(script));

    // The whole file, line by line, carrying the range.
    TSQLHighlighter hl;
    Prepare(hl, dialect);
    hl.ClearRange();
    std::vector<TRangeState> startRanges;
    std::vector<std::string> tokens;
    std::string golden;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      startRanges.push_back(hl.CurrentRange());
      tokens.push_back(test::ScanLine(hl, lines[i], false));
      golden += GoldenLine(i, tokens.back(), hl.CurrentRange()) + "\n";
    }
    startRanges.push_back(hl.CurrentRange());

    fs::path tokensPath = script;
    tokensPath.replace_extension(".tokens");
    if (UpdateGolden()) {
      std::ofstream(tokensPath, std::ios::binary) << golden;
      std::cout << "wrote " << tokensPath << "\n";
    }
    ASSERT_TRUE(fs::exists(tokensPath)) << tokensPath;
    const std::vector<std::string> expected = SplitLines(ReadFile(tokensPath));
    const std::vector<std::string> actual = SplitLines(golden);
    EXPECT_EQ(actual.size(), expected.size());
    int reported = 0;
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()) && reported < 5; ++i)
      if (actual[i] != expected[i]) {
        ++reported;
        ADD_FAILURE() << "line " << i + 1 << "\n  expected: " << expected[i]
                      << "\n  actual:   " << actual[i];
      }

    // With CR LF line ends: the same tokens up to the line end and the same end range.
    hl.ClearRange();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(hl.CurrentRange(), startRanges[i]) << "CR LF, line " << i + 1;
      EXPECT_EQ(test::ScanLine(hl, lines[i] + "\r\n", false, int(lines[i].size())), tokens[i])
          << "CR LF, line " << i + 1;
    }
    EXPECT_EQ(hl.CurrentRange(), startRanges.back());

    // Each line on its own from its stored range, last line first, in a fresh highlighter.
    TSQLHighlighter fresh;
    Prepare(fresh, dialect);
    for (std::size_t i = lines.size(); i-- > 0;) {
      fresh.RestoreRange(startRanges[i]);
      EXPECT_EQ(test::ScanLine(fresh, lines[i], false), tokens[i]) << "alone, line " << i + 1;
      EXPECT_EQ(fresh.CurrentRange(), startRanges[i + 1]) << "alone, line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace vel
