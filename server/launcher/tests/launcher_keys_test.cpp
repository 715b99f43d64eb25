// Keys in the launcher window: which ones the controller's shortcut dispatch takes (through
// forwardKey and through its key filter on the window), the command hold that shows the
// quick-access hints, the back and escape operations, and Tab's Ask AI.
#include "server/launcher/ask_ai_availability.h"
#include "server/launcher/launcher_window.h"
#include "server/views/action_panel_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/views/action_fixtures.h"
#include "tests/support/views/list_fixtures.h"
#include "tests/support/views/navigation_fixtures.h"
#include "tests/support/wait_until.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace launchertest;
using namespace Qt::StringLiterals;
using testsupport::HeadlessLauncher;
using testsupport::waitUntil;

namespace {

const Keyboard::Shortcut kCtrlShiftC{Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier};

// A root view whose panel runs "Open" on Return and has actions bound to the text field's keys.
struct KeyBench {
  explicit KeyBench(const QString &userConfig = uR"({"launcher_window": {"compact_mode": {"enabled": true}}})"_s)
      : fixture(HeadlessLauncher::minimalWindowUrl(), userConfig) {
    root = new TestView(u"root"_s, nullptr);
    fixture.nav().pushView(root);
    std::vector<std::shared_ptr<AbstractAction>> actions{loggingAction(u"Open"_s, &log)};
    for (const int key : {Qt::Key_A, Qt::Key_C, Qt::Key_V, Qt::Key_Z})
      actions.push_back(loggingAction(u"Ctrl+"_s + QChar(key), &log, {{key, Qt::ControlModifier}}));
    actions.push_back(loggingAction(u"Ctrl+Shift+C"_s, &log, {kCtrlShiftC}));
    root->setActions(makeState({{{}, actions}}, 1));
  }
  ~KeyBench() { settleDeletions(); }

  Log take() {
    QCoreApplication::processEvents();
    return std::exchange(log, {});
  }

  Log log;
  HeadlessLauncher fixture;
  LauncherWindow &launcher = fixture.launcher();
  TestView *root = nullptr;
};

struct Press {
  const char *name;
  int key;
  Qt::KeyboardModifiers modifiers;
  bool handled;
  Log ran;
};

TEST(LauncherKeys, DispatchTakesOnlyWhatTheTextFieldLeaves) {
  KeyBench bench;
  ASSERT_TRUE(bench.launcher.compacted());
  const std::vector<Press> presses{
      {"a letter", Qt::Key_A, Qt::NoModifier, false, {}},
      {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, false, {}},
      {"Control alone", Qt::Key_Control, Qt::ControlModifier, false, {}},
      {"Alt alone", Qt::Key_Alt, Qt::AltModifier, false, {}},
      {"Meta alone", Qt::Key_Meta, Qt::MetaModifier, false, {}},
      {"Return while compacted", Qt::Key_Return, Qt::NoModifier, true, {}},
      {"Return again", Qt::Key_Return, Qt::NoModifier, true, {"run Open"}},
      {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, false, {}},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, false, {}},
      {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, false, {}},
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, false, {}},
      {"Ctrl+Shift+C", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true, {"run Ctrl+Shift+C"}},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true, {"run Open"}},
      {"Ctrl+keypad Enter, bound to nothing", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, false, {}},
  };
  for (const Press &press : presses) {
    SCOPED_TRACE(press.name);
    EXPECT_EQ(bench.launcher.forwardKey(press.key, press.modifiers.toInt()), press.handled);
    EXPECT_EQ(bench.take(), press.ran);
  }
  EXPECT_FALSE(bench.launcher.compacted());
}

// Without a modifier an action takes only keys that type and edit nothing: the arrows while no
// text is typed (where they would move its cursor), Page Up and Down and the function keys. A
// letter, Space, Tab, Escape, Backspace, Delete, Home and End stay with the text field, whatever
// is bound to them.
TEST(LauncherKeys, KeysWithoutAModifierGoToAnActionOnlyWhereTheyTypeNothing) {
  KeyBench bench(u"{}"_s);
  std::vector<std::shared_ptr<AbstractAction>> actions{loggingAction(u"Open"_s, &bench.log)};
  for (const int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_F5, Qt::Key_A, Qt::Key_Space,
                        Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Home, Qt::Key_End})
    actions.push_back(loggingAction(Keyboard::Shortcut(key, Qt::NoModifier).toString(), &bench.log,
                                    {{key, Qt::NoModifier}}));
  bench.root->setActions(makeState({{{}, actions}}, 1));
  const std::vector<Press> untyped{
      {"Right", Qt::Key_Right, Qt::NoModifier, true, {"run ARROWRIGHT"}},
      {"Left", Qt::Key_Left, Qt::NoModifier, true, {"run ARROWLEFT"}},
      {"Up", Qt::Key_Up, Qt::NoModifier, true, {"run ARROWUP"}},
      {"keypad Right", Qt::Key_Right, Qt::KeypadModifier, true, {"run ARROWRIGHT"}},
      {"Page Down", Qt::Key_PageDown, Qt::NoModifier, true, {"run PAGEDOWN"}},
      {"F5", Qt::Key_F5, Qt::NoModifier, true, {"run F5"}},
      {"a letter", Qt::Key_A, Qt::NoModifier, false, {}},
      {"Space", Qt::Key_Space, Qt::NoModifier, false, {}},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, false, {}},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, false, {}},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, false, {}},
      {"Delete", Qt::Key_Delete, Qt::NoModifier, false, {}},
      {"Home", Qt::Key_Home, Qt::NoModifier, false, {}},
      {"End", Qt::Key_End, Qt::NoModifier, false, {}},
  };
  for (const Press &press : untyped) {
    SCOPED_TRACE(press.name);
    EXPECT_EQ(bench.launcher.forwardKey(press.key, press.modifiers.toInt()), press.handled);
    EXPECT_EQ(bench.take(), press.ran);
  }
  bench.fixture.nav().setSearchText(u"ab"_s);
  const std::vector<Press> typed{
      {"Left moves the cursor", Qt::Key_Left, Qt::NoModifier, false, {}},
      {"Right moves the cursor", Qt::Key_Right, Qt::NoModifier, false, {}},
      {"F5 still runs", Qt::Key_F5, Qt::NoModifier, true, {"run F5"}},
  };
  for (const Press &press : typed) {
    SCOPED_TRACE(press.name);
    EXPECT_EQ(bench.launcher.forwardKey(press.key, press.modifiers.toInt()), press.handled);
    EXPECT_EQ(bench.take(), press.ran);
  }
}

// The navigation keys of the configured scheme are left to the list even where an action is
// bound to them (an extension's Ctrl+K, the "New" keybind's Ctrl+N); the other scheme's keys are
// ordinary shortcuts.
TEST(LauncherKeys, TheSchemesNavigationKeysAreNeverTakenByAnAction) {
  struct Case {
    const char *scheme;
    std::vector<Press> presses;
  };
  const Case cases[] = {
      {"default",
       {{"Ctrl+K", Qt::Key_K, Qt::ControlModifier, false, {}},
        {"Ctrl+J", Qt::Key_J, Qt::ControlModifier, false, {}},
        {"Ctrl+H", Qt::Key_H, Qt::ControlModifier, false, {}},
        {"Ctrl+L", Qt::Key_L, Qt::ControlModifier, false, {}},
        {"Ctrl+Shift+K is not a move", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, true, {"run Ctrl+Shift+K"}},
        {"Ctrl+N is not a move here", Qt::Key_N, Qt::ControlModifier, true, {"run Ctrl+N"}}}},
      {"emacs",
       {{"Ctrl+N", Qt::Key_N, Qt::ControlModifier, false, {}},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, false, {}},
        {"Ctrl+K is not a move here", Qt::Key_K, Qt::ControlModifier, true, {"run Ctrl+K"}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scheme);
    KeyBench bench(uR"({"keybinding": ")"_s + QString::fromLatin1(c.scheme) + uR"("})"_s);
    std::vector<std::shared_ptr<AbstractAction>> actions{loggingAction(u"Open"_s, &bench.log)};
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_K, Qt::ControlModifier}, std::pair{Qt::Key_J, Qt::ControlModifier},
                                         std::pair{Qt::Key_H, Qt::ControlModifier}, std::pair{Qt::Key_L, Qt::ControlModifier},
                                         std::pair{Qt::Key_N, Qt::ControlModifier}, std::pair{Qt::Key_P, Qt::ControlModifier}})
      actions.push_back(loggingAction(u"Ctrl+"_s + QChar(key), &bench.log, {{key, modifiers}}));
    actions.push_back(loggingAction(u"Ctrl+Shift+K"_s, &bench.log, {{Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier}}));
    bench.root->setActions(makeState({{{}, actions}}, 1));
    for (const Press &press : c.presses) {
      SCOPED_TRACE(press.name);
      EXPECT_EQ(bench.launcher.forwardKey(press.key, press.modifiers.toInt()), press.handled);
      EXPECT_EQ(bench.take(), press.ran);
    }
  }
}

TEST(LauncherKeys, APanelThatCapturesAllKeysGetsEveryKey) {
  KeyBench bench;
  ActionPanelController &panel = *bench.launcher.actionPanel();
  panel.open();
  ASSERT_TRUE(panel.isOpen());
  QObject recorder;
  recorder.setProperty("capturesAllKeys", true);
  panel.onPanelPushed(&recorder);
  EXPECT_FALSE(bench.launcher.forwardKey(Qt::Key_C, (Qt::ControlModifier | Qt::ShiftModifier).toInt()));
  EXPECT_FALSE(bench.launcher.forwardKey(Qt::Key_Return));
  EXPECT_TRUE(bench.take().empty());
}

// A list host that notes the modifiers its key filter sees.
class NotingHost : public SectionsHost {
public:
  using SectionsHost::SectionsHost;
  bool inputFilter(QKeyEvent *event) override {
    seen.push_back(event->modifiers());
    return SectionsHost::inputFilter(event);
  }
  std::vector<Qt::KeyboardModifiers> seen;
};

TEST(LauncherKeys, ControlAndAKeypadDigitRunTheFirstItemOfAList) {
  Log log;
  NamedSection section(u"Items"_s, {u"first"_s, u"second"_s}, &log);
  HeadlessLauncher fixture;
  auto *host = new NotingHost({&section});
  fixture.nav().pushView(host);
  QQuickWindow *window = fixture.window();
  ASSERT_NE(window, nullptr);
  log.clear();

  QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
  QCoreApplication::sendEvent(window, &press);
  // The keypad bit is gone for every receiver after the filter.
  EXPECT_EQ(press.modifiers(), Qt::ControlModifier);
  ASSERT_EQ(host->seen.size(), 1u);
  EXPECT_EQ(host->seen[0], Qt::ControlModifier);
  EXPECT_TRUE(waitUntil([&] { return std::ranges::find(log, "run open first") != log.end(); }));
  settleDeletions();
}

TEST(LauncherKeys, TheWindowsFilterDispatchesOnlyPressesWithModifiers) {
  KeyBench bench;
  QQuickWindow *window = bench.fixture.window();
  ASSERT_NE(window, nullptr);
  QKeyEvent plainReturn(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &plainReturn);
  EXPECT_TRUE(bench.launcher.compacted()); // left to the focused field, which forwards it
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  QCoreApplication::sendEvent(window, &copy);
  EXPECT_EQ(bench.take(), (Log{"run Ctrl+Shift+C"}));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  QCoreApplication::sendEvent(window, &release);
  EXPECT_TRUE(bench.take().empty());
}

// The command hold: the test reads the hold timer and waits for it to fire.
struct HoldBench : KeyBench {
  HoldBench() : KeyBench(u"{}"_s) { window = fixture.window(); }

  void key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QCoreApplication::sendEvent(window, &event);
  }
  QQuickWindow *window = nullptr;
};

TEST(LauncherKeys, HoldingControlAloneSetsTheHoldAndAnythingElseClearsIt) {
  HoldBench bench;
  ASSERT_NE(bench.window, nullptr);
  QSignalSpy changed(&bench.launcher, &LauncherWindow::commandHeldChanged);

  bench.key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  EXPECT_TRUE(bench.launcher.commandHoldTimer().isActive());
  EXPECT_EQ(bench.launcher.commandHoldTimer().interval(), 250);
  EXPECT_FALSE(bench.launcher.commandHeld());
  ASSERT_TRUE(waitUntil([&] { return bench.launcher.commandHeld(); }));
  // A digit with it clears the hold before the view gets the digit.
  bench.key(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier);
  EXPECT_FALSE(bench.launcher.commandHeld());

  bench.key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  ASSERT_TRUE(waitUntil([&] { return bench.launcher.commandHeld(); }));
  bench.key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_FALSE(bench.launcher.commandHeld());
  EXPECT_EQ(changed.count(), 4);

  // Control and Shift together never start it.
  bench.key(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
  EXPECT_FALSE(bench.launcher.commandHoldTimer().isActive());
  EXPECT_FALSE(bench.launcher.commandHeld());
  bench.key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
  bench.key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);

  // Another window taking the focus clears it, and so does hiding.
  bench.fixture.nav().showWindow();
  ASSERT_TRUE(waitUntil([&] { return bench.window->isActive(); }));
  bench.key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  ASSERT_TRUE(waitUntil([&] { return bench.launcher.commandHeld(); }));
  QWindow other;
  other.resize(10, 10);
  other.show();
  other.requestActivate();
  ASSERT_TRUE(waitUntil([&] { return !bench.window->isActive(); }));
  EXPECT_FALSE(bench.launcher.commandHeld());
  other.hide();
  bench.key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  ASSERT_TRUE(waitUntil([&] { return bench.launcher.commandHeld(); }));
  bench.fixture.nav().closeWindow();
  EXPECT_FALSE(bench.launcher.commandHeld());
}

TEST(LauncherKeys, EscapeThatClosesTheWindowHidesAtAnyDepthWithoutGoingBack) {
  KeyBench bench(uR"({"escape_key_behavior": "close_window"})"_s);
  QSignalSpy back(&bench.launcher, &LauncherWindow::viewNavigatedBack);
  bench.fixture.nav().pushView(new TestView(u"a"_s, nullptr));
  bench.fixture.nav().showWindow();
  bench.launcher.handleEscape();
  EXPECT_FALSE(bench.fixture.nav().isWindowVisible());
  EXPECT_EQ(bench.fixture.nav().viewCount(), 2u);
  EXPECT_EQ(back.count(), 0);

  ASSERT_TRUE(bench.fixture.writeUserConfig(u"{}"_s));
  bench.launcher.handleEscape();
  EXPECT_EQ(bench.fixture.nav().viewCount(), 1u);
  EXPECT_EQ(back.count(), 1);
}

TEST(LauncherKeys, PopToRootClearsTheRootsTextAndGoBackAtTheRootOnlyClearsIt) {
  KeyBench bench(u"{}"_s);
  QSignalSpy back(&bench.launcher, &LauncherWindow::viewNavigatedBack);
  NavigationController &nav = bench.fixture.nav();
  nav.setSearchText(u"query"_s);
  nav.pushView(new TestView(u"a"_s, nullptr));
  nav.pushView(new TestView(u"b"_s, nullptr));
  bench.launcher.popToRoot();
  EXPECT_EQ(nav.viewCount(), 1u);
  EXPECT_TRUE(nav.searchText().isEmpty());
  EXPECT_EQ(back.count(), 1);

  nav.showWindow();
  nav.setSearchText(u"again"_s);
  bench.launcher.goBack();
  EXPECT_TRUE(nav.searchText().isEmpty());
  EXPECT_TRUE(nav.isWindowVisible());
  EXPECT_EQ(back.count(), 2);
}

} // namespace

namespace {

class AvailableAskAI : public AbstractAskAIAvailability {
public:
  bool available() const override { return true; }
};

} // namespace

// Tab belongs to the fields of a selection with arguments: Ask AI is offered, and Tab asks it,
// only while the selection has none, however the text came.
TEST(LauncherKeys, AskAIGivesWayToTheArgumentsOfTheSelection) {
  KeyBench bench(u"{}"_s);
  NavigationController &nav = bench.fixture.nav();
  bench.launcher.setAskAIAvailability(std::make_shared<AvailableAskAI>());
  bench.launcher.forwardSearchText(u"greet"_s);
  ASSERT_TRUE(bench.launcher.canAskAI());

  // The headless launcher has no Quick AI to open: asking it is said in the log.
  const auto tabAsks = [&bench] {
    testsupport::LogCapture log;
    bench.launcher.handleTab();
    const auto warnings = log.texts(QtWarningMsg);
    return std::ranges::any_of(warnings, [](const std::string &line) { return line.contains("ai:quick"); });
  };
  nav.createCompletion({CommandArgument{.name = u"name"_s}}, ImageURL());
  EXPECT_FALSE(bench.launcher.canAskAI());
  EXPECT_FALSE(tabAsks());
  bench.launcher.forwardSearchText(u"greet someone"_s);
  EXPECT_FALSE(bench.launcher.canAskAI());
  nav.setSearchText(u"greet anyone"_s);
  EXPECT_FALSE(bench.launcher.canAskAI());

  nav.destroyCompletion();
  EXPECT_TRUE(bench.launcher.canAskAI());
  EXPECT_TRUE(tabAsks());
}
