// The clipboard history's data model. One clipboard change is a selection: the formats (offers)
// that the copying application put on the clipboard, each a MIME type with its bytes, plus where
// it came from and whether a password manager marked it. Here are the records, the conversions
// between selections and QMimeData in both directions, and the values the service derives from a
// selection before storing it (kinds, hashes, previews, URL hosts, the preferred offer).
//
// Nothing here keeps state. mimeDataToSelection and the QMimeData makers run on the GUI thread,
// which owns the clipboard; the records are plain values that may go to any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

class QMimeData;

struct ClipboardDataOffer {
  QString mimeType; // the format name as the clipboard reports it
  QByteArray data;

  bool operator==(const ClipboardDataOffer &) const = default;
};

struct ClipboardSelection {
  QList<ClipboardDataOffer> offers;
  std::optional<QString> source; // the application the data came from; the clipboard server sets it
  bool passwordHint = false;      // the data carried "x-kde-passwordManagerHint"

  bool operator==(const ClipboardSelection &) const = default;
};

// Stored in selection.kind and data_offer.kind; the values are part of the file format.
enum class ClipboardOfferKind : std::uint8_t {
  Unknown = 0, // none of the others: stored as its offered types, without a text to search
  Text = 1,
  Link = 2,
  Image = 3,
  File = 4,
};

// Stored in data_offer.encryption_type; a reader takes every value but Encrypted as plain.
enum class ClipboardEncryptionType : std::uint8_t {
  None = 0,
  Encrypted = 1,
};

// The alternatives of a copy request.
struct ClipboardFilePath {
  QString path;
  bool operator==(const ClipboardFilePath &) const = default;
};
struct ClipboardUrlList {
  QList<QUrl> urls;
  bool operator==(const ClipboardUrlList &) const = default;
};
struct ClipboardText {
  QString text;
  bool operator==(const ClipboardText &) const = default;
};
struct ClipboardHtml {
  QString html;
  std::optional<QString> text;
  bool operator==(const ClipboardHtml &) const = default;
};
struct ClipboardSelectionId {
  QString id;
  bool operator==(const ClipboardSelectionId &) const = default;
};

// What a request to copy something carries; std::monostate is "no data".
using ClipboardContent = std::variant<std::monostate, ClipboardFilePath, ClipboardUrlList, ClipboardText,
                                      ClipboardHtml, ClipboardSelectionId, ClipboardSelection>;

// The input of a page query.
struct ClipboardListSettings {
  QString query;
  std::optional<ClipboardOfferKind> kind; // only selections of this kind
};

// One row of a history page: the selection and its preferred offer.
struct ClipboardHistoryEntry {
  QString id;
  QString mimeType;
  QString textPreview;
  std::int64_t pinnedAt = 0; // 0 when not pinned
  QString keywords;
  QString md5sum;
  std::int64_t updatedAt = 0;
  std::int64_t size = 0;
  ClipboardOfferKind kind = ClipboardOfferKind::Unknown;
  std::optional<QString> urlHost;
  ClipboardEncryptionType encryption = ClipboardEncryptionType::None;

  bool operator==(const ClipboardHistoryEntry &) const = default;
};

template <typename T>
struct PaginatedResponse {
  std::int32_t totalCount = 0;  // matching entries in the whole history
  std::int32_t currentPage = 0; // offset / page size, rounded up
  std::int32_t totalPages = 0;  // totalCount / page size, rounded up
  QList<T> data;                // in display order

  bool operator==(const PaginatedResponse &) const = default;
};

using ClipboardHistoryPage = PaginatedResponse<ClipboardHistoryEntry>;

Q_DECLARE_METATYPE(ClipboardSelection)
Q_DECLARE_METATYPE(ClipboardHistoryEntry)
Q_DECLARE_METATYPE(ClipboardHistoryPage)

// Registers the three records that travel through queued signals and futures.
void registerClipboardMetaTypes();

// The selection of clipboard data; none for null data and for data marked "orvanta/concealed",
// which the program puts on the clipboard itself when the history must not record it. Offers, in
// this order: one image, plain text as "text/plain;charset=utf-8", "text/html", "text/uri-list",
// then the formats keepsRawFormat keeps, as reported. Always called from the GUI thread.
std::optional<ClipboardSelection> mimeDataToSelection(const QMimeData *data);

// Whether a reported format is copied into a selection as it is. Not: the toolkit's wrappers of
// Windows formats, its image object, X11 target names ("UTF8_STRING"), text and images (already
// taken in their own forms) and the password hint.
bool keepsRawFormat(const QString &format);

// The offer to use as plain text: the first non-empty offer of the first of "text/plain;charset=
// utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT" that has one.
std::optional<ClipboardDataOffer> findTextOffer(const ClipboardSelection &selection);

// The selection's non-empty offers as clipboard data (the first of each format), with a plain-text
// form added from the text offer or, failing that, from the HTML.
std::unique_ptr<QMimeData> selectionToMimeData(const ClipboardSelection &selection);

// The clipboard data of a copy request; null for no data, a stored selection's id (the service
// copies that itself) and a whole selection.
std::unique_ptr<QMimeData> contentToMimeData(const ClipboardContent &content);

// Values the service derives from a selection before storing it.
namespace clipboard {

ClipboardOfferKind offerKind(const QString &mimeType, const QByteArray &data);

// MD5 as 32 lower-case hexadecimal digits.
QString md5Hex(const QByteArray &data);

// "Unknown", "Image (WxH)" from the image header (no decoding) or "Image", else the bytes with
// white space simplified, cut to 50 bytes (which may split a character) and read as UTF-8.
QString textPreview(ClipboardOfferKind kind, const QByteArray &data);

// The host of an http(s) link, fully decoded; none for every other offer.
std::optional<QString> urlHost(ClipboardOfferKind kind, const QByteArray &data);

// The MIME type of the offer that stands for the selection in lists, previews and copies.
QString preferredMimeType(const ClipboardSelection &selection);

} // namespace clipboard
