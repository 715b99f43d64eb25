// The fixture of the extension list and grid model tests: a model of the given kind owned by a view
// on a real navigation controller, under QAbstractItemModelTester, with a recording handler
// sender, a log of the model's resets and row changes, and the view's action panel read back.
#pragma once

#include "server/core/application_context.h"
#include "server/extensions/views/tests/views_test_support.h"
#include "server/views/action_panel_view.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace viewstest {

using Strings = std::vector<std::string>;

// A panel of one action, `title`, that sends "h-<title>".
inline render::ActionPannelModel panelOf(const std::string &title) { return {{}, {act(title, "h-" + title)}, {}}; }

template <class Model>
struct ModelFixture {
  ModelFixture() : model(handlers.sender()), tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal) {
    application.navigation = nav.get();
    nav->pushView(view);
    model.setContext(&application, view);
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { changes.push_back("reset"); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
      changes.push_back("insert " + std::to_string(first) + "-" + std::to_string(last));
    });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
      changes.push_back("remove " + std::to_string(first) + "-" + std::to_string(last));
    });
  }
  ~ModelFixture() {
    nav.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The view's action panel as describe() writes it; {"-"} when the view has none.
  Strings panel() const {
    const auto *list = qobject_cast<const ActionListView *>(view->actionPanelView());
    if (!list || !list->state())
      return {"-"};
    return describe(*list->state());
  }
  // The first action of the view's panel; null without one.
  const AbstractAction *firstAction() const {
    const auto *list = qobject_cast<const ActionListView *>(view->actionPanelView());
    if (!list || !list->state() || list->state()->sections().empty() ||
        list->state()->sections().front()->actions().empty())
      return nullptr;
    return list->state()->sections().front()->actions().front().get();
  }
  Strings takeSent() { return std::exchange(handlers.sent, {}); }
  Strings takeChanges() { return std::exchange(changes, {}); }

  SentHandlers handlers;
  Strings changes;
  ApplicationContext application;
  std::unique_ptr<NavigationController> nav = std::make_unique<NavigationController>(&application);
  BaseView *view = new BaseView; // owned by the controller
  Model model;
  QAbstractItemModelTester tester;
};

} // namespace viewstest
