// The stored conversations as the chat window's sidebar lists them: most recently updated first,
// each with its id, title and the date group of its update time ("Today", "Yesterday",
// "Previous 7 days", "Older"). It lists the store again on every change the store reports; while
// a listing runs, further requests collapse into one more listing after it.
//
// A rename keeps the rows (dataChanged on "title" and "dateGroup"), so the view keeps its place;
// any other change of ids or order resets the model. Date groups are computed when read, against
// an injected "today", and are not refreshed at midnight by themselves.
//
// While the store cannot be read (its database does not open), the rows listed before stay and
// unavailable() says why, for the sidebar to say it where it would say that there are none; the
// store's next change after it opens lists them again.
//
// GUI thread only; the listing itself runs on the store's worker.
#pragma once

#include "server/ai/conversation_store.h"

#include <QAbstractListModel>
#include <QDate>

#include <functional>
#include <vector>

class ConversationListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(QString unavailable READ unavailable NOTIFY unavailableChanged FINAL)

public:
  using Today = std::function<QDate()>;

  enum Role { ConversationIdRole = Qt::UserRole + 1, TitleRole, DateGroupRole };

  // Lists nothing by itself: the owner calls reload once. `today` defaults to the local date.
  // Without a store it stays empty.
  explicit ConversationListModel(AI::ConversationStore *store, QObject *parent = nullptr, Today today = {});

  void reload();

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Why the conversations cannot be listed now, in words ("Not a directory"); empty while they can.
  const QString &unavailable() const { return m_unavailable; }

  Q_INVOKABLE int indexOf(const QString &conversationId) const;
  Q_INVOKABLE QString idAt(int row) const;

  // "Today", "Yesterday", "Previous 7 days" (2 to 6 days, and times in the future) or "Older".
  static QString dateGroup(std::int64_t updatedAtMs, const QDate &today);

signals:
  void errorOccurred(const QString &message);
  void unavailableChanged();

private:
  void finishListing(AI::StoreResult<std::vector<AI::ConversationInfo>> result);
  void replaceRows(std::vector<AI::ConversationInfo> rows);

  AI::ConversationStore *m_store;
  Today m_today;
  std::vector<AI::ConversationInfo> m_rows;
  QString m_unavailable;
  bool m_listing = false;
  bool m_listAgain = false;
};
