// The history controller over a real service and "clipboard.db". A load is held in progress by
// keeping the global pool's only thread busy, so that what arrives meanwhile can be watched.
#include "server/clipboard/clipboard_history_controller.h"
#include "server/clipboard/clipboard_service.h"
#include "tests/support/wait_until.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUuid>

#include <gtest/gtest.h>

#include <format>
#include <functional>

namespace fs = std::filesystem;

namespace {

const QString kControllerText = QStringLiteral("text/plain;charset=utf-8");

// While it lives, the global pool runs nothing but a task that waits for open(): every query
// started meanwhile stays queued.
class PoolGate {
public:
  PoolGate() : m_maxThreads(pool()->maxThreadCount()) {
    pool()->waitForDone();
    pool()->setMaxThreadCount(1);
    pool()->start([this] {
      m_started.release();
      m_release.acquire();
    });
    m_started.acquire();
  }
  ~PoolGate() {
    open();
    pool()->waitForDone();
    pool()->setMaxThreadCount(m_maxThreads);
  }
  PoolGate(const PoolGate &) = delete;
  PoolGate &operator=(const PoolGate &) = delete;

  void open() {
    if (!m_opened)
      m_release.release();
    m_opened = true;
  }

private:
  static QThreadPool *pool() { return QThreadPool::globalInstance(); }

  int m_maxThreads;
  QSemaphore m_started;
  QSemaphore m_release;
  bool m_opened = false;
};

class ClipboardHistoryControllerTest : public testing::Test {
protected:
  void SetUp() override {
    service = std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = dbPath,
                                  .databaseKey = std::nullopt,
                                  .editDirectory = fs::path(dir.path().toStdString()) / "open",
                                  .findApp = {},
                                  .frontmostApp = {}},
        ClipboardServerFactory{});
    service->setMonitoring(true);
    service->setEviction(std::nullopt, false); // clearing the history takes tagged entries too
  }

  // Stores a text and waits until the service has announced it.
  void store(const char *text) {
    QSignalSpy inserted(service.get(), &ClipboardService::itemInserted);
    service->saveSelection({{{kControllerText, QByteArray(text)}}, std::nullopt, false});
    ASSERT_TRUE(inserted.wait());
  }

  // A delivered page as its previews, each with its keywords after " #" when it has some.
  static QStringList previews(const ClipboardHistoryPage &page) {
    QStringList texts;
    for (const ClipboardHistoryEntry &entry : page.data)
      texts.push_back(entry.keywords.isEmpty() ? entry.textPreview : entry.textPreview + " #" + entry.keywords);
    return texts;
  }

  QString idOf(const QString &preview) {
    ClipboardHistoryPage page = service->listAll(100, 0, {}).result();
    for (const ClipboardHistoryEntry &entry : page.data)
      if (entry.textPreview == preview)
        return entry.id;
    return {};
  }

  QTemporaryDir dir;
  fs::path dbPath = fs::path(dir.path().toStdString()) / "clipboard.db";
  std::unique_ptr<ClipboardService> service;
};

TEST_F(ClipboardHistoryControllerTest, LoadsNothingUntilAFilterIsSetOrTheHistoryChanges) {
  store("apple pie");
  ClipboardHistoryController controller(service.get());
  QSignalSpy loading(&controller, &ClipboardHistoryController::dataLoadingChanged);
  // Neither an edit of one entry's content nor monitoring changes what a page lists.
  emit service->selectionContentChanged(idOf(QStringLiteral("apple pie")));
  service->setMonitoring(false);
  emit service->selectionObserved();
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(loading.size(), 0);
  EXPECT_FALSE(controller.isLoading());

  QSignalSpy retrieved(&controller, &ClipboardHistoryController::dataRetrieved);
  controller.setFilter(QString());
  EXPECT_TRUE(controller.isLoading());
  ASSERT_TRUE(retrieved.wait());
  EXPECT_EQ(previews(retrieved.at(0).at(0).value<ClipboardHistoryPage>()), QStringList{"apple pie"});
  ASSERT_EQ(loading.size(), 2);
  EXPECT_TRUE(loading.at(0).at(0).toBool());
  EXPECT_FALSE(loading.at(1).at(0).toBool());
  EXPECT_FALSE(controller.isLoading());
}

TEST_F(ClipboardHistoryControllerTest, FiltersDuringALoadGiveOneMoreLoadAndOnlyItsResult) {
  store("apple pie");
  store("banana split");
  store("cherry tart");
  ClipboardHistoryController controller(service.get());
  QSignalSpy loading(&controller, &ClipboardHistoryController::dataLoadingChanged);
  QSignalSpy retrieved(&controller, &ClipboardHistoryController::dataRetrieved);
  {
    PoolGate gate;
    controller.setFilter(QString());
    // Typed while the first load runs.
    controller.setFilter(QStringLiteral("c"));
    controller.setFilter(QStringLiteral("ch"));
    controller.setKindFilter(ClipboardOfferKind::Text);
    controller.setFilter(QStringLiteral("cherry"));
    EXPECT_EQ(loading.size(), 1);
    gate.open();
    ASSERT_TRUE(retrieved.wait());
  }
  testsupport::settle(std::chrono::milliseconds(100));
  ASSERT_EQ(retrieved.size(), 1);
  EXPECT_EQ(previews(retrieved.at(0).at(0).value<ClipboardHistoryPage>()), QStringList{"cherry tart"});
  QList<bool> states;
  for (const QList<QVariant> &signal : loading)
    states.push_back(signal.at(0).toBool());
  EXPECT_EQ(states, (QList<bool>{true, true, false}));

  // A kind that no entry has.
  controller.setKindFilter(ClipboardOfferKind::Image);
  ASSERT_TRUE(retrieved.wait());
  EXPECT_TRUE(retrieved.at(1).at(0).value<ClipboardHistoryPage>().data.isEmpty());
}

TEST_F(ClipboardHistoryControllerTest, AHistoryChangeDuringALoadIsShownByOneMoreLoad) {
  using Ids = QHash<QString, QString>;
  struct Case {
    const char *name;
    std::function<void(const Ids &)> change;
    QStringList page; // what the controller finally delivers
  };
  const QList<Case> cases = {
      {"pinned", [&](const Ids &ids) { ASSERT_TRUE(testsupport::succeeded(service->setPinned(ids["apple pie"], true))); },
       {"apple pie", "cherry tart", "banana split"}},
      {"keywords", [&](const Ids &ids) { ASSERT_TRUE(testsupport::succeeded(service->setKeywords(ids["apple pie"], QStringLiteral("k")))); },
       {"cherry tart", "banana split", "apple pie #k"}},
      {"removed", [&](const Ids &ids) { ASSERT_TRUE(testsupport::succeeded(service->removeSelection(ids["cherry tart"]))); },
       {"banana split", "apple pie"}},
      {"all removed", [&](const Ids &) { ASSERT_TRUE(testsupport::succeeded(service->removeAllSelections())); }, {}},
      // Moves the copied entry up; the service announces it once its store has moved it.
      {"copied back",
       [&](const Ids &ids) {
         ASSERT_TRUE(service->copySelectionRecord(ids["apple pie"]));
         ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isStoring(); }));
       },
       {"apple pie", "cherry tart", "banana split"}},
      // What a store that finished meanwhile announces.
      {"inserted", [&](const Ids &) { emit service->itemInserted(ClipboardHistoryEntry{}); },
       {"cherry tart", "banana split", "apple pie"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testsupport::succeeded(service->removeAllSelections()));
    Ids ids;
    // Distinct times, oldest first and all in the past, so that a copy moves one to the top.
    int age = 30;
    for (const char *text : {"apple pie", "banana split", "cherry tart"}) {
      store(text);
      const QString id = idOf(QString::fromLatin1(text));
      ids.insert(QString::fromLatin1(text), id);
      auto connection = db::open(dbPath);
      ASSERT_TRUE(connection);
      ASSERT_TRUE(db::exec(connection->get(),
                           std::format("UPDATE selection SET updated_at = updated_at - {} WHERE id = '{}'", age,
                                       id.toStdString())));
      age -= 10;
    }

    ClipboardHistoryController controller(service.get());
    QSignalSpy loading(&controller, &ClipboardHistoryController::dataLoadingChanged);
    QSignalSpy retrieved(&controller, &ClipboardHistoryController::dataRetrieved);
    {
      PoolGate gate;
      controller.setFilter(QString());
      c.change(ids);
      QCoreApplication::processEvents(); // a queued announcement arrives while the load still runs
      gate.open();
      ASSERT_TRUE(retrieved.wait());
    }
    testsupport::settle(std::chrono::milliseconds(100));
    ASSERT_EQ(retrieved.size(), 1);
    EXPECT_EQ(previews(retrieved.at(0).at(0).value<ClipboardHistoryPage>()), c.page);
    EXPECT_EQ(loading.size(), 3);
  }
}

TEST_F(ClipboardHistoryControllerTest, AHistoryLongerThanAPageDeliversItsFirstThousand) {
  {
    ClipboardDatabase database(dbPath, std::nullopt);
    ASSERT_TRUE(database.transaction([](ClipboardDatabase &d) {
      for (int i = 0; i < 1001; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray text = "entry " + QByteArray::number(i);
        if (!d.insertSelection({id, 1, clipboard::md5Hex(text), kControllerText, ClipboardOfferKind::Text, {}}) ||
            !d.insertOffer({QUuid::createUuid().toString(QUuid::WithoutBraces), id, kControllerText,
                            QString::fromLatin1(text), clipboard::md5Hex(text), ClipboardEncryptionType::None,
                            ClipboardOfferKind::Text, text.size(), std::nullopt}) ||
            !d.indexText(id, QString::fromLatin1(text)))
          return false;
      }
      return true;
    }));
  }
  ClipboardHistoryController controller(service.get());
  QSignalSpy retrieved(&controller, &ClipboardHistoryController::dataRetrieved);
  controller.setFilter(QString());
  ASSERT_TRUE(retrieved.wait());
  const auto page = retrieved.at(0).at(0).value<ClipboardHistoryPage>();
  EXPECT_EQ(page.data.size(), 1000);
  EXPECT_EQ(page.totalCount, 1001);
  EXPECT_EQ(page.totalPages, 2);
}

TEST_F(ClipboardHistoryControllerTest, AControllerDestroyedDuringALoadDeliversNothing) {
  store("apple pie");
  PoolGate gate;
  auto controller = std::make_unique<ClipboardHistoryController>(service.get());
  bool delivered = false;
  QObject::connect(controller.get(), &ClipboardHistoryController::dataRetrieved, [&] { delivered = true; });
  controller->setFilter(QString());
  controller.reset();
  gate.open();
  QThreadPool::globalInstance()->waitForDone();
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_FALSE(delivered);
}

} // namespace
