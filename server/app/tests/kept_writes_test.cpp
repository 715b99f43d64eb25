// What each database store of the person's data keeps unsaved on a real full file system (a
// tmpfs filled to its last byte) lands once there is room, whatever happened meanwhile: the view
// closed, opened again and building on what it shows, another item written, the item changed
// again or deleted, the store gone through a clean exit once the room is back. One table: each
// store (the chat's turns, the calculator's entries, the clipboard's copies, the extensions'
// LocalStorage, and the snippets as a JSON state file of the same rule; the clipboard history's
// entries pinned, given keywords and removed) by each happening.
#include "server/ai/conversation_store.h"
#include "server/calculator/calculator_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/core/database_file.h"
#include "server/core/directories.h"
#include "server/core/local_storage_service.h"
#include "server/core/state_file.h"
#include "server/core/write_retry.h"
#include "server/snippets/snippet_database.h"

#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/full_disk.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Meanwhile { ViewClosed, ViewReopened, AnotherItem, EditedAgain, Deleted, CleanExit };

const char *nameOf(Meanwhile meanwhile) {
  switch (meanwhile) {
  case Meanwhile::ViewClosed: return "ViewClosed";
  case Meanwhile::ViewReopened: return "ViewReopened";
  case Meanwhile::AnotherItem: return "AnotherItem";
  case Meanwhile::EditedAgain: return "EditedAgain";
  case Meanwhile::Deleted: return "Deleted";
  case Meanwhile::CleanExit: return "CleanExit";
  }
  return "";
}

template <typename T> T await(QFuture<T> future) {
  EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
  return future.result();
}

// The clipboard's service on the profile's data folder, in the clear, watching a loopback
// clipboard whose server it hands back in `server`.
std::unique_ptr<ClipboardService> openClipboard(testsupport::LoopbackClipboardServer *&server) {
  auto service = std::make_unique<ClipboardService>(
      ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db",
                                .databaseKey = {},
                                .editDirectory = core::dataDir() / "open",
                                .findApp = {},
                                .frontmostApp = {}},
      testsupport::loopbackClipboardFactory(server));
  service->setMonitoring(true);
  return service;
}

// One store as the table drives it: items named by the test, written as a person's use writes
// them, and read back by a store made anew on the same files.
class Store {
public:
  virtual ~Store() = default;
  virtual void open() = 0;
  virtual void close() = 0;
  // Writes the item; `changed` for its second state (the answer in, the entry pinned, copied again).
  virtual void write(const std::string &item, bool changed = false) = 0;
  virtual void remove(const std::string &item) = 0;
  // Removes every item, as the store's "remove all" does; false for a store without one.
  virtual bool removeAll() { return false; }
  // What a view opened now shows, in order, and writes the next item from it, as a view opened
  // again does.
  virtual std::vector<std::string> reopen(const std::string &next) = 0;
  virtual std::size_t unsavedCount() = 0;
  // What a store made anew reads, each item with its state.
  virtual std::vector<std::string> stored() = 0;
  // What `stored` says of an item written `changed` or not.
  virtual std::string shown(const std::string &item, bool changed) const { return item + (changed ? "+" : ""); }
  // What a store made anew reads besides the items the table wrote: what the store held before.
  virtual std::vector<std::string> alsoStored() const { return {}; }
  // Whether its views list what is kept among what is stored (the clipboard's count it instead).
  virtual bool listsKept() const { return true; }
  virtual bool busy() { return false; }
  // Whether write() returns only once the write is done (the clipboard's copies).
  virtual bool writeWaits() const { return false; }
};

// The chat's turns: one conversation, each item a turn; its second state the answer in.
class ChatStore : public Store {
public:
  void open() override { m_store = std::make_unique<AI::ConversationStore>(core::dataDir() / "chat"); }
  void close() override { m_store.reset(); }
  void write(const std::string &item, bool changed) override {
    AI::ConversationTurn &turn = m_turns[item];
    if (turn.id.empty()) {
      turn.id = "t-" + item;
      turn.position = m_nextPosition++;
      turn.query = item;
      turn.startedAt = 1;
    }
    turn.status = changed ? "completed" : "running";
    m_info.updatedAt += 1;
    (void)m_store->save(m_info, turn);
  }
  void remove(const std::string &) override { (void)m_store->remove(m_info.id); }
  // The conversation deleted; the chat opened again asks in it anew.
  bool removeAll() override {
    (void)m_store->remove(m_info.id);
    m_turns.clear();
    m_nextPosition = 0;
    return true;
  }
  std::vector<std::string> reopen(const std::string &next) override {
    // A chat opened on the conversation: it shows what the store gives and asks at the next place.
    auto loaded = await(m_store->load(m_info.id));
    std::vector<std::string> shown;
    if (!loaded)
      return {"load failed: " + core::failureReason(loaded.error())};
    m_turns.clear();
    for (const AI::ConversationTurn &turn : loaded->turns) {
      shown.push_back(turn.query + (turn.status == "completed" ? "+" : ""));
      m_turns[turn.query] = turn;
    }
    m_nextPosition = loaded->turns.empty() ? 0 : loaded->turns.back().position + 1;
    write(next, false);
    return shown;
  }
  std::size_t unsavedCount() override { return m_store->database().unsavedCount(); }
  bool busy() override { return m_store->database().busy(); }
  std::vector<std::string> stored() override {
    AI::ConversationStore fresh(core::dataDir() / "chat");
    auto loaded = await(fresh.load(m_info.id));
    if (!loaded)
      return {};
    std::vector<std::string> turns;
    for (const AI::ConversationTurn &turn : loaded->turns)
      turns.push_back(turn.query + (turn.status == "completed" ? "+" : ""));
    return turns;
  }

private:
  std::unique_ptr<AI::ConversationStore> m_store;
  AI::ConversationInfo m_info{.id = "c1", .title = "Chat", .model = {}, .createdAt = 1, .updatedAt = 1};
  std::map<std::string, AI::ConversationTurn> m_turns;
  std::int32_t m_nextPosition = 0;
};

// The calculator's entries in the main database; its second state pinned.
class CalculatorStore : public Store {
public:
  void open() override {
    m_opened = testsupport::openProfileMainDatabase(false);
    m_service = makeService(m_opened);
  }
  void close() override {
    m_service.reset();
    m_opened = {};
  }
  void write(const std::string &item, bool changed) override {
    if (changed) {
      m_last = m_service->pinRecord(idOf(item));
      return;
    }
    AbstractCalculatorBackend::CalculatorResult result;
    result.question = QString::fromStdString(item);
    result.answer = QStringLiteral("42");
    m_last = m_service->addRecord(result);
  }
  void remove(const std::string &item) override { m_last = m_service->removeRecord(idOf(item)); }
  bool removeAll() override {
    m_last = m_service->removeAllRecords();
    return true;
  }
  std::vector<std::string> reopen(const std::string &next) override {
    std::vector<std::string> shown = texts(m_service->records());
    write(next, false);
    return shown;
  }
  std::size_t unsavedCount() override {
    std::size_t count = 0;
    for (const CalculatorHistoryRecord &record : m_service->records())
      count += m_service->unsavedReason(record.id).has_value();
    return count;
  }
  bool busy() override { return !m_last.isFinished(); }
  std::vector<std::string> stored() override {
    testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
    return texts(makeService(opened)->records());
  }

private:
  static std::unique_ptr<CalculatorService> makeService(testsupport::ProfileMainDatabase &opened) {
    return std::make_unique<CalculatorService>(&opened.database, [] {
      return std::vector<std::unique_ptr<AbstractCalculatorBackend>>{};
    });
  }
  QString idOf(const std::string &item) const {
    for (const CalculatorHistoryRecord &record : m_service->records())
      if (record.question.toStdString() == item)
        return record.id;
    return {};
  }
  static std::vector<std::string> texts(const std::vector<CalculatorHistoryRecord> &records) {
    std::vector<std::string> found;
    for (const CalculatorHistoryRecord &record : records)
      found.push_back(record.question.toStdString() + (record.pinnedAt ? "+" : ""));
    std::ranges::sort(found);
    return found;
  }

  testsupport::ProfileMainDatabase m_opened;
  std::unique_ptr<CalculatorService> m_service;
  CalculatorService::WriteFuture m_last = QtFuture::makeReadyValueFuture(core::WriteResult());
};

// The clipboard's copies; a copy made again is its second state.
class ClipboardStore : public Store {
public:
  void open() override {
    m_service = openClipboard(m_server);
  }
  void close() override { m_service.reset(); }
  void write(const std::string &item, bool) override {
    const QByteArray text = QByteArray::fromStdString(item);
    emit m_server->selectionAdded(ClipboardSelection{{{QStringLiteral("text/plain;charset=utf-8"), text}}, {}, false});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_service->isStoring(); }));
  }
  void remove(const std::string &) override { ADD_FAILURE() << "no row of the history deletes a copy kept unsaved"; }
  bool removeAll() override {
    m_last = m_service->removeAllSelections();
    return true;
  }
  std::vector<std::string> reopen(const std::string &next) override {
    std::vector<std::string> shown = texts(*m_service);
    write(next, false);
    return shown;
  }
  std::size_t unsavedCount() override { return m_service->unsavedCount(); }
  bool busy() override { return m_service->isStoring() || !m_last.isFinished(); }
  std::vector<std::string> stored() override {
    ClipboardStore fresh;
    fresh.open();
    return texts(*fresh.m_service);
  }
  std::string shown(const std::string &item, bool) const override { return item; }
  bool listsKept() const override { return false; }
  bool writeWaits() const override { return true; }

private:
  static std::vector<std::string> texts(ClipboardService &service) {
    const ClipboardHistoryPage page = await(service.listAll(100, 0, {}));
    std::vector<std::string> found;
    for (const ClipboardHistoryEntry &entry : page.data)
      found.push_back(entry.textPreview.toStdString());
    std::ranges::sort(found);
    return found;
  }

  testsupport::LoopbackClipboardServer *m_server = nullptr;
  std::unique_ptr<ClipboardService> m_service;
  ClipboardService::WriteFuture m_last = QtFuture::makeReadyValueFuture(core::WriteResult());
};

// The clipboard history's entries, copied while there is room: each item an entry the table pins
// (its first state) and gives keywords (its second, pinned still), or removes; what a store
// reads is its entries, "+" for those with the keywords and "?" for those never pinned.
class ClipboardEntryStore : public Store {
public:
  explicit ClipboardEntryStore(bool seeded = false) : m_seeded(seeded) {}
  void open() override {
    m_service = openClipboard(m_server);
    m_service->setEviction(std::nullopt, true);
    if (std::exchange(m_seeded, true))
      return;
    for (const char *item : kItems) {
      emit m_server->selectionAdded(
          ClipboardSelection{{{QStringLiteral("text/plain;charset=utf-8"), QByteArray(item)}}, {}, false});
      ASSERT_TRUE(testsupport::waitUntil([&] { return !m_service->isStoring(); }));
    }
    ASSERT_EQ(m_service->unsavedCount(), 0u);
  }
  void close() override { m_service.reset(); }
  void write(const std::string &item, bool changed) override {
    m_touched.push_back(item);
    m_last = changed ? m_service->setKeywords(idOf(item), QStringLiteral("+")) : m_service->setPinned(idOf(item), true);
  }
  void remove(const std::string &item) override {
    m_touched.push_back(item);
    m_last = m_service->removeSelection(idOf(item));
  }
  // The entries copied first that the table left alone, never pinned; a removed one is not.
  std::vector<std::string> alsoStored() const override {
    std::vector<std::string> left;
    for (const char *item : kItems)
      if (std::ranges::find(m_touched, item) == m_touched.end())
        left.push_back(std::string(item) + "?");
    return left;
  }
  std::vector<std::string> reopen(const std::string &next) override {
    std::vector<std::string> shown = texts(*m_service);
    write(next, false);
    return shown;
  }
  std::size_t unsavedCount() override { return m_service->unsavedCount(); }
  bool busy() override { return !m_last.isFinished() || m_service->isStoring(); }
  std::vector<std::string> stored() override {
    ClipboardEntryStore fresh(true);
    fresh.open();
    return texts(*fresh.m_service);
  }

private:
  QString idOf(const std::string &item) const {
    const ClipboardHistoryPage page = await(m_service->listAll(100, 0, {}));
    for (const ClipboardHistoryEntry &entry : page.data)
      if (entry.textPreview.toStdString() == item)
        return entry.id;
    ADD_FAILURE() << "no entry " << item;
    return {};
  }
  static std::vector<std::string> texts(ClipboardService &service) {
    const ClipboardHistoryPage page = await(service.listAll(100, 0, {}));
    std::vector<std::string> found;
    for (const ClipboardHistoryEntry &entry : page.data)
      found.push_back(entry.textPreview.toStdString() +
                      (entry.pinnedAt == 0 ? "?" : entry.keywords == QStringLiteral("+") ? "+" : ""));
    std::ranges::sort(found);
    return found;
  }

  static constexpr const char *kItems[] = {"first", "kept", "another", "after"};
  std::vector<std::string> m_touched;
  bool m_seeded = false;
  testsupport::LoopbackClipboardServer *m_server = nullptr;
  std::unique_ptr<ClipboardService> m_service;
  ClipboardService::WriteFuture m_last = QtFuture::makeReadyValueFuture(core::WriteResult());
};

// The extensions' LocalStorage in the main database: items of one namespace; the second state a
// new value.
class ExtensionStorageStore : public Store {
public:
  void open() override {
    m_opened = testsupport::openProfileMainDatabase(false);
    m_service = std::make_unique<LocalStorageService>(m_opened.database);
  }
  void close() override {
    m_service.reset();
    m_opened = {};
  }
  void write(const std::string &item, bool changed) override {
    m_service->setItem(kNamespace, QString::fromStdString(item), changed ? QStringLiteral("+") : QString());
  }
  void remove(const std::string &item) override { m_service->removeItem(kNamespace, QString::fromStdString(item)); }
  bool removeAll() override { return m_service->clearNamespace(kNamespace); }
  std::vector<std::string> reopen(const std::string &next) override {
    std::vector<std::string> shown = texts(*m_service);
    write(next, false);
    return shown;
  }
  std::size_t unsavedCount() override { return m_service->database()->unsavedCount(); }
  bool busy() override { return m_service->database()->busy(); }
  std::vector<std::string> stored() override {
    testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
    LocalStorageService fresh(opened.database);
    return texts(fresh);
  }

private:
  static constexpr QLatin1StringView kNamespace{"extension.notes"};
  static std::vector<std::string> texts(LocalStorageService &service) {
    std::vector<std::string> found;
    const QJsonObject items = service.listNamespaceItems(kNamespace);
    for (auto item = items.begin(); item != items.end(); ++item)
      found.push_back(item.key().toStdString() + item.value().toString().toStdString());
    std::ranges::sort(found);
    return found;
  }

  testsupport::ProfileMainDatabase m_opened;
  std::unique_ptr<LocalStorageService> m_service;
};

// The snippets, a JSON state file written whole: each item a snippet; the second state a new text.
class SnippetStore : public Store {
public:
  void open() override { m_store = std::make_unique<SnippetDatabase>(path()); }
  void close() override { m_store.reset(); }
  void write(const std::string &item, bool changed) override {
    snippet::SnippetPayload payload;
    payload.name = item;
    payload.data = snippet::TextData{changed ? "+" : "-"};
    if (const snippet::SerializedSnippet *found = byName(item))
      EXPECT_TRUE(m_store->updateSnippet(found->id, std::move(payload)));
    else
      EXPECT_TRUE(m_store->addSnippet(std::move(payload), snippet::Origin::User));
  }
  void remove(const std::string &item) override {
    if (const snippet::SerializedSnippet *found = byName(item))
      EXPECT_TRUE(m_store->removeSnippet(found->id));
  }
  std::vector<std::string> reopen(const std::string &next) override {
    std::vector<std::string> shown = texts(*m_store);
    write(next, false);
    return shown;
  }
  std::size_t unsavedCount() override {
    std::size_t count = 0;
    for (const snippet::SerializedSnippet &record : m_store->records())
      count += m_store->isUnsaved(record.id);
    return count;
  }
  bool busy() override {
    m_store->finishWrites();
    return false;
  }
  std::vector<std::string> stored() override {
    SnippetDatabase fresh(path());
    return texts(fresh);
  }

private:
  static fs::path path() { return core::dataDir() / "snippets" / "snippets.json"; }
  const snippet::SerializedSnippet *byName(const std::string &name) const {
    for (const snippet::SerializedSnippet &record : m_store->records())
      if (record.name == name)
        return &record;
    return nullptr;
  }
  static std::vector<std::string> texts(const SnippetDatabase &store) {
    std::vector<std::string> found;
    for (const snippet::SerializedSnippet &record : store.records()) {
      const auto *text = std::get_if<snippet::TextData>(&record.data);
      found.push_back(record.name + (text && text->text == "+" ? "+" : ""));
    }
    std::ranges::sort(found);
    return found;
  }

  std::unique_ptr<SnippetDatabase> m_store;
};

struct Row {
  const char *store;
  std::function<std::unique_ptr<Store>()> make;
  Meanwhile meanwhile;
};

void PrintTo(const Row &row, std::ostream *out) { *out << row.store << " " << nameOf(row.meanwhile); }

class KeptWrites : public testing::TestWithParam<Row> {
protected:
  KeptWrites() { core::forgetStateFileNotices(); }
  ~KeptWrites() override { core::forgetStateFileNotices(); }

  testsupport::TempProfile profile;
};

TEST_P(KeptWrites, LandOnceThereIsRoomWhateverHappenedMeanwhile) {
  const Row &row = GetParam();
  testsupport::FullDisk disk(core::dataDir(), 24 << 20);
  ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
  std::unique_ptr<Store> store = row.make();
  store->open();
  store->write("first");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !store->busy() && store->unsavedCount() == 0; }));
  std::vector<std::string> landed{store->shown("first", false)};
  std::ranges::copy(store->alsoStored(), std::back_inserter(landed));
  std::ranges::sort(landed);
  ASSERT_EQ(store->stored(), landed);

  ASSERT_TRUE(disk.fill());
  store->write("kept");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !store->busy() && store->unsavedCount() == 1; }))
      << "the write on the full disk is kept: " << store->unsavedCount();

  std::vector<std::string> expected{store->shown("first", false), store->shown("kept", false)};
  switch (row.meanwhile) {
  case Meanwhile::ViewClosed:
    break; // the store outlives its views: nothing of it goes with one
  case Meanwhile::ViewReopened: {
    const std::vector<std::string> shown = store->reopen("after");
    if (store->listsKept()) {
      EXPECT_NE(std::ranges::find(shown, store->shown("kept", false)), shown.end()) << "a view opened again shows it";
    }
    expected.push_back(store->shown("after", false));
    break;
  }
  case Meanwhile::AnotherItem:
    store->write("another");
    expected.push_back(store->shown("another", false));
    break;
  case Meanwhile::EditedAgain:
    store->write("kept", true);
    expected[1] = store->shown("kept", true);
    break;
  case Meanwhile::Deleted:
    store->remove("kept");
    expected = row.store == std::string("chat") ? std::vector<std::string>{} : std::vector<std::string>{"first"};
    break;
  case Meanwhile::CleanExit:
    break;
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return !store->busy(); }));
  std::ranges::copy(store->alsoStored(), std::back_inserter(expected));
  std::ranges::sort(expected);

  disk.makeRoom();
  if (row.meanwhile == Meanwhile::CleanExit) {
    store->close(); // before its next try: the last try on the way out lands it
  } else {
    ASSERT_TRUE(testsupport::waitUntil([&] { return !store->busy() && store->unsavedCount() == 0; }))
        << "what was kept lands once there is room: " << store->unsavedCount() << " left";
    store->close();
  }
  std::vector<std::string> stored = store->stored();
  std::ranges::sort(stored);
  EXPECT_EQ(stored, expected);
}

struct StoreMaker {
  const char *first;
  std::function<std::unique_ptr<Store>()> second;
};

void PrintTo(const StoreMaker &store, std::ostream *out) { *out << store.first; }

std::vector<StoreMaker> stores() {
  return {
      {"chat", [] { return std::make_unique<ChatStore>(); }},
      {"calculator", [] { return std::make_unique<CalculatorStore>(); }},
      {"clipboard", [] { return std::make_unique<ClipboardStore>(); }},
      {"clipboard_entries", [] { return std::make_unique<ClipboardEntryStore>(); }},
      {"extension_storage", [] { return std::make_unique<ExtensionStorageStore>(); }},
      {"snippets", [] { return std::make_unique<SnippetStore>(); }},
  };
}

std::vector<Row> rows() {
  std::vector<Row> table;
  for (const auto &[name, make] : stores())
    for (Meanwhile meanwhile : {Meanwhile::ViewClosed, Meanwhile::ViewReopened, Meanwhile::AnotherItem,
                                Meanwhile::EditedAgain, Meanwhile::Deleted, Meanwhile::CleanExit})
      // A copy kept unsaved is not among the clipboard history's rows, so none deletes it.
      if (!(meanwhile == Meanwhile::Deleted && std::string_view(name) == "clipboard"))
        table.push_back({name, make, meanwhile});
  return table;
}

// A removal of everything kept while the disk is full, then the room back and at once, before
// the removal's next try, a new item written (the calculator's history emptied, then a new
// answer added): the new item waits behind the removal, unsaved until it lands, and is what the
// next start reads, never removed by the try that came after it.
class KeptOrder : public testing::TestWithParam<StoreMaker> {
protected:
  KeptOrder() { core::forgetStateFileNotices(); }
  ~KeptOrder() override { core::forgetStateFileNotices(); }

  testsupport::TempProfile profile;
};

TEST_P(KeptOrder, AnItemWrittenOnceThereIsRoomGoesAfterTheRemovalKeptBeforeIt) {
  testsupport::FullDisk disk(core::dataDir(), 24 << 20);
  ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
  std::unique_ptr<Store> store = GetParam().second();
  store->open();
  store->write("first");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !store->busy() && store->unsavedCount() == 0; }));

  ASSERT_TRUE(disk.fill());
  ASSERT_TRUE(store->removeAll());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !store->busy(); }));

  disk.makeRoom();
  store->write("after");
  if (!store->writeWaits()) {
    EXPECT_GE(store->unsavedCount(), 1u) << "the new item waits behind the removal, unsaved until it lands";
  }
  ASSERT_TRUE(testsupport::waitUntil([&] {
    core::WriteRetry::tryWaitingNow();
    return !store->busy() && store->unsavedCount() == 0;
  }, testsupport::kBusyMachineLimit)) << store->unsavedCount() << " left unsaved";
  store->close();
  std::vector<std::string> stored = store->stored();
  EXPECT_EQ(stored, std::vector<std::string>{store->shown("after", false)});
}

// A removal of the whole clipboard history kept while the disk is full, then a copy made once
// there is room, which lands before the removal's own try: the removal takes what was there when
// it was asked, never the copy made after it; with and without sparing the tagged entries.
TEST(KeptClipboardHistory, ARemovalOfAllKeptLeavesTheCopiesMadeAfterIt) {
  for (const bool preserveTagged : {true, false}) {
    SCOPED_TRACE(preserveTagged ? "tagged ones spared" : "all of them");
    core::forgetStateFileNotices();
    testsupport::TempProfile profile;
    testsupport::FullDisk disk(core::dataDir(), 24 << 20);
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    testsupport::LoopbackClipboardServer *server = nullptr;
    const auto open = [&] {
      auto made = openClipboard(server);
      made->setEviction(std::nullopt, preserveTagged);
      return made;
    };
    std::unique_ptr<ClipboardService> service = open();
    const auto copy = [&](const char *text) {
      emit server->selectionAdded(
          ClipboardSelection{{{QStringLiteral("text/plain;charset=utf-8"), QByteArray(text)}}, {}, false});
    };
    const auto texts = [](ClipboardService &history) {
      std::vector<std::string> found;
      for (const ClipboardHistoryEntry &entry : await(history.listAll(100, 0, {})).data)
        found.push_back(entry.textPreview.toStdString());
      return found;
    };
    copy("copied before");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isStoring(); }));
    ASSERT_EQ(texts(*service), std::vector<std::string>{"copied before"});

    ASSERT_TRUE(disk.fill());
    const ClipboardService::WriteFuture cleared = service->removeAllSelections();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cleared.isFinished() && !service->isStoring(); }));
    ASSERT_EQ(service->unsavedCount(), 1u) << "the removal is kept";
    EXPECT_EQ(texts(*service), std::vector<std::string>{}) << "and counts at once";

    disk.makeRoom();
    copy("copied after");
    ASSERT_TRUE(testsupport::waitUntil([&] {
      core::WriteRetry::tryWaitingNow();
      return !service->isStoring() && service->unsavedCount() == 0;
    }, testsupport::kBusyMachineLimit));
    EXPECT_EQ(texts(*service), std::vector<std::string>{"copied after"});
    service.reset();
    service = open();
    EXPECT_EQ(texts(*service), std::vector<std::string>{"copied after"}) << "as the next start reads it";
    EXPECT_EQ(service->readPreferredOffer(await(service->listAll(1, 0, {})).data.value(0).id).value_or(QByteArray()),
              QByteArray("copied after"))
        << "its payload file stays";
    service.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, KeptWrites, testing::ValuesIn(rows()), [](const auto &info) {
  return std::string(info.param.store) + "_" + nameOf(info.param.meanwhile);
});

// The stores with a removal of all they hold (the snippets' file is written whole, each time).
std::vector<StoreMaker> removingStores() {
  std::vector<StoreMaker> found;
  for (const StoreMaker &store : stores())
    if (std::string_view(store.first) != "snippets" && std::string_view(store.first) != "clipboard_entries")
      found.push_back(store);
  return found;
}

INSTANTIATE_TEST_SUITE_P(Stores, KeptOrder, testing::ValuesIn(removingStores()),
                         [](const auto &info) { return std::string(info.param.first); });

} // namespace
