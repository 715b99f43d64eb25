import QtQuick
import QtTest
import Orvanta

// The chat window's Windows chrome on the simulated build of this process: Windows 11 22H2 (the
// default), where the header band is the title bar with the system's caption buttons at its
// right end, or, in the ".windows10" run, Windows 10 with the ordinary title bar. What the window
// manager was told is read back from the stand-in. Picture: artefacts/qml/chat_window_band_<build>.png.
TestCase {
    id: testCase

    name: "ChatWindowChrome"
    when: windowShown

    readonly property bool windows11: frameFixture.windowsBuild >= 22000

    property var w: null

    function openWindow() {
        w = chatWindows.open();
        verify(w, "the chat window loaded");
        tryVerify(() => w.visible && w.conversation.item !== null, 5000);
        tryVerify(() => w.active, 5000);
        return w;
    }

    function cleanup() {
        chatWindows.close();
        w = null;
        verify(pixels.setTheme("orvanta-dark"));
    }

    function test_flags() {
        openWindow();
        compare(w.WindowsWindow.extendedTitlebarSupported, windows11);
        compare(!!(w.flags & Qt.FramelessWindowHint), windows11);
        compare(!!(w.flags & Qt.WindowTitleHint), !windows11);
        compare(!!(w.flags & Qt.WindowCloseButtonHint), !windows11);
        verify(w.flags & Qt.WindowMinimizeButtonHint);
        verify(w.flags & Qt.WindowMaximizeButtonHint);
        verify(w.WindowsWindow.enabled);
        verify(w.WindowsWindow.decorated);
        compare(w.WindowsWindow.titlebarHeight, 44);
        verify(!w.WindowsWindow.captionTitleVisible);
        // The Windows form is opaque and its header is plain.
        verify(!w.translucentSidebar);
        verify(!w.frostedHeader);
        compare(w.headerBackdrop.sourceItem, null);
        verify(!w.nativeChrome);
    }

    function test_captionButtonsInset() {
        openWindow();
        chatWindows.setCaptionButtons(w, 138);
        const inset = windows11 ? 138 : 0;
        tryCompare(w, "titlebarRightInset", inset);
        compare(findChild(w.contentItem, "headerBackground").width, w.width - inset);
        compare(w.headerBackdrop.width, w.toolbar.width - inset);
        // The divider runs under the buttons; the row ends 16 before them.
        compare(findChild(w.contentItem, "headerDivider").width, w.toolbar.width);
        compare(findChild(w.contentItem, "headerRow").anchors.rightMargin, 16 + inset);
        compare(findChild(w.contentItem, "contentBackground").anchors.topMargin, windows11 ? 44 : 0);
        compare(w.conversation.clip, windows11);
        verify(pixels.grab(w.contentItem, "chat_window_band_" + frameFixture.windowsBuild));
    }

    function test_appearanceFollowsTheTheme() {
        openWindow();
        tryVerify(() => frameFixture.frameOf(w).dark === true);
        compare(w.WindowsWindow.appearance, "dark");
        compare(w.WindowsWindow.captionColor, w.headerBackdrop.color);
        const dark = String(w.WindowsWindow.captionColor);

        verify(pixels.setTheme("orvanta-light"));
        compare(w.WindowsWindow.appearance, "light");
        tryVerify(() => frameFixture.frameOf(w).dark === false);
        compare(w.WindowsWindow.captionColor, w.headerBackdrop.color);
        verify(String(w.WindowsWindow.captionColor) !== dark);
        compare(w.WindowsWindow.captionColor, Qt.tint(Theme.background, Config.withAlpha(Theme.foreground, 0.025)));
    }

    function test_titlebarControls() {
        openWindow();
        const controls = w.titlebarControls;
        compare(controls.length, 5);
        compare(controls[0], w.sidebar.titlebarControls);
        compare(controls[1], w.showSidebarButton);
        compare(controls[2], w.titleEditor);
        compare(controls[3], w.newChatButton);
        compare(controls[4], w.moreButton);
    }
}
