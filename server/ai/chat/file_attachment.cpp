/*
 * Turns a file or a picture into an attachment, or into a translated sentence that says why it
 * cannot be one. readFileAttachment checks kind and size before reading, then branches on the MIME
 * type: images pass through decodeAttachmentPicture and prepareImageAttachment, other types must
 * prove to be text. Failures travel up as the unexpected value, so no half-filled attachment is
 * returned.
 */
#include "server/ai/chat/file_attachment.h"

#include "server/images/image_rendering.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringDecoder>

namespace {

QString trFile(const char *text) { return QCoreApplication::translate("AttachmentModel", text); }

QString unsupportedMessage() { return trFile("Only images and UTF-8 text files are supported."); }

bool isTextType(const QMimeType &type) {
  static const QStringList parents{QStringLiteral("text/plain"), QStringLiteral("application/json"),
                                   QStringLiteral("application/xml")};
  static const QStringList names{QStringLiteral("application/javascript"), QStringLiteral("application/x-empty"),
                                 QStringLiteral("application/octet-stream")};
  // These names are matched exactly, the parents below through inheritance.
  // application/octet-stream is what QMimeDatabase reports for data it does not recognise;
  // accepting it leaves the decision to the UTF-8 and control character checks in
  // readFileAttachment.
  if (names.contains(type.name()))
    return true;
  for (const QString &parent : parents)
    if (type.inherits(parent))
      return true;
  return false;
}

// Tab, line feed and carriage return are the only control characters a text file may hold.
bool hasForbiddenControl(const QString &text) {
  for (const QChar c : text) {
    // A NUL byte is valid UTF-8, so the decoder alone would let such binary data through; this
    // check stops it.
    if (c.category() != QChar::Other_Control)
      continue;
    if (c != u'\t' && c != u'\n' && c != u'\r')
      return true;
  }
  return false;
}

std::expected<QByteArray, QString> encodePng(const QImage &image) {
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
    return std::unexpected(trFile("This image could not be prepared."));
  return png;
}

} // namespace

std::int64_t FileAttachment::contentSize() const {
  if (const auto *image = std::get_if<AttachmentImage>(&content))
    return image->byteSize;
  return std::get<QByteArray>(content).size();
}

QImage decodeAttachmentPicture(const QByteArray &bytes) {
  QBuffer buffer;
  // QBuffer ignores setData once it is open, so the bytes go in first.
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly))
    return {};
  const int side = AttachmentLimits::kMaxPictureSide;
  return ImageRendering::readImage(&buffer, QSize(side, side));
}

std::expected<FileAttachment, QString> prepareImageAttachment(const QImage &picture, const QByteArray &name) {
  // decodeAttachmentPicture reports failure as a null image; here it becomes a sentence.
  if (picture.isNull())
    return std::unexpected(trFile("This image could not be read."));
  const int side = AttachmentLimits::kMaxPictureSide;
  QImage prepared = picture;
  // Smaller pictures keep their size. A 4096 × 1024 picture becomes 2048 × 512.
  if (prepared.width() > side || prepared.height() > side)
    prepared = prepared.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  std::expected<QByteArray, QString> png = encodePng(prepared);
  if (!png)
    return std::unexpected(png.error());
  const int thumbSide = AttachmentLimits::kThumbnailSide;
  // Scaled without a size test, so small pictures are enlarged: 64 × 32 gives 256 × 128.
  std::expected<QByteArray, QString> thumbnail =
      encodePng(prepared.scaled(thumbSide, thumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  if (!thumbnail)
    return std::unexpected(thumbnail.error());

  FileAttachment attachment;
  attachment.name = name;
  attachment.content = AttachmentImage{.mimeType = QByteArrayLiteral("image/png"),
                                       .base64 = png->toBase64(),
                                       .byteSize = png->size()};
  attachment.preview = ImageURL::dataUri(*thumbnail, QStringLiteral("image/png"));
  attachment.data = *png;
  attachment.mimeType = QByteArrayLiteral("image/png");
  return attachment;
}

std::expected<FileAttachment, QString> readFileAttachment(const QString &path) {
  const QFileInfo info(path);
  // Folders and missing paths both end here, before anything is opened.
  if (!info.isFile())
    return std::unexpected(trFile("Choose an image or a text file."));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::unexpected(trFile("This file could not be opened."));
  // Refuses by the reported size first, so that a huge file is not read into memory. The 50 in the
  // message is kMaxFileBytes / 1,048,576 and must change with it.
  if (file.size() >= AttachmentLimits::kMaxFileBytes)
    return std::unexpected(trFile("Files must be smaller than %1 MB.").arg(50));
  // The size may change under us: read one byte past the limit to notice.
  const QByteArray bytes = file.read(AttachmentLimits::kMaxFileBytes + 1);
  // A failed read can return fewer bytes or none, which would look like a shorter file without
  // this check.
  if (file.error() != QFileDevice::NoError)
    return std::unexpected(trFile("This file could not be read."));
  if (bytes.size() > AttachmentLimits::kMaxFileBytes)
    return std::unexpected(trFile("This file is too large."));

  const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(info.fileName(), bytes);
  if (type.name().startsWith(QLatin1String("image/"))) {
    std::expected<FileAttachment, QString> image =
        prepareImageAttachment(decodeAttachmentPicture(bytes), info.fileName().toUtf8());
    if (image) {
      // prepareImageAttachment filled these two with its own PNG. They are replaced together by
      // the file's bytes and type, while content keeps the bounded PNG.
      image->data = bytes;
      image->mimeType = type.name().toUtf8();
    }
    return image;
  }
  if (!isTextType(type))
    return std::unexpected(unsupportedMessage());
  // Comes after the image branch, so pictures are not held to it. 131,071 bytes pass and 131,072
  // are refused; the 128 is that limit divided by 1,024.
  if (bytes.size() >= AttachmentLimits::kMaxTextBytes)
    return std::unexpected(trFile("Text files must be smaller than %1 KB.").arg(128));

  // Stateless makes a multi-byte sequence cut off at the end an error instead of a state kept for
  // a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode returns a lazy object and the conversion to QString does the work, so hasError means
  // something only after this line.
  const QString text = decoder.decode(bytes);
  if (decoder.hasError() || hasForbiddenControl(text))
    return std::unexpected(unsupportedMessage());

  FileAttachment attachment;
  attachment.name = info.fileName().toUtf8();
  // Encoded again from the decoded text, which drops a leading byte order mark; data keeps it.
  attachment.content = text.toUtf8();
  attachment.preview = ImageURL();
  attachment.data = bytes;
  attachment.mimeType = type.name().toUtf8();
  return attachment;
}
