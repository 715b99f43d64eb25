// The transcript document over a conversation model on a stepped clock: scripts of conversation
// changes against the rows and the exact signals they cause, the tool group header, errors,
// image rows, a markdown model that resets, snapshots that keep their moment, and restored
// answers that parse on the worker pool. Qt's model tester watches every model.
#include "server/ai/chat/chat_document_model.h"

#include "tests/support/wait_until.h"

#include <QAbstractItemModelTester>
#include <QDebug>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// A single-shot reveal timer that fires only when the test moves the clock past its due time.
struct TranscriptClock {
  std::int64_t now = 0;
  bool active = false;
  std::int64_t due = 0;
  AbstractRevealTimer *timer = nullptr;

  void advance(std::int64_t ms) {
    const std::int64_t target = now + ms;
    while (active && due <= target) {
      now = due;
      // Cleared before the timeout runs, so a start() made from within it survives, and this loop
      // serves it if it falls due by the target.
      active = false;
      timer->onTimeout();
    }
    now = target;
  }
};

class TranscriptTimer final : public AbstractRevealTimer {
public:
  explicit TranscriptTimer(TranscriptClock &clock) : m_clock(clock) { m_clock.timer = this; }
  void start(int ms) override {
    m_clock.active = true;
    m_clock.due = m_clock.now + ms;
  }
  void stop() override { m_clock.active = false; }
  bool isActive() const override { return m_clock.active; }

private:
  TranscriptClock &m_clock;
};

// What a test compares of a row. The text matters for query and tail rows; the helpers below
// expect it empty for the rows between, whose content comes through other roles.
struct RowView {
  QString kind;
  int blockIndex = 0;
  bool pending = false;
  bool failed = false;
  QString text;
  bool operator==(const RowView &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in RowView's namespace. A
// failed comparison then prints rows such as query#0 pending "Hi".
void PrintTo(const RowView &row, std::ostream *out) {
  *out << row.kind.toStdString() << '#' << row.blockIndex << (row.pending ? " pending" : "")
       << (row.failed ? " failed" : "") << " \"" << row.text.toStdString() << '"';
}

// The document's structural and data signals as short texts: "+1..2", "-3..3", "data 1..1 kind,tool".
class SignalLog {
public:
  // m_context is the receiver of the connections, so they end with the log while the model may
  // live on. Changes made before construction are not recorded, which is why tests create the log
  // right before the step they examine.
  explicit SignalLog(const ChatDocumentModel &model) {
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
                     [this](const QModelIndex &, int first, int last) { lines.push_back(range(QStringLiteral("+"), first, last)); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context,
                     [this](const QModelIndex &, int first, int last) { lines.push_back(range(QStringLiteral("-"), first, last)); });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context, [this] { lines.push_back("reset"); });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, &m_context, [this] { lines.push_back("moved"); });
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, &m_context, [this] { lines.push_back("layout"); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                     [this, &model](const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles) {
                       QStringList names;
                       // The names keep the order in which the model lists the roles, so the
                       // expected lines pin that order too: kind and tool over rows 1 to 3 read
                       // "data 1..3 kind,tool".
                       for (int role : roles)
                         names.push_back(QString::fromUtf8(model.roleNames().value(role)));
                       lines.push_back(range(QStringLiteral("data "), top.row(), bottom.row()) + QLatin1Char(' ') + names.join(QLatin1Char(',')));
                     });
  }

  QStringList lines;

private:
  static QString range(const QString &prefix, int first, int last) {
    return prefix + QString::number(first) + QStringLiteral("..") + QString::number(last);
  }
  // Declared after `lines`, so it is destroyed first and cuts the connections while the list they
  // write to still exists.
  QObject m_context;
};

ChatConversationModel::ToolCall toolCall(std::uint64_t id, QString name = QStringLiteral("Read"),
                                         QString status = QStringLiteral("running"),
                                         std::optional<std::int64_t> durationMs = std::nullopt) {
  ChatConversationModel::ToolCall made;
  made.id = id;
  made.name = std::move(name);
  // Built from made.name because the parameter has just been moved from.
  made.iconSource = QStringLiteral("icon:") + made.name;
  made.arguments = QStringLiteral("{}");
  made.status = std::move(status);
  made.durationMs = durationMs;
  return made;
}

// The members build on each other in this order: the source's timer refers to the clock, the
// document reads the source, the tester watches the document. Destruction runs backwards, so each
// goes before what it uses. The source's clock captures `this`, which ties a world to its address.
struct TranscriptWorld {
  TranscriptClock clock;
  ChatConversationModel source{[this] { return clock.now; }, std::make_unique<TranscriptTimer>(clock)};
  std::unique_ptr<ChatDocumentModel> document;
  std::unique_ptr<QAbstractItemModelTester> tester;
  std::unique_ptr<SignalLog> log;
  // Set by a script before its recorded step. Qt moves it along with its row, which tells a
  // shifted row from one that changed in place.
  QPersistentModelIndex remembered;

  // Kept apart from construction so that a script can fill the conversation first. In Fatal mode
  // the tester aborts the run at the first broken model rule.
  void build() {
    document = std::make_unique<ChatDocumentModel>(&source);
    tester = std::make_unique<QAbstractItemModelTester>(document.get(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  // Streams the text and lets the reveal show all of it.
  void stream(const QByteArray &text) {
    source.appendText(text);
    // Longer than the 1200 ms cap on one chunk's reveal, so nothing is left to show afterwards.
    clock.advance(5000);
  }

  QVariant value(int row, int role) const { return document->data(document->index(row), role); }
  QVariantMap tool(int row) const { return value(row, ChatDocumentModel::ToolRole).toMap(); }
  MarkdownModel *markdown(int row) const {
    return value(row, ChatDocumentModel::MarkdownModelRole).value<MarkdownModel *>();
  }

  std::vector<RowView> rows() const {
    std::vector<RowView> result;
    for (int row = 0; row < document->rowCount(); ++row)
      result.push_back(RowView{value(row, ChatDocumentModel::KindRole).toString(),
                               value(row, ChatDocumentModel::BlockIndexRole).toInt(),
                               value(row, ChatDocumentModel::PendingRole).toBool(),
                               value(row, ChatDocumentModel::FailedRole).toBool(),
                               value(row, ChatDocumentModel::TextRole).toString()});
    return result;
  }

  // Every role of the row, for comparing rows that only moved.
  std::vector<QVariant> allRoles(int row) const {
    std::vector<QVariant> result;
    for (int role = ChatDocumentModel::KindRole; role <= ChatDocumentModel::ToolRole; ++role)
      result.push_back(value(row, role));
    return result;
  }
};

// `before` sets the scene unrecorded, `act` runs under the signal log, then `rows` and
// `signalLines` are compared exactly, and `check` looks at what they can't express. With
// buildInAct the document does not exist until `act`, so there is no log and signalLines is not
// compared.
struct Script {
  const char *name;
  std::function<void(TranscriptWorld &)> before;
  std::function<void(TranscriptWorld &)> act; // what the signals are recorded for
  std::vector<RowView> rows;
  QStringList signalLines;
  std::function<void(TranscriptWorld &)> check = {};
  bool buildInAct = false;
};

// This helper and the next two default to a running exchange. A finished one passes pending =
// false for each of its rows, because the flag belongs to the exchange and the rows repeat it.
RowView query(QString text, bool pending = true, bool failed = false) {
  return {QStringLiteral("query"), 0, pending, failed, std::move(text)};
}
RowView tail(bool pending = true, bool failed = false, QString text = {}) {
  return {QStringLiteral("tail"), 0, pending, failed, std::move(text)};
}
// A row between query and tail. blockIndex counts the blocks of one markdown item; in an open
// group it is 0 for the header and 1, 2 and so on for the calls.
RowView inner(const char *kind, int blockIndex = 0, bool pending = true, bool failed = false) {
  return {QString::fromLatin1(kind), blockIndex, pending, failed, QString()};
}

// A row number in an expected line is the position at that moment. Adding an image to a new
// exchange gives +1..1 and data 1..1 for the image, then data 2..2 for the tail it pushed down
// from 1.
TEST(ChatDocumentRows, ConversationScripts) {
  const auto nothing = [](TranscriptWorld &) {};
  const std::vector<Script> scripts = {
      {"an empty conversation", nothing, nothing, {}, {}},
      {"a model built over existing exchanges shows them all at once",
       [](TranscriptWorld &w) {
         w.source.beginTurn("One", {});
         w.stream("First answer");
         w.source.finishTurn({});
         w.clock.advance(1000);
         w.source.beginTurn("Two", {});
         // One exchange is finished and the other is not, so the rows must take the pending flag
         // from their own exchange: false for rows 0 to 2, true for 3 to 5.
         w.source.appendTool(toolCall(1));
       },
       [](TranscriptWorld &w) { w.build(); },
       {query("One", false), inner("markdown", 0, false), tail(false), query("Two"), inner("tool"), tail()},
       {},
       {},
       true},
      {"a new exchange is a query and a pending tail",
       nothing,
       [](TranscriptWorld &w) { w.source.beginTurn("Hi", {}); },
       {query("Hi"), tail()},
       {"+0..1", "data 0..1 pending,failed,text,unsaved"}},
      // The item comes without a row; the first revealed character makes its first block. The
      // reveal's own "response" change touches neither pending nor the error.
      {"the first streamed text adds no row until its first block",
       [](TranscriptWorld &w) { w.source.beginTurn("Hi", {}); },
       [](TranscriptWorld &w) { w.source.appendText("Hello"); },
       {query("Hi"), inner("markdown"), tail()},
       {"data 1..1 pending", "+1..1", "data 2..2 pending"}},
      {"text, a tool call and text again",
       [](TranscriptWorld &w) { w.source.beginTurn("Q", {}); },
       [](TranscriptWorld &w) {
         w.source.appendText("Hello\n\nWorld");
         // The call completes the reveal first: World becomes row 2 below Hello at 1, the call
         // becomes row 3, and the tail goes from 2 to 4. Bye then starts a new item after the call
         // and pushes the tail to 5.
         w.source.appendTool(toolCall(1));
         w.source.appendText("Bye");
       },
       {query("Q"), inner("markdown", 0), inner("markdown", 1), inner("tool"), inner("markdown", 0), tail()},
       {"data 1..1 pending", "+1..1", "data 2..2 pending",       // "H"
        "data 1..1 blockType,blockData", "+2..2", "data 3..3 pending", // the rest, flushed by the call
        "+3..3", "data 3..3 kind,tool", "data 4..4 pending",     // the call
        "data 4..4 pending", "+4..4", "data 5..5 pending"},      // "B"
       [](TranscriptWorld &w) {
         // One text item has one markdown model for all its blocks, so rows 1 and 2 share a
         // pointer. The text after the call has its own, and its block index starts at 0 again.
         ASSERT_NE(w.markdown(1), nullptr);
         EXPECT_EQ(w.markdown(1), w.markdown(2));
         ASSERT_NE(w.markdown(4), nullptr);
         EXPECT_NE(w.markdown(4), w.markdown(1));
         EXPECT_EQ(w.markdown(3), nullptr);
         EXPECT_EQ(w.value(2, ChatDocumentModel::BlockDataRole).toMap().value("html").toString(), "World");
       }},
      {"a second consecutive call makes a collapsed group",
       [](TranscriptWorld &w) {
         w.source.beginTurn("Q", {});
         w.source.appendTool(toolCall(1));
       },
       [](TranscriptWorld &w) { w.source.appendTool(toolCall(2)); },
       {query("Q"), inner("toolGroup"), tail()},
       {"data 1..1 kind,tool", "data 2..2 pending"},
       [](TranscriptWorld &w) {
         // The group takes over the single call's row, hence a data change and no insertion. Its
         // id is that of its first call, the one toggleToolGroup() expects.
         EXPECT_EQ(w.tool(1).value("count").toInt(), 2);
         EXPECT_EQ(w.tool(1).value("id").toULongLong(), 1u);
         EXPECT_FALSE(w.tool(1).value("expanded").toBool());
       }},
      {"expanding a group shows its header and every call",
       [](TranscriptWorld &w) {
         w.source.beginTurn("Q", {});
         w.source.appendTool(toolCall(1));
         w.source.appendTool(toolCall(2));
       },
       [](TranscriptWorld &w) { w.source.toggleToolGroup(1); },
       {query("Q"), inner("toolGroup"), inner("tool", 1), inner("tool", 2), tail()},
       {"+2..3", "data 1..3 kind,tool", "data 4..4 pending"},
       [](TranscriptWorld &w) {
         // The calls have the same kind as a lone call, so `grouped` is what tells a view that
         // they belong to the header above.
         EXPECT_EQ(w.tool(2).value("id").toULongLong(), 1u);
         EXPECT_EQ(w.tool(3).value("id").toULongLong(), 2u);
         EXPECT_TRUE(w.tool(2).value("grouped").toBool());
         EXPECT_TRUE(w.tool(3).value("grouped").toBool());
         EXPECT_TRUE(w.tool(1).value("expanded").toBool());
       }},
      {"a call opened before the second one arrives stays in view, one row down",
       [](TranscriptWorld &w) {
         w.source.beginTurn("Q", {});
         w.source.appendTool(toolCall(1));
         w.source.toggleTool(1);
         w.remembered = QPersistentModelIndex(w.document->index(1));
       },
       [](TranscriptWorld &w) { w.source.appendTool(toolCall(2)); },
       {query("Q"), inner("toolGroup"), inner("tool", 1), inner("tool", 2), tail()},
       {"+1..1", "+3..3", "data 1..3 kind,tool", "data 4..4 pending"},
       [](TranscriptWorld &w) {
         // The header goes in above the open call, so the index taken at row 1 follows its call to
         // row 2. Had row 1 turned into the header in place, the index would now point at the
         // header and a view would lose the call it was showing.
         EXPECT_EQ(w.remembered.row(), 2);
         EXPECT_EQ(w.tool(2).value("id").toULongLong(), 1u);
         EXPECT_TRUE(w.tool(2).value("expanded").toBool());
         EXPECT_TRUE(w.tool(1).value("expanded").toBool());
         EXPECT_EQ(w.tool(1).value("count").toInt(), 2);
       }},
      {"finishing with an error fails every row and puts it on the tail",
       [](TranscriptWorld &w) {
         w.source.beginTurn("Q", {});
         // Only H is out when the turn ends. The error shows the rest at once, so row 1 changes
         // its block first, and the new state of rows 0 to 2 comes last, in one signal.
         w.source.appendText("Hi");
       },
       [](TranscriptWorld &w) { w.source.finishTurn("Boom"); },
       {query("Q", false, true), inner("markdown", 0, false, true), tail(false, true, "Boom")},
       {"data 1..1 blockType,blockData", "data 2..2 pending", "data 0..2 pending,failed,text,unsaved"}},
      {"finishing without an error leaves the tail's text empty",
       [](TranscriptWorld &w) { w.source.beginTurn("Q", {}); },
       [](TranscriptWorld &w) { w.source.finishTurn({}); },
       {query("Q", false), tail(false)},
       {"data 0..1 pending,failed,text,unsaved"}},
      {"an image is one row",
       [](TranscriptWorld &w) { w.source.beginTurn("Q", {}); },
       [](TranscriptWorld &w) { w.source.appendImage("file:///a.png"); },
       {query("Q"), inner("image"), tail()},
       {"+1..1", "data 1..1 kind,blockType,blockData", "data 2..2 pending"}},
      {"a new image source re-announces its row",
       [](TranscriptWorld &w) {
         w.source.beginTurn("Q", {});
         // An image without a source still takes its row, so the source that arrives later changes
         // that row and inserts nothing.
         w.source.appendImage({});
       },
       [](TranscriptWorld &w) { w.source.setImage(0, 0, "file:///b.png"); },
       {query("Q"), inner("image"), tail()},
       {"data 1..1 kind,blockType,blockData", "data 2..2 pending"},
       [](TranscriptWorld &w) {
         EXPECT_EQ(w.value(1, ChatDocumentModel::BlockTypeRole).toInt(), int(Markdown::Image));
         EXPECT_EQ(w.value(1, ChatDocumentModel::BlockDataRole).toMap(),
                   (QVariantMap{{"src", QStringLiteral("file:///b.png")}}));
         EXPECT_EQ(w.document->partLength(1, 0), 1);
         EXPECT_EQ(w.document->partText(1, 0, 0, 1), QString());
       }},
      {"resources gather in one attachment row",
       [](TranscriptWorld &w) {
         w.source.beginTurn("Q", {QVariantMap{{"name", "query.txt"}}});
         w.source.appendResource({{"uri", "file:///one"}});
       },
       [](TranscriptWorld &w) { w.source.appendResource({{"uri", "file:///two"}}); },
       {query("Q"), inner("attachment"), tail()},
       {"data 1..1 kind,attachments", "data 2..2 pending"},
       [](TranscriptWorld &w) {
         // Both resources sit on the shared row, the question's own file on the query, and nothing
         // on the tail.
         EXPECT_EQ(w.value(1, ChatDocumentModel::AttachmentsRole).toList().size(), 2);
         EXPECT_EQ(w.value(0, ChatDocumentModel::AttachmentsRole).toList().size(), 1);
         EXPECT_TRUE(w.value(2, ChatDocumentModel::AttachmentsRole).toList().isEmpty());
         EXPECT_EQ(w.document->partLength(1, 0), 1);
       }},
  };

  for (const Script &script : scripts) {
    SCOPED_TRACE(script.name);
    TranscriptWorld w;
    if (!script.buildInAct)
      w.build();
    script.before(w);
    std::optional<SignalLog> log;
    if (w.document)
      log.emplace(*w.document);
    script.act(w);
    EXPECT_EQ(w.rows(), script.rows);
    if (log) {
      EXPECT_EQ(log->lines, script.signalLines);
    }
    if (script.check)
      script.check(w);
  }
}

// The expected header of a collapsed group. An invalid durationMs means that no total is given.
struct GroupCase {
  const char *name;
  std::vector<ChatConversationModel::ToolCall> calls;
  QString status;
  QString shownName;
  QVariant durationMs;
};

TEST(ChatDocumentRows, GroupHeaderStatusNameAndDuration) {
  using std::nullopt;
  // Running beats failed, awaiting approval beats queued, queued beats failed, declined beats
  // cancelled, and each of them beats succeeded; a group whose calls all succeeded is "completed".
  // The name need not come from the call that sets the status: with A failed and B queued, the
  // header is queued and names A.
  const std::vector<GroupCase> cases = {
      {"a running call wins",
       {toolCall(1, "A", "succeeded", 100), toolCall(2, "B", "failed", 50), toolCall(3, "C", "running")},
       "running", "C", QVariant()},
      {"then a failure", {toolCall(1, "A", "succeeded", 100), toolCall(2, "B", "failed", 50), toolCall(3, "C", "succeeded", 25)},
       "failed", "B", QVariant::fromValue<qint64>(175)},
      {"awaiting approval before a queued one",
       {toolCall(1, "A", "queued"), toolCall(2, "B", "awaiting_approval"), toolCall(3, "C", "succeeded", 5)},
       "awaiting_approval", "B", QVariant()},
      {"queued before a failure", {toolCall(1, "A", "failed", 5), toolCall(2, "B", "queued")}, "queued", "A", QVariant()},
      {"declined before cancelled", {toolCall(1, "A", "cancelled"), toolCall(2, "B", "declined"), toolCall(3, "C", "succeeded")},
       "declined", "B", QVariant()},
      {"cancelled names the last call", {toolCall(1, "A", "succeeded", 7), toolCall(2, "B", "cancelled")}, "cancelled", "B",
       QVariant::fromValue<qint64>(7)},
      {"all done", {toolCall(1, "A", "succeeded", 3), toolCall(2, "B", "succeeded", 4)}, "completed", "B",
       QVariant::fromValue<qint64>(7)},
  };
  for (const GroupCase &group : cases) {
    SCOPED_TRACE(group.name);
    TranscriptWorld w;
    w.build();
    w.source.beginTurn("Q", {});
    for (const ChatConversationModel::ToolCall &call : group.calls)
      w.source.appendTool(call);
    const QVariantMap summary = w.tool(1);
    EXPECT_EQ(w.value(1, ChatDocumentModel::KindRole).toString(), "toolGroup");
    EXPECT_EQ(summary.value("status").toString(), group.status);
    EXPECT_EQ(summary.value("name").toString(), group.shownName);
    EXPECT_EQ(summary.value("iconSource").toString(), "icon:" + group.shownName);
    EXPECT_EQ(summary.value("count").toInt(), int(group.calls.size()));
    // A total appears once no call is running, queued or awaiting approval: 100 + 50 + 25 = 175.
    // Calls without a duration are left out, so 7 and none give 7, and if none has one the value
    // is invalid. Comparing the variants keeps that apart from a total of 0, which toLongLong()
    // would not.
    EXPECT_EQ(summary.value("durationMs"), group.durationMs);
  }

  // The running call finishing turns the header to the failure, and the durations add up.
  TranscriptWorld w;
  w.build();
  w.source.beginTurn("Q", {});
  w.source.appendTool(toolCall(1, "A", "succeeded", 100));
  w.source.appendTool(toolCall(2, "B", "failed", 50));
  w.source.appendTool(toolCall(3, "C", "running"));
  SignalLog log(*w.document);
  w.source.updateTool(toolCall(3, "C", "succeeded", 25));
  // The calls of a collapsed group have no rows, so the update shows as a change of the header,
  // followed by the tail.
  EXPECT_EQ(log.lines, (QStringList{"data 1..1 kind,tool", "data 2..2 pending"}));
  EXPECT_EQ(w.tool(1).value("status").toString(), "failed");
  EXPECT_EQ(w.tool(1).value("name").toString(), "B");
  EXPECT_EQ(w.tool(1).value("durationMs").toLongLong(), 175);
}

TEST(ChatDocumentRows, ToolMapsAndCollapsing) {
  TranscriptWorld w;
  w.build();
  w.source.beginTurn("Q", {});
  ChatConversationModel::ToolCall single = toolCall(7, "Search", "succeeded", 12);
  single.summary = QStringLiteral("three results");
  single.output = QStringLiteral("a, b, c");
  single.statusText = QStringLiteral("Done");
  single.arguments = QStringLiteral("weather in Lyon");
  w.source.appendTool(single);
  QVariantMap map = w.tool(1);
  EXPECT_EQ(map.value("id").toULongLong(), 7u);
  EXPECT_EQ(map.value("summary").toString(), "three results");
  EXPECT_EQ(map.value("statusText").toString(), "Done");
  EXPECT_TRUE(map.value("hasOutput").toBool());
  EXPECT_EQ(map.value("output").toString(), "a, b, c");
  EXPECT_EQ(map.value("durationMs").toLongLong(), 12);
  EXPECT_FALSE(map.value("grouped").toBool());
  EXPECT_EQ(map.value("arguments").toString(), "weather in Lyon");

  w.source.appendTool(toolCall(8, "Read"));
  // Row 1 has stopped describing call 7 and become the header, which carries no summary even
  // though call 7 has one.
  map = w.tool(1);
  EXPECT_TRUE(map.value("summary").toString().isEmpty());
  w.source.toggleToolGroup(7);
  // The rows are now query, header, call 7, call 8 and tail, so row 3 is the call without output.
  // Its missing status text and duration come out as invalid values, not as an empty text or 0.
  map = w.tool(3);
  EXPECT_FALSE(map.value("hasOutput").toBool());
  EXPECT_TRUE(map.value("output").toString().isEmpty());
  EXPECT_FALSE(map.value("statusText").isValid());
  EXPECT_FALSE(map.value("durationMs").isValid());

  // Collapsing removes the calls' rows and keeps the header.
  SignalLog log(*w.document);
  // The same id closes the group. Two rows go, and the tail has dropped from 4 to 2 by the time it
  // is announced.
  w.source.toggleToolGroup(7);
  EXPECT_EQ(log.lines, (QStringList{"-2..3", "data 1..1 kind,tool", "data 2..2 pending"}));
  EXPECT_EQ(w.rows(), (std::vector<RowView>{query("Q"), inner("toolGroup"), tail()}));

  // Roles outside the table, rows outside the model and a valid parent give nothing.
  EXPECT_FALSE(w.value(0, ChatDocumentModel::UnsavedRole + 1).isValid());
  EXPECT_FALSE(w.value(0, Qt::DisplayRole).isValid());
  EXPECT_FALSE(w.document->data(w.document->index(3), ChatDocumentModel::KindRole).isValid());
  EXPECT_EQ(w.document->rowCount(w.document->index(0)), 0);
  // The count and the numbers are pinned, so a role put in before these would shift 266 and 268
  // and fail here.
  EXPECT_EQ(w.document->roleNames().size(), 12);
  EXPECT_EQ(w.document->roleNames().value(268), "unsaved");
  EXPECT_EQ(w.document->roleNames().value(266), "tool");
}

// A markdown model that resets takes its rows out and puts the new ones in at the same place;
// rows of the other items, before and after, keep what they show.
TEST(ChatDocumentRows, AMarkdownResetIsARemovalThenAnInsertion) {
  TranscriptWorld w;
  w.build();
  w.source.beginTurn("Q1", {});
  w.source.appendText("Alpha\n\nBeta");
  w.source.appendTool(toolCall(1, "A", "succeeded", 1));
  w.stream("Gamma");
  w.source.finishTurn({});
  w.clock.advance(1000);
  w.source.beginTurn("Q2", {});
  w.source.appendImage("file:///p.png");
  w.source.finishTurn({});
  ASSERT_EQ(w.rows(), (std::vector<RowView>{query("Q1", false), inner("markdown", 0, false), inner("markdown", 1, false),
                                            inner("tool", 0, false), inner("markdown", 0, false), tail(false),
                                            query("Q2", false), inner("image", 0, false), tail(false)}));
  std::vector<std::vector<QVariant>> before;
  for (int row = 0; row < w.document->rowCount(); ++row)
    before.push_back(w.allRoles(row));

  MarkdownModel *first = w.markdown(1);
  ASSERT_NE(first, nullptr);
  SignalLog log(*w.document);
  // Changes the item's markdown model directly, not through the conversation, to provoke a reset
  // with another number of blocks: two rows go out, three come in.
  first->setMarkdown(QStringLiteral("One\n\nTwo\n\nThree"));
  EXPECT_EQ(log.lines, (QStringList{"-1..2", "+1..3"}));
  ASSERT_EQ(w.document->rowCount(), 10);
  EXPECT_EQ(w.allRoles(0), before[0]);
  // There is one row more than before, so the old rows 3 to 8 must be found at 4 to 9 with the
  // same values: the tool call, Gamma, the first tail and the whole second exchange.
  for (int row = 3; row < 9; ++row)
    EXPECT_EQ(w.allRoles(row + 1), before[std::size_t(row)]) << "row " << row;
  EXPECT_EQ(w.value(3, ChatDocumentModel::BlockIndexRole).toInt(), 2);
  EXPECT_EQ(w.value(3, ChatDocumentModel::BlockDataRole).toMap().value("html").toString(), "Three");
}

TEST(ChatDocumentRows, PartsAndSnapshots) {
  TranscriptWorld w;
  w.build();
  w.source.beginTurn("What is it?", {});
  w.stream("It is **bold**.");
  w.source.finishTurn("First error");

  ASSERT_EQ(w.document->parts(0).size(), 1u);
  EXPECT_EQ(w.document->parts(0)[0].text, "What is it?");
  EXPECT_FALSE(w.document->parts(0)[0].atomic);
  // A markdown row's parts are its block's, and so is its snapshot.
  const std::span<const DocumentPart> block = w.markdown(1)->parts(0);
  ASSERT_EQ(w.document->parts(1).size(), block.size());
  EXPECT_EQ(w.document->parts(1)[0].text, block[0].text);
  EXPECT_EQ(w.document->textSnapshot(1)(), std::vector<DocumentPart>(block.begin(), block.end()));

  // The tail's snapshot keeps the parts of its moment.
  const DocumentModel::TextSnapshot snapshot = w.document->textSnapshot(2);
  // Finishing a finished turn replaces its error. The snapshot was taken before this and is called
  // after it, so one that read the row when called would give the second error.
  w.source.finishTurn("Second error");
  ASSERT_EQ(w.document->parts(2).size(), 1u);
  EXPECT_EQ(w.document->parts(2)[0].text, "Second error");
  const std::vector<DocumentPart> kept = snapshot();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].text, "First error");

  // An empty error clears the failure: the tail has no parts left, and the query row drops its
  // failed flag as well.
  w.source.finishTurn({});
  EXPECT_TRUE(w.document->parts(2).empty());
  EXPECT_FALSE(w.value(0, ChatDocumentModel::FailedRole).toBool());
}

// An answer's block too long to lay out at once comes in pieces: in the transcript they join the
// row above as in the answer's own model (the layout stacks them without spacing, copying puts
// its separator between them), and the row after the answer joins nothing.
TEST(ChatDocumentRows, ThePiecesOfAnAnswersBlockJoinUp) {
  TranscriptWorld w;
  w.build();
  w.source.beginTurn("Q", {});
  // Just over one piece. A line weighs its 6 characters plus kLineWeight, so the rounded-down
  // quotient is the number of lines that still fit, and one more passes the limit. If the limit
  // were 100 and a line weighed 10, 11 lines would weigh 110 and be cut once.
  const QByteArray code = QByteArray("x = 1;\n").repeated(int(Markdown::kParagraphPieceLength / (6 + kLineWeight)) + 1);
  w.stream("```\n" + code + "```");
  w.source.finishTurn({});
  ASSERT_TRUE(testsupport::waitUntil([&] { return !w.document->isLoading(); }));
  const int rows = w.document->rowCount();
  ASSERT_EQ(rows, 4) << "the query, two pieces of code, the tail";
  const auto joins = [&](int row) { return w.value(row, ChatDocumentModel::JoinsPreviousRole).toBool(); };
  // Row 2 is the second piece and joins row 1. Row 1 opens the block and the tail belongs to no
  // block, so neither joins the row above.
  EXPECT_EQ((std::vector<bool>{joins(0), joins(1), joins(2), joins(3)}), (std::vector<bool>{false, false, true, false}));
  EXPECT_TRUE(w.document->joinsPrevious(2));
  // The block was cut between two lines, so copying has to put the line break back.
  EXPECT_EQ(w.document->joinSeparator(2), "\n");
  EXPECT_EQ(w.document->roleNames().value(ChatDocumentModel::JoinsPreviousRole), "joinsPrevious");
}

// A restored answer parses on the worker pool: no rows and the loading flag until it lands.
TEST(ChatDocumentRows, RestoredAnswersParseOnTheWorkerPool) {
  TranscriptWorld w;
  w.build();
  QSignalSpy loading(w.document.get(), &ChatDocumentModel::loadingChanged);
  w.source.beginTurn("Q", {});
  w.source.appendWholeText("Plain words");
  w.source.appendTool(toolCall(1, "A", "succeeded"));
  w.source.appendWholeText("Area $\\pi r^2$");
  w.source.finishTurn({});
  // The test has not run the event loop yet, so neither answer has landed. The call needs no
  // parsing and already has row 1; it moves to row 2 when the first text comes in above it.
  EXPECT_TRUE(w.document->isLoading());
  EXPECT_EQ(w.rows(), (std::vector<RowView>{query("Q", false), inner("tool", 0, false), tail(false)}));

  ASSERT_TRUE(testsupport::waitUntil([&] { return !w.document->isLoading(); }));
  EXPECT_EQ(w.rows(), (std::vector<RowView>{query("Q", false), inner("markdown", 0, false), inner("tool", 0, false),
                                            inner("markdown", 0, false), tail(false)}));
  // The flag starts and ends false, so its changes come in pairs. How many pairs there are may
  // vary with the timing of the two parses, so the test asks for an even count of at least 2 and
  // not for an exact one.
  EXPECT_EQ(loading.count() % 2, 0);
  EXPECT_GE(loading.count(), 2);
}

// A parse that lands after its document is gone goes with the markdown model that started it.
TEST(ChatDocumentRows, AParseLandingAfterTheDocumentWentIsDropped) {
  TranscriptWorld w;
  w.build();
  w.source.beginTurn("Q", {});
  w.source.appendWholeText("Late $x$ answer");
  // Without a parse still under way, the rest of the test would prove nothing.
  ASSERT_TRUE(w.document->isLoading());
  w.tester.reset();
  w.document.reset();
  // First the worker finishes, then the events waiting for this thread are delivered, so a result
  // that still reached for the document would show up here and not in a later test.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  // The conversation lives on without its document. Whole texts do not merge, so this adds a
  // second item.
  w.source.appendWholeText("more");
  EXPECT_EQ(w.source.exchanges().front().contents.size(), 2u);
}

} // namespace
