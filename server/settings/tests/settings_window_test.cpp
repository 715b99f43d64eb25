// The settings window's controller: where a new object stands, the back and forward history,
// the page aliases, jumps to a command or a tool, what loading makes, and the minimal window
// reading the singletons of the object's own engine.
#include "server/settings/settings_window.h"

#include "server/settings/settings_window_adapter.h"

#include "server/core/qml_singleton_instances.h"
#include "server/settings/tests/ai_settings_fixtures.h"
#include "server/settings/tests/settings_fixtures.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include <QPointer>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using testsupport::HeadlessLauncher;

QUrl minimalSettingsWindowUrl() { return QUrl(u"qrc:/settings-window-tests/SettingsWindowWindows.qml"_s); }

// The launcher's fixture with the AI side of the server, and the settings types registered.
class SettingsWindowBench {
public:
  // The comma expression registers the settings types before the launcher fixture is constructed.
  // Moved into the constructor's body, the registration would come after both members had been
  // built.
  SettingsWindowBench() : fixture((settingstest::registerSettingsTypesOnce(), HeadlessLauncher::minimalWindowUrl())),
                          world(fixture.services()) {}

  // Declared before the AI world, which is built from this fixture's services and has to be
  // destroyed first.
  HeadlessLauncher fixture;
  aitest::AiWorld world;
};

// Every signal of the window's navigation, by name, in the order they came.
class NavigationLog {
public:
  // Each slot captures this log and the short name to record. The QObject member makes the class
  // non-copyable, so the captured pointer cannot end up referring to a copied-from log.
  explicit NavigationLog(SettingsWindow &window) {
    const auto record = [this](const char *name) { return [this, name] { names.emplace_back(name); }; };
    QObject::connect(&window, &SettingsWindow::currentPageChanged, &m_receiver, record("page"));
    QObject::connect(&window, &SettingsWindow::currentSubpageChanged, &m_receiver, record("subpage"));
    QObject::connect(&window, &SettingsWindow::historyChanged, &m_receiver, record("history"));
    QObject::connect(&window, &SettingsWindow::pendingCommandIdChanged, &m_receiver, record("command"));
    QObject::connect(&window, &SettingsWindow::pendingToolKeyChanged, &m_receiver, record("tool"));
  }
  // Returns the names so far and leaves the list empty, so the next call reports just what came
  // after this one.
  std::vector<std::string> take() { return std::exchange(names, {}); }

  std::vector<std::string> names;

private:
  // The context object of the connections. It is declared last and destroyed first, which
  // disconnects the slots before the list they write to is gone.
  QObject m_receiver;
};

// Page, subpage and the two history flags in one text, so a failure shows the whole location:
// "appearance|fonts|back|-" is the fonts subpage with something behind it and nothing ahead.
std::string where(const SettingsWindow &window) {
  return window.currentPage().toStdString() + "|" + window.currentSubpage().toStdString() + "|" +
         (window.canGoBack() ? "back" : "-") + "|" + (window.canGoForward() ? "forward" : "-");
}

// The trailing underscore of signals_ is needed because Qt defines "signals" as a macro.
struct NavigationStep {
  const char *name;
  std::function<void(SettingsWindow &)> act;
  const char *where;
  std::vector<std::string> signals_;
};

TEST(SettingsWindow, NavigationKeepsABackAndAForwardHistory) {
  SettingsWindowBench bench;
  SettingsWindow window(&bench.fixture.context(), minimalSettingsWindowUrl());
  EXPECT_EQ(where(window), "general||-|-");
  EXPECT_TRUE(window.pendingCommandId().isEmpty());
  EXPECT_TRUE(window.pendingToolKey().isEmpty());
  NavigationLog log(window);

  // Writes through the property system by name, as a QML assignment would, so the test covers the
  // properties' setters.
  const auto write = [](const char *property, const char *value) {
    return [property, value](SettingsWindow &w) { w.setProperty(property, QString::fromUtf8(value)); };
  };
  // The steps share one window, and each starts where the previous one ended, so they cannot be
  // reordered. Signals are compared in order too: the page or subpage is announced before the
  // history, and a step that changes nothing must be silent.
  const std::vector<NavigationStep> steps = {
      {"the page already shown", write("currentPage", "general"), "general||-|-", {}},
      {"back with nothing behind", [](SettingsWindow &w) { w.goBack(); }, "general||-|-", {}},
      {"about", write("currentPage", "about"), "about||back|-", {"page", "history"}},
      {"advanced", write("currentPage", "advanced"), "advanced||back|-", {"page", "history"}},
      {"back", [](SettingsWindow &w) { w.goBack(); }, "about||back|forward", {"page", "history"}},
      {"back again", [](SettingsWindow &w) { w.goBack(); }, "general||-|forward", {"page", "history"}},
      {"forward", [](SettingsWindow &w) { w.goForward(); }, "about||back|forward", {"page", "history"}},
      {"appearance empties the forward history", write("currentPage", "appearance"), "appearance||back|-",
       {"page", "history"}},
      {"a subpage", write("currentSubpage", "fonts"), "appearance|fonts|back|-", {"subpage", "history"}},
      {"the same page clears the subpage", write("currentPage", "appearance"), "appearance||back|-",
       {"subpage", "history"}},
      {"back to the subpage", [](SettingsWindow &w) { w.goBack(); }, "appearance|fonts|back|forward",
       {"subpage", "history"}},
      {"forward with nothing ahead after it", [](SettingsWindow &w) { w.goForward(); }, "appearance||back|-",
       {"subpage", "history"}},
      {"forward with nothing ahead", [](SettingsWindow &w) { w.goForward(); }, "appearance||back|-", {}},
  };
  // take() empties the log after each step, so signals of one step cannot be mistaken for those of
  // the next.
  for (const NavigationStep &step : steps) {
    SCOPED_TRACE(step.name);
    step.act(window);
    EXPECT_EQ(where(window), step.where);
    EXPECT_EQ(log.take(), step.signals_);
  }
  // Unbounded: every step back is there.
  int back = 0;
  while (window.canGoBack()) {
    window.goBack();
    ++back;
  }
  // The history then holds general, about, appearance, appearance with fonts, and appearance
  // again. "advanced" is missing because opening "appearance" from further back dropped what lay
  // ahead. Five places make four steps back.
  EXPECT_EQ(back, 4);
  EXPECT_EQ(window.currentPage(), u"general"_s);
  EXPECT_EQ(window.generalModel(), nullptr) << "writing the location loads nothing";
}

TEST(SettingsWindow, PagesAliasesAndJumps) {
  SettingsWindowBench bench;
  struct Case {
    const char *name;
    std::function<void(SettingsWindow &)> act;
    const char *where;
    const char *pendingCommand;
    const char *pendingTool;
  };
  // Aliases are matched with case, so "Keybinds" is taken as a provider's page. "extensions" leads
  // to "general", which is already shown and hence adds no history. For a command, the part before
  // the first colon is the page and the full id stays pending: "ext:cmd:sub" opens "ext". An id
  // without a colon moves nowhere.
  const std::vector<Case> cases = {
      {"shortcuts", [](SettingsWindow &w) { w.openPage(u"shortcuts"_s); }, "keybindings||back|-", "", ""},
      {"keybinds", [](SettingsWindow &w) { w.openPage(u"keybinds"_s); }, "keybindings||back|-", "", ""},
      {"extensions", [](SettingsWindow &w) { w.openPage(u"extensions"_s); }, "general||-|-", "", ""},
      {"Keybinds is a provider page", [](SettingsWindow &w) { w.openPage(u"Keybinds"_s); }, "Keybinds||back|-", "",
       ""},
      {"a command", [](SettingsWindow &w) { w.selectExtension(u"clipboard:history"_s); }, "clipboard||back|-",
       "clipboard:history", ""},
      {"an id with several colons", [](SettingsWindow &w) { w.selectExtension(u"ext:cmd:sub"_s); }, "ext||back|-",
       "ext:cmd:sub", ""},
      {"an id without a colon", [](SettingsWindow &w) { w.selectExtension(u"clipboard"_s); }, "general||-|-", "", ""},
      {"a tool", [](SettingsWindow &w) { w.selectTool(u"ai"_s, u"ai.web-search"_s); }, "ai||back|-", "",
       "ai.web-search"},
      {"the providers subpage", [](SettingsWindow &w) { w.openSubpage(u"ai"_s, u"providers"_s); },
       "ai|providers|back|-", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case, so that the history starts empty and "back" can come from this
    // jump alone.
    SettingsWindow window(&bench.fixture.context(), minimalSettingsWindowUrl());
    c.act(window);
    EXPECT_EQ(where(window), c.where);
    EXPECT_EQ(window.pendingCommandId().toStdString(), c.pendingCommand);
    EXPECT_EQ(window.pendingToolKey().toStdString(), c.pendingTool);
    // Holds for the jump that goes nowhere as well: the models are loaded even when the location
    // stays.
    EXPECT_NE(window.aiModel(), nullptr) << "every jump loads";
  }

  // Two jumps to one command while the page has not consumed it: one change each.
  SettingsWindow window(&bench.fixture.context(), minimalSettingsWindowUrl());
  NavigationLog log(window);
  window.selectExtension(u"clipboard:history"_s);
  window.selectExtension(u"clipboard:history"_s);
  // The second jump adds nothing: the page is already shown, and the same pending id is not
  // announced again.
  EXPECT_EQ(log.take(), (std::vector<std::string>{"page", "history", "command"}));
  // Clearing the id is how a page marks the command as consumed. A second clearing finds it empty
  // and stays silent.
  window.setPendingCommandId(QString());
  window.setPendingCommandId(QString());
  EXPECT_EQ(log.take(), std::vector<std::string>{"command"});
  window.openSubpage(u"ai"_s, u"providers"_s);
  // A single step leaves "ai" altogether. Had page and subpage been entered one after the other,
  // this would stop at "ai" without a subpage.
  window.goBack();
  EXPECT_EQ(where(window), "clipboard||back|forward") << "one back entry for the subpage";
}

TEST(SettingsWindow, LoadingMakesTheModelsOnceAndTheWindowStaysHiddenUntilShown) {
  SettingsWindowBench bench;
  SettingsWindow window(&bench.fixture.context(), minimalSettingsWindowUrl());
  // Constructing the object creates no model, no window and no QML root; all of that waits for the
  // first opening.
  EXPECT_EQ(window.generalModel(), nullptr);
  EXPECT_EQ(window.keybindModel(), nullptr);
  EXPECT_EQ(window.extensionModel(), nullptr);
  EXPECT_EQ(window.sidebarModel(), nullptr);
  EXPECT_EQ(window.aiModel(), nullptr);
  EXPECT_FALSE(window.hasWindow());
  EXPECT_TRUE(window.engine().rootObjects().isEmpty());

  window.openPage(u"about"_s);
  // Kept to compare after show(), which must reuse the loaded models instead of making new ones.
  AISettingsModel *ai = window.aiModel();
  ASSERT_NE(ai, nullptr);
  EXPECT_NE(window.generalModel(), nullptr);
  EXPECT_NE(window.sidebarModel(), nullptr);
  ASSERT_TRUE(window.hasWindow());
  // Opening a page loads the window but does not present it; that takes show().
  EXPECT_FALSE(window.window()->isVisible());
  window.show();
  EXPECT_TRUE(window.window()->isVisible());
  EXPECT_EQ(window.aiModel(), ai) << "loaded once";
  EXPECT_EQ(window.engine().rootObjects().size(), 1);
  window.hide();
  EXPECT_FALSE(window.window()->isVisible());

  // Closing the window is for the controller to act on.
  QSignalSpy closing(&window, &SettingsWindow::windowClosing);
  // Shown again first, because the hide() above left nothing visible to close.
  window.show();
  window.close();
  EXPECT_EQ(closing.count(), 1);

  EXPECT_TRUE(window.version().startsWith(u'v'));
  // A "v" and three parts separated by two dots.
  EXPECT_EQ(window.version().count(u'.'), 2);
  EXPECT_LE(window.commitHash().size(), 9);
  EXPECT_TRUE(window.buildInfo().contains(u" - "_s));
  // One sentence that says what the program is, where a placeholder of made-up words stood.
  const QString tagline = window.headline();
  EXPECT_TRUE(!tagline.isEmpty() && tagline.front().isUpper() && tagline.endsWith(u'.') && tagline.count(u'.') == 1)
      << tagline.toStdString();
  EXPECT_TRUE(tagline.contains(u"launcher"_s)) << tagline.toStdString();

  QSignalSpy focus(&window, &SettingsWindow::defaultFocusRequested);
  window.requestDefaultFocus();
  EXPECT_EQ(focus.count(), 1);
}

TEST(SettingsWindow, AComponentWithoutAWindowIsSaidAndLoggedOnce) {
  SettingsWindowBench bench;
  SettingsWindow window(&bench.fixture.context(), QUrl(u"qrc:/settings-window-tests/NoWindow.qml"_s));
  // The capture begins before the first attempt to load, so the warning is caught whichever call
  // causes it.
  testsupport::LogCapture log;
  // Every call here runs into the missing window. None of them may crash, and the reason is logged
  // the first time and not repeated.
  window.show();
  window.openPage(u"about"_s);
  window.show();
  window.hide();
  window.close();
  EXPECT_FALSE(window.hasWindow());
  EXPECT_EQ(window.currentPage(), u"about"_s) << "the location still follows";
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  // Counts this one text, so other warnings from the engine do not disturb the check.
  EXPECT_EQ(std::ranges::count(warnings, "SettingsWindow: settings window did not load synchronously: no root window"), 1);
}

TEST(SettingsWindow, TheWindowReadsItsOwnSingletons) {
  SettingsWindowBench bench;
  // Held by pointer because the test destroys the window itself further down and then looks at
  // what is left.
  auto window = std::make_unique<SettingsWindow>(&bench.fixture.context(), minimalSettingsWindowUrl());
  window->openPage(u"advanced"_s);
  QQuickWindow *qml = window->window();
  ASSERT_NE(qml, nullptr);
  EXPECT_EQ(qml->property("page"), u"advanced"_s);
  // Compares addresses: the QML must see the very object that this window's model holds, not an
  // equal one from another engine.
  EXPECT_EQ(qml->property("configuredTypes").value<QObject *>(), window->aiModel()->configuredTypes());
  EXPECT_EQ(qml->property("configuredCount").toInt(), 1) << "the built-in provider";
  EXPECT_EQ(qml->property("configOpacity").toDouble(), 1.0) << "the opaque Config";
  EXPECT_EQ(qml->property("version").toString(), window->version());
  window->setCurrentPage(u"about"_s);
  // The QML follows a later change as well, so it reads the page through a binding and not once at
  // creation.
  EXPECT_EQ(qml->property("page"), u"about"_s);

  // The launcher's engine gets no settings object, and the window's registration goes with it.
  EXPECT_EQ(qmlSingletonInstances().find<SettingsWindow>(&bench.fixture.engine()), nullptr);
  // Taken as a QObject pointer while the engine is alive. After the reset it serves purely as a
  // key for the lookup and must not be dereferenced.
  const QObject *engine = &window->engine();
  window.reset();
  EXPECT_FALSE(qmlSingletonInstances().contains(engine));
}

// The controller over the real window object: presenting, pointing one turn later, the window's
// own close letting everything go, and a fresh object at the next opening.
TEST(SettingsWindowAdapter, TheControllerPresentsPointsAndLetsTheWindowGo) {
  SettingsWindowBench bench;
  SettingsController controller(&bench.fixture.context());
  int made = 0;
  // The factory counts the objects it makes, which is how the test tells an open window that was
  // reused from a new one.
  controller.setWindowFactory([&made](ApplicationContext *context) -> AbstractSettingsWindow * {
    ++made;
    return new SettingsWindowAdapter(context, minimalSettingsWindowUrl());
  });

  controller.openPage(u"about"_s);
  // A QPointer turns null when its object is deleted, so the test can watch both the adapter and
  // its window go without touching freed memory.
  QPointer<SettingsWindowAdapter> first = qobject_cast<SettingsWindowAdapter *>(controller.window());
  ASSERT_TRUE(first);
  QPointer<QQuickWindow> qml = first->settings()->window();
  ASSERT_TRUE(qml);
  EXPECT_TRUE(qml->isVisible());
  // The window is visible at once but is pointed at the page on a later turn of the event loop, so
  // the location has to be waited for.
  ASSERT_TRUE(testsupport::waitUntil([&] { return first->settings()->currentPage() == u"about"_s; }));
  EXPECT_EQ(qml->property("page"), u"about"_s);

  controller.openSubpage(u"ai"_s, u"providers"_s);
  ASSERT_TRUE(testsupport::waitUntil([&] { return first->settings()->currentSubpage() == u"providers"_s; }));
  EXPECT_EQ(first->settings()->currentPage(), u"ai"_s);
  EXPECT_EQ(made, 1) << "the open window is pointed, not replaced";

  // The window's own close button: the controller forgets it and the object goes on the next turn.
  qml->close();
  // The controller lets go immediately, while the object itself lives until the event loop runs.
  // Deleting it at once would destroy the window inside its own close handling.
  EXPECT_EQ(controller.window(), nullptr);
  ASSERT_TRUE(testsupport::waitUntil([&] { return first.isNull() && qml.isNull(); }));

  controller.ensureWindow();
  auto *second = qobject_cast<SettingsWindowAdapter *>(controller.window());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(made, 2);
  // Neither the page nor the history of the closed window carries over to the new object.
  EXPECT_EQ(second->settings()->currentPage(), u"general"_s);
  EXPECT_FALSE(second->settings()->canGoBack());
  EXPECT_TRUE(controller.closeWindow(true));
}

// A component without a window shows nothing, lets its object go and is tried again next time.
TEST(SettingsWindowAdapter, AComponentWithoutAWindowIsDroppedAndTriedAgain) {
  SettingsWindowBench bench;
  SettingsController controller(&bench.fixture.context());
  int made = 0;
  controller.setWindowFactory([&made](ApplicationContext *context) -> AbstractSettingsWindow * {
    ++made;
    return new SettingsWindowAdapter(context, QUrl(u"qrc:/settings-window-tests/NoWindow.qml"_s));
  });
  testsupport::LogCapture log;
  controller.ensureWindow();
  // The object still exists when ensureWindow() returns and disappears once events are processed,
  // so it is watched through a QPointer and waited for.
  QPointer<AbstractSettingsWindow> first = controller.window();
  ASSERT_TRUE(first);
  ASSERT_TRUE(testsupport::waitUntil([&] { return first.isNull(); }));
  EXPECT_EQ(controller.window(), nullptr);
  controller.openPage(u"about"_s);
  // The failure is not remembered: the next opening asks the factory again, and that object is
  // dropped in the same way.
  EXPECT_EQ(made, 2);
  ASSERT_TRUE(testsupport::waitUntil([&] { return controller.window() == nullptr; }));
}

} // namespace
