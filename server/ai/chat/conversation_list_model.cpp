/*
 * Mirrors the store's conversations into rows for a Qt view. A change signal or the owner calls
 * reload, which asks the store asynchronously; finishListing takes the answer, passes good rows to
 * replaceRows and turns failures into a lasting reason or a one-time error signal. Two flags see
 * to it that one listing runs at a time and that a request made meanwhile is not lost.
 */
#include "server/ai/chat/conversation_list_model.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

// An empty `today` is replaced here, so data can call m_today without testing it.
ConversationListModel::ConversationListModel(AI::ConversationStore *store, QObject *parent, Today today)
    : QAbstractListModel(parent), m_store(store),
      m_today(today ? std::move(today) : Today([] { return QDate::currentDate(); })) {
  if (m_store)
    connect(m_store, &AI::ConversationStore::changed, this, &ConversationListModel::reload);
}

void ConversationListModel::reload() {
  if (!m_store)
    return;
  if (m_listing) {
    // Example: three requests during one listing set this three times, yet finishListing starts a
    // single further listing.
    m_listAgain = true;
    return;
  }
  m_listing = true;
  // The store answers in a later turn, so every change of this turn still finds the listing running.
  m_store->list().then(this, [this](AI::StoreResult<std::vector<AI::ConversationInfo>> result) {
    finishListing(std::move(result));
  });
}

void ConversationListModel::finishListing(AI::StoreResult<std::vector<AI::ConversationInfo>> result) {
  // Cleared before the reload at the end, which would otherwise take the listing for a running
  // one, set m_listAgain and start nothing.
  m_listing = false;
  // Starts empty, so a success, or a failure of another kind, withdraws a reason given earlier.
  QString unavailable;
  if (result)
    replaceRows(std::move(*result));
  else if (result.error().step == core::WriteFailure::Step::OpenStore ||
           result.error().step == core::WriteFailure::Step::NotRegular)
    // The rows listed before stay: nothing kept is shown as gone.
    unavailable = QString::fromStdString(core::failureReason(result.error()));
  else
    emit errorOccurred(QCoreApplication::translate("ConversationListModel", "Could not load conversations."));
  if (unavailable != m_unavailable) {
    m_unavailable = unavailable;
    emit unavailableChanged();
  }
  if (m_listAgain) {
    m_listAgain = false;
    reload();
  }
}

void ConversationListModel::replaceRows(std::vector<AI::ConversationInfo> rows) {
  // Compares ids position by position: a, b becoming b, a counts as different and resets the
  // model.
  const bool sameIds = std::ranges::equal(rows, m_rows, {}, &AI::ConversationInfo::id, &AI::ConversationInfo::id);
  if (sameIds) {
    m_rows = std::move(rows);
    // Two empty lists also compare equal, and there is then no last row to name in dataChanged.
    if (!m_rows.empty())
      emit dataChanged(index(0), index(int(m_rows.size()) - 1), {TitleRole, DateGroupRole});
    return;
  }
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

int ConversationListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= m_rows.size())
    return {};
  const AI::ConversationInfo &row = m_rows[std::size_t(index.row())];
  switch (role) {
  case ConversationIdRole:
    return QString::fromStdString(row.id);
  case TitleRole:
    return QString::fromStdString(row.title);
  case DateGroupRole:
    return dateGroup(row.updatedAt, m_today());
  default:
    return {};
  }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const {
  return {{ConversationIdRole, "conversationId"}, {TitleRole, "title"}, {DateGroupRole, "dateGroup"}};
}

int ConversationListModel::indexOf(const QString &conversationId) const {
  const std::string id = conversationId.toStdString();
  const auto found = std::ranges::find(m_rows, id, &AI::ConversationInfo::id);
  return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

// A row out of range yields an invalid index, for which data returns an empty variant, so the
// result is an empty string.
QString ConversationListModel::idAt(int row) const { return data(index(row), ConversationIdRole).toString(); }

QString ConversationListModel::dateGroup(std::int64_t updatedAtMs, const QDate &today) {
  // Counts local calendar dates, not spans of 24 hours: 23:50 yesterday seen at 00:10 gives 1,
  // "Yesterday". A count of 7 is "Older"; 6 and negative counts fall through to the last return.
  const qint64 days = QDateTime::fromMSecsSinceEpoch(updatedAtMs).date().daysTo(today);
  if (days == 0)
    return QCoreApplication::translate("ConversationListModel", "Today");
  if (days == 1)
    return QCoreApplication::translate("ConversationListModel", "Yesterday");
  if (days >= 7)
    return QCoreApplication::translate("ConversationListModel", "Older");
  return QCoreApplication::translate("ConversationListModel", "Previous 7 days");
}
