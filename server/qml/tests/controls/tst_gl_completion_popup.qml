import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// CompletionPopup: the placement above or below its anchor inside the window (or the screen for
// a popup window of its own), the filter row's keys and timer, the highlight and the check mark.
TestCase {
    id: testCase

    name: "CompletionPopup"
    when: windowShown
    visible: true
    width: 400
    height: 300

    function cleanup() {
        verify(configFixture.writeUserConfig("{}"));
    }

    function tenEntries() {
        const items = [];
        for (let i = 0; i < 10; ++i)
            items.push({ id: "e" + i, title: "Entry " + i });
        return items;
    }

    readonly property var twoSections: [
        { title: "Fruit", items: [{ id: "a", title: "Apple" }, { id: "b", title: "Banana" }] },
        { title: "Vegetables", items: [{ id: "c", title: "Carrot" }, { id: "d", displayName: "Daikon" }] },
    ]

    // A window of the given height with a 20 px anchor at anchorY and a popup against it.
    Component {
        id: placementWindow
        Window {
            id: window
            property alias anchor: anchor
            property alias popup: popup
            width: 300
            visible: true
            Item {
                id: anchor
                x: 20
                width: 200
                height: 20
            }
            CompletionPopup {
                id: popup
                parent: anchor
                width: 250
            }
        }
    }
    Component {
        id: launcherPlacementWindow
        LauncherWindowBase {
            property alias anchor: anchor
            property alias popup: popup
            width: 300
            visible: true
            Item {
                id: anchor
                x: 20
                width: 200
                height: 20
            }
            CompletionPopup {
                id: popup
                parent: anchor
                width: 250
            }
        }
    }

    function test_placement_data() {
        return [
            // Room below 150 and above 400: 208 px are wanted, so it opens above, 200 px of list.
            { tag: "flips above", height: 594, anchorY: 412, above: true, list: 200, y: 412 - 208 - 4 },
            // Room above 100 is no roomier: it stays below and the list scrolls in 142 px.
            { tag: "stays below and scrolls", height: 294, anchorY: 112, above: false, list: 142, y: 136, gapBelow: 8 },
            { tag: "preferred top with room", height: 594, anchorY: 412, edge: Qt.TopEdge, above: true, list: 200, y: 200 },
            { tag: "preferred top without room", height: 594, anchorY: 60, edge: Qt.TopEdge, above: false, list: 200, y: 84 },
            // The launcher window's shadow padding is kept as well: 28 px from its edge.
            { tag: "launcher shadow", launcher: true, shadow: 20, height: 294, anchorY: 112, above: false, list: 122, y: 136, gapBelow: 28 },
            { tag: "less room than the chrome", height: 80, anchorY: 20, filter: true, above: false, list: 0, y: 44 },
        ];
    }

    function test_placement(data) {
        const props = { height: data.height };
        if (data.launcher)
            props.shadowPadding = data.shadow;
        const window = createTemporaryObject(data.launcher ? launcherPlacementWindow : placementWindow, testCase, props);
        window.anchor.y = data.anchorY;
        const popup = window.popup;
        popup.items = tenEntries();
        popup.showFilter = !!data.filter;
        if (data.edge !== undefined)
            popup.preferredEdge = data.edge;
        popup.open();
        tryVerify(() => popup.opened);
        compare(popup._above, data.above);
        compare(popup._list.height, data.list);
        const chrome = data.filter ? 40 : 8;
        compare(popup.height, data.list + chrome);
        // Where it shows in the window.
        const top = popup.background.mapToItem(null, 0, 0).y;
        compare(top, data.y);
        if (data.gapBelow !== undefined)
            compare(data.height - (top + popup.height), data.gapBelow);
        // The list is shorter than its rows: it scrolls.
        compare(popup._list.contentHeight > popup._list.height, data.list < 300);
        popup.close();
    }

    function test_highlightScrollsIntoView() {
        const window = createTemporaryObject(placementWindow, testCase, { height: 294 });
        window.anchor.y = 112;
        const popup = window.popup;
        popup.items = tenEntries();
        popup.open();
        tryVerify(() => popup.opened);
        const list = popup._list;
        compare(list.height, 142);
        compare(list.contentY, 0);
        // Down to the last row: scrolled just far enough to show it whole.
        for (let i = 0; i < 10; ++i)
            popup.moveDown();
        compare(popup._highlightedIndex, 9);
        tryCompare(list, "contentY", 300 - 142);
        // Back to a row partly above the top: it comes to the top edge.
        for (let i = 0; i < 5; ++i)
            popup.moveUp();
        compare(popup._highlightedIndex, 4);
        tryCompare(list, "contentY", 120);
        popup.close();
    }

    function test_scrollBarOnlyWhenTheRowsOverflow() {
        const window = createTemporaryObject(placementWindow, testCase, { height: 294 });
        window.anchor.y = 112;
        const popup = window.popup;
        popup.items = tenEntries();
        popup.open();
        tryVerify(() => popup.opened);
        const bar = popup._list.ScrollBar.vertical;
        verify(bar instanceof VelmScrollBar);
        compare(bar.policy, ScrollBar.AsNeeded);
        popup.filter("Entry 3");
        compare(popup.count, 1);
        compare(bar.policy, ScrollBar.AlwaysOff);
        popup.close();
    }

    function rowBackground(popup, row) {
        for (const child of popup._list.itemAtIndex(row).children) {
            if (child instanceof PopupItemBackground)
                return child;
        }
        fail("no row background");
    }

    function test_hoverWaitsForThePointerAfterShowingAndChanges() {
        const popup = openFiltered().popup;
        const row = popup._list.itemAtIndex(1);
        // Shown under a resting pointer: no hover until the pointer moves.
        verify(!HoverActivation.active);
        mouseMove(row, 40, 10);
        mouseMove(row, 50, 12);
        tryVerify(() => HoverActivation.active);
        // The rows change under the pointer.
        popup.filter("a");
        verify(!HoverActivation.active);
        verify(!rowBackground(popup, 1).hovered);
        mouseMove(popup._list.itemAtIndex(1), 60, 14);
        tryVerify(() => HoverActivation.active);
        popup.close();
        popup.open();
        tryVerify(() => popup.opened);
        verify(!HoverActivation.active);
        popup.close();
    }

    function test_repositionFollowsTheAnchor() {
        const window = createTemporaryObject(placementWindow, testCase, { height: 594 });
        const popup = window.popup;
        popup.items = tenEntries();
        // reposition() of a closed popup computes nothing.
        window.anchor.y = 412;
        popup.reposition();
        verify(!popup._above);
        popup.open();
        tryVerify(() => popup.opened);
        verify(popup._above);
        window.anchor.y = 100;
        popup.reposition();
        verify(!popup._above);
        compare(popup._list.height, 200);
        popup.close();
    }

    Component {
        id: loosePopup
        CompletionPopup { width: 200 }
    }

    function test_noAnchorTakesThePreferredSideAtFullHeight_data() {
        return [
            { tag: "bottom", edge: Qt.BottomEdge, above: false },
            { tag: "top", edge: Qt.TopEdge, above: true },
        ];
    }

    function test_noAnchorTakesThePreferredSideAtFullHeight(data) {
        const popup = createTemporaryObject(loosePopup, testCase, { preferredEdge: data.edge });
        popup.anchorItem = null;
        popup.items = tenEntries().concat(tenEntries());
        popup.open();
        tryVerify(() => popup.opened);
        compare(popup._above, data.above);
        compare(popup._listCap, 200);
        compare(popup._list.height, 200);
        compare(popup.background.mapToItem(popup.parent, 0, 0).y, data.above ? -popup.height - 4 : 0);
    }

    function test_popupWindowIsBoundByTheScreen() {
        // A window hanging past the screen's bottom: inside the window there is room below, on
        // the screen there is not, and a popup window of its own goes by the screen.
        const window = createTemporaryObject(placementWindow, testCase, { height: 300 });
        window.y = Screen.desktopAvailableHeight - 150;
        window.anchor.y = 20;
        const popup = window.popup;
        popup.items = tenEntries();
        popup.open();
        tryVerify(() => popup.opened);
        verify(!popup._above);
        popup.close();
        tryVerify(() => !popup.visible);

        popup.popupType = Popup.Window;
        tryVerify(() => window.anchor.mapToGlobal(0, 0).y === Screen.desktopAvailableHeight - 130);
        const room = popup.PopupPositioner.availableGeometry(window.anchor);
        verify(room.height > 0);
        popup.open();
        tryVerify(() => popup.opened);
        verify(popup._above);
        compare(popup._list.height, 200);
        popup.close();
    }

    Component {
        id: filteredPopup
        Item {
            property alias popup: popup
            property var accepted: []
            width: 300
            height: 20
            CompletionPopup {
                id: popup
                y: 24
                width: 250
                showFilter: true
                focus: true
                onItemAccepted: itemData => parent.accepted.push(itemData.id)
            }
        }
    }

    function openFiltered(props) {
        const host = createTemporaryObject(filteredPopup, testCase, { x: 20, y: 10 });
        const popup = host.popup;
        popup.sections = twoSections;
        for (const key in props ?? {})
            popup[key] = props[key];
        popup.open();
        tryVerify(() => popup.opened && popup._filterField.activeFocus);
        return host;
    }

    function checkedRows(popup) {
        const marked = [];
        for (let i = 0; i < popup.count; ++i) {
            const row = popup._list.itemAtIndex(i);
            if (row && findChild(row, "checkMark").visible)
                marked.push(i);
        }
        return marked;
    }

    function typeText(text) {
        for (const c of text)
            keyClick(c);
    }

    function test_openingHighlightsTheCurrentEntry_data() {
        return [
            { tag: "listed id", current: "c", highlighted: 4, marked: [4] },
            { tag: "unknown id", current: "zz", highlighted: 1, marked: [] },
            { tag: "no id", current: "", highlighted: 1, marked: [] },
        ];
    }

    function test_openingHighlightsTheCurrentEntry(data) {
        const host = openFiltered({ currentItemId: data.current });
        const popup = host.popup;
        // Narrowed and closed, then opened again: the filter is cleared first.
        typeText("ban");
        tryCompare(popup, "count", 2);
        popup.close();
        verify(!popup.visible);
        compare(popup.count, 2);
        popup.open();
        tryVerify(() => popup.opened);
        compare(popup._filterField.text, "");
        compare(popup.count, 6);
        compare(popup._highlightedIndex, data.highlighted);
        verify(popup.hasSelection);
        compare(checkedRows(popup), data.marked);

        // After typing the first match is highlighted; the mark stays on the current entry.
        typeText("arr");
        tryCompare(popup, "count", 2);
        compare(popup._highlightedIndex, 1);
        // The list makes the rows of the new count when it is next polished.
        verify(waitForPolish(popup._list, 20000));
        compare(checkedRows(popup), data.current === "c" ? [1] : []);
    }

    function test_filterTexts_data() {
        return [
            { tag: "spaces match nothing", text: "   ", count: 0, highlighted: -1 },
            { tag: "no match", text: "xyz", count: 0, highlighted: -1 },
            { tag: "one section left keeps its header", text: "daik", count: 2, highlighted: 1 },
            { tag: "empty lists all", text: "", count: 6, highlighted: 1 },
        ];
    }

    function test_filterTexts(data) {
        const host = openFiltered();
        const popup = host.popup;
        popup.filter(data.text);
        compare(popup.count, data.count);
        compare(popup._highlightedIndex, data.highlighted);
        compare(popup.hasSelection, data.highlighted >= 0);
        keyClick(Qt.Key_Return);
        if (data.count === 0) {
            // Nothing to accept: nothing is emitted and the popup stays.
            compare(host.accepted, []);
            verify(popup.visible);
        } else {
            compare(host.accepted.length, 1);
            verify(!popup.visible);
        }
    }

    function test_keys_data() {
        return [
            { tag: "Down", keys: [[Qt.Key_Down]], highlighted: 2 },
            { tag: "Down Down skips the header", keys: [[Qt.Key_Down], [Qt.Key_Down]], highlighted: 4 },
            { tag: "Up on the first stays", keys: [[Qt.Key_Up]], highlighted: 1 },
            { tag: "Up on the first wraps", wrap: true, keys: [[Qt.Key_Up]], highlighted: 5 },
            { tag: "Down on the last stays", start: 5, keys: [[Qt.Key_Down]], highlighted: 5 },
            { tag: "Down on the last wraps past the header", wrap: true, start: 5, keys: [[Qt.Key_Down]], highlighted: 1 },
            { tag: "Ctrl+J is down", keys: [[Qt.Key_J, Qt.ControlModifier]], highlighted: 2 },
            { tag: "Ctrl+K is up", start: 4, keys: [[Qt.Key_K, Qt.ControlModifier]], highlighted: 2 },
            { tag: "Ctrl+N with the emacs scheme", emacs: true, keys: [[Qt.Key_N, Qt.ControlModifier]], highlighted: 2 },
            { tag: "Tab is swallowed", keys: [[Qt.Key_Tab], [Qt.Key_Backtab, Qt.ShiftModifier]], highlighted: 1 },
            { tag: "keypad Enter accepts nothing", keys: [[Qt.Key_Enter, Qt.KeypadModifier]], highlighted: 1 },
        ];
    }

    function test_keys(data) {
        const config = {};
        if (data.wrap)
            config.wrap_navigation = true;
        if (data.emacs)
            config.keybinding = "emacs";
        verify(configFixture.writeUserConfig(JSON.stringify(config)));
        const host = openFiltered();
        const popup = host.popup;
        if (data.start !== undefined)
            popup._highlightedIndex = data.start;
        for (const [key, modifiers] of data.keys)
            keyClick(key, modifiers ?? Qt.NoModifier);
        compare(popup._highlightedIndex, data.highlighted);
        verify(popup.visible);
        verify(popup._filterField.activeFocus);
        compare(host.accepted, []);
    }

    function test_moveWithNothingHighlighted_data() {
        return [
            { tag: "down", wrap: false, down: true, highlighted: 1 },
            { tag: "up", wrap: false, down: false, highlighted: -1 },
            { tag: "up wrapping", wrap: true, down: false, highlighted: 5 },
        ];
    }

    function test_moveWithNothingHighlighted(data) {
        verify(configFixture.writeUserConfig(JSON.stringify({ wrap_navigation: data.wrap })));
        const popup = createTemporaryObject(loosePopup, testCase, { sections: twoSections });
        compare(popup._highlightedIndex, -1);
        if (data.down)
            popup.moveDown();
        else
            popup.moveUp();
        compare(popup._highlightedIndex, data.highlighted);
    }

    // Typed ahead, Return acts on the typed text: the filter still waiting in its debounce runs
    // first, so the row accepted is the new first match, as it is once the timer has fired.
    function test_returnBeforeTheFilterRunsAcceptsTheNewMatch() {
        const host = openFiltered();
        const popup = host.popup;
        compare(popup._filterTimer.interval, 16);
        typeText("carr");
        verify(popup._filterTimer.running);
        compare(popup.count, 6);
        keyClick(Qt.Key_Return);
        compare(host.accepted, ["c"]);
        verify(!popup.visible);

        popup.open();
        tryVerify(() => popup._filterField.activeFocus);
        typeText("carr");
        tryCompare(popup, "count", 2);
        keyClick(Qt.Key_Return);
        compare(host.accepted, ["c", "c"]);
    }

    function test_textSetByCodeDoesNotFilter() {
        const host = openFiltered();
        host.popup._filterField.text = "carr";
        verify(!host.popup._filterTimer.running);
    }

    function test_closing_data() {
        return [
            { tag: "press outside", how: "outside" },
            { tag: "Escape", how: "escape" },
            { tag: "focus leaves", how: "focus" },
        ];
    }

    Component {
        id: focusSink
        TextInput { width: 50; height: 20; x: 300; y: 250 }
    }

    function test_closing(data) {
        const host = openFiltered({ currentItemId: "b" });
        const popup = host.popup;
        typeText("a");
        tryVerify(() => !popup._filterTimer.running);
        const highlighted = popup._highlightedIndex;
        if (data.how === "outside")
            mouseClick(testCase, 390, 290);
        else if (data.how === "escape")
            keyClick(Qt.Key_Escape);
        else
            createTemporaryObject(focusSink, testCase).forceActiveFocus();
        tryVerify(() => !popup.visible);
        compare(host.accepted, []);
        // Closing keeps the filter and the highlight.
        compare(popup._filterField.text, "a");
        compare(popup._highlightedIndex, highlighted);
    }

    function test_clickAcceptsTheRow() {
        const host = openFiltered();
        const popup = host.popup;
        const row = popup._list.itemAtIndex(4);
        mouseClick(row, 20, 15);
        compare(host.accepted, ["c"]);
        verify(!popup.visible);
        // A header row takes no click.
        popup.open();
        tryVerify(() => popup.opened);
        mouseClick(popup._list.itemAtIndex(3), 20, 10);
        compare(host.accepted, ["c"]);
        verify(popup.visible);
    }

    function test_emptyListsKeepThePreviousEntries() {
        const popup = createTemporaryObject(loosePopup, testCase, { items: [{ id: "x", title: "Kept" }] });
        compare(popup.count, 1);
        popup.items = [];
        compare(popup.count, 1);
        compare(popup._model.itemDataAt(0).id, "x");
        popup.sections = twoSections;
        compare(popup.count, 6);
        popup.sections = [];
        compare(popup.count, 6);
    }

    Component {
        id: modelComponent
        CompletionModel {}
    }

    function test_outsideModelIsShownInstead() {
        const outside = createTemporaryObject(modelComponent, testCase);
        outside.setItems([{ id: "o", title: "Outside" }]);
        const popup = createTemporaryObject(loosePopup, testCase, { items: tenEntries() });
        popup.model = outside;
        compare(popup._model, outside);
        compare(popup.count, 1);
        // Items still feed the popup's own model, which is not shown.
        popup.items = [{ id: "p", title: "Own" }];
        compare(popup.count, 1);
        popup.model = null;
        compare(popup._model.itemDataAt(0).id, "p");
    }

    function test_highlightBeyondTheRowsIsCleared() {
        const popup = createTemporaryObject(loosePopup, testCase, { items: tenEntries() });
        popup._highlightedIndex = 8;
        popup.items = [{ id: "x", title: "One" }];
        compare(popup._highlightedIndex, -1);
        verify(!popup.hasSelection);
    }

    function test_acceptNeedsAnEntry() {
        const popup = createTemporaryObject(loosePopup, testCase, { sections: twoSections });
        let accepted = 0;
        popup.itemAccepted.connect(() => ++accepted);
        popup.open();
        tryVerify(() => popup.opened);
        popup.acceptHighlighted();
        popup._highlightedIndex = 0;
        popup.acceptHighlighted();
        compare(accepted, 0);
        verify(popup.visible);
    }
}
