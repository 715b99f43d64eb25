import QtQuick
import QtTest
import Orvanta

// LauncherStatusBar over a striped page, docked and floating: its fill, its size for an inset,
// the capture behind a floating bar, the window-shaped bottom corners and a failure toast. Pictures go to
// artefacts/qml/status_bar_*.png.
TestCase {
    id: testCase

    name: "StatusBar"
    when: windowShown
    visible: true
    width: 420
    height: 240

    Component {
        id: frameComponent
        Item {
            id: frame

            property alias bar: bar
            property int radius: 10
            property int inset: 2
            width: 400
            height: 200

            Item {
                id: page

                x: frame.inset
                y: frame.inset
                width: frame.width - 2 * frame.inset
                height: frame.height - 2 * frame.inset

                Repeater {
                    model: 10
                    Rectangle {
                        required property int index
                        y: index * 20
                        width: page.width
                        height: 20
                        color: index % 2 ? "#e04040" : "#40a0e0"
                    }
                }
            }

            LauncherStatusBar {
                id: bar

                anchors.bottom: parent.bottom
                width: frame.width
                height: implicitHeight
                backdrop: page
                windowRadius: frame.radius
                windowWidth: frame.width
                windowHeight: frame.height
                inset: frame.inset
            }
        }
    }

    function frame(props) {
        return createTemporaryObject(frameComponent, testCase, props ?? {});
    }

    function cleanup() {
        launcherFixture.clearToast();
        launcherFixture.setActions([]);
        verify(pixels.setTheme("orvanta-dark"));
        verify(configFixture.writeUserConfig("{}"));
    }

    // A failure toast at the left, and at the right only what is not read as its own: the
    // selected item's "Learn more" waits for the toast to go (status_bar_toast_*.png).
    function test_aFailureToastStandsWithoutTheItemsAction() {
        const f = frame({ width: 600 });
        launcherFixture.setActions(["Learn more", "Copy"], true);
        const primary = findChild(f.bar, "primaryButton");
        verify(pixels.grab(f.bar, "status_bar_toast_before"));
        launcherFixture.showToast("Failed to open settings", "The page did not open", 3);
        verify(!primary.visible);
        verify(pixels.grab(f.bar, "status_bar_toast_shown"));
        launcherFixture.clearToast();
        verify(primary.visible);
    }

    function test_fillFollowsTheStyle_data() {
        return [
            { tag: "docked", config: { floating_status_bar: false, opacity: 0.6 }, alpha: 0.6, blur: false },
            { tag: "docked, translucent theme colour", themeAlpha: 0.4, config: { floating_status_bar: false, opacity: 0.6 },
              alpha: 0.6, blur: false },
            { tag: "floating, translucent theme colour", themeAlpha: 0.4, config: { floating_status_bar: true, opacity: 1 },
              alpha: 0.78, blur: true },
            { tag: "docked opaque", config: { floating_status_bar: false, opacity: 1 }, alpha: 1, blur: false },
            { tag: "floating opaque", config: { floating_status_bar: true, opacity: 1 }, alpha: 0.78, blur: true },
            { tag: "floating translucent", config: { floating_status_bar: true, opacity: 0.5 }, alpha: 0.39, blur: true },
        ];
    }

    function test_fillFollowsTheStyle(data) {
        if (data.themeAlpha !== undefined) {
            verify(frameFixture.useTheme("status-bar-translucent", "[colors.main_window.footer]\n"
                                         + "background = { name = '#336699', opacity = " + data.themeAlpha + " }\n"));
            fuzzyCompare(Theme.statusBarBackground.a, data.themeAlpha, 0.01);
        }
        verify(configFixture.writeUserConfig(JSON.stringify({ launcher_window: data.config })));
        const f = frame();
        const background = findChild(f.bar, "background");
        // The theme's own alpha is replaced, not multiplied.
        fuzzyCompare(background.color.a, data.alpha, 0.01);
        const base = Theme.statusBarBackground;
        fuzzyCompare(background.color.r, base.r, 0.01);
        compare(findChild(f.bar, "blur").visible, data.blur);
        const capture = findChild(f.bar, "statusBarBackdrop");
        compare(capture.sourceItem !== null, data.blur);
    }

    function test_sizeAndCapture_data() {
        return [
            { tag: "inset 0", inset: 0, width: 400, height: 41, texture: [40, 11] },
            { tag: "inset 2", inset: 2, width: 400, height: 43, texture: [40, 11] },
            { tag: "zero width", inset: 1, width: 0, height: 42, texture: [1, 11] },
        ];
    }

    function test_sizeAndCapture(data) {
        const f = frame({ inset: data.inset, width: data.width });
        compare(f.bar.implicitHeight, data.height);
        compare(f.bar.height, data.height);
        const footer = findChild(f.bar, "footer");
        compare(footer.height, 40);
        // Right below the one-pixel divider.
        compare(footer.y, 1);
        compare(footer.x, data.inset);
        compare(footer.width, data.width - 2 * data.inset);
        compare(f.bar.popupAnchor, footer);
        const capture = findChild(f.bar, "statusBarBackdrop");
        compare(capture.textureSize.width, data.texture[0]);
        compare(capture.textureSize.height, data.texture[1]);
        // The band behind the bar, 64 px higher, in the page's coordinates.
        compare(capture.sourceRect.x, -data.inset);
        compare(capture.sourceRect.y, (200 - 2 * data.inset) - (data.height - data.inset) - 64);
        compare(capture.sourceRect.height, data.height + 64);
    }

    function test_bottomCornersFollowTheWindowRadius_data() {
        return [
            { tag: "docked radius 12", floating: false, radius: 12 },
            { tag: "docked square", floating: false, radius: 0 },
            { tag: "floating radius 12", floating: true, radius: 12 },
        ];
    }

    function test_bottomCornersFollowTheWindowRadius(data) {
        verify(configFixture.writeUserConfig(JSON.stringify({ launcher_window: { floating_status_bar: data.floating, opacity: 1 } })));
        const f = frame({ radius: data.radius });
        const name = "status_bar_" + (data.floating ? "floating" : "docked") + "_r" + data.radius;
        pixels.frame(f.bar);
        verify(pixels.grab(f.bar, name));
        const h = f.bar.height;
        // Bottom corners are cut by the radius; top corners never are.
        compare(pixels.pixel(name, 0, h - 1).a > 0.5, data.radius === 0);
        compare(pixels.pixel(name, f.bar.width - 1, h - 1).a > 0.5, data.radius === 0);
        verify(pixels.pixel(name, 0, 2).a > 0.5);
        verify(pixels.pixel(name, f.bar.width - 1, 2).a > 0.5);
    }

    function test_floatingBarShowsTheBlurredPage() {
        verify(configFixture.writeUserConfig(JSON.stringify({ launcher_window: { floating_status_bar: true, opacity: 1 } })));
        const floating = frame();
        pixels.frame(floating.bar);
        verify(pixels.grab(floating.bar, "status_bar_floating"));
        verify(configFixture.writeUserConfig(JSON.stringify({ launcher_window: { floating_status_bar: false, opacity: 1 } })));
        pixels.frame(floating.bar);
        verify(pixels.grab(floating.bar, "status_bar_docked"));
        // Red and blue stripes blurred together tint the floating bar; the docked one is plain.
        const a = pixels.pixel("status_bar_floating", 200, 20);
        const b = pixels.pixel("status_bar_docked", 200, 20);
        verify(Math.abs(a.r - b.r) + Math.abs(a.g - b.g) + Math.abs(a.b - b.b) > 0.05, a + " vs " + b);
        compare(b, Config.withAlpha(Theme.statusBarBackground, 1));
    }
}
