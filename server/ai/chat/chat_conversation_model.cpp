/*
 * Holds a chat's exchanges as list rows and lets streamed answer text appear gradually instead of
 * chunk by chunk. appendText stores the bytes at once and queues the decoded text with a timed
 * segment; revealStep, run directly or by a timer, works out how much is due, advances the block's
 * revealed count and signals the change. The reveal applies to the last content of the last row,
 * so beginTurn and the methods that add images, resources and tools first call flushReveal to show
 * the remainder. The queue is measured in UTF-16 units, the revealed count in UTF-8 bytes.
 */
#include "server/ai/chat/chat_conversation_model.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

class QtRevealTimer final : public AbstractRevealTimer {
public:
  QtRevealTimer() {
    // Single-shot: each step has to start the timer again, so revealing stops by itself when
    // nothing is left.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (onTimeout)
        onTimeout();
    });
  }
  void start(int ms) override { m_timer.start(ms); }
  void stop() override { m_timer.stop(); }
  bool isActive() const override { return m_timer.isActive(); }

private:
  QTimer m_timer;
};

std::int64_t steadyMilliseconds() {
  static QElapsedTimer origin = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
  }();
  return origin.elapsed();
}

// The first grapheme boundary at or after `n` in `text`. Only a window from the start (itself a
// boundary: reveals stop only at boundaries) is examined, grown while the answer is its end.
qsizetype clusterEnd(QStringView text, qsizetype n) {
  qsizetype window = 32;
  for (;;) {
    const qsizetype length = std::min(text.size(), n + window);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), length);
    // With "e", a combining accent and "x", n = 1 falls inside the first cluster and gives 2,
    // while n = 2 is a boundary and comes back unchanged.
    finder.setPosition(n);
    if (finder.isAtBoundary())
      return n;
    const qsizetype next = finder.toNextBoundary();
    if (next < 0 || next >= text.size())
      return text.size();
    if (next < length)
      return next;
    window *= 2;
  }
}

// What is shown of the unrevealed text is dropped from its front once it is this long and half of
// it: a step moves an offset, never the megabytes behind it.
constexpr qsizetype kCompactAfter = 64 * 1024;

} // namespace

QString normalizeToolArguments(const QString &arguments) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(arguments.toUtf8(), &error);
  // Arguments that are still incomplete, or a bare value such as 5, come back unchanged. {"a":1}
  // becomes three lines, and trimmed drops the line break that toJson puts at the end.
  if (error.error != QJsonParseError::NoError || !(document.isObject() || document.isArray()))
    return arguments;
  return QString::fromUtf8(document.toJson(QJsonDocument::Indented)).trimmed();
}

ChatConversationModel::ChatConversationModel(QObject *parent)
    : ChatConversationModel(&steadyMilliseconds, std::make_unique<QtRevealTimer>(), parent) {}

ChatConversationModel::ChatConversationModel(Clock clock, std::unique_ptr<AbstractRevealTimer> timer, QObject *parent)
    : QAbstractListModel(parent), m_clock(std::move(clock)), m_revealTimer(std::move(timer)) {
  m_revealTimer->onTimeout = [this] { revealStep(); };
  restartClock();
}

ChatConversationModel::~ChatConversationModel() {
  m_revealTimer->stop();
  m_revealTimer->onTimeout = nullptr;
}

int ChatConversationModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_exchanges.size());
}

QVariant ChatConversationModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= int(m_exchanges.size()))
    return {};
  const Exchange &exchange = m_exchanges[std::size_t(index.row())];
  switch (role) {
  case QueryRole:
    return QString::fromUtf8(exchange.query);
  // The revealed bytes of each text block are joined without a separator; images, resources and
  // tools add nothing.
  case ResponseRole: {
    QByteArray response;
    for (const ExchangeContent &content : exchange.contents)
      if (const auto *text = std::get_if<TextContent>(&content))
        response += text->text.left(text->revealed);
    return QString::fromUtf8(response);
  }
  case ErrorRole:
    return QString::fromUtf8(exchange.error);
  case PendingRole:
    return exchange.pending;
  case AttachmentsRole:
    return exchange.attachments;
  case UnsavedRole:
    return exchange.unsaved;
  default:
    return {};
  }
}

QHash<int, QByteArray> ChatConversationModel::roleNames() const {
  return {{QueryRole, "query"},
          {ResponseRole, "response"},
          {ErrorRole, "error"},
          {PendingRole, "pending"},
          {AttachmentsRole, "attachments"},
          {UnsavedRole, "unsaved"}};
}

// Ignores pending, because the rest of an answer goes on appearing after finishTurn. The pointer
// is good only until content is added.
ChatConversationModel::TextContent *ChatConversationModel::streamingText() {
  if (m_exchanges.empty() || m_exchanges.back().contents.empty())
    return nullptr;
  return std::get_if<TextContent>(&m_exchanges.back().contents.back());
}

void ChatConversationModel::beginTurn(const QByteArray &query, const QVariantList &attachments) {
  // A successful finishTurn may leave text still appearing. It has to be shown before the new row
  // exists, or streamingText would look at that row and find nothing.
  flushReveal();
  restartClock();
  m_lastStepAt.reset();
  m_received = 0;
  const int row = int(m_exchanges.size());
  beginInsertRows({}, row, row);
  m_exchanges.push_back(Exchange{.query = query, .contents = {}, .error = {}, .pending = true, .attachments = attachments, .unsaved = {}});
  endInsertRows();
}

void ChatConversationModel::appendText(const QByteArray &chunk) {
  if (m_exchanges.empty() || !m_exchanges.back().pending || chunk.isEmpty())
    return;
  Exchange &exchange = m_exchanges.back();
  // Text after other content opens a new block with fresh counters. No unrevealed text is left
  // over, since appendImage, appendResource and appendTool flush first.
  if (exchange.contents.empty() || !std::holds_alternative<TextContent>(exchange.contents.back())) {
    restartClock();
    m_lastStepAt.reset();
    m_lastChunkAt.reset();
    m_pace = kMinPaceMs;
    m_received = 0;
    m_segments.clear();
    exchange.contents.emplace_back(TextContent{});
    emit contentAdded(lastRow(), int(exchange.contents.size()) - 1);
  }

  const std::int64_t now = clockTime();
  // m_pace is the time a chunk takes to appear, so a larger value is slower. A long gap raises it
  // at once to kGapFactor times the gap; during quick chunks it shrinks gradually, to about 37 %
  // after kPaceDecayMs. The first chunk has no gap and keeps kMinPaceMs.
  if (m_lastChunkAt) {
    const double gap = double(now - *m_lastChunkAt);
    const double decayed = m_pace * std::exp(-gap / kPaceDecayMs);
    const double stretched = kGapFactor * gap;
    m_pace = std::clamp(decayed > stretched ? decayed : stretched, kMinPaceMs, kMaxPaceMs);
  }
  m_lastChunkAt = now;

  std::get<TextContent>(m_exchanges.back().contents.back()).text += chunk;
  const QString decoded = QString::fromUtf8(chunk);
  m_unrevealed += decoded;
  const std::int64_t old = m_received;
  m_received += decoded.size();

  // Chunks of the same millisecond share a segment and its first duration: 10 units and then 5 at
  // time 300 give one segment from 0 to 15.
  if (!m_segments.empty() && m_segments.back().arrival == now)
    m_segments.back().end = m_received;
  else
    m_segments.push_back(RevealSegment{.start = old, .end = m_received, .arrival = now, .duration = std::lround(m_pace)});

  // A running timer will pick the new text up. Otherwise steps stay kStepMs apart: if the last one
  // was 1 ms ago, the timer waits kStepMs - 1.
  if (!m_revealTimer->isActive()) {
    if (!m_lastStepAt || now - *m_lastStepAt >= kStepMs)
      revealStep();
    else
      m_revealTimer->start(int(*m_lastStepAt + kStepMs - now));
  }
}

void ChatConversationModel::dropRevealed(qsizetype n) {
  m_unrevealedStart += n;
  if (m_unrevealedStart >= m_unrevealed.size()) {
    m_unrevealed.clear();
    // Both conditions must hold: with 70,000 units shown, a buffer of 100,000 is cut and one of
    // 200,000 is not. A cut moves fewer units than it removes, which keeps the total copying in
    // proportion to the text.
    m_unrevealedStart = 0;
  } else if (m_unrevealedStart > kCompactAfter && m_unrevealedStart * 2 > m_unrevealed.size()) {
    m_unrevealed.remove(0, m_unrevealedStart);
    m_unrevealedStart = 0;
  }
}

// Turns UTF-16 text into the byte count that revealed uses: "a", "é", "€" and an emoji give 1 + 2
// + 3 + 4 = 10.
qsizetype ChatConversationModel::utf8Length(QStringView text) {
  qsizetype bytes = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80)
      bytes += 1;
    else if (c < 0x800)
      bytes += 2;
    else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      bytes += 4;
      ++i;
    } else
      bytes += 3;
  }
  return bytes;
}

void ChatConversationModel::revealStep() {
  if (unrevealedLength() == 0)
    return;
  const std::int64_t now = clockTime();

  double target = double(m_received);
  if (!m_segments.empty()) {
    target = double(m_segments.front().start);
    // Each segment releases its text evenly over its duration, and several can run at the same
    // time. Segments 0 to 40 (200 ms, 150 elapsed) and 40 to 60 (100 ms, 50 elapsed) give 0 + 30 +
    // 10 = 40.
    for (const RevealSegment &segment : m_segments) {
      const double elapsed = double(std::min(segment.duration, now - segment.arrival));
      target += elapsed * double(segment.end - segment.start) / double(segment.duration);
    }
  }

  const QStringView unrevealed = QStringView(m_unrevealed).sliced(m_unrevealedStart);
  const std::int64_t length = unrevealed.size();
  const std::int64_t shown = m_received - length;
  // Negative when the step before went past its target to finish a cluster; the clamp then yields
  // 0.
  const std::int64_t want = std::int64_t(std::trunc(target)) - shown;
  // The first step of a block shows at least one unit, because no time has elapsed for a chunk
  // that just arrived and the target alone would give 0.
  const std::int64_t lo = m_lastStepAt ? 0 : 1;
  std::int64_t n = std::clamp(want, lo, length);
  m_lastStepAt = now;

  if (n == 0) {
    m_revealTimer->start(int(kStepMs));
    return;
  }
  if (n < length)
    n = clusterEnd(unrevealed, n);

  if (TextContent *text = streamingText())
    text->revealed += utf8Length(unrevealed.first(n));
  // unrevealed is a view into the buffer that this changes, so it must not be used below.
  dropRevealed(n);

  // A segment leaves once its text is shown, even before its time is up. The next one starts where
  // it ended, so the target is then counted from there.
  while (!m_segments.empty() && m_segments.front().end <= shown + n)
    m_segments.pop_front();
  if (unrevealedLength() > 0)
    m_revealTimer->start(int(kStepMs));
  notifyResponseChanged();
}

void ChatConversationModel::flushReveal() {
  m_revealTimer->stop();
  if (unrevealedLength() == 0)
    return;
  m_unrevealed.clear();
  m_unrevealedStart = 0;
  m_segments.clear();
  if (TextContent *text = streamingText())
    text->revealed = text->text.size();
  notifyResponseChanged();
}

void ChatConversationModel::notifyResponseChanged() {
  if (m_exchanges.empty())
    return;
  const int row = lastRow();
  emit contentChanged(row, int(m_exchanges.back().contents.size()) - 1);
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {ResponseRole});
}

void ChatConversationModel::finishTurn(const QByteArray &error) {
  if (m_exchanges.empty())
    return;
  if (!error.isEmpty()) {
    flushReveal();
  } else if (unrevealedLength() > 0) {
    // The remainder gets one new segment in place of its old ones: with 500 received and 120 not
    // shown, 380 to 500 over kDrainMs. pending turns false below while this text is still
    // appearing.
    const std::int64_t now = clockTime();
    m_segments.clear();
    m_segments.push_back(
        RevealSegment{.start = m_received - unrevealedLength(), .end = m_received, .arrival = now, .duration = kDrainMs});
    m_lastStepAt = now;
    m_revealTimer->start(int(kStepMs));
  }
  Exchange &exchange = m_exchanges.back();
  exchange.pending = false;
  exchange.error = error;
  const QModelIndex changed = index(lastRow());
  emit dataChanged(changed, changed, {PendingRole, ErrorRole});
}

void ChatConversationModel::setUnsaved(int row, const QString &reason) {
  if (row < 0 || row >= int(m_exchanges.size()) || m_exchanges[std::size_t(row)].unsaved == reason)
    return;
  m_exchanges[std::size_t(row)].unsaved = reason;
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {UnsavedRole});
}

void ChatConversationModel::appendWholeText(const QByteArray &text) {
  if (text.isEmpty() || m_exchanges.empty())
    return;
  Exchange &exchange = m_exchanges.back();
  // Stored as fully revealed, so ResponseRole returns all of it at once. Pending is not checked:
  // this also works on a finished exchange.
  exchange.contents.emplace_back(TextContent{.text = text, .revealed = text.size(), .whole = true});
  emit contentAdded(lastRow(), int(exchange.contents.size()) - 1);
}

std::optional<int> ChatConversationModel::appendImage(const QString &source) {
  if (m_exchanges.empty())
    return std::nullopt;
  flushReveal();
  Exchange &exchange = m_exchanges.back();
  exchange.contents.emplace_back(ImageContent{source});
  const int content = int(exchange.contents.size()) - 1;
  emit contentAdded(lastRow(), content);
  return content;
}

void ChatConversationModel::setImage(int exchange, int content, const QString &source) {
  if (exchange < 0 || exchange >= int(m_exchanges.size()))
    return;
  std::vector<ExchangeContent> &contents = m_exchanges[std::size_t(exchange)].contents;
  if (content < 0 || content >= int(contents.size()))
    return;
  auto *image = std::get_if<ImageContent>(&contents[std::size_t(content)]);
  if (!image)
    return;
  image->source = source;
  emit contentChanged(exchange, content);
}

void ChatConversationModel::appendResource(const QVariantMap &resource) {
  if (m_exchanges.empty())
    return;
  flushReveal();
  Exchange &exchange = m_exchanges.back();
  // Resources in a row share one list; text, an image or a tool between them starts a new one.
  if (!exchange.contents.empty())
    if (auto *list = std::get_if<ResourceList>(&exchange.contents.back())) {
      list->resources.push_back(resource);
      emit contentChanged(lastRow(), int(exchange.contents.size()) - 1);
      return;
    }
  exchange.contents.emplace_back(ResourceList{QVariantList{resource}});
  emit contentAdded(lastRow(), int(exchange.contents.size()) - 1);
}

void ChatConversationModel::appendTool(ToolCall call) {
  if (m_exchanges.empty())
    return;
  flushReveal();
  Exchange &exchange = m_exchanges.back();
  bool added = false;
  if (exchange.contents.empty() || !std::holds_alternative<ToolGroup>(exchange.contents.back())) {
    exchange.contents.emplace_back(ToolGroup{});
    added = true;
  }
  ToolGroup &group = std::get<ToolGroup>(exchange.contents.back());
  // A call whose details are open stays visible when it turns into a group.
  if (group.calls.size() == 1 && group.calls.front().expanded)
    group.expanded = true;
  call.arguments = normalizeToolArguments(call.arguments);
  group.calls.push_back(std::move(call));
  const int content = int(exchange.contents.size()) - 1;
  if (added)
    emit contentAdded(lastRow(), content);
  else
    emit contentChanged(lastRow(), content);
}

std::optional<ChatConversationModel::ToolPlace> ChatConversationModel::findTool(std::uint64_t id) {
  for (int row = 0; row < int(m_exchanges.size()); ++row) {
    std::vector<ExchangeContent> &contents = m_exchanges[std::size_t(row)].contents;
    for (int content = 0; content < int(contents.size()); ++content) {
      auto *group = std::get_if<ToolGroup>(&contents[std::size_t(content)]);
      if (!group)
        continue;
      // ToolPlace refers to the group and call inside the model, so it is good only until the
      // contents change. The first match wins if an id occurs twice.
      for (ToolCall &call : group->calls)
        if (call.id == id)
          return ToolPlace{row, content, *group, call};
    }
  }
  return std::nullopt;
}

void ChatConversationModel::updateTool(ToolCall call) {
  call.arguments = normalizeToolArguments(call.arguments);
  const std::optional<ToolPlace> place = findTool(call.id);
  if (!place)
    return;
  // The incoming call replaces everything else; without this line an update could close details
  // that are open.
  call.expanded = place->call.expanded;
  place->call = std::move(call);
  emit contentChanged(place->row, place->content);
}

void ChatConversationModel::toggleTool(std::uint64_t id) {
  const std::optional<ToolPlace> place = findTool(id);
  if (!place)
    return;
  place->call.expanded = !place->call.expanded;
  emit contentChanged(place->row, place->content);
}

void ChatConversationModel::toggleToolGroup(std::uint64_t id) {
  // Only the group's first call stands for the group.
  const std::optional<ToolPlace> place = findTool(id);
  if (!place || &place->call != &place->group.calls.front())
    return;
  place->group.expanded = !place->group.expanded;
  emit contentChanged(place->row, place->content);
}
