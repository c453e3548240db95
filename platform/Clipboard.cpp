/*
 * Numbers private clipboard formats by their place in a process-wide name list, derives MIME types
 * from those names, and picks the installed clipboard or, without one, a clipboard in memory. That
 * one keeps a byte string per format and, apart from them, a primary selection: either a provider
 * asked on demand or a fixed text.
 */
#include "platform/Clipboard.h"

#include <vector>

#include "platform/headless/HeadlessClipboard.h"

namespace vel {
namespace {

constexpr TClipboardFormat kFirstRegistered = 0xC000;

std::vector<std::string>& RegisteredNames() {
  static std::vector<std::string> names;
  return names;
}

IClipboard* g_clipboard = nullptr;

}  // namespace

TClipboardFormat RegisterClipboardFormat(std::string_view name) {
  std::vector<std::string>& names = RegisteredNames();
  // The position is the number, so names are never removed or reordered: the first name gets
  // 0xC000, the second 0xC001.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return kFirstRegistered + TClipboardFormat(i);
  names.emplace_back(name);
  return kFirstRegistered + TClipboardFormat(names.size() - 1);
}

std::string ClipboardFormatName(TClipboardFormat format) {
  const std::vector<std::string>& names = RegisteredNames();
  if (format < kFirstRegistered || format - kFirstRegistered >= names.size()) return {};
  return names[format - kFirstRegistered];
}

// "Velmora Control Block Type" travels as application/x-velmora-control-block: the name in
// lower case, words joined by '-', without the closing "Type".
std::string ClipboardFormatMimeType(TClipboardFormat format) {
  if (format == CF_TEXT) return "text/plain";
  std::string name = ClipboardFormatName(format);
  if (name.empty()) return {};
  constexpr std::string_view kTypeSuffix = " Type";
  // The strict comparison keeps a name that is nothing but the suffix from being cut to nothing.
  if (name.size() > kTypeSuffix.size() && name.ends_with(kTypeSuffix))
    name.resize(name.size() - kTypeSuffix.size());
  std::string mime = "application/x-";
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
    mime += keep ? c : '-';
  }
  return mime;
}

IClipboard& Clipboard() { return g_clipboard ? *g_clipboard : HeadlessClipboard(); }

void SetClipboard(IClipboard* clipboard) { g_clipboard = clipboard; }

// ---- The headless clipboard ----

THeadlessClipboard& HeadlessClipboard() {
  static THeadlessClipboard clipboard;
  return clipboard;
}

void THeadlessClipboard::Open() {
  // Raising before any state changes leaves an earlier, still open session as it was; nested
  // opening is refused too.
  if (RefuseOpen || open_) throw EClipboardException("Cannot open clipboard");
  open_ = true;
  ++OpenCount;
}

bool THeadlessClipboard::SetData(TClipboardFormat format, std::string_view bytes) {
  if (!open_ || RefuseFormat == format) return false;
  data_[format] = std::string(bytes);
  return true;
}

std::optional<std::string> THeadlessClipboard::GetData(TClipboardFormat format) {
  const auto it = data_.find(format);
  if (it == data_.end() || UnreadableFormat == format) return std::nullopt;
  return it->second;
}

void THeadlessClipboard::OfferSelection(const void* owner, TSelectionTextProvider text) {
  selectionOwner_ = owner;
  selectionProvider_ = std::move(text);
  // Without this, withdrawing the offer later would bring an older fixed text back.
  selectionText_.clear();
}

void THeadlessClipboard::WithdrawSelection(const void* owner) {
  // An owner that lost the selection to another must not clear the new offer.
  if (owner != selectionOwner_ || !owner) return;
  selectionOwner_ = nullptr;
  selectionProvider_ = nullptr;
}

std::optional<std::string> THeadlessClipboard::SelectionText() {
  std::string text = selectionProvider_ ? selectionProvider_() : selectionText_;
  if (text.empty()) return std::nullopt;
  return text;
}

void THeadlessClipboard::Put(TClipboardFormat format, std::string bytes) {
  data_.clear();
  data_[format] = std::move(bytes);
}

void THeadlessClipboard::PutSelection(std::string text) {
  // The provider has to go because SelectionText prefers it to the fixed text; with the owner
  // cleared, a late withdrawal does nothing.
  selectionOwner_ = nullptr;
  selectionProvider_ = nullptr;
  selectionText_ = std::move(text);
}

}  // namespace vel
