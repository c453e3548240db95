// Arbitrary bytes loaded and saved again come back as they were, in every code page; only a
// final line break is added where the text had none. Split on two threads, as a large text
// is, the lines are the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Stream.h"
#include "text/CodePage.h"
#include "text/VelEditTextBuffer.h"

namespace {

// What a save of the loaded bytes writes: the bytes, with the break of the line before (LF
// when there is none) after a last line that had none.
std::string Expected(const std::string& bytes) {
  if (bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r') return bytes;
  const std::size_t last = bytes.find_last_of("\r\n");
  if (last == std::string::npos) return bytes + "\n";
  if (bytes[last] == '\r') return bytes + "\r";
  return bytes + (last > 0 && bytes[last - 1] == '\r' ? "\r\n" : "\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  static const vel::TCodePage kCodePages[] = {
      vel::TCodePage::SingleByte(), vel::TCodePage::Utf8(),
      vel::TCodePage::ForCharset("GBK"), vel::TCodePage::ForCharset("SHIFT_JIS")};
  for (const vel::TCodePage& codePage : kCodePages) {
    vel::TCodePageScope scope(codePage);
    vel::TMemoryStream in;
    in.SetData(bytes);
    vel::TVelEditStringList lines;
    lines.LoadFromStream(in);
    // The lengths the view asks for must work on every line.
    for (int i = 0; i < lines.Count(); ++i) (void)lines.ExpandedLine(i);
    (void)lines.LongestLineLength();
    vel::TMemoryStream out;
    lines.SaveToStream(out);
    if (out.Data() != Expected(bytes)) std::abort();
  }
  // Every half may run out of the room estimated for it.
  static const int kRoom[] = {8, 0, -50};
  const std::size_t split = vel::TVelEditStringList::parallelSplitFrom;
  const int roomPercent = vel::TVelEditStringList::splitRoomPercent;
  vel::TMemoryStream in;
  in.SetData(bytes);
  vel::TVelEditStringList one, two;
  one.LoadFromStream(in);
  vel::TVelEditStringList::parallelSplitFrom = 1;
  vel::TVelEditStringList::splitRoomPercent = kRoom[size % 3];
  two.LoadFromStream(in);
  vel::TVelEditStringList::parallelSplitFrom = split;
  vel::TVelEditStringList::splitRoomPercent = roomPercent;
  if (two.Count() != one.Count() || two.SavedText() != one.SavedText() ||
      two.LineBreakStyle() != one.LineBreakStyle())
    std::abort();
  for (int i = 0; i < one.Count(); ++i)
    if (two.Get(i) != one.Get(i) || two.LineBreak(i) != one.LineBreak(i)) std::abort();
  return 0;
}
