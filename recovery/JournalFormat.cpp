/*
 * Writes and reads the journal's bytes and replays its edits onto a text. After the magic comes a
 * run of records, framed by AppendRecord as size, checksum, sequence number, type and payload:
 * number 0 is the header, 1 the base text, and edits follow from 2. ReadJournal checks them in
 * that order and hands out views into the bytes it was given, which must outlive them. ReplayEdits
 * then applies the edits to lines that already hold the base. Encoders and decoders each spell out
 * the layout, so a field must change in both.
 */
#include "recovery/JournalFormat.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Checksum.h"

namespace vel {
namespace {

void PutU8(std::string& out, std::uint8_t v) { out.push_back(char(v)); }
void PutU32(std::string& out, std::uint32_t v) {
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = char(v >> (8 * i));
  out.append(bytes, 4);
}
void PutU64(std::string& out, std::uint64_t v) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = char(v >> (8 * i));
  out.append(bytes, 8);
}
void PutBytes(std::string& out, std::string_view bytes) {
  PutU64(out, bytes.size());
  out.append(bytes);
}

// Reads little-endian values from a payload; any read past its end fails the whole decode.
class TReader {
 public:
  explicit TReader(std::string_view bytes) : bytes_(bytes) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return ok_ && at_ == bytes_.size(); }
  std::uint64_t Number(int width) {
    if (!Have(std::size_t(width))) return 0;
    std::uint64_t v = 0;
    // Through uint8_t first: a byte such as 0x80 in a signed char would otherwise spread ones over
    // the higher bits.
    for (int i = 0; i < width; ++i) v |= std::uint64_t(std::uint8_t(bytes_[at_ + i])) << (8 * i);
    at_ += std::size_t(width);
    return v;
  }
  std::uint8_t U8() { return std::uint8_t(Number(1)); }
  std::uint32_t U32() { return std::uint32_t(Number(4)); }
  std::uint64_t U64() { return Number(8); }
  std::string_view Bytes() { return Take(U64()); }
  std::string_view Take(std::uint64_t size) {
    if (!Have(size)) return {};
    std::string_view v = bytes_.substr(at_, std::size_t(size));
    at_ += std::size_t(size);
    return v;
  }
  std::string_view Rest() {
    std::string_view v = ok_ ? bytes_.substr(at_) : std::string_view();
    at_ = bytes_.size();
    return v;
  }

 private:
  // Compares with what is left instead of adding `n` to `at_`, which a huge size from the file
  // could overflow. A failure sticks: later numbers are 0 and views empty, so several fields can
  // be read before one test of Ok() or AtEnd().
  bool Have(std::uint64_t n) {
    if (!ok_ || n > bytes_.size() - at_) ok_ = false;
    return ok_;
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

void PutIdentity(std::string& out, const TFileIdentity& id) {
  PutU8(out, id.Exists ? 1 : 0);
  PutU64(out, id.Size);
  PutU64(out, id.Inode);
  PutU64(out, id.Device);
  PutU64(out, std::uint64_t(id.ModifiedNs));
  PutU64(out, std::uint64_t(id.ChangedNs));
}

TFileIdentity GetIdentity(TReader& in) {
  TFileIdentity id;
  id.Exists = in.U8() != 0;
  id.Size = in.U64();
  id.Inode = in.U64();
  id.Device = in.U64();
  id.ModifiedNs = std::int64_t(in.U64());
  id.ChangedNs = std::int64_t(in.U64());
  return id;
}

// Reads the fields in EncodeHeader's order, and AtEnd() refuses a payload that is even a byte too
// long. On false `header` may be partly filled.
bool DecodeHeader(std::string_view payload, TJournalHeader& header) {
  TReader in(payload);
  if (in.U32() != 1) return false;  // the format's version
  header.Pid = in.U64();
  header.ProcessStart = in.U64();
  header.StartTime = std::int64_t(in.U64());
  header.Path = std::string(in.Bytes());
  header.Loaded = GetIdentity(in);
  header.LoadedCrc = in.U32();
  header.BaseIsLoaded = in.U8() != 0;
  header.BaseSize = in.U64();
  return in.AtEnd();
}

// One framed record at `at`; false when it is cut, damaged or not the one expected.
bool NextRecord(std::string_view bytes, std::size_t& at, std::uint64_t sequence, char& type,
                std::string_view& payload) {
  if (bytes.size() - at < kRecordFrame) return false;
  TReader frame(bytes.substr(at, kRecordFrame));
  const std::uint32_t size = frame.U32();
  const std::uint32_t crc = frame.U32();
  // Tested before the checksum, which needs the whole body. Zeros after the last record give size
  // 0 and stop here.
  if (size < kRecordPrefix || size > bytes.size() - at - kRecordFrame) return false;
  const std::string_view body = bytes.substr(at + kRecordFrame, size);
  if (Crc32c(body) != crc) return false;
  TReader in(body);
  if (in.U64() != sequence) return false;
  type = char(in.U8());
  payload = in.Rest();
  at += kRecordFrame + size;
  return true;
}

// How many units two runs of lines have in common at their ends, a unit being a byte or the
// break after a line. `before(i)` and `after(i)` give a line's bytes and break; `before` also
// reaches back to `beforeFrom` (< 0: into the lines above a change, which both runs share,
// so that a line put in after one like it is found after it).
template <class Before, class After>
std::uint64_t CommonTail(int beforeFrom, int beforeCount, Before before, int afterCount,
                         After after) {
  std::uint64_t tail = 0;
  for (int i = beforeCount - 1, j = afterCount - 1; i >= beforeFrom && j >= 0; --i, --j) {
    const auto [x, xBreak] = before(i);
    const auto [y, yBreak] = after(j);
    if (xBreak != yBreak) break;
    const std::size_t shorter = std::min(x.size(), y.size());
    std::size_t n = 0;
    while (n < shorter && x[x.size() - 1 - n] == y[y.size() - 1 - n]) ++n;
    tail += 1 + n;
    // One line ends before the other: a break meets a byte.
    if (n < x.size() || n < y.size()) break;
  }
  return tail;
}

// The place `tail` units before the end of lines [first, first + count), which `after(i)`
// gives from 0.
template <class After>
TTextPlace PlaceBeforeTail(int first, int count, After after, std::uint64_t tail) {
  std::uint64_t total = 0;
  for (int i = 0; i < count; ++i) total += after(i).first.size() + 1;
  std::uint64_t at = total - std::min(tail, total);
  for (int i = 0; i < count; ++i) {
    const std::size_t size = after(i).first.size();
    // At `size` the place is the line's end, before its break; one unit more is the start of the
    // next line.
    if (at <= size) return {first + i, std::size_t(at)};
    at -= size + 1;
  }
  // Reached with no lines or a tail of 0: the place is just below the run, and InText brings it
  // back if the text ends there.
  return {first + count, 0};
}

// A place past the text's end (the change took its last lines) goes to the end of its last line.
TTextPlace InText(const TVelEditStringList& lines, TTextPlace place) {
  if (lines.Count() == 0) return {};
  if (place.Line >= lines.Count()) {
    place.Line = lines.Count() - 1;
    place.Offset = lines.Get(place.Line).size();
  }
  place.Offset = std::min(place.Offset, lines.Get(place.Line).size());
  return place;
}

}  // namespace

void AppendRecord(std::string& out, std::uint64_t sequence, TJournalRecordType type,
                  std::string_view payload) {
  const std::size_t start = out.size();
  // Eight bytes held for size and checksum, which are known once the body stands. `payload` must
  // not point into `out`, whose bytes may move as it grows.
  PutU32(out, 0);
  PutU32(out, 0);
  PutU64(out, sequence);
  PutU8(out, std::uint8_t(type));
  out.append(payload);
  // The body is sequence, type and payload, so the checksum covers the number too: 5 payload bytes
  // make a body of 14 and a record of 22.
  const std::string_view body = std::string_view(out).substr(start + kRecordFrame);
  std::string frame;
  PutU32(frame, std::uint32_t(body.size()));
  PutU32(frame, Crc32c(body));
  out.replace(start, kRecordFrame, frame);
}

// The first number is the version DecodeHeader insists on. BaseSize must be the length of the base
// record's payload, since ReadJournal finds the edits by it.
std::string EncodeHeader(const TJournalHeader& header) {
  std::string out;
  PutU32(out, 1);
  PutU64(out, header.Pid);
  PutU64(out, header.ProcessStart);
  PutU64(out, std::uint64_t(header.StartTime));
  PutBytes(out, header.Path);
  PutIdentity(out, header.Loaded);
  PutU32(out, header.LoadedCrc);
  PutU8(out, header.BaseIsLoaded ? 1 : 0);
  PutU64(out, header.BaseSize);
  return out;
}

// Call it after the change: the added lines are read from `lines` as they now stand, while the
// removed ones leave just their count. One added line "ab" takes 12 + 1 + 4 + 2 = 19 bytes.
void EncodeLines(std::string& payload, const TVelEditStringList& lines, int first, int removed,
                 int added) {
  PutU32(payload, std::uint32_t(first));
  PutU32(payload, std::uint32_t(removed));
  PutU32(payload, std::uint32_t(added));
  for (int i = first; i < first + added; ++i) {
    PutU8(payload, std::uint8_t(lines.LineBreak(i)));
    const std::string_view text = lines.Get(i);
    PutU32(payload, std::uint32_t(text.size()));
    payload.append(text);
  }
}

// A change within one line, counted in bytes. The inserted text has no length of its own: it runs
// to the payload's end.
void EncodeText(std::string& payload, int line, std::size_t from, std::size_t removed,
                std::string_view inserted) {
  PutU32(payload, std::uint32_t(line));
  PutU32(payload, std::uint32_t(from));
  PutU32(payload, std::uint32_t(removed));
  payload.append(inserted);
}

TJournalContents ReadJournal(std::string_view bytes) {
  TJournalContents contents;
  if (bytes.substr(0, kJournalMagic.size()) != kJournalMagic) return contents;
  std::size_t at = kJournalMagic.size();
  char type = 0;
  std::string_view payload;
  if (!NextRecord(bytes, at, 0, type, payload) || type != jrHeader ||
      !DecodeHeader(payload, contents.Header))
    return contents;
  contents.HasHeader = true;
  // The base's place is known from the header, so the edits after it are found even when
  // the base was never completed.
  const std::uint64_t baseRecord = kRecordFrame + kRecordPrefix + contents.Header.BaseSize;
  if (baseRecord > bytes.size() - at) {
    contents.Damaged = true;
    return contents;
  }
  // A copy, so that a damaged base does not affect where the edits begin: `at` moves by the size
  // the header gave.
  std::size_t baseAt = at;
  if (NextRecord(bytes, baseAt, 1, type, payload) && type == jrBase &&
      payload.size() == contents.Header.BaseSize) {
    contents.HasBase = true;
    contents.Base = payload;
  }
  at += std::size_t(baseRecord);
  // Numbers must run on without a gap; the first record that fails ends the reading, and the edits
  // before it are kept.
  for (std::uint64_t sequence = 2; at < bytes.size(); ++sequence) {
    if (!NextRecord(bytes, at, sequence, type, payload) || (type != jrLines && type != jrText)) {
      // The room a journal keeps ahead of its last record reads as zeros.
      contents.Damaged = bytes.find_first_not_of('\0', at) != std::string_view::npos;
      break;
    }
    // The view starts one byte early, at the type that lies right before the payload, so edit[0]
    // tells ReplayEdits the kind.
    contents.Edits.push_back(std::string_view(payload.data() - 1, payload.size() + 1));
  }
  return contents;
}

// Edits build on each other, so the first that does not fit ends the replay. The result says how
// many went in; those stay in `lines`, and `lastEdit` is untouched when it is 0.
std::size_t ReplayEdits(TVelEditStringList& lines, const std::vector<std::string_view>& edits,
                        TTextPlace* lastEdit) {
  std::size_t applied = 0;
  std::string text;
  TTextPlace place;
  for (std::string_view edit : edits) {
    TReader in(edit.substr(1));
    const std::uint64_t count = std::uint64_t(lines.Count());
    if (edit[0] == jrLines) {
      const std::uint64_t first = in.U32(), removed = in.U32(), added = in.U32();
      if (!in.Ok() || first > count || removed > count - first) break;
      // Decoded whole before anything changes: a cut record changes nothing.
      std::vector<std::pair<TVelLineBreakStyle, std::string_view>> newLines;
      for (std::uint64_t i = 0; i < added && in.Ok(); ++i) {
        const std::uint8_t lineBreak = in.U8();
        const std::string_view bytes = in.Take(in.U32());
        if (!in.Ok() || lineBreak > 2) break;
        newLines.emplace_back(TVelLineBreakStyle(lineBreak), bytes);
      }
      if (newLines.size() != added || !in.AtEnd()) break;
      // The old lines, and those above them, are compared before they go.
      const auto oldLine = [&](int i) {
        return std::pair(lines.Get(int(first) + i), lines.LineBreak(int(first) + i));
      };
      const auto newLine = [&](int i) {
        return std::pair(newLines[std::size_t(i)].second, newLines[std::size_t(i)].first);
      };
      place = PlaceBeforeTail(int(first), int(added), newLine,
                              CommonTail(-int(first), int(removed), oldLine, int(added),
                                         newLine));
      lines.BeginUpdate();
      lines.RemoveLines(int(first), int(removed));
      for (std::size_t i = 0; i < newLines.size(); ++i) {
        lines.Insert(int(first + i), newLines[i].second);
        lines.SetLineBreak(int(first + i), newLines[i].first);
      }
      lines.EndUpdate();
    } else if (edit[0] == jrText) {
      const std::uint64_t line = in.U32(), from = in.U32(), removed = in.U32();
      const std::string_view inserted = in.Rest();
      if (!in.Ok() || line >= count) break;
      const std::string_view old = lines.Get(int(line));
      if (from > old.size() || removed > old.size() - from) break;
      // Put together aside before Put replaces the line: "hello" with from 1, removed 3 and "ipp"
      // inserted gives "hippo", and the place is offset 4.
      text.assign(old.substr(0, from));
      text.append(inserted);
      text.append(old.substr(from + removed));
      lines.Put(int(line), text);
      place = {int(line), std::size_t(from + inserted.size())};
    } else {
      break;
    }
    ++applied;
  }
  if (lastEdit && applied > 0) *lastEdit = InText(lines, place);
  return applied;
}

TTextPlace EndOfChange(const TVelEditStringList& before, const TVelEditStringList& after) {
  const auto line = [](const TVelEditStringList& lines) {
    return [&lines](int i) { return std::pair(lines.Get(i), lines.LineBreak(i)); };
  };
  const std::uint64_t tail =
      CommonTail(0, before.Count(), line(before), after.Count(), line(after));
  return InText(after, PlaceBeforeTail(0, after.Count(), line(after), tail));
}

}  // namespace vel
