// The system clipboard as the editor uses it: plain text for every program, and private
// formats registered by name. Data are bytes in the code page with CR LF line breaks; the
// backend converts plain text for the rest of the desktop. Also the X primary selection,
// where the platform has one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"

namespace vel {

using TClipboardFormat = unsigned;
constexpr TClipboardFormat CF_TEXT = 1;

// The same name always gives the same number, for the life of the process.
TClipboardFormat RegisterClipboardFormat(std::string_view name);
// The name a format was registered under; empty for CF_TEXT and unknown numbers.
std::string ClipboardFormatName(TClipboardFormat format);
// The MIME type a format travels under between programs.
std::string ClipboardFormatMimeType(TClipboardFormat format);

// The clipboard refused to open.
class EClipboardException : public Exception {
  using Exception::Exception;
};

// Supplies the primary selection's text when another program asks for it.
using TSelectionTextProvider = std::function<std::string()>;

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // Held open for one operation; raises EClipboardException "Cannot open clipboard" when
  // the system refuses.
  virtual void Open() = 0;
  virtual void Close() = 0;
  // Empties the clipboard; the data set after it replace what others put there.
  virtual void Clear() = 0;
  // Hands data over; false when the platform does not take them.
  virtual bool SetData(TClipboardFormat format, std::string_view bytes) = 0;
  virtual bool HasFormat(TClipboardFormat format) const = 0;
  // The data of a format; none when they cannot be had.
  virtual std::optional<std::string> GetData(TClipboardFormat format) = 0;

  // The primary selection: `owner` offers its text lazily, so a large selection costs
  // nothing until another program pastes it; withdrawing is ignored once another program
  // or owner took the selection over.
  virtual bool SupportsSelection() const = 0;
  virtual void OfferSelection(const void* owner, TSelectionTextProvider text) = 0;
  virtual void WithdrawSelection(const void* owner) = 0;
  // The primary selection's text, whoever offers it; none when it is empty or cannot be had.
  virtual std::optional<std::string> SelectionText() = 0;
};

// The process's clipboard; the headless default keeps everything in memory.
IClipboard& Clipboard();
void SetClipboard(IClipboard* clipboard);  // nullptr restores the headless clipboard

// Opens the clipboard for a scope and closes it again, also when the scope raises.
class TClipboardOpen {
 public:
  explicit TClipboardOpen(IClipboard& clipboard) : clipboard_(clipboard) { clipboard_.Open(); }
  ~TClipboardOpen() { clipboard_.Close(); }
  TClipboardOpen(const TClipboardOpen&) = delete;
  TClipboardOpen& operator=(const TClipboardOpen&) = delete;

 private:
  IClipboard& clipboard_;
};

}  // namespace vel
