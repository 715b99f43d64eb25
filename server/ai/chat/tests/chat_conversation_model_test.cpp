// The conversation model on a clock and a timer the test steps: the paced reveal of streamed text
// (first character at once, the 16 ms step, the pace after gaps, whole grapheme clusters, the
// drain at the end of a turn), tool groups, and what the rows say.
#include "server/ai/chat/chat_conversation_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A single-shot timer that fires only when the test moves the clock past its due time.
struct SteppedTime {
  std::int64_t now = 0;
  bool active = false;
  std::int64_t due = 0;
  std::vector<int> intervals; // every start, in order
  AbstractRevealTimer *timer = nullptr;

  // Moves to `target`, firing the timer at each due time on the way.
  void advanceTo(std::int64_t target) {
    // `active` is cleared before the timeout runs, so a restart from inside onTimeout() survives
    // and this loop serves it. With steps of 16 ms, advanceTo(40) from 0 fires at 16 and 32 and
    // leaves the step due at 48 waiting, with `now` at 40.
    while (active && due <= target) {
      // The clock stands at the due time, not at `target`, while the timeout runs, so the model
      // reads the time a punctual timer would give it.
      now = due;
      active = false;
      timer->onTimeout();
    }
    now = target;
  }
  void advance(std::int64_t ms) { advanceTo(now + ms); }
};

class SteppedTimer final : public AbstractRevealTimer {
public:
  // The clock keeps a plain pointer to the timer that registers here, so one clock serves one
  // timer, and the clock must outlive it.
  explicit SteppedTimer(SteppedTime &time) : m_time(time) { m_time.timer = this; }
  void start(int ms) override {
    m_time.active = true;
    m_time.due = m_time.now + ms;
    m_time.intervals.push_back(ms);
  }
  void stop() override { m_time.active = false; }
  bool isActive() const override { return m_time.active; }

private:
  SteppedTime &m_time;
};

struct RevealWorld {
  RevealWorld()
      : model([this] { return time.now; }, std::make_unique<SteppedTimer>(time)) {}

  QString response(int row = 0) const {
    return model.data(model.index(row), ChatConversationModel::ResponseRole).toString();
  }
  qsizetype shown(int row = 0) const { return response(row).size(); }

  // Declared before the model, because the timer the model owns refers to it: it has to be built
  // first and destroyed last.
  SteppedTime time;
  ChatConversationModel model;
};

ChatConversationModel::ToolCall call(std::uint64_t id, QString arguments = QStringLiteral("{}")) {
  ChatConversationModel::ToolCall made;
  made.id = id;
  made.name = QStringLiteral("Read");
  made.arguments = std::move(arguments);
  made.status = QStringLiteral("running");
  return made;
}

TEST(ChatConversationReveal, TheFirstChunkShowsACharacterAtOnceAndLaterOnesWaitForTheStep) {
  // Of 80 characters, one is out at 0 ms, the chunk at 5 ms shows nothing new, the step due at 16
  // ms moves on, and 2000 ms later all are out.
  RevealWorld w;
  w.model.beginTurn("question", {});
  QSignalSpy added(&w.model, &ChatConversationModel::contentAdded);

  w.model.appendText(QByteArray(40, 'a'));
  ASSERT_EQ(added.count(), 1);
  EXPECT_EQ(added.at(0).at(0).toInt(), 0);
  EXPECT_EQ(added.at(0).at(1).toInt(), 0);
  EXPECT_EQ(w.shown(), 1);

  w.time.advance(5);
  w.model.appendText(QByteArray(40, 'b'));
  EXPECT_EQ(w.shown(), 1) << "a chunk within 16 ms of a step waits for the timer";
  EXPECT_EQ(added.count(), 1) << "the same text item grows";

  w.time.advanceTo(16);
  EXPECT_GT(w.shown(), 1);
  w.time.advance(2000);
  EXPECT_EQ(w.response(), QString(40, u'a') + QString(40, u'b'));
  EXPECT_EQ(w.model.unrevealedLength(), 0);
}

TEST(ChatConversationReveal, APauseStretchesTheNextChunkAndQuickChunksKeepTheFloor) {
  // 2000 ms after the previous chunk: 1.5 × 2000 is capped at 1200 ms.
  {
    RevealWorld w;
    w.model.beginTurn("q", {});
    w.model.appendText(QByteArray(10, 'a'));
    // The first chunk has to be out before the second arrives, so that the counts below concern
    // the second alone: 10 + 120 = 130.
    w.time.advance(1000);
    ASSERT_EQ(w.shown(), 10);
    w.time.advanceTo(2000);
    w.model.appendText(QByteArray(120, 'b'));
    // 1184 and 1200 are the 74th and 75th steps of 16 ms after the chunk's arrival, so the last
    // characters are due on the very step that ends the 1200 ms.
    w.time.advanceTo(2000 + 1184);
    EXPECT_LT(w.shown(), 130) << "revealed over 1200 ms, not faster";
    EXPECT_GT(w.shown(), 100);
    w.time.advanceTo(2000 + 1200);
    EXPECT_EQ(w.shown(), 130);
  }
  // 100 ms after the previous chunk at pace 400: the decayed pace (390) is raised back to 400.
  {
    RevealWorld w;
    w.model.beginTurn("q", {});
    w.model.appendText(QByteArray(100, 'a'));
    w.time.advanceTo(100);
    w.model.appendText(QByteArray(100, 'b'));
    // The steps stay on the 16 ms grid begun at 0. The second chunk's 400 ms end at 500, between
    // the 31st step at 496 and the 32nd at 512, so the last characters wait for 512.
    w.time.advanceTo(496);
    EXPECT_LT(w.shown(), 200) << "the second chunk takes 400 ms from its arrival";
    w.time.advanceTo(512);
    EXPECT_EQ(w.shown(), 200);
  }
}

TEST(ChatConversationReveal, ACutInsideAGraphemeClusterMovesToItsEnd) {
  struct Case {
    const char *name;
    QString cluster;
  };
  // The clusters take 2, 4 and 8 UTF-16 units, since each emoji and regional indicator is a
  // surrogate pair. A cut after one unit would part a letter from its accent or split a pair in
  // half.
  const std::vector<Case> cases{
      {"e with a combining accent", QStringLiteral("e\u0301")},
      {"a flag of two regional indicators", QStringLiteral("\U0001F1E9\U0001F1EA")},
      {"a family joined by zero-width joiners", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")},
  };
  for (const Case &c : cases) {
    RevealWorld w;
    w.model.beginTurn("q", {});
    // The first step shows one UTF-16 unit, which lies inside the cluster.
    w.model.appendText((c.cluster + QStringLiteral(" and more text")).toUtf8());
    EXPECT_EQ(w.response(), c.cluster) << c.name;
  }
}

TEST(ChatConversationReveal, NothingIsAcceptedWithoutAPendingExchange) {
  RevealWorld w;
  // Set before the first call, so that text without an exchange, an empty chunk and text after the
  // end all count against the same zero.
  QSignalSpy added(&w.model, &ChatConversationModel::contentAdded);
  w.model.appendText("no exchange");
  w.model.beginTurn("q", {});
  w.model.appendText("");
  EXPECT_EQ(added.count(), 0);
  w.model.finishTurn({});
  w.model.appendText("too late");
  EXPECT_EQ(added.count(), 0);
  EXPECT_TRUE(w.model.exchanges().back().contents.empty());
}

TEST(ChatConversationReveal, FinishingDrainsTheRestOver160MsOrAtOnceWithAnError) {
  {
    RevealWorld w;
    w.model.beginTurn("q", {});
    // One character shows at once, which leaves a round 500 to drain. Of the 160 ms, 144 are nine
    // steps, and the tenth must finish.
    w.model.appendText(QByteArray(501, 'x'));
    ASSERT_EQ(w.model.unrevealedLength(), 500);
    QSignalSpy changed(&w.model, &QAbstractItemModel::dataChanged);
    w.model.finishTurn({});
    EXPECT_FALSE(w.model.data(w.model.index(0), ChatConversationModel::PendingRole).toBool());
    w.time.advance(144);
    EXPECT_GT(w.shown(), 1);
    EXPECT_LT(w.shown(), 501);
    w.time.advance(16);
    EXPECT_EQ(w.shown(), 501);
    w.time.advance(100);
    EXPECT_FALSE(w.time.active) << "nothing more to reveal";
  }
  {
    RevealWorld w;
    w.model.beginTurn("q", {});
    w.model.appendText(QByteArray(501, 'x'));
    QSignalSpy changed(&w.model, &QAbstractItemModel::dataChanged);
    w.model.finishTurn("The model failed.");
    EXPECT_EQ(w.shown(), 501) << "an error shows the answer so far at once";
    int stateChanges = 0;
    // Showing the remaining text may announce the response on its own, so the loop picks the
    // signals whose role list, the third argument, holds the pending role. The error has to come
    // in that same signal, or a view could briefly see a finished exchange without its error.
    for (const QList<QVariant> &signal : changed) {
      const auto roles = signal.at(2).value<QList<int>>();
      if (roles.contains(ChatConversationModel::PendingRole)) {
        ++stateChanges;
        EXPECT_TRUE(roles.contains(ChatConversationModel::ErrorRole));
      }
    }
    EXPECT_EQ(stateChanges, 1);
    EXPECT_EQ(w.model.data(w.model.index(0), ChatConversationModel::ErrorRole).toString(), "The model failed.");
    EXPECT_FALSE(w.time.active);
  }
}

TEST(ChatConversationTools, ACallWhileTextRevealsShowsTheTextFirstAndConsecutiveCallsShareAGroup) {
  RevealWorld w;
  w.model.beginTurn("q", {});
  w.model.appendText(QByteArray(300, 'a'));
  ASSERT_LT(w.shown(), 300);
  QSignalSpy added(&w.model, &ChatConversationModel::contentAdded);
  QSignalSpy changed(&w.model, &ChatConversationModel::contentChanged);

  // The call ends the text above it: all 300 characters must be out before the group follows as
  // item 1, or the text would go on growing above a visible call.
  w.model.appendTool(call(1));
  EXPECT_EQ(w.shown(), 300);
  ASSERT_EQ(added.count(), 1);
  EXPECT_EQ(added.at(0).at(1).toInt(), 1);

  changed.clear();
  w.model.appendTool(call(2));
  EXPECT_EQ(added.count(), 1);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(1).toInt(), 1);
  const auto &group = std::get<ChatConversationModel::ToolGroup>(w.model.exchanges()[0].contents[1]);
  EXPECT_EQ(group.calls.size(), 2u);
  EXPECT_FALSE(group.expanded) << "the first call was collapsed";

  // Text between calls starts a new group for the next one.
  w.model.appendText("between");
  w.model.appendTool(call(3));
  w.model.toggleTool(3);
  w.model.appendTool(call(4));
  // The items are now text, group, text, group, so the second group is at 3.
  const auto &second = std::get<ChatConversationModel::ToolGroup>(w.model.exchanges()[0].contents[3]);
  EXPECT_TRUE(second.expanded) << "an open call stays visible when it becomes a group";
  EXPECT_EQ(w.response(), QString(300, u'a') + QStringLiteral("between"));
}

TEST(ChatConversationTools, UpdatesKeepTheExpandedFlagAndIndentJsonArguments) {
  RevealWorld w;
  w.model.beginTurn("q", {});
  w.model.appendTool(call(7, QStringLiteral(R"({"path":"a.txt"})")));
  w.model.appendTool(call(8, QStringLiteral("plain words")));
  w.model.toggleTool(7);

  // The update says collapsed although call 7 was opened. The model keeps its own flag and takes
  // the status, output and arguments from the update.
  ChatConversationModel::ToolCall updated = call(7, QStringLiteral(R"({"path":"b.txt","n":[1]})"));
  updated.status = QStringLiteral("succeeded");
  updated.output = QStringLiteral("done");
  updated.expanded = false;
  w.model.updateTool(updated);
  w.model.updateTool(call(99)); // unknown: nothing

  const auto &group = std::get<ChatConversationModel::ToolGroup>(w.model.exchanges()[0].contents[0]);
  EXPECT_TRUE(group.calls[0].expanded);
  EXPECT_EQ(group.calls[0].status, "succeeded");
  EXPECT_EQ(group.calls[0].output, QStringLiteral("done"));
  EXPECT_EQ(group.calls[0].arguments, "{\n    \"n\": [\n        1\n    ],\n    \"path\": \"b.txt\"\n}");
  EXPECT_EQ(group.calls[1].arguments, "plain words");

  // A group is addressed by the id of its first call, 7 here. `group` refers into the model, so it
  // shows the toggles without being fetched again, as long as nothing is appended in between.
  w.model.toggleToolGroup(8); // not a group's first call
  EXPECT_FALSE(group.expanded);
  w.model.toggleToolGroup(7);
  EXPECT_TRUE(group.expanded);
}

TEST(ChatConversationRows, RolesImagesResourcesAndRestoredText) {
  RevealWorld w;
  QSignalSpy added(&w.model, &ChatConversationModel::contentAdded);
  EXPECT_FALSE(w.model.appendImage(QStringLiteral("file:///a.png")));
  EXPECT_EQ(added.count(), 0);

  const QVariantList attachments{QVariantMap{{QStringLiteral("name"), QStringLiteral("notes.txt")}}};
  w.model.beginTurn("first question", attachments);
  w.model.appendWholeText("Stored answer. ");
  // The result is the new item's index in the exchange: the stored text is 0 and the images are 1
  // and 2. setImage() takes the same index.
  EXPECT_EQ(w.model.appendImage(QStringLiteral("file:///a.png")), 1);
  EXPECT_EQ(w.model.appendImage(QStringLiteral("file:///b.png")), 2);
  w.model.setImage(0, 2, QStringLiteral("file:///c.png"));
  // Item 0 is text, so this must change nothing; the response below still begins with the stored
  // answer.
  w.model.setImage(0, 0, QStringLiteral("file:///not-an-image.png"));
  w.model.appendResource({{QStringLiteral("id"), QStringLiteral("r1")}});
  w.model.appendResource({{QStringLiteral("id"), QStringLiteral("r2")}});
  w.model.appendWholeText("More.");
  w.model.finishTurn({});

  const auto &contents = w.model.exchanges()[0].contents;
  // Text, two images, one list for both resources, text.
  ASSERT_EQ(contents.size(), 5u);
  EXPECT_EQ(std::get<ChatConversationModel::ImageContent>(contents[2]).source, "file:///c.png");
  EXPECT_EQ(std::get<ChatConversationModel::ResourceList>(contents[3]).resources.size(), 2);

  const QHash<int, QByteArray> names = w.model.roleNames();
  // Plain numbers instead of the enum pin the values themselves, from Qt::UserRole + 1 = 257
  // upwards. A role inserted among them would shift those after it and fail here.
  EXPECT_EQ(names.value(257), "query");
  EXPECT_EQ(names.value(258), "response");
  EXPECT_EQ(names.value(259), "error");
  EXPECT_EQ(names.value(260), "pending");
  EXPECT_EQ(names.value(261), "attachments");
  EXPECT_EQ(names.value(262), "unsaved");
  const QModelIndex row = w.model.index(0);
  EXPECT_EQ(w.model.data(row, 257).toString(), "first question");
  EXPECT_EQ(w.model.data(row, 258).toString(), "Stored answer. More.");
  EXPECT_EQ(w.model.data(row, 261).toList(), attachments);
  EXPECT_EQ(w.model.data(row, 262).toString(), "") << "saved";
  EXPECT_FALSE(w.model.data(row, 263).isValid());
  EXPECT_FALSE(w.model.data(w.model.index(1), 257).isValid());
  EXPECT_EQ(w.model.rowCount(row), 0);
}

} // namespace
