import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// The popover, its background and row highlight, and the tool tip: the corner radius, native
// and in-scene kinds per surface, the frosted surface only over a launcher window's popup
// backdrop with its capture clamped to it, the row highlight's alphas, the tool tip's delay, and
// a sheet of a frosted popover and the same popover in a plain window, light and dark
// (artefacts/qml/popover_frosted_light.png, popover_plain_light.png and the dark pair).
TestCase {
    id: testCase

    name: "Popover"
    when: windowShown
    visible: true
    width: 400
    height: 300

    function cleanup() {
        configFixture.setAcrylic(true);
        verify(configFixture.writeUserConfig("{}"));
    }

    Component {
        id: popoverComponent
        VelmPopover {
            width: 100
            height: 80
            Text { text: "Pop"; color: Theme.foreground }
        }
    }
    Component {
        id: backdropWindowComponent
        LauncherWindowBase {
            id: window
            width: 300
            height: 200
            visible: true
            popupBackdrop: backdrop
            property alias backdrop: backdrop
            Rectangle {
                id: backdrop
                width: 300
                height: 200
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#e0603a" }
                    GradientStop { position: 0.5; color: "#3a8fe0" }
                    GradientStop { position: 1; color: "#3ae07a" }
                }
                Text { x: 20; y: 20; text: "Page content"; font.pixelSize: 28; color: "white" }
            }
        }
    }
    Component {
        id: plainLauncherWindowComponent
        LauncherWindowBase { width: 300; height: 200; visible: true }
    }
    Component {
        id: plainWindowComponent
        // The same page in a window that is not a launcher window.
        Window {
            width: 300
            height: 200
            visible: true
            Rectangle {
                width: 300
                height: 200
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#e0603a" }
                    GradientStop { position: 0.5; color: "#3a8fe0" }
                    GradientStop { position: 1; color: "#3ae07a" }
                }
                Text { x: 20; y: 20; text: "Page content"; font.pixelSize: 28; color: "white" }
            }
        }
    }

    function sameColor(got, want, what) {
        const g = Qt.color(got), w = Qt.color(want);
        if (Math.abs(g.r - w.r) > 0.002 || Math.abs(g.g - w.g) > 0.002 || Math.abs(g.b - w.b) > 0.002
                || Math.abs(g.a - w.a) > 0.002)
            fail(`${what}: got ${g}, want ${w}`);
    }

    function layerOf(background, name) {
        for (const child of background.children) {
            if (child.objectName === name)
                return child;
        }
        fail("no layer " + name);
    }

    function fillOf(popup) {
        return layerOf(popup.background, "fill");
    }

    function test_cornerRadius_data() {
        return [
            { tag: "20 is capped at 15", rounding: 20, radius: 15 },
            { tag: "8 stays 8", rounding: 8, radius: 8 },
            { tag: "15 stays 15", rounding: 15, radius: 15 },
        ];
    }

    function test_cornerRadius(data) {
        configFixture.setAcrylic(false);
        verify(configFixture.writeUserConfig(`{"launcher_window": {"rounding": ${data.rounding}}}`));
        compare(Config.borderRounding, data.rounding);
        const p = createTemporaryObject(popoverComponent, testCase);
        compare(p.background.cornerRadius, data.radius);
        compare(fillOf(p).radius, data.radius);
        compare(p.popupMaterial._radius, data.radius);
    }

    function test_kindPerSurface_data() {
        return [
            { tag: "popover", surface: "popover", native: false },
            { tag: "menu", surface: "menu", native: true },
            { tag: "Menu is another surface", surface: "Menu", native: false },
            { tag: "dialog", surface: "dialog", native: false },
        ];
    }

    function test_kindPerSurface(data) {
        const p = createTemporaryObject(popoverComponent, testCase, { surface: data.surface });
        compare(p.nativeWindow, data.native);
        compare(p.isNativeWindow, data.native);
        const fill = fillOf(p);
        if (data.native) {
            // Windows draws no client-side decorations: square, borderless, at the popup opacity.
            compare(p.background.cornerRadius, 0);
            compare(fill.border.width, 0);
            fuzzyCompare(fill.color.a, Config.popupOpacity, 0.005);
            compare(p.enter, null);
            compare(p.exit, null);
        } else {
            compare(p.background.cornerRadius, 8);
            compare(fill.border.width, 1);
            fuzzyCompare(fill.color.a, 1, 0.005);
            compare(p.enter, p._itemEnter);
            compare(p.exit, p._itemExit);
        }
        verify(!p.hasNativeAnimation);
        verify(!p.background.frosted);
        p.itemAnimationEnabled = false;
        compare(p.enter, null);
        compare(p.exit, null);
        // Without transitions it opens and closes at once.
        p.open();
        verify(p.opened);
        p.close();
        verify(!p.visible);
    }

    function test_frostedOnlyOverAPopupBackdrop() {
        const launcher = createTemporaryObject(backdropWindowComponent, testCase);
        const frostedPopover = createTemporaryObject(popoverComponent, launcher.contentItem, { x: 20, y: 30 });
        const bg = frostedPopover.background;
        // A closed in-scene popup is in no window yet.
        verify(!bg.frosted);
        frostedPopover.open();
        tryVerify(() => frostedPopover.opened);
        compare(bg.backdrop, launcher.backdrop);
        verify(bg.frosted);
        const fill = fillOf(frostedPopover);
        fuzzyCompare(fill.color.a, 0.85, 0.005);
        fuzzyCompare(fill.border.color.a, 1, 0.005);
        compare(fill.border.width, 1);
        frostedPopover.frostedOpacity = 0.7;
        fuzzyCompare(fill.color.a, 0.7, 0.005);
        fuzzyCompare(fill.border.color.a, 1, 0.005);

        // An open popover captures its backdrop, a closed one nothing.
        const capture = layerOf(bg, "capture");
        compare(capture.sourceItem, launcher.backdrop);
        frostedPopover.close();
        tryVerify(() => !frostedPopover.visible);
        compare(capture.sourceItem, null);

        // A launcher window without a backdrop, and any other window: the plain fill.
        for (const host of [createTemporaryObject(plainLauncherWindowComponent, testCase).contentItem, testCase]) {
            const p = createTemporaryObject(popoverComponent, host, { itemAnimationEnabled: false });
            p.open();
            verify(p.opened);
            verify(!p.background.frosted);
            compare(p.background.backdrop, null);
            fuzzyCompare(fillOf(p).color.a, 1, 0.005);
            compare(p.background._captureRect, Qt.rect(0, 0, 1, 1));
        }
    }

    function test_captureIsClampedToTheBackdrop_data() {
        return [
            { tag: "inside", x: 120, y: 60, rect: Qt.rect(24, 0, 276, 200) },
            { tag: "top left", x: 20, y: 10, rect: Qt.rect(0, 0, 216, 186) },
            { tag: "past the bottom right", x: 250, y: 150, rect: Qt.rect(154, 54, 146, 146) },
            { tag: "wholly outside", x: 400, y: 60, rect: Qt.rect(304, 0, 1, 200) },
        ];
    }

    function test_captureIsClampedToTheBackdrop(data) {
        const launcher = createTemporaryObject(backdropWindowComponent, testCase);
        // Opened elsewhere, then moved: the capture follows the popover.
        const p = createTemporaryObject(popoverComponent, launcher.contentItem, { x: 0, y: 0, itemAnimationEnabled: false });
        p.open();
        verify(p.opened);
        p.x = data.x;
        p.y = data.y;
        const bg = p.background;
        compare(bg._origin, Qt.point(data.x, data.y));
        compare(bg._captureRect, data.rect);
        const capture = layerOf(bg, "capture");
        compare(capture.textureSize, Qt.size(Math.max(1, Math.round(data.rect.width / 16)),
                                             Math.max(1, Math.round(data.rect.height / 16))));
        // The blurred copy sits over the same part of the backdrop.
        const blurred = layerOf(bg, "blurred");
        compare(blurred.x, data.rect.x - data.x);
        compare(blurred.y, data.rect.y - data.y);
    }

    Component {
        id: rowComponent
        PopupItemBackground { width: 120; height: 30; radius: 8 }
    }
    Component {
        id: styleComponent
        PopupMaterialStyle {
            selectedText: "#00ff00"
            itemBackgroundComponent: Rectangle { objectName: "styled" }
        }
    }

    function test_rowHighlight_data() {
        const sel = Theme.listItemSelectionBg, hov = Theme.listItemHoverBg, pop = Theme.popoverBackground;
        return [
            { tag: "idle in-scene is invisible", native: false, fill: Qt.rgba(pop.r, pop.g, pop.b, 0), back: 0 },
            { tag: "hovered", native: false, hovered: true, fill: Qt.rgba(hov.r, hov.g, hov.b, 0.9065), back: 0 },
            { tag: "selected", native: false, selected: true, fill: Qt.rgba(sel.r, sel.g, sel.b, 0.9065), back: 0 },
            { tag: "selected wins over hovered", native: false, hovered: true, selected: true, fill: Qt.rgba(sel.r, sel.g, sel.b, 0.9065), back: 0 },
            { tag: "idle native", native: true, fill: Qt.rgba(pop.r, pop.g, pop.b, 0.9), back: 0.9 },
        ];
    }

    function test_rowHighlight(data) {
        // The launcher window's defaults on a system with acrylic: the "blur" material.
        compare(Config.windowMaterial, "blur");
        const row = createTemporaryObject(rowComponent, testCase, {
            nativeWindow: data.native, hovered: !!data.hovered, selected: !!data.selected });
        const rect = row.item;
        verify(rect instanceof SourceBlendRect);
        compare(rect.radius, 8);
        sameColor(rect.color, data.fill, "fill");
        fuzzyCompare(rect.backgroundColor.a, data.back, 0.005);
        sameColor(row.selectedText, Theme.listItemSelectionFg, "selected text");
    }

    function test_rowStyleAppliesOnlyInANativeWindow() {
        const style = createTemporaryObject(styleComponent, testCase);
        const row = createTemporaryObject(rowComponent, testCase, { style: style });
        verify(row.item instanceof SourceBlendRect);
        sameColor(row.selectedText, Theme.listItemSelectionFg, "in-scene");
        row.nativeWindow = true;
        compare(row.item.objectName, "styled");
        sameColor(row.selectedText, "#00ff00", "native");
        style.itemBackgroundComponent = null;
        verify(row.item instanceof SourceBlendRect);
    }

    function test_popupMaterialUsesTheDefaultStyleOnWindows() {
        const p = createTemporaryObject(popoverComponent, testCase);
        const m = p.popupMaterial;
        compare(m.macImpl, null);
        compare(m.style.backgroundComponent, null);
        compare(m.style.itemBackgroundComponent, null);
        sameColor(m.style.selectedText, Theme.listItemSelectionFg, "selected text");
        // The test window is not a popup window: no material is asked for.
        verify(!m._nativeWindow);
        verify(!m.WindowMaterial.enabled);
    }

    Component {
        id: toolTipComponent
        Item {
            property alias tip: tip
            width: 60
            height: 20
            VelmToolTip { id: tip; text: "Explains" }
        }
    }

    function test_toolTip() {
        const holder = createTemporaryObject(toolTipComponent, testCase, { x: 100, y: 100 });
        const tip = holder.tip;
        compare(tip.delay, 500);
        compare(tip.popupType, Popup.Item);
        compare(tip.contentItem.textFormat, Text.PlainText);
        // It wraps only where the window leaves it less room than its text.
        compare(tip.contentItem.wrapMode, Text.Wrap);
        verify(!tip.background.frosted);
        compare(tip.background.cornerRadius, 8);
        fuzzyCompare(fillOf(tip).color.a, 1, 0.005);

        // Shown and hidden within the delay: it never opens. A second tool tip shown just after
        // marks when the first one's delay would have run out.
        const witness = createTemporaryObject(toolTipComponent, testCase, { x: 100, y: 200 });
        tip.visible = true;
        tip.visible = false;
        witness.tip.visible = true;
        verify(!witness.tip.opened);
        tryVerify(() => witness.tip.opened);
        verify(!tip.opened && !tip.visible);

        // Left visible, it opens; long lines stay one line each.
        tip.text = "A rather long explanation that is not wrapped\nand a second line";
        tip.visible = true;
        tryVerify(() => tip.opened);
        compare(tip.contentItem.lineCount, 2);
        tip.visible = false;
        tryVerify(() => !tip.visible);
    }

    function test_sheet() {
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const hosts = [["frosted", createTemporaryObject(backdropWindowComponent, testCase)],
                           ["plain", createTemporaryObject(plainWindowComponent, testCase)]];
            for (const [kind, window] of hosts) {
                const p = createTemporaryObject(popoverComponent, window.contentItem,
                                                { x: 130, y: 40, width: 150, height: 110, itemAnimationEnabled: false });
                p.open();
                verify(p.opened);
                tryVerify(() => p.background.frosted === (kind === "frosted"));
                pixels.frame(window.contentItem);
                verify(pixels.grab(window.contentItem, `popover_${kind}_${theme}`));
                p.close();
            }
        }
        verify(pixels.setTheme("orvanta-dark"));
    }
}
