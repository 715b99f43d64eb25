/*
 * Builds one of several fixed action panels, chosen by a layout name, and puts it on a blank view
 * that a panel controller follows. The constructor wires context, navigation controller and panel
 * controller together, fills the panel, and connects them to the view last. Running a plain action
 * calls back into the bench, which appends the action's title to a list and signals the change.
 * Those callbacks hold a bare pointer to the bench, so no action may run after the bench is gone.
 */
#include "server/qml/tests/action_controller_fixture.h"

#include "server/core/application_context.h"
#include "server/images/image_url.h"
#include "server/views/action_panel_controller.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/shortcut_recorder_panel.h"

#include <QQmlEngine>

namespace {

// Has no QML page and no properties; it is there only to carry actions on the navigation stack.
class BenchView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return {}; }
  QVariantMap qmlProperties() const override { return {}; }
};

// "Set Global Shortcut" as root items offer it: its page records a shortcut for one item.
class BenchShortcutAction : public SubmenuAction {
public:
  BenchShortcutAction(QString current, std::function<void(const QString &)> changed)
      : SubmenuAction(QStringLiteral("Set Global Shortcut"), ImageURL(BuiltinIcon::Keyboard)),
        m_current(std::move(current)), m_changed(std::move(changed)) {}

  // Builds a new recorder page per call, owned by `parent`. m_current is not updated by a
  // recording, so a page opened again starts from the shortcut given at construction.
  ActionPanelView *createView(ApplicationContext *, QObject *parent) override {
    auto *view = new ShortcutRecorderPanelView(QStringLiteral("Zephyr Notes"), ImageURL(BuiltinIcon::Hammer),
                                               QStringLiteral("apps:zephyr"), m_current, parent);
    // Passed without a move, because a later page needs the same callback.
    view->setChangeCallback(m_changed);
    return view;
  }

private:
  QString m_current;
  std::function<void(const QString &)> m_changed;
};

class BenchSubmenu : public ListSubmenuAction {
public:
  BenchSubmenu(const QString &title, std::function<std::unique_ptr<ActionPanelState>()> build)
      : ListSubmenuAction(title), m_build(std::move(build)) {}
  // The caller takes ownership of the state, so m_build has to make a new one per call instead of
  // handing out a stored one.
  std::unique_ptr<ActionPanelState> buildState(ApplicationContext *) override { return m_build(); }

private:
  std::function<std::unique_ptr<ActionPanelState>()> m_build;
};

} // namespace

ActionControllerBench::ActionControllerBench(const QString &layout, QObject *parent)
    : QObject(parent), m_context(std::make_unique<ApplicationContext>()),
      m_nav(std::make_unique<NavigationController>(m_context.get())) {
  // The navigation controller was built from the context, so the link back can only be set now. It
  // is in place before the panel controller receives the same context.
  m_context->navigation = m_nav.get();
  m_controller = new ActionPanelController(m_context.get(), this);

  // Makes an action whose only effect is to record its own title. The title is captured by value
  // because the action outlives this call.
  const auto recorded = [this](const QString &title, std::optional<ImageURL> icon = std::nullopt) {
    return std::make_shared<StaticAction>(title, std::move(icon), [this, title] { record(title); });
  };
  auto state = std::make_unique<ActionPanelState>();
  state->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  // A layout name that matches no branch ends in the last one, so a misspelt name gives the basic
  // panel and no error.
  if (layout == u"shortcut" || layout == u"shortcut-set") {
    ActionPanelSectionState *top = state->addSection();
    top->addAction(std::make_shared<BenchShortcutAction>(
        layout == u"shortcut-set" ? QStringLiteral("control+alt+Z") : QString(),
        [this](const QString &text) { record(QStringLiteral("shortcut ") + text); }));
    top->addAction(recorded(QStringLiteral("Open")));
  } else if (layout == u"icons") {
    // Built-in icons tinted red in each way an extension may say so, then a row without an icon.
    ActionPanelSectionState *top = state->addSection();
    // The three calls below fill ColorLike in three ways, as a QColor, a text and a light/dark
    // pair, all with the same red. The rows thus differ only in how the tint is written.
    const auto starTinted = [](ColorLike tint) {
      return ImageURL::fromImageLike(ExtensionImageDescription{
          .source = QStringLiteral("star"), .fallback = std::nullopt, .tintColor = std::move(tint), .mask = std::nullopt});
    };
    top->addAction(recorded(QStringLiteral("Hex"), starTinted(QColor(255, 0, 0))));
    top->addAction(recorded(QStringLiteral("CSS"), starTinted(QStringLiteral("rgb(255, 0, 0)"))));
    top->addAction(recorded(QStringLiteral("Pair"), starTinted(LightDarkColor{.light = QStringLiteral("rgb(255, 0, 0)"),
                                                                              .dark = QStringLiteral("rgb(255, 0, 0)"),
                                                                              .adjustContrast = false})));
    top->addAction(recorded(QStringLiteral("Plain")));
  } else if (layout == u"declared") {
    // The keys an extension declared: the first two on the arrows, which the preset's Return keys
    // join, and one on Ctrl+H, a move the launcher keeps, which is shown and not bound.
    ActionPanelSectionState *top = state->addSection();
    const auto declared = [&](const QString &title, Keyboard::Shortcut shortcut) {
      auto action = recorded(title);
      action->declaredShortcut = shortcut;
      // declaredShortcut is set in either case; `shortcuts` is filled only if the check accepts
      // the key. A refused key therefore leaves the action with its declaration alone.
      if (Keyboard::isActionShortcut(shortcut))
        action->shortcuts = {shortcut};
      top->addAction(action);
    };
    declared(QStringLiteral("Next Card"), Keyboard::Shortcut(Qt::Key_Right, Qt::NoModifier));
    declared(QStringLiteral("Previous Card"), Keyboard::Shortcut(Qt::Key_Left, Qt::NoModifier));
    declared(QStringLiteral("Hide Hints"), Keyboard::Shortcut(Qt::Key_H, Qt::ControlModifier));
  } else if (layout == u"long") {
    for (const QString &name : {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}) {
      ActionPanelSectionState *section = state->addSection(name);
      // Counting starts at 1, so the titles run from "First 1" to "Third 3", 10 + 10 + 3 = 23
      // actions in all.
      for (int i = 1; i <= (name == u"Third" ? 3 : 10); ++i)
        section->addAction(recorded(name + u' ' + QString::number(i)));
    }
  } else {
    ActionPanelSectionState *top = state->addSection();
    top->addAction(recorded(QStringLiteral("Open"), ImageURL(BuiltinIcon::Hammer)));
    auto copy = recorded(QStringLiteral("Copy"));
    copy->shortcuts = {Keyboard::Shortcut(Qt::Key_C, Qt::ControlModifier)};
    top->addAction(copy);
    // `recorded` is captured by value: the builder can run long after this constructor has
    // returned, when a reference to the local would dangle.
    top->addAction(std::make_shared<BenchSubmenu>(QStringLiteral("Open with"), [recorded] {
      auto sub = std::make_unique<ActionPanelState>();
      ActionPanelSectionState *apps = sub->addSection();
      apps->addAction(recorded(QStringLiteral("Preview")));
      apps->addAction(recorded(QStringLiteral("Editor")));
      return sub;
    }));
    ActionPanelSectionState *danger = state->addSection(QStringLiteral("Danger"));
    auto remove = recorded(QStringLiteral("Delete"));
    remove->style = AbstractAction::Style::Danger;
    remove->shortcuts = {Keyboard::Shortcut(Qt::Key_X, Qt::ControlModifier)};
    danger->addAction(remove);
  }

  auto *view = new BenchView;
  // The view goes on the stack before it gets its actions, and the controller is pointed at it
  // last, when the panel is already filled.
  m_nav->pushView(view);
  view->setActions(std::move(state));
  m_controller->setView(view);
}

// The controller goes first: it still talks to the view's panel while closing.
ActionControllerBench::~ActionControllerBench() {
  // As a child of this object the controller would otherwise be deleted by the QObject destructor,
  // which runs after m_nav and m_context have been destroyed.
  delete m_controller;
  // Reset while m_context is still alive, since the navigation controller was given a pointer to
  // it.
  m_nav.reset();
}

void ActionControllerBench::record(const QString &run) {
  // Appended before the signal, so a handler that reads the list already finds the new entry.
  m_runs.append(run);
  emit runsChanged();
}

QObject *ActionControllerFixture::createBench(const QString &layout) {
  auto *bench = new ActionControllerBench(layout, nullptr);
  // The bench has no parent, so the garbage collector may delete it once no script refers to it. A
  // test must keep the returned object in a variable or property while it uses it.
  QQmlEngine::setObjectOwnership(bench, QQmlEngine::JavaScriptOwnership);
  return bench;
}

void registerActionControllerFixture() {
  // Must run before QML that imports the module is loaded. The factory is called when an engine
  // first needs the singleton, so separate engines get separate fixtures.
  qmlRegisterSingletonType<ActionControllerFixture>("OrvantaTest", 1, 0, "ActionControllerFixture",
                                                    [](QQmlEngine *, QJSEngine *) -> QObject * {
                                                      return new ActionControllerFixture(); // owned by the engine
                                                    });
}
