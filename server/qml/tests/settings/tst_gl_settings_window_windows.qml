import QtQuick
import QtTest
import Orvanta

// The settings window's Windows chrome on the simulated build of this process: Windows 11 22H2
// (the default) with the header band as the caption and the system's buttons in its right end,
// or, in its ".windows10" run, the ordinary title bar with an opaque background under the
// header strip. Pictures go to artefacts/qml/settings_band_<build>_<theme>.png.
TestCase {
    id: testCase

    name: "SettingsWindowWindows"
    when: windowShown

    readonly property bool extended: frameFixture.windowsBuild >= 22000

    function initTestCase() {
        verify(settingsFixture.prepare() !== null);
    }

    function cleanup() {
        if (settingsFixture.opened) {
            const closes = settingsFixture.closes;
            settingsFixture.opened.close();
            tryCompare(settingsFixture, "closes", closes + 1);
        }
        verify(pixels.setTheme("orvanta-dark"));
    }

    function test_band() {
        const w = settingsFixture.open();
        tryVerify(() => w.visible && w.contentItem.width === 980);
        compare(w.WindowsWindow.extendedTitlebarSupported, extended);
        const row = findChild(w.contentItem, "headerRow");
        const pageArea = findChild(w.contentItem, "pageArea");
        const fill = findChild(w.contentItem, "backgroundFill");
        if (extended) {
            tryVerify(() => w.titlebarRightInset > 0);
            compare(w.titlebarRightInset, w.WindowsWindow.captionButtonsRect.width);
            verify(w.flags & Qt.FramelessWindowHint);
            verify(!(w.flags & Qt.WindowCloseButtonHint));
            compare(w.WindowsWindow.titlebarHeight, 44);
            // The header keeps clear of the caption buttons; the corner is left to them.
            compare(row.anchors.rightMargin, 16 + w.titlebarRightInset);
            compare(fill.color.a, 0);
            verify(findChild(w.contentItem, "backgroundBelowHeader").visible);
            tryCompare(findChild(w.contentItem, "backgroundHeaderBand"), "width", w.width - w.titlebarRightInset);
            compare(pageArea.anchors.topMargin, 44);
            verify(pageArea.clip);
        } else {
            compare(w.titlebarRightInset, 0);
            verify(!(w.flags & Qt.FramelessWindowHint));
            verify(w.flags & Qt.WindowCloseButtonHint);
            compare(row.anchors.rightMargin, 16);
            compare(fill.color, Theme.background);
            compare(pageArea.anchors.topMargin, 0);
            // The page runs under the opaque strip.
            compare(findChild(w.contentItem, "pageLoader").y, 0);
        }
        compare(w.WindowsWindow.captionColor, Theme.background);
        compare(w.WindowsWindow.appearance, Theme.isDark ? "dark" : "light");
        compare(row.anchors.leftMargin, 16);

        settingsFixture.opened.currentPage = "advanced";
        for (const theme of ["orvanta-light", "orvanta-dark"]) {
            verify(pixels.setTheme(theme));
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, "settings_band_" + (extended ? "windows11" : "windows10") + "_"
                                                + theme.split("-")[1]));
        }

        // The Appearance page, whose rows differ between the two systems.
        settingsFixture.opened.currentPage = "appearance";
        for (const theme of ["orvanta-light", "orvanta-dark"]) {
            verify(pixels.setTheme(theme));
            tryVerify(() => findChild(w.contentItem, "windowGroup") !== null);
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, "settings_appearance_" + (extended ? "windows11" : "windows10") + "_"
                                                + theme.split("-")[1]));
        }
    }
}
