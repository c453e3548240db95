/*
 * Builds the whole-list operations (files, text, copying, swapping) on the virtual calls a list
 * class supplies, and implements those calls over a vector of string and object pairs. Loading
 * reads the stream into one string and passes it to SetText; saving writes the result of Text in
 * one call. Operations that make several changes hold a TUpdateGuard, so nested ones reach
 * SetUpdateState once at the start and once at the end.
 */
#include "platform/Strings.h"

#include <memory>

#include "platform/Exceptions.h"
#include "platform/Stream.h"

namespace vel {

int TStrings::Add(std::string_view text) {
  int index = Count();
  Insert(index, text);
  return index;
}

void TStrings::Exchange(int index1, int index2) {
  TUpdateGuard guard(*this);
  // Copied, because a view from Get may not outlive the Put calls below.
  std::string first(Get(index1));
  void* firstObject = GetObject(index1);
  Put(index1, std::string(Get(index2)));
  PutObject(index1, GetObject(index2));
  Put(index2, first);
  PutObject(index2, firstObject);
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::LoadFromStream(TStream& stream) {
  std::int64_t size = stream.Size();
  stream.SetPosition(0);
  std::string data(static_cast<std::size_t>(size), '\0');
  stream.ReadBuffer(data.data(), data.size());
  // Comes last, so a failed read leaves the current lines alone.
  SetText(data);
}

void TStrings::SaveToFile(const std::string& fileName) {
  TSafeFileStream stream(fileName);
  SaveToStream(stream);
  // If saving throws before this, the stream is destroyed uncommitted and the old file stays.
  stream.Commit();
}

void TStrings::SaveToStream(TStream& stream) {
  std::string text = Text();
  stream.WriteBuffer(text.data(), text.size());
}

void TStrings::Assign(const TStrings& source) {
  // Clearing first would otherwise empty the source too.
  if (&source == this) return;
  TUpdateGuard guard(*this);
  Clear();
  AddStrings(source);
}

void TStrings::AddStrings(const TStrings& source) {
  TUpdateGuard guard(*this);
  for (int i = 0; i < source.Count(); ++i) {
    int index = Add(source.Get(i));
    if (void* object = source.GetObject(i)) PutObject(index, object);
  }
}

std::string TStrings::Text() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    text.append(Get(i));
    text.append("\r\n");
  }
  return text;
}

void TStrings::SetText(std::string_view text) {
  TUpdateGuard guard(*this);
  Clear();
  std::size_t p = 0;
  while (p < text.size()) {
    // "a\r\n\nb" gives "a", "" and "b". A break at the very end adds no empty line, so the output
    // of Text does not grow by a line when read back.
    std::size_t end = text.find_first_of("\r\n", p);
    if (end == std::string_view::npos) end = text.size();
    Add(text.substr(p, end - p));
    p = end;
    if (p < text.size() && text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n') ++p;
  }
}

void TStrings::BeginUpdate() {
  // The hook sees UpdateCount() as 0 here, and again in EndUpdate.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  --updateCount_;
  if (updateCount_ == 0) SetUpdateState(false);
}

void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit)
    throw Exception(FormatMessage("List index out of bounds (%d)", index));
}

std::string_view TStringList::Get(int index) const {
  CheckIndex(index, Count());
  return items_[index].first;
}

void TStringList::Put(int index, std::string_view text) {
  CheckIndex(index, Count());
  items_[index].first.assign(text);
}

void* TStringList::GetObject(int index) const {
  CheckIndex(index, Count());
  return items_[index].second;
}

void TStringList::PutObject(int index, void* object) {
  CheckIndex(index, Count());
  items_[index].second = object;
}

void TStringList::Insert(int index, std::string_view text) {
  // One past the end is allowed, since Add inserts at Count(): with 3 lines, 0 to 3 pass.
  CheckIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, {std::string(text), nullptr});
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

}  // namespace vel
