import QtQuick
import QtTest
import Orvanta

// List rows and their accessories: the text area's lengths, the badges' places, the accessory
// kinds, the pointer (clicks, double clicks, drags, hover) and the quick-access fade.
TestCase {
    id: testCase

    name: "ListItemDelegate"
    when: windowShown
    visible: true
    width: 500
    height: 200

    Component {
        id: rowComponent
        ListItemDelegate {
            width: 400
            itemTitle: ""
            itemSubtitle: ""
            itemIconSource: ""
            itemAlias: ""
            itemIsActive: false
        }
    }

    Component {
        id: accessoryRowComponent
        ListAccessoryRow {}
    }

    Component {
        id: labelComponent
        Text {
            textFormat: Text.PlainText
            font.pointSize: Theme.regularFontSize
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function accessoriesOf(r) {
        return r.children.filter(c => c.objectName === "accessory");
    }

    // Colours that went through different paths may differ below 8 bits.
    function sameColor(a, b) {
        const x = Qt.color(a), y = Qt.color(b);
        return Math.abs(x.r - y.r) < 0.004 && Math.abs(x.g - y.g) < 0.004 && Math.abs(x.b - y.b) < 0.004
            && Math.abs(x.a - y.a) < 0.004;
    }

    function row(props) {
        const r = createTemporaryObject(rowComponent, testCase, props);
        verify(r);
        return r;
    }

    function part(r, name) {
        return findChild(r, name);
    }

    function naturalWidth(text) {
        return createTemporaryObject(labelComponent, testCase, { text: text }).implicitWidth;
    }

    function cleanup() {
        configFixture.writeUserConfig("{}");
    }

    // --- accessories ----------------------------------------------------------------------

    function test_accessoryRowVisibility_data() {
        return [
            { tag: "empty list", value: [], visible: false },
            { tag: "a text", value: "Update", visible: false },
            { tag: "absent", value: undefined, visible: false },
            { tag: "one entry", value: [{ text: "a" }], visible: true },
        ];
    }

    function test_accessoryRowVisibility(data) {
        const r = createTemporaryObject(accessoryRowComponent, testCase, { accessories: data.value });
        compare(r.visible, data.visible);
    }

    function test_accessoryKinds_data() {
        return [
            { tag: "pill, no colour", entry: { text: "Tag", fill: true }, text: "Tag", fill: true, color: Theme.textMuted },
            { tag: "red, unfilled", entry: { text: "Error", color: "#ff0000" }, text: "Error", fill: false, color: "#ff0000" },
            { tag: "false values are absent", entry: { text: "Zero", color: null, fill: 0, icon: "", tooltip: null }, text: "Zero", fill: false, color: Theme.textMuted },
        ];
    }

    function test_accessoryKinds(data) {
        const r = createTemporaryObject(accessoryRowComponent, testCase, { accessories: [data.entry, { text: "second" }] });
        tryVerify(() => accessoriesOf(r).length === 2);
        const [first, second] = accessoriesOf(r);
        compare(first.text, data.text);
        compare(first.fill, data.fill);
        verify(sameColor(first._resolvedColor, data.color));
        const label = findChild(first, "label");
        const content = findChild(first, "contentRow");
        verify(sameColor(label.color, data.color));
        if (data.fill) {
            verify(sameColor(first.color, Config.withAlpha(data.color, 0.2)));
            compare(first.radius, 4);
            compare(first.implicitWidth, content.implicitWidth + 12);
            compare(first.implicitHeight, content.implicitHeight + 6);
        } else {
            compare(first.color.a, 0);
            compare(first.radius, 0);
            compare(first.implicitWidth, content.implicitWidth);
            compare(first.implicitHeight, content.implicitHeight);
        }
        // No tool tip: no hover tracking.
        compare(findChild(first, "hoverArea").hoverEnabled, false);
        // The second is made a frame later: its place once the row has laid it out.
        tryVerify(() => Math.abs(second.x - (first.x + first.width) - 6) <= 1,
                  5000, "a gap of 6 between the accessories");
    }

    // A row makes its first accessory with itself and the others a few with each frame, and none
    // once those made fill its width: 64 accessories of 2,000 characters make no more than the
    // row shows, 64 short ones are all made.
    // An accessory with neither text nor icon, as an extension's empty tag, shows nothing and takes
    // no room: no empty pill, no gap before the next; a row of only such hides.
    function test_emptyAccessoriesShowNothing_data() {
        return [
            { tag: "an empty tag", entry: { text: "", fill: true, color: "#ff0000" } },
            { tag: "no keys", entry: {} },
            { tag: "false values", entry: { text: 0, color: null, fill: 0, icon: "", tooltip: null } },
        ];
    }

    function test_emptyAccessoriesShowNothing(data) {
        const r = createTemporaryObject(accessoryRowComponent, testCase,
                                        { accessories: [data.entry, { text: "Next" }, data.entry] });
        tryVerify(() => accessoriesOf(r).length === 3);
        const [first, second, third] = accessoriesOf(r);
        verify(!first.visible);
        verify(!third.visible);
        verify(second.visible);
        // The layout places them before the next frame.
        tryVerify(() => second.x === 0 && Math.abs(r.implicitWidth - second.implicitWidth) <= 1,
                  5000, "x " + second.x + ", width " + r.implicitWidth + " for " + second.implicitWidth);
        verify(r.visible);

        const alone = createTemporaryObject(accessoryRowComponent, testCase, { accessories: [data.entry, data.entry] });
        verify(!alone.visible);
        // A text given later shows.
        alone.accessories = [data.entry, { text: "Later" }];
        verify(alone.visible);
        tryVerify(() => accessoriesOf(alone).length === 2 && accessoriesOf(alone)[1].text === "Later");
    }

    function test_accessoriesAreMadeAsTheRowHasRoom() {
        const wide = "A long accessory ".repeat(118).slice(0, 128);
        const r = createTemporaryObject(accessoryRowComponent, testCase,
                                        { accessories: Array.from({ length: 64 }, (_, i) => ({ text: wide, fill: i % 2 === 1 })),
                                          shownWidth: 400 });
        compare(accessoriesOf(r).length, 1, "the first with the row");
        tryVerify(() => !r._pending);
        const made = accessoriesOf(r).length;
        verify(made >= 2 && made <= 4, "made " + made);
        // The layout takes the last batch in on its next polish.
        tryVerify(() => r.implicitWidth >= 400, 5000, "the made accessories fill the row");
        const last = accessoriesOf(r)[made - 2];
        verify(last.x < 400, "each made but the last starts within the row");

        const narrow = createTemporaryObject(accessoryRowComponent, testCase,
                                             { accessories: Array.from({ length: 64 }, () => ({ text: "x" })), shownWidth: 2000 });
        tryCompare(narrow, "_pending", false);
        compare(accessoriesOf(narrow).length, 64);
        // New accessories start again from the first.
        narrow.accessories = [{ text: "a" }, { text: "b" }, { text: "c" }];
        tryVerify(() => accessoriesOf(narrow).length === 3 && accessoriesOf(narrow)[2].text === "c");
    }

    function test_accessoryToolTipWaitsForHover() {
        const r = createTemporaryObject(accessoryRowComponent, testCase, { accessories: [{ text: "Info", tooltip: "More" }] });
        const accessory = accessoriesOf(r)[0];
        const area = findChild(accessory, "hoverArea");
        verify(area.hoverEnabled);
        compare(area.acceptedButtons, Qt.NoButton);
        const tip = findChild(area, "toolTip");
        mouseMove(accessory, 2, 2);
        HoverActivation.reset();
        verify(area.containsMouse);
        verify(!tip.visible);
        mouseMove(accessory, 3, 3);
        tryVerify(() => tip.visible);
    }

    function test_delegateAccessories_data() {
        return [
            { tag: "text", value: "Update", count: 1 },
            { tag: "empty text", value: "", count: 0 },
            { tag: "number", value: 5, count: 0 },
            { tag: "list", value: [{ text: "a", fill: true }, { text: "b" }], count: 2 },
        ];
    }

    function test_delegateAccessories(data) {
        const r = row({ itemTitle: "Title", itemAccessory: data.value });
        const accessories = part(r, "accessoryRow");
        compare(accessories.visible, data.count > 0);
        compare(r._accessories.length, data.count);
        if (data.tag === "text") {
            const accessory = accessoriesOf(accessories)[0];
            compare(accessory.text, "Update");
            compare(accessory.fill, false);
            verify(sameColor(accessory._resolvedColor, Theme.textMuted));
        }
    }

    // --- text area ------------------------------------------------------------------------

    function test_subtitleKeepsUpToHalf_data() {
        const longTitle = "A rather long title that does not fit into the row at all, not even close";
        return [
            { tag: "long subtitle: half", title: longTitle, subtitle: "and an equally long subtitle that needs more than half of it", half: true },
            { tag: "short subtitle: whole", title: longTitle, subtitle: "short", half: false },
        ];
    }

    function test_subtitleKeepsUpToHalf(data) {
        const r = row({ itemTitle: data.title, itemSubtitle: data.subtitle });
        const area = part(r, "textRow");
        const title = part(r, "titleText");
        const subtitle = part(r, "subtitleText");
        compare(area.spacing, 6);
        const available = area.availableForText;
        compare(available, area.width);
        verify(title.truncated);
        compare(subtitle.x, title.width + 6);
        if (data.half) {
            fuzzyCompare(subtitle.width, available * 0.5 - 6, 0.01);
            verify(subtitle.truncated);
        } else {
            compare(subtitle.width, naturalWidth(data.subtitle));
            verify(!subtitle.truncated);
        }
        fuzzyCompare(subtitle.x + subtitle.width, available, 0.01);
        compare(subtitle.baselineOffset + subtitle.y, title.baselineOffset + title.y);
    }

    function test_badgesKeepTheirRoom_data() {
        return [
            { tag: "after the subtitle", subtitle: "sub" },
            { tag: "after the title", subtitle: "" },
        ];
    }

    function test_badgesKeepTheirRoom(data) {
        const r = row({ itemTitle: "A title long enough to be elided when the badges take their room here",
                        itemSubtitle: data.subtitle, itemAlias: "al",
                        itemShortcutTokens: Keyboard.tokens(Qt.Key_K, Qt.ControlModifier) });
        const area = part(r, "textRow");
        const title = part(r, "titleText");
        const subtitle = part(r, "subtitleText");
        const alias = part(r, "aliasBadge");
        const shortcut = part(r, "shortcutBadge");
        verify(alias.visible);
        verify(shortcut.visible);
        const textEnd = data.subtitle !== "" ? subtitle.x + subtitle.width : title.width;
        compare(alias.x, textEnd + 6);
        compare(shortcut.x, alias.x + alias.width + 14);
        compare(area.aliasSpace, alias.width + 6 + shortcut.width + 6 + 8);
        fuzzyCompare(shortcut.x + shortcut.width, area.width, 0.01);
        verify(title.truncated);
    }

    function test_iconCell() {
        const noIcon = row({ itemTitle: "t", itemIsActive: true });
        verify(!part(noIcon, "iconCell").visible);
        compare(part(noIcon, "textRow").x, 0); // the layout starts at the left padding
        verify(!part(noIcon, "activeDot").visible); // the dot belongs to the hidden cell
        const withIcon = row({ itemTitle: "t", itemIconSource: Img.icon(BuiltinIcon.MagnifyingGlass).toString(), itemIsActive: true });
        const cell = part(withIcon, "iconCell");
        verify(cell.visible);
        compare(cell.width, 26);
        compare(part(withIcon, "textRow").x, 26 + 10);
        const dot = part(withIcon, "activeDot");
        verify(dot.visible);
        compare(dot.y, 26 + 1);
    }

    function test_defaultAppearanceOutsideALauncherWindow() {
        const r = row({ itemTitle: "t" });
        compare(r.appearance, r.fallbackAppearance);
        const background = findChild(r, "background");
        compare(background.x, 6);
        compare(background.width, r.width - 12);
        compare(background.radius, 10);
        compare(r.height, 38);
    }

    // --- pointer --------------------------------------------------------------------------

    function signals(r) {
        const events = [];
        r.clicked.connect(() => events.push("clicked"));
        r.activated.connect(() => events.push("activated"));
        r.dragRequested.connect(source => events.push(source === r ? "drag" : "drag from elsewhere"));
        return events;
    }

    function test_clicks_data() {
        return [
            { tag: "single click", singleClick: false, double: false, events: ["clicked"] },
            { tag: "double click", singleClick: false, double: true, events: ["clicked", "activated"] },
            { tag: "single click, activating", singleClick: true, double: false, events: ["clicked", "activated"] },
            // The first click already ran the primary action; the second press must not again.
            { tag: "double click, activating", singleClick: true, double: true, events: ["clicked", "activated"] },
        ];
    }

    function test_clicks(data) {
        verify(configFixture.writeUserConfig(JSON.stringify({ activate_on_single_click: data.singleClick })));
        compare(Config.activateOnSingleClick, data.singleClick);
        const r = row({ itemTitle: "t" });
        const events = signals(r);
        if (data.double)
            mouseDoubleClickSequence(r, 50, 19);
        else
            mouseClick(r, 50, 19);
        compare(events, data.events);
    }

    function drag(r) {
        mousePress(r, 50, 19);
        for (let x = 55; x <= 150; x += 5)
            mouseMove(r, x, 19, -1, Qt.LeftButton);
        mouseRelease(r, 150, 19);
    }

    function test_dragRequestedOncePerPress() {
        const r = row({ itemTitle: "t", draggable: true });
        const events = signals(r);
        drag(r);
        compare(events, ["drag"]); // no click after it
        verify(r.mouseArea.dragging);
        drag(r);
        compare(events, ["drag", "drag"]);
        mouseClick(r, 50, 19);
        compare(events, ["drag", "drag", "clicked"]);
        verify(!r.mouseArea.dragging);
    }

    function test_notDraggableStillClicks() {
        const r = row({ itemTitle: "t" });
        const events = signals(r);
        drag(r);
        compare(events, ["clicked"]);
    }

    function test_hoverWaitsForAMove() {
        const r = row({ itemTitle: "t" });
        mouseMove(r, 40, 10);
        HoverActivation.reset();
        verify(r.mouseArea.containsMouse);
        verify(!r.hovered);
        const background = findChild(r, "background");
        compare(background.color, r.appearance.delegateBackdrop);
        mouseMove(r, 41, 11);
        tryVerify(() => r.hovered);
        compare(background.color, r.appearance.hoverFill);
        compare(part(r, "titleText").color, r.appearance.hoveredText);
        // Selection wins over hover.
        r.selected = true;
        compare(background.color, r.appearance.selectionFill);
        compare(part(r, "titleText").color, r.appearance.selectedText);
    }

    // --- quick access ---------------------------------------------------------------------

    function test_accessoriesFadeWhileControlIsHeld() {
        const numbered = row({ itemTitle: "t", itemAccessory: "Update", quickAccessIndex: 0 });
        const plain = row({ itemTitle: "t", itemAccessory: "Update", quickAccessIndex: -1 });
        launcherFixture.pressControl();
        tryCompare(Launcher, "commandHeld", true);
        verify(numbered.quickAccessActive);
        verify(!plain.quickAccessActive);
        tryCompare(part(numbered, "accessoryRow"), "opacity", 0);
        compare(part(plain, "accessoryRow").opacity, 1);
        // A panel over the list hands the accessories back while Ctrl is still held.
        launcherFixture.showAlert();
        verify(!numbered.quickAccessActive);
        tryCompare(part(numbered, "accessoryRow"), "opacity", 1);
        Launcher.alertModel.cancel();
        launcherFixture.releaseControl();
        verify(!numbered.quickAccessActive);
    }
}
