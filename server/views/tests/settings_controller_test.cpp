// The settings controller over a recording window: when it makes, hides, shows and deletes the
// window, the guard against a close raised by its own hide, and that every selection reaches the
// window one event-loop turn after it was shown.
#include "server/views/settings_controller.h"
#include "tests/support/log_capture.h"
#include "tests/support/views/recording_settings_window.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testsupport::RecordingSettings;
namespace {

using Lines = std::vector<std::string>;

// Deferred deletes posted while no event loop is running are not carried out by a plain
// processEvents call. They are therefore flushed by naming the event type, and the null receiver
// means for every object.
void runDeferredDeletes() {
  testsupport::settle(std::chrono::milliseconds(20));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One turn of the event loop: what the controller posted has run.
void nextTurn() { QCoreApplication::processEvents(); }

// One way of opening the window and what it has to record: atOnce is the journal when the call
// returns, nextTurn what one further turn adds. An empty nextTurn, as for ensureWindow, means that
// no selection was posted.
struct SelectionCase {
  const char *name;
  std::function<void(SettingsController &)> open;
  Lines atOnce;
  Lines nextTurn;
};

TEST(SettingsController, EachSelectionShowsTheWindowFirstAndSelectsOnTheNextTurn) {
  // In the last case only the first colon of "@me/x:a:b" separates provider from entrypoint,
  // because the entrypoint's own name is "a:b".
  const std::vector<SelectionCase> cases{
      {"ensureWindow", [](SettingsController &c) { c.ensureWindow(); }, {"show"}, {}},
      {"openPage", [](SettingsController &c) { c.openPage(u"about"_s); }, {"show"}, {"page about"}},
      {"openSubpage", [](SettingsController &c) { c.openSubpage(u"ai"_s, u"providers"_s); }, {"show"},
       {"subpage ai/providers"}},
      {"openEntrypointSettings", [](SettingsController &c) { c.openEntrypointSettings(EntrypointId{"core", "settings"}); },
       {"show"}, {"extension core:settings"}},
      {"an entrypoint id with a colon of its own",
       [](SettingsController &c) { c.openEntrypointSettings(EntrypointId{"@me/x", "a:b"}); }, {"show"},
       {"extension @me/x:a:b"}},
  };
  for (const SelectionCase &selection : cases) {
    SCOPED_TRACE(selection.name);
    // A fresh controller for each case, so that the count of one window made holds whatever case
    // ran before.
    RecordingSettings settings;
    selection.open(settings.controller);
    EXPECT_EQ(settings.made, 1);
    // take() also empties the journal, so the check after the turn sees only what that turn added.
    EXPECT_EQ(settings.take(), selection.atOnce);
    nextTurn();
    EXPECT_EQ(settings.take(), selection.nextTurn);
  }
  runDeferredDeletes();
}

TEST(SettingsController, AShownWindowIsHiddenAndShownAgainAndTheLastPageWins) {
  RecordingSettings settings;
  settings.controller.openPage(u"general"_s);
  settings.controller.openPage(u"about"_s);
  EXPECT_EQ(settings.made, 1) << "the window is made once and kept";
  // The second openPage finds the window visible, so it hides it and shows it again. Both
  // selections are still waiting here; they run in call order on the next turn, which leaves
  // "about" as the final page.
  EXPECT_EQ(settings.take(), (Lines{"show", "hide", "show"}));
  nextTurn();
  EXPECT_EQ(settings.take(), (Lines{"page general", "page about"}));
  runDeferredDeletes();
}

TEST(SettingsController, ClosingWithoutAWindowDoesNothing) {
  RecordingSettings settings;
  // False reports that there was nothing to close, with or without destruction. The zero count
  // below shows that closing does not call the factory either.
  EXPECT_FALSE(settings.controller.closeWindow(false));
  EXPECT_FALSE(settings.controller.closeWindow(true));
  EXPECT_EQ(settings.made, 0);
  EXPECT_TRUE(settings.journal.empty());
}

TEST(SettingsController, ACloseRaisedWhileTheControllerHidesTheWindowIsRefused) {
  RecordingSettings settings;
  settings.controller.ensureWindow();
  // Left empty until the hook runs, which tells a close that was refused from a hook that was
  // never called.
  std::optional<bool> inner;
  // The window announces its own closing while it hides.
  settings.last->onHide = [&settings, &inner] { inner = settings.controller.closeWindow(true); };

  // The window is already shown, so this call hides it first. The hook then re-enters
  // closeWindow(true) in the middle of that hide.
  settings.controller.ensureWindow();
  ASSERT_TRUE(inner.has_value());
  EXPECT_FALSE(*inner);
  // A deletion wrongly posted by the inner close would take effect here and turn the guarded
  // pointer null.
  runDeferredDeletes();
  ASSERT_TRUE(settings.last);
  EXPECT_EQ(settings.controller.window(), settings.last.data());

  // The same from the window's own close request, which the controller answers directly.
  inner.reset();
  settings.last->onHide = [&settings] { emit settings.last->closeRequested(); };
  // The outer close succeeds although the request nested in its hide is ignored. With false the
  // window is hidden and kept, so any deletion could only come from the nested request.
  EXPECT_TRUE(settings.controller.closeWindow(false));
  runDeferredDeletes();
  EXPECT_TRUE(settings.last) << "a close request during the hide deletes nothing";
  EXPECT_EQ(settings.made, 1);
}

TEST(SettingsController, ClosingWithDestructionDeletesLaterAndTheNextOpeningMakesANewWindow) {
  RecordingSettings settings;
  settings.controller.ensureWindow();
  // A guarded pointer of its own to the first window: it turns null on destruction, while
  // settings.last moves on when a second window is made.
  QPointer<testsupport::RecordingSettingsWindow> first = settings.last;
  settings.take();

  EXPECT_TRUE(settings.controller.closeWindow(true));
  EXPECT_EQ(settings.take(), (Lines{"hide"}));
  // The controller lets go of the window at once, though the object lives until deferred deletes
  // run. That is why the next opening makes a new one instead of reusing a dying window.
  EXPECT_EQ(settings.controller.window(), nullptr);
  EXPECT_TRUE(first) << "deleted on the event loop, not at the call";
  runDeferredDeletes();
  EXPECT_FALSE(first);

  settings.controller.ensureWindow();
  EXPECT_EQ(settings.made, 2);
  EXPECT_EQ(settings.take(), (Lines{"show"}));
  runDeferredDeletes();
}

TEST(SettingsController, TheWindowsCloseRequestDestroysIt) {
  RecordingSettings settings;
  settings.controller.ensureWindow();
  QPointer<testsupport::RecordingSettingsWindow> window = settings.last;
  // The request is answered within the emit: the controller no longer holds the window when it
  // returns, and the object itself is checked only after deferred deletes have run.
  emit window->closeRequested();
  EXPECT_EQ(settings.controller.window(), nullptr);
  runDeferredDeletes();
  EXPECT_FALSE(window);
}

TEST(SettingsController, ASelectionWhoseWindowWentBeforeItsTurnDoesNothing) {
  RecordingSettings settings;
  settings.controller.openPage(u"about"_s);
  // The selection posted by openPage is still waiting when the window goes. Emptying the journal
  // afterwards means that anything found at the end was written by that stale selection.
  settings.controller.closeWindow(true);
  settings.take();
  nextTurn();
  runDeferredDeletes();
  EXPECT_TRUE(settings.journal.empty());
}

TEST(SettingsController, ToolSettingsOpenOnlyForARegisteredTool) {
  RecordingSettings settings;
  std::vector<std::pair<QString, QString>> asked;
  // The lookup turns provider and tool name into the id that the window is given: "search" becomes
  // "weather_search" in the journal below. No value means the tool is unknown.
  settings.controller.setToolLookup([&asked](const QString &provider, const QString &tool) -> std::optional<QString> {
    asked.emplace_back(provider, tool);
    if (provider == u"@acme/weather" && tool == u"search")
      return u"weather_search"_s;
    return std::nullopt;
  });

  EXPECT_FALSE(settings.controller.openToolSettings(u"@acme/weather"_s, u"unknown"_s));
  nextTurn();
  EXPECT_EQ(settings.made, 0) << "an unknown tool opens no window";
  EXPECT_TRUE(settings.journal.empty());

  EXPECT_TRUE(settings.controller.openToolSettings(u"@acme/weather"_s, u"search"_s));
  EXPECT_EQ(settings.take(), (Lines{"show"}));
  nextTurn();
  EXPECT_EQ(settings.take(), (Lines{"tool @acme/weather weather_search"}));
  // One lookup for each call, the refused one included.
  EXPECT_EQ(asked.size(), 2u);
  runDeferredDeletes();
}

TEST(SettingsController, WithoutAFactoryNothingOpensAndThatIsLoggedOnce) {
  testsupport::LogCapture log;
  SettingsController controller(nullptr);
  controller.openPage(u"about"_s);
  controller.ensureWindow();
  nextTurn();
  EXPECT_EQ(controller.window(), nullptr);
  const std::vector<std::string> infos = log.texts(QtInfoMsg);
  // Two openings were tried, openPage and ensureWindow, yet the line appears once.
  EXPECT_EQ(std::ranges::count(infos, std::string("Settings: no settings window to open")), 1);
  // No tool lookup either: every tool counts as unknown.
  EXPECT_FALSE(controller.openToolSettings(u"core"_s, u"set_theme"_s));
}

TEST(SettingsController, TheControllersEndDeletesItsWindow) {
  Lines journal;
  // Both this pointer and the journal are declared outside the inner scope: the window writes to
  // the journal until it is gone, and the pointer is read after the controller's end.
  QPointer<testsupport::RecordingSettingsWindow> window;
  {
    SettingsController controller(nullptr);
    controller.setWindowFactory([&journal, &window](ApplicationContext *) -> AbstractSettingsWindow * {
      window = new testsupport::RecordingSettingsWindow(&journal);
      return window.data();
    });
    controller.ensureWindow();
    ASSERT_TRUE(window);
  }
  // No deferred deletes are flushed before this check, so the controller's destructor must delete
  // the window directly.
  EXPECT_FALSE(window) << "no event loop runs after the controller at shut-down";
}

} // namespace
