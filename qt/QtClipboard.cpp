/*
 * Carries the editor's text and private formats to and from the system clipboard, and offers its
 * selection as the primary selection. Clipboard writes need the order Open, SetData, Close: they
 * gather in one pending object that Close hands over whole, while reads go straight to the system
 * clipboard and so don't see what is still pending. The primary selection takes another path: a
 * callback is offered instead of text and runs when somebody asks. A guarded pointer to that offer
 * tells whether it is still live.
 */
#include "qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include "text/CodePage.h"

namespace vel {
namespace {

const QString kTextPlain = QStringLiteral("text/plain");

QClipboard& SystemClipboard() { return *QGuiApplication::clipboard(); }

}  // namespace

QString ToQText(std::string_view bytes) {
  const std::string utf8 = PlainTextForOtherPrograms(bytes);
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string FromQText(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return PlainTextFromOtherPrograms(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// The primary selection's text, made only when a program asks for it.
class TSelectionMimeData final : public QMimeData {
 public:
  // The owner pointer serves only as an identity to compare; it is not followed here.
  TSelectionMimeData(const void* owner, TSelectionTextProvider text)
      : owner_(owner), text_(std::move(text)) {}
  const void* Owner() const { return owner_; }
  std::string Bytes() const { return text_(); }

  QStringList formats() const override { return {kTextPlain}; }
  bool hasFormat(const QString& mimeType) const override { return mimeType == kTextPlain; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType != kTextPlain) return {};
    // The provider runs anew on each request, so a paste gets the selection as it is then, not as
    // it was when offered.
    const QString text = ToQText(text_());
    if (type.id() == QMetaType::QByteArray) return text.toUtf8();
    return text;
  }

 private:
  const void* owner_;
  TSelectionTextProvider text_;
};

TQtClipboard::TQtClipboard() = default;

TQtClipboard::~TQtClipboard() = default;

void TQtClipboard::Open() {
  // The flag belongs to this object and takes no lock on the system clipboard. A second Open
  // before Close throws.
  if (open_) throw EClipboardException("Cannot open clipboard");
  open_ = true;
}

void TQtClipboard::Close() {
  open_ = false;
  // The clipboard takes ownership, and release() leaves pending_ null, so a Close with nothing
  // written leaves the system clipboard as it was. After Clear alone, an empty object goes over
  // and the old contents are gone.
  if (pending_) SystemClipboard().setMimeData(pending_.release(), QClipboard::Clipboard);
}

void TQtClipboard::Clear() { pending_ = std::make_unique<QMimeData>(); }

bool TQtClipboard::SetData(TClipboardFormat format, std::string_view bytes) {
  if (!open_) return false;
  // Without a Clear before it, the first write still starts a new object, so on Close the
  // clipboard's other formats are replaced too, not added to.
  if (!pending_) pending_ = std::make_unique<QMimeData>();
  if (format == CF_TEXT) {
    pending_->setText(ToQText(bytes));
    return true;
  }
  const std::string mime = ClipboardFormatMimeType(format);
  if (mime.empty()) return false;
  pending_->setData(QString::fromStdString(mime), QByteArray(bytes.data(), qsizetype(bytes.size())));
  return true;
}

bool TQtClipboard::HasFormat(TClipboardFormat format) const {
  const QMimeData* data = SystemClipboard().mimeData(QClipboard::Clipboard);
  if (!data) return false;
  if (format == CF_TEXT) return data->hasText();
  const std::string mime = ClipboardFormatMimeType(format);
  return !mime.empty() && data->hasFormat(QString::fromStdString(mime));
}

std::optional<std::string> TQtClipboard::GetData(TClipboardFormat format) {
  const QMimeData* data = SystemClipboard().mimeData(QClipboard::Clipboard);
  if (!data) return std::nullopt;
  if (format == CF_TEXT) {
    if (!data->hasText()) return std::nullopt;
    return FromQText(data->text());
  }
  const std::string mime = ClipboardFormatMimeType(format);
  if (mime.empty() || !data->hasFormat(QString::fromStdString(mime))) return std::nullopt;
  const QByteArray bytes = data->data(QString::fromStdString(mime));
  // Built with an explicit size, so zero bytes inside a private format survive.
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

bool TQtClipboard::SupportsSelection() const { return SystemClipboard().supportsSelection(); }

TSelectionMimeData* TQtClipboard::Offered() const {
  // The guarded pointer becomes null when the clipboard deletes the object, and ownsSelection()
  // turns false when another program takes the selection. The cast below holds because
  // OfferSelection is the one place that sets offered_.
  if (!offered_ || !SystemClipboard().ownsSelection()) return nullptr;
  return static_cast<TSelectionMimeData*>(offered_.data());
}

void TQtClipboard::OfferSelection(const void* owner, TSelectionTextProvider text) {
  // An offer that is still ours and live follows the selection by itself.
  const TSelectionMimeData* current = Offered();
  // The new provider is dropped here and the first one goes on serving, so a provider must read
  // the owner's current selection rather than a copy.
  if (current && current->Owner() == owner) return;
  auto data = std::make_unique<TSelectionMimeData>(owner, std::move(text));
  offered_ = data.get();
  SystemClipboard().setMimeData(data.release(), QClipboard::Selection);
}

void TQtClipboard::WithdrawSelection(const void* owner) {
  const TSelectionMimeData* current = Offered();
  // An owner can withdraw only its own offer: if A offered and then B, a late call from A leaves
  // B's in place.
  if (!current || current->Owner() != owner) return;
  SystemClipboard().clear(QClipboard::Selection);
}

std::optional<std::string> TQtClipboard::SelectionText() {
  // Our own offer gives its bytes as they are, without the round trip through Unicode.
  if (const TSelectionMimeData* current = Offered()) {
    std::string bytes = current->Bytes();
    // An empty text counts as no selection, both here and for other programs' text below.
    if (bytes.empty()) return std::nullopt;
    return bytes;
  }
  const QMimeData* data = SystemClipboard().mimeData(QClipboard::Selection);
  if (!data || !data->hasText()) return std::nullopt;
  std::string text = FromQText(data->text());
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace vel
