// What agent output blocks and tool call content become: images, resources and tool output text.
#include "server/ai/acp/acp_content.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>

namespace acp = AI::acp;

namespace {

std::string base64(const QByteArray &bytes) { return bytes.toBase64().toStdString(); }

QByteArray pngBytes(qsizetype size) {
  QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  bytes.resize(size, '\0');
  return bytes;
}

class AcpContentTest : public ::testing::Test {
protected:
  QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  static std::string fileUrl(const QString &path) { return QUrl::fromLocalFile(path).toString().toStdString(); }

  QTemporaryDir folder;
};

TEST_F(AcpContentTest, ImageBlocks) {
  const QByteArray png = pngBytes(64);
  const auto image = acp::imageOfBlock({.type = "image", .data = base64(png), .mimeType = "image/png"});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->mimeType, "image/png");
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(image->data)), png);
  EXPECT_FALSE(image->path);

  const auto embedded = acp::imageOfBlock(
      {.type = "resource", .resource = acp::ResourceContents{.mimeType = "image/gif", .blob = base64("GIF89a")}});
  ASSERT_TRUE(embedded);
  EXPECT_EQ(embedded->mimeType, "image/gif");

  for (const acp::ContentBlock &notImage : {
           acp::ContentBlock{.type = "image", .data = "not base64!", .mimeType = "image/png"},
           acp::ContentBlock{.type = "image", .data = "", .mimeType = "image/png"},
           acp::ContentBlock{.type = "image", .data = base64(png), .mimeType = "text/plain"},
           acp::ContentBlock{.type = "image", .data = base64(png)},
           acp::ContentBlock{.type = "text", .text = "hi"},
       })
    EXPECT_FALSE(acp::imageOfBlock(notImage));

  const AI::ResourcePart broken =
      acp::resourceOfBlock({.type = "image", .data = "not base64!", .mimeType = "image/png"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_FALSE(broken.data);
  EXPECT_EQ(broken.id, "");
}

TEST_F(AcpContentTest, LinkedFiles) {
  const QString png = writeFile(QStringLiteral("shot.png"), pngBytes(1000));
  const auto image = acp::imageOfBlock({.type = "resource_link", .uri = fileUrl(png)});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->mimeType, "image/png");
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(image->data)).size(), 1000);
  EXPECT_TRUE(acp::imageOfBlock({.type = "resource_link", .uri = png.toStdString()})) << "a plain absolute path";

  const QString notes = writeFile(QStringLiteral("notes.txt"), "plain words\n");
  const acp::ContentBlock textLink{.type = "resource_link", .uri = fileUrl(notes)};
  EXPECT_FALSE(acp::imageOfBlock(textLink));
  const AI::ResourcePart resource = acp::resourceOfBlock(textLink);
  EXPECT_EQ(resource.status, 0);
  EXPECT_EQ(resource.name, "notes.txt");
  EXPECT_EQ(resource.mimeType, "text/plain");
  EXPECT_EQ(resource.uri, fileUrl(notes));
  EXPECT_FALSE(resource.data);

  // Named like an image, but not one; missing; empty; relative; a folder.
  const QString fake = writeFile(QStringLiteral("fake.png"), "hello");
  const QString empty = writeFile(QStringLiteral("empty.png"), {});
  for (const std::string &uri : {fileUrl(fake), fileUrl(folder.filePath(QStringLiteral("gone.png"))), fileUrl(empty),
                                 std::string("shot.png"), fileUrl(folder.path())})
    EXPECT_FALSE(acp::imageOfBlock({.type = "resource_link", .uri = uri})) << uri;

  const AI::ResourcePart remote = acp::resourceOfBlock({.type = "resource_link", .uri = "ftp://host/file.bin"});
  EXPECT_EQ(remote.status, 2);
  EXPECT_EQ(remote.name, "file.bin");
  EXPECT_EQ(acp::resourceOfBlock({.type = "resource_link", .uri = "https://host/page"}).status, 0);
}

TEST_F(AcpContentTest, EmbeddedResourcesAndNames) {
  const AI::ResourcePart text = acp::resourceOfBlock(
      {.type = "resource", .resource = acp::ResourceContents{.text = "hello", .uri = "file:///tmp/readme"}});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.data, QByteArray("hello"));
  EXPECT_EQ(text.mimeType, "text/plain");
  EXPECT_EQ(text.name, "readme");

  const AI::ResourcePart windowsName = acp::resourceOfBlock(
      {.type = "audio", .data = base64("abc"), .mimeType = "audio/wav", .name = R"(C:\Users\me\clip.wav)"});
  EXPECT_EQ(windowsName.name, "clip.wav");
  EXPECT_EQ(windowsName.data, QByteArray("abc"));

  const AI::ResourcePart dotted =
      acp::resourceOfBlock({.type = "audio", .data = base64("abc"), .mimeType = "audio/x-wav", .name = ".."});
  EXPECT_EQ(dotted.name, "attachment.wav");
  const AI::ResourcePart unknownType =
      acp::resourceOfBlock({.type = "audio", .data = base64("abc"), .name = "."});
  EXPECT_EQ(unknownType.name, "attachment");

  // Nothing at all: the kinds that carry content are missing it, others are unreachable links.
  EXPECT_EQ(acp::resourceOfBlock({.type = "resource", .resource = acp::ResourceContents{}}).status, 1);
  EXPECT_EQ(acp::resourceOfBlock({.type = "audio"}).status, 1);
  EXPECT_EQ(acp::resourceOfBlock({.type = "resource_link"}).status, 2);
  EXPECT_FALSE(acp::resourceOfBlock({.type = "audio"}).name) << "no data, no invented name";
}

TEST(AcpToolOutput, TextDiffsAndTheSizeLimit) {
  const std::vector<acp::ToolCallContent> content{
      {.type = "content", .content = acp::ContentBlock{.type = "text", .text = "ran it"}},
      {.type = "diff", .path = "/src/a.cpp", .newText = "int x;"},
      {.type = "diff", .newText = "no path"},
      {.type = "terminal"},
      {.type = "content", .content = acp::ContentBlock{.type = "text", .text = ""}},
  };
  EXPECT_EQ(acp::toolOutputText(content), "ran it\n/src/a.cpp\nint x;");
  EXPECT_EQ(acp::toolOutputText({{.type = "diff", .path = "/new"}}), "/new\n");
  EXPECT_FALSE(acp::toolOutputText({{.type = "terminal"}}));
  EXPECT_FALSE(acp::toolOutputText({}));

  const std::string ascii(20000, 'a');
  EXPECT_EQ(acp::toolOutputText({{.type = "content", .content = acp::ContentBlock{.text = ascii}}})->size(), 16384U);

  // "é" is two bytes: one straddling the limit is left out whole.
  const std::string accented = std::string(16383, 'a') + "\xC3\xA9" + "tail";
  EXPECT_EQ(acp::utf8Prefix(accented, 16384), std::string(16383, 'a'));
  const std::string euro = std::string(16382, 'a') + "\xE2\x82\xAC";
  EXPECT_EQ(acp::utf8Prefix(euro, 16384), std::string(16382, 'a'));
  EXPECT_EQ(acp::utf8Prefix(euro, 16385), euro);
  EXPECT_EQ(acp::utf8Prefix("short", 16384), "short");
}

} // namespace
