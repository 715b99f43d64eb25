// One prepared chat attachment: a UTF-8 text file or a picture made ready for a model, with its
// card's thumbnail and the bytes as they were received. Made once by readFileAttachment or
// prepareImageAttachment and then shared read-only between the composer, the sent message and the
// transcript.
//
// Both functions touch nothing but their arguments (and the file named), so they run on the
// shared thread pool; no file is ever read on the GUI thread.
#pragma once

#include "server/images/image_url.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <expected>
#include <variant>

struct AttachmentImage {
  QByteArray mimeType; // always "image/png"
  QByteArray base64; // of the PNG, without line breaks
  std::int64_t byteSize = 0; // of the PNG before Base64
};

struct FileAttachment {
  QByteArray name; // UTF-8, without folder
  std::variant<QByteArray, AttachmentImage> content; // UTF-8 text or a picture
  ImageURL preview; // a PNG thumbnail as a data URI for a picture; empty for text
  QByteArray data; // the bytes as received
  QByteArray mimeType; // of `data`

  bool isImage() const { return std::holds_alternative<AttachmentImage>(content); }
  // The text's byte count or the PNG's.
  std::int64_t contentSize() const;
};

namespace AttachmentLimits {
inline constexpr int kMaxItems = 8;
inline constexpr std::int64_t kMaxFileBytes = 52'428'800; // this size or more is refused
inline constexpr std::int64_t kMaxTextBytes = 131'072; // per file and per message, exclusive
inline constexpr int kMaxPictureSide = 2048;
inline constexpr int kThumbnailSide = 256;
} // namespace AttachmentLimits

// A regular file as a text or picture attachment, or the sentence that says why not.
std::expected<FileAttachment, QString> readFileAttachment(const QString &path);
// A picture scaled to fit 2048 × 2048 and encoded as PNG, with its 256 × 256 thumbnail.
std::expected<FileAttachment, QString> prepareImageAttachment(const QImage &picture, const QByteArray &name);
// Bytes decoded as a picture bounded by 2048 × 2048, orientation metadata honoured; null when
// they cannot be.
QImage decodeAttachmentPicture(const QByteArray &bytes);
