/*
 * Converts the content blocks an agent sends into plain output text, an image, or a general
 * resource. A block is meant to go to imageOfBlock() first and, when that gives nothing, to
 * resourceOfBlock(), which always returns a resource and tells problems through its status instead
 * of failing. Both decode base64 strictly, while links to local images are read from disk after
 * checks of path, size and detected type. Nothing is kept between calls.
 */
#include "server/ai/acp/acp_content.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QString>
#include <QUrl>

namespace AI::acp {

namespace {

QString contentText(const std::string &text) { return QString::fromStdString(text); }

// Strict: any character outside the alphabet fails.
std::optional<QByteArray> decodeBase64(const std::string &encoded) {
  const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
      QByteArray::fromStdString(encoded), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded)
    return std::nullopt;
  return decoded.decoded;
}

// Accepts a file URL or a plain absolute path: "/tmp/a.png" has no scheme, is no local URL and is
// therefore used as it stands. Relative paths are refused, since they would depend on the server's
// working directory.
std::optional<ImagePart> linkedImage(const std::string &uri) {
  const QUrl url(contentText(uri));
  const QString path = url.isLocalFile() ? url.toLocalFile() : contentText(uri);
  const QFileInfo info(path);
  if (!QDir::isAbsolutePath(path) || !info.isFile() || info.size() > kMaxLinkedImageBytes)
    return std::nullopt;
  // The type comes from the file's bytes, not its name, so a text file called a.png gives no
  // image.
  const QString mimeType = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent).name();
  if (!mimeType.startsWith(QLatin1String("image/")))
    return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  // The file may have grown since it was measured.
  const QByteArray bytes = file.read(kMaxLinkedImageBytes + 1);
  if (bytes.isEmpty() || bytes.size() > kMaxLinkedImageBytes)
    return std::nullopt;
  return ImagePart{mimeType.toStdString(), bytes.toBase64().toStdString()};
}

// Backslashes count as separators; "." and ".." are no names.
std::optional<std::string> cleanName(const std::optional<std::string> &name) {
  if (!name)
    return std::nullopt;
  // Keeps only what follows the last separator: C:\dir\a.txt becomes a.txt, while "dir/" leaves
  // nothing and gives none.
  QString text = contentText(*name).replace(u'\\', u'/');
  text = text.mid(text.lastIndexOf(u'/') + 1);
  if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String(".."))
    return std::nullopt;
  return text.toStdString();
}

} // namespace

// Example: "aé" has 3 bytes. With limit 2 the byte at index 2 is a continuation byte, so end moves
// to 1, where the lead byte of "é" stands, and the result is "a". The view points into `text`,
// which must outlive it.
std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit)
    return text;
  std::size_t end = limit;
  // Back over continuation bytes, then over the lead byte of the character they belong to.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

std::optional<std::string> toolOutputText(const std::vector<ToolCallContent> &content) {
  std::string joined;
  bool any = false;
  for (const ToolCallContent &element : content) {
    std::string contribution;
    if (element.type == "content") {
      if (element.content && element.content->text)
        contribution = *element.content->text;
    } else if (element.type == "diff" && element.path) {
      contribution = *element.path + '\n' + element.newText.value_or(std::string());
    }
    // Elements that give no text are skipped before the separator is added, so they leave no blank
    // lines: "ok", an empty element and a diff of a.txt to "x" give "ok\na.txt\nx".
    if (contribution.empty())
      continue;
    if (any)
      joined += '\n';
    joined += contribution;
    any = true;
  }
  if (!any)
    return std::nullopt;
  return std::string(utf8Prefix(joined, kMaxToolOutputBytes));
}

// Links are read from disk; embedded resources and image blocks differ only in where data and type
// stand, so two pointers choose the pair and one path checks it.
std::optional<ImagePart> imageOfBlock(const ContentBlock &block) {
  if (block.type == "resource_link") {
    if (!block.uri)
      return std::nullopt;
    return linkedImage(*block.uri);
  }
  const std::optional<std::string> *data = nullptr;
  const std::optional<std::string> *mimeType = nullptr;
  if (block.type == "resource" && block.resource) {
    data = &block.resource->blob;
    mimeType = &block.resource->mimeType;
  } else if (block.type == "image") {
    data = &block.data;
    mimeType = &block.mimeType;
  } else {
    return std::nullopt;
  }
  if (!*data || !*mimeType || !mimeType->value().starts_with("image/"))
    return std::nullopt;
  const std::optional<QByteArray> bytes = decodeBase64(data->value());
  if (!bytes || bytes->isEmpty())
    return std::nullopt;
  // Encoded anew from the decoded bytes, so the image always carries regular base64.
  return ImagePart{mimeType->value(), bytes->toBase64().toStdString()};
}

// Fills name, type and address from the block, then the data, then whatever the address can still
// add. The order matters: the address steps ask whether data is already there.
ResourcePart resourceOfBlock(const ContentBlock &block) {
  ResourcePart resource;
  resource.name = block.name;
  resource.mimeType = block.mimeType;
  resource.uri = block.uri;
  std::optional<std::string> encoded;
  if (block.type == "resource" && block.resource) {
    resource.mimeType = block.resource->mimeType;
    resource.uri = block.resource->uri;
    if (block.resource->text) {
      resource.data = QByteArray::fromStdString(*block.resource->text);
      if (!resource.mimeType)
        resource.mimeType = "text/plain";
    }
    encoded = block.resource->blob;
  } else {
    encoded = block.data;
  }

  if (encoded) {
    const std::optional<QByteArray> bytes = decodeBase64(*encoded);
    if (!bytes || bytes->size() > kMaxResourceBytes)
      resource.status = 1;
    else
      resource.data = *bytes;
  }

  if (resource.uri) {
    QString text = contentText(*resource.uri);
    if (QDir::isAbsolutePath(text) && !text.contains(QLatin1String("://")))
      text = QUrl::fromLocalFile(text).toString();
    const QUrl url(text);
    resource.uri = url.toString().toStdString();
    if (!resource.name && !url.fileName().isEmpty())
      resource.name = url.fileName().toStdString();
    if (url.isLocalFile()) {
      // The type is guessed from the extension alone; the linked file is not opened.
      if (!resource.data && !resource.mimeType)
        resource.mimeType = QMimeDatabase().mimeTypeForFile(url.fileName(), QMimeDatabase::MatchExtension).name().toStdString();
    } else if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http") && !resource.data) {
      // Without data, only local files and web addresses count as links that can be followed.
      resource.status = 2;
    }
  }

  // Embedded text arrives without a size check above, so it is measured here.
  if (resource.data && resource.data->size() > kMaxResourceBytes) {
    resource.data.reset();
    resource.status = 1;
  }

  if (!resource.data && !resource.uri)
    resource.status = (block.type == "resource" || block.type == "image" || block.type == "audio") ? 1 : 2;

  resource.name = cleanName(resource.name);
  // Data needs a name to be stored under: a known type gives a suffix, such as attachment.txt for
  // text/plain, an unknown one plain "attachment".
  if (resource.data && !resource.name) {
    const QString suffix =
        resource.mimeType ? QMimeDatabase().mimeTypeForName(contentText(*resource.mimeType)).preferredSuffix() : QString();
    resource.name = suffix.isEmpty() ? std::string("attachment") : "attachment." + suffix.toStdString();
  }
  return resource;
}

} // namespace AI::acp
