// The Windows clipboard server on the stand-in: what it captures from Qt's clipboard, which
// exclusion formats drop a change, which source it names, and how it marks concealed writes.
#include "server/platform/windows/windows_clipboard_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include "win32/clipboard_owner.h"
#include "win32/process.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace {

using testsupport::LogCapture;

HWND fakeWindow(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

class WindowsClipboardServerTest : public testing::Test {
protected:
  void SetUp() override {
    win32sim::resetWindowOwnership();
    QGuiApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    ASSERT_TRUE(server.start());
    QObject::connect(&server, &AbstractClipboardServer::selectionAdded,
                     [this](const ClipboardSelection &selection) { emitted.push_back(selection); });
  }
  void TearDown() override {
    server.stop();
    win32sim::resetWindowOwnership();
    win32sim::setProcessAppUserModelId(DWORD(::getpid()), std::nullopt);
  }

  // Puts text plus extra formats on the clipboard and lets the change arrive.
  void copy(const QList<std::pair<QString, QByteArray>> &extra, const QString &text = QStringLiteral("hello")) {
    auto *data = new QMimeData;
    data->setText(text);
    for (const auto &[format, bytes] : extra)
      data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    QCoreApplication::processEvents();
  }

  WindowsClipboardServer server;
  std::vector<ClipboardSelection> emitted;
};

TEST_F(WindowsClipboardServerTest, ExclusionFormatsDecideWhatIsCaptured) {
  const QString history = WindowsClipboardServer::formatMimeType(WindowsClipboardServer::kCanIncludeInHistory);
  struct Case {
    const char *name;
    QList<std::pair<QString, QByteArray>> extra;
    bool captured;
    const char *info; // the line that explains a drop
  };
  const QList<Case> cases = {
      {"plain", {}, true, nullptr},
      {"excluded from monitoring",
       {{WindowsClipboardServer::formatMimeType(WindowsClipboardServer::kExcludeFromMonitor), QByteArray(4, '\0')}},
       false,
       "Windows: dropping selection excluded from monitoring"},
      {"viewer ignore",
       {{WindowsClipboardServer::formatMimeType(WindowsClipboardServer::kViewerIgnore), QByteArray()}},
       false,
       "Windows: dropping selection excluded from monitoring"},
      {"history 00000000",
       {{history, QByteArray::fromHex("00000000")}},
       false,
       "Windows: dropping selection excluded from clipboard history"},
      {"history 01000000", {{history, QByteArray::fromHex("01000000")}}, true, nullptr},
      {"history two bytes", {{history, QByteArray::fromHex("0000")}}, true, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    emitted.clear();
    LogCapture log;
    copy(c.extra);
    EXPECT_EQ(emitted.size(), c.captured ? 1u : 0u);
    if (c.info) {
      const auto infos = log.texts(QtInfoMsg);
      EXPECT_NE(std::ranges::find(infos, std::string(c.info)), infos.end());
    }
    if (c.captured && !emitted.empty())
      EXPECT_EQ(clipboard::preferredMimeType(emitted.front()), QStringLiteral("text/plain;charset=utf-8"));
  }
}

TEST_F(WindowsClipboardServerTest, AnUnreadableClipboardIsRetriedOnceThenWarnedAbout) {
  LogCapture log;
  QGuiApplication::clipboard()->setMimeData(new QMimeData);
  QCoreApplication::processEvents();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !log.texts(QtWarningMsg).empty(); }));
  testsupport::settle(std::chrono::milliseconds(WindowsClipboardServer::kRetryMs * 3));
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>{"Windows: clipboard still unreadable after retry, selection lost"});
  EXPECT_TRUE(emitted.empty());
}

// A flood of unreadable changes waits for one retry and warns once; a readable change before the
// retry is captured and leaves the retry nothing to do.
TEST_F(WindowsClipboardServerTest, UnreadableChangesShareOneRetry) {
  {
    LogCapture log;
    QElapsedTimer flood;
    flood.start();
    for (int i = 0; i < 1000; ++i) {
      QGuiApplication::clipboard()->setMimeData(new QMimeData);
      QCoreApplication::processEvents();
    }
    // One retry per wait that the flood lasted, however many changes each wait saw.
    const qint64 waits = flood.elapsed() / WindowsClipboardServer::kRetryMs + 1;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !log.texts(QtWarningMsg).empty(); }));
    testsupport::settle(std::chrono::milliseconds(WindowsClipboardServer::kRetryMs * 3));
    EXPECT_GE(log.texts(QtWarningMsg).size(), 1u);
    EXPECT_LE(qint64(log.texts(QtWarningMsg).size()), waits);
    EXPECT_TRUE(emitted.empty());
  }
  LogCapture log;
  QGuiApplication::clipboard()->setMimeData(new QMimeData);
  QCoreApplication::processEvents();
  copy({}, QStringLiteral("readable"));
  ASSERT_EQ(emitted.size(), 1u);
  testsupport::settle(std::chrono::milliseconds(WindowsClipboardServer::kRetryMs * 3));
  EXPECT_TRUE(log.texts(QtWarningMsg).empty()) << log.texts(QtWarningMsg).front();
  EXPECT_EQ(emitted.size(), 1u);
}

// Another program copying thousands of times in a row: the first change of one pass of the event
// loop is read as it comes, the rest of that pass once at its end, where the last copy is the one
// recorded, and the next pass reads its first change at once again.
TEST_F(WindowsClipboardServerTest, AFloodOfChangesInOnePassIsReadTwice) {
  const auto programCopies = [](const QString &text) {
    auto *data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
  };
  const auto texts = [&] {
    std::vector<QByteArray> result;
    for (const ClipboardSelection &selection : emitted)
      result.push_back(selection.offers.front().data);
    return result;
  };
  LogCapture log;
  for (int i = 0; i < 10000; ++i)
    programCopies(QStringLiteral("copy %1").arg(i));
  EXPECT_EQ(texts(), std::vector<QByteArray>{"copy 0"});
  QCoreApplication::processEvents();
  EXPECT_EQ(texts(), (std::vector<QByteArray>{"copy 0", "copy 9999"}));
  QCoreApplication::processEvents();
  EXPECT_EQ(emitted.size(), 2u);
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());

  // One change in a pass is read as it comes, and nothing more at its end.
  emitted.clear();
  programCopies(QStringLiteral("next"));
  EXPECT_EQ(texts(), std::vector<QByteArray>{"next"});
  QCoreApplication::processEvents();
  EXPECT_EQ(emitted.size(), 1u);

  // Stopped before the pass ends: what waited for its end is not read, nor after a new start.
  emitted.clear();
  programCopies(QStringLiteral("last 0"));
  programCopies(QStringLiteral("last 1"));
  EXPECT_EQ(texts(), std::vector<QByteArray>{"last 0"});
  server.stop();
  ASSERT_TRUE(server.start());
  QCoreApplication::processEvents();
  EXPECT_EQ(emitted.size(), 1u);
}

TEST_F(WindowsClipboardServerTest, NamesThePackageOrTheExecutableOfTheOwnerOrNothing) {
  const DWORD self = DWORD(::getpid());
  const QString executable = QCoreApplication::applicationFilePath();

  // No owner and no foreground window.
  copy({}, QStringLiteral("one"));
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted.back().source, std::nullopt);

  // The foreground window stands in when the clipboard has no owner: a classic program.
  win32sim::setForegroundWindow(fakeWindow(0x20));
  win32sim::setWindowProcess(fakeWindow(0x20), self);
  copy({}, QStringLiteral("two"));
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted.back().source, executable);

  // The owner wins, and a packaged process is named by its application user model id.
  win32sim::setClipboardOwner(fakeWindow(0x10));
  win32sim::setWindowProcess(fakeWindow(0x10), self);
  win32sim::setProcessAppUserModelId(self, "Contoso.Notes_8wekyb3d8bbwe!App");
  copy({}, QStringLiteral("three"));
  ASSERT_EQ(emitted.size(), 3u);
  EXPECT_EQ(emitted.back().source, QStringLiteral("Contoso.Notes_8wekyb3d8bbwe!App"));

  // An owner whose process cannot be told.
  win32sim::setWindowProcess(fakeWindow(0x10), std::nullopt);
  copy({}, QStringLiteral("four"));
  ASSERT_EQ(emitted.size(), 4u);
  EXPECT_EQ(emitted.back().source, std::nullopt);
}

TEST_F(WindowsClipboardServerTest, AConcealedWriteCarriesTheThreeExclusionFormatsAndIsNotCaptured) {
  auto *data = new QMimeData;
  data->setText(QStringLiteral("secret"));
  ASSERT_TRUE(server.setMimeData(data, ClipboardCopyOptions{.concealed = true}));
  QCoreApplication::processEvents();
  const QMimeData *onClipboard = QGuiApplication::clipboard()->mimeData();
  for (const QString &name : {WindowsClipboardServer::kExcludeFromMonitor, WindowsClipboardServer::kCanIncludeInHistory,
                              WindowsClipboardServer::kCanUploadToCloud})
    EXPECT_EQ(onClipboard->data(WindowsClipboardServer::formatMimeType(name)), QByteArray(4, '\0')) << name.toStdString();
  EXPECT_TRUE(emitted.empty());

  // An unmarked write is the user's data like any other.
  auto *plain = new QMimeData;
  plain->setText(QStringLiteral("open"));
  ASSERT_TRUE(server.setMimeData(plain, {}));
  QCoreApplication::processEvents();
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(
      WindowsClipboardServer::formatMimeType(WindowsClipboardServer::kExcludeFromMonitor)));
  EXPECT_EQ(emitted.size(), 1u);
}

TEST_F(WindowsClipboardServerTest, StopEndsCaptureAndTheFactoryPrefersItOverTheDummy) {
  server.stop();
  copy({});
  EXPECT_TRUE(emitted.empty());

  ClipboardServerFactory factory;
  factory.registerServer<WindowsClipboardServer>();
  EXPECT_EQ(factory.createServer()->id(), QStringLiteral("windows"));
  EXPECT_EQ(ClipboardServerFactory().createServer()->id(), QStringLiteral("dummy"));
}

} // namespace
