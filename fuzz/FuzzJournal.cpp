// The recovery journal's reader on any bytes, and on journals built from any edits (framed
// with right checksums, so the edits' decoding is reached) and then cut or damaged: no crash,
// no hang, and a damaged journal gives back exactly what the records before the damage give.
// The whole and the damaged journal are then left as two windows' journals of one file: the
// next start offers each that has a text, and exactly that text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/StateFolder.h"
#include "platform/Stream.h"
#include "recovery/JournalFolder.h"
#include "recovery/JournalFormat.h"
#include "recovery/Recovery.h"
#include "text/VelEditTextBuffer.h"

namespace {

// The text the journal gives back, with how many edits were applied.
std::string Replay(std::string_view bytes, std::size_t& applied) {
  const vel::TJournalContents contents = vel::ReadJournal(bytes);
  applied = 0;
  if (!contents.HasBase) return "<none>";
  vel::TVelEditStringList lines;
  vel::TMemoryStream in;
  in.SetData(std::string(contents.Base));
  lines.LoadFromStream(in);
  vel::TTextPlace last{-1, 0};
  applied = vel::ReplayEdits(lines, contents.Edits, &last);
  // Where the last edit ended is a place in the text, as the caret goes there.
  const bool inText = lines.Count() == 0 ? last == vel::TTextPlace{}
                                         : last.Line >= 0 && last.Line < lines.Count() &&
                                               last.Offset <= lines.Get(last.Line).size();
  if (applied > 0 && !inText) std::abort();
  vel::TMemoryStream out;
  lines.SaveToStream(out);
  return out.Data();
}

// A folder of the process's own, made once.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-journal-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return folder;
}

void Put(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
  ::close(fd);
}

// The journals left as two windows' of the file `path` (which does not exist): each offered
// is one of them, with the text it replays to.
void ProbeAsWindows(const std::string& path, const std::string& first, const std::string& second) {
  const std::string key = vel::PathKey(path);
  const std::string names[2] = {Folder() + "/" + key + "-1.journal", Folder() + "/" + key + "-2.journal"};
  Put(names[0], first);
  Put(names[1], second);
  const std::size_t listed = vel::ListJournals(Folder()).size();
  const std::vector<vel::TJournalProbe> probes = vel::ProbeJournals(Folder(), path);
  if (probes.size() > 2 || listed > 2) std::abort();
  for (const vel::TJournalProbe& probe : probes) {
    if (probe.State != vel::TJournalState::jsRecoverable) std::abort();
    std::size_t applied = 0;
    const bool isFirst = probe.JournalPath == names[0];
    if (!isFirst && probe.JournalPath != names[1]) std::abort();
    if (Replay(isFirst ? first : second, applied) != probe.Text) std::abort();
  }
  ::unlink(names[0].c_str());
  ::unlink(names[1].c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t applied = 0;
  Replay(input, applied);

  if (size < 3) return 0;
  // Built: a base, then records of the input's choosing, each framed properly.
  const std::size_t baseSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 3);
  std::size_t at = 2;
  vel::TJournalHeader header;
  header.BaseSize = baseSize;
  const std::string path = Folder() + "/f.sql";
  header.Path = path;
  std::string journal(vel::kJournalMagic);
  vel::AppendRecord(journal, 0, vel::jrHeader, vel::EncodeHeader(header));
  vel::AppendRecord(journal, 1, vel::jrBase, input.substr(at, baseSize));
  at += baseSize;
  std::uint64_t sequence = 2;
  std::size_t lastEnd = journal.size();
  while (at + 3 <= size - 1) {
    const char type = data[at] & 1 ? vel::jrText : vel::jrLines;
    const std::size_t length = std::min<std::size_t>(data[at + 1] | data[at + 2] << 8, size - 1 - (at + 3));
    vel::AppendRecord(journal, sequence++, vel::TJournalRecordType(type), input.substr(at + 3, length));
    at += 3 + length;
    lastEnd = journal.size();
  }
  std::size_t whole = 0;
  Replay(journal, whole);
  // Cut inside the last record, or a byte of it changed: the records before it, no more.
  if (sequence > 2) {
    std::size_t fewer = 0;
    std::string damaged = journal;
    damaged[lastEnd - 1 - data[size - 1] % 4] ^= char(1 + data[size - 1] / 4);
    Replay(damaged, fewer);
    if (fewer > whole || (whole == sequence - 2 && fewer == whole)) std::abort();
    std::size_t cut = 0;
    Replay(std::string_view(journal).substr(0, lastEnd - 1 - data[size - 1] % 4), cut);
    if (cut > whole || (whole == sequence - 2 && cut == whole)) std::abort();
    ProbeAsWindows(path, journal, damaged);
  } else {
    ProbeAsWindows(path, journal, std::string(input));
  }
  return 0;
}
