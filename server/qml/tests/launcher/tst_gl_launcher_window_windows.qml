import QtQuick
import QtTest
import Orvanta

// LauncherWindowWindows on the simulated Windows build of this process: Windows 11 22H2 (the
// default) or, in its ".windows10" run, Windows 10. With acrylic the system draws corners and
// border, so the window takes the native radius, keeps no outer-border room and asks for the
// backdrop; on Windows 10 the window draws its own rounding and the frame is left alone. What
// the window manager was told is read back from the stand-in. Pictures go to
// artefacts/qml/window_windows_<build>.png and window_windows_<build>_compact.png.
TestCase {
    id: testCase

    name: "LauncherWindowWindows"
    when: windowShown

    readonly property bool acrylic: frameFixture.acrylic

    Component {
        id: windowComponent
        LauncherWindowWindows {}
    }

    function launcherWindow(config) {
        verify(configFixture.writeUserConfig(JSON.stringify({ launcher_window: config ?? {} })));
        const w = createTemporaryObject(windowComponent, testCase);
        w.visible = true;
        tryVerify(() => w.visible && findChild(w.contentItem, "pageColumn").width > 0);
        return w;
    }

    function initTestCase() {
        launcherFixture.ensureRoot();
        // The process runs on the build it was started for.
        compare(acrylic, frameFixture.windowsBuild >= 22621);
    }

    function cleanup() {
        verify(pixels.setTheme("orvanta-dark"));
        verify(configFixture.writeUserConfig("{}"));
    }

    function test_cornersFollowTheSystem() {
        const w = launcherWindow({ rounding: 14 });
        compare(w.WindowsWindow.acrylicSupported, acrylic);
        // With acrylic the system's own corners; before 22H2 the configured rounding.
        compare(w.cornerRadius, acrylic ? 8 : 14);
        compare(w.cornerRadius, acrylic ? w.WindowsWindow.nativeCornerRadius : Config.borderRounding);
        compare(findChild(w.contentItem, "background").radius, w.cornerRadius);
        // The status bar's bottom corners follow the window's.
        compare(findChild(w.contentItem, "statusBarSlot").item.windowRadius, w.cornerRadius);
        verify(w.flags & Qt.Tool);
        verify(w.flags & Qt.FramelessWindowHint);
        verify(w.flags & Qt.WindowStaysOnTopHint);
    }

    function test_contentInset_data() {
        return [
            { tag: "theme with an outer border", outerAlpha: 0.5, outer: acrylic ? 0 : 1, inset: acrylic ? 1 : 2 },
            { tag: "transparent outer border", outerAlpha: 0, outer: 0, inset: 1 },
        ];
    }

    function test_contentInset(data) {
        verify(frameFixture.useTheme("frame-outer-" + (data.outerAlpha > 0 ? "shown" : "clear"),
                                     "[colors.main_window]\nouter_border = { name = '#000000', opacity = "
                                     + data.outerAlpha + " }\n"));
        compare(Theme.mainWindowOuterBorder.a > 0, data.outerAlpha > 0);
        const w = launcherWindow({ client_side_decorations: { border_width: 1 } });
        compare(w.appearance.outerBorderWidth, data.outer);
        compare(w.appearance.contentInset, data.inset);
        const column = findChild(w.contentItem, "pageColumn");
        tryCompare(column, "x", data.inset);
        compare(column.width, 770 - 2 * data.inset);
        compare(findChild(w.contentItem, "headerSlot").y, data.inset);
    }

    function test_frameWritten_data() {
        return [
            { tag: "blur", blur: true, backdrop: "transient" },
            { tag: "no blur", blur: false, backdrop: "none" },
        ];
    }

    function test_frameWritten(data) {
        const w = launcherWindow({ blur: { enabled: data.blur } });
        compare(w.WindowsWindow.enabled, true);
        compare(w.WindowsWindow.blurEnabled, data.blur && acrylic);
        const frame = frameFixture.frameOf(w);
        if (!acrylic) {
            // Windows 10 has no backdrop to offer: the frame is not touched at all.
            compare(Object.keys(frame).length, 0, JSON.stringify(frame));
            return;
        }
        compare(frame.backdrop, data.backdrop);
        compare(frame.corners, "round");
        compare(frame.borderColor, Theme.mainWindowBorder.toString().slice(0, 7));
        compare(frame.dark, Theme.isDark);
        verify(frame.glass);
        // A theme change reaches the window manager at once.
        verify(pixels.setTheme("orvanta-light"));
        tryCompare(frameFixture.frameOf(w), "dark", false);
        compare(frameFixture.frameOf(w).borderColor, Theme.mainWindowBorder.toString().slice(0, 7));
    }

    function test_compactWindowShrinksToTheBand() {
        const w = launcherWindow({ compact_mode: { enabled: true }, client_side_decorations: { border_width: 1 } });
        const inset = w.appearance.contentInset;
        compare(inset, acrylic ? 1 : 2);
        Launcher.search.forwardText("");
        tryVerify(() => Launcher.compact.active);
        compare(w._contentH, 60 + 2 * inset);
        tryCompare(w, "height", 60 + 2 * inset);
        compare(w.maximumHeight, 60 + 2 * inset);
        // Placement keeps the full height.
        compare(w.expandedHeight, 480);
        pixels.frame(w.contentItem);
        const name = "window_windows_" + frameFixture.windowsBuild + "_compact";
        verify(pixels.grab(w.contentItem, name));
        compare(pixels.width(name), 770);
        verify(configFixture.writeUserConfig(JSON.stringify({ launcher_window: { compact_mode: { enabled: false } } })));
        tryVerify(() => !Launcher.compact.active);
        tryCompare(w, "height", 480);
    }

    function test_picture() {
        const w = launcherWindow({ rounding: 14, client_side_decorations: { border_width: 1 } });
        const content = findChild(w.contentItem, "content");
        pixels.frame(w.contentItem);
        const name = "window_windows_" + frameFixture.windowsBuild;
        verify(pixels.grab(content, name));
        // The corner lies outside the rounded background: only the system's corner radius cuts it.
        verify(pixels.pixel(name, 0, 0).a < 0.1);
        verify(pixels.pixel(name, 385, 240).a > 0.5);
    }
}
