// The root search view: the bottom of the launcher's navigation stack for the whole run. It owns
// the root search model and shows it with "RootSearchList"; the search text goes to the model, the
// model hands the selected row's panel to the view. Before any action of this view runs, the search
// text goes to the search history and a root item row gets a visit. From the search bar, Up (or
// the scheme's "up" key: Ctrl+K, Ctrl+P under emacs) on the first row walks back through earlier
// searches; Space right after a selected item's alias opens the item or moves to its argument
// fields; and the navigation title shows a clock.
//
// Invariant: `m_walkingHistory` is true only while every change of the search text since the walk
// began came from the walk itself (`m_applyingHistory` set around that change).
//
// GUI thread only.
#pragma once

#include "server/views/base_view.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <functional>

class QTimer;
class RootItemManager;
class RootSearchModel;
namespace config {
class Manager;
}

class RootViewHost : public ViewHostBase {
  Q_OBJECT

public:
  // The time the clock shows; the current time when empty.
  using Clock = std::function<QDateTime()>;

  explicit RootViewHost(Clock clock = {}, QObject *parent = nullptr);
  ~RootViewHost() override;

  QString initialSearchPlaceholderText() const override;
  void initialize() override;
  void textChanged(const QString &text) override;
  void actionExecuting(AbstractAction *action) override;
  bool backButtonVisible() const override { return false; }
  bool inputFilter(QKeyEvent *event) override;

  // "RootSearchList".
  QUrl qmlComponentUrl() const override;
  // Null before initialize().
  SectionListModel *listModel() const override;
  // "cmdModel": the model.
  QVariantMap qmlProperties() const override;
  // Offers the selected row's panel and completer again.
  void reactivated() override;

  // Null before initialize().
  RootSearchModel *searchModel() const { return m_model; }
  QTimer *clockTimer() const { return m_clockTimer; }

private:
  // Space after the selected item's alias: true when it opened the item or focused its arguments.
  bool handleAliasSpace();
  bool isHistoryKey(const QKeyEvent &event) const;
  bool stepHistory();
  void updateClock();

  Clock m_clock;
  QTimer *m_clockTimer;
  RootSearchModel *m_model = nullptr; // a child, made by initialize()
  RootItemManager *m_manager = nullptr;
  config::Manager *m_config = nullptr;
  std::int32_t m_historyIndex = 0;
  bool m_walkingHistory = false;
  bool m_applyingHistory = false;
};
