// The clipboard service over a real keyed "clipboard.db" and its payload folder, with a loopback
// server that reports what is written like a platform server does (marked data excluded).
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/fuzzy_trigram_tokenizer.h"
#include "server/core/write_retry.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <format>
#include <functional>

namespace fs = std::filesystem;

namespace {

using testsupport::LogCapture;

const QString kUtf8Text = QStringLiteral("text/plain;charset=utf-8");

db::Key serviceKey(std::uint8_t seed) {
  db::Key key;
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = std::uint8_t(seed + i * 11);
  return key;
}

using LoopbackServer = testsupport::LoopbackClipboardServer;

ClipboardSelection textSelection(const QByteArray &text, std::optional<QString> source = std::nullopt) {
  return ClipboardSelection{{{kUtf8Text, text}}, std::move(source), false};
}

class ClipboardServiceTest : public testing::Test {
protected:
  void SetUp() override { open(); }

  void open(std::optional<PayloadKey> payloadKey = serviceKey(9)) {
    service.reset();
    service = std::make_unique<ClipboardService>(
        ClipboardService::Options{
            .databasePath = dbPath,
            .databaseKey = dbKey,
            .editDirectory = fs::path(dir.path().toStdString()) / "open",
            .findApp = [](const QString &key) -> std::optional<QString> {
              if (key == QLatin1String("C:\\Apps\\notes.exe"))
                return QStringLiteral("notes");
              return std::nullopt;
            },
            .frontmostApp = {},
        },
        testsupport::loopbackClipboardFactory(server));
    service->setEncryptionKey(payloadKey);
    service->setMonitoring(true);
  }

  // Reports a clipboard change as the server would and waits for its store.
  void report(const ClipboardSelection &selection) {
    emit server->selectionAdded(selection);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isStoring(); }));
    QCoreApplication::processEvents();
  }

  std::string scalar(const std::string &sql) {
    auto opened = db::open(dbPath);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(db::applyKey(opened->get(), dbKey));
    registerFuzzyTrigramTokenizer(opened->get());
    const db::Statement statement = db::prepare(opened->get(), sql);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
      return "<no row: " + db::errorMessage(opened->get()) + ">";
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
    return text ? text : "NULL";
  }
  void exec(const std::string &sql) {
    auto opened = db::open(dbPath);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(db::applyKey(opened->get(), dbKey));
    ASSERT_TRUE(db::exec(opened->get(), sql));
  }
  int count(const char *table) { return std::stoi(scalar(std::format("SELECT count(*) FROM {}", table))); }
  std::vector<fs::path> payloadFiles() {
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(payloadDir))
      files.push_back(entry.path());
    return files;
  }
  QString onlySelectionId() { return QString::fromStdString(scalar("SELECT id FROM selection")); }
  fs::path editDir() const { return fs::path(dir.path().toStdString()) / "open"; }

  // Waits for the watcher to notice a change of an exported file, then runs the check that the
  // debounce timer would run 500 ms later.
  void applyNoticedEdits() {
    ASSERT_TRUE(testsupport::waitUntil([&] { return service->editTimer().isActive(); }));
    EXPECT_EQ(service->editTimer().interval(), 500);
    EXPECT_TRUE(service->editTimer().isSingleShot());
    QCoreApplication::processEvents(); // the rest of the editor's burst
    auto &timer = const_cast<QTimer &>(service->editTimer());
    timer.start(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !timer.isActive(); }));
    timer.setInterval(500);
  }

  QTemporaryDir dir;
  fs::path dbPath = fs::path(dir.path().toStdString()) / "clipboard.db";
  fs::path payloadDir = fs::path(dir.path().toStdString()) / "clipboard-data";
  db::Key dbKey = serviceKey(1);
  LoopbackServer *server = nullptr;
  std::unique_ptr<ClipboardService> service;
};

TEST_F(ClipboardServiceTest, RecordsOrDropsEachKindOfSelection) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");

  struct Case {
    const char *name;
    ClipboardSelection selection;
    bool ignorePasswords = true;
    QList<QByteArray> ignoredApps;
    int selections;      // rows afterwards
    int offers;
    int indexRows;       // index rows of the selection's content
    const char *logLine; // said when dropped
  };
  const QList<Case> cases = {
      {"text", textSelection("hello"), true, {}, 1, 1, 1, nullptr},
      {"charset twins",
       {{{QStringLiteral("text/plain"), "same"}, {kUtf8Text, "same"}}, std::nullopt, false},
       true, {}, 1, 2, 2, nullptr},
      {"whitespace only", textSelection(" \n\t \n"), true, {}, 0, 0, 0, "Ignored text selection with empty text"},
      {"all empty", {{{kUtf8Text, {}}, {QStringLiteral("text/html"), {}}}, std::nullopt, false},
       true, {}, 0, 0, 0, "Ignored clipboard clear selection"},
      {"password hint, ignored", {{{kUtf8Text, "hunter2"}}, std::nullopt, true}, true, {}, 0, 0, 0,
       "Ignored password clipboard selection"},
      {"password hint, kept", {{{kUtf8Text, "hunter2"}}, std::nullopt, true}, false, {}, 1, 1, 1, nullptr},
      {"excluded app, looked up", textSelection("note", QStringLiteral("C:\\Apps\\notes.exe")), true, {"notes"}, 0, 0,
       0, "Ignored clipboard selection from excluded app notes"},
      {"unknown kind, kept as its offered type", {{{QStringLiteral("application/x-thing"), "\x01\x02"}}, std::nullopt, false},
       true, {}, 1, 1, 0, nullptr},
      {"spreadsheet cells offered only as CSV, kept as text", {{{QStringLiteral("text/csv"), "a,b\n1,2"}}, std::nullopt, false},
       true, {}, 1, 1, 1, nullptr},
      {"image with its URL (last: checked below)",
       {{{QStringLiteral("image/png"), png}, {QStringLiteral("text/uri-list"), "https://example.org/red.png\r\n"}},
        std::nullopt, false},
       true, {}, 1, 2, 3, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testsupport::succeeded(service->removeAllSelections()));
    service->setIgnorePasswords(c.ignorePasswords);
    service->setIgnoredApps(c.ignoredApps);
    LogCapture log;
    report(c.selection);
    EXPECT_EQ(count("selection"), c.selections);
    EXPECT_EQ(count("data_offer"), c.offers);
    EXPECT_EQ(int(payloadFiles().size()), c.offers);
    EXPECT_EQ(std::stoi(scalar("SELECT count(*) FROM selection_fts")), c.indexRows);
    if (c.logLine) {
      std::vector<std::string> lines;
      for (const auto &line : log.lines)
        lines.push_back(line.text);
      EXPECT_NE(std::ranges::find(lines, std::string(c.logLine)), lines.end());
    }
  }
  // The image is the preferred offer: indexed by its preview and by its size.
  EXPECT_EQ(scalar("SELECT preferred_mime_type FROM selection"), "image/png");
  EXPECT_EQ(scalar("SELECT count(*) FROM selection_fts WHERE content = 'image 3x2'"), "1");
}

// A selection of a kind the history has no view for is listed and copied back as it was offered.
TEST_F(ClipboardServiceTest, ASelectionOfAnUnknownKindIsListedAndCopiedBackAsOffered) {
  const QString type = QStringLiteral("application/x-thing");
  report({{{type, "\x01\x02"}}, std::nullopt, false});
  const ClipboardHistoryPage page = service->listAll(10, 0, {}).result();
  ASSERT_EQ(page.data.size(), 1);
  EXPECT_EQ(page.data[0].kind, ClipboardOfferKind::Unknown);
  EXPECT_EQ(page.data[0].mimeType, type);
  ASSERT_TRUE(service->copySelectionRecord(page.data[0].id));
  const auto offer = std::ranges::find(server->lastData, type, &ClipboardDataOffer::mimeType);
  ASSERT_NE(offer, server->lastData.end());
  EXPECT_EQ(offer->data, QByteArray("\x01\x02"));
}

TEST_F(ClipboardServiceTest, TheSameTextTwiceMovesTheFirstUpAndAnnouncesAnEmptyEntry) {
  QSignalSpy inserted(service.get(), &ClipboardService::itemInserted);
  report(textSelection("twice"));
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_FALSE(inserted.at(0).at(0).value<ClipboardHistoryEntry>().id.isEmpty());
  exec("UPDATE selection SET updated_at = 5");
  report(textSelection("twice"));
  EXPECT_EQ(count("selection"), 1);
  EXPECT_EQ(count("data_offer"), 1);
  EXPECT_GT(std::stoll(scalar("SELECT updated_at FROM selection")), 5);
  ASSERT_EQ(inserted.size(), 2);
  EXPECT_EQ(inserted.at(1).at(0).value<ClipboardHistoryEntry>(), ClipboardHistoryEntry{});
}

// Copies that arrive faster than they are stored wait in a bounded queue where the newest win, and
// the service's end drops what still waits (saying how much) instead of storing it all first.
TEST_F(ClipboardServiceTest, AFloodOfCopiesKeepsTheNewestAndTheExitDropsWhatWaits) {
  constexpr int kCopies = 2000;
  for (int i = 0; i < kCopies; ++i)
    emit server->selectionAdded(textSelection("copy " + QByteArray::number(i)));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isStoring(); }));
  QCoreApplication::processEvents();
  // Each copy was stored or dropped, and most were dropped: only a store that ended meanwhile made
  // room beyond the bound.
  EXPECT_EQ(service->droppedStores() + std::size_t(count("selection")), std::size_t(kCopies));
  EXPECT_LT(count("selection"), kCopies / 4);
  EXPECT_EQ(service->listAll(10, 0, {QStringLiteral("copy %1").arg(kCopies - 1), std::nullopt}).result().totalCount, 1)
      << "the last copy is kept";

  for (int i = 0; i < 100; ++i)
    emit server->selectionAdded(textSelection("late " + QByteArray::number(i)));
  LogCapture log;
  const int before = count("selection");
  service.reset();
  const auto infos = log.texts(QtInfoMsg);
  const auto dropped = std::ranges::find_if(infos, [](const std::string &line) {
    return line.starts_with("Clipboard: dropped ") && line.ends_with(" copies still waiting to be stored at exit");
  });
  ASSERT_NE(dropped, infos.end());
  EXPECT_LE(count("selection"), before + 1) << "the store that ran ends, the rest is dropped";
}

TEST_F(ClipboardServiceTest, WithMonitoringOffNothingIsRecordedButChangesAreObserved) {
  service->setMonitoring(false);
  QSignalSpy observed(service.get(), &ClipboardService::selectionObserved);
  LogCapture log;
  report(textSelection("quiet"));
  EXPECT_EQ(observed.size(), 1);
  EXPECT_EQ(count("selection"), 0);
  EXPECT_TRUE(log.lines.empty());
  // Nor did it become the snapshot that a restore writes back.
  service->scheduleRestore(800);
  EXPECT_FALSE(service->restoreTimer().isActive());
}

TEST_F(ClipboardServiceTest, PayloadFilesAreSealedPerFileAndReadAsTheirRowsSay) {
  report(textSelection("0123456789"));
  const QString first = onlySelectionId();
  ASSERT_EQ(payloadFiles().size(), 1u);
  const fs::path file = payloadFiles().front();
  EXPECT_EQ(fs::file_size(file), 38u);
  EXPECT_EQ(scalar("SELECT encryption_type || '|' || size FROM data_offer"), "1|10");
  EXPECT_EQ(service->readPreferredOffer(first), QByteArray("0123456789"));
  QFile sealed(QString::fromStdString(file.string()));
  ASSERT_TRUE(sealed.open(QIODevice::ReadOnly));
  const QByteArray firstNonce = sealed.read(12);

  // The same text stored anew gets a nonce of its own.
  ASSERT_TRUE(testsupport::succeeded(service->removeSelection(first)));
  report(textSelection("0123456789"));
  QFile again(QString::fromStdString(payloadFiles().front().string()));
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_NE(again.read(12), firstNonce);
  const QString second = onlySelectionId();

  // Without a key, or with another one, the sealed file cannot be read; new rows are plain.
  open(std::nullopt);
  EXPECT_EQ(service->readPreferredOffer(second), std::unexpected(OfferDataError::EncryptedWithoutKey));
  report(textSelection("plain now"));
  EXPECT_EQ(scalar("SELECT encryption_type FROM data_offer WHERE size = 9"), "0");
  open(serviceKey(77));
  EXPECT_EQ(service->readPreferredOffer(second), std::unexpected(OfferDataError::DecryptionFailed));
  EXPECT_EQ(service->findSelection(second), std::nullopt);
  EXPECT_FALSE(service->copySelectionRecord(second));

  // A file deleted by hand: the row stays, its data is unavailable.
  open(serviceKey(9));
  fs::remove(fs::path(payloadDir) / scalar(std::format("SELECT id FROM data_offer WHERE selection_id = '{}'",
                                                        second.toStdString())));
  LogCapture log;
  EXPECT_EQ(service->readPreferredOffer(second), std::unexpected(OfferDataError::DataUnavailable));
  EXPECT_TRUE(std::ranges::any_of(log.lines, [](const auto &l) { return l.text.starts_with("Failed to open file at"); }));
  const std::optional<ClipboardSelection> found = service->findSelection(second);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->offers.isEmpty());

  // A FIFO in the payload file's place is refused, not waited on.
  {
    const auto payloadFile = fs::path(payloadDir) / scalar(std::format(
                                                         "SELECT id FROM data_offer WHERE selection_id = '{}'",
                                                         second.toStdString()));
    testsupport::FifoWatchdog fifo(payloadFile.string(), std::chrono::seconds(5));
    ASSERT_TRUE(fifo.made());
    EXPECT_EQ(service->readPreferredOffer(second), std::unexpected(OfferDataError::DataUnavailable));
    EXPECT_FALSE(fifo.fired());
  }
}

// A copy whose payload cannot be written leaves no row and no file, and is kept: the newest ones,
// up to the bound, are stored by themselves once the folder can be written again, in the order
// they were copied, and nothing says they are unsaved any more.
TEST_F(ClipboardServiceTest, APayloadThatCannotBeWrittenLeavesNoRowAndIsStoredOnceItCanBe) {
  report(textSelection("stored first"));
  ASSERT_EQ(count("selection"), 1);
  // Root may write into read-only folders, so the folder is made something that holds no files.
  fs::remove_all(payloadDir);
  QFile blocker(QString::fromStdString(payloadDir.string()));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  LogCapture log;
  QSignalSpy inserted(service.get(), &ClipboardService::itemInserted);
  report({{{QStringLiteral("text/html"), "<b>x</b>"}, {kUtf8Text, "x"}}, std::nullopt, false});
  EXPECT_EQ(count("selection"), 1);
  EXPECT_EQ(count("data_offer"), 1);
  EXPECT_EQ(inserted.size(), 0);
  EXPECT_EQ(service->unsavedCount(), 1u);
  EXPECT_EQ(service->unsavedReason(), QStringLiteral("Not a directory"));

  // More copies than are kept: the newest stay.
  for (std::size_t n = 0; n <= ClipboardService::kMaxUnsavedCopies; ++n)
    report({{{kUtf8Text, QByteArray("copy ") + QByteArray::number(qulonglong(n))}}, std::nullopt, false});
  EXPECT_EQ(service->unsavedCount(), ClipboardService::kMaxUnsavedCopies);

  fs::remove(payloadDir);
  fs::create_directories(payloadDir);
  // What the retry's own delay would bring, brought now.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    core::WriteRetry::tryWaitingNow();
    return service->unsavedCount() == 0 && !service->isStoring();
  }))
      << service->unsavedCount() << " " << service->unsavedReason().toStdString() << " " << log.lines.back().text;
  EXPECT_EQ(count("selection"), 1 + int(ClipboardService::kMaxUnsavedCopies));
  EXPECT_EQ(inserted.size(), int(ClipboardService::kMaxUnsavedCopies)) << "each is announced once it is stored";
  EXPECT_EQ(service->unsavedReason(), QString());
  EXPECT_EQ(scalar("SELECT text_preview FROM data_offer ORDER BY rowid DESC LIMIT 1"),
            "copy " + std::to_string(ClipboardService::kMaxUnsavedCopies));
  // The first copy's file went with the folder the test took away.
  EXPECT_EQ(payloadFiles().size(), std::size_t(ClipboardService::kMaxUnsavedCopies));
}

// A history that cannot open from the start (its payload folder cannot be made) is the same case:
// copying works, the copies are kept and said to be unsaved, the log names the fault once, and
// once the folder can be made the history opens by itself and stores them, without a restart.
TEST_F(ClipboardServiceTest, AHistoryThatCannotOpenKeepsTheCopiesAndStoresThemOnceItOpens) {
  service.reset();
  fs::remove_all(payloadDir);
  QFile blocker(QString::fromStdString(payloadDir.string()));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  LogCapture log;
  open();
  EXPECT_FALSE(service->isRecording());
  report(textSelection("kept"));
  report(textSelection("kept too"));
  EXPECT_EQ(service->unsavedCount(), 2u);
  EXPECT_EQ(service->unsavedReason(), QStringLiteral("Not a directory"));
  // Copying works, and what it copies is kept as well.
  EXPECT_TRUE(service->copyText(QStringLiteral("still copies")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return service->unsavedCount() == 3u; }));
  core::WriteRetry::tryWaitingNow();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isStoring(); }));
  const auto opening = std::ranges::count_if(log.texts(QtCriticalMsg), [](const std::string &line) {
    return line.starts_with("Clipboard: could not open") && line.contains("Not a directory");
  });
  EXPECT_EQ(opening, 1) << "once for its one reason, however often it is tried";

  fs::remove(payloadDir);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return service->isRecording() && service->unsavedCount() == 0 && !service->isStoring(); },
      std::chrono::seconds(30)));
  EXPECT_EQ(count("selection"), 3);
  EXPECT_EQ(service->listAll(10, 0, {}).result().totalCount, 3);
}

TEST_F(ClipboardServiceTest, CopiesCarryTheirFormatsAndMarks) {
  ASSERT_TRUE(service->copyText(QStringLiteral("secret"), {.concealed = true}));
  ASSERT_EQ(server->written.size(), 1u);
  QStringList formats = server->written.back().formats;
  formats.sort();
  EXPECT_EQ(formats, (QStringList{"orvanta/concealed", "text/plain", kUtf8Text}));
  EXPECT_EQ(std::ranges::find(server->lastData, QStringLiteral("orvanta/concealed"), &ClipboardDataOffer::mimeType)->data,
            "1");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isStoring(); }));
  EXPECT_EQ(count("selection"), 0);

  ASSERT_TRUE(service->copyText(QStringLiteral("open")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isStoring(); }));
  EXPECT_EQ(count("selection"), 1);

  LogCapture log;
  EXPECT_FALSE(service->copyContent(ClipboardContent{}));
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"attempt to copy NoData content"});

  ASSERT_TRUE(service->copyContent(ClipboardHtml{QStringLiteral("<i>x</i>"), std::nullopt}));
  EXPECT_EQ(server->written.back().formats, QStringList{"text/html"});
}

TEST_F(ClipboardServiceTest, CopyingAStoredSelectionMovesItUpEvenWhenItsFilesAreGone) {
  report(textSelection("stored"));
  const QString id = onlySelectionId();
  ASSERT_TRUE(testsupport::succeeded(service->setPinned(id, true)));
  exec("UPDATE selection SET updated_at = 5");
  QSignalSpy updated(service.get(), &ClipboardService::selectionUpdated);
  ASSERT_TRUE(service->copySelectionRecord(id, {.concealed = true}));
  EXPECT_EQ(updated.size(), 0); // arrives once the store has moved it
  ASSERT_TRUE(testsupport::waitUntil([&] { return !updated.isEmpty(); }, testsupport::kBusyMachineLimit));
  EXPECT_GT(std::stoll(scalar("SELECT updated_at FROM selection")), 5);
  EXPECT_NE(scalar("SELECT pinned_at FROM selection"), "NULL");

  for (const fs::path &file : payloadFiles())
    fs::remove(file);
  exec("UPDATE selection SET updated_at = 5");
  LogCapture log;
  EXPECT_FALSE(service->copySelectionRecord(id));
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"Not copying selection with no offers"});
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isStoring(); }));
  EXPECT_GT(std::stoll(scalar("SELECT updated_at FROM selection")), 5);
  EXPECT_FALSE(service->copySelectionRecord(QStringLiteral("00000000-0000-0000-0000-000000000000")));
}

TEST_F(ClipboardServiceTest, TwoMarkedPastesRestoreTheEarlierContentOnceAfterTheSecond) {
  service->scheduleRestore(800); // nothing seen yet
  EXPECT_FALSE(service->restoreTimer().isActive());

  report(textSelection("users own"));
  const std::size_t before = server->written.size();
  ASSERT_TRUE(service->copyText(QStringLiteral("paste one"), {.transient = true}));
  service->scheduleRestore(800);
  ASSERT_TRUE(service->copyText(QStringLiteral("paste two"), {.transient = true}));
  service->scheduleRestore(800);
  EXPECT_TRUE(service->restoreTimer().isActive());
  EXPECT_EQ(service->restoreTimer().interval(), 800);
  EXPECT_TRUE(service->restoreTimer().isSingleShot());
  EXPECT_EQ(server->written.size(), before + 2); // nothing restored before the timer fires

  // The timer fires now rather than in 800 ms.
  const_cast<QTimer &>(service->restoreTimer()).start(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return server->written.size() == before + 3; }));
  testsupport::settle();
  ASSERT_EQ(server->written.size(), before + 3);
  const auto &restored = server->written.back();
  EXPECT_TRUE(restored.options.transient);
  EXPECT_EQ(std::ranges::find(server->lastData, kUtf8Text, &ClipboardDataOffer::mimeType)->data, "users own");
  // The snapshot is spent; the marked restore did not record anything new.
  service->scheduleRestore(800);
  EXPECT_FALSE(service->restoreTimer().isActive());
  EXPECT_EQ(count("selection"), 1);
}

TEST_F(ClipboardServiceTest, EvictionSparesTaggedSelectionsAndWaitsWhileHeld) {
  report(textSelection("old pinned"));
  report(textSelection("old tagged"));
  report(textSelection("old plain"));
  report(textSelection("fresh"));
  const auto idOf = [&](const char *text) {
    return QString::fromStdString(
        scalar(std::format("SELECT selection_id FROM data_offer WHERE text_preview = '{}'", text)));
  };
  ASSERT_TRUE(testsupport::succeeded(service->setPinned(idOf("old pinned"), true)));
  ASSERT_TRUE(testsupport::succeeded(service->setKeywords(idOf("old tagged"), QStringLiteral("kw"))));
  const QString plain = idOf("old plain");
  ASSERT_TRUE(service->exportOffer(plain, QStringLiteral("plain.txt")));
  exec("UPDATE selection SET updated_at = 1000 WHERE id IN (SELECT selection_id FROM data_offer WHERE text_preview "
       "LIKE 'old%')");

  service->setEviction(3600, true);
  EXPECT_EQ(service->evictionTimer().interval(), 60000);
  const int armed = service->evictionTimer().remainingTime();
  service->setEviction(3600, true); // unchanged: the timer runs on
  EXPECT_LE(service->evictionTimer().remainingTime(), armed);

  // While a history view holds it, a tick only marks the run pending.
  service->holdEviction();
  // The tick comes now rather than in a minute (a coarse timer would round 0 ms up to a second).
  auto &timer = const_cast<QTimer &>(service->evictionTimer());
  timer.setTimerType(Qt::PreciseTimer);
  timer.start(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !timer.isActive(); }));
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(count("selection"), 4);
  EXPECT_FALSE(timer.isActive());

  service->releaseEviction();
  ASSERT_TRUE(testsupport::waitUntil([&] { return count("selection") == 3; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return timer.isActive(); }));
  EXPECT_EQ(service->findSelection(plain), std::nullopt);
  // Its exported file went with it.
  EXPECT_FALSE(fs::exists(editDir() / plain.toStdString()));
  EXPECT_TRUE(service->watchedFiles().isEmpty());
  EXPECT_EQ(payloadFiles().size(), 3u);
  // The next run is timed from the oldest selection eviction may take, "fresh": about an hour.
  EXPECT_GT(timer.interval(), 3500 * 1000);
}

void writeFile(const fs::path &path, const QByteArray &bytes) {
  QFile file(QString::fromStdString(path.string()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST_F(ClipboardServiceTest, AnExportSavedByRenameReplacesTheSelectionOnceAndStaysWatched) {
  report({{{QStringLiteral("text/html"), "<b>first draft</b>"}, {kUtf8Text, "first draft"}}, std::nullopt, false});
  const QString id = onlySelectionId();
  ASSERT_TRUE(testsupport::succeeded(service->setPinned(id, true)));
  ASSERT_TRUE(testsupport::succeeded(service->setKeywords(id, QStringLiteral("memo"))));
  const std::vector<fs::path> oldFiles = payloadFiles();
  ASSERT_EQ(oldFiles.size(), 2u);

  const auto exported = service->exportOffer(id, QStringLiteral("note.txt"));
  ASSERT_TRUE(exported);
  const QString path = *exported;
  EXPECT_EQ(fs::path(path.toStdString()), editDir() / id.toStdString() / "note.txt");
  EXPECT_EQ(readFile(path), "first draft"); // the data, not its sealed form
  EXPECT_EQ(fs::status(path.toStdString()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(service->watchedFiles().contains(path));

  // An editor that saves into a new file and renames it over the old one.
  QSignalSpy contentChanged(service.get(), &ClipboardService::selectionContentChanged);
  QSignalSpy updated(service.get(), &ClipboardService::selectionUpdated);
  const fs::path temporary = editDir() / id.toStdString() / ".note.txt.swp";
  writeFile(temporary, "second draft\n");
  fs::rename(temporary, path.toStdString());
  applyNoticedEdits();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !contentChanged.isEmpty() && !service->isStoring(); }));
  testsupport::settle(std::chrono::milliseconds(100));
  ASSERT_EQ(contentChanged.size(), 1);
  EXPECT_EQ(contentChanged.at(0).at(0).toString(), id);
  EXPECT_EQ(updated.size(), 1);

  // One offer of the preferred type, indexed anew; pin and keywords stay; the old files are gone.
  EXPECT_EQ(service->readPreferredOffer(id), QByteArray("second draft\n"));
  const std::string where = std::format("WHERE selection_id = '{}'", id.toStdString());
  EXPECT_EQ(scalar("SELECT group_concat(mime_type) FROM data_offer " + where), kUtf8Text.toStdString());
  EXPECT_EQ(scalar("SELECT offer_count || '|' || hash_md5 || '|' || keywords || '|' || (pinned_at IS NOT NULL) "
                   "FROM selection"),
            "1|" + clipboard::md5Hex("second draft\n").toStdString() + "|memo|1");
  const std::vector<fs::path> files = payloadFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(std::ranges::count(oldFiles, files.front()), 0);
  const auto search = [&](const char *text) {
    return service->listAll(10, 0, {QString::fromLatin1(text), std::nullopt}).result().totalCount;
  };
  EXPECT_EQ(search("second"), 1);
  EXPECT_EQ(search("first"), 0);
  EXPECT_EQ(search("memo"), 1);

  // The renamed file is watched again: later saves in place come back too, unless they leave the
  // data as it is or empty the file.
  EXPECT_TRUE(service->watchedFiles().contains(path));
  struct Save {
    const char *name;
    QByteArray bytes;
    bool replaced;
  };
  const QList<Save> saves = {
      {"unchanged", "second draft\n", false},
      {"emptied", " \n\t", false},
      {"edited", "third draft", true},
  };
  for (const Save &save : saves) {
    SCOPED_TRACE(save.name);
    contentChanged.clear();
    writeFile(path.toStdString(), save.bytes);
    applyNoticedEdits();
    // The replacement is written on the store's thread.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isStoring(); }));
    EXPECT_EQ(contentChanged.size(), save.replaced ? 1 : 0);
    EXPECT_EQ(service->readPreferredOffer(id), save.replaced ? save.bytes : QByteArray("second draft\n"));
  }

  // A FIFO put in the file's place is refused, not waited on.
  fs::remove(path.toStdString());
  contentChanged.clear();
  {
    testsupport::FifoWatchdog fifo(path.toStdString(), std::chrono::seconds(5));
    ASSERT_TRUE(fifo.made());
    applyNoticedEdits();
    EXPECT_FALSE(fifo.fired());
  }
  EXPECT_EQ(contentChanged.size(), 0);
  EXPECT_EQ(service->readPreferredOffer(id), QByteArray("third draft"));
}

TEST_F(ClipboardServiceTest, ExportsStayInTheirSelectionsFolderAndGoWithIt) {
  report(textSelection("kept apart"));
  const QString id = onlySelectionId();
  const auto first = service->exportOffer(id, QStringLiteral("a.txt"));
  const auto second = service->exportOffer(id, QStringLiteral("b.txt"));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(readFile(*first), "kept apart");
  EXPECT_EQ(service->openedFile(id), *second);
  EXPECT_TRUE(service->watchedFiles().contains(*first));
  EXPECT_TRUE(service->watchedFiles().contains(*second));

  // Names that would lead elsewhere are refused; unknown selections have nothing to export.
  for (const char *name : {"../escaped.txt", "sub/dir.txt", "..", "", "C:evil"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(service->exportOffer(id, QString::fromLatin1(name)), std::unexpected(OfferDataError::DataUnavailable));
  }
  EXPECT_FALSE(fs::exists(editDir() / "escaped.txt"));
  EXPECT_EQ(service->exportOffer(QStringLiteral("00000000-0000-0000-0000-000000000000"), QStringLiteral("x.txt")),
            std::unexpected(OfferDataError::DataUnavailable));

  // Removing the selection takes its folder and the watches with it.
  ASSERT_TRUE(testsupport::succeeded(service->removeSelection(id)));
  EXPECT_FALSE(fs::exists(editDir() / id.toStdString()));
  EXPECT_TRUE(service->watchedFiles().isEmpty());
  EXPECT_TRUE(service->openedFile(id).isEmpty());

  // So does clearing the whole history.
  report(textSelection("cleared"));
  ASSERT_TRUE(service->exportOffer(onlySelectionId(), QStringLiteral("c.txt")));
  service->setEviction(std::nullopt, false);
  ASSERT_TRUE(testsupport::succeeded(service->removeAllSelections()));
  EXPECT_FALSE(fs::exists(editDir()));
  EXPECT_TRUE(service->watchedFiles().isEmpty());
}

TEST_F(ClipboardServiceTest, AReplacementThatFailsLeavesTheSelectionAsItWas) {
  report(textSelection("original"));
  const QString id = onlySelectionId();
  const std::vector<fs::path> before = payloadFiles();
  EXPECT_FALSE(testsupport::succeeded(service->replaceMainOfferData(QStringLiteral("00000000-0000-0000-0000-000000000000"), "x")));

  // The last step fails, after the new payload file was written: that file goes as well.
  exec("CREATE TRIGGER refuse BEFORE UPDATE OF hash_md5 ON selection BEGIN SELECT RAISE(ABORT, 'no'); END");
  QSignalSpy contentChanged(service.get(), &ClipboardService::selectionContentChanged);
  LogCapture log;
  EXPECT_FALSE(testsupport::succeeded(service->replaceMainOfferData(id, "replacement")));
  EXPECT_EQ(contentChanged.size(), 0);
  EXPECT_EQ(service->readPreferredOffer(id), QByteArray("original"));
  EXPECT_EQ(payloadFiles(), before);
  EXPECT_TRUE(std::ranges::any_of(log.lines, [](const auto &l) {
    return l.text.starts_with("Clipboard: the content of an entry could not be replaced:");
  }));

}

TEST_F(ClipboardServiceTest, RemovalReportsDatabaseFailuresButNotUnknownIds) {
  QSignalSpy removed(service.get(), &ClipboardService::selectionRemoved);
  EXPECT_TRUE(testsupport::succeeded(service->removeSelection(QStringLiteral("00000000-0000-0000-0000-000000000000"))));
  EXPECT_EQ(removed.size(), 1);

  report(textSelection("stays"));
  const QString id = onlySelectionId();
  // A database that refuses it: the removal, told at once, fails, says so and is taken back.
  exec("CREATE TRIGGER refuse BEFORE DELETE ON selection BEGIN SELECT RAISE(ABORT, 'no'); END");
  QSignalSpy updated(service.get(), &ClipboardService::selectionUpdated);
  EXPECT_FALSE(testsupport::succeeded(service->removeSelection(id)));
  EXPECT_EQ(removed.size(), 2);
  EXPECT_EQ(updated.size(), 1);
  EXPECT_EQ(service->unsavedCount(), 0u) << "a refusal is not kept";
  EXPECT_EQ(payloadFiles().size(), 1u);
  auto page = service->listAll(10, 0, {});
  ASSERT_TRUE(testsupport::waitUntil([&] { return page.isFinished(); }));
  ASSERT_EQ(page.result().data.size(), 1);
  EXPECT_EQ(page.result().data[0].id, id);
  exec("DROP TRIGGER refuse");

  ASSERT_TRUE(testsupport::succeeded(service->setPinned(id, true)));
  service->setEviction(std::nullopt, false);
  ASSERT_TRUE(testsupport::succeeded(service->removeAllSelections()));
  EXPECT_EQ(count("selection"), 0);
  EXPECT_TRUE(fs::is_directory(payloadDir));
  EXPECT_TRUE(payloadFiles().empty());
}

} // namespace

// Beside the record, where the printer looks for it.
static void PrintTo(const SystemClipboardContent &content, std::ostream *out) {
  QStringList urls;
  for (const QUrl &url : content.urls)
    urls.push_back(url.toString());
  *out << "{text \"" << content.text.toStdString() << "\", html "
       << (content.html ? "\"" + content.html->toStdString() + "\"" : std::string("none")) << ", urls "
       << urls.join(QLatin1Char(' ')).toStdString() << "}";
}

namespace {

TEST(ReadSystemClipboardTest, ReadsWhatTheClipboardHolds) {
  struct Case {
    const char *name;
    std::function<QMimeData *()> make; // null: the clipboard is cleared
    SystemClipboardContent expected;
  };
  const QList<Case> cases = {
      {"text",
       [] {
         auto *data = new QMimeData;
         data->setText(QStringLiteral("plain"));
         return data;
       },
       {QStringLiteral("plain"), std::nullopt, {}}},
      {"html with its text",
       [] {
         auto *data = new QMimeData;
         data->setHtml(QStringLiteral("<b>bold</b>"));
         data->setText(QStringLiteral("bold"));
         return data;
       },
       {QStringLiteral("bold"), QStringLiteral("<b>bold</b>"), {}}},
      {"html alone",
       [] {
         auto *data = new QMimeData;
         data->setHtml(QStringLiteral("<i>x</i>"));
         return data;
       },
       {QString(), QStringLiteral("<i>x</i>"), {}}},
      {"urls",
       [] {
         auto *data = new QMimeData;
         data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl(QStringLiteral("https://example.org"))});
         return data;
       },
       // The toolkit reads a URL list as text too.
       {QStringLiteral("file:///tmp/a b.txt\nhttps://example.org\n"),
        std::nullopt,
        {QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl("https://example.org")}}},
      {"cleared", nullptr, {}},
  };
  QClipboard *clipboard = QGuiApplication::clipboard();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.make)
      clipboard->setMimeData(c.make(), QClipboard::Clipboard);
    else
      clipboard->clear(QClipboard::Clipboard);
    EXPECT_EQ(readSystemClipboard(), c.expected);
  }
}

} // namespace
