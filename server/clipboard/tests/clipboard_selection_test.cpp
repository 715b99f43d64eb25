// Selections and offers: what clipboard data becomes, what the service derives from it, and the
// clipboard data made back from selections and copy requests. QMimeData objects are real ones,
// under the offscreen GUI application of the test main.
#include "server/clipboard/clipboard_selection.h"

#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

void PrintTo(const ClipboardDataOffer &offer, std::ostream *out) {
  *out << offer.mimeType.toStdString() << ": \"" << offer.data.toStdString() << '"';
}

namespace {

QByteArray encoded(const QImage &image, const char *format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes;
}

QImage testImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor(10, 120, 200));
  image.setPixelColor(0, 0, Qt::red);
  return image;
}

ClipboardDataOffer offer(const char *mimeType, const QByteArray &data) { return {QString::fromUtf8(mimeType), data}; }

ClipboardSelection selectionOf(QList<ClipboardDataOffer> offers) { return {std::move(offers), std::nullopt, false}; }

TEST(MimeDataToSelectionTest, OffersInTheirOrder) {
  const QImage image = testImage(3, 2);
  const QByteArray png = encoded(image, "PNG");
  const QByteArray jpeg = encoded(image, "JPEG");
  const QByteArray bmp = encoded(image, "BMP");
  struct Case {
    const char *name;
    std::function<void(QMimeData &)> fill;
    QList<ClipboardDataOffer> offers;
    bool passwordHint = false;
  };
  const std::vector<Case> cases = {
      {"plain text only is one UTF-8 text offer",
       [](QMimeData &data) { data.setText(QStringLiteral("héllo")); },
       {offer("text/plain;charset=utf-8", "h\xC3\xA9llo")}},
      {"PNG preferred to a JPEG listed first",
       [&](QMimeData &data) {
         data.setImageData(image);
         data.setData(QStringLiteral("image/jpeg"), jpeg);
         data.setData(QStringLiteral("image/png"), png);
       },
       {offer("image/png", png)}},
      {"else the first image format listed",
       [&](QMimeData &data) {
         data.setImageData(image);
         data.setData(QStringLiteral("image/bmp"), bmp);
         data.setData(QStringLiteral("image/tiff"), "tiff");
       },
       {offer("image/bmp", bmp)}},
      {"text, HTML and URLs in that order, then raw formats in list order",
       [](QMimeData &data) {
         data.setData(QStringLiteral("application/json"), "{}");
         data.setData(QStringLiteral("UTF8_STRING"), "native");
         data.setUrls({QUrl(QStringLiteral("https://example.com/a%20b")), QUrl(QStringLiteral("file:///tmp/x.txt"))});
         data.setHtml(QStringLiteral("<b>bold</b>"));
         data.setText(QStringLiteral("plain"));
         data.setData(QStringLiteral("-xCUSTOM"), "custom");
         data.setData(QStringLiteral("application/x-qt-windows-mime;value=\"Rich Text Format\""), "rtf");
         data.setData(QStringLiteral("text/rtf"), "rtf");
       },
       {offer("text/plain;charset=utf-8", "plain"), offer("text/html", "<b>bold</b>"),
        offer("text/uri-list", "https://example.com/a b\r\nfile:///tmp/x.txt"), offer("application/json", "{}"),
        offer("-xCUSTOM", "custom")}},
      {"only other textual formats are kept as they come, the copy is not lost",
       [](QMimeData &data) {
         data.setData(QStringLiteral("text/csv"), "a,b\n1,2");
         data.setData(QStringLiteral("application/vnd.sheet"), "cells");
         data.setData(QStringLiteral("text/tab-separated-values"), "a\tb");
       },
       {offer("text/csv", "a,b\n1,2"), offer("application/vnd.sheet", "cells"),
        offer("text/tab-separated-values", "a\tb")}},
      {"beside plain text they are not",
       [](QMimeData &data) {
         data.setData(QStringLiteral("text/csv"), "a,b");
         data.setText(QStringLiteral("a b"));
       },
       {offer("text/plain;charset=utf-8", "a b")}},
      {"password hint set, not an offer",
       [](QMimeData &data) {
         data.setText(QStringLiteral("secret"));
         data.setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
       },
       {offer("text/plain;charset=utf-8", "secret")},
       true},
      {"nothing usable gives no offers",
       [](QMimeData &data) {
         data.setData(QStringLiteral("TARGETS"), "x");
         data.setData(QStringLiteral("application/x-qt-image"), "");
       },
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QMimeData data;
    c.fill(data);
    const auto selection = mimeDataToSelection(&data);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->offers, c.offers);
    EXPECT_EQ(selection->passwordHint, c.passwordHint);
    EXPECT_FALSE(selection->source);
  }
}

TEST(MimeDataToSelectionTest, ImageObjectBecomesPng) {
  const QImage image = testImage(4, 3);
  QMimeData data;
  data.setImageData(image);
  const auto selection = mimeDataToSelection(&data);
  ASSERT_TRUE(selection);
  ASSERT_EQ(selection->offers.size(), 1);
  EXPECT_EQ(selection->offers[0].mimeType, QStringLiteral("image/png"));
  EXPECT_EQ(QImage::fromData(selection->offers[0].data, "PNG").convertToFormat(image.format()), image);

  QMimeData nullImage;
  nullImage.setImageData(QImage());
  nullImage.setText(QStringLiteral("kept"));
  const auto withoutImage = mimeDataToSelection(&nullImage);
  ASSERT_TRUE(withoutImage);
  EXPECT_EQ(withoutImage->offers, QList{offer("text/plain;charset=utf-8", "kept")});
}

TEST(MimeDataToSelectionTest, TwoUrlsAreOneUriList) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl(QStringLiteral("https://example.org/?q=1"))});
  const auto selection = mimeDataToSelection(&data);
  ASSERT_TRUE(selection);
  const auto uriList = std::ranges::find(selection->offers, QStringLiteral("text/uri-list"), &ClipboardDataOffer::mimeType);
  ASSERT_NE(uriList, selection->offers.end());
  EXPECT_EQ(uriList->data, "file:///tmp/a b.txt\r\nhttps://example.org/?q=1");
}

TEST(MimeDataToSelectionTest, NullAndConcealedDataGiveNone) {
  EXPECT_FALSE(mimeDataToSelection(nullptr));
  testsupport::LogCapture log;
  QMimeData data;
  data.setText(QStringLiteral("password"));
  data.setData(QStringLiteral("orvanta/concealed"), "1");
  EXPECT_FALSE(mimeDataToSelection(&data));
  EXPECT_EQ(log.texts(QtInfoMsg), std::vector<std::string>{"Clipboard: dropping concealed selection"});
}

TEST(KeepsRawFormatTest, NativeTextAndImageFormatsAreNotKept) {
  const std::vector<std::pair<const char *, bool>> cases = {
      {"application/json", true},
      {"chromium/x-source-url", true},
      {"-xCUSTOM", true},
      {"-XNATIVE", true},
      {"Mixed_Case", true},
      {"application/x-qt-windows-mime;value=\"HTML Format\"", false},
      {"application/x-qt-image", false},
      {"UTF8_STRING", false},
      {"TEXT", false},
      {"MULTIPLE", false},
      {"", false},
      {"text/html", false},
      {"text/_moz_htmlinfo", false},
      {"image/png", false},
      {"x-kde-passwordManagerHint", false},
  };
  for (const auto &[format, kept] : cases)
    EXPECT_EQ(keepsRawFormat(QString::fromUtf8(format)), kept) << format;
}

TEST(ClipboardOfferKindTest, KindFromTypeAndBytes) {
  using enum ClipboardOfferKind;
  struct Case {
    const char *mimeType;
    QByteArray data;
    ClipboardOfferKind kind;
  };
  const std::vector<Case> cases = {
      {"text/uri-list", "file:///tmp/a\r\nfile:///tmp/b c", File},
      {"text/uri-list", "file:///tmp/a\r\n", File},
      {"text/uri-list", "file:///tmp/a\r\nhttps://example.com/", Text},
      {"text/uri-list", "", Text},
      {"image/png", "not even an image", Image},
      {"image/svg+xml", "<svg/>", Image},
      {"text/html", "https://example.com/", Text},
      {"application/octet-stream", "https://example.com/", Unknown},
      {"text/plain;charset=utf-8", "https://example.com/a?b=c", Link},
      {"text/plain;charset=utf-8", "mailto:bob@example.com", Link},
      {"UTF8_STRING", "https://example.com/", Link},
      {"text/plain;charset=utf-8", "file:///tmp/report.pdf", File},
      {"text/plain;charset=utf-8", "hello world", Text},
      {"text/plain;charset=utf-8", "www.example.com", Text},
      // Parse as URLs in a lenient reading, but are a note and a Windows path.
      {"text/plain;charset=utf-8", "Note: call Bob", Text},
      {"text/plain;charset=utf-8", "C:\\temp\\a.txt", Text},
      {"text/plain;charset=utf-8", "C:/temp/a.txt", Text},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(clipboard::offerKind(QString::fromUtf8(c.mimeType), c.data), c.kind)
        << c.mimeType << " " << c.data.toStdString();
  }
}

TEST(PreferredMimeTypeTest, OfferThatRepresentsTheSelection) {
  const QByteArray png = encoded(testImage(2, 2), "PNG");
  struct Case {
    const char *name;
    QList<ClipboardDataOffer> offers;
    QString preferred;
  };
  const std::vector<Case> cases = {
      {"file list first",
       {offer("text/plain;charset=utf-8", "a"), offer("text/uri-list", "file:///tmp/a")},
       "text/uri-list"},
      {"a web URI list is not a file list",
       {offer("text/plain;charset=utf-8", "a"), offer("text/uri-list", "https://example.com/")},
       "text/plain;charset=utf-8"},
      {"text before an image", {offer("image/png", png), offer("text/plain;charset=utf-8", "caption")}, "text/plain;charset=utf-8"},
      {"an image before a web address",
       {offer("image/png", png), offer("text/plain;charset=utf-8", " https://example.com/cat.png\n")},
       "image/png"},
      {"a note is no web address",
       {offer("image/png", png), offer("text/plain;charset=utf-8", "Note: call Bob")},
       "text/plain;charset=utf-8"},
      {"a drive path is no web address",
       {offer("image/png", png), offer("text/plain;charset=utf-8", "C:\\pictures\\cat.png")},
       "text/plain;charset=utf-8"},
      {"image before HTML", {offer("text/html", "<img>"), offer("image/png", png)}, "image/png"},
      {"UTF-8 text before other text types",
       {offer("text/plain", "raw"), offer("text/plain;charset=utf-8", "utf8")},
       "text/plain;charset=utf-8"},
      {"HTML before other formats", {offer("application/x-foo", "a"), offer("text/html", "<p>")}, "text/html"},
      {"first with data, not Firefox's HTML context",
       {offer("text/_moz_htmlcontext", "c"), offer("text/plain;charset=utf-8", ""), offer("application/x-foo", "a")},
       "application/x-foo"},
      {"nothing with data: the first offer", {offer("text/_moz_htmlinfo", ""), offer("application/x-foo", "")}, "text/_moz_htmlinfo"},
      {"no offers", {}, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(clipboard::preferredMimeType(selectionOf(c.offers)), c.preferred) << c.name;
}

TEST(TextPreviewTest, PreviewByKind) {
  using enum ClipboardOfferKind;
  // A 640x480 PNG cut off two bytes into its image data.
  const QByteArray png = encoded(testImage(640, 480), "PNG");
  const QByteArray pngHeader = png.left(png.indexOf("IDAT") + 6);
  const QByteArray long49 = QByteArray(49, 'a');
  struct Case {
    ClipboardOfferKind kind;
    QByteArray data;
    QString preview;
  };
  const std::vector<Case> cases = {
      {Unknown, "whatever", "Unknown"},
      {Image, pngHeader, "Image (640x480)"},
      {Image, "not an image", "Image"},
      {Text, "  hello \n\t world  \r\n", "hello world"},
      {Link, "https://example.com/" + QByteArray(60, 'x'), "https://example.com/" + QString(30, u'x')},
      {File, "file:///tmp/a.txt", "file:///tmp/a.txt"},
      // 50 bytes end inside "é": its first byte alone reads as U+FFFD.
      {Text, long49 + "\xC3\xA9tait", QString::fromLatin1(long49) + QChar::ReplacementCharacter},
  };
  for (const Case &c : cases)
    EXPECT_EQ(clipboard::textPreview(c.kind, c.data), c.preview) << c.data.left(40).toStdString();
}

TEST(UrlHostTest, HostOfWebLinksOnly) {
  using enum ClipboardOfferKind;
  struct Case {
    ClipboardOfferKind kind;
    QByteArray data;
    std::optional<QString> host;
  };
  const std::vector<Case> cases = {
      {Link, "https://Docs.Example.com/a/b?c", QStringLiteral("docs.example.com")},
      {Link, "http://127.0.0.1:8080/", QStringLiteral("127.0.0.1")},
      {Link, "ftp://files.example.org/", std::nullopt},
      {Link, "mailto:bob@example.com", std::nullopt},
      {Text, "https://example.com/", std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(clipboard::urlHost(c.kind, c.data), c.host) << c.data.toStdString();
}

TEST(SelectionHashTest, LowerCaseHexMd5) {
  EXPECT_EQ(clipboard::md5Hex(""), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_EQ(clipboard::md5Hex("hello"), QStringLiteral("5d41402abc4b2a76b9719d911017c592"));
}

TEST(SelectionToMimeDataTest, HtmlOnlyGetsPlainTextWithoutObjects) {
  const auto data = selectionToMimeData(
      selectionOf({offer("text/html", "<p>Hello <img src=\"x.png\"> world</p><p><img src=\"y.png\"></p>")}));
  EXPECT_EQ(data->html(), QStringLiteral("<p>Hello <img src=\"x.png\"> world</p><p><img src=\"y.png\"></p>"));
  EXPECT_TRUE(data->hasText());
  EXPECT_EQ(data->text(), QStringLiteral("Hello  world"));

  const auto imageOnly = selectionToMimeData(selectionOf({offer("text/html", "<p><img src=\"x.png\"></p>")}));
  EXPECT_FALSE(imageOnly->hasFormat(QStringLiteral("text/plain")));
}

TEST(SelectionToMimeDataTest, FirstNonEmptyOfferOfEachFormat) {
  const auto data = selectionToMimeData(selectionOf({offer("text/plain;charset=utf-8", "first"),
                                                     offer("text/plain;charset=utf-8", "second"),
                                                     offer("application/x-empty", ""), offer("application/json", "[]")}));
  EXPECT_EQ(data->formats(),
            (QStringList{"text/plain;charset=utf-8", "application/json", "text/plain"}));
  EXPECT_EQ(data->data(QStringLiteral("text/plain;charset=utf-8")), "first");
  EXPECT_EQ(data->data(QStringLiteral("text/plain")), "first");

  // A plain text of its own is kept as it is.
  const auto raw = selectionToMimeData(
      selectionOf({offer("text/plain", "raw"), offer("text/plain;charset=utf-8", "utf8"), offer("text/html", "<p>h")}));
  EXPECT_EQ(raw->data(QStringLiteral("text/plain")), "raw");

  EXPECT_TRUE(selectionToMimeData(selectionOf({offer("application/json", "[]")}))->formats() ==
              QStringList{"application/json"});
}

TEST(ContentToMimeDataTest, EachAlternative) {
  const auto path = contentToMimeData(ClipboardFilePath{QStringLiteral("/tmp/a b.txt")});
  ASSERT_TRUE(path);
  EXPECT_EQ(path->urls(), QList{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"))});

  const QList<QUrl> urls = {QUrl(QStringLiteral("https://example.com/")), QUrl(QStringLiteral("file:///tmp/x"))};
  const auto list = contentToMimeData(ClipboardUrlList{urls});
  ASSERT_TRUE(list);
  EXPECT_EQ(list->urls(), urls);

  const auto text = contentToMimeData(ClipboardText{QStringLiteral("plain")});
  ASSERT_TRUE(text);
  EXPECT_EQ(text->formats(), QStringList{"text/plain"});
  EXPECT_EQ(text->text(), QStringLiteral("plain"));

  const auto htmlOnly = contentToMimeData(ClipboardHtml{QStringLiteral("<b>x</b>"), std::nullopt});
  ASSERT_TRUE(htmlOnly);
  EXPECT_EQ(htmlOnly->html(), QStringLiteral("<b>x</b>"));
  EXPECT_FALSE(htmlOnly->hasFormat(QStringLiteral("text/plain")));

  const auto html = contentToMimeData(ClipboardHtml{QStringLiteral("<b>x</b>"), QStringLiteral("x")});
  ASSERT_TRUE(html);
  EXPECT_EQ(html->html(), QStringLiteral("<b>x</b>"));
  EXPECT_EQ(html->text(), QStringLiteral("x"));

  EXPECT_FALSE(contentToMimeData(ClipboardContent{}));
  EXPECT_FALSE(contentToMimeData(ClipboardSelectionId{QStringLiteral("5f0c7d8e-0000-4000-8000-000000000000")}));
  EXPECT_FALSE(contentToMimeData(selectionOf({offer("text/plain;charset=utf-8", "x")})));
}

class RecordSender : public QObject {
  Q_OBJECT
signals:
  void selection(const ClipboardSelection &selection);
  void page(const ClipboardHistoryPage &page);
};

TEST(ClipboardMetaTypesTest, RecordsCrossThreadsThroughQueuedSignals) {
  registerClipboardMetaTypes();
  const ClipboardSelection sent{{offer("text/plain;charset=utf-8", "hi"), offer("image/png", QByteArray(3, '\0'))},
                                QStringLiteral("org.example.editor"),
                                true};
  ClipboardHistoryEntry entry;
  entry.id = QStringLiteral("8d1a2f9e-3c4b-4d5e-9f60-718293a4b5c6");
  entry.mimeType = QStringLiteral("text/plain;charset=utf-8");
  entry.textPreview = QStringLiteral("hi");
  entry.pinnedAt = 1700000000;
  entry.keywords = QStringLiteral("greeting");
  entry.md5sum = clipboard::md5Hex("hi");
  entry.updatedAt = 1700000100;
  entry.size = 2;
  entry.kind = ClipboardOfferKind::Text;
  entry.urlHost = QStringLiteral("example.com");
  entry.encryption = ClipboardEncryptionType::Encrypted;
  const ClipboardHistoryPage sentPage{41, 2, 3, {entry, ClipboardHistoryEntry{}}};

  RecordSender sender;
  QObject receiver;
  std::optional<ClipboardSelection> received;
  std::optional<ClipboardHistoryPage> receivedPage;
  QObject::connect(&sender, &RecordSender::selection, &receiver,
                   [&](const ClipboardSelection &selection) { received = selection; }, Qt::QueuedConnection);
  QObject::connect(&sender, &RecordSender::page, &receiver,
                   [&](const ClipboardHistoryPage &page) { receivedPage = page; }, Qt::QueuedConnection);
  std::unique_ptr<QThread> thread(QThread::create([&] {
    emit sender.selection(sent);
    emit sender.page(sentPage);
  }));
  thread->start();
  ASSERT_TRUE(testsupport::waitUntil([&] { return received && receivedPage; }));
  thread->wait();
  EXPECT_EQ(*received, sent);
  EXPECT_EQ(*receivedPage, sentPage);
}

} // namespace

#include "clipboard_selection_test.moc"
