// Reading lines from bytes and writing them back: line breaks, styles, buffering, failures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Stream.h"
#include "platform/TempDir.h"
#include "text/VelEditFiler.h"
#include "text/VelEditTextBuffer.h"

namespace vel {
namespace {

using Lines = std::vector<std::string>;

// Copies each line into a string of its own, so a result stays valid when the list is edited or
// loaded again afterwards.
Lines LinesOf(const TVelEditStringList& list) {
  Lines lines;
  for (int i = 0; i < list.Count(); ++i) lines.emplace_back(list.Get(i));
  return lines;
}

// A memory stream that records the size of every write.
class RecordingStream : public TMemoryStream {
 public:
  std::size_t Write(const void* buffer, std::size_t count) override {
    // The size is noted before the base class writes, so a write that throws is counted too.
    writes.push_back(count);
    return TMemoryStream::Write(buffer, count);
  }
  std::vector<std::size_t> writes;
};

// A stream that delivers fewer bytes than its size.
class ShortStream : public TMemoryStream {
 public:
  // Asks the base class for one byte less than wanted, so a request for 4 bytes gets at most 3.
  // Zero is handled apart because count - 1 would wrap round to the largest std::size_t.
  std::size_t Read(void* buffer, std::size_t count) override {
    return count == 0 ? 0 : TMemoryStream::Read(buffer, count - 1);
  }
};

// One text, what the store must make of it and what it must write back. The saved bytes differ
// from the loaded ones where the last line has no break: "A\r\nB" comes back as "A\r\nB\r\n".
struct LoadCase {
  const char* name;
  std::string bytes;
  Lines lines;
  // In a mixed text the first break decides: "A\r\nB\n" gives lbsCrLf and "A\r\r\nB" gives lbsCr.
  // A text without a break gives lbsLf.
  TVelLineBreakStyle style;
  std::string saved;
};

// Must stand before kLoadCases, which copies it while being initialized; globals of one source
// file are set up in the order they are written.
const std::string kLong(20000, 'q');

// Every byte a file ends with a break keeps comes back; each line keeps its own break, and
// a last line without one takes the break of the line before it (LF when there is none).
std::string AllBytes() {
  // Bytes 10 (LF) and 13 (CR) are breaks, so the table expects three lines: bytes 0 to 9, bytes 11
  // and 12, and bytes 14 to 255. The LF added at the end closes the third line, which makes the
  // saved text equal to the loaded one.
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += char(b);
  return bytes + "\n";
}

// Texts with a NUL are built with an explicit length, since construction from a plain literal
// stops at the first NUL. In CrCrLf the first CR ends "A" and the CR LF after it ends an empty
// line; "B" then takes that CR LF, the nearest break before it, although the style of the whole
// text is lbsCr.
const LoadCase kLoadCases[] = {
    {"CrLf", "A\r\nB", {"A", "B"}, lbsCrLf, "A\r\nB\r\n"},
    {"Lf", "A\nB\n", {"A", "B"}, lbsLf, "A\nB\n"},
    {"Cr", "A\rB", {"A", "B"}, lbsCr, "A\rB\r"},
    {"MixedCrLfAndLf", "A\r\nB\n", {"A", "B"}, lbsCrLf, "A\r\nB\n"},
    {"MixedEachLineKeepsItsBreak", "A\nB\r\nC\rD\n", {"A", "B", "C", "D"}, lbsLf,
     "A\nB\r\nC\rD\n"},
    {"MixedLastLineTakesTheBreakBefore", "A\nB\r\nC", {"A", "B", "C"}, lbsLf,
     "A\nB\r\nC\r\n"},
    {"EmptyLineBetweenLfs", "A\n\nB", {"A", "", "B"}, lbsLf, "A\n\nB\n"},
    {"NulIsText", std::string("A\0B", 3), {std::string("A\0B", 3)}, lbsLf,
     std::string("A\0B\n", 4)},
    {"Empty", "", {}, lbsLf, ""},
    {"OnlyCrLf", "\r\n", {""}, lbsCrLf, "\r\n"},
    {"LfCrIsTwoBreaks", "A\n\rB", {"A", "", "B"}, lbsLf, "A\n\rB\r"},
    {"NulAfterABreak", std::string("A\r\n\0B", 5), {"A", std::string("\0B", 2)}, lbsCrLf,
     std::string("A\r\n\0B\r\n", 7)},
    {"LeadingNul", std::string("\0A\n", 3), {std::string("\0A", 2)}, lbsLf,
     std::string("\0A\n", 3)},
    {"CrCrLf", "A\r\r\nB", {"A", "", "B"}, lbsCr, "A\r\r\nB\r\n"},
    {"NoBreakAtAll", "abc", {"abc"}, lbsLf, "abc\n"},
    {"OnlyLfs", "\n\n", {"", ""}, lbsLf, "\n\n"},
    {"TrailingNul", std::string("A\n\0", 3), {"A", std::string(1, '\0')}, lbsLf,
     std::string("A\n\0\n", 4)},
    {"AllBytes", AllBytes(),
     {std::string(AllBytes().substr(0, 10)), std::string(AllBytes().substr(11, 2)),
      std::string(AllBytes().substr(14, 256 - 14))},
     lbsLf, AllBytes()},
    {"LongLine", kLong + "\n" + kLong, {kLong, kLong}, lbsLf, kLong + "\n" + kLong + "\n"},
};

// GoogleTest finds this overload by argument-dependent lookup and shows the name of the case
// instead of dumping the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadCaseTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadCaseTest, StreamRoundTrip) {
  const LoadCase& c = GetParam();
  TMemoryStream in;
  in.SetData(c.bytes);
  in.Seek(0, soEnd);  // loading starts at 0 wherever the stream stands
  TVelEditStringList list;
  list.LoadFromStream(in);
  EXPECT_EQ(LinesOf(list), c.lines);
  EXPECT_EQ(list.LineBreakStyle(), c.style);
  RecordingStream out;
  list.SaveToStream(out);
  EXPECT_EQ(out.Data(), c.saved);
  // The whole text goes out in a single write, even the 40002 bytes of LongLine. The bound is not
  // an equality because an empty text may need no write at all.
  EXPECT_LE(out.writes.size(), 1u);
}

TEST_P(LoadCaseTest, FileRoundTrip) {
  const LoadCase& c = GetParam();
  test::TTempDir dir;
  test::WriteFileBytes(dir.File("in.sql"), c.bytes);
  TVelEditStringList list;
  list.LoadFromFile(dir.File("in.sql"));
  EXPECT_EQ(LinesOf(list), c.lines);
  EXPECT_EQ(list.LineBreakStyle(), c.style);
  // Saving under a second name keeps the input file from passing for the result if nothing is
  // written.
  list.SaveToFile(dir.File("out.sql"));
  EXPECT_EQ(test::ReadFileBytes(dir.File("out.sql")), c.saved);
}

INSTANTIATE_TEST_SUITE_P(Bytes, LoadCaseTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadTest, ReplacesTheLinesInOneUpdate) {
  TVelEditStringList list;
  list.Add("old");
  // Set to a style the new text does not use, so the lbsLf expected at the end has to come from
  // the load.
  list.SetLineBreakStyle(lbsCr);
  std::vector<std::string> log;
  // The handlers are attached after the setup above, so the log holds events of the load alone.
  // The end handler reads Count() to show that both lines are in place before the update closes.
  list.OnUpdateBegin = [&](TVelEditStringList&) { log.push_back("begin"); };
  list.OnUpdateEnd = [&](TVelEditStringList& l) {
    log.push_back("end " + std::to_string(l.Count()));
  };
  list.OnListCleared = [&](TVelEditStringList&) { log.push_back("cleared"); };
  list.OnLineAdded = [&](int i, std::string_view t) {
    log.push_back("added " + std::to_string(i) + " " + std::string(t));
  };
  TMemoryStream in;
  in.SetData("x\ny\n");
  list.LoadFromStream(in);
  EXPECT_EQ(log, (Lines{"begin", "cleared", "added 0 x", "added 1 y", "end 2"}));
  EXPECT_EQ(list.LineBreakStyle(), lbsLf);
}

TEST(LoadTest, LoadedLinesAreLikeAddedOnes) {
  std::string bytes;
  for (int i = 0; i < 17; ++i) bytes += "line " + std::to_string(i) + "\n";
  TMemoryStream in;
  in.SetData(bytes);
  TVelEditStringList list;
  list.SetCapacity(0);
  list.LoadFromStream(in);
  ASSERT_EQ(list.Count(), 17);
  EXPECT_EQ(list.Capacity(), 32);  // the growth rule of appending, line by line
  // False here does not mean that a line has a tab, for none has; loading just makes no promise
  // about it.
  for (int i = 0; i < 17; ++i) EXPECT_FALSE(list.KnownWithoutTabs(i));
  EXPECT_EQ(list.LongestLineLength(), 7);
  EXPECT_EQ(list.LongestLineIndex(), 10);
}

TEST(LoadTest, LoadedLinesCanBeEditedAndLoadedAgain) {
  TMemoryStream in;
  in.SetData("one\ntwo\nthree\n");
  TVelEditStringList list;
  list.LoadFromStream(in);
  list.Put(1, "TWO");
  // Passes the list text that it holds itself, so Insert must cope with a source inside its own
  // storage. The lines go from one, TWO, three to one, three, TWO, three, and Delete then drops
  // the first.
  list.Insert(1, list.Get(2));
  list.Delete(0);
  EXPECT_EQ(LinesOf(list), (Lines{"three", "TWO", "three"}));
  in.SetData("a\r\nb");
  list.LoadFromStream(in);
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b"}));
  RecordingStream out;
  list.SaveToStream(out);
  EXPECT_EQ(out.Data(), "a\r\nb\r\n");
}

TEST(LoadTest, ALargeTextRoundTripsByteForByte) {
  std::string bytes;
  for (int i = 0; bytes.size() < (std::size_t(10) << 20); ++i) {
    bytes += "  v_" + std::to_string(i) + " := '" + std::string(std::size_t(i % 97), 'x') + "';";
    bytes += i % 1000 == 0 ? "\n\n" : "\n";
  }
  TMemoryStream in;
  in.SetData(bytes);
  TVelEditStringList list;
  list.LoadFromStream(in);
  EXPECT_EQ(list.Get(0), "  v_0 := '';");
  EXPECT_EQ(list.Get(1), "");
  EXPECT_EQ(list.Get(2), "  v_1 := 'x';");
  const int middle = list.Count() / 2;
  // Inserting an empty line and deleting it again must leave the neighbouring lines and their
  // breaks as they were, or the comparison below fails.
  list.InsertEmptyLines(middle, 1);
  list.Delete(middle);
  TMemoryStream out;
  list.SaveToStream(out);
  // A plain truth check, so that a mismatch does not print two texts of ten megabytes.
  EXPECT_TRUE(out.Data() == bytes);
}

// A large text is split by two threads from the first break after its middle. Wherever the
// middle falls (in a CR LF, next to a lone CR, in a run of empty lines, before a last line
// without a break, near a line the second thread leaves to the store), and whichever half
// runs out of the room its estimate gave it, the lines are those one thread finds, and they
// edit alike.
TEST(LoadTest, SplittingOnTwoThreadsGivesWhatOneGives) {
  const std::string kText = std::string("ab\r\ncd\r\r\n\n\nlong line\ref\0\n\r\n") +
                            std::string(70, 'z') + "\r\nlast";
  // These settings are static and shared by all lists in the process. Restoring them in a
  // destructor also covers a failed ASSERT, which returns from the test at once.
  struct TRestore {
    std::size_t split = TVelEditStringList::parallelSplitFrom;
    int roomPercent = TVelEditStringList::splitRoomPercent;
    ~TRestore() {
      TVelEditStringList::SetLengthAsideFrom(TVelEditStringRec::kLengthAside);
      TVelEditStringList::parallelSplitFrom = split;
      TVelEditStringList::splitRoomPercent = roomPercent;
    }
  } restore;
  // Puts the style, the break counts, each line with its break and the longest length into one
  // string, so a single comparison covers them all and a failure shows both lists whole.
  auto picture = [](TVelEditStringList& list) {
    std::string text = std::to_string(int(list.LineBreakStyle())) + " ";
    for (auto style : {lbsCrLf, lbsLf, lbsCr}) text += std::to_string(list.LineBreakCount(style)) + " ";
    for (int i = 0; i < list.Count(); ++i)
      text += std::string(list.Get(i)) + "|" + std::to_string(int(list.LineBreak(i))) + " ";
    return text + std::to_string(list.LongestLineLength());
  };
  auto edit = [](TVelEditStringList& list) {
    // With pad 0 the cut text is empty, and Delete(0) would have no line to remove.
    if (list.Count() == 0) return;
    list.Insert(list.Count() / 2, "new");
    list.Delete(0);
    list.Add("end");
  };
  for (std::uint32_t aside : {TVelEditStringRec::kLengthAside, std::uint32_t(5)}) {
    // Changed while no list of this test exists: one and two live inside the innermost loop, so
    // both are built and edited under the same setting.
    TVelEditStringList::SetLengthAsideFrom(aside);
    for (int percent : {8, 0, -50}) {
      TVelEditStringList::splitRoomPercent = percent;
      // Two more bytes of padding move the middle one byte back within kText, so it passes over
      // the breaks one after another. The cut texts vary the end instead: pad 3 gives "ab\r", a CR
      // that has lost its LF.
      for (std::size_t pad = 0; pad < 140; ++pad) {
        for (const std::string& bytes : {std::string(pad, 'p') + kText, kText.substr(0, pad)}) {
          SCOPED_TRACE(std::to_string(pad) + " " + std::to_string(aside) + " " + std::to_string(percent));
          TMemoryStream in;
          in.SetData(bytes);
          TVelEditStringList one, two;
          // With the threshold at SIZE_MAX the first load stays on one thread and serves as the
          // reference; with 1 even a tiny text may be split.
          TVelEditStringList::parallelSplitFrom = SIZE_MAX;
          one.LoadFromStream(in);
          TVelEditStringList::parallelSplitFrom = 1;
          // A line left over from before the load would show up in the picture.
          two.Add("old");
          two.LoadFromStream(in);
          ASSERT_EQ(picture(two), picture(one));
          edit(one);
          edit(two);
          ASSERT_EQ(picture(two), picture(one));
          ASSERT_EQ(two.SavedText(), one.SavedText());
        }
      }
    }
  }
}

TEST(LoadTest, MissingFileLeavesTheLines) {
  test::TTempDir dir;
  TVelEditStringList list;
  list.Add("kept");
  const std::string name = dir.File("missing.sql");
  try {
    list.LoadFromFile(name);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    // The message joins the path with the system's own error text, and both parts are compared.
    EXPECT_EQ(e.Message(), "Cannot open file " + name + "\nNo such file or directory");
  }
  EXPECT_EQ(LinesOf(list), (Lines{"kept"}));
}

TEST(LoadTest, FailedReadLeavesTheLines) {
  TVelEditStringList list;
  list.Add("kept");
  list.SetLineBreakStyle(lbsCr);
  bool cleared = false;
  // Comparing the lines alone would miss a list that was cleared and then refilled; this handler
  // catches that.
  list.OnListCleared = [&](TVelEditStringList&) { cleared = true; };
  ShortStream in;
  // Without its last byte this is "a\nb", still a valid text, so the failure can be noticed by the
  // byte count alone.
  in.SetData("a\nb\n");
  EXPECT_THROW(list.LoadFromStream(in), EReadError);
  EXPECT_FALSE(cleared);
  EXPECT_EQ(LinesOf(list), (Lines{"kept"}));
  EXPECT_EQ(list.LineBreakStyle(), lbsCr);
  // An update begun and never ended would leave a count above zero.
  EXPECT_EQ(list.UpdateCount(), 0);
}

// The writer alone: buffering, breaks and the growth for long lines.
TEST(FileWriterTest, SmallLinesWaitForAFullBuffer) {
  auto owned = std::make_unique<RecordingStream>();
  // The writer takes over the stream, so this reference is good just as long as the writer lives.
  RecordingStream& out = *owned;
  TVelEditFileWriter writer(std::move(owned));
  EXPECT_EQ(writer.BufferCapacity(), 16384u);
  EXPECT_EQ(writer.Style(), lbsLf);
  writer.SetStyle(lbsCrLf);
  const std::string line(98, 'x');  // 100 bytes with its break
  for (int i = 0; i < 164; ++i) writer.PutLine(line);
  // 163 lines fill 16300 bytes; one more would make 16400, over the capacity of 16384. The buffer
  // is flushed first and the new line then starts an empty one.
  EXPECT_EQ(out.writes, (std::vector<std::size_t>{16300}));  // the 164th did not fit
  EXPECT_EQ(writer.BufferPos(), 100);
  writer.Finish();
  EXPECT_EQ(out.writes, (std::vector<std::size_t>{16300, 100}));
  EXPECT_EQ(writer.BufferPos(), 0);
  EXPECT_EQ(out.Data().size(), 16400u);
}

struct BreakCase {
  TVelLineBreakStyle style;
  std::string bytes;
};

TEST(FileWriterTest, EveryLineGetsTheBreakOfItsStyle) {
  for (const BreakCase& c : {BreakCase{lbsCrLf, "a\r\n\r\nb\r\n"}, BreakCase{lbsLf, "a\n\nb\n"},
                             BreakCase{lbsCr, "a\r\rb\r"}}) {
    auto owned = std::make_unique<TMemoryStream>();
    TMemoryStream& out = *owned;
    TVelEditFileWriter writer(std::move(owned));
    writer.SetStyle(c.style);
    // The empty line in the middle must still write its break.
    for (const char* line : {"a", "", "b"}) writer.PutLine(line);
    writer.Finish();
    EXPECT_EQ(out.Data(), c.bytes);
  }
}

TEST(FileWriterTest, ALongLineEnlargesTheBufferForGood) {
  auto owned = std::make_unique<RecordingStream>();
  RecordingStream& out = *owned;
  TVelEditFileWriter writer(std::move(owned));
  writer.SetStyle(lbsCrLf);
  writer.PutLine("head");
  const std::string longLine(20000, 'L');
  writer.PutLine(longLine);
  // 20000 characters and a CR LF, with no spare room. The 6 bytes of "head" were flushed first,
  // while the long line itself still waits in the buffer.
  EXPECT_EQ(writer.BufferCapacity(), 20002u);
  EXPECT_EQ(out.writes, (std::vector<std::size_t>{6}));
  writer.PutLine("x");  // does not fit behind it: flush, and the buffer stays large
  EXPECT_EQ(out.writes, (std::vector<std::size_t>{6, 20002}));
  EXPECT_EQ(writer.BufferCapacity(), 20002u);
  writer.Finish();
  EXPECT_EQ(out.Data(), "head\r\n" + longLine + "\r\nx\r\n");
}

TEST(FileWriterTest, SetBufferCapacityKeepsTheBytesInUse) {
  auto owned = std::make_unique<TMemoryStream>();
  TMemoryStream& out = *owned;
  TVelEditFileWriter writer(std::move(owned));
  writer.PutLine("abc");
  writer.SetBufferCapacity(8);
  EXPECT_EQ(writer.BufferCapacity(), 8u);
  EXPECT_EQ(std::string(writer.Buffer(), std::size_t(writer.BufferPos())), "abc\n");
  // "abc" and its LF occupy 4 bytes, and the capacity may not drop below what is in use. The
  // refused call leaves the writer usable, as the next line shows.
  EXPECT_THROW(writer.SetBufferCapacity(2), EAssertionFailed);
  writer.PutLine("defgh");  // 6 more bytes do not fit in 8
  writer.Finish();
  EXPECT_EQ(out.Data(), "abc\ndefgh\n");
}

TEST(SaveTest, SavingAStoreWithoutLinesMakesAnEmptyFile) {
  test::TTempDir dir;
  test::WriteFileBytes(dir.File("f.sql"), "old content\n");
  TVelEditStringList list;
  list.SaveToFile(dir.File("f.sql"));
  EXPECT_EQ(test::ReadFileBytes(dir.File("f.sql")), "");
}

TEST(SaveTest, SavingReplacesTheFileAndLeavesTheStore) {
  test::TTempDir dir;
  test::WriteFileBytes(dir.File("f.sql"), "a much longer old content than the new one\n");
  TVelEditStringList list;
  list.LoadFromFile(dir.File("f.sql"));
  list.Put(0, "new");
  // Applies to lines already loaded as well: the line came in with an LF and is saved with a CR.
  list.SetLineBreakStyle(lbsCr);
  int events = 0;
  // Attached after the edits, so the count covers the save alone, which must not open an update.
  list.OnUpdateBegin = [&](TVelEditStringList&) { ++events; };
  list.SaveToFile(dir.File("f.sql"));
  EXPECT_EQ(test::ReadFileBytes(dir.File("f.sql")), "new\r");
  EXPECT_EQ(events, 0);
  EXPECT_EQ(LinesOf(list), (Lines{"new"}));
}

TEST(SaveTest, UncreatableFileRaisesTheCreateError) {
  test::TTempDir dir;
  TVelEditStringList list;
  list.Add("x");
  // The folder is missing, not just the file, so the file cannot be created.
  const std::string name = dir.File("no-such-folder/f.sql");
  try {
    list.SaveToFile(name);
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + name + "\nNo such file or directory");
  }
}

TEST(SaveTest, AnUnfinishedWriterLeavesTheOldFile) {
  test::TTempDir dir;
  test::WriteFileBytes(dir.File("f.sql"), "precious\n");
  {
    TVelEditFileWriter writer(dir.File("f.sql"));
    const std::string line(30000, 'z');  // large enough to reach the stream
    writer.PutLine(line);
    // The second line is needed: the first merely enlarges the buffer and waits there, and this
    // one pushes it out to the stream.
    writer.PutLine(line);
  }
  EXPECT_EQ(test::ReadFileBytes(dir.File("f.sql")), "precious\n");
  EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"f.sql"});  // no temporary file
}

// A disk that fills up part-way through the save: the old file stays whole.
TEST(SaveTest, AWriteFailingPartWayLeavesTheOldFileIntact) {
  test::TTempDir dir;
  const std::string path = dir.File("f.sql");
  test::WriteFileBytes(path, "precious\n");
  // The size limit holds for the whole process, and an ordinary process cannot raise a lowered
  // hard limit again, so it is set in a child that ends with the test. The outcome comes back as a
  // string.
  std::string result = test::RunInChildProcess([&] {
    TVelEditStringList list;
    for (int i = 0; i < 2000; ++i) list.Add(std::string(100, 'x'));
    rlimit limit{50000, 50000};  // the new text is about 200 KB
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      list.SaveToFile(path);
    } catch (const Exception& e) {
      return e.Message();
    }
    // If the save wrongly succeeds, the comparison below fails with this word in place of an error
    // message.
    return std::string("saved");
  });
  EXPECT_EQ(result, "Stream write error\nFile too large");
  EXPECT_EQ(test::ReadFileBytes(path), "precious\n");
  EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"f.sql"});
}

}  // namespace
}  // namespace vel
