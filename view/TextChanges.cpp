#include "view/TextChanges.h"

#include <algorithm>

#include "text/CodePage.h"
#include "text/VelEditTextBuffer.h"
#include "view/AccessibleText.h"
#include "view/TextOffsets.h"
#include "view/VelEdit.h"

namespace vel {

namespace {

// Lines index..index+count-1 as UTF-8, with a "\n" between them.
std::string JoinedLines(const TVelEditStringList& lines, int index, int count) {
  std::string out;
  const TCodePage& codePage = ActiveCodePage();
  for (int i = index; i < index + count; ++i) {
    if (i > index) out += '\n';
    out += codePage.ToUtf8(lines.Get(i));
  }
  return out;
}

std::int64_t Units(const std::string& utf8) {
  std::int64_t units = 0;
  for (unsigned char c : utf8) units += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
  return units;
}

// The length of the common start of two UTF-8 texts, on a character boundary.
std::size_t CommonPrefix(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  while (n > 0 && n < a.size() && (static_cast<unsigned char>(a[n]) & 0xC0) == 0x80) --n;
  return n;
}

std::size_t CommonSuffix(const std::string& a, const std::string& b, std::size_t prefix) {
  std::size_t n = 0;
  while (n < a.size() - prefix && n < b.size() - prefix &&
         a[a.size() - 1 - n] == b[b.size() - 1 - n])
    ++n;
  while (n > 0 && (static_cast<unsigned char>(a[a.size() - n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

void TTextChangeTracker::LinesChanging(int index, int count, bool removing) {
  const TVelEditStringList& lines = editor_.Lines();
  if (!removing) {
    replacedOld_ = ActiveCodePage().ToUtf8(lines.Get(index));
    return;
  }
  TTextOffsets& offsets = editor_.TextOffsets();
  const int total = lines.Count();
  TTextChange change;
  change.Position = offsets.LineStart(index);
  if (Merging(count)) {
    // Told as one in the end: the size is enough, from the kept starts.
    change.RemovedUnits = SpanUnits(index, count, total);
    if (index > 0 && index + count == total) --change.Position;
    Record(std::move(change), 0, count);
    return;
  }
  change.Removed = JoinedLines(lines, index, count);
  // Lines removed at the end take the break before them; others, their own.
  if (index + count < total)
    change.Removed += '\n';
  else if (index > 0) {
    change.Removed.insert(0, 1, '\n');
    --change.Position;
  }
  change.RemovedUnits = Units(change.Removed);
  Record(std::move(change), 0, count);
}

void TTextChangeTracker::LineReplaced(int index) {
  const std::string now = ActiveCodePage().ToUtf8(editor_.Lines().Get(index));
  const std::size_t prefix = CommonPrefix(replacedOld_, now);
  const std::size_t suffix = CommonSuffix(replacedOld_, now, prefix);
  TTextChange change;
  change.Position = editor_.TextOffsets().LineStart(index) + Units(now.substr(0, prefix));
  change.Removed = replacedOld_.substr(prefix, replacedOld_.size() - prefix - suffix);
  change.RemovedUnits = Units(change.Removed);
  change.Inserted = now.substr(prefix, now.size() - prefix - suffix);
  if (change.Removed.empty() && change.Inserted.empty()) return;
  const std::int64_t units = Units(change.Inserted);
  Record(std::move(change), units, 1);
}

void TTextChangeTracker::LinesInserted(int index, int count) {
  const TVelEditStringList& lines = editor_.Lines();
  const int total = lines.Count();
  TTextChange change;
  if (Merging(count)) {
    if (index > 0) change.Position = editor_.TextOffsets().LineStart(index) - (index + count < total ? 0 : 1);
    const std::int64_t units = SpanUnits(index, count, total);
    Record(std::move(change), units, count);
    return;
  }
  change.Inserted = JoinedLines(lines, index, count);
  // Lines put after the last one come after its break; others bring their own.
  if (index + count < total) {
    change.Position = editor_.TextOffsets().LineStart(index);
    change.Inserted += '\n';
  } else if (index > 0) {
    change.Position = editor_.TextOffsets().LineStart(index) - 1;
    change.Inserted.insert(0, 1, '\n');
  }
  const std::int64_t units = Units(change.Inserted);
  Record(std::move(change), units, count);
}

std::int64_t TTextChangeTracker::SpanUnits(int index, int count, int total) {
  TTextOffsets& offsets = editor_.TextOffsets();
  // Lines with their breaks; the text's last line has none, and the break before it counts
  // instead when there is a line before.
  const std::int64_t units = offsets.LineStart(index + count) - offsets.LineStart(index);
  return index == 0 && index + count == total ? units - 1 : units;
}

void TTextChangeTracker::Record(TTextChange change, std::int64_t insertedUnits, int lines) {
  // The span in the text as it is now that all changes so far cover, grown by this one; in
  // the old text it ends where its end lay before the changes moved it.
  if (changes_.empty() && bytes_ == 0) {
    mergedStart_ = change.Position;
    mergedRemoved_ = change.RemovedUnits;
    mergedInserted_ = insertedUnits;
  } else {
    const std::int64_t start = std::min(mergedStart_, change.Position);
    const std::int64_t end = std::max(mergedStart_ + mergedInserted_,
                                      change.Position + change.RemovedUnits);
    mergedRemoved_ = end - (mergedInserted_ - mergedRemoved_) - start;
    mergedInserted_ = end - change.RemovedUnits + insertedUnits - start;
    mergedStart_ = start;
  }
  bytes_ += change.Removed.size() + change.Inserted.size() + 1;
  lines_ += std::size_t(lines);
  if (TellSeparately())
    changes_.push_back(std::move(change));
  else
    changes_.clear();  // told as one at the end
}

std::vector<TTextChange> TTextChangeTracker::Take() {
  std::vector<TTextChange> out;
  if (bytes_ == 0) return out;
  if (!changes_.empty() && TellSeparately()) {
    out.swap(changes_);
  } else {
    TTextChange merged;
    merged.Position = mergedStart_;
    merged.RemovedUnits = mergedRemoved_;
    merged.Inserted = TAccessibleText(editor_).Text(mergedStart_, mergedStart_ + mergedInserted_);
    out.push_back(std::move(merged));
  }
  changes_.clear();
  bytes_ = 0;
  lines_ = 0;
  return out;
}

}  // namespace vel
