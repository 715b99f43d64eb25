// The sidebar's list of stored conversations: what a listing changes (rows kept on a rename,
// reset otherwise), the date groups against a fixed today, bursts of store changes, and a store
// that cannot be read.
#include "server/ai/chat/conversation_list_model.h"

#include "server/core/directories.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct ListWorld {
  ListWorld() { std::filesystem::create_directories(core::dataDir()); }

  // Saves a conversation with one turn, updated at `updatedAt`.
  void save(const std::string &id, const std::string &title, std::int64_t updatedAt) {
    AI::ConversationTurn turn;
    turn.id = id + "-turn";
    turn.query = title;
    turn.status = "completed";
    auto saved = store.save({.id = id, .title = title, .model = std::nullopt, .createdAt = updatedAt, .updatedAt = updatedAt}, turn);
    testsupport::waitUntil([&] { return saved.isFinished(); });
  }
  // Waits until every job queued so far has run and its continuations were delivered.
  // A few rounds, since a delivered result may queue one more listing.
  void drain() {
    for (int round = 0; round < 3; ++round) {
      auto listing = store.list();
      testsupport::waitUntil([&] { return listing.isFinished(); });
      for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    }
  }
  QStringList ids() const {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
      out.push_back(model.idAt(row));
    return out;
  }

  testsupport::TempProfile profile;
  AI::ConversationStore store{std::filesystem::path(profile.root().toStdString()) / "ai"};
  ConversationListModel model{&store, nullptr, [] { return QDate(2026, 3, 5); }};
};

TEST(ConversationListModel, RenamesKeepTheRowsOtherChangesReset) {
  ListWorld w;
  w.save("a", "First", 1000);
  w.save("b", "Second", 2000);
  w.model.reload();
  ASSERT_TRUE(testsupport::waitUntil([&] { return w.ids() == QStringList{"b", "a"}; }));
  w.drain();
  QSignalSpy reset(&w.model, &QAbstractItemModel::modelReset);
  QSignalSpy data(&w.model, &QAbstractItemModel::dataChanged);
  w.store.setTitle("a", "Renamed");
  ASSERT_TRUE(testsupport::waitUntil([&] { return data.count() > 0; }));
  w.drain();
  EXPECT_EQ(reset.count(), 0);
  ASSERT_EQ(data.count(), 1);
  EXPECT_EQ(data[0][0].toModelIndex().row(), 0);
  EXPECT_EQ(data[0][1].toModelIndex().row(), 1);
  EXPECT_EQ(data[0][2].value<QList<int>>(), (QList<int>{ConversationListModel::TitleRole,
                                                         ConversationListModel::DateGroupRole}));
  EXPECT_EQ(w.model.data(w.model.index(1), ConversationListModel::TitleRole).toString(), "Renamed");

  struct Step {
    const char *name;
    std::function<void()> change;
    QStringList ids;
  };
  const Step steps[] = {
      {"new", [&] { w.save("c", "Third", 3000); }, {"c", "b", "a"}},
      {"moved to the top", [&] { w.save("a", "Renamed", 4000); }, {"a", "c", "b"}},
      {"deleted", [&] {
         auto removal = w.store.remove("c");
         testsupport::waitUntil([&] { return removal.isFinished(); });
       }, {"a", "b"}},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    reset.clear();
    data.clear();
    step.change();
    EXPECT_TRUE(testsupport::waitUntil([&] { return w.ids() == step.ids; }));
    w.drain();
    EXPECT_EQ(w.ids(), step.ids);
    EXPECT_GE(reset.count(), 1);
  }
  EXPECT_EQ(w.model.indexOf("b"), 1);
  EXPECT_EQ(w.model.indexOf("nothing"), -1);
  EXPECT_EQ(w.model.idAt(-1), QString());
  EXPECT_EQ(w.model.idAt(5), QString());
  EXPECT_FALSE(w.model.data(w.model.index(0), Qt::DisplayRole).isValid());
  EXPECT_EQ(w.model.roleNames().value(ConversationListModel::DateGroupRole), "dateGroup");
}

TEST(ConversationListModel, DateGroupsCountCalendarDays) {
  const QDate today(2026, 3, 5);
  const auto at = [](QDate date, QTime time) { return QDateTime(date, time).toMSecsSinceEpoch(); };
  struct Case {
    const char *name;
    std::int64_t updatedAt;
    QString group;
  };
  const Case cases[] = {
      {"this morning", at(today, QTime(0, 0)), "Today"},
      {"23:59 yesterday", at(today.addDays(-1), QTime(23, 59)), "Yesterday"},
      {"00:00 yesterday", at(today.addDays(-1), QTime(0, 0)), "Yesterday"},
      {"two days ago", at(today.addDays(-2), QTime(12, 0)), "Previous 7 days"},
      {"six days ago", at(today.addDays(-6), QTime(23, 59)), "Previous 7 days"},
      {"seven days ago", at(today.addDays(-7), QTime(23, 59)), "Older"},
      {"eight days ago", at(today.addDays(-8), QTime(0, 1)), "Older"},
      {"in the future", at(today.addDays(3), QTime(8, 0)), "Previous 7 days"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ConversationListModel::dateGroup(c.updatedAt, today), c.group) << c.name;
}

TEST(ConversationListModel, ABurstOfChangesListsTwice) {
  ListWorld w;
  w.save("a", "First", 1000);
  w.model.reload();
  ASSERT_TRUE(testsupport::waitUntil([&] { return w.model.rowCount() == 1; }));
  w.drain();
  w.drain();
  QSignalSpy data(&w.model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&w.model, &QAbstractItemModel::modelReset);
  for (int i = 0; i < 3; ++i)
    emit w.store.changed();
  // A loaded machine may deliver both listings in one turn of the loop, and take its time.
  ASSERT_TRUE(testsupport::waitUntil([&] { return data.count() + reset.count() >= 2; }, std::chrono::seconds(60)))
      << data.count() << " changes, " << reset.count() << " resets";
  w.drain();
  w.drain();
  EXPECT_EQ(data.count() + reset.count(), 2) << "the running listing and one more";
}

} // namespace

// A regular file where the store's folder should be: the listing gives the reason to show where
// the sidebar would say there are none, and no error; once the folder is back the store opens by
// itself and the conversations it held are listed again.
TEST(ConversationListModel, WhileTheStoreCannotBeReadItSaysWhyAndListsAgainOnceItCan) {
  testsupport::TempProfile profile;
  const std::filesystem::path folder = std::filesystem::path(profile.root().toStdString()) / "ai";
  {
    AI::ConversationStore first(folder);
    AI::ConversationTurn turn;
    turn.id = "a-turn";
    turn.query = "hello";
    auto saved = first.save({.id = "a", .title = "First", .model = std::nullopt, .createdAt = 1, .updatedAt = 1}, turn);
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved.isFinished(); }));
    ASSERT_TRUE(saved.result());
  }
  testsupport::BlockedFolder blocked(folder);
  AI::ConversationStore store(folder);
  ConversationListModel model(&store, nullptr, [] { return QDate(2026, 3, 5); });
  QSignalSpy errors(&model, &ConversationListModel::errorOccurred);
  model.reload();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !model.unavailable().isEmpty(); }));
  EXPECT_EQ(model.unavailable(), "Not a directory");
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(errors.count(), 0);

  blocked.unblock();
  ASSERT_TRUE(testsupport::waitUntil([&] { return model.rowCount() == 1 && model.unavailable().isEmpty(); },
                                     std::chrono::seconds(30)));
  EXPECT_EQ(model.idAt(0), "a");
  EXPECT_EQ(errors.count(), 0);
}
