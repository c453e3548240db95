#include "app/Settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string_view>
#include <thread>

#include "platform/FileOps.h"
#include "platform/StateFolder.h"
#include "platform/Stream.h"

namespace vel {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// QSettings quotes a string it would otherwise read back as a list.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

bool ParseInt(std::string_view text, int min, int max, int& into) {
  text = Trim(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min ||
      value > max)
    return false;
  into = value;
  return true;
}

bool ParseGeometry(std::string_view text, TWindowGeometry& into) {
  std::string_view fields[6];
  std::size_t count = 0;
  for (;;) {
    const std::size_t comma = text.find(',');
    fields[count++] = Trim(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    if (count == 5) return false;
    text.remove_prefix(comma + 1);
  }
  TWindowGeometry g;
  if (count < 4 || !ParseInt(fields[0], -kMaxGeometryPlace, kMaxGeometryPlace, g.Left) ||
      !ParseInt(fields[1], -kMaxGeometryPlace, kMaxGeometryPlace, g.Top) ||
      !ParseInt(fields[2], 1, kMaxGeometrySize, g.Width) ||
      !ParseInt(fields[3], 1, kMaxGeometrySize, g.Height))
    return false;
  if (count == 5 && fields[4] != "maximized") return false;
  g.Maximized = count == 5;
  into = g;
  return true;
}

constexpr const char* kSchemeNames[] = {"classic", "colour", "dark", "auto"};

// How each key is read and written; a value that does not read leaves the settings as they were.
struct TKey {
  const char* Name;
  const char* Expected;  // what a value must be, for the warning
  bool (*Parse)(std::string_view value, TEditorSettings& into);
  std::optional<std::string> (*Format)(const TEditorSettings& from);
};

const TKey kKeys[] = {
    {"zoom", "not a number from 6 to 72",
     [](std::string_view value, TEditorSettings& into) {
       int zoom = 0;
       if (!ParseInt(value, kMinSettingsZoom, kMaxSettingsZoom, zoom)) return false;
       into.Zoom = zoom;
       return true;
     },
     [](const TEditorSettings& from) -> std::optional<std::string> {
       if (!from.Zoom) return std::nullopt;
       return std::to_string(*from.Zoom);
     }},
    {"geometry",
     "not x,y,width,height or x,y,width,height,maximized with x and y from -100000 to 100000 "
     "and the size from 1 to 100000",
     [](std::string_view value, TEditorSettings& into) {
       TWindowGeometry geometry;
       if (!ParseGeometry(value, geometry)) return false;
       into.Geometry = geometry;
       return true;
     },
     [](const TEditorSettings& from) -> std::optional<std::string> {
       if (!from.Geometry) return std::nullopt;
       const TWindowGeometry& g = *from.Geometry;
       return std::to_string(g.Left) + "," + std::to_string(g.Top) + "," + std::to_string(g.Width) +
              "," + std::to_string(g.Height) + (g.Maximized ? ",maximized" : "");
     }},
    {"scheme", "not one of classic, colour, dark, auto",
     [](std::string_view value, TEditorSettings& into) {
       value = Trim(value);
       for (std::size_t i = 0; i < std::size(kSchemeNames); ++i) {
         if (value == kSchemeNames[i]) {
           into.Scheme = TColourScheme(i);
           return true;
         }
       }
       return false;
     },
     [](const TEditorSettings& from) -> std::optional<std::string> {
       const std::size_t at = from.Scheme ? std::size_t(*from.Scheme) : std::size(kSchemeNames);
       if (at >= std::size(kSchemeNames)) return std::nullopt;
       return kSchemeNames[at];
     }},
    {"indent", "not a number from 1 to 16",
     [](std::string_view value, TEditorSettings& into) {
       int indent = 0;
       if (!ParseInt(value, kMinIndent, kMaxIndent, indent)) return false;
       into.Indent = indent;
       return true;
     },
     [](const TEditorSettings& from) -> std::optional<std::string> {
       if (!from.Indent) return std::nullopt;
       return std::to_string(*from.Indent);
     }},
};

// The value as one short, printable piece of a warning.
std::string Shown(std::string_view value) {
  constexpr std::size_t kLongest = 40;
  std::string shown(value.substr(0, kLongest));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  if (value.size() > kLongest) shown += "...";
  return shown;
}

// "It is a named pipe (FIFO), not a regular file." as the tail of a one-line message.
std::string AsClause(std::string sentence) {
  if (!sentence.empty() && sentence.back() == '.') sentence.pop_back();
  if (!sentence.empty() && sentence[0] >= 'A' && sentence[0] <= 'Z') sentence[0] += 'a' - 'A';
  return sentence;
}

struct TFileContent {
  bool Exists = false;
  std::string Bytes;
  unsigned Mode = 0;
  std::string Problem;  // why the file cannot be used; empty when it can (or is missing)
};

// Never waits on a named pipe, and reads no more than a settings file can be.
TFileContent ReadSettingsFile(const std::string& path) {
  TFileContent content;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) content.Problem = SystemReason(errno);
    return content;
  }
  content.Exists = true;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    content.Problem = SystemReason(errno);
  } else if (!S_ISREG(info.st_mode)) {
    content.Problem = AsClause(NotAFileReason(info.st_mode));
  } else {
    content.Mode = info.st_mode & 07777;
    // One byte more than allowed tells a file that grew past the limit since fstat.
    content.Bytes.resize(std::size_t(kMaxSettingsFileSize) + 1);
    errno = 0;
    const std::size_t got = ReadAt(fd, content.Bytes.data(), content.Bytes.size(), 0);
    const int error = errno;
    content.Bytes.resize(got);
    if (got > std::size_t(kMaxSettingsFileSize))
      content.Problem = "it is larger than 1 MB";
    else if (got < std::size_t(info.st_size) && error != 0)
      content.Problem = SystemReason(error);
  }
  ::close(fd);
  if (!content.Problem.empty()) content.Bytes.clear();
  return content;
}

// The file's lines as they are, and where the keys of its [General] group are: the lines
// before any group belong to it too, as QSettings reads them.
class TIniText {
 public:
  explicit TIniText(std::string bytes) : bytes_(std::move(bytes)) {
    bool general = true, firstGeneral = false, seenGroup = false, topHasKey = false;
    std::size_t lastOfTop = kNone, lastOfFirstGeneral = kNone;
    for (std::size_t begin = 0; begin < bytes_.size();) {
      const std::size_t newline = bytes_.find('\n', begin);
      TLine line{begin, newline == std::string::npos ? bytes_.size() : newline,
                 newline == std::string::npos ? bytes_.size() : newline + 1};
      if (line.End > line.Begin && bytes_[line.End - 1] == '\r') --line.End;
      if (lines_.empty() && newline != std::string::npos && line.End != newline) eol_ = "\r\n";
      const std::size_t index = lines_.size();
      lines_.push_back(line);
      begin = line.Next;

      const std::string_view text =
          Trim(std::string_view(bytes_).substr(line.Begin, line.End - line.Begin));
      if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        seenGroup = true;
        general = text == "[General]";
        firstGeneral = general && generalHeader_ == kNone;
        if (firstGeneral) generalHeader_ = lastOfFirstGeneral = index;
        continue;
      }
      if (!text.empty()) {
        if (!seenGroup) lastOfTop = index;
        if (firstGeneral) lastOfFirstGeneral = index;
      }
      if (!general || text.empty() || text[0] == ';' || text[0] == '#') continue;
      const std::string_view whole(bytes_.data() + line.Begin, line.End - line.Begin);
      const std::size_t equals = whole.find('=');
      if (equals == std::string_view::npos) continue;
      const std::string_view key = Trim(whole.substr(0, equals));
      if (key.empty()) continue;
      keys_[std::string(key)] = ValueOf(index, line.Begin + equals + 1);
      if (!seenGroup) topHasKey = true;
    }
    appendAfter_ = generalHeader_ != kNone ? lastOfFirstGeneral : topHasKey ? lastOfTop : kNone;
  }

  // The last value of the key (the one QSettings takes), as written.
  std::optional<std::string_view> Value(std::string_view key) const {
    const auto found = keys_.find(key);
    if (found == keys_.end()) return std::nullopt;
    return std::string_view(bytes_).substr(found->second.Begin,
                                           found->second.End - found->second.Begin);
  }

  // Gives the key the value `text` unless the file's value means the same; true on a change.
  bool Set(const TKey& key, const std::string& text) {
    if (const auto old = Value(key.Name)) {
      TEditorSettings held;
      if (key.Parse(Unquote(*old), held) && key.Format(held) == text) return false;
      keys_.find(key.Name)->second.New = text;
    } else {
      added_ += std::string(key.Name) + "=" + text + eol_;
    }
    return true;
  }

  // The bytes with the changes: values replaced where they stand, with the spacing and
  // comments around them; new keys at the end of [General], made at the top if missing.
  std::string Text() const {
    std::map<std::size_t, const TValue*> changed;
    for (const auto& [key, value] : keys_)
      if (value.New) changed[value.Line] = &value;
    std::string text;
    text.reserve(bytes_.size() + added_.size() + 16);
    if (appendAfter_ == kNone && !added_.empty()) {
      text += "[General]" + eol_ + added_;
      if (!bytes_.empty()) text += eol_;
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const TLine& line = lines_[i];
      const auto value = changed.find(i);
      if (value == changed.end()) {
        text.append(bytes_, line.Begin, line.Next - line.Begin);
      } else {
        text.append(bytes_, line.Begin, value->second->Begin - line.Begin);
        text += *value->second->New;
        text.append(bytes_, value->second->End, line.Next - value->second->End);
      }
      if (i == appendAfter_ && !added_.empty()) {
        if (line.Next == line.End) text += eol_;
        text += added_;
      }
    }
    return text;
  }

 private:
  static constexpr std::size_t kNone = std::size_t(-1);
  struct TLine {
    std::size_t Begin, End, Next;  // End before the line break, Next after it
  };
  struct TValue {
    std::size_t Line, Begin, End;
    std::optional<std::string> New;
  };

  // The value after '=': up to a ';' outside quotes, which starts a comment, without the
  // spaces around it.
  TValue ValueOf(std::size_t line, std::size_t begin) const {
    const std::size_t end = lines_[line].End;
    bool quoted = false;
    std::size_t stop = begin;
    for (; stop < end && (quoted || bytes_[stop] != ';'); ++stop)
      if (bytes_[stop] == '"') quoted = !quoted;
    while (begin < stop && (bytes_[begin] == ' ' || bytes_[begin] == '\t')) ++begin;
    while (stop > begin && (bytes_[stop - 1] == ' ' || bytes_[stop - 1] == '\t')) --stop;
    return {line, begin, stop, std::nullopt};
  }

  std::string bytes_;
  std::vector<TLine> lines_;
  std::map<std::string, TValue, std::less<>> keys_;
  std::string eol_ = "\n";
  std::size_t generalHeader_ = kNone;
  std::size_t appendAfter_ = kNone;  // the line new keys follow; kNone: a [General] is made
  std::string added_;
};

// Serialises the read-modify-write of windows closing together, so that neither loses the
// other's change. The folder is locked, as the file itself is replaced by every write. A
// holder that never lets go (a stopped process) only costs the lock, not the save.
class TFolderLock {
 public:
  explicit TFolderLock(const std::string& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~TFolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

 private:
  int fd_ = -1;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

// Replaces the file at `target` by one holding `bytes` and the old file's `mode` (-1 for a
// new file), through a temporary file beside it that a killed write leaves recognisable. The
// temporary stays locked until renamed, so no other writer takes it for a leftover.
bool ReplaceFile(const std::string& target, const std::string& bytes, int mode,
                 std::string& problem) {
  const std::string folder = FolderOf(target);
  const std::string prefix = folder + "/." + NameOf(target) + ".";
  RemoveStaleTemporaries(prefix, true);
  std::string temporary;
  const int fd = OpenNamedTemporary(prefix, O_WRONLY, 0666, temporary);
  if (fd < 0) {
    problem = SystemReason(errno);
    return false;
  }
  const bool written = WriteAll(fd, bytes) && (mode < 0 || ::fchmod(fd, mode_t(mode)) == 0) &&
                       SyncFile(fd) && ::rename(temporary.c_str(), target.c_str()) == 0;
  const int error = errno;
  if (!written) ::unlink(temporary.c_str());
  ::close(fd);
  if (!written) {
    problem = SystemReason(error);
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace

std::string SettingsPath() {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config && *config == '/')
    base = config;
  else if (home && *home == '/')
    base = std::string(home) + "/.config";
  else
    return {};
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + "/velmora/velmora.conf";
}

TEditorSettings LoadSettings(const std::string& path, std::vector<std::string>* warnings) {
  TEditorSettings settings;
  if (path.empty()) return settings;
  const TFileContent content = ReadSettingsFile(path);
  if (!content.Problem.empty()) {
    if (warnings) warnings->push_back("ignoring " + path + ": " + content.Problem);
    return settings;
  }
  const TIniText ini(content.Bytes);
  for (const TKey& key : kKeys) {
    const auto value = ini.Value(key.Name);
    if (value && !key.Parse(Unquote(*value), settings) && warnings)
      warnings->push_back(NameOf(path) + ": ignoring " + key.Name + "=" + Shown(*value) + " (" +
                          key.Expected + ")");
  }
  return settings;
}

bool SaveSettings(const std::string& path, const TEditorSettings& settings, std::string* error) {
  std::string shown = path, problem;
  const auto fail = [&] {
    if (error) *error = "cannot save the settings in " + shown + ": " + problem;
    return false;
  };
  if (path.empty()) {
    if (error) *error = "cannot save the settings: there is no home folder";
    return false;
  }
  // Only values that read back as they are written.
  std::vector<std::pair<const TKey*, std::string>> wanted;
  for (const TKey& key : kKeys) {
    TEditorSettings check;
    const auto text = key.Format(settings);
    if (text && key.Parse(*text, check)) wanted.emplace_back(&key, *text);
  }
  if (wanted.empty()) return true;

  std::string target;
  struct stat info {};
  bool exists = false;
  if (const int followError = FollowLinks(path, target, info, exists)) {
    problem = SystemReason(followError);
    return fail();
  }
  shown = target;
  if (!exists) MakeFolders(FolderOf(target));
  const TFolderLock lock(FolderOf(target));
  TFileContent content = ReadSettingsFile(target);
  if (!content.Problem.empty()) {
    problem = content.Problem;
    return fail();
  }
  TIniText ini(std::move(content.Bytes));
  bool changed = false;
  for (const auto& [key, text] : wanted) changed = ini.Set(*key, text) || changed;
  if (!changed) return true;
  IgnoreFileSizeSignal();
  return ReplaceFile(target, ini.Text(), content.Exists ? int(content.Mode) : -1, problem) ||
         fail();
}

}  // namespace vel
