// The launcher's footer menu on the headless launcher: the panel it is built as, the button's
// click toggle with its guard after a close by focus loss, and what each of the six entries does
// with the launcher, the settings window (a recording one) and the pages outside (a fake that
// answers as the default application would). The "open-settings" keybind, which opens the same
// window, is here too.
#include "build_info.h"

#include "server/config/keybind_manager.h"
#include "server/core/toast_service.h"
#include "server/launcher/abstract_footer_menu_links.h"
#include "server/launcher/footer_menu.h"
#include "server/launcher/launcher_window.h"
#include "server/views/action_panel_controller.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/scoped_state.h"
#include "tests/support/views/navigation_fixtures.h"
#include "tests/support/views/recording_settings_window.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace launchertest;
using namespace Qt::StringLiterals;
using testsupport::HeadlessLauncher;
using testsupport::RecordingSettings;

namespace {

// Runs the footer menu's entries in a headless launcher and checks what they leave behind.
// FooterBench wires the launcher to a recording settings window and to these fake links, and
// pushes one root view. A test then picks an entry by its title, executes it through the
// navigation controller and reads the settings journal, the opened targets, the toast, the view
// stack and the window's visibility. The entries run without the panel being opened; the toggle
// test opens it under a clock of its own.
class FakeFooterLinks : public AbstractFooterMenuLinks {
public:
  explicit FakeFooterLinks(Journal *journal) : m_journal(journal) {}

  BaseView *createStoreListing() override { return new TestView(u"store"_s, m_journal); }
  QUrl bugReportUrl() const override { return QUrl(u"https://example.org/issues/new?title="_s); }
  bool openTarget(const QString &target) override {
    opened.push_back(target.toStdString());
    return opens;
  }
  bool openUrl(const QUrl &url) override {
    opened.push_back(url.toString().toStdString());
    return opens;
  }

  // What both open calls answer. They record the target before answering, so a test of a failed
  // opening can still check which page was asked for.
  bool opens = true;
  std::vector<std::string> opened;

private:
  Journal *m_journal;
};

// A shown launcher with one root view. The journal and the settings recorder are declared before
// the fixture, so they are destroyed after it and outlive the views and the context that point at
// them.
struct FooterBench {
  FooterBench() {
    fixture.context().settings = &settings.controller;
    links = std::make_shared<FakeFooterLinks>(&journal);
    launcher.footerMenu()->setLinks(links);
    root = new TestView(u"root"_s, &journal);
    fixture.nav().pushView(root);
    fixture.nav().showWindow();
  }
  // The body runs while all members still exist: the context drops its pointer to the settings
  // controller, and pending deletions are settled while the journal is still there to be written
  // to.
  ~FooterBench() {
    fixture.context().settings = nullptr;
    settleDeletions();
  }

  ActionPanelState &menu() const {
    auto *list = qobject_cast<ActionListView *>(launcher.footerMenu()->panel()->panelView());
    EXPECT_NE(list, nullptr);
    return *list->state();
  }

  // Matches the exact title in any section. The pointer is borrowed from the menu's state; an
  // unknown title fails the test and gives null.
  AbstractAction *entry(const QString &title) const {
    for (const auto &section : menu().sections())
      for (const auto &action : section->actions())
        if (action->title() == title)
          return action.get();
    ADD_FAILURE() << "no entry " << title.toStdString();
    return nullptr;
  }

  // Events are processed before returning, so that work the action queued is done when the test
  // looks at the result.
  void run(const QString &title) {
    fixture.nav().executeAction(entry(title));
    QCoreApplication::processEvents();
  }

  std::string toast() {
    const Toast *shown = fixture.services().toastService()->current();
    return shown ? shown->title().toStdString() : std::string();
  }

  Journal journal;
  RecordingSettings settings;
  HeadlessLauncher fixture;
  LauncherWindow &launcher = fixture.launcher();
  std::shared_ptr<FakeFooterLinks> links;
  TestView *root = nullptr;
};

// Titles, icons, order and the split into sections are compared in one go, so moving an entry
// fails the test as much as renaming it. An action without an icon is entered as an empty name.
TEST(FooterMenu, IsOnePanelOfSixEntriesInTwoUntitledSections) {
  FooterBench bench;
  const ActionPanelState &menu = bench.menu();
  EXPECT_EQ(menu.id, u"footer-menu"_s);
  EXPECT_EQ(menu.title, u"Orvanta"_s);
  EXPECT_FALSE(menu.firstActionIsPrimary);
  EXPECT_TRUE(menu.extensionFlag);
  EXPECT_TRUE(menu.shortcutPreset().empty());
  EXPECT_EQ(menu.primaryAction(), nullptr);

  std::vector<std::vector<std::pair<std::string, std::string>>> sections;
  for (const auto &section : menu.sections()) {
    EXPECT_TRUE(section->title().isEmpty());
    auto &entries = sections.emplace_back();
    for (const auto &action : section->actions()) {
      EXPECT_TRUE(action->shortcuts.empty()) << action->title().toStdString();
      entries.emplace_back(action->title().toStdString(), action->icon() ? action->icon()->name().toStdString() : "");
    }
  }
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(sections, (std::vector<Entries>{
                          {{"Open Settings", "cog"}, {"Keyboard Shortcuts", "keyboard"}, {"Extension Store", "cart"}},
                          {{"Documentation", "book"}, {"Report a Bug", "bug"}, {"About Orvanta", "info-01"}},
                      }));
}

TEST(FooterMenu, TheButtonTogglesAndAClickRightAfterAFocusLossCloseLeavesItClosed) {
  FooterBench bench;
  ActionPanelController &panel = *bench.launcher.footerMenu()->panel();
  std::chrono::milliseconds now{10'000};
  // The clock reads now by reference, so adding to it moves the panel's time without any sleeping.
  panel.setClock([&now] { return now; });

  bench.launcher.footerMenu()->toggle();
  EXPECT_TRUE(panel.isOpen());
  now += std::chrono::milliseconds(50);
  bench.launcher.footerMenu()->toggle();
  EXPECT_FALSE(panel.isOpen()) << "a second click closes it";

  now += std::chrono::seconds(1);
  bench.launcher.footerMenu()->toggle();
  ASSERT_TRUE(panel.isOpen());
  // The pop-up loses the focus to the button: it closes, then the click arrives.
  panel.close();
  // The panel was closed at 11,050 ms, after 50 ms and one second were added to the 10,000 at the
  // start. This click comes at 11,349, 299 ms after the close, and is ignored; the next comes at
  // 11,650, 600 ms after it, and opens the panel.
  now += std::chrono::milliseconds(299);
  bench.launcher.footerMenu()->toggle();
  EXPECT_FALSE(panel.isOpen()) << "the click that took the focus does not reopen it";
  now += std::chrono::milliseconds(301);
  bench.launcher.footerMenu()->toggle();
  EXPECT_TRUE(panel.isOpen());
}

TEST(FooterMenu, SettingsEntriesHideTheLauncherAndOpenTheirPage) {
  struct Case {
    const char *title;
    std::vector<std::string> settings;
  };
  for (const Case &c : std::vector<Case>{{"Open Settings", {"show"}},
                                         {"Keyboard Shortcuts", {"show", "page shortcuts"}},
                                         {"About Orvanta", {"show", "page about"}}}) {
    SCOPED_TRACE(c.title);
    // A new bench for each case, because the entry before has hidden the launcher and opened the
    // settings window.
    FooterBench bench;
    bench.run(QString::fromLatin1(c.title));
    EXPECT_FALSE(bench.fixture.nav().isWindowVisible());
    EXPECT_EQ(bench.settings.take(), c.settings);
  }
}

TEST(FooterMenu, TheStoreEntryGoesBackToAnEmptyRootAndPushesTheListing) {
  FooterBench bench;
  bench.fixture.nav().setSearchText(u"weather"_s);
  bench.fixture.nav().pushView(new TestView(u"command"_s, &bench.journal));
  bench.fixture.nav().setSearchText(u"typed"_s);
  // Cleared so that the listing's initialize line found below can only come from the entry.
  bench.journal.clear();

  bench.run(u"Extension Store"_s);
  NavigationController &nav = bench.fixture.nav();
  // The root and the listing: the command view was popped before the listing was pushed.
  ASSERT_EQ(nav.viewCount(), 2u);
  EXPECT_NE(std::ranges::find(bench.journal, "store: initialize"), bench.journal.end());
  nav.popCurrentView();
  EXPECT_EQ(nav.currentView(), bench.root);
  EXPECT_EQ(nav.searchText(), QString()) << "the root's text is gone";
  EXPECT_TRUE(nav.isWindowVisible());
}

// Three outcomes for each page. When opening starts, the launcher hides and one HUD is requested;
// with the HUD disabled it hides without one; when opening fails, it stays visible and shows a
// toast instead. The target is recorded in all three.
TEST(FooterMenu, WebPagesShowTheHudOnlyWhenOpeningStarted) {
  struct Case {
    const char *title;
    bool opens;
    bool hudDisabled;
    std::string opened;
    int huds;
    bool visibleAfter;
    std::string toast;
  };
  const std::string docs = build_info::documentationUrl;
  const std::string bug = "https://example.org/issues/new?title=";
  const std::vector<Case> cases{
      {"Documentation", true, false, docs, 1, false, ""},
      {"Report a Bug", true, false, bug, 1, false, ""},
      {"Documentation", false, false, docs, 0, true, "Failed to open the page"},
      {"Report a Bug", false, false, bug, 0, true, "Failed to open the page"},
      {"Documentation", true, true, docs, 0, false, ""},
      {"Report a Bug", true, true, bug, 0, false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.title) + (c.opens ? ", opens" : ", fails") + (c.hudDisabled ? ", no HUD" : ""));
    // Set before the bench is built and restored after it is gone, so the value holds for the
    // launcher's whole life.
    testsupport::ScopedVariable noHud("ORVANTA_DISABLE_HUD",
                                      c.hudDisabled ? std::optional<QString>(u"1"_s) : std::nullopt);
    FooterBench bench;
    bench.links->opens = c.opens;
    std::vector<std::pair<QString, bool>> huds;
    QObject::connect(&bench.fixture.nav(), &NavigationController::showHudRequested,
                     [&huds](const QString &title, const std::optional<ImageURL> &icon) {
                       huds.emplace_back(title, icon.has_value());
                     });
    bench.run(QString::fromLatin1(c.title));
    EXPECT_EQ(bench.links->opened, std::vector<std::string>{c.opened});
    // Asserted rather than expected, because front() below needs an element.
    ASSERT_EQ(int(huds.size()), c.huds);
    if (c.huds == 1)
      EXPECT_EQ(huds.front(), std::pair(u"Opened in browser"_s, false)) << "no icon";
    EXPECT_EQ(bench.fixture.nav().isWindowVisible(), c.visibleAfter);
    EXPECT_EQ(bench.toast(), c.toast);
    if (!c.toast.empty()) {
      EXPECT_EQ(bench.fixture.services().toastService()->current()->style(), ToastStyle::danger);
      EXPECT_TRUE(bench.fixture.services().toastService()->current()->message().isEmpty());
    }
    EXPECT_TRUE(bench.settings.journal.empty());
  }
}

// With null links the store entry adds no view to the root, and a page entry ends in the same
// toast as a failed opening.
TEST(FooterMenu, WithoutLinksTheStoreEntryStaysAtTheRootAndThePagesFail) {
  FooterBench bench;
  bench.launcher.footerMenu()->setLinks(nullptr);
  bench.run(u"Extension Store"_s);
  EXPECT_EQ(bench.fixture.nav().viewCount(), 1u);
  bench.run(u"Documentation"_s);
  EXPECT_EQ(bench.toast(), "Failed to open the page");
}

// --- the open-settings keybind ---

bool pressInWindow(QQuickWindow *window, int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(window, &press);
  return press.isAccepted();
}

TEST(FooterMenu, TheOpenSettingsKeybindHidesTheLauncherAndOpensTheWindow) {
  FooterBench bench;
  KeybindManager &keybinds = *KeybindManager::instance();
  // KeybindManager is one instance for the whole process, so the original binding is kept here and
  // put back at the end, or later tests would meet the changed key.
  const Keyboard::Shortcut original = Keyboard::Shortcut::fromKeybind(Keybind::OpenSettings);

  EXPECT_TRUE(bench.fixture.pressKey(Qt::Key_Comma, Qt::ControlModifier));
  EXPECT_FALSE(bench.fixture.nav().isWindowVisible());
  EXPECT_EQ(bench.settings.take(), (std::vector<std::string>{"show"}));

  // Pressed in the window itself, it is taken the same way.
  bench.fixture.nav().showWindow();
  ASSERT_NE(bench.fixture.window(), nullptr);
  pressInWindow(bench.fixture.window(), Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_FALSE(bench.fixture.nav().isWindowVisible());
  // The settings window was still open from the first press, so opening it again hides it and then
  // shows it. The hide does not come from showing the launcher: further down the journal is still
  // empty after showWindow() and a press that does nothing.
  EXPECT_EQ(bench.settings.take(), (std::vector<std::string>{"hide", "show"}));

  keybinds.setShortcut(Keybind::OpenSettings, Keyboard::Shortcut(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier));
  bench.fixture.nav().showWindow();
  // After the rebinding the old key is no longer taken and changes nothing; the new one does what
  // the old one did.
  EXPECT_FALSE(bench.fixture.pressKey(Qt::Key_Comma, Qt::ControlModifier));
  EXPECT_TRUE(bench.fixture.nav().isWindowVisible());
  EXPECT_TRUE(bench.settings.journal.empty());
  EXPECT_TRUE(bench.fixture.pressKey(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier));
  EXPECT_FALSE(bench.fixture.nav().isWindowVisible());
  EXPECT_EQ(bench.settings.take(), (std::vector<std::string>{"hide", "show"}));

  keybinds.setShortcut(Keybind::OpenSettings, original);
}

TEST(FooterMenu, AnActionBoundToTheSameKeyComesFirst) {
  FooterBench bench;
  bool ran = false;
  auto state = std::make_unique<ActionPanelState>();
  auto action = std::make_shared<StaticAction>(u"Mine"_s, std::nullopt, std::function<void()>([&ran] { ran = true; }));
  // The same keys as the settings keybind. The action runs and the settings journal stays empty,
  // so the press is spent on one of the two.
  action->shortcuts = {Keyboard::Shortcut(Qt::Key_Comma, Qt::ControlModifier)};
  state->addSection()->addAction(action);
  bench.root->setActions(std::move(state));
  EXPECT_TRUE(bench.fixture.pressKey(Qt::Key_Comma, Qt::ControlModifier));
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(bench.settings.journal.empty());
}

} // namespace
