// The notification-area tray on the stand-in's shell: the icon it adds and adds again when the
// shell restarts, the menu it shows and what the user's choice in it raises.
#include "server/platform/windows/tray_service_windows.h"

#include "tests/support/log_capture.h"
#include "win32/clipboard_owner.h"
#include "win32/notify_icon.h"
#include "win32/simulated_desktop.h"
#include "win32/simulated_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using win32sim::SimulatedMenuItem;

namespace {

// WM_APP is 0x8000, so this is 0x8001, the value a later test expects in uCallbackMessage. The two
// must agree, or the events sent by iconEvent() would not be the ones the tray listens for.
constexpr UINT kCallbackMessage = WM_APP + 1;

class TrayServiceWindowsTest : public testing::Test {
protected:
  TrayServiceWindowsTest() { win32sim::SimulatedDesktop::instance().reset(); }
  // The trays are locals of the test bodies, so they are already destroyed when this runs. Their
  // own clean-up therefore still sees the desktop as the test left it, and the switches are put
  // back afterwards.
  ~TrayServiceWindowsTest() override {
    win32sim::setProgramIconsMissing(false);
    win32sim::resetWindowOwnership();
    win32sim::SimulatedDesktop::instance().reset();
  }

  // Takes the first window made, which is the tray's as long as a test creates no other window
  // before it. Null means that no window exists, which is how a later test sees that the tray has
  // removed its own.
  static HWND trayWindow() {
    const std::vector<HWND> made = win32sim::SimulatedWindows::instance().madeWindows();
    return made.empty() ? nullptr : made.front();
  }
  // The icon's callback message as the shell sends it with version 4: the event in the low word,
  // the icon id in the high word.
  static void iconEvent(UINT event) {
    // WM_CONTEXTMENU is 0x007B, so with icon id 1 the parameter becomes 0x1007B. The id is the uID
    // checked further down.
    win32sim::SimulatedWindows::instance().send(trayWindow(), kCallbackMessage, 0, LPARAM(event | (1u << 16)));
  }
  // Keeps just the message of each shell call, in order, so that a whole sequence of adds, version
  // settings and deletes can be compared at once.
  static std::vector<DWORD> callMessages() {
    std::vector<DWORD> messages;
    for (const win32sim::NotifyIconCall &call : win32sim::notifyIconCalls())
      messages.push_back(call.message);
    return messages;
  }

  // Every signal of the tray, as text.
  std::vector<std::string> raised;
  // Call this before sending events, since earlier signals are not recorded. The lambdas write
  // into the fixture, which outlives the tray, and the connections end with the tray. Arguments
  // are appended to the name, so an empty tab shows up as "settings " with its trailing space.
  void record(TrayService &tray) {
    QObject::connect(&tray, &TrayService::toggleRequested, [this] { raised.push_back("toggle"); });
    QObject::connect(&tray, &TrayService::openSettingsRequested,
                     [this](const QString &tab) { raised.push_back("settings " + tab.toStdString()); });
    QObject::connect(&tray, &TrayService::checkForUpdatesRequested, [this] { raised.push_back("updates"); });
    QObject::connect(&tray, &TrayService::openLinkRequested,
                     [this](TrayService::Link link) { raised.push_back("link " + std::to_string(int(link))); });
    QObject::connect(&tray, &TrayService::quitRequested, [this] { raised.push_back("quit"); });
  }
};

// The arguments are in reading order, but the aggregate starts with the flags, so they are
// rearranged here.
SimulatedMenuItem item(UINT_PTR id, const char16_t *text, UINT flags = MF_STRING) { return {flags, id, text}; }
const SimulatedMenuItem kSeparator{MF_SEPARATOR, 0, u""};

TEST_F(TrayServiceWindowsTest, TheMenuListsItsEntriesInOrderWithTheirCommands) {
  TrayServiceWindows tray;
  tray.setVersion(u"1.4.0 [c0ffee]"_s);
  tray.setUpdatesEnabled(true);
  tray.setAvailableUpdate(u"2.0"_s);
  tray.show();
  // The position is set before the event because the menu opens wherever the cursor is at that
  // moment.
  win32sim::setCursorPosition(POINT{1850, 1070});
  iconEvent(WM_CONTEXTMENU);

  std::vector<win32sim::ShownMenu> shown = win32sim::shownMenus();
  ASSERT_EQ(shown.size(), 1u);
  // The ids do not follow the order on screen: Quit is 5 but stands last, after 6 to 8. The greyed
  // version line and the separators have id 0, the same number the menu call returns when nothing
  // is chosen, so 0 cannot be used for a command.
  EXPECT_EQ(shown[0].items, (std::vector<SimulatedMenuItem>{
                                item(1, u"Toggle Orvanta"), item(0, u"Orvanta 1.4.0 [c0ffee]", MF_STRING | MF_GRAYED),
                                kSeparator, item(2, u"About Orvanta"), item(3, u"Update Available: 2.0"),
                                item(4, u"Settings\u2026"), kSeparator, item(6, u"Sponsor Orvanta"),
                                item(7, u"Join the Discord"), item(8, u"Follow on X"), kSeparator,
                                item(5, u"Quit Orvanta")}));
  // At the cursor, owned by the hidden window, which takes the foreground so that a click
  // elsewhere closes the menu.
  EXPECT_EQ(shown[0].flags, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON);
  EXPECT_EQ(shown[0].position.x, 1850);
  EXPECT_EQ(shown[0].position.y, 1070);
  EXPECT_EQ(shown[0].owner, trayWindow());
  EXPECT_EQ(GetForegroundWindow(), trayWindow());
  // Posting WM_NULL after a notification-area menu is the customary Windows step that lets the
  // menu close properly and open again next time. This is a reference into the simulated window,
  // so it is checked before more menus are opened.
  const auto &posted = win32sim::SimulatedWindows::instance().window(trayWindow()).posted;
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_NULL);

  // The setters count from the next opening: no known update, then no update entry at all.
  tray.setAvailableUpdate({});
  iconEvent(WM_CONTEXTMENU);
  tray.setUpdatesEnabled(false);
  tray.setVersion({});
  iconEvent(WM_CONTEXTMENU);
  // The list of shown menus grows with each opening and was copied earlier, so it is fetched
  // again. Index 1 is the opening without a known update, index 2 the one with updates disabled
  // and no version.
  shown = win32sim::shownMenus();
  ASSERT_EQ(shown.size(), 3u);
  // Separators count as items: toggle, version, separator and About take indexes 0 to 3, so the
  // update entry is at 4.
  EXPECT_EQ(shown[1].items[4], item(3, u"Check for Updates\u2026"));
  EXPECT_EQ(shown[2].items[1], item(0, u"Orvanta", MF_STRING | MF_GRAYED));
  // The full menu has 12 items including three separators; dropping the update entry leaves 11.
  EXPECT_EQ(shown[2].items.size(), 11u);
  EXPECT_TRUE(std::ranges::none_of(shown[2].items, [](const SimulatedMenuItem &entry) { return entry.id == 3; }));
}

TEST_F(TrayServiceWindowsTest, EachChoiceRaisesItsSignalAndDismissingNothing) {
  TrayServiceWindows tray;
  // Updates are enabled so that the menu contains entry 3 when the loop chooses it.
  tray.setUpdatesEnabled(true);
  record(tray);
  // Nine choices give eight signals, because the final 0 stands for a dismissed menu. The expected
  // list follows this order: 2 and 4 both open the settings, with and without a tab, and 6, 7 and
  // 8 become links 0, 1 and 2.
  for (const UINT_PTR choice : {1, 2, 3, 4, 5, 6, 7, 8, 0}) {
    win32sim::setMenuChoice(choice);
    iconEvent(WM_CONTEXTMENU);
  }
  EXPECT_EQ(raised, (std::vector<std::string>{"toggle", "settings about", "updates", "settings ", "quit", "link 0",
                                              "link 1", "link 2"}));
}

TEST_F(TrayServiceWindowsTest, ALeftClickTogglesAndOtherEventsDoNothing) {
  TrayServiceWindows tray;
  record(tray);
  // One click reaches the window both as NIN_SELECT and as a button release. Acting on both would
  // toggle twice and leave the launcher as it was, so a single "toggle" is expected.
  iconEvent(NIN_SELECT);
  iconEvent(0x0202); // WM_LBUTTONUP, which version 4 sends besides
  iconEvent(0x0200); // WM_MOUSEMOVE
  EXPECT_EQ(raised, (std::vector<std::string>{"toggle"}));
  EXPECT_TRUE(win32sim::shownMenus().empty());
}

TEST_F(TrayServiceWindowsTest, TheIconComesBackWhenTheShellRestartsOnlyWhileShown) {
  TrayServiceWindows tray;
  EXPECT_TRUE(win32sim::notifyIconCalls().empty()) << "hidden until shown";
  tray.show();
  tray.show();
  std::vector<NOTIFYICONDATAW> icons = win32sim::notifyIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].hWnd, trayWindow());
  EXPECT_EQ(icons[0].uID, 1u);
  // 0xA7 combines NIF_MESSAGE (0x01), NIF_ICON (0x02), NIF_TIP (0x04), NIF_GUID (0x20) and
  // NIF_SHOWTIP (0x80). Under version 4 the standard tooltip needs that last flag.
  EXPECT_EQ(icons[0].uFlags, 0xA7u);
  EXPECT_EQ(icons[0].uCallbackMessage, 0x8001u);
  EXPECT_EQ(icons[0].uVersion, NOTIFYICON_VERSION_4);
  EXPECT_EQ(std::u16string(icons[0].szTip), u"Orvanta");
  EXPECT_NE(icons[0].hIcon, nullptr);
  const GUID guid = icons[0].guidItem;
  // Two calls to show() lead to one add, followed by the version setting. The version has to come
  // after the add, because it applies to an icon the shell already has.
  EXPECT_EQ(callMessages(), (std::vector<DWORD>{NIM_ADD, NIM_SETVERSION}));

  win32sim::restartExplorer();
  icons = win32sim::notifyIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].guidItem, guid) << "the same icon from run to run";

  tray.hide();
  tray.hide();
  EXPECT_TRUE(win32sim::notifyIcons().empty());
  win32sim::restartExplorer();
  EXPECT_TRUE(win32sim::notifyIcons().empty());
  // The whole history: the first show and the first restart each add the icon and set its version,
  // and the first hide deletes it. The repeated show, the repeated hide and the restart while
  // hidden leave no trace.
  EXPECT_EQ(callMessages(), (std::vector<DWORD>{NIM_ADD, NIM_SETVERSION, NIM_ADD, NIM_SETVERSION, NIM_DELETE}));
}

TEST_F(TrayServiceWindowsTest, AFailedAddIsMadeGoodWhenTheShellComesBack) {
  testsupport::LogCapture log;
  TrayServiceWindows tray;
  // The failure is switched on before show(), so the very first add is refused, yet the wish to be
  // shown has to survive for the restart below.
  win32sim::setNotifyIconFails(true);
  tray.show();
  EXPECT_TRUE(win32sim::notifyIcons().empty());
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("TrayServiceWindows: failed to add tray icon: 0x")) << warnings[0];

  win32sim::setNotifyIconFails(false);
  win32sim::restartExplorer();
  EXPECT_EQ(win32sim::notifyIcons().size(), 1u);
}

TEST_F(TrayServiceWindowsTest, WithoutItsIconTheTrayOnlyRemembersThatItIsWanted) {
  testsupport::LogCapture log;
  // Must precede the tray, which loads its icon while being constructed: the warning is expected
  // before show() is called.
  win32sim::setProgramIconsMissing(true);
  TrayServiceWindows tray;
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("TrayServiceWindows: failed to load tray icon: 0x")) << warnings[0];
  tray.show();
  win32sim::restartExplorer();
  // The full call list is checked rather than the icons, so even a failed attempt to add would be
  // noticed.
  EXPECT_TRUE(win32sim::notifyIconCalls().empty());
}

TEST_F(TrayServiceWindowsTest, GoingAwayRemovesTheIconAndTheWindowButKeepsTheClass) {
  {
    TrayServiceWindows tray;
    tray.show();
    // Makes the null check after the scope meaningful, by proving that there was a window to
    // remove.
    ASSERT_NE(trayWindow(), nullptr);
  }
  EXPECT_TRUE(win32sim::notifyIcons().empty());
  EXPECT_EQ(trayWindow(), nullptr);
  // A second tray finds the class registered and works all the same.
  testsupport::LogCapture log;
  TrayServiceWindows again;
  again.show();
  EXPECT_EQ(win32sim::notifyIcons().size(), 1u);
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

} // namespace
