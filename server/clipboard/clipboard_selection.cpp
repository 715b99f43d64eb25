#include "server/clipboard/clipboard_selection.h"

#include "server/core/text_utils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMimeData>
#include <QTextDocumentFragment>

#include <array>

Q_LOGGING_CATEGORY(lcClipboardSelection, "orvanta.clipboard")

namespace {

constexpr QLatin1StringView kUtf8Text("text/plain;charset=utf-8");
constexpr QLatin1StringView kHtml("text/html");
constexpr QLatin1StringView kUriList("text/uri-list");
constexpr QLatin1StringView kPng("image/png");
constexpr QLatin1StringView kConcealed("orvanta/concealed");
constexpr QLatin1StringView kPasswordHint("x-kde-passwordManagerHint");

// A textual offer is a link only when it parses strictly and its scheme has two letters or more:
// "Note: call Bob" fails strict parsing, and a one-letter scheme is a Windows drive ("C:\temp").
bool isLink(const QUrl &url) { return url.isValid() && url.scheme().size() >= 2 && !url.isLocalFile(); }

const ClipboardDataOffer *firstWithData(const ClipboardSelection &selection, auto &&predicate) {
  for (const ClipboardDataOffer &offer : selection.offers) {
    if (!offer.data.isEmpty() && predicate(offer.mimeType))
      return &offer;
  }
  return nullptr;
}

QByteArray encodePng(const QImage &image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

} // namespace

void registerClipboardMetaTypes() {
  qRegisterMetaType<ClipboardSelection>();
  qRegisterMetaType<ClipboardHistoryEntry>();
  qRegisterMetaType<ClipboardHistoryPage>();
}

std::optional<ClipboardSelection> mimeDataToSelection(const QMimeData *data) {
  if (!data)
    return std::nullopt;
  if (data->hasFormat(kConcealed)) {
    qCInfo(lcClipboardSelection) << "Clipboard: dropping concealed selection";
    return std::nullopt;
  }
  const QStringList formats = data->formats();
  ClipboardSelection selection;
  selection.passwordHint = formats.contains(kPasswordHint);

  const auto isImageFormat = [](const QString &format) { return format.startsWith(QLatin1StringView("image/")); };
  if (data->hasImage() || std::ranges::any_of(formats, isImageFormat)) {
    // One image only: applications offer the same picture in several encodings.
    QString format;
    for (const char *preferred : {"image/png", "image/jpeg", "image/jpg", "image/svg+xml"}) {
      if (formats.contains(QLatin1StringView(preferred))) {
        format = QLatin1StringView(preferred);
        break;
      }
    }
    if (format.isEmpty()) {
      if (const auto it = std::ranges::find_if(formats, isImageFormat); it != formats.end())
        format = *it;
    }
    if (!format.isEmpty()) {
      selection.offers.append({format, data->data(format)});
    } else {
      const QImage image = qvariant_cast<QImage>(data->imageData());
      if (!image.isNull())
        selection.offers.append({kPng, encodePng(image)});
    }
  }
  if (data->hasText())
    selection.offers.append({kUtf8Text, data->text().toUtf8()});
  if (data->hasHtml())
    selection.offers.append({kHtml, data->html().toUtf8()});
  if (data->hasUrls()) {
    QStringList lines;
    for (const QUrl &url : data->urls())
      lines.append(url.toString());
    selection.offers.append({kUriList, lines.join(QLatin1StringView("\r\n")).toUtf8()});
  }
  // Data that only comes in other textual formats (a spreadsheet's "text/csv", a calendar's
  // "text/calendar") would otherwise leave nothing to store, and the copy would be lost.
  const bool offersPlainForms = data->hasText() || data->hasHtml() || data->hasUrls();
  for (const QString &format : formats) {
    const bool otherText = !offersPlainForms && format.startsWith(QLatin1StringView("text/"));
    if (keepsRawFormat(format) || otherText)
      selection.offers.append({format, data->data(format)});
  }
  return selection;
}

bool keepsRawFormat(const QString &format) {
  if (format.startsWith(QLatin1StringView("application/x-qt-windows-mime")))
    return false;
  if (format == QLatin1StringView("application/x-qt-image"))
    return false;
  // Names of native formats such as "UTF8_STRING" or "TEXT".
  if (!format.startsWith(QLatin1StringView("-x")) && !format.startsWith(QLatin1StringView("-X")) &&
      format == format.toUpper() && !format.contains(u'/'))
    return false;
  if (format.startsWith(QLatin1StringView("text/")) || format.startsWith(QLatin1StringView("image/")))
    return false;
  return format != kPasswordHint;
}

std::optional<ClipboardDataOffer> findTextOffer(const ClipboardSelection &selection) {
  static const std::array<QLatin1StringView, 6> textTypes = {
      kUtf8Text,
      QLatin1StringView("text/plain"),
      QLatin1StringView("UTF8_STRING"),
      QLatin1StringView("STRING"),
      QLatin1StringView("TEXT"),
      QLatin1StringView("COMPOUND_TEXT"),
  };
  for (QLatin1StringView type : textTypes) {
    if (const auto *offer = firstWithData(selection, [type](const QString &mime) { return mime == type; }))
      return *offer;
  }
  return std::nullopt;
}

std::unique_ptr<QMimeData> selectionToMimeData(const ClipboardSelection &selection) {
  auto mimeData = std::make_unique<QMimeData>();
  for (const ClipboardDataOffer &offer : selection.offers) {
    if (!offer.data.isEmpty() && !mimeData->hasFormat(offer.mimeType))
      mimeData->setData(offer.mimeType, offer.data);
  }
  if (!mimeData->hasFormat(QLatin1StringView("text/plain"))) {
    if (const auto text = findTextOffer(selection)) {
      mimeData->setText(QString::fromUtf8(text->data));
    } else if (const auto *html = firstWithData(selection, [](const QString &mime) { return mime == kHtml; })) {
      // Images and other objects of the HTML become U+FFFC in its plain text.
      QString plain = QTextDocumentFragment::fromHtml(QString::fromUtf8(html->data)).toPlainText();
      plain.remove(QChar::ObjectReplacementCharacter);
      plain = plain.trimmed();
      if (!plain.isEmpty())
        mimeData->setText(plain);
    }
  }
  return mimeData;
}

std::unique_ptr<QMimeData> contentToMimeData(const ClipboardContent &content) {
  auto mimeData = std::make_unique<QMimeData>();
  const bool made = std::visit(
      [&mimeData](const auto &value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, ClipboardFilePath>) {
          mimeData->setUrls({QUrl::fromLocalFile(value.path)});
        } else if constexpr (std::is_same_v<T, ClipboardUrlList>) {
          mimeData->setUrls(value.urls);
        } else if constexpr (std::is_same_v<T, ClipboardText>) {
          mimeData->setText(value.text);
        } else if constexpr (std::is_same_v<T, ClipboardHtml>) {
          mimeData->setHtml(value.html);
          if (value.text)
            mimeData->setText(*value.text);
        } else {
          return false;
        }
        return true;
      },
      content);
  return made ? std::move(mimeData) : nullptr;
}

namespace clipboard {

ClipboardOfferKind offerKind(const QString &mimeType, const QByteArray &data) {
  if (mimeType == kUriList) {
    const QStringList lines = QString::fromUtf8(data).split(QLatin1StringView("\r\n"), Qt::SkipEmptyParts);
    const bool allFiles = !lines.isEmpty() && std::ranges::all_of(lines, [](const QString &line) {
      return QUrl(line, QUrl::TolerantMode).isLocalFile();
    });
    return allFiles ? ClipboardOfferKind::File : ClipboardOfferKind::Text;
  }
  if (mimeType.startsWith(QLatin1StringView("image/")))
    return ClipboardOfferKind::Image;
  if (mimeType == kHtml)
    return ClipboardOfferKind::Text;
  if (!core::isTextMimeType(mimeType))
    return ClipboardOfferKind::Unknown;
  const QUrl url = QUrl::fromEncoded(data, QUrl::StrictMode);
  if (url.isLocalFile())
    return ClipboardOfferKind::File;
  return isLink(url) ? ClipboardOfferKind::Link : ClipboardOfferKind::Text;
}

QString md5Hex(const QByteArray &data) {
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString textPreview(ClipboardOfferKind kind, const QByteArray &data) {
  switch (kind) {
  case ClipboardOfferKind::Unknown:
    return QCoreApplication::translate("ClipboardService", "Unknown");
  case ClipboardOfferKind::Image: {
    // The size comes from the header; the image itself is never decoded here.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    if (size.isValid())
      return QCoreApplication::translate("ClipboardService", "Image (%1x%2)").arg(size.width()).arg(size.height());
    return QCoreApplication::translate("ClipboardService", "Image");
  }
  case ClipboardOfferKind::Text:
  case ClipboardOfferKind::Link:
  case ClipboardOfferKind::File:
    break;
  }
  return QString::fromUtf8(data.simplified().left(50));
}

std::optional<QString> urlHost(ClipboardOfferKind kind, const QByteArray &data) {
  if (kind != ClipboardOfferKind::Link)
    return std::nullopt;
  const QUrl url = QUrl::fromEncoded(data, QUrl::StrictMode);
  if (!url.scheme().startsWith(QLatin1StringView("http")))
    return std::nullopt;
  return url.host(QUrl::FullyDecoded);
}

QString preferredMimeType(const ClipboardSelection &selection) {
  const auto *uriList = firstWithData(selection, [](const QString &mime) { return mime == kUriList; });
  if (uriList && offerKind(uriList->mimeType, uriList->data) == ClipboardOfferKind::File)
    return uriList->mimeType;

  const std::optional<ClipboardDataOffer> text = findTextOffer(selection);
  const auto *image =
      firstWithData(selection, [](const QString &mime) { return mime.startsWith(QLatin1StringView("image/")); });
  if (text) {
    // A copied web address that comes with a picture (a browser's "copy image") is about the picture.
    if (image && isLink(QUrl::fromEncoded(text->data.trimmed(), QUrl::StrictMode)))
      return image->mimeType;
    return text->mimeType;
  }
  if (image)
    return image->mimeType;
  if (firstWithData(selection, [](const QString &mime) { return mime == kHtml; }))
    return kHtml;
  if (const auto *any = firstWithData(
          selection, [](const QString &mime) { return !mime.startsWith(QLatin1StringView("text/_moz_html")); }))
    return any->mimeType;
  return selection.offers.isEmpty() ? QString() : selection.offers.first().mimeType;
}

} // namespace clipboard
