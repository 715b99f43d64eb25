import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// SearchableDropdown: opening and the 300 ms reopen guard (on a clock the test sets), the
// read-only trigger, the trigger's text and width, the popup's x, and the input background plate;
// with a sheet of an open dropdown and the trigger variants, light and dark
// (artefacts/qml/dropdown_open_light.png, dropdown_triggers_light.png and the dark pair).
TestCase {
    id: testCase

    name: "SearchableDropdown"
    when: windowShown
    visible: true
    width: 500
    height: 420

    property real now: 1000000

    readonly property var choices: [
        { title: "Themes", items: [{ id: "light", displayName: "Light" }, { id: "dark", displayName: "Dark" }] },
        { title: "Community", items: [{ id: "nord", displayName: "Nord" }, { id: "solar", displayName: "Solarized" }] },
    ]

    Component {
        id: dropdownComponent
        SearchableDropdown {
            property var activations: []
            property int closings: 0
            x: 20
            y: 20
            _clock: () => testCase.now
            onActivated: item => activations.push(item.id)
            onPopupClosed: ++closings
        }
    }

    function dropdown(props) {
        const all = Object.assign({ items: choices, width: 200 }, props ?? {});
        if (all.width === undefined)
            delete all.width;
        return createTemporaryObject(dropdownComponent, testCase, all);
    }

    function typeText(text) {
        for (const c of text)
            keyClick(c);
    }

    function label(dd) {
        return findChild(dd, "label");
    }

    function test_clickOnAnOpenTriggerClosesIt() {
        const dd = dropdown();
        mouseClick(dd.trigger);
        tryVerify(() => dd.popup.opened);
        // The press outside closes the list, then the click reaches the trigger: it stays closed.
        mouseClick(dd.trigger);
        tryVerify(() => !dd.popup.visible);
        compare(dd.closings, 1);
        verify(!dd.popup.visible);
        testCase.now += 299;
        mouseClick(dd.trigger);
        verify(!dd.popup.visible);
        testCase.now += 1;
        mouseClick(dd.trigger);
        tryVerify(() => dd.popup.opened);
    }

    function test_openRightAfterAcceptingDoesNothing() {
        const dd = dropdown({ currentItem: { id: "nord", displayName: "Nord" } });
        dd.open();
        tryVerify(() => dd.popup.opened && dd.popup._filterField.activeFocus);
        compare(dd.popup.currentItemId, "nord");
        compare(dd.popup._highlightedIndex, 4);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Return);
        compare(dd.activations, ["solar"]);
        compare(dd.closings, 1);
        // The dropdown never changes its own value.
        compare(dd.currentItem.id, "nord");
        dd.open();
        verify(!dd.popup.visible);
        testCase.now += 300;
        dd.open();
        tryVerify(() => dd.popup.opened);
        // Opening again lists everything.
        compare(dd.popup._filterField.text, "");
        compare(dd.popup.count, 6);
    }

    function test_keysOpenTheList_data() {
        return [
            { tag: "Return", key: Qt.Key_Return },
            { tag: "Space", key: Qt.Key_Space },
        ];
    }

    function test_keysOpenTheList(data) {
        const dd = dropdown();
        verify(dd.activeFocusOnTab);
        dd.forceActiveFocus();
        keyClick(data.key);
        tryVerify(() => dd.popup.opened && dd.popup._filterField.activeFocus);
        keyClick(Qt.Key_Escape);
        tryVerify(() => !dd.popup.visible);
        compare(dd.activations, []);
        compare(dd.closings, 1);
        // A key is no click that closed the list on its way to the trigger: it opens it at once.
        verify(dd.activeFocus);
        keyClick(data.key);
        tryVerify(() => dd.popup.opened && dd.popup._filterField.activeFocus);
    }

    function test_readOnlyNeverOpens() {
        const dd = dropdown({ readOnly: true });
        verify(!dd.activeFocusOnTab);
        const chevron = findChild(dd, "chevron");
        mouseMove(dd.trigger, 30, 10);
        tryVerify(() => dd._hovered);
        compare(chevron.opacity, 0.5);
        mouseClick(dd.trigger);
        dd.forceActiveFocus();
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Space);
        dd.open();
        verify(!dd.popup.visible);
        compare(dd.trigger.opacity, 0.5);
        dd.readOnly = false;
        compare(chevron.opacity, 1);
    }

    function test_triggerText_data() {
        return [
            { tag: "display name", current: { id: "nord", displayName: "Nord" }, text: "Nord", placeholderColour: false },
            { tag: "title only shows the placeholder", current: { id: "x", title: "Titled" }, text: "Pick one", placeholderColour: false },
            { tag: "no current entry", current: null, text: "Pick one", placeholderColour: true },
            { tag: "compact placeholder in the text colour", compact: true, current: null, text: "Pick one", placeholderColour: false },
            { tag: "markup stays text", current: { id: "m", displayName: "<b>bold</b>" }, text: "<b>bold</b>", placeholderColour: false },
        ];
    }

    function test_triggerText(data) {
        const dd = dropdown({ currentItem: data.current, placeholder: "Pick one", compact: !!data.compact });
        const text = label(dd);
        compare(text.text, data.text);
        compare(text.textFormat, Text.PlainText);
        compare(dd.Accessible.name, data.text);
        compare(Qt.colorEqual(text.color, data.placeholderColour ? Theme.textPlaceholder : Theme.foreground), true);
    }

    function test_unknownCurrentEntryMarksNoRow() {
        const dd = dropdown({ currentItem: { id: "gone", displayName: "Gone" } });
        compare(label(dd).text, "Gone");
        dd.open();
        tryVerify(() => dd.popup.opened);
        compare(dd.popup._highlightedIndex, 1);
        for (let i = 0; i < dd.popup.count; ++i)
            verify(!findChild(dd.popup._list.itemAtIndex(i), "checkMark").visible);
    }

    function test_widths() {
        const compact = dropdown({ compact: true, minimumWidth: 100, width: undefined,
                                   currentItem: { id: "a", displayName: "A" } });
        compare(compact.height, 28);
        compare(compact.width, 100);
        compare(compact.popupMinimumWidth, 200);
        compact.flat = true;
        const content = compact.trigger.implicitWidth;
        verify(content < 100);
        compare(compact.width, Math.ceil(content));
        compare(compact.preferredWidth, Math.ceil(content));
        compare(compact.trigger.border.width, 0);

        const wide = dropdown();
        compare(wide.height, 36);
        compare(wide.popupMinimumWidth, 250);
        compare(wide.trigger.border.width, 1);
    }

    function test_popupX_data() {
        return [
            { tag: "wider popup ends on the trigger's right edge", trigger: 120, popup: 250, x: -130 },
            { tag: "narrower popup starts at the trigger", trigger: 300, popup: 250, x: 0 },
        ];
    }

    function test_popupX(data) {
        const dd = dropdown({ width: data.trigger, popupMinimumWidth: data.popup });
        compare(dd.popup.width, Math.max(data.trigger, data.popup));
        compare(dd.popupX(), data.x);
        testCase.now += 1000;
        dd.open();
        tryVerify(() => dd.popup.opened);
        compare(dd.popup.x, data.x);
        compare(dd.popup.PopupPositioner.alignment, Qt.AlignLeft | Qt.AlignBottom);
    }

    Component {
        id: followingComponent
        Item {
            property alias dd: dd
            property alias bar: bar
            x: 10
            y: 100
            width: 480
            height: 40
            Item {
                id: bar
                x: 20
                width: 300
                height: 36
            }
            SearchableDropdown {
                id: dd
                x: 220
                width: 80
                compact: true
                popupFollowsTrigger: true
                popupAnchor: bar
                popupMinimumWidth: 320
                items: testCase.choices
            }
        }
    }

    function test_popupFollowsTheTriggerInsideItsAnchor_data() {
        return [
            // The anchor runs from -200 to 100 in the trigger's coordinates.
            { tag: "held at the anchor's left edge", popup: 320, x: -200 },
            { tag: "moved left to the anchor's right edge", popup: 250, x: -150 },
            { tag: "starting at the trigger", popup: 90, x: 0 },
        ];
    }

    function test_popupFollowsTheTriggerInsideItsAnchor(data) {
        const holder = createTemporaryObject(followingComponent, testCase);
        const dd = holder.dd;
        dd.popupMinimumWidth = data.popup;
        compare(dd.popupX(), data.x);
        dd.open();
        tryVerify(() => dd.popup.opened);
        compare(dd.popup.x, data.x);
        compare(dd.popup.anchorItem, holder.bar);
        compare(dd.popup.PopupPositioner.alignment, Qt.AlignLeft | Qt.AlignBottom);
        dd.popupFollowsTrigger = false;
        compare(dd.popup.PopupPositioner.alignment, Qt.AlignRight | Qt.AlignBottom);
    }

    function test_backgroundPlate_data() {
        return [
            { tag: "plain", filled: false },
            { tag: "filled", filledProp: true, filled: true },
            { tag: "compact", compact: true, filled: true },
            { tag: "flat compact", compact: true, flat: true, filled: false },
        ];
    }

    function test_backgroundPlate(data) {
        const dd = dropdown({ filled: !!data.filledProp, compact: !!data.compact, flat: !!data.flat });
        const plate = dd.children[0];
        verify(plate instanceof FormInputBackground);
        compare(plate.filled, data.filled);
        compare(plate.visible, data.filled);
        compare(plate.radius, data.compact ? 6 : 8);
        dd.readOnly = true;
        compare(plate.opacity, 0.5);
    }

    function test_borderColours_data() {
        return [
            { tag: "plain", role: "inputBorder" },
            { tag: "compact", compact: true, role: "divider" },
            { tag: "focused", focus: true, role: "inputBorderFocus" },
            { tag: "error wins over focus", focus: true, error: true, role: "inputBorderError" },
            { tag: "flat with an error", flat: true, error: true, role: "inputBorderError" },
        ];
    }

    function test_borderColours(data) {
        const dd = dropdown({ compact: !!data.compact, flat: !!data.flat, hasError: !!data.error });
        if (data.focus)
            dd.forceActiveFocus();
        const want = Config.withAlpha(Theme[data.role], Config.surfaceOpacity);
        verify(Qt.colorEqual(dd.trigger.border.color, want), `${dd.trigger.border.color} != ${want}`);
        compare(dd.trigger.border.width, 1);
    }

    // An input background plate in a launcher window: the window's backdrop behind a translucent
    // fill, none behind a dimmed or opaque one.
    Component {
        id: plateWindow
        LauncherWindowBase {
            property alias plate: plate
            width: 200
            height: 100
            visible: true
            FormInputBackground {
                id: plate
                width: 100
                height: 36
                filled: true
            }
        }
    }

    function test_inputBackground() {
        const window = createTemporaryObject(plateWindow, testCase);
        const plate = window.plate;
        compare(plate.radius, 8);
        compare(plate.appearance, window.appearance);
        verify(Qt.colorEqual(plate.color, Config.withAlpha(Theme.inputBackground, Config.surfaceOpacity)));
        verify(Qt.colorEqual(plate.backgroundColor, window.appearance.delegateBackdrop));
        plate.opacity = 0.5;
        compare(plate.backgroundColor.a, 0);
        plate.opacity = 1;
        plate.opaque = true;
        compare(plate.backgroundColor.a, 0);
        const fill = Config.withAlpha(Theme.inputBackground, Config.surfaceOpacity);
        const bg = Theme.background;
        fuzzyCompare(plate.color.r, bg.r * (1 - fill.a) + fill.r * fill.a, 0.005);
        fuzzyCompare(plate.color.a, bg.a, 0.005);
        plate.filled = false;
        verify(!plate.visible);
    }

    Component {
        id: openSheet
        // A window of its own: the open list lives in the window's overlay.
        Window {
            property alias dd: dd
            width: 320
            height: 330
            visible: true
            color: Theme.background
            SearchableDropdown {
                id: dd
                x: 20
                y: 20
                width: 280
                filled: true
                items: testCase.choices
                currentItem: { "id": "dark", "displayName": "Dark" }
                _clock: () => testCase.now
            }
        }
    }
    Component {
        id: triggerSheet
        Rectangle {
            width: 320
            height: 200
            color: Theme.background
            Column {
                x: 20
                y: 20
                spacing: 12
                SearchableDropdown { width: 280; placeholder: "Choose a theme"; items: testCase.choices }
                SearchableDropdown { compact: true; minimumWidth: 100; currentItem: { "id": "nord", "displayName": "Nord" } }
                SearchableDropdown { compact: true; flat: true; currentItem: { "id": "solar", "displayName": "Solarized" } }
                SearchableDropdown { width: 280; hasError: true; currentItem: { "id": "light", "displayName": "Light" } }
            }
        }
    }

    function test_sheet() {
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const open = createTemporaryObject(openSheet, testCase);
            testCase.now += 1000;
            open.dd.open();
            tryVerify(() => open.dd.popup.opened);
            // The current entry keeps its mark while the highlight moves on.
            open.dd.popup.moveDown();
            pixels.frame(open.contentItem);
            verify(pixels.grab(open.contentItem, `dropdown_open_${theme}`));
            open.dd.popup.close();
            open.destroy();

            const triggers = createTemporaryObject(triggerSheet, testCase);
            pixels.frame(triggers);
            verify(pixels.grab(triggers, `dropdown_triggers_${theme}`));
            triggers.destroy();
        }
        verify(pixels.setTheme("orvanta-dark"));
    }
}
