// The recovery journal's bytes: a magic string, then records, each framed as
//   u32 body size, u32 CRC-32C of the body, body = u64 sequence number, u8 type, payload
// (little-endian). Record 0 is the header, record 1 the text the journal starts from (its
// place is reserved, so that it can be written while edits follow it), then one record per
// change of the text, replayed in order onto the starting text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIdentity.h"
#include "text/VelEditTextBuffer.h"

namespace vel {

inline constexpr std::string_view kJournalMagic = "VELJRNL1";
inline constexpr std::size_t kRecordFrame = 8;    // size and CRC
inline constexpr std::size_t kRecordPrefix = 9;   // sequence number and type

enum TJournalRecordType : char {
  jrHeader = 'H',
  jrBase = 'B',   // the text the journal starts from, as bytes a load reads
  jrLines = 'L',  // lines removed at an index, and new lines with their breaks put there
  jrText = 'T',   // bytes of one line replaced, its break unchanged
};

struct TJournalHeader {
  std::uint64_t Pid = 0;
  std::uint64_t ProcessStart = 0;  // the process's start in clock ticks since boot
  std::int64_t StartTime = 0;      // seconds since the epoch
  std::string Path;                // absolute; empty for a text without a file
  TFileIdentity Loaded;            // the file as it was loaded, if it was
  std::uint32_t LoadedCrc = 0;     // CRC-32C of the loaded bytes
  bool BaseIsLoaded = false;       // the base record's bytes are the loaded file's
  std::uint64_t BaseSize = 0;
};

// Appends one framed record; `payload` follows the sequence number and type.
void AppendRecord(std::string& out, std::uint64_t sequence, TJournalRecordType type,
                  std::string_view payload);
std::string EncodeHeader(const TJournalHeader& header);
// A jrLines payload: `removed` lines at `first` give way to lines [first, first + added) of
// `lines` as they are now.
void EncodeLines(std::string& payload, const TVelEditStringList& lines, int first, int removed,
                 int added);
// A jrText payload: `removed` bytes at `from` of line `line` give way to `inserted`.
void EncodeText(std::string& payload, int line, std::size_t from, std::size_t removed,
                std::string_view inserted);

// What the reader found; views point into the bytes given to ReadJournal.
struct TJournalContents {
  bool HasHeader = false;
  TJournalHeader Header;
  bool HasBase = false;
  std::string_view Base;
  std::vector<std::string_view> Edits;  // each: type byte, then the payload
  // A record after the last good one is damaged or cut, or one is out of order.
  bool Damaged = false;
};

// A place in a text: a line (from 0) and a byte offset in it.
struct TTextPlace {
  int Line = 0;
  std::size_t Offset = 0;
  friend bool operator==(const TTextPlace&, const TTextPlace&) = default;
};

// Reads every complete record up to the first damage; never throws on any input.
TJournalContents ReadJournal(std::string_view bytes);
// Applies the edits in order; stops at the first that does not decode or does not fit the
// text. Returns how many were applied; `lastEdit` gets where the last of them ended (after
// what it put in, or where it took bytes out), which is where its command left the caret.
std::size_t ReplayEdits(TVelEditStringList& lines, const std::vector<std::string_view>& edits,
                        TTextPlace* lastEdit = nullptr);
// The end of a change that made `after` from `before`: where, seen from their ends, the two
// texts first differ.
TTextPlace EndOfChange(const TVelEditStringList& before, const TVelEditStringList& after);

}  // namespace vel
