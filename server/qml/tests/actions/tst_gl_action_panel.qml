import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta
import OrvantaTest

// The action panel popover and its action list page over a real action panel controller that
// follows a view on a real navigation controller: sizes and placement, keys at the root and in a
// submenu, the wheel, a press outside, the list's rows, moves, filter and shortcuts, and running an
// action end to end. Pictures: the panel with two sections and a selected danger action
// (artefacts/qml/action_panel.png), its open submenu page (action_panel_submenu.png), tinted
// icons above a row without one (action_panel_icons.png) and the keys extensions declare, one of
// them the launcher's (action_panel_declared_keys.png).
TestCase {
    id: testCase

    name: "ActionPanel"
    when: windowShown
    visible: true
    width: 600
    height: 700

    property var bench: null
    property var scene: null

    Component {
        id: sceneComponent
        Item {
            id: sceneRoot
            width: 600
            height: 700
            property alias anchorItem: anchorItem
            property alias behind: behind
            property alias field: field
            TextInput {
                id: field
                x: 10
                y: 10
                width: 100
            }
            ListView {
                id: behind
                anchors.fill: parent
                model: 100
                delegate: Text { required property int index; text: "Behind " + index; height: 20 }
            }
            Item {
                id: anchorItem
                x: 50
                y: 640
                width: 500
                height: 30
            }
        }
    }

    Component {
        id: popoverComponent
        ActionPanelPopover {}
    }

    // Keys pressed here go through the launcher's key routing, as in its own window.
    function initTestCase() {
        Launcher.routeKeysOf(testCase.Window.window);
    }

    function cleanup() {
        if (bench) {
            bench.controller.close();
            bench.destroy();
            bench = null;
        }
        verify(configFixture.writeUserConfig("{}"));
    }

    function makePopover(layout, properties) {
        bench = ActionControllerFixture.createBench(layout);
        scene = createTemporaryObject(sceneComponent, testCase);
        const props = Object.assign({ controller: bench.controller }, properties || {});
        const popover = createTemporaryObject(popoverComponent, scene.anchorItem, props);
        return popover;
    }

    function openPopover(popover) {
        popover.controller.toggle();
        tryCompare(popover, "opened", true);
        verify(popover._page);
        tryVerify(() => filterOf(popover._page).activeFocus);
        return popover._page;
    }

    function find(item, name) {
        if (!item)
            return null;
        if (item.objectName === name)
            return item;
        for (const c of item.children) {
            const found = find(c, name);
            if (found)
                return found;
        }
        return null;
    }

    function filterOf(page) { return find(page, "filterField"); }
    function listOf(page) { return find(page, "list"); }
    function pagesOf(popover) { return find(popover.contentItem, "pages"); }

    function typeText(text) {
        for (const ch of text)
            keyClick(ch);
    }

    function rowItem(page, index) {
        const loader = listOf(page).itemAtIndex(index);
        return loader ? loader.item : null;
    }

    // --- popover ---------------------------------------------------------------------------

    function test_heightWithoutPage_data() {
        return [
            { tag: "default bound", maxHeight: 400, height: 300 },
            { tag: "smaller bound", maxHeight: 250, height: 250 },
        ];
    }

    function test_heightWithoutPage(data) {
        const popover = makePopover("basic", { maxHeight: data.maxHeight });
        compare(popover._page, null);
        compare(popover.height, data.height);
        compare(popover.width, 400);
    }

    function test_heightFollowsThePage_data() {
        return [
            { tag: "short page", layout: "basic", maxHeight: 400, capped: false },
            { tag: "page taller than the bound", layout: "long", maxHeight: 200, capped: true },
        ];
    }

    function test_heightFollowsThePage(data) {
        const popover = makePopover(data.layout, { maxHeight: data.maxHeight });
        const page = openPopover(popover);
        if (data.capped) {
            verify(page.implicitHeight + 2 > data.maxHeight);
            compare(popover.height, data.maxHeight);
        } else {
            compare(popover.height, page.implicitHeight + 2);
        }
    }

    function test_placement_data() {
        return [
            { tag: "right-aligned", alignLeft: false, x: 500 - 400 - 6, anim: 1.0 },
            { tag: "left-aligned", alignLeft: true, x: 6, anim: 0.0 },
        ];
    }

    function test_placement(data) {
        const popover = makePopover("basic", { alignLeft: data.alignLeft });
        openPopover(popover);
        compare(popover.x, data.x);
        compare(popover.y, -popover.height - 6);
        compare(popover._animAnchorX, data.anim);
        // In the scene it stands right above the anchor.
        const topLeft = popover.contentItem.mapToItem(scene.anchorItem, 0, 0);
        compare(Math.round(topLeft.y + popover.height - popover.topPadding), -6);
    }

    function openSubmenu(popover) {
        // Open, Copy, Open with.
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Return);
        tryCompare(popover.controller, "depth", 2);
        compare(pagesOf(popover).depth, 2);
        tryVerify(() => filterOf(popover._page).activeFocus);
        return popover._page;
    }

    function test_escapeGoesBackThenCloses() {
        const popover = makePopover("basic");
        const root = openPopover(popover);
        compare(popover.controller.depth, 1);
        const submenu = openSubmenu(popover);
        verify(submenu !== root);
        keyClick(Qt.Key_Escape);
        compare(popover.controller.depth, 1);
        verify(popover.controller.open);
        compare(popover._page, root);
        verify(filterOf(root).activeFocus);
        keyClick(Qt.Key_Escape);
        verify(!popover.controller.open);
        tryCompare(popover, "visible", false);
        compare(pagesOf(popover).depth, 0);
    }

    function test_leftAndBack_data() {
        return [
            { tag: "Left at the root", submenu: false, key: Qt.Key_Left, modifiers: Qt.NoModifier, depth: 1 },
            { tag: "back chord at the root", submenu: false, key: Qt.Key_H, modifiers: Qt.ControlModifier, depth: 1 },
            { tag: "Left in a submenu", submenu: true, key: Qt.Key_Left, modifiers: Qt.NoModifier, depth: 1 },
            { tag: "back chord in a submenu", submenu: true, key: Qt.Key_H, modifiers: Qt.ControlModifier, depth: 1 },
        ];
    }

    function test_leftAndBack(data) {
        const popover = makePopover("basic");
        openPopover(popover);
        if (data.submenu)
            openSubmenu(popover);
        keyClick(data.key, data.modifiers);
        compare(popover.controller.depth, data.depth);
        verify(popover.controller.open);
        compare(filterOf(popover._page).text, "");
    }

    function test_wheelNeverScrollsBehind() {
        const popover = makePopover("basic");
        const page = openPopover(popover);
        const behind = scene.behind;
        compare(behind.contentY, 0);
        // Over the filter bar, over a row and over the empty-state area.
        for (const y of [popover.height - 20, 20]) {
            mouseWheel(popover.contentItem, 100, y, 0, -240);
            wait(0);
            compare(behind.contentY, 0);
        }
        typeText("zzzz");
        tryVerify(() => find(page, "emptyText").visible);
        mouseWheel(popover.contentItem, 100, 30, 0, -240);
        wait(0);
        compare(behind.contentY, 0);
    }

    function test_pressOutsideClosesBoth() {
        const popover = makePopover("basic");
        openPopover(popover);
        openSubmenu(popover);
        mouseClick(scene, 20, 20);
        tryCompare(popover, "visible", false);
        verify(!popover.controller.open);
        compare(popover.controller.depth, 0);
        compare(pagesOf(popover).depth, 0);
        popover.controller.toggle();
        tryCompare(popover, "opened", true);
        compare(pagesOf(popover).depth, 1);
        compare(popover.controller.depth, 1);
        compare(filterOf(popover._page).text, "");
    }

    function test_losingFocusCloses() {
        const popover = makePopover("basic");
        openPopover(popover);
        openSubmenu(popover);
        // A page handing focus on inside the popover is not a loss.
        verify(popover.controller.open);
        scene.field.forceActiveFocus();
        tryVerify(() => !popover.controller.open);
        tryCompare(popover, "visible", false);
        compare(pagesOf(popover).depth, 0);
    }

    function test_returnWithoutActivateIsConsumed() {
        const popover = makePopover("basic");
        openPopover(popover);
        const plain = Qt.createQmlObject("import QtQuick; Item { implicitHeight: 50; property var controller }",
                                         testCase);
        popover._page.StackView.view.push(plain, {}, StackView.Immediate);
        compare(popover._page, plain);
        plain.forceActiveFocus();
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Up, Qt.ControlModifier);
        verify(popover.controller.open);
        compare(popover.height, 52);
    }

    // --- action list -----------------------------------------------------------------------

    function test_filterMatchingNothing() {
        const popover = makePopover("basic");
        const page = openPopover(popover);
        typeText("zzzz");
        const empty = find(page, "emptyText");
        tryVerify(() => empty.visible);
        compare(empty.text, "No matching actions");
        verify(!listOf(page).visible);
        compare(page.implicitHeight, empty.implicitHeight + 64 + 37);
        keyClick(Qt.Key_Return);
        wait(0);
        compare(bench.runs, []);
        verify(popover.controller.open);
    }

    // Typed ahead: the keys arrive in one burst, before the filter's debounce has run, and Return
    // (or a move) acts on the rows of the typed text, not on the rows still on screen.
    function test_keysTypedAheadOfTheFilter_data() {
        return [
            { tag: "Return", text: "dele", keys: [Qt.Key_Return], runs: ["Delete"] },
            { tag: "moves, then Return", text: "copy", keys: [Qt.Key_Down, Qt.Key_Up, Qt.Key_Return], runs: ["Copy"] },
        ];
    }

    function test_keysTypedAheadOfTheFilter(data) {
        const popover = makePopover("basic");
        openPopover(popover);
        typeText(data.text);
        for (const key of data.keys)
            keyClick(key);
        tryCompare(bench, "runs", data.runs);
    }

    function test_rowsBySection() {
        const popover = makePopover("basic");
        const page = openPopover(popover);
        const list = listOf(page);
        compare(list.count, 6);
        const kinds = [];
        for (let i = 0; i < list.count; ++i) {
            const item = rowItem(page, i);
            kinds.push(item instanceof ActionItemDelegate ? "action " + item.title
                       : item instanceof SectionHeader ? "header " + item.text
                       : item.height === 9 ? "divider" : "other");
        }
        compare(kinds, ["action Open", "action Copy", "action Open with", "divider", "header Danger", "action Delete"]);
        compare(list.currentIndex, 0);
        compare(rowItem(page, 0).height, 32);
    }

    function test_upRevealsTheHiddenHeaderFirst() {
        const popover = makePopover("long", { maxHeight: 250 });
        const page = openPopover(popover);
        const list = listOf(page);
        // First: header 0, actions 1-10, divider 11; Second: header 12, first action 13.
        for (let i = 0; i < 10; ++i)
            keyClick(Qt.Key_Down);
        compare(list.currentIndex, 13);
        // The header above the current row scrolled out of view.
        list.contentY = rowItem(page, 13).parent.y;
        const hidden = list.contentY;
        keyClick(Qt.Key_Up);
        compare(list.currentIndex, 13);
        verify(list.contentY < hidden);
        keyClick(Qt.Key_Up);
        compare(list.currentIndex, 10);
    }

    function test_wrap_data() {
        return [
            { tag: "wrap off", wrap: false, after: 5 },
            { tag: "wrap on", wrap: true, after: 0 },
        ];
    }

    function test_wrap(data) {
        verify(configFixture.writeUserConfig(`{"wrap_navigation": ${data.wrap}}`));
        const popover = makePopover("basic");
        const page = openPopover(popover);
        const list = listOf(page);
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Down);
        compare(list.currentIndex, 5);
        keyClick(Qt.Key_Down);
        compare(list.currentIndex, data.after);
    }

    function test_sectionMoves_data() {
        // Rows: First header 0, 1-10; divider 11; Second header 12, 13-22; divider 23; Third
        // header 24, 25-27.
        return [
            { tag: "Ctrl+Down from a middle action", from: 3, keys: [Qt.Key_Down], after: [13] },
            { tag: "Ctrl+Down twice", from: 1, keys: [Qt.Key_Down, Qt.Key_Down], after: [13, 25] },
            { tag: "Ctrl+Up from the middle, then again", from: 17, keys: [Qt.Key_Up, Qt.Key_Up], after: [13, 1] },
        ];
    }

    function test_sectionMoves(data) {
        const popover = makePopover("long", { maxHeight: 600 });
        const page = openPopover(popover);
        const list = listOf(page);
        while (list.currentIndex !== data.from)
            keyClick(Qt.Key_Down);
        for (let i = 0; i < data.keys.length; ++i) {
            keyClick(data.keys[i], Qt.ControlModifier);
            compare(list.currentIndex, data.after[i], "after key " + i);
        }
    }

    function test_shortcutsInTheFilter_data() {
        return [
            { tag: "Ctrl+C runs Copy", typed: "", key: Qt.Key_C, modifiers: Qt.ControlModifier, runs: ["Copy"], text: "" },
            { tag: "Ctrl+A is the field's", typed: "op", key: Qt.Key_A, modifiers: Qt.ControlModifier, runs: [], text: "op", selected: "op" },
            { tag: "a plain letter filters", typed: "", key: Qt.Key_C, modifiers: Qt.NoModifier, runs: [], text: "c" },
        ];
    }

    function test_shortcutsInTheFilter(data) {
        const popover = makePopover("basic");
        const page = openPopover(popover);
        const filter = filterOf(page);
        typeText(data.typed);
        let texts = [];
        filter.textChanged.connect(() => texts.push(filter.text));
        keyClick(data.key, data.modifiers);
        if (data.runs.length > 0) {
            tryCompare(bench, "runs", data.runs);
            verify(!popover.controller.open);
        } else {
            wait(0);
            compare(bench.runs, []);
            compare(filter.text, data.text);
        }
        // The shortcut typed nothing; the field's own chord and a letter did what they do.
        compare(texts, data.text === data.typed ? [] : [data.text]);
        if (data.selected)
            compare(filter.selectedText, data.selected);
    }

    function test_dangerRowWhenSelected() {
        const popover = makePopover("basic");
        const page = openPopover(popover);
        const list = listOf(page);
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Down);
        const row = rowItem(page, 5);
        verify(row.selected);
        const title = find(row, "title");
        compare(title.color, Theme.danger);
        // Its badge follows the selected colour.
        const badge = find(row, "badge");
        compare(badge.contentColor, Theme.listItemSelectionFg);
        // A plain row's title follows the selection.
        keyClick(Qt.Key_Up, Qt.ControlModifier);
        compare(list.currentIndex, 0);
        compare(find(rowItem(page, 0), "title").color, Theme.listItemSelectionFg);
        compare(find(rowItem(page, 1), "title").color, Theme.foreground);
    }

    // Titles stand in one column: a row without an icon keeps the icon's place while any action
    // of the panel has one, and a panel without icons needs none.
    function test_titlesLineUpWithAndWithoutIcons_data() {
        return [
            { tag: "icon first", layout: "basic", rows: [0, 1], x: 16 + 28 },
            { tag: "icon second", layout: "icons", rows: [2, 3], x: 16 + 28 },
            { tag: "no icons", layout: "long", rows: [1, 2], x: 16 },
        ];
    }

    function test_titlesLineUpWithAndWithoutIcons(data) {
        const popover = makePopover(data.layout);
        const page = openPopover(popover);
        for (const index of data.rows) {
            const row = rowItem(page, index);
            compare(find(row, "title").mapToItem(row, 0, 0).x, data.x, "row " + index);
        }
        // The icon that showed it is filtered out: the titles stay where they were.
        if (data.layout === "basic") {
            typeText("copy");
            tryCompare(listOf(page), "count", 1);
            const row = rowItem(page, 0);
            compare(find(row, "title").text, "Copy");
            compare(find(row, "title").mapToItem(row, 0, 0).x, data.x);
        }
    }

    // An icon takes the tint it was given, in any of the ways an extension gives it (a colour, a
    // CSS text, a light and dark pair), not the foreground.
    function test_iconTakesItsTint_data() {
        return [
            { tag: "colour", row: 0 },
            { tag: "CSS text", row: 1 },
            { tag: "light and dark pair", row: 2 },
        ];
    }

    function test_iconTakesItsTint(data) {
        const popover = makePopover("icons");
        const page = openPopover(popover);
        const icon = find(rowItem(page, data.row), "icon");
        verify(icon.visible);
        pixels.frame(popover.contentItem);
        const name = "action_panel_tint_" + data.row;
        verify(pixels.grab(icon, name));
        let red = 0;
        let other = 0;
        for (let y = 0; y < 18; ++y) {
            for (let x = 0; x < 18; ++x) {
                const c = pixels.pixel(name, x, y);
                if (c.a < 0.5)
                    continue;
                if (c.r > 0.8 && c.g < 0.2 && c.b < 0.2)
                    ++red;
                else
                    ++other;
            }
        }
        verify(red > 20 && other < red / 4, "red pixels: " + red + ", others: " + other);
    }

    // Each row shows its action's own key; one the launcher keeps is drawn faint after "Launcher's
    // key", and pressed in the panel it runs nothing.
    function test_declaredKeysAreShownAndAKeptOneAsSuch() {
        const popover = makePopover("declared");
        const page = openPopover(popover);
        const expected = [["→"], ["←"], ["Ctrl", "H"]];
        for (let i = 0; i < 3; ++i) {
            const row = rowItem(page, i);
            verify(row, "row " + i);
            const badge = find(row, "badge");
            compare(badge.tokens.map(token => token.text), expected[i], "row " + i);
            compare(find(row, "keptNote").visible, i === 2, "row " + i);
            compare(badge.opacity < 1, i === 2, "row " + i);
        }
        pixels.frame(popover.contentItem);
        verify(pixels.grab(popover.background.parent, "action_panel_declared_keys"));
        keyClick(Qt.Key_H, Qt.ControlModifier);
        keyClick(Qt.Key_Return);
        tryCompare(bench, "runs", ["Next Card"]);
    }

    function test_clickActivatesARow() {
        const popover = makePopover("basic");
        const page = openPopover(popover);
        mouseClick(rowItem(page, 1));
        tryCompare(bench, "runs", ["Copy"]);
        verify(!popover.controller.open);
    }

    // --- end to end ------------------------------------------------------------------------

    function test_endToEnd() {
        const popover = makePopover("basic");
        popover.controller.toggle();
        tryCompare(popover, "opened", true);
        const page = popover._page;
        tryVerify(() => filterOf(page).activeFocus);
        typeText("zzzz");
        tryVerify(() => find(page, "emptyText").visible);
        keyClick(Qt.Key_Escape);
        verify(!popover.controller.open);
        tryCompare(popover, "visible", false);

        popover.controller.toggle();
        tryCompare(popover, "opened", true);
        tryVerify(() => filterOf(popover._page).activeFocus);
        compare(filterOf(popover._page).text, "");
        keyClick(Qt.Key_Return);
        tryCompare(bench, "runs", ["Open"]);
        verify(!popover.controller.open);
        tryCompare(popover, "visible", false);
        wait(0);
        compare(bench.runs, ["Open"]);
    }

    // --- pictures --------------------------------------------------------------------------

    function test_pictures() {
        const popover = makePopover("basic");
        const page = openPopover(popover);
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Down);
        pixels.frame(popover.contentItem);
        verify(pixels.grab(popover.background.parent, "action_panel"));
        keyClick(Qt.Key_Up);
        keyClick(Qt.Key_Return);
        tryCompare(popover.controller, "depth", 2);
        pixels.frame(popover.contentItem);
        verify(pixels.grab(popover.background.parent, "action_panel_submenu"));
        popover.controller.close();
        bench.destroy();
        bench = null;

        const icons = makePopover("icons");
        openPopover(icons);
        pixels.frame(icons.contentItem);
        verify(pixels.grab(icons.background.parent, "action_panel_icons"));
    }
}
