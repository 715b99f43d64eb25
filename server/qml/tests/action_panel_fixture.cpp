/*
 * Builds a small fixed action panel for QML tests and writes down what its list view reports.
 * createModel fills a state, hands it to a new view and connects the signals of the view and its
 * model to record, which stores texts such as "executed Copy" and announces the change. The plain
 * actions have empty callbacks, so these texts are the trace that running one leaves here.
 */
#include "server/qml/tests/action_panel_fixture.h"

#include "server/views/action_panel_model.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace {

class NoSubmenu : public SubmenuAction {
public:
  using SubmenuAction::SubmenuAction;
  // No page is built; a test sees the choice of this row through the "submenu Open with" event.
  ActionPanelView *createView(ApplicationContext *, QObject *) override { return nullptr; }
};

} // namespace

QObject *ActionPanelFixture::createModel() {
  auto state = std::make_unique<ActionPanelState>();
  state->title = QStringLiteral("Fixture");
  state->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *item = state->addSection(QStringLiteral("Item"));
  item->addAction(
      std::make_shared<StaticAction>(QStringLiteral("Open"), ImageURL(BuiltinIcon::Hammer), StaticAction::Callback()));
  item->addAction(std::make_shared<StaticAction>(QStringLiteral("Copy"), std::nullopt, StaticAction::Callback()));
  ActionPanelSectionState *more = state->addSection();
  more->addAction(std::make_shared<NoSubmenu>(QStringLiteral("Open with")));
  AbstractAction *remove =
      more->addAction(std::make_shared<StaticAction>(QStringLiteral("Remove"), std::nullopt, StaticAction::Callback()));
  remove->style = AbstractAction::Style::Danger;
  remove->closeWindowOnExecute = true;

  // The fixture owns the view. A second call adds another view and leaves the first connected, so
  // both write to the same event list.
  auto *view = new ActionListView(this);
  // Set before the connections are made, so signals sent while the state loads are not recorded.
  view->setState(std::move(state));
  connect(view, &ActionPanelView::actionExecuted, this,
          [this](AbstractAction *action) { record(QStringLiteral("executed ") + action->title()); });
  connect(view, &ActionPanelView::submenuActivated, this,
          [this](SubmenuAction *action) { record(QStringLiteral("submenu ") + action->title()); });
  connect(view, &ActionPanelView::closeRequested, this, [this] { record(QStringLiteral("close")); });
  connect(view->model(), &ActionPanelModel::filterChanged, this,
          [this](const QString &text) { record(QStringLiteral("filter ") + text); });
  return view->model();
}

void ActionPanelFixture::clearEvents() {
  m_events.clear();
  emit eventsChanged();
}

void ActionPanelFixture::record(const QString &event) {
  m_events.append(event);
  emit eventsChanged();
}

void registerActionPanelFixture() {
  qmlRegisterSingletonType<ActionPanelFixture>("OrvantaTest", 1, 0, "ActionPanelFixture",
                                               [](QQmlEngine *, QJSEngine *) -> QObject * {
                                                 return new ActionPanelFixture(); // owned by the engine
                                               });
}
