// A clipboard in memory, with a primary selection: what the core put there can be read
// back, and tests can make it refuse to open or to take a format.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/Clipboard.h"

namespace vel {

class THeadlessClipboard final : public IClipboard {
 public:
  void Open() override;
  void Close() override { open_ = false; }
  void Clear() override { data_.clear(); }
  bool SetData(TClipboardFormat format, std::string_view bytes) override;
  bool HasFormat(TClipboardFormat format) const override { return data_.count(format) != 0; }
  std::optional<std::string> GetData(TClipboardFormat format) override;

  bool SupportsSelection() const override { return true; }
  void OfferSelection(const void* owner, TSelectionTextProvider text) override;
  void WithdrawSelection(const void* owner) override;
  std::optional<std::string> SelectionText() override;

  // Another program puts its data there, replacing everything.
  void Put(TClipboardFormat format, std::string bytes);
  // Another program takes the primary selection over with its own text.
  void PutSelection(std::string text);
  const void* SelectionOwner() const { return selectionOwner_; }
  bool IsOpen() const { return open_; }

  // Faults to try the callers' error paths with.
  bool RefuseOpen = false;
  std::optional<TClipboardFormat> RefuseFormat;  // SetData of it fails
  std::optional<TClipboardFormat> UnreadableFormat;  // announced, but GetData gives none
  int OpenCount = 0;

 private:
  std::map<TClipboardFormat, std::string> data_;
  bool open_ = false;
  const void* selectionOwner_ = nullptr;
  TSelectionTextProvider selectionProvider_;
  std::string selectionText_;  // another program's primary selection
};

// The headless clipboard the process starts with (Clipboard() unless replaced).
THeadlessClipboard& HeadlessClipboard();

}  // namespace vel
