// A file read ahead on another thread and taken over by the line store: the same lines,
// breaks and events as a load, and a fresh read when the file changed in between.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Checksum.h"
#include "platform/FileIdentity.h"
#include "platform/TempDir.h"
#include "text/LineStoreObserver.h"
#include "text/PreparedLoad.h"
#include "text/VelEditTextBuffer.h"

namespace vel {
namespace {

using test::TTempDir;
using test::WriteFileBytes;

// Every event and observer call of a store, with what a listener could read at that moment;
// with `atOnce` the listener takes a load's lines in one call.
class EventLog final : public TLineStoreObserver {
 public:
  EventLog(TVelEditStringList& lines, bool atOnce) : lines_(lines) {
    lines.OnUpdateBegin = [this](TVelEditStringList&) { Note("begin"); };
    lines.OnUpdateEnd = [this](TVelEditStringList&) { Note("end"); };
    lines.OnListCleared = [this](TVelEditStringList&) { Note("cleared"); };
    lines.OnLinesChanging = [this](int index, int count, bool removing) {
      Note("changing " + std::to_string(index) + "," + std::to_string(count) +
           (removing ? " removing" : ""));
    };
    lines.OnLineAdded = [this](int index, std::string_view text) {
      std::string entry = "added " + std::to_string(index) + " '";
      entry.append(text).append("'");
      Note(entry);
    };
    if (atOnce)
      lines.OnLinesLoaded = [this](int index, int count) {
        Note("loaded " + std::to_string(index) + "," + std::to_string(count));
      };
    lines.OnLineInserted = [this](int index, std::string_view) {
      Note("inserted " + std::to_string(index));
    };
    lines.OnLineReplaced = [this](int index, std::string_view) {
      Note("replaced " + std::to_string(index));
    };
    lines.OnLineDeleted = [this](int index) { Note("deleted " + std::to_string(index)); };
    lines.SetObserver(this);
  }
  ~EventLog() override { lines_.SetObserver(nullptr); }

  void LineReplacing(int index) override { Note("o replacing " + std::to_string(index)); }
  void LineReplaced(int index) override { Note("o replaced " + std::to_string(index)); }
  void LineEdited(int index, std::size_t offset, std::size_t removed,
                  std::size_t inserted) override {
    Note("o edited " + std::to_string(index) + " " + std::to_string(offset) + "," +
         std::to_string(removed) + "," + std::to_string(inserted));
  }
  void LinesInserted(int index, int count) override {
    Note("o inserted " + std::to_string(index) + "," + std::to_string(count));
  }
  void LinesRemoving(int index, int count) override {
    Note("o removing " + std::to_string(index) + "," + std::to_string(count));
  }
  void BreaksChanged(int index, int count) override {
    Note("o breaks " + std::to_string(index) + "," + std::to_string(count));
  }
  void ChangesEnded() override { Note("o ended"); }

  std::vector<std::string> entries;

 private:
  // The store's count, update depth and break counts as the listener sees them.
  void Note(const std::string& what) {
    std::string entry = what;
    entry.append(" [count ").append(std::to_string(lines_.Count()));
    entry.append(" depth ").append(std::to_string(lines_.UpdateCount()));
    for (TVelLineBreakStyle style : {lbsCrLf, lbsLf, lbsCr})
      entry.append(" ").append(std::to_string(lines_.LineBreakCount(style)));
    entry.append("]");
    entries.push_back(entry);
  }
  TVelEditStringList& lines_;
};

// Everything a store shows of its text.
std::vector<std::string> Picture(const TVelEditStringList& lines) {
  std::vector<std::string> picture;
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line(lines.Get(i));
    line.append(1, '|').append(1, BreakLetter(lines.LineBreak(i)));
    if (lines.KnownWithoutTabs(i)) line.append(" without tabs");
    picture.push_back(line);
  }
  std::string summary = "style ";
  summary.append(1, BreakLetter(lines.LineBreakStyle()));
  summary.append(" capacity ").append(std::to_string(lines.Capacity()));
  summary.append(" block ").append(std::to_string(lines.LoadBlockSize()));
  picture.push_back(summary);
  return picture;
}

struct TextCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

std::string ManyLines() {
  std::string text;
  for (int i = 0; i < 200; ++i) text.append("select ").append(std::to_string(i)).append("\r\n");
  return text;
}

const TextCase kTexts[] = {
    {"CrLf", "select 1\r\nfrom dual;\r\n"},
    {"Lf", "a\nb\n"},
    {"LoneCr", "a\rb\rc"},
    {"NoFinalBreak", "a\r\nb"},
    {"MixedBreaks", "a\nb\r\nc\rd\n\n"},
    {"LfCrIsTwoBreaks", "a\n\rb"},
    {"Nul", std::string("a\0b\n\0\r\n", 8)},
    {"OnlyABreak", "\r\n"},
    {"Empty", ""},
    {"ManyLinesGrowTheCapacity", ManyLines()},
};

class PreparedLoadTest : public ::testing::TestWithParam<TextCase> {
 protected:
  void CompareWithLoad(const std::string& path, bool atOnce);
  TTempDir dir;
};

// Both stores held lines before, so the clearing is compared too.
// Read and split by one thread, and (as a large file is) by two, a half each.
TEST_P(PreparedLoadTest, AdoptingGivesWhatALoadGives) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, GetParam().bytes);
  const std::size_t shared = TPreparedLoad::sharedReadFrom;
  const std::size_t split = TVelEditStringList::parallelSplitFrom;
  for (std::size_t from : {shared, std::size_t(1), std::size_t(7)}) {
    TPreparedLoad::sharedReadFrom = from;
    TVelEditStringList::parallelSplitFrom = from == shared ? split : from;
    for (bool atOnce : {false, true}) {
      SCOPED_TRACE(std::string(atOnce ? "lines at once" : "line by line") + ", shared from " +
                   std::to_string(from));
      CompareWithLoad(path, atOnce);
    }
  }
  TPreparedLoad::sharedReadFrom = shared;
  TVelEditStringList::parallelSplitFrom = split;
}

void PreparedLoadTest::CompareWithLoad(const std::string& path, bool atOnce) {
  TVelEditStringList loaded, adopted;
  for (TVelEditStringList* lines : {&loaded, &adopted}) {
    lines->Add("old");
    lines->Add("text");
  }
  EventLog loadEvents(loaded, atOnce), adoptEvents(adopted, atOnce);

  loaded.LoadFromFile(path);
  TPreparedLoad prepared(path);
  ASSERT_TRUE(prepared.AdoptInto(adopted));

  EXPECT_EQ(adoptEvents.entries, loadEvents.entries);
  EXPECT_EQ(Picture(adopted), Picture(loaded));
  EXPECT_EQ(prepared.Identity(), IdentityOfFile(path));
  EXPECT_EQ(prepared.Crc(), Crc32c(GetParam().bytes));
  // The adopted lines are the store's own: they edit and save as loaded ones do.
  if (adopted.Count() > 0) {
    adopted.Put(0, "edited");
    loaded.Put(0, "edited");
  }
  adopted.Add("more");
  loaded.Add("more");
  EXPECT_EQ(adopted.SavedText(), loaded.SavedText());
}

INSTANTIATE_TEST_SUITE_P(Texts, PreparedLoadTest, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           return std::string(info.param.name);
                         });

// What another program does to the file after it was read ahead: the store is given nothing,
// and a load of its own then sees the file as it is.
struct ChangeCase {
  const char* name;
  void (*change)(const std::string& path);
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

void SetModified(const std::string& path, long seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

const ChangeCase kChanges[] = {
    {"WrittenInPlaceSameSize",
     [](const std::string& path) {
       WriteFileBytes(path, "select 2\n");
       SetModified(path, 2000000000);  // a later time even where clocks are coarse
     }},
    {"RenamedOver",
     [](const std::string& path) {
       WriteFileBytes(path + ".new", "select 2 from dual\n");
       std::rename((path + ".new").c_str(), path.c_str());
     }},
    {"Deleted", [](const std::string& path) { std::remove(path.c_str()); }},
    {"Touched", [](const std::string& path) { SetModified(path, 2000000000); }},
};

class PreparedLoadChangeTest : public ::testing::TestWithParam<ChangeCase> {
 protected:
  TTempDir dir;
};

TEST_P(PreparedLoadChangeTest, AFileChangedSinceItWasReadIsNotAdopted) {
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, "select 1\n");
  SetModified(path, 1000000000);
  TPreparedLoad prepared(path);
  prepared.Wait();
  GetParam().change(path);
  TVelEditStringList lines;
  lines.Add("kept");
  EXPECT_FALSE(prepared.AdoptInto(lines));
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines.Get(0), "kept");
}

INSTANTIATE_TEST_SUITE_P(Changes, PreparedLoadChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                           return std::string(info.param.name);
                         });

// Nothing that is not a regular file is read, and nothing blocks on a pipe without a writer.
TEST(PreparedLoadRefusalTest, WhatALoadRefusesIsLeftToTheLoad) {
  TTempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ::mkdir(dir.File("folder").c_str(), 0755);
  for (const std::string& path : {fifo, dir.File("folder"), std::string("/dev/null"),
                                  dir.File("missing.sql"), dir.File("gone/a.sql")}) {
    TPreparedLoad prepared(path);
    TVelEditStringList lines;
    EXPECT_FALSE(prepared.AdoptInto(lines)) << path;
    EXPECT_EQ(lines.Count(), 0) << path;
  }
}

// A read no longer wanted ends with its object; nothing it read stays behind.
TEST(PreparedLoadRefusalTest, DroppedUnusedItStopsAndFreesItsLines) {
  TTempDir dir;
  const std::string path = dir.File("a.sql");
  WriteFileBytes(path, std::string(1 << 20, 'x') + "\n");
  TPreparedLoad dropped(path);
}

}  // namespace
}  // namespace vel
