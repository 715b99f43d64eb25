// The launcher window's controller on the headless launcher: how it mirrors the navigation
// controller into QML properties and signals, and how it drives the platform window (showing,
// hiding, activation, file dialogs and the title).
#include "server/core/file_chooser_service.h"
#include "server/core/hook_guard.h"
#include "server/core/toast_service.h"
#include "server/launcher/abstract_foreground_input.h"
#include "server/launcher/abstract_launcher_notices.h"
#include "server/launcher/argument_fields.h"
#include "server/launcher/ask_ai_offer.h"
#include "server/launcher/compact_form.h"
#include "server/launcher/footer_menu.h"
#include "server/launcher/hidden_window_cleanup.h"
#include "server/launcher/launcher_file_dialog.h"
#include "server/launcher/launcher_overlay.h"
#include "server/launcher/launcher_search.h"
#include "server/launcher/launcher_toast.h"
#include "server/launcher/launcher_window.h"
#include "server/launcher/window_size_bounds.h"
#include "server/launcher/window_sizing.h"
#include "server/launcher/window_title.h"
#include "server/views/action_panel_controller.h"
#include "server/views/overlay_controller.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/views/action_fixtures.h"
#include "tests/support/views/navigation_fixtures.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace launchertest;
using namespace Qt::StringLiterals;
using testsupport::HeadlessLauncher;
using testsupport::waitUntil;

namespace {

// A view that also notes the window's announcements to it.
class HostView : public TestView {
public:
  HostView(const QString &name, Journal *journal) : TestView(name, journal), m_name(name), m_journal(journal) {}
  void pushed() override { m_journal->push_back(m_name.toStdString() + ": pushed"); }
  void reactivated() override { m_journal->push_back(m_name.toStdString() + ": reactivated"); }

private:
  QString m_name;
  Journal *m_journal;
};

// What the window asked of the platform's input.
class RecordingInput : public AbstractForegroundInput {
public:
  void sendEmptyInput() override { ++emptyInputs; }
  void suppressHeldKeyReleases() override { ++suppressions; }
  int emptyInputs = 0;
  int suppressions = 0;
};

// The headless launcher with the page signals of "Launcher" written into a journal.
struct LauncherBench {
  explicit LauncherBench(const QString &userConfig = {}) : fixture(HeadlessLauncher::minimalWindowUrl(), userConfig) {
    LauncherWindow *l = &launcher;
    Journal *j = &journal;
    QObject::connect(l, &LauncherWindow::commandViewPushed, [j](const QUrl &url, const QVariantMap &properties) {
      j->push_back("commandViewPushed " + url.fileName().toStdString() + " " +
                   properties.keys().join(u',').toStdString());
    });
    QObject::connect(l, &LauncherWindow::commandViewReplaced,
                     [j](const QUrl &url, const QVariantMap &) { j->push_back("commandViewReplaced " + url.fileName().toStdString()); });
    QObject::connect(l, &LauncherWindow::commandViewPopped, [j] { j->push_back("commandViewPopped"); });
  }
  ~LauncherBench() { settleDeletions(); }

  HostView *push(const QString &name) {
    auto *view = new HostView(name, &journal);
    fixture.nav().pushView(view);
    return view;
  }

  Journal journal;
  HeadlessLauncher fixture;
  LauncherWindow &launcher = fixture.launcher();
  NavigationController &nav = fixture.nav();
};

CommandArgument typedArgument(const QString &name, CommandArgument::Type type) {
  CommandArgument arg;
  arg.name = name;
  arg.type = type;
  return arg;
}

std::vector<std::string> hookAndPageLines(const Journal &journal) {
  std::vector<std::string> lines;
  for (const std::string &line : journal)
    if (line.starts_with("commandView") || line.ends_with(": pushed") || line.ends_with(": reactivated"))
      lines.push_back(line);
  return lines;
}

TEST(LauncherWindowMirror, PushReplaceAndPopBecomePageSignalsAndViewHooks) {
  LauncherBench bench;
  bench.push(u"root"_s);
  EXPECT_TRUE(bench.launcher.atRoot());
  bench.push(u"a"_s);
  EXPECT_FALSE(bench.launcher.atRoot());
  bench.nav.replaceView(new HostView(u"b"_s, &bench.journal));
  ASSERT_TRUE(waitUntil([&] { return bench.nav.currentView() != nullptr && bench.launcher.commandViewHost() ==
                                                                                 bench.nav.currentView() &&
                                     hookAndPageLines(bench.journal).size() == 6; }));
  bench.nav.popCurrentView();
  EXPECT_TRUE(bench.launcher.atRoot());
  EXPECT_EQ(hookAndPageLines(bench.journal), (std::vector<std::string>{
                                                 "commandViewPushed TestView.qml host",
                                                 "root: pushed",
                                                 "commandViewPushed TestView.qml host",
                                                 "a: pushed",
                                                 "commandViewReplaced TestView.qml",
                                                 "b: pushed",
                                                 "commandViewPopped",
                                                 "root: reactivated",
                                             }));
  EXPECT_EQ(bench.launcher.commandViewHost(), bench.nav.currentView());
}

// A configured size and a requested one reach the window only through the one clamp: never past
// the screen's work area (nor the renderer's side), never below the smallest usable window.
TEST(LauncherWindowMirror, EveryWindowSizeIsKeptToTheScreen) {
  LauncherBench bench(uR"({"launcher_window": {"size": {"width": 2147483647, "height": 2147483647}}})"_s);
  const QScreen *screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QSize area = screen->availableGeometry().size();
  ASSERT_GT(area.width(), kMinimumWindowSize.width());
  ASSERT_GT(area.height(), 300);
  EXPECT_EQ(bench.launcher.sizing()->size(), area) << "the configured size";

  bench.push(u"root"_s);
  QSignalSpy sizes(bench.launcher.sizing(), &WindowSizing::sizeChanged);
  const struct {
    QSize requested;
    QSize shown;
  } cases[] = {
      {{2147483647, 2147483647}, area},
      {{100000, 100000}, area},
      {{65535, 300}, {area.width(), 300}},
      {{-2147483647, -5}, kMinimumWindowSize},
      {{1, 1}, kMinimumWindowSize},
      {{400, 250}, {400, 250}},
  };
  for (const auto &c : cases) {
    bench.nav.requestWindowSize(c.requested);
    EXPECT_EQ(bench.launcher.sizing()->size(), c.shown) << c.requested.width() << "x" << c.requested.height();
  }
  EXPECT_EQ(sizes.count(), int(std::size(cases)));
}

TEST(LauncherWindowSize, ClampKeepsEachSideBetweenTheBounds) {
  const struct {
    QSize requested;
    QSize available;
    double ratio;
    QSize clamped;
  } cases[] = {
      {{770, 480}, {1920, 1080}, 1.0, {770, 480}},
      {{2147483647, 480}, {1920, 1080}, 1.0, {1920, 480}},
      {{770, -2147483647}, {1920, 1080}, 1.0, {770, 120}},
      {{100000, 100000}, {}, 1.0, {kMaximumWindowSide, kMaximumWindowSide}},
      {{100000, 100000}, {20000, 20000}, 1.0, {kMaximumWindowSide, kMaximumWindowSide}},
      {{100000, 100000}, {20000, 20000}, 2.0, {kMaximumWindowSide / 2, kMaximumWindowSide / 2}},
      {{770, 480}, {200, 100}, 1.0, {200, 100}}, // a screen below the minimum still bounds it
      {{770, 480}, {1920, 1080}, 0.0, {770, 480}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(clampWindowSize(c.requested, c.available, c.ratio), c.clamped)
        << c.requested.width() << "x" << c.requested.height() << " on " << c.available.width() << "x"
        << c.available.height() << " at " << c.ratio;
}

TEST(LauncherWindowMirror, AViewChangeResetsTheRequestedSizeWithOneMoreSignal) {
  LauncherBench bench;
  bench.push(u"root"_s);
  QSignalSpy overrides(bench.launcher.sizing(), &WindowSizing::requestChanged);
  bench.nav.requestWindowSize(QSize(500, 300));
  bench.nav.requestWindowSize(QSize(500, 300));
  EXPECT_EQ(bench.launcher.sizing()->overrideWidth(), 500);
  EXPECT_EQ(bench.launcher.sizing()->overrideHeight(), 300);
  EXPECT_EQ(overrides.count(), 2); // an equal request is announced too
  bench.push(u"a"_s);
  EXPECT_EQ(bench.launcher.sizing()->overrideWidth(), 0);
  EXPECT_EQ(bench.launcher.sizing()->overrideHeight(), 0);
  EXPECT_EQ(overrides.count(), 3);
  bench.push(u"b"_s);
  EXPECT_EQ(overrides.count(), 3); // nothing to reset
}

// Rows asked for are measured by the window, which hands back the height they take: that height
// is drawn, kept to the screen, while no height is requested and the view asking stays.
TEST(LauncherWindowMirror, RequestedRowsTakeTheHeightTheWindowMeasuresUntilTheViewChanges) {
  LauncherBench bench;
  bench.push(u"root"_s);
  const int configured = bench.launcher.sizing()->height();
  bench.launcher.sizing()->fitRows(300);
  EXPECT_EQ(bench.launcher.sizing()->height(), configured) << "no rows were asked for";

  bench.push(u"picker"_s);
  bench.nav.requestWindowRows(3, 1);
  EXPECT_EQ(bench.launcher.sizing()->requestedRows(), 3);
  EXPECT_EQ(bench.launcher.sizing()->requestedHeaderRows(), 1);
  EXPECT_EQ(bench.launcher.sizing()->height(), configured) << "not measured yet";
  QSignalSpy sizes(bench.launcher.sizing(), &WindowSizing::sizeChanged);
  bench.launcher.sizing()->fitRows(250);
  bench.launcher.sizing()->fitRows(250);
  EXPECT_EQ(bench.launcher.sizing()->height(), 250);
  EXPECT_EQ(sizes.count(), 1) << "an equal measure is no change";
  bench.launcher.sizing()->fitRows(2147483647);
  EXPECT_EQ(bench.launcher.sizing()->height(), QGuiApplication::primaryScreen()->availableGeometry().height());
  bench.launcher.sizing()->fitRows(-1);
  EXPECT_EQ(bench.launcher.sizing()->height(), QGuiApplication::primaryScreen()->availableGeometry().height())
      << "a broken measure is ignored";

  bench.nav.requestWindowSize(QSize(600, 0));
  EXPECT_EQ(bench.launcher.sizing()->size(), QSize(600, QGuiApplication::primaryScreen()->availableGeometry().height()))
      << "a width alone leaves the rows their height";
  bench.nav.requestWindowSize(QSize(600, 200));
  EXPECT_EQ(bench.launcher.sizing()->height(), 200) << "a requested height wins";

  bench.nav.requestWindowRows(2147483647, -4);
  EXPECT_EQ(bench.launcher.sizing()->requestedRows(), kMaximumWindowSide);
  EXPECT_EQ(bench.launcher.sizing()->requestedHeaderRows(), 0);

  bench.push(u"next"_s);
  EXPECT_EQ(bench.launcher.sizing()->requestedRows(), 0);
  EXPECT_EQ(bench.launcher.sizing()->height(), configured);
}

TEST(LauncherWindowMirror, AnEqualPlaceholderIsNotAnnouncedButTheNavigationStatusAlwaysIs) {
  LauncherBench bench;
  QSignalSpy placeholder(bench.launcher.search(), &LauncherSearch::placeholderChanged);
  QSignalSpy status(&bench.launcher, &LauncherWindow::navigationStatusChanged);
  bench.push(u"root"_s);
  EXPECT_EQ(bench.launcher.search()->placeholder(), u"Search..."_s);
  const qsizetype placeholdersAfterRoot = placeholder.count();
  const qsizetype statusAfterRoot = status.count();
  EXPECT_EQ(placeholdersAfterRoot, 1);
  bench.push(u"a"_s);
  EXPECT_EQ(placeholder.count(), placeholdersAfterRoot);
  EXPECT_GT(status.count(), statusAfterRoot);
  bench.nav.setNavigationTitle(u"Title"_s);
  EXPECT_EQ(bench.launcher.navigationTitle(), u"Title"_s);
}

TEST(LauncherWindowMirror, OnlyAProgrammaticChangeOfTheTextIsEchoed) {
  LauncherBench bench;
  bench.push(u"root"_s);
  QSignalSpy updated(bench.launcher.search(), &LauncherSearch::textUpdated);
  bench.launcher.search()->forwardText(u"typed"_s);
  EXPECT_EQ(updated.count(), 0);
  EXPECT_EQ(bench.nav.searchText(), u"typed"_s);
  bench.nav.setSearchText(u"set"_s);
  ASSERT_EQ(updated.count(), 1);
  EXPECT_EQ(updated.at(0).at(0).toString(), u"set"_s);
  // No AI service: Ask AI is never offered.
  EXPECT_FALSE(bench.launcher.askAI()->offered());
}

TEST(LauncherWindowMirror, CompactModeFollowsTheRootTextAndToasts) {
  LauncherBench bench(uR"({"launcher_window": {"compact_mode": {"enabled": true}}})"_s);
  bench.push(u"root"_s);
  EXPECT_TRUE(bench.launcher.compact()->active());
  bench.launcher.search()->forwardText(u"a"_s);
  EXPECT_FALSE(bench.launcher.compact()->active());
  bench.launcher.search()->forwardText(QString());
  EXPECT_TRUE(bench.launcher.compact()->active());

  ToastService &toasts = *bench.fixture.services().toastService();
  QSignalSpy toastChanged(bench.launcher.toast(), &LauncherToast::contentChanged);
  toasts.setToast(u"Copied"_s, ToastStyle::warning, u"details"_s);
  EXPECT_FALSE(bench.launcher.compact()->active());
  EXPECT_TRUE(bench.launcher.toast()->active());
  EXPECT_EQ(bench.launcher.toast()->title(), u"Copied"_s);
  EXPECT_EQ(bench.launcher.toast()->message(), u"details"_s);
  EXPECT_EQ(bench.launcher.toast()->style(), 2);
  EXPECT_EQ(toastChanged.count(), 1);
  toasts.clear();
  EXPECT_FALSE(bench.launcher.toast()->active());
  EXPECT_FALSE(bench.launcher.compact()->active()); // until the next evaluation
  bench.launcher.search()->forwardText(QString());
  EXPECT_TRUE(bench.launcher.compact()->active());

  // Off in a view above the root, and off when the configuration turns it off.
  bench.push(u"a"_s);
  EXPECT_FALSE(bench.launcher.compact()->active());
  bench.nav.popCurrentView();
  EXPECT_TRUE(bench.launcher.compact()->active());
  ASSERT_TRUE(bench.fixture.writeUserConfig(u"{}"_s));
  EXPECT_FALSE(bench.launcher.compact()->active());
}

// What the test says is shown above the root list.
struct ShownNotices : AbstractLauncherNotices {
  bool hasNews() const override { return news; }
  bool hasUpdate() const override { return update; }
  bool news = false;
  bool update = false;
};

TEST(LauncherWindowMirror, ShownNewsOrAShownUpdateKeepTheWindowExpanded) {
  LauncherBench bench(uR"({"launcher_window": {"compact_mode": {"enabled": true}}})"_s);
  bench.push(u"root"_s);
  auto notices = std::make_shared<ShownNotices>();
  notices->news = true;
  bench.launcher.compact()->setNotices(notices);
  EXPECT_FALSE(bench.launcher.compact()->active());

  notices->news = false;
  notices->update = true;
  bench.launcher.compact()->update();
  EXPECT_FALSE(bench.launcher.compact()->active());

  // An update that is not shown does not count.
  ASSERT_TRUE(bench.fixture.writeUserConfig(
      uR"({"launcher_window": {"compact_mode": {"enabled": true}}, "updates": {"show_notice": false}})"_s));
  EXPECT_TRUE(bench.launcher.compact()->active());
  notices->update = false;
  bench.launcher.compact()->update();
  EXPECT_TRUE(bench.launcher.compact()->active());
}

TEST(LauncherWindowMirror, OpeningOnePanelClosesTheOtherAndExpands) {
  LauncherBench bench(uR"({"launcher_window": {"compact_mode": {"enabled": true}}})"_s);
  HostView *root = bench.push(u"root"_s);
  root->setActions(makeState({{{}, {action(u"Open"_s)}}}));
  bench.launcher.footerMenu()->panel()->setActionState(makeState({{{}, {action(u"Settings"_s)}}}));
  ASSERT_TRUE(bench.launcher.compact()->active());

  bench.launcher.actionPanel()->open();
  ASSERT_TRUE(bench.launcher.actionPanel()->isOpen());
  EXPECT_FALSE(bench.launcher.compact()->active());
  bench.launcher.footerMenu()->panel()->open();
  EXPECT_TRUE(bench.launcher.footerMenu()->panel()->isOpen());
  EXPECT_FALSE(bench.launcher.actionPanel()->isOpen());
  bench.launcher.actionPanel()->open();
  EXPECT_TRUE(bench.launcher.actionPanel()->isOpen());
  EXPECT_FALSE(bench.launcher.footerMenu()->panel()->isOpen());
}

TEST(LauncherWindowMirror, TheCompleterListsItsArgumentsBeforeItsValues) {
  LauncherBench bench;
  bench.push(u"root"_s);
  Journal order;
  QObject::connect(bench.launcher.arguments(), &ArgumentFields::fieldsChanged,
                   [&] { order.push_back("fieldsChanged"); });
  QObject::connect(bench.launcher.arguments(), &ArgumentFields::valuesChanged,
                   [&] { order.push_back("valuesChanged"); });

  CommandArgument query = typedArgument(u"query"_s, CommandArgument::Type::Text);
  query.placeholder = u"Query"_s;
  query.required = true;
  CommandArgument pick = typedArgument(u"pick"_s, CommandArgument::Type::Dropdown);
  pick.data = std::vector<CommandArgument::Choice>{{u"One"_s, u"1"_s}, {u"Two"_s, u"2"_s}};
  const CommandArgument secret = typedArgument(u"secret"_s, CommandArgument::Type::Password);
  const CommandArgument odd = typedArgument(u"odd"_s, CommandArgument::Type(9));
  bench.nav.createCompletion({query, secret, pick, odd}, ImageURL(BuiltinIcon::Hammer));

  EXPECT_EQ(order, (Journal{"fieldsChanged", "valuesChanged"}));
  EXPECT_TRUE(bench.launcher.arguments()->active());
  const QVariantList args = bench.launcher.arguments()->fields();
  ASSERT_EQ(args.size(), 3); // at most three are kept
  EXPECT_EQ(args[0].toMap(), (QVariantMap{{u"name"_s, u"query"_s},
                                          {u"placeholder"_s, u"Query"_s},
                                          {u"required"_s, true},
                                          {u"type"_s, u"text"_s}}));
  EXPECT_EQ(args[1].toMap().value(u"type"_s), u"password"_s);
  EXPECT_FALSE(args[1].toMap().contains(u"data"_s));
  EXPECT_EQ(args[2].toMap().value(u"type"_s), u"dropdown"_s);
  EXPECT_EQ(args[2].toMap().value(u"data"_s).toList(),
            (QVariantList{QVariantMap{{u"title"_s, u"One"_s}, {u"value"_s, u"1"_s}},
                          QVariantMap{{u"title"_s, u"Two"_s}, {u"value"_s, u"2"_s}}}));
  EXPECT_EQ(bench.launcher.arguments()->icon(), ImageURL(BuiltinIcon::Hammer).toUrl().toString());
  EXPECT_EQ(bench.launcher.arguments()->values()[0].toMap(),
            (QVariantMap{{u"name"_s, u"query"_s}, {u"value"_s, u""_s}}));

  order.clear();
  bench.launcher.arguments()->setValue(5, u"ignored"_s);
  bench.launcher.arguments()->setValue(-1, u"ignored"_s);
  EXPECT_TRUE(order.empty());
  bench.launcher.arguments()->setValue(0, u"hello"_s);
  EXPECT_EQ(order, (Journal{"valuesChanged"}));
  EXPECT_EQ(bench.launcher.arguments()->values()[0].toMap().value(u"value"_s), u"hello"_s);
  EXPECT_EQ(bench.nav.completionValues()[0].second, u"hello"_s);

  bench.nav.destroyCompletion();
  EXPECT_FALSE(bench.launcher.arguments()->active());
  EXPECT_TRUE(bench.launcher.arguments()->fields().isEmpty());
  EXPECT_TRUE(bench.launcher.arguments()->values().isEmpty());
}

TEST(LauncherWindowMirror, AnArgumentOfAnotherTypeListsAsText) {
  LauncherBench bench;
  bench.push(u"root"_s);
  bench.nav.createCompletion({typedArgument(u"odd"_s, CommandArgument::Type(9))}, ImageURL());
  EXPECT_EQ(bench.launcher.arguments()->fields()[0].toMap().value(u"type"_s), u"text"_s);
}

TEST(LauncherWindowMirror, TheOverlayIsMirroredWithItsComponent) {
  LauncherBench bench;
  QSignalSpy changed(bench.launcher.overlay(), &LauncherOverlay::changed);
  auto *host = new OverlayHost(QUrl(u"qrc:/Overlay.qml"_s));
  bench.fixture.overlay().setHost(host);
  EXPECT_TRUE(bench.launcher.overlay()->active());
  EXPECT_EQ(bench.launcher.overlay()->host(), host);
  EXPECT_EQ(bench.launcher.overlay()->url(), QUrl(u"qrc:/Overlay.qml"_s));
  bench.fixture.overlay().setHost(new OverlayHost(QUrl())); // without a component
  EXPECT_TRUE(bench.launcher.overlay()->active());
  EXPECT_TRUE(bench.launcher.overlay()->url().isEmpty());
  bench.fixture.overlay().clear();
  EXPECT_FALSE(bench.launcher.overlay()->active());
  EXPECT_EQ(changed.count(), 3);
}

// --- the platform window ---

struct WindowBench : LauncherBench {
  explicit WindowBench(const QString &userConfig = {}) : LauncherBench(userConfig) {
    installedInput = scopedForegroundInput(input);
    push(u"root"_s);
  }

  QQuickWindow *window() const { return fixture.window(); }

  bool showActive() {
    nav.showWindow();
    return waitUntil([this] { return window()->isVisible() && window()->isActive(); });
  }

  // Another window takes the activation away from the launcher.
  bool deactivate() {
    other.setFlags(Qt::FramelessWindowHint);
    other.resize(10, 10);
    other.show();
    other.requestActivate();
    return waitUntil([this] { return !window()->isActive(); });
  }

  std::shared_ptr<RecordingInput> input = std::make_shared<RecordingInput>();
  core::HookGuard installedInput;
  QWindow other;
};

TEST(LauncherWindowShowing, ShowAndHideEventsKeepTheNavigationInStep) {
  WindowBench bench;
  ASSERT_NE(bench.window(), nullptr);
  EXPECT_EQ(bench.launcher.title().baseTitle(), u"Orvanta"_s);
  bench.window()->show();
  EXPECT_TRUE(bench.nav.isWindowVisible());
  bench.window()->hide();
  EXPECT_FALSE(bench.nav.isWindowVisible());
  EXPECT_EQ(bench.nav.pendingClose(), CloseWindowOptions{});
}

TEST(LauncherWindowShowing, ShowingSendsOneEmptyInputAndHidingSuppressesHeldReleases) {
  WindowBench bench;
  ASSERT_TRUE(bench.showActive());
  EXPECT_EQ(bench.input->emptyInputs, 1);
  EXPECT_EQ(bench.input->suppressions, 0);
  EXPECT_TRUE(bench.nav.isWindowActive());
  bench.nav.closeWindow();
  EXPECT_FALSE(bench.window()->isVisible());
  EXPECT_EQ(bench.input->emptyInputs, 1);
  EXPECT_EQ(bench.input->suppressions, 1);
}

// A window hidden for a while lets its graphics resources go; one shown again before that keeps
// them, and one whose resources went draws again when it is shown.
TEST(LauncherWindowShowing, AWindowHiddenForAWhileReleasesItsGraphicsAndDrawsAgainWhenShown) {
  WindowBench bench;
  ASSERT_TRUE(bench.showActive());
  EXPECT_FALSE(bench.launcher.hiddenCleanup().releaseTimer().isActive());
  bench.nav.closeWindow();
  EXPECT_TRUE(bench.launcher.hiddenCleanup().releaseTimer().isActive());
  EXPECT_EQ(bench.launcher.hiddenCleanup().releaseTimer().interval(), HiddenWindowCleanup::kReleaseMs);
  ASSERT_TRUE(bench.showActive());
  EXPECT_FALSE(bench.launcher.hiddenCleanup().releaseTimer().isActive()) << "shown again in time: nothing is released";

  bench.nav.closeWindow();
  bench.launcher.hiddenCleanup().releaseGraphics();
  EXPECT_TRUE(bench.window()->isPersistentGraphics()) << "kept across the shows that follow";
  EXPECT_TRUE(bench.window()->isPersistentSceneGraph());
  bool swapped = false;
  QObject::connect(bench.window(), &QQuickWindow::frameSwapped, bench.window(), [&] { swapped = true; });
  ASSERT_TRUE(bench.showActive());
  EXPECT_TRUE(waitUntil([&] { return swapped; }));
}

TEST(LauncherWindowShowing, APointerLeavingTheWindowClosesItOnlyWithCloseOnFocusLoss) {
  WindowBench bench(uR"({"close_on_focus_loss": true})"_s);
  ASSERT_TRUE(bench.showActive());
  const auto move = [&](QPointF position, Qt::MouseButtons buttons) {
    QMouseEvent event(QEvent::MouseMove, position, bench.window()->mapToGlobal(position), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(bench.window(), &event);
  };
  const QPointF outside(bench.window()->width() + 5, 10);
  move(QPointF(10, 10), Qt::NoButton);
  move(outside, Qt::LeftButton); // a drag that left the window
  EXPECT_TRUE(bench.nav.isWindowVisible());
  move(outside, Qt::NoButton);
  EXPECT_FALSE(bench.nav.isWindowVisible());

  ASSERT_TRUE(bench.fixture.writeUserConfig(u"{}"_s));
  ASSERT_TRUE(bench.showActive());
  move(outside, Qt::NoButton);
  EXPECT_TRUE(bench.nav.isWindowVisible());
}

TEST(LauncherWindowShowing, AFileDialogKeepsTheWindowUpAndAResumeActivatesItAgain) {
  WindowBench bench;
  bench.nav.setCloseOnFocusLoss(true);
  FileChooserService &chooser = *bench.fixture.services().fileChooser();
  ASSERT_TRUE(bench.showActive());
  chooser.openDialog(true, false, false);
  EXPECT_TRUE(bench.launcher.fileDialog()->picking());
  ASSERT_TRUE(bench.deactivate());
  EXPECT_TRUE(bench.nav.isWindowVisible()); // the focus loss went unreported

  chooser.notifyFallbackDone();
  EXPECT_FALSE(bench.launcher.fileDialog()->picking());
  EXPECT_TRUE(waitUntil([&] { return bench.window()->isActive(); }));
  EXPECT_TRUE(bench.nav.isWindowVisible());
}

TEST(LauncherWindowShowing, ASavedFileHidesTheWindowAndReleasesAKeptStack) {
  WindowBench bench;
  FileChooserService &chooser = *bench.fixture.services().fileChooser();
  ASSERT_TRUE(bench.showActive());
  std::optional<std::filesystem::path> saved;
  SaveFileRequest request;
  request.fileName = "notes.txt";
  chooser.saveFile(request, [&](std::optional<std::filesystem::path> path) { saved = path; });
  ASSERT_TRUE(bench.launcher.fileDialog()->picking());
  // The stack is kept for the dialog; once it closes the configuration decides again.
  bench.nav.closeWindow(CloseWindowOptions{.popToRootType = PopToRootType::Suspended});
  chooser.acceptFallbackSave(QUrl::fromLocalFile(bench.fixture.profile().root() + u"/notes.txt"_s));
  ASSERT_TRUE(saved.has_value());
  EXPECT_FALSE(bench.launcher.fileDialog()->picking());
  EXPECT_FALSE(bench.nav.isWindowVisible());
  ASSERT_TRUE(bench.nav.pendingClose().has_value());
  EXPECT_EQ(bench.nav.pendingClose()->popToRootType, PopToRootType::Default);
}

TEST(LauncherWindowShowing, ADialogOpenedOverAnInactiveWindowChangesNothing) {
  WindowBench bench;
  FileChooserService &chooser = *bench.fixture.services().fileChooser();
  chooser.openDialog(true, false, false);
  EXPECT_FALSE(bench.launcher.fileDialog()->picking());
  chooser.notifyFallbackDone();
  EXPECT_FALSE(bench.nav.isWindowVisible());
}

TEST(LauncherWindowShowing, APopCancelsAPendingFileDialog) {
  WindowBench bench;
  FileChooserService &chooser = *bench.fixture.services().fileChooser();
  ASSERT_TRUE(bench.showActive());
  bench.push(u"a"_s);
  chooser.openDialog(true, false, false);
  ASSERT_TRUE(chooser.active());
  bench.nav.popCurrentView();
  EXPECT_FALSE(chooser.active());
  EXPECT_FALSE(bench.launcher.fileDialog()->picking());
  EXPECT_TRUE(waitUntil([&] { return bench.window()->isActive(); }));
}

// Launches a command whose view names it in the title.
void launchViewCommand(WindowBench &bench) {
  NavigationController *nav = &bench.nav;
  Journal *journal = &bench.journal;
  auto command = std::make_shared<RecordingCommand>(u"cmd"_s, journal, [nav, journal](ApplicationContext *) {
    nav->pushView(new HostView(u"command"_s, journal));
  });
  bench.nav.launchCommand(command, {});
  ASSERT_EQ(bench.nav.viewCount(), 2u);
}

// Swaps one frame of the window, as the scene graph reports it, and lets the queued handler run.
void swapFrame(QQuickWindow *window) {
  emit window->frameSwapped();
  QCoreApplication::processEvents();
}

TEST(LauncherWindowTitle, NamesTheCommandAtOnceAndReturnsAfterTwoFrames) {
  WindowBench bench;
  ASSERT_TRUE(bench.showActive());
  // Whatever the first frames do, they are done before the title changes.
  testsupport::settle(std::chrono::milliseconds(50));
  launchViewCommand(bench);
  EXPECT_EQ(bench.window()->title(), u"Orvanta [test:cmd]"_s);

  bench.nav.popCurrentView();
  EXPECT_EQ(bench.window()->title(), u"Orvanta [test:cmd]"_s);
  swapFrame(bench.window());
  EXPECT_EQ(bench.window()->title(), u"Orvanta [test:cmd]"_s);
  swapFrame(bench.window());
  EXPECT_EQ(bench.window()->title(), u"Orvanta"_s);
}

TEST(LauncherWindowTitle, AHiddenWindowIsRenamedAtOnce) {
  WindowBench bench;
  launchViewCommand(bench);
  EXPECT_EQ(bench.window()->title(), u"Orvanta [test:cmd]"_s);
  bench.nav.popCurrentView();
  EXPECT_EQ(bench.window()->title(), u"Orvanta"_s);
}

// --- the order in which the parts hear the window's moments ---

// A view with a filter beside the search field.
class AccessoryView : public HostView {
public:
  using HostView::HostView;
  QUrl searchAccessoryUrl() const override { return QUrl(u"qrc:/Filter.qml"_s); }
};

// Writes into the journal what each part announces as it hears a moment, so that a test holds
// the order in which they hear it.
void noteAnnouncements(WindowBench &bench) {
  Journal *j = &bench.journal;
  LauncherWindow *l = &bench.launcher;
  QObject::connect(l, &LauncherWindow::atRootChanged, [j] { j->push_back("atRoot"); });
  QObject::connect(bench.window(), &QWindow::windowTitleChanged,
                   [j](const QString &title) { j->push_back("title " + title.toStdString()); });
  QObject::connect(l->sizing(), &WindowSizing::requestChanged, [j] { j->push_back("size request"); });
  QObject::connect(l->search(), &LauncherSearch::accessoryChanged,
                   [j, l] { j->push_back("accessory " + l->search()->accessoryUrl().fileName().toStdString()); });
  QObject::connect(l, &LauncherWindow::commandViewHostChanged, [j] { j->push_back("commandViewHost"); });
  QObject::connect(l->compact(), &CompactForm::activeChanged, [j, l] {
    j->push_back(std::string("compact ") + (l->compact()->active() ? "on" : "off") +
                 (l->hiddenCleanup().releaseTimer().isActive() ? ", cleanup waiting" : ""));
  });
}

// The announcements in the journal, without the views' own notes but their pushed and
// reactivated hooks; the journal is emptied.
std::vector<std::string> announced(Journal &journal) {
  std::vector<std::string> lines;
  for (const std::string &line : journal)
    if (!line.contains(": ") || line.ends_with(": pushed") || line.ends_with(": reactivated"))
      lines.push_back(line);
  journal.clear();
  return lines;
}

// Each part hears a view arrive in one order: the title, the end of the last view's size
// request and the new accessory before the page is announced, the compact form once the view
// heard it. A part that heard it earlier or later would draw a frame of the last view's state.
TEST(LauncherWindowOrder, PartsHearAViewArriveAndLeaveInOneOrder) {
  Journal commandNotes; // outlives the bench: the command's context notes its end into it
  WindowBench bench(uR"({"launcher_window": {"compact_mode": {"enabled": true}}})"_s);
  ASSERT_TRUE(bench.launcher.compact()->active());
  bench.nav.requestWindowSize(QSize(500, 300));
  noteAnnouncements(bench);
  bench.journal.clear();
  NavigationController *nav = &bench.nav;
  Journal *journal = &bench.journal;
  auto command = std::make_shared<RecordingCommand>(u"cmd"_s, &commandNotes, [nav, journal](ApplicationContext *) {
    nav->pushView(new AccessoryView(u"command"_s, journal));
  });
  bench.nav.launchCommand(command, {});
  ASSERT_EQ(bench.nav.viewCount(), 2u);
  const std::vector<std::string> pushed = announced(bench.journal);
  EXPECT_EQ(pushed, (std::vector<std::string>{
                        "atRoot",
                        "title Orvanta [test:cmd]",
                        "size request",
                        "accessory Filter.qml",
                        "commandViewHost",
                        "commandViewPushed TestView.qml host",
                        "command: pushed",
                        "compact off",
                    }))
      << testing::PrintToString(pushed);

  bench.nav.popCurrentView();
  EXPECT_EQ(announced(bench.journal), (std::vector<std::string>{
                             "commandViewPopped",
                             "atRoot",
                             "title Orvanta",
                             "accessory ",
                             "commandViewHost",
                             "root: reactivated",
                             "compact on",
                         }));
}

// A hide lets the keyboard go and gives the title its bare name before what a hidden window lets
// go is let go; a show takes that back before the form is decided, so a compact window that was
// expanded is compact again on a window that no longer waits to let its graphics go.
TEST(LauncherWindowOrder, PartsHearAHideAndAShowInOneOrder) {
  WindowBench bench(uR"({"launcher_window": {"compact_mode": {"enabled": true}}})"_s);
  ASSERT_TRUE(bench.showActive());
  testsupport::settle(std::chrono::milliseconds(50));
  launchViewCommand(bench);
  bench.nav.popCurrentView(); // its rename waits for the root's frames
  ASSERT_EQ(bench.window()->title(), u"Orvanta [test:cmd]"_s);
  bench.launcher.compact()->expand();
  noteAnnouncements(bench);
  QObject::connect(bench.window(), &QWindow::windowTitleChanged, [&] {
    bench.journal.push_back(bench.launcher.hiddenCleanup().releaseTimer().isActive() ? "cleanup waiting" : "cleanup not yet");
  });
  bench.journal.clear();
  bench.nav.closeWindow();
  ASSERT_FALSE(bench.window()->isVisible());
  bench.journal.push_back(bench.launcher.hiddenCleanup().releaseTimer().isActive() ? "cleanup waiting" : "cleanup not yet");
  EXPECT_EQ(announced(bench.journal), (std::vector<std::string>{"title Orvanta", "cleanup not yet", "cleanup waiting"}));

  ASSERT_TRUE(bench.showActive());
  EXPECT_EQ(announced(bench.journal), (std::vector<std::string>{"compact on"}));
}

TEST(LauncherWindowLoading, WithoutARootWindowTheControllerRunsWithoutOne) {
  testsupport::LogCapture log;
  const QTemporaryDir folder;
  const QString path = folder.filePath(u"NotAWindow.qml"_s);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("import QtQml\nQtObject {}\n");
  file.close();

  HeadlessLauncher fixture(QUrl::fromLocalFile(path));
  EXPECT_EQ(fixture.window(), nullptr);
  const auto warnings = log.texts(QtWarningMsg);
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "launcher window did not load synchronously: no root window"),
            warnings.end());
  fixture.nav().pushView(new TestView(u"root"_s, nullptr));
  fixture.nav().showWindow();
  EXPECT_TRUE(fixture.nav().isWindowVisible());
  EXPECT_TRUE(fixture.launcher().atRoot());
  settleDeletions();
}

} // namespace

namespace {

TEST(LauncherWindowQml, TheWindowsBindingsFollowAPushAndAPop) {
  HeadlessLauncher fixture(QUrl(u"qrc:/launcher-tests/RecordingLauncherWindow.qml"_s));
  QQuickWindow *window = fixture.window();
  ASSERT_NE(window, nullptr);
  const auto pages = [window] { return window->property("pages").toStringList(); };
  const QString page = TestView().qmlComponentUrl().toString();

  fixture.nav().pushView(new TestView(u"root"_s, nullptr));
  EXPECT_EQ(pages(), QStringList{page});
  EXPECT_TRUE(window->property("atRoot").toBool());
  EXPECT_EQ(window->property("placeholder").toString(), u"Search..."_s);

  fixture.nav().pushView(new TestView(u"a"_s, nullptr));
  EXPECT_EQ(pages(), (QStringList{page, page}));
  EXPECT_FALSE(window->property("atRoot").toBool());

  fixture.nav().popCurrentView();
  EXPECT_EQ(pages(), QStringList{page});
  EXPECT_TRUE(window->property("atRoot").toBool());

  EXPECT_EQ(window->property("configuredWidth").toInt(), 770);
  ASSERT_TRUE(fixture.writeUserConfig(uR"({"launcher_window": {"size": {"width": 900, "height": 500}}})"_s));
  EXPECT_EQ(window->property("configuredWidth").toInt(), 900);
  EXPECT_EQ(window->width(), 900);
  settleDeletions();
}

} // namespace
