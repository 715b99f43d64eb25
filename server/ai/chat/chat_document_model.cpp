/*
 * Turns the signals of the source into row operations on one flat list. A new source row becomes a
 * query row and a tail row. Its items are then added between the two, and each later change of an
 * item or exchange is synced into its record. Reads go the other way: a row number is resolved to
 * exchange, item and position from the first rows cached in the records. Row changes after the
 * initial pair therefore keep one order: announce the rows in the old numbering, set the count,
 * recompute the first rows, then end the operation.
 */
#include "server/ai/chat/chat_document_model.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <variant>

namespace {

// Images and attachment lists count as one character and copy as nothing.
const std::vector<DocumentPart> &objectParts() {
  // Static because `parts` returns a span over this vector, which has to outlive the call.
  static const std::vector<DocumentPart> parts{DocumentPart{.text = {}, .atomic = true, .substitutions = {}}};
  return parts;
}

// An absent text becomes an invalid QVariant, so a reader can tell it from a present but empty
// one.
QVariant optionalText(const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(); }

// A missing summary or output is flattened to an empty string here; `hasOutput` keeps the
// difference between no output yet and an output that is empty.
QVariantMap callMap(const ChatConversationModel::ToolCall &call, bool grouped) {
  return {
      {QStringLiteral("id"), QVariant::fromValue<quint64>(call.id)},
      {QStringLiteral("name"), call.name},
      {QStringLiteral("iconSource"), call.iconSource},
      {QStringLiteral("summary"), call.summary.value_or(QString())},
      {QStringLiteral("status"), call.status},
      {QStringLiteral("statusText"), optionalText(call.statusText)},
      {QStringLiteral("expanded"), call.expanded},
      {QStringLiteral("grouped"), grouped},
      {QStringLiteral("durationMs"), call.durationMs ? QVariant::fromValue<qint64>(*call.durationMs) : QVariant()},
      {QStringLiteral("arguments"), call.arguments},
      {QStringLiteral("hasOutput"), call.output.has_value()},
      {QStringLiteral("output"), call.output.value_or(QString())},
  };
}

// The header of a group: its status is the most urgent of its calls', its name and icon those of
// the call that status is about, and its duration the sum of the known ones once nothing is left
// to run.
QVariantMap groupSummary(const ChatConversationModel::ToolGroup &group) {
  using ToolCall = ChatConversationModel::ToolCall;
  // Stays empty until some call has a duration, so a group without known times reports none
  // instead of 0. Calls with 120, none and 80 ms add up to 200.
  std::optional<std::int64_t> total;
  const ToolCall *running = nullptr;
  const ToolCall *awaiting = nullptr;
  const ToolCall *failed = nullptr;
  const ToolCall *declined = nullptr;
  bool queued = false;
  bool cancelled = false;
  // Each pointer is overwritten by later matches, so the last call with a given status represents
  // it. A status not listed here sets nothing and leaves the group at the default below.
  for (const ToolCall &call : group.calls) {
    if (call.durationMs)
      total = total.value_or(0) + *call.durationMs;
    if (call.status == u"running")
      running = &call;
    else if (call.status == u"awaiting_approval")
      awaiting = &call;
    else if (call.status == u"failed")
      failed = &call;
    else if (call.status == u"declined")
      declined = &call;
    else if (call.status == u"queued")
      queued = true;
    else if (call.status == u"cancelled")
      cancelled = true;
  }

  // The first match wins. Work still open comes before any outcome: one failed and one running
  // call make the group "running", and "failed" shows only once nothing runs, waits for approval
  // or is queued.
  QString status = QStringLiteral("completed");
  if (running)
    status = QStringLiteral("running");
  else if (awaiting)
    status = QStringLiteral("awaiting_approval");
  else if (queued)
    status = QStringLiteral("queued");
  else if (failed)
    status = QStringLiteral("failed");
  else if (declined)
    status = QStringLiteral("declined");
  else if (cancelled)
    status = QStringLiteral("cancelled");

  // When all calls have completed, the last one stands for the group. An empty group has no call
  // to show, hence the null checks below.
  const ToolCall *shown = running    ? running
                          : awaiting ? awaiting
                          : failed   ? failed
                          : declined ? declined
                          : group.calls.empty() ? nullptr
                                                : &group.calls.back();
  // While this holds, the duration is withheld, since the sum would cover only some of the calls.
  const bool unfinished = running || awaiting || queued;

  // The id is the first call's, which is the key `toggleToolGroup` on the source expects. `count`
  // is more than display data: `kindOf` and `syncToolGroup` read it back as the number of calls at
  // the last sync.
  QVariantMap summary{
      {QStringLiteral("id"), QVariant::fromValue<quint64>(group.calls.empty() ? 0 : group.calls.front().id)},
      {QStringLiteral("count"), int(group.calls.size())},
      {QStringLiteral("expanded"), group.expanded},
      {QStringLiteral("status"), status},
      {QStringLiteral("name"), shown ? shown->name : QString()},
      {QStringLiteral("iconSource"), shown ? shown->iconSource : QString()},
      {QStringLiteral("summary"), shown ? shown->summary.value_or(QString()) : QString()},
      {QStringLiteral("durationMs"), total && !unfinished ? QVariant::fromValue<qint64>(*total) : QVariant()},
  };
  return summary;
}

} // namespace

ChatDocumentModel::ChatDocumentModel(ChatConversationModel *source, QObject *parent)
    : DocumentModel(parent), m_source(source) {
  // New exchanges are appended to the end here, whatever `first` is, so this relies on the source
  // only adding rows at its end.
  connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
    for (int row = first; row <= last; ++row)
      appendExchange(row);
  });
  // Only a change that names ResponseRole alone is skipped. An empty role list means in Qt that
  // anything may have changed, and it goes through to the sync.
  connect(source, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
            // Each step of the reveal comes this way; the text item's own rows follow it.
            if (roles.size() == 1 && roles.front() == ChatConversationModel::ResponseRole)
              return;
            for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
              syncExchange(row);
          });
  connect(source, &ChatConversationModel::contentAdded, this, &ChatDocumentModel::addContent);
  connect(source, &ChatConversationModel::contentChanged, this, &ChatDocumentModel::syncContent);

  // Rows the source held before the connections were made sent no signal to this model, so they
  // are taken over here.
  for (int row = 0; row < source->rowCount(); ++row)
    appendExchange(row);
}

int ChatDocumentModel::rowCount(const QModelIndex &parent) const {
  if (parent.isValid() || m_exchanges.empty())
    return 0;
  // The tail of the last exchange is the last row of the model. Two exchanges without items occupy
  // rows 0 to 3: the second starts at 2, its tail is 3, and the count is 4.
  return m_exchanges.back().tailRow() + 1;
}

QHash<int, QByteArray> ChatDocumentModel::roleNames() const {
  return {{KindRole, QByteArrayLiteral("kind")},
          {TextRole, QByteArrayLiteral("text")},
          {BlockTypeRole, QByteArrayLiteral("blockType")},
          {BlockDataRole, QByteArrayLiteral("blockData")},
          {BlockIndexRole, QByteArrayLiteral("blockIndex")},
          {MarkdownModelRole, QByteArrayLiteral("markdownModel")},
          {PendingRole, QByteArrayLiteral("pending")},
          {FailedRole, QByteArrayLiteral("failed")},
          {AttachmentsRole, QByteArrayLiteral("attachments")},
          {ToolRole, QByteArrayLiteral("tool")},
          {JoinsPreviousRole, QByteArrayLiteral("joinsPrevious")},
          {UnsavedRole, QByteArrayLiteral("unsaved")}};
}

QVariant ChatDocumentModel::data(const QModelIndex &index, int role) const {
  // The enumerators are consecutive, so this range check also makes the cast to Role below valid.
  // A role added after UnsavedRole needs the upper bound moved.
  if (!index.isValid() || role < KindRole || role > UnsavedRole)
    return {};
  const std::optional<RowPlace> at = place(index.row());
  if (!at)
    return {};
  const ExchangeRows &exchange = *at->exchange;
  const ContentRows *content = at->content;
  // Null for query, tail, image, attachment and tool rows; the cases below fall back to neutral
  // values of the same type for them.
  MarkdownModel *markdown = content ? content->markdownModel.data() : nullptr;
  const bool isImage = content && content->imageSource;

  switch (Role(role)) {
  case KindRole:
    return kindOf(*at);
  case TextRole:
    if (at->isQuery)
      return exchange.queryParts.front().text;
    // Not the query and no content record leaves only the tail, whose text is the error. Item rows
    // return an empty string here, as block content goes through BlockDataRole.
    if (!content)
      return exchange.errorParts.empty() ? QString() : exchange.errorParts.front().text;
    return QString();
  case BlockTypeRole:
    if (isImage)
      return int(Markdown::Image);
    if (markdown)
      return markdown->data(markdown->index(at->position), MarkdownModel::BlockTypeRole);
    return int(Markdown::Paragraph);
  case BlockDataRole:
    if (isImage)
      return QVariantMap{{QStringLiteral("src"), *content->imageSource}};
    if (markdown)
      return markdown->data(markdown->index(at->position), MarkdownModel::BlockDataRole);
    return QVariantMap();
  case BlockIndexRole:
    // The row's position within its item, not in the whole model: the block number for text, 0 for
    // query and tail rows.
    return at->position;
  case MarkdownModelRole:
    return QVariant::fromValue(markdown);
  case PendingRole:
    return exchange.pending;
  case FailedRole:
    return !exchange.errorParts.empty();
  case AttachmentsRole:
    if (at->isQuery)
      return exchange.attachments;
    if (content && content->attachmentList)
      return *content->attachmentList;
    return QVariantList();
  case ToolRole:
    return toolMap(*at);
  case JoinsPreviousRole:
    return joinsPrevious(index.row());
  case UnsavedRole:
    // Only the tail row reports the reason, so it appears once per turn.
    return !at->isQuery && !content ? exchange.unsaved : QString();
  }
  return {};
}

bool ChatDocumentModel::joinsPrevious(int row) const {
  const std::optional<RowPlace> at = place(row);
  const MarkdownModel *markdown = at && at->content ? at->content->markdownModel.data() : nullptr;
  return markdown && !at->content->imageSource && markdown->joinsPrevious(at->position);
}

QString ChatDocumentModel::joinSeparator(int row) const {
  const std::optional<RowPlace> at = place(row);
  const MarkdownModel *markdown = at && at->content ? at->content->markdownModel.data() : nullptr;
  return markdown ? markdown->joinSeparator(at->position) : QString();
}

// For query and tail rows the span points into the exchange's own vectors, and `syncExchange`
// rebuilds the error one, so don't keep a span across a model change. Tool rows and a tail without
// an error yield an empty span and contribute no text.
std::span<const DocumentPart> ChatDocumentModel::parts(int row) const {
  const std::optional<RowPlace> at = place(row);
  if (!at)
    return {};
  if (at->isQuery)
    return at->exchange->queryParts;
  const ContentRows *content = at->content;
  if (!content)
    return at->exchange->errorParts;
  if (content->imageSource || content->attachmentList)
    return objectParts();
  if (content->markdownModel)
    return content->markdownModel->parts(at->position);
  return {};
}

// Text rows are answered by their markdown model under the item's own block number; the base class
// handles the others under the row number of this model.
DocumentModel::TextSnapshot ChatDocumentModel::textSnapshot(int row) const {
  const std::optional<RowPlace> at = place(row);
  if (at && at->content && !at->content->imageSource && !at->content->attachmentList && at->content->markdownModel)
    return at->content->markdownModel->textSnapshot(at->position);
  return DocumentModel::textSnapshot(row);
}

// --- the rows ---

void ChatDocumentModel::appendExchange(int sourceRow) {
  // Read before the record is pushed, so it is the row just past the current end. The query goes
  // there and the tail right below it, which matches a fresh record with `innerRows` 0. Nothing
  // follows, so no recomputation is needed.
  const int first = rowCount();
  beginInsertRows({}, first, first + 1);
  const QModelIndex source = m_source->index(sourceRow);
  ExchangeRows exchange;
  // Query text and attachments are copied once, here; `syncExchange` doesn't read them again.
  exchange.queryParts.push_back(
      DocumentPart{.text = source.data(ChatConversationModel::QueryRole).toString(), .atomic = false, .substitutions = {}});
  exchange.attachments = source.data(ChatConversationModel::AttachmentsRole).toList();
  exchange.sourceRow = sourceRow;
  exchange.firstRow = first;
  m_exchanges.push_back(std::move(exchange));
  endInsertRows();

  const int exchangeIndex = int(m_exchanges.size()) - 1;
  const auto &items = m_source->exchanges()[std::size_t(sourceRow)].contents;
  // Items already present, as in a restored conversation, are added once the query and tail rows
  // exist. Each one then makes its own insertion above the tail.
  for (int content = 0; content < int(items.size()); ++content)
    addContent(exchangeIndex, content);
  // Replaces the record's initial pending state with the source's and fetches the error and the
  // unsaved reason.
  syncExchange(sourceRow);
}

void ChatDocumentModel::addContent(int exchange, int content) {
  // An item reported for an exchange that has no record yet is dropped here; `appendExchange`
  // picks up the items present when it runs.
  if (exchange < 0 || exchange >= int(m_exchanges.size()))
    return;
  const auto &items = m_source->exchanges()[std::size_t(m_exchanges[std::size_t(exchange)].sourceRow)].contents;
  if (content < 0 || content >= int(items.size()))
    return;
  const ChatConversationModel::ExchangeContent &item = items[std::size_t(content)];
  const bool isText = std::holds_alternative<ChatConversationModel::TextContent>(item);

  ExchangeRows &rows = m_exchanges[std::size_t(exchange)];
  // The new item takes the tail's current number and pushes the tail down. With the query at 4 and
  // two inner rows the tail is 7: an image becomes row 7 and the tail row 8.
  const int tail = rows.tailRow();
  // Anything but text takes the tail's place at once; text waits for its first block.
  if (!isText)
    beginInsertRows({}, tail, tail);
  ContentRows record;
  if (isText)
    record.markdownModel = new MarkdownModel(m_services, this);
  else if (const auto *image = std::get_if<ChatConversationModel::ImageContent>(&item))
    record.imageSource = image->source;
  else if (const auto *list = std::get_if<ChatConversationModel::ResourceList>(&item))
    record.attachmentList = list->resources;
  record.contentIndex = content;
  record.firstRow = tail;
  // A tool group also starts with one row, even if it is open with several calls; `syncContent`
  // below adds the rest.
  record.rowCount = isText ? 0 : 1;
  // Copied out because the record is moved from on the next line.
  MarkdownModel *markdown = record.markdownModel;
  rows.contents.push_back(std::move(record));
  recomputeRows();
  if (!isText)
    endInsertRows();

  // Connected before `syncContent` hands over any text, so that the rows of the first parse are
  // not missed.
  if (markdown)
    connectMarkdown(markdown, exchange, content);
  syncContent(exchange, content);
}

// The markdown model's changes, shifted to where its item's rows are at the moment each arrives.
void ChatDocumentModel::connectMarkdown(MarkdownModel *markdown, int exchange, int content) {
  // Looked up anew at each signal, by index and not by pointer: items before this one may have
  // gained rows, and an append may have moved the records in memory. The result isn't checked for
  // null because records are never removed.
  const auto firstRow = [this, exchange, content] { return findContent(exchange, content)->firstRow; };
  const auto setCount = [this, exchange, content](int count) {
    findContent(exchange, content)->rowCount = count;
    recomputeRows();
  };

  connect(markdown, &MarkdownModel::loadingChanged, this, [this, markdown] {
    // Relies on the signal coming once per flip of `isLoading`; a repeated signal without a change
    // would leave the count off for good.
    m_loadingCount += markdown->isLoading() ? 1 : -1;
    emit loadingChanged();
  });
  connect(markdown, &QAbstractItemModel::rowsAboutToBeInserted, this,
          [this, firstRow](const QModelIndex &, int first, int last) {
            // The numbers are still the old ones here, as `beginInsertRows` requires. For an item
            // that starts at row 5, its new blocks 2 to 3 are announced as rows 7 to 8.
            const int at = firstRow();
            beginInsertRows({}, at + first, at + last);
          });
  connect(markdown, &QAbstractItemModel::rowsInserted, this, [this, markdown, setCount] {
    // Takes the markdown model's own count instead of adding up ranges. It must be set before
    // `endInsertRows`, because views may query the new rows from within that call.
    setCount(markdown->rowCount());
    endInsertRows();
  });
  connect(markdown, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this, firstRow](const QModelIndex &, int first, int last) {
            const int at = firstRow();
            beginRemoveRows({}, at + first, at + last);
          });
  connect(markdown, &QAbstractItemModel::rowsRemoved, this, [this, markdown, setCount] {
    setCount(markdown->rowCount());
    endRemoveRows();
  });
  connect(markdown, &QAbstractItemModel::dataChanged, this,
          [this, firstRow](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            const int at = firstRow();
            emitRowChanged(at + topLeft.row(), at + bottomRight.row(), {BlockTypeRole, BlockDataRole});
          });
  // A reset is two changes here: the old blocks go, then the new ones come at the same place,
  // so the rows of every other item keep what they show.
  connect(markdown, &QAbstractItemModel::modelAboutToBeReset, this, [this, exchange, content] {
    const ContentRows *record = findContent(exchange, content);
    // An item without rows has nothing to remove, and its range would end before it starts.
    if (record->rowCount > 0)
      beginRemoveRows({}, record->firstRow, record->firstRow + record->rowCount - 1);
  });
  connect(markdown, &QAbstractItemModel::modelReset, this, [this, markdown, exchange, content, setCount] {
    const ContentRows *record = findContent(exchange, content);
    // The same test as before the reset. The count hasn't changed in between, so `endRemoveRows`
    // runs exactly when `beginRemoveRows` did.
    if (record->rowCount > 0) {
      setCount(0);
      endRemoveRows();
    }
    // The new blocks start where the old ones did. An item on rows 5 to 7 that resets to two
    // blocks first loses 5 to 7, then gains 5 to 6. A reset to nothing ends with the removal.
    if (const int count = markdown->rowCount(); count > 0) {
      const int at = findContent(exchange, content)->firstRow;
      beginInsertRows({}, at, at + count - 1);
      setCount(count);
      endInsertRows();
    }
  });
}

void ChatDocumentModel::syncContent(int exchange, int content) {
  ContentRows *record = findContent(exchange, content);
  if (!record)
    return;
  const ExchangeRows &rows = m_exchanges[std::size_t(exchange)];
  const ChatConversationModel::ExchangeContent &item =
      m_source->exchanges()[std::size_t(rows.sourceRow)].contents[std::size_t(content)];

  if (const auto *text = std::get_if<ChatConversationModel::TextContent>(&item)) {
    if (MarkdownModel *markdown = record->markdownModel) {
      // A restored answer never parses on the GUI thread. A streamed one is handed what was shown
      // since the last step alone: a step costs what it adds, however long the answer grew.
      if (text->whole) {
        markdown->setMarkdownAsync(QString::fromUtf8(text->text.left(text->revealed)));
      } else if (text->revealed > record->handedBytes) {
        // With 120 bytes handed over and 150 revealed, this passes the 30 bytes from offset 120.
        // Both offsets lie on character boundaries, so the decoder never meets half a sequence.
        markdown->appendMarkdown(
            QString::fromUtf8(text->text.sliced(record->handedBytes, text->revealed - record->handedBytes)));
        // Advanced to what was just passed on, so a repeated signal without newly revealed text
        // appends nothing.
        record->handedBytes = text->revealed;
      }
    }
  } else if (const auto *image = std::get_if<ChatConversationModel::ImageContent>(&item)) {
    record->imageSource = image->source;
    emitRowChanged(record->firstRow, record->firstRow, {KindRole, BlockTypeRole, BlockDataRole});
  } else if (const auto *list = std::get_if<ChatConversationModel::ResourceList>(&item)) {
    record->attachmentList = list->resources;
    emitRowChanged(record->firstRow, record->firstRow, {KindRole, AttachmentsRole});
  } else if (const auto *group = std::get_if<ChatConversationModel::ToolGroup>(&item)) {
    syncToolGroup(*record, *group);
  }

  // Computed after the branches above, since they may have inserted or removed rows and so moved
  // the tail.
  const int tail = m_exchanges[std::size_t(exchange)].tailRow();
  emitRowChanged(tail, tail, {PendingRole});
}

void ChatDocumentModel::syncToolGroup(ContentRows &record, const ChatConversationModel::ToolGroup &group) {
  const int calls = int(group.calls.size());
  // The flag of a group with a single call has no effect: such a group stays one plain row without
  // a header.
  const bool expanded = calls >= 2 && group.expanded;
  const int target = expanded ? calls + 1 : 1;

  // A single call that becomes an open group: the header comes in above it, so the row that
  // showed the call goes on showing it, one further down.
  if (expanded && record.toolSummary.value(QStringLiteral("count")).toInt() == 1) {
    // The summary still describes the last sync, so a count of 1 means the row showed a lone call.
    // If that call is at row 5 and an open group of two results, the header goes in at 5, the call
    // moves to 6, and the insertion further down adds row 7.
    beginInsertRows({}, record.firstRow, record.firstRow);
    ++record.rowCount;
    recomputeRows();
    endInsertRows();
  }
  if (target < record.rowCount) {
    // Closing removes the calls from the end and keeps the header: an open group of three on rows
    // 5 to 8 loses 6 to 8.
    beginRemoveRows({}, record.firstRow + target, record.firstRow + record.rowCount - 1);
    record.rowCount = target;
    recomputeRows();
    endRemoveRows();
  } else if (record.rowCount < target) {
    beginInsertRows({}, record.firstRow + record.rowCount, record.firstRow + target - 1);
    record.rowCount = target;
    recomputeRows();
    endInsertRows();
  }

  // Replaced only now, because the test for a lone call above needs the old count. Until this
  // point the first row still takes its kind from the old summary, which is why KindRole is
  // announced for a group that changed from one call to several without new rows.
  record.toolSummary = groupSummary(group);
  emitRowChanged(record.firstRow, record.firstRow + record.rowCount - 1, {KindRole, ToolRole});
}

void ChatDocumentModel::syncExchange(int sourceRow) {
  // Exchanges are appended as the source's rows are, so a source row is its record's index.
  if (sourceRow < 0 || sourceRow >= int(m_exchanges.size()))
    return;
  ExchangeRows *found = &m_exchanges[std::size_t(sourceRow)];
  const QModelIndex source = m_source->index(sourceRow);
  found->pending = source.data(ChatConversationModel::PendingRole).toBool();
  found->unsaved = source.data(ChatConversationModel::UnsavedRole).toString();
  const QString error = source.data(ChatConversationModel::ErrorRole).toString();
  found->errorParts.clear();
  // The presence of a part is what FailedRole reports, so an empty error must not add one.
  if (!error.isEmpty())
    found->errorParts.push_back(DocumentPart{.text = error, .atomic = false, .substitutions = {}});
  // Covers the exchange from query to tail, because each of its rows answers PendingRole and
  // FailedRole from this record.
  emitRowChanged(found->firstRow, found->tailRow(), {PendingRole, FailedRole, TextRole, UnsavedRole});
}

// Call this after each change of a `rowCount`, before the matching end call. For items of 3 and 1
// rows in the first exchange: query 0, items at 1 and 4, `innerRows` 5 - 0 - 1 = 4, tail 5, next
// query 6.
void ChatDocumentModel::recomputeRows() {
  int counter = 0;
  for (ExchangeRows &exchange : m_exchanges) {
    exchange.firstRow = counter++;
    for (ContentRows &content : exchange.contents) {
      content.firstRow = counter;
      counter += content.rowCount;
    }
    exchange.innerRows = counter - exchange.firstRow - 1;
    ++counter;
  }
}

// --- lookup ---

ChatDocumentModel::ContentRows *ChatDocumentModel::findContent(int exchange, int content) {
  if (exchange < 0 || exchange >= int(m_exchanges.size()))
    return nullptr;
  std::vector<ContentRows> &contents = m_exchanges[std::size_t(exchange)].contents;
  // Records come in item order, so the item's index is its record's as a rule.
  if (content >= 0 && content < int(contents.size()) && contents[std::size_t(content)].contentIndex == content)
    return &contents[std::size_t(content)];
  const auto found = std::ranges::find(contents, content, &ContentRows::contentIndex);
  return found == contents.end() ? nullptr : &*found;
}

std::optional<ChatDocumentModel::RowPlace> ChatDocumentModel::place(int row) const {
  if (row < 0 || row >= rowCount())
    return std::nullopt;
  // The last exchange whose first row is not above the row.
  const auto next = std::ranges::upper_bound(m_exchanges, row, {}, &ExchangeRows::firstRow);
  // There is always a predecessor: the first exchange starts at row 0, and negative rows were
  // rejected above.
  const ExchangeRows &exchange = *std::prev(next);
  RowPlace at;
  at.exchange = &exchange;
  if (row == exchange.firstRow) {
    at.isQuery = true;
    return at;
  }
  // Has to be ruled out before the search below, which would otherwise assign the tail to the last
  // item.
  if (row == exchange.tailRow())
    return at;
  // The last record whose first row is not above the row: a text record without rows yet shares
  // its first row with the next record and is passed over.
  const auto after = std::ranges::upper_bound(exchange.contents, row, {}, &ContentRows::firstRow);
  // The row lies strictly between query and tail, so some record covers it and the first one
  // starts no later than it. If an empty text and an image both start at 4, row 4 resolves to the
  // image. An empty text at the end carries the tail's number and isn't reached.
  at.content = &*std::prev(after);
  at.position = row - at.content->firstRow;
  return at;
}

QString ChatDocumentModel::kindOf(const RowPlace &place) const {
  if (place.isQuery)
    return QStringLiteral("query");
  const ContentRows *content = place.content;
  if (!content)
    return QStringLiteral("tail");
  if (content->imageSource)
    return QStringLiteral("image");
  if (content->attachmentList)
    return QStringLiteral("attachment");
  if (content->markdownModel)
    return QStringLiteral("markdown");
  // Only an open group has rows below its first, and each of those shows a call. The first row is
  // a header or a lone call, depending on the count at the last sync.
  if (place.position > 0)
    return QStringLiteral("tool");
  return content->toolSummary.value(QStringLiteral("count")).toInt() > 1 ? QStringLiteral("toolGroup")
                                                                         : QStringLiteral("tool");
}

QVariantMap ChatDocumentModel::toolMap(const RowPlace &place) const {
  if (kindOf(place) == u"toolGroup")
    return place.content->toolSummary;
  if (kindOf(place) != u"tool")
    return {};
  // The call is read from the source at the time of the query, while a header's map is the summary
  // stored by `syncToolGroup`.
  const auto &item = m_source->exchanges()[std::size_t(place.exchange->sourceRow)].contents[std::size_t(
      place.content->contentIndex)];
  const auto *group = std::get_if<ChatConversationModel::ToolGroup>(&item);
  if (!group || group->calls.empty())
    return {};
  const bool grouped = group->calls.size() >= 2;
  // Below a header, row p shows call p − 1; a lone row shows the first call.
  const std::size_t call = grouped && place.position > 0 ? std::size_t(place.position - 1) : 0;
  // The source changes its calls before this model adjusts its rows, so a row may briefly point
  // past the end of the list.
  if (call >= group->calls.size())
    return {};
  return callMap(group->calls[call], grouped);
}

void ChatDocumentModel::emitRowChanged(int first, int last, const QList<int> &roles) {
  // An item without rows gives a last row one before its first; the signal would then name rows of
  // other items.
  if (first > last)
    return;
  emit dataChanged(index(first), index(last), roles);
}
