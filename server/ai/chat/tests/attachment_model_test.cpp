// Reading attachments and the pending attachments of a message: the limits and the messages they
// give, text checks, picture preparation with thumbnails and orientation, the item list with its
// ids, and pasting from Qt's clipboard on the test platform.
#include "server/ai/chat/attachment_model.h"

#include "tests/support/temp_profile.h"
#include "tests/support/test_images.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testsupport::TempProfile;

// Checks how files and pictures become attachments, first through readFileAttachment() and
// prepareImageAttachment() directly, then through AttachmentModel, which keeps the pending ones of
// a message. The model lists an item at once and fills it in later, so tests wait with settled()
// before they look at contents or errors, and skip the wait where the loading state is itself the
// subject. A refused file shows in one of two places: the model's own error when the item limit
// stops it, or the error of the item when its content is the reason. AttachmentFolder supplies the
// files from a temporary profile.
struct AttachmentFolder {
  QString write(const QString &name, const QByteArray &bytes) const {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // A file of `size` bytes, written sparsely where it is large.
  QString sized(const QString &name, qint64 size, char fill = 'a') const {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Growing the file leaves a gap that reads as NUL bytes, and `fill` is ignored. That suits
    // only tests of the size limits: almost.txt, with 52,428,799 NULs, is expected to be refused
    // as too large a text, so the text limit has to be applied before the check for control
    // characters.
    if (size > 1'000'000) {
      EXPECT_TRUE(file.resize(size));
    } else {
      file.write(QByteArray(size, fill));
    }
    return path;
  }

  // Declared before `dir`, whose initialiser calls profile.root().
  TempProfile profile;
  QDir dir{profile.root()};
};

// Success becomes a text as well, so that accepted and refused files fit in one table. error() is
// read only when there is no value.
QString failure(const QString &path) {
  const auto read = readFileAttachment(path);
  return read ? QStringLiteral("(accepted)") : read.error();
}

// True at once for an empty model or one whose reads have ended, whether or not they succeeded.
// Callers assert on it, because entries read after a failed wait could still be loading.
bool settled(const AttachmentModel &model) {
  return testsupport::waitUntil([&] {
    return std::ranges::none_of(model.entries(), [](const AttachmentModel::Item &item) { return item.loading; });
  });
}

// The format is named, so bytes of another format give a null image and fail the size comparisons.
QImage decodedPng(const QByteArray &png) { return QImage::fromData(png, "PNG"); }

// The preview's name is a data URI, and the base64 text starts after the first comma. Without a
// comma indexOf() gives -1, and mid(0) then takes the whole text.
QImage previewImage(const ImageURL &preview) {
  const QString text = preview.name();
  const qsizetype comma = text.indexOf(u',');
  return decodedPng(QByteArray::fromBase64(text.mid(comma + 1).toLatin1()));
}

TEST(ReadFileAttachment, LimitsAndChecksGiveTheirMessages) {
  AttachmentFolder f;
  // The limits are exclusive and count in steps of 1024, though the messages say MB and KB: 50 ×
  // 1024 × 1024 = 52,428,800 bytes is refused, and so is a text of 128 × 1024 = 131,072, while
  // 131,071 passes.
  const QString tooLarge = QStringLiteral("Files must be smaller than 50 MB.");
  const QString textTooLarge = QStringLiteral("Text files must be smaller than 128 KB.");
  const QString unsupported = QStringLiteral("Only images and UTF-8 text files are supported.");
  const QString notAFile = QStringLiteral("Choose an image or a text file.");
  // Opening a FIFO that has no writer blocks, so the reader has to turn it away by its type before
  // opening it. Otherwise this test would hang rather than fail.
  ASSERT_EQ(::mkfifo(QFile::encodeName(f.dir.filePath("pipe.txt")).constData(), 0600), 0);
  f.dir.mkdir(QStringLiteral("folder"));

  struct Case {
    const char *name;
    QString path;
    QString expected;
  };
  // Several rows depend on how their bytes are spelled. The NUL row passes its length, since the
  // text would otherwise end at the NUL. The C1 row is valid UTF-8 for U+0085, so it is refused as
  // a control character and not for its encoding; its literal is split because `b` would be read
  // as another hex digit. The broken PNG starts with a real signature, so it is taken for an image
  // and fails in decoding, with a message of its own.
  const std::vector<Case> cases{
      {"50 MiB exactly", f.sized("big.txt", 52'428'800), tooLarge},
      {"one byte less passes the size check", f.sized("almost.txt", 52'428'799), textTooLarge},
      {"text of 128 KiB", f.sized("text.txt", 131'072), textTooLarge},
      {"text one byte less", f.sized("fits.txt", 131'071), QStringLiteral("(accepted)")},
      {"tab, CR and LF", f.write("ok.txt", "a\tb\r\nc\n"), QStringLiteral("(accepted)")},
      {"a NUL", f.write("nul.txt", QByteArray("a\0b", 3)), unsupported},
      {"a form feed", f.write("ff.txt", "a\fb"), unsupported},
      {"a C1 control", f.write("c1.txt", "a\xc2\x85" "b"), unsupported},
      {"invalid UTF-8", f.write("latin1.txt", "caf\xe9"), unsupported},
      {"cut UTF-8 at the end", f.write("cut.txt", "caf\xc3"), unsupported},
      {"a PDF", f.write("doc.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n"), unsupported},
      {"a directory", f.dir.filePath("folder"), notAFile},
      {"a FIFO", f.dir.filePath("pipe.txt"), notAFile},
      {"a missing file", f.dir.filePath("missing.txt"), notAFile},
      {"an undecodable image", f.write("broken.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'z')),
       QStringLiteral("This image could not be read.")},
  };
  for (const Case &c : cases)
    EXPECT_EQ(failure(c.path), c.expected) << c.name;

  // The mark is three bytes long, so `data` has 11 bytes and `content` the 8 of the JSON text.
  const auto text = readFileAttachment(f.write("bom.json", "\xef\xbb\xbf{\"a\": 1}"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->name, "bom.json");
  EXPECT_EQ(std::get<QByteArray>(text->content), "{\"a\": 1}") << "the byte-order mark is dropped";
  EXPECT_EQ(text->data, "\xef\xbb\xbf{\"a\": 1}");
  EXPECT_EQ(text->mimeType, "application/json");
  EXPECT_FALSE(text->preview.isValid());
}

TEST(ReadFileAttachment, PicturesAreScaledToFitWithAThumbnailAndTheirOrientation) {
  AttachmentFolder f;
  // The longer side is brought to 2048 and the other follows: 4000 × 1000 times 0.512 is 2048 ×
  // 512. The thumbnail's longer side is 256, which gives 256 × 64.
  const QString wide = f.write("wide.png", testsupport::pngBytes(QSize(4000, 1000), Qt::blue));
  const auto read = readFileAttachment(wide);
  // The message is built only when the assertion fails, so error() is not called on a result that
  // holds a value.
  ASSERT_TRUE(read) << read.error().toStdString();
  const auto &image = std::get<AttachmentImage>(read->content);
  EXPECT_EQ(image.mimeType, "image/png");
  const QByteArray png = QByteArray::fromBase64(image.base64);
  // The size counts the PNG's bytes, not the longer base64 text.
  EXPECT_EQ(image.byteSize, png.size());
  EXPECT_EQ(decodedPng(png).size(), QSize(2048, 512));
  EXPECT_EQ(previewImage(read->preview).size(), QSize(256, 64));
  EXPECT_EQ(read->mimeType, "image/png");
  EXPECT_EQ(read->data, testsupport::pngBytes(QSize(4000, 1000), Qt::blue)) << "the file's own bytes";

  // A landscape JPEG whose EXIF orientation (6) says it is turned a quarter: the prepared picture
  // stands upright.
  QByteArray jpeg;
  {
    // The inner block closes the buffer before `jpeg` is changed below.
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage landscape(400, 100, QImage::Format_RGB32);
    landscape.fill(Qt::green);
    ASSERT_TRUE(landscape.save(&buffer, "JPEG"));
  }
  // The length is given because the bytes contain NULs, at the first of which the constructor
  // would otherwise stop.
  const QByteArray exif("\xff\xe1\x00\x22"
                        "Exif\x00\x00"
                        "II\x2a\x00\x08\x00\x00\x00"
                        "\x01\x00"
                        "\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00"
                        "\x00\x00\x00\x00",
                        36);
  // Offset 2 is just behind the start-of-image marker, where a JPEG carries its application
  // segments.
  jpeg.insert(2, exif);
  {
    // Tests the fixture itself, so that a segment Qt does not recognise is reported here and not
    // as a fault in the reading.
    QBuffer check(&jpeg);
    check.open(QIODevice::ReadOnly);
    QImageReader reader(&check);
    ASSERT_EQ(reader.transformation(), QImageIOHandler::TransformationRotate90) << "the fixture carries EXIF";
  }
  const auto turned = readFileAttachment(f.write("turned.jpg", jpeg));
  ASSERT_TRUE(turned);
  // Both sides are below 2048, so only the turn changes the size: 400 × 100 becomes 100 × 400.
  EXPECT_EQ(decodedPng(QByteArray::fromBase64(std::get<AttachmentImage>(turned->content).base64)).size(),
            QSize(100, 400));
  // The type describes the file's own bytes, which stay JPEG, although the prepared picture is a
  // PNG.
  EXPECT_EQ(turned->mimeType, "image/jpeg");

  EXPECT_EQ(prepareImageAttachment(QImage(), "x.png").error(), "This image could not be read.");
  // The thumbnail grows by a factor of eight here, from 32 × 16 to 256 × 128, unlike the prepared
  // picture, which was not enlarged above.
  const auto small = prepareImageAttachment(QImage(QSize(32, 16), QImage::Format_ARGB32), "small.png");
  ASSERT_TRUE(small);
  EXPECT_EQ(previewImage(small->preview).size(), QSize(256, 128)) << "small pictures are scaled up for the card";
}

TEST(AttachmentModel, ItemLimitDuplicatesAndTheTextTotal) {
  AttachmentFolder f;
  AttachmentModel model;
  QStringList ten;
  for (int i = 0; i < 10; ++i)
    ten.push_back(f.write(QStringLiteral("f%1.txt").arg(i), "text"));
  // Ten paths in one call: eight are taken and the others refused. The count is right before any
  // wait, so items that are still loading count towards the limit.
  model.addFiles(ten);
  EXPECT_EQ(model.count(), 8);
  EXPECT_EQ(model.error(), "You can attach up to 8 files per message.");
  ASSERT_TRUE(settled(model));
  // Removing an item also clears the message about the limit, as there is room again.
  model.remove(model.entries().front().id);
  EXPECT_EQ(model.error(), QString());

  // Relative paths of the same file, resolved against the working folder.
  AttachmentModel same;
  // The working folder belongs to the whole process, so it is put back straight after the call,
  // before the expectation.
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(f.dir.path()));
  // The folder has to exist for `sub/../f0.txt` to lead anywhere on the file system.
  f.dir.mkdir(QStringLiteral("sub"));
  same.addFiles({QStringLiteral("f0.txt"), QStringLiteral("./f0.txt"), QStringLiteral("sub/../f0.txt")});
  QDir::setCurrent(previous);
  EXPECT_EQ(same.count(), 1);

  AttachmentModel totals;
  totals.addFiles({f.sized("half.txt", 65'536, 'h')});
  // The first size has to be known before the second file is judged, hence a wait after each
  // addition.
  ASSERT_TRUE(settled(totals));
  totals.addFiles({f.sized("other-half.txt", 65'536, 'o')});
  ASSERT_TRUE(settled(totals));
  // Unlike a file beyond the item limit, a text that breaks the total stays in the list and
  // carries the error itself: 65,536 + 65,536 = 131,072 reaches the limit.
  ASSERT_EQ(totals.count(), 2);
  EXPECT_EQ(totals.entries()[1].error, "Text attachments must total less than 128 KB per message.");
  EXPECT_FALSE(totals.ready()) << "a failed item blocks sending until it is removed";
  totals.remove(totals.entries()[1].id);
  // One byte less is enough: 65,536 + 65,535 = 131,071. The failed text was removed first, so it
  // no longer holds up ready().
  totals.addFiles({f.sized("just-below.txt", 65'535, 'j')});
  ASSERT_TRUE(settled(totals));
  EXPECT_EQ(totals.entries()[1].error, QString());
  EXPECT_TRUE(totals.ready());
}

TEST(AttachmentModel, ItemsReadyStateAndTakingTheContents) {
  AttachmentFolder f;
  AttachmentModel model;
  EXPECT_TRUE(model.ready()) << "an empty model is ready";
  model.addFiles({f.write("notes.txt", QByteArray(1536, 'n'))});
  // Checked before events run, while the read cannot have been delivered yet.
  EXPECT_FALSE(model.ready());
  // Taking the contents too early gives nothing and leaves the list as it was, so the pending item
  // is not lost.
  EXPECT_TRUE(model.takeContents().empty()) << "an item is still loading";
  EXPECT_EQ(model.count(), 1);
  ASSERT_TRUE(settled(model));
  model.addFiles({f.write("pic.png", testsupport::pngBytes(8))});
  ASSERT_TRUE(settled(model));
  EXPECT_TRUE(model.ready());
  EXPECT_TRUE(model.hasImages());

  // The size text follows the default locale. The C locale fixes the decimal point, so 1536 / 1024
  // reads "1.50 KiB" on any machine, and the default is set to the system's again as soon as the
  // items are built.
  QLocale::setDefault(QLocale::c());
  const QVariantList items = model.items();
  QLocale::setDefault(QLocale::system());
  const QVariantMap text = items[0].toMap();
  EXPECT_EQ(text.value("id").toInt(), 0);
  EXPECT_EQ(text.value("name").toString(), "notes.txt");
  EXPECT_FALSE(text.value("loading").toBool());
  EXPECT_EQ(text.value("detail").toString(), "1.50 KiB");
  // A text has no thumbnail, so its card shows a file icon; the picture below shows its thumbnail
  // as a data URI.
  EXPECT_EQ(text.value("preview").value<ImageUrl>().url().type(), ImageURL::Type::FileIcon);
  EXPECT_TRUE(text.value("content").value<AttachmentContent>().valid());
  EXPECT_EQ(items[1].toMap().value("preview").value<ImageUrl>().url().type(), ImageURL::Type::DataUri);

  const std::vector<AttachmentContent> contents = model.takeContents();
  ASSERT_EQ(contents.size(), 2u);
  EXPECT_EQ(contents[0].path(), f.dir.filePath("notes.txt"));
  EXPECT_EQ(model.count(), 0);

  // Ids keep growing across clear and takeContents; a removed item's late read is dropped.
  model.addFiles({f.write("a.txt", "a")});
  // Clears the list while a.txt is still being read, so that its result arrives for an item that
  // is gone.
  model.clear();
  model.addFiles({f.write("b.txt", "b")});
  // notes.txt had 0, pic.png 1 and a.txt 2, so b.txt gets 3. Starting again at 0 would let a late
  // read find the wrong item.
  EXPECT_EQ(model.entries().front().id, 3);
  model.remove(3);
  // An item that must not come back gives nothing to wait for, so the test allows a fixed time for
  // the late reads.
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(model.count(), 0);
}

TEST(AttachmentModel, PastingFilesAndImagesFromTheClipboard) {
  AttachmentFolder f;
  QClipboard *clipboard = QGuiApplication::clipboard();
  AttachmentModel model;

  clipboard->setText(QStringLiteral("just words"));
  // False means that the clipboard held nothing to attach and the list is unchanged.
  EXPECT_FALSE(model.paste());
  EXPECT_EQ(model.count(), 0);

  // The clipboard takes ownership of the object, so it is not deleted here, and each paste needs a
  // new one.
  auto *files = new QMimeData;
  files->setUrls({QUrl::fromLocalFile(f.write("pasted.txt", "from the clipboard"))});
  clipboard->setMimeData(files);
  EXPECT_TRUE(model.paste());
  ASSERT_EQ(model.count(), 1);
  EXPECT_EQ(model.entries()[0].name, "pasted.txt");

  const QByteArray png = testsupport::pngBytes(QSize(4096, 512), Qt::red);
  auto *picture = new QMimeData;
  // The unusable bitmap is offered first. Picking the first image format would fail to decode, so
  // the check on the image below shows that the PNG was chosen.
  picture->setData(QStringLiteral("image/bmp"), QByteArray("not used"));
  picture->setData(QStringLiteral("image/png"), png);
  clipboard->setMimeData(picture);
  EXPECT_TRUE(model.paste());
  ASSERT_TRUE(settled(model));
  ASSERT_EQ(model.count(), 2);
  const AttachmentModel::Item &pasted = model.entries()[1];
  EXPECT_EQ(pasted.name, "Pasted image.png");
  EXPECT_EQ(pasted.path, std::nullopt);
  ASSERT_TRUE(pasted.content.image()) << pasted.error.toStdString();
  // The bytes are kept as they were offered, while the prepared picture is halved from 4096 × 512
  // to 2048 × 256.
  EXPECT_EQ(pasted.content.file()->data, png);
  EXPECT_EQ(pasted.content.file()->mimeType, "image/png");
  EXPECT_EQ(decodedPng(QByteArray::fromBase64(std::get<AttachmentImage>(pasted.content.file()->content).base64)).size(),
            QSize(2048, 256));

  // A decoded picture only (no image bytes offered).
  auto *decoded = new QMimeData;
  QImage square(64, 64, QImage::Format_ARGB32);
  square.fill(Qt::yellow);
  // Sets a decoded image without encoded bytes of any type, so the model has to encode it itself.
  decoded->setImageData(square);
  clipboard->setMimeData(decoded);
  EXPECT_TRUE(model.paste());
  ASSERT_TRUE(settled(model));
  EXPECT_TRUE(model.entries()[2].content.image());

  AttachmentModel full;
  QStringList eight;
  for (int i = 0; i < 8; ++i)
    eight.push_back(f.write(QStringLiteral("e%1.txt").arg(i), "e"));
  // No wait is needed: the items fill the limit while they are still loading.
  full.addFiles(eight);
  auto *again = new QMimeData;
  again->setData(QStringLiteral("image/png"), png);
  clipboard->setMimeData(again);
  EXPECT_TRUE(full.paste()) << "the paste is taken, though refused";
  EXPECT_EQ(full.count(), 8);
  EXPECT_EQ(full.error(), "You can attach up to 8 files per message.");
  // The clipboard is shared by the whole process, so its content would otherwise reach later
  // tests.
  clipboard->clear();
}

} // namespace
