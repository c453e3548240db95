// The language-independent highlighter: attributes, the sorted attribute list, Assign and
// change notification.
#include "highlight/VelEditHighlighter.h"

#include <algorithm>
#include <typeinfo>

namespace vel {

namespace {

// Orders attribute names ignoring case, as the attribute list is kept.
int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    // Folding to lower case decides where punctuation sorts: '_' (95) comes before 'a' (97),
    // though it lies above 'A' (65). Bytes above 127 compare by value.
    const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
    const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
    if (la != lb) return la < lb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

// ---- TVelHighlighterAttributes

TVelHighlighterAttributes::TVelHighlighterAttributes(std::string name) : name_(std::move(name)) {}

void TVelHighlighterAttributes::SetBackground(TColor value) {
  if (background_ == value) return;
  background_ = value;
  NotifyChanged();
}

void TVelHighlighterAttributes::SetForeground(TColor value) {
  if (foreground_ == value) return;
  foreground_ = value;
  NotifyChanged();
}

void TVelHighlighterAttributes::SetStyle(TFontStyles value) {
  if (style_ == value) return;
  style_ = value;
  NotifyChanged();
}

// Writes the fields directly, because going through the setters could notify up to three times. A
// new name alone notifies nobody.
void TVelHighlighterAttributes::Assign(const TVelHighlighterAttributes& source) {
  name_ = source.name_;
  bool changed = false;
  if (background_ != source.background_) {
    background_ = source.background_;
    changed = true;
  }
  if (foreground_ != source.foreground_) {
    foreground_ = source.foreground_;
    changed = true;
  }
  if (style_ != source.style_) {
    style_ = source.style_;
    changed = true;
  }
  if (changed) NotifyChanged();
}

void TVelHighlighterAttributes::NotifyChanged() {
  if (OnChange) OnChange(*this);
}

// ---- TVelCustomHighlighter

TCharSet DefaultWordBreakChars() {
  TCharSet set;
  for (unsigned char c : std::string_view("!\"'()*+,-./:;=?[\\]^{|}")) set.set(c);
  return set;
}

TVelCustomHighlighter::TVelCustomHighlighter()
    : changeChain_(std::make_unique<TVelNotifyEventChain>(this)),
      wordBreakChars_(DefaultWordBreakChars()) {}

TVelCustomHighlighter::~TVelCustomHighlighter() {
  // Clients are told first, while the change chain still exists for their unhooking.
  auto clients = std::move(freeNotifications_);
  // A callback may call RemoveFreeNotification, which then edits this emptied member and not the
  // list being walked below.
  freeNotifications_.clear();
  for (auto& [client, onFree] : clients)
    if (onFree) onFree();
  while (!attributes_.empty()) attributes_.pop_back();  // the last first
  changeChain_.reset();
}

int TVelCustomHighlighter::AttributeCount() const { return int(attributes_.size()); }

TVelHighlighterAttributes* TVelCustomHighlighter::Attribute(int index) const {
  if (index < 0 || index >= AttributeCount()) return nullptr;
  return attributes_[index].get();
}

// Takes each byte above the space, 33 to 255. The counter is an int because an unsigned char would
// wrap at 255 and the loop would not end.
TCharSet TVelCustomHighlighter::IdentifierChars() const {
  TCharSet set;
  for (int c = '!'; c <= 255; ++c) set.set(c);
  return set;
}

// Needs StartLine first, and a NextToken that moves forward on each call. Afterwards
// CurrentRange() is the state the following line starts in, which is what the editor's rescans
// store.
void TVelCustomHighlighter::ScanToLineEnd() {
  while (!AtLineEnd()) NextToken();
}

void TVelCustomHighlighter::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  NotifyChange();
}

void TVelCustomHighlighter::HookChange(const TVelNotifyMethod& handler) {
  changeChain_->Entry(handler);
}

void TVelCustomHighlighter::UnhookChange(const TVelNotifyMethod& handler) {
  changeChain_->Remove(handler);
}

void TVelCustomHighlighter::NotifyChange() { changeChain_->Fire(); }

void TVelCustomHighlighter::AddFreeNotification(const void* client,
                                                std::function<void()> onFree) {
  for (auto& entry : freeNotifications_)
    if (entry.first == client) {
      entry.second = std::move(onFree);
      return;
    }
  freeNotifications_.emplace_back(client, std::move(onFree));
}

void TVelCustomHighlighter::RemoveFreeNotification(const void* client) {
  std::erase_if(freeNotifications_, [client](const auto& entry) { return entry.first == client; });
}

bool TVelCustomHighlighter::IsOfThisClass(const TVelCustomHighlighter& source) const {
  // typeid gives the dynamic type of both objects, so a subclass of this class does not count as
  // the same here.
  return typeid(source) == typeid(*this);
}

// Attributes pair up by exact, case-sensitive name; those without a partner keep their values. As
// the names are already equal, copying them cannot disturb the sorted order. Each attribute that
// changes notifies on its own, and SetEnabled adds a notification only if the flag differs.
void TVelCustomHighlighter::Assign(const TVelCustomHighlighter& source) {
  if (&source == this) return;
  for (const auto& own : attributes_)
    for (int i = 0; i < source.AttributeCount(); ++i) {
      const TVelHighlighterAttributes* other = source.Attribute(i);
      if (other && other->Name() == own->Name()) own->Assign(*other);
    }
  if (IsOfThisClass(source)) SetSampleSource(source.SampleSource());
  SetWordBreakChars(source.WordBreakChars());
  SetDefaultFilter(source.DefaultFilter());
  SetEnabled(source.Enabled());
}

// Keeps the list sorted by inserting at the lower bound, which is also the one place where an
// equal name could stand. Names differing only in ASCII case collide, so "String" is refused after
// "string", and the refused attribute is destroyed. The returned pointer outlives later
// insertions, since the vector moves owning pointers and not the attributes themselves.
TVelHighlighterAttributes* TVelCustomHighlighter::AddAttribute(
    std::unique_ptr<TVelHighlighterAttributes> attribute) {
  VEL_ASSERT(attribute, "AddAttribute needs an attribute");
  const auto at = std::lower_bound(
      attributes_.begin(), attributes_.end(), attribute->Name(),
      [](const auto& item, const std::string& name) { return CompareText(item->Name(), name) < 0; });
  if (at != attributes_.end() && CompareText((*at)->Name(), attribute->Name()) == 0)
    throw Exception("Duplicates not allowed");
  return attributes_.insert(at, std::move(attribute))->get();
}

// Call it once the attributes are added and have their initial colours and styles: the values of
// this moment become the defaults that the Is...Stored methods compare with. An attribute added
// later gets neither handler nor recorded defaults. Nothing is notified here.
void TVelCustomHighlighter::SetAttributesOnChange(const TAttributeNotify& handler) {
  for (int i = AttributeCount() - 1; i >= 0; --i) {
    TVelHighlighterAttributes& a = *attributes_[i];
    a.OnChange = handler;
    a.backgroundDefault_ = a.background_;
    a.foregroundDefault_ = a.foreground_;
    a.styleDefault_ = a.style_;
  }
}

// ---- TVelHighlighterList

int TVelHighlighterList::IndexOf(std::string_view className) const {
  for (int i = 0; i < Count(); ++i)
    if (classes_[i].Name == className) return i;
  return -1;
}

void TVelHighlighterList::Add(std::string_view className, THighlighterFactory create) {
  // The first registration of a name wins; a later one is dropped silently, even with another
  // factory.
  if (IndexOf(className) < 0) classes_.push_back({std::string(className), create});
}

TVelHighlighterList& HighlighterList() {
  // Built on the first call, so registrations that run during static initialisation find it ready
  // whatever the order of the source files.
  static TVelHighlighterList list;
  return list;
}

void RegisterHighlighterClass(std::string_view className, THighlighterFactory create) {
  HighlighterList().Add(className, create);
}

}  // namespace vel
