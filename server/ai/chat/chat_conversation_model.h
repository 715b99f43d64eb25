// The transcript of one chat conversation as it is shown: one row per exchange (a user query and
// the answer to it), and inside each exchange its content items in order: answer text, groups of
// consecutive tool calls, images and lists of resources. The chat session is its only writer; the
// document model reads the items directly and the rows through the roles.
//
// Streamed answer text is not shown the moment it arrives. It is buffered and revealed at a pace
// that follows the rhythm of the chunks, at most one step every 16 ms: every chunk becomes a
// segment revealed linearly over its own duration from its arrival. A long gap before a chunk
// lengthens its reveal toward 1.5 times that gap (at most 1200 ms), quick chunks let the pace
// decay toward 400 ms with a 4000 ms time constant. Only the revealed prefix of a text is visible,
// and a cut never falls inside a grapheme cluster.
//
// Each step costs what it shows, not what came before: the text not yet shown is kept with an
// offset, and the document model is handed only the newly shown part (ChatDocumentModel).
//
// Invariant: m_unrevealed is empty unless the last item of the last exchange is a streamed text
// item, whose characters not yet shown it then holds. Anything appended other than text flushes
// the reveal first.
//
// GUI thread only. The clock and the single-shot timer are injected, so that tests step time.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The reveal's single-shot timer. The model sets onTimeout once.
class AbstractRevealTimer {
public:
  virtual ~AbstractRevealTimer() = default;
  virtual void start(int ms) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
  std::function<void()> onTimeout;
};

class ChatConversationModel : public QAbstractListModel {
  Q_OBJECT

public:
  // Monotonic milliseconds; only differences matter.
  using Clock = std::function<std::int64_t()>;

  static constexpr std::int64_t kStepMs = 16;
  static constexpr double kMinPaceMs = 400;
  static constexpr double kMaxPaceMs = 1200;
  static constexpr double kPaceDecayMs = 4000;
  static constexpr double kGapFactor = 1.5;
  static constexpr std::int64_t kDrainMs = 160;

  struct ToolCall {
    std::uint64_t id = 0;
    QString name;
    QString iconSource;
    QString arguments; // JSON as a rule; stored indented when it is
    std::optional<QString> summary;
    QString status;
    std::optional<QString> output;
    std::optional<std::int64_t> durationMs;
    std::optional<QString> statusText;
    bool expanded = false;
    bool operator==(const ToolCall &) const = default;
  };

  struct TextContent {
    QByteArray text; // UTF-8
    std::int64_t revealed = 0; // leading bytes shown, on a character boundary
    bool whole = false; // arrived complete (a restored answer) instead of streaming in
  };
  struct ToolGroup {
    std::vector<ToolCall> calls;
    bool expanded = false;
  };
  struct ImageContent {
    QString source;
  };
  struct ResourceList {
    QVariantList resources;
  };
  using ExchangeContent = std::variant<TextContent, ToolGroup, ImageContent, ResourceList>;

  struct Exchange {
    QByteArray query; // UTF-8
    std::vector<ExchangeContent> contents;
    QByteArray error; // UTF-8, empty without error
    bool pending = false;
    QVariantList attachments;
    QString unsaved; // why the store has not saved this turn yet; empty once it has
  };

  enum Role { QueryRole = Qt::UserRole + 1, ResponseRole, ErrorRole, PendingRole, AttachmentsRole, UnsavedRole };

  // A steady clock and a precise QTimer.
  explicit ChatConversationModel(QObject *parent = nullptr);
  ChatConversationModel(Clock clock, std::unique_ptr<AbstractRevealTimer> timer, QObject *parent = nullptr);
  ~ChatConversationModel() override;

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  const std::vector<Exchange> &exchanges() const { return m_exchanges; }

  void beginTurn(const QByteArray &query, const QVariantList &attachments);
  // Chunks are whole UTF-8 sequences; ignored unless the last exchange is pending.
  void appendText(const QByteArray &chunk);
  // A stored answer's text, shown at once; only while nothing streams.
  void appendWholeText(const QByteArray &text);
  // The new item's index; none without an exchange.
  std::optional<int> appendImage(const QString &source);
  void setImage(int exchange, int content, const QString &source);
  void appendResource(const QVariantMap &resource);
  void appendTool(ToolCall call);
  // Keeps the call's expanded flag.
  void updateTool(ToolCall call);
  void toggleTool(std::uint64_t id);
  // The group whose first call has this id.
  void toggleToolGroup(std::uint64_t id);
  void finishTurn(const QByteArray &error);
  // The turn at `row` is not saved yet, for `reason`; an empty reason: it is.
  void setUnsaved(int row, const QString &reason);

  // For tests and the benchmark: characters received and not shown yet.
  qsizetype unrevealedLength() const { return m_unrevealed.size() - m_unrevealedStart; }

signals:
  void contentAdded(int exchange, int content);
  void contentChanged(int exchange, int content);

private:
  struct RevealSegment {
    std::int64_t start = 0; // UTF-16 offsets into the item's received text
    std::int64_t end = 0;
    std::int64_t arrival = 0;
    std::int64_t duration = 0;
  };

  std::int64_t clockTime() const { return m_clock() - m_clockOrigin; }
  void restartClock() { m_clockOrigin = m_clock(); }
  void flushReveal();
  void revealStep();
  void dropRevealed(qsizetype n);
  static qsizetype utf8Length(QStringView text);
  void notifyResponseChanged();
  TextContent *streamingText();
  int lastRow() const { return int(m_exchanges.size()) - 1; }
  // Where the first tool call of the id stands: its exchange's row, the content of its group.
  struct ToolPlace {
    int row;
    int content;
    ToolGroup &group;
    ToolCall &call;
  };
  std::optional<ToolPlace> findTool(std::uint64_t id);

  std::vector<Exchange> m_exchanges;

  Clock m_clock;
  std::unique_ptr<AbstractRevealTimer> m_revealTimer;
  std::int64_t m_clockOrigin = 0;
  // The received characters not shown yet: m_unrevealed from m_unrevealedStart on.
  QString m_unrevealed;
  qsizetype m_unrevealedStart = 0;
  std::optional<std::int64_t> m_lastStepAt;
  std::optional<std::int64_t> m_lastChunkAt;
  double m_pace = kMinPaceMs;
  std::deque<RevealSegment> m_segments;
  std::int64_t m_received = 0;
};

// Qt's indented JSON of arguments that parse as an object or an array, trimmed; anything else as
// it came.
QString normalizeToolArguments(const QString &arguments);
