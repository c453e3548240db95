// The system clipboard and the X primary selection through QClipboard: plain text as UTF-8
// with LF line breaks for other programs, private formats under their MIME types.
#pragma once

#include <QPointer>
#include <memory>

#include "platform/Clipboard.h"

class QMimeData;
class QString;

namespace vel {

// Text in the code page (CR LF between lines) as other programs read it, and back.
QString ToQText(std::string_view bytes);
std::string FromQText(const QString& text);

class TSelectionMimeData;

class TQtClipboard final : public IClipboard {
 public:
  TQtClipboard();
  ~TQtClipboard() override;

  void Open() override;
  void Close() override;
  void Clear() override;
  bool SetData(TClipboardFormat format, std::string_view bytes) override;
  bool HasFormat(TClipboardFormat format) const override;
  std::optional<std::string> GetData(TClipboardFormat format) override;

  bool SupportsSelection() const override;
  void OfferSelection(const void* owner, TSelectionTextProvider text) override;
  void WithdrawSelection(const void* owner) override;
  std::optional<std::string> SelectionText() override;

 private:
  // The live offer of the primary selection, while the clipboard still holds it.
  TSelectionMimeData* Offered() const;

  bool open_ = false;
  std::unique_ptr<QMimeData> pending_;  // what Close hands to the clipboard
  QPointer<QMimeData> offered_;         // owned by the clipboard once handed over
};

}  // namespace vel
