// The HUD's notices and dictation overlay on a hand-driven clock: how long a notice stays, which
// notice waits for a running dictation and with which icon, and the launcher window's bridge with
// and without ORVANTA_DISABLE_HUD, which loads the HUD window only when a HUD is first asked for.
#include "server/images/builtin_icons.h"
#include "server/launcher/hud/hud_bridge.h"
#include "server/launcher/launcher_window.h"
#include "server/views/navigation_controller.h"

#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/launcher/manual_hud_timer.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Stands in for the dictation's session: the bridge only hears its finished().
class DictationSession : public QObject {
  Q_OBJECT

signals:
  // The bridge connects to this by its text, SIGNAL(finished()), so name and empty argument list
  // must stay. The bridge also casts the session pointer straight to QObject, so QObject has to
  // remain the only base.
  void finished();
};

namespace {

using testsupport::ManualHudTimer;

// A bridge with a real window and a clock the test moves by hand, so no test waits for real time.
struct HudBench {
  HudBench() {
    auto owned = std::make_unique<ManualHudTimer>();
    // Taken before the move, which leaves `owned` empty; the pointer is good only as long as the
    // bridge lives.
    clock = owned.get();
    bridge = std::make_unique<HudBridge>(nullptr, std::move(owned));
    bridge->registerWindow(&window);
  }
  void advance(int ms) { clock->advance(ms); }

  ManualHudTimer *clock = nullptr; // owned by the bridge
  // Declared before the bridge, so it is destroyed after it and the bridge's window outlives the
  // bridge.
  QQuickWindow window;
  std::unique_ptr<HudBridge> bridge;
};

ImageURL copyIcon() { return ImageURL(BuiltinIcon::CopyClipboard); }

// On the clock: the first notice comes at 0, the second at 1000 with its end at 2500. At 2499 it
// still shows, at 2500 it is gone; a timer left running from the first would have hidden it at
// 1500.
TEST(HudBridge, NoticeStaysFifteenHundredMillisecondsFromItsOwnArrival) {
  HudBench bench;
  bench.bridge->show("First", copyIcon());
  EXPECT_TRUE(bench.bridge->visible());
  EXPECT_TRUE(bench.window.isVisible());
  EXPECT_TRUE(bench.bridge->hasIcon());

  bench.advance(1000);
  bench.bridge->show("Second");
  EXPECT_EQ(bench.bridge->text(), "Second") << "the second notice replaces the first at once";
  EXPECT_FALSE(bench.bridge->hasIcon());

  bench.advance(1499);
  EXPECT_TRUE(bench.bridge->visible()) << "1500 ms count from the second notice";
  bench.advance(1);
  EXPECT_FALSE(bench.bridge->visible());
  EXPECT_FALSE(bench.window.isVisible());
  // Each notice asked for the full time; the second did not take over what was left of the first.
  EXPECT_EQ(bench.clock->starts, (std::vector<int>{1500, 1500}));
}

TEST(HudBridge, SameNoticeAgainSignalsAgainAndRestartsTheTimer) {
  HudBench bench;
  bench.bridge->show("Copied", copyIcon());
  // The spies come after the first show(), so they count the repeat alone. show() compares nothing
  // with what is on screen, hence one signal of each kind even for the same text and icon.
  QSignalSpy content(bench.bridge.get(), &HudBridge::contentChanged);
  QSignalSpy visible(bench.bridge.get(), &HudBridge::visibleChanged);
  bench.advance(1000);
  bench.bridge->show("Copied", copyIcon());
  EXPECT_EQ(content.count(), 1);
  EXPECT_EQ(visible.count(), 1);
  bench.advance(1000);
  EXPECT_TRUE(bench.bridge->visible());
  bench.advance(500);
  EXPECT_FALSE(bench.bridge->visible());
}

// The bridge has room for one waiting notice, and a newer one overwrites title and icon together.
// That is why the third case ends without the icon of the notice before it.
TEST(HudBridge, NoticesDuringADictationWaitAndOnlyTheLastIsShownAfterIt) {
  struct Case {
    const char *name;
    std::vector<std::pair<QString, std::optional<ImageURL>>> notices;
    QString shown;
    bool hasIcon;
  };
  const std::vector<Case> cases{
      {"one with its icon", {{"Copied", copyIcon()}}, "Copied", true},
      {"the last of several", {{"One", std::nullopt}, {"Two", std::nullopt}, {"Three", copyIcon()}}, "Three", true},
      {"icon dropped by a later one without", {{"With", copyIcon()}, {"Without", std::nullopt}}, "Without", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HudBench bench;
    bench.bridge->show("Before");
    DictationSession session;
    QSignalSpy dictation(bench.bridge.get(), &HudBridge::dictationChanged);
    bench.bridge->showDictation(&session);
    EXPECT_EQ(bench.bridge->dictation(), &session);
    EXPECT_FALSE(bench.clock->deadline) << "a notice on screen gives way; the overlay has no timer";
    for (const auto &[title, icon] : c.notices)
      bench.bridge->show(title, icon);
    EXPECT_EQ(bench.bridge->text(), "Before") << "nothing visible changes during the dictation";
    // Far beyond the 1500 ms of "Before": its countdown was stopped when the dictation came, so
    // nothing hides the overlay.
    bench.advance(5000);
    EXPECT_TRUE(bench.bridge->visible());

    emit session.finished();
    EXPECT_EQ(bench.bridge->dictation(), nullptr);
    // One signal for the session's arrival and one for its end. Clearing the old session at the
    // start of showDictation() signals nothing here, as there was none.
    EXPECT_EQ(dictation.count(), 2);
    EXPECT_TRUE(bench.bridge->visible());
    EXPECT_EQ(bench.bridge->text(), c.shown);
    EXPECT_EQ(bench.bridge->hasIcon(), c.hasIcon);
    // The waiting notice gets its full time from the moment it is shown, however long it waited.
    bench.advance(1500);
    EXPECT_FALSE(bench.bridge->visible());
  }
}

// Replacing a session disconnects its finished() but leaves the waiting notice alone, so "Waiting"
// carries over to the second session.
TEST(HudBridge, DictationEndWithoutNoticeHidesAndAReplacedSessionNoLongerCounts) {
  HudBench bench;
  DictationSession first;
  DictationSession second;
  bench.bridge->showDictation(&first);
  bench.bridge->showDictation(&second);
  bench.bridge->show("Waiting");
  emit first.finished();
  EXPECT_EQ(bench.bridge->dictation(), &second) << "the replaced session's end has no effect";
  EXPECT_TRUE(bench.bridge->visible());

  emit second.finished();
  EXPECT_EQ(bench.bridge->text(), "Waiting") << "the pending notice waited for the second session";
  bench.advance(1500);
  EXPECT_FALSE(bench.bridge->visible());

  // The waiting notice was taken out when it was shown, so the end of a third dictation has
  // nothing to bring back and the HUD hides.
  DictationSession third;
  bench.bridge->showDictation(&third);
  emit third.finished();
  EXPECT_FALSE(bench.bridge->visible());
  EXPECT_FALSE(bench.window.isVisible());
}

// No window is registered and the bridge makes its own timer. Only the window calls are skipped;
// text, visibility and signals work as usual.
TEST(HudBridge, WithoutWindowPropertiesStillFollow) {
  HudBridge bridge;
  QSignalSpy visible(&bridge, &HudBridge::visibleChanged);
  bridge.show("Copied");
  EXPECT_TRUE(bridge.visible());
  EXPECT_EQ(visible.count(), 1);
}

TEST(HudBridge, LauncherWindowMakesItUnlessDisabled) {
  {
    // The scope ends this launcher before the variable is set; the next one is made under it and
    // must have no bridge at all.
    testsupport::HeadlessLauncher launcher;
    HudBridge *hud = launcher.launcher().hud();
    ASSERT_NE(hud, nullptr);
    launcher.nav().showHud("Copied", copyIcon());
    EXPECT_EQ(hud->text(), "Copied");
    EXPECT_TRUE(hud->visible());
    DictationSession session;
    // Asked for while the notice is still up: the dictation takes its place at once.
    launcher.nav().requestDictationHud(&session);
    EXPECT_EQ(hud->dictation(), &session);
    emit session.finished();
  }
  qputenv("ORVANTA_DISABLE_HUD", "");
  {
    testsupport::HeadlessLauncher launcher;
    EXPECT_EQ(launcher.launcher().hud(), nullptr);
  }
  // The environment belongs to the whole process, so a later launcher would otherwise go without
  // its HUD too.
  qunsetenv("ORVANTA_DISABLE_HUD");
}

// The HUD's window is loaded at the first request, once, and shows that first notice; a dictation
// as first request loads it as well.
TEST(HudBridge, TheWindowLoadsAtTheFirstRequestAndShowsIt) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString component = folder.filePath(QStringLiteral("TestHud.qml"));
  {
    // The inner scope closes the file, so its text is on disk before an engine loads it.
    QFile file(component);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The window registers itself once complete, and its title is bound to Hud.text, so the test
    // can read what the HUD shows from the title.
    file.write("import QtQuick\nimport QtQuick.Window\nimport Orvanta\n"
               "Window { id: root; width: 120; height: 40; title: Hud.text\n"
               "         Component.onCompleted: Hud.registerWindow(root) }\n");
  }
  DictationSession session;
  const auto requests = std::vector<std::pair<const char *, std::function<void(NavigationController &)>>>{
      {"notice", [](NavigationController &nav) { nav.showHud("Copied", copyIcon()); }},
      {"dictation", [&session](NavigationController &nav) {
         // Ended at once, since a dictation still running would make the later "Again" wait
         // instead of showing.
         nav.requestDictationHud(&session);
         emit session.finished();
       }}};
  for (const auto &[name, request] : requests) {
    SCOPED_TRACE(name);
    // A new launcher for each request, because a launcher loads its HUD window only once and both
    // requests must be a first one.
    testsupport::HeadlessLauncher launcher(testsupport::HeadlessLauncher::minimalWindowUrl(), {},
                                           QUrl::fromLocalFile(component));
    HudBridge *hud = launcher.launcher().hud();
    ASSERT_NE(hud, nullptr);
    // The launcher's own window may already be among the roots, so the checks compare with this
    // count and not with a fixed number.
    const qsizetype roots = launcher.engine().rootObjects().size();
    EXPECT_EQ(hud->window(), nullptr) << "nothing is loaded before a HUD is asked for";

    request(launcher.nav());
    ASSERT_NE(hud->window(), nullptr);
    EXPECT_EQ(launcher.engine().rootObjects().size(), roots + 1);
    // In the other case the dictation has already ended and hidden the window by now, so only the
    // notice can be checked here.
    if (std::string_view(name) == "notice") {
      EXPECT_TRUE(hud->window()->isVisible());
      EXPECT_EQ(hud->window()->title(), "Copied");
    }

    // The first request emptied the stored address, so this one loads nothing and reuses the
    // registered window.
    launcher.nav().showHud("Again");
    EXPECT_EQ(launcher.engine().rootObjects().size(), roots + 1) << "loaded once";
    EXPECT_TRUE(hud->window()->isVisible());
    EXPECT_EQ(hud->window()->title(), "Again");
  }
}

} // namespace

#include "hud_bridge_test.moc"
