import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// VelmButton, VelmIconButton and the busy indicators: colours per variant and state, sizes,
// keyboard activation, the spinner that stops with a hidden ancestor, and a sheet of every
// variant plain, hovered and focused in the light and the dark theme
// (artefacts/qml/buttons_light.png, buttons_dark.png).
TestCase {
    id: testCase

    name: "Buttons"
    when: windowShown
    visible: true
    width: 620
    height: 360

    Component {
        id: buttonComponent
        VelmButton {}
    }
    Component {
        id: iconButtonComponent
        VelmIconButton { iconSource: Img.icon(BuiltinIcon.Trash) }
    }
    Component {
        id: hiddenSpinner
        Item {
            property alias spinner: spinner
            visible: false
            VelmSpinner { id: spinner }
        }
    }
    Component {
        id: dotsComponent
        PulsingDots {}
    }

    function button(props) {
        const b = createTemporaryObject(buttonComponent, testCase, props);
        verify(b);
        return b;
    }

    function sameColor(got, want, what) {
        const g = Qt.color(got), w = Qt.color(want);
        if (Math.abs(g.r - w.r) > 0.002 || Math.abs(g.g - w.g) > 0.002 || Math.abs(g.b - w.b) > 0.002
                || Math.abs(g.a - w.a) > 0.002)
            fail(`${what}: got ${g}, want ${w}`);
    }

    function test_fillPerVariantAndState_data() {
        const fg = Theme.foreground;
        return [
            { tag: "primary", variant: "primary", normal: Theme.buttonPrimaryBg, raised: Theme.buttonPrimaryHoverBg },
            { tag: "secondary", variant: "secondary", normal: Config.withAlpha(fg, 0.07), raised: Config.withAlpha(fg, 0.12) },
            { tag: "accent", variant: "accent", normal: Theme.accent, raised: Qt.lighter(Theme.accent, 1.08) },
            { tag: "ghost", variant: "ghost", normal: "transparent", raised: Config.withAlpha(fg, 0.08) },
            { tag: "unknown draws as ghost", variant: "fancy", normal: "transparent", raised: Config.withAlpha(fg, 0.08) },
        ];
    }

    function test_fillPerVariantAndState(data) {
        const b = button({ variant: data.variant, text: "OK" });
        sameColor(b.color, data.normal, "normal");
        b.showFocus = true;
        sameColor(b.color, data.raised, "focused");
        b.showFocus = false;
        mouseMove(b, 10, 10);
        verify(b.hovered);
        sameColor(b.color, data.raised, "hovered");
        mouseMove(testCase, 600, 350);
    }

    function test_tintedFollowsItsForeground() {
        const b = button({ variant: "tinted", text: "OK", foreground: "#ff0000" });
        sameColor(b.color, Qt.rgba(1, 0, 0, 0.14), "normal");
        b.showFocus = true;
        sameColor(b.color, Qt.rgba(1, 0, 0, 0.24), "raised");
        // Its focus border ignores the window opacity.
        sameColor(b.border.color, Qt.rgba(1, 0, 0, 0.6), "focus border");
    }

    function test_border_data() {
        const wo = Config.windowOpacity;
        return [
            { tag: "plain", variant: "ghost", bordered: false, focus: false, width: 0, color: "transparent" },
            { tag: "bordered ghost", variant: "ghost", bordered: true, focus: false, width: 1, color: Config.withAlpha(Theme.divider, wo) },
            { tag: "bordered unknown", variant: "fancy", bordered: true, focus: false, width: 1, color: Config.withAlpha(Theme.divider, wo) },
            { tag: "bordered secondary", variant: "secondary", bordered: true, focus: false, width: 1, color: Config.withAlpha(Theme.inputBorder, wo) },
            { tag: "focused primary", variant: "primary", bordered: false, focus: true, width: 1, color: Config.withAlpha(Theme.buttonFocusOutline, wo) },
            { tag: "focused accent", variant: "accent", bordered: false, focus: true, width: 1, color: "accentForeground" },
        ];
    }

    function test_border(data) {
        const b = button({ variant: data.variant, bordered: data.bordered, showFocus: data.focus, text: "OK" });
        compare(b.border.width, data.width);
        const want = data.color === "accentForeground" ? Config.withAlpha(b.foreground, Config.windowOpacity) : data.color;
        sameColor(b.border.color, want, "border");
    }

    function test_contentOnAccentFollowsTheAccentsLuma() {
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const a = Theme.accent;
            const luma = 0.299 * a.r + 0.587 * a.g + 0.114 * a.b;
            const b = button({ variant: "accent", text: "OK" });
            sameColor(b.foreground, luma > 0.6 ? "#111111" : "#ffffff", theme);
            sameColor(button({ variant: "primary", text: "OK" }).foreground, Theme.foreground, theme + " primary");
        }
        verify(pixels.setTheme("orvanta-dark"));
    }

    function test_sizes_data() {
        return [
            { tag: "icon only", props: { iconSource: Img.icon(BuiltinIcon.Trash) }, square: true },
            { tag: "busy only", props: { busy: true }, square: true },
            { tag: "null icon", props: { iconSource: null }, square: true },
            { tag: "icon and badge", props: { iconSource: Img.icon(BuiltinIcon.Trash), shortcutTokens: [{ text: "K" }] }, square: true },
            { tag: "label", props: { text: "Save" }, square: false },
        ];
    }

    function test_sizes(data) {
        const b = button(data.props);
        compare(b.implicitHeight, 36);
        if (data.square)
            compare(b.implicitWidth, 36);
        else
            compare(b.implicitWidth, b.children[0].implicitWidth + 24);
    }

    function test_busyLabelSpacingAndAlignment() {
        const b = button({ text: "Saving", busy: true });
        const row = b.children[0];
        compare(row.spacing, 8);
        verify(row.children[0].visible, "spinner");
        verify(!row.children[1].visible, "icon hidden while busy");
        b.iconSource = Img.icon(BuiltinIcon.Trash);
        b.busy = false;
        verify(row.children[1].visible, "icon back");
        b.width = 301;
        compare(row.x, Math.round((301 - row.width) / 2));
        b.contentAlignment = Qt.AlignLeft;
        compare(row.x, 12);
    }

    function test_keyboardActivation() {
        const b = button({ text: "OK" });
        const clicks = createTemporaryObject(signalSpyComponent, testCase, { target: b, signalName: "clicked" });
        b.forceActiveFocus();
        verify(b.showFocus);
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Space);
        compare(clicks.count, 2);
        keyClick(Qt.Key_Enter);
        compare(clicks.count, 2, "the keypad's Enter does not press");
        mouseClick(b, 5, 5, Qt.RightButton);
        compare(clicks.count, 2, "right clicks do nothing");
        mouseClick(b, 5, 5);
        compare(clicks.count, 3);
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    function test_iconButton() {
        const b = createTemporaryObject(iconButtonComponent, testCase, { danger: true, tooltip: "Delete" });
        compare(b.implicitWidth, 26);
        sameColor(b.color, "transparent", "resting");
        mouseMove(b, 10, 10);
        sameColor(b.color, Config.withAlpha(Theme.danger, 0.15), "hovered danger");
        compare(b.ToolTip.delay, 600);
        tryVerify(() => b.ToolTip.toolTip.visible && b.ToolTip.toolTip.text === "Delete");
        const clicks = createTemporaryObject(signalSpyComponent, testCase, { target: b, signalName: "clicked" });
        mouseClick(b, 10, 10);
        compare(clicks.count, 1);
        mouseMove(testCase, 600, 350);
    }

    function test_spinnerTurnsOnlyWhileShown() {
        const holder = createTemporaryObject(hiddenSpinner, testCase);
        verify(!holder.spinner._turning);
        holder.visible = true;
        verify(holder.spinner._turning);
        holder.visible = false;
        verify(!holder.spinner._turning);
    }

    function test_inactiveDotsRest() {
        const dots = createTemporaryObject(dotsComponent, testCase, { active: false });
        for (let i = 0; i < 3; ++i) {
            const dot = dots.children[i];
            compare(dot.opacity, 0.3);
            verify(!dot._pulsing);
        }
        dots.active = true;
        for (let i = 0; i < 3; ++i)
            verify(dots.children[i]._pulsing);
    }

    Component {
        id: sheetRow
        Row {
            property string variant
            spacing: 10
            VelmButton { variant: parent.variant; text: parent.variant }
            VelmButton { variant: parent.variant; text: "bordered"; bordered: true }
            VelmButton { variant: parent.variant; text: "focused"; showFocus: true; shortcutTokens: Keyboard.tokens(Qt.Key_S, Qt.ControlModifier) }
            VelmButton { variant: parent.variant; iconSource: Img.icon(BuiltinIcon.Trash) }
            VelmButton { variant: parent.variant; text: "busy"; busy: true }
        }
    }

    Component {
        id: sheetBackground
        Rectangle {
            width: 600
            height: 330
            color: Theme.background
        }
    }

    function test_sheet() {
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const sheet = createTemporaryObject(sheetBackground, testCase);
            const variants = ["primary", "secondary", "accent", "tinted", "ghost"];
            for (let i = 0; i < variants.length; ++i) {
                createTemporaryObject(sheetRow, sheet, { variant: variants[i], x: 10, y: 10 + i * 46 });
            }
            // The pointer rests on the last row's bordered button.
            mouseMove(sheet, 120, 10 + 4 * 46 + 5);
            createTemporaryObject(iconButtonComponent, sheet, { x: 10, y: 250, danger: true });
            createTemporaryObject(dotsComponent, sheet, { x: 50, y: 260, active: false });
            createTemporaryObject(hiddenSpinner, sheet, { x: 90, y: 256, visible: true });
            pixels.frame(sheet);
            verify(pixels.grab(sheet, "buttons_" + theme));
            mouseMove(testCase, 600, 350);
        }
        verify(pixels.setTheme("orvanta-dark"));
    }
}
