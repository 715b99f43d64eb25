import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// LauncherWindow against the real launcher controller: its size and compact band, which slots it
// shows for the controller's flags and the current view, and the page stack that follows the
// controller's push, replace and pop. Pictures go to artefacts/qml/window_*.png: the compact
// window, a view with its own header and footer, and the root view.
TestCase {
    id: testCase

    name: "LauncherWindow"
    when: windowShown

    readonly property url scrollingView: Qt.resolvedUrl("../data/ScrollingView.qml")
    readonly property url plainView: Qt.resolvedUrl("../data/PlainView.qml")
    readonly property url ownBandsView: Qt.resolvedUrl("../data/OwnBandsView.qml")
    readonly property url rootSearchList: "qrc:/qt/qml/Orvanta/launcher/RootSearchList.qml"

    Component {
        id: windowComponent
        LauncherWindow {}
    }

    function launcherWindow(config) {
        verify(configFixture.writeUserConfig(JSON.stringify({ launcher_window: config ?? {} })));
        const w = createTemporaryObject(windowComponent, testCase);
        w.visible = true;
        tryVerify(() => w.visible && find(w, "pageColumn").width > 0);
        return w;
    }

    function find(w, name) {
        return findChild(w.contentItem, name);
    }

    function stack(w) {
        return find(w, "commandStack");
    }

    function push(url, props) {
        Launcher.commandViewPushed(url, props ?? {});
    }

    function initTestCase() {
        launcherFixture.ensureRoot();
    }

    function cleanup() {
        launcherFixture.requestWindowRows(0, 0);
        launcherFixture.requestWindowSize(0, 0);
        launcherFixture.setStatusBarVisible(true);
        launcherFixture.setOverlayShown(false);
        launcherFixture.setSearchText("");
        verify(configFixture.writeUserConfig("{}"));
    }

    function test_size_data() {
        return [
            { tag: "configured", override: [0, 0], size: [770, 480] },
            { tag: "both overridden", override: [500, 300], size: [500, 300] },
            { tag: "width only", override: [900, 0], size: [900, 480] },
            { tag: "height only, smaller", override: [0, 200], size: [770, 200] },
            { tag: "configured 820x500", config: [820, 500], override: [0, 0], size: [820, 500] },
            { tag: "override below the configured", config: [820, 500], override: [600, 0], size: [600, 500] },
        ];
    }

    function test_size(data) {
        const w = launcherWindow(data.config ? { size: { width: data.config[0], height: data.config[1] } } : {});
        launcherFixture.requestWindowSize(data.override[0], data.override[1]);
        tryCompare(w, "width", data.size[0]);
        compare(w.minimumWidth, data.size[0]);
        compare(w.maximumWidth, data.size[0]);
        tryCompare(w, "height", data.size[1]);
        compare(w.maximumHeight, data.size[1]);
        // The content follows the size the window reports, which comes after the request.
        const content = find(w, "content");
        tryCompare(content, "width", data.size[0]);
        tryCompare(content, "height", data.size[1]);
        verify(find(w, "background").visible);
    }

    // A manager that ignores the size hints, or a person's resize, gives the window another size
    // than the one asked for: the content, the page and the status bar are laid out in it, down
    // to the smallest size named here (artefacts/qml/window_resized_<w>x<h>.png).
    function test_laidOutInTheSizeTheManagerGives_data() {
        return [
            { tag: "500x300", size: [500, 300] },
            { tag: "larger, 900x600", size: [900, 600] },
        ];
    }

    function test_laidOutInTheSizeTheManagerGives(data) {
        const w = launcherWindow();
        push(scrollingView);
        // What the platform reports after the manager's resize.
        w.width = data.size[0];
        w.height = data.size[1];
        tryCompare(w, "width", data.size[0]);
        tryCompare(w, "height", data.size[1]);
        const content = find(w, "content");
        tryCompare(content, "width", data.size[0]);
        tryCompare(content, "height", data.size[1]);
        compare(find(w, "background").width, data.size[0]);
        compare(find(w, "background").height, data.size[1]);
        const slot = find(w, "statusBarSlot");
        verify(slot.visible);
        const bottom = slot.mapToItem(w.contentItem, 0, slot.height).y;
        compare(Math.round(bottom), data.size[1], "the status bar stands at the window's bottom edge");
        const page = find(w, "contentArea");
        verify(page.mapToItem(w.contentItem, page.width, 0).x <= data.size[0], "the page ends inside the window");
        compare(find(w, "headerSlot").width, data.size[0] - 2 * w.appearance.contentInset);
        pixels.frame(w.contentItem);
        verify(pixels.grab(w.contentItem, "window_resized_" + data.size[0] + "x" + data.size[1]));
    }

    function test_compactBand_data() {
        return [
            { tag: "search bar", view: null },
            { tag: "taller own header", view: "own" },
        ];
    }

    function test_compactBand(data) {
        const w = launcherWindow({ compact_mode: { enabled: true }, client_side_decorations: { border_width: 1 } });
        w.appearance.outerBorderWidth = 0;
        compare(w.appearance.contentInset, 1);
        if (data.view)
            push(ownBandsView);
        // The controller looks again when the search text changes.
        Launcher.search.forwardText("");
        tryVerify(() => Launcher.compact.active);
        compare(w._contentH, 62);
        compare(find(w, "compactBackground").height, 62);
        verify(find(w, "compactBackground").visible);
        verify(!find(w, "background").visible);
        verify(!stack(w).visible);
        verify(!find(w, "statusBarSlot").visible);
        verify(!find(w, "loadingBar").visible);
        // The content keeps its full size; pages stay alive.
        compare(find(w, "content").height, 480);
        if (data.view) {
            compare(w.headerHeight, 80);
            verify(stack(w).currentItem.view !== null);
            pixels.frame(w.contentItem);
            verify(pixels.grab(find(w, "content"), "window_compact"));
        }
    }

    function test_contentInsetFollowsTheOuterBorder_data() {
        return [
            { tag: "border 1, no outer border", border: 1, outer: 0, inset: 1 },
            { tag: "border 1, outer border", border: 1, outer: 1, inset: 2 },
            { tag: "no decorations", border: 0, outer: 0, inset: 0 },
        ];
    }

    function test_contentInsetFollowsTheOuterBorder(data) {
        const w = launcherWindow({ client_side_decorations: { border_width: data.border } });
        w.appearance.outerBorderWidth = data.outer;
        compare(w.appearance.contentInset, data.inset);
        const column = find(w, "pageColumn");
        tryCompare(column, "x", data.inset);
        compare(column.width, 770 - 2 * data.inset);
        const slot = find(w, "headerSlot");
        compare(slot.x, data.inset);
        compare(slot.y, data.inset);
        // The floating bar reaches from the window's left edge to its right.
        compare(find(w, "statusBarSlot").width, 770);
        compare(find(w, "statusBarSlot").height, 41 + data.inset);
    }

    function test_slotsFollowTheViewAndTheFlags_data() {
        return [
            { tag: "root, status bar on", view: null, statusBar: true, slot: true, height: -1, footer: false },
            { tag: "root, status bar off", view: null, statusBar: false, slot: false, height: 0, footer: false },
            { tag: "own footer, status bar off", view: "own", statusBar: false, slot: true, height: 30, footer: true },
            { tag: "own footer, status bar on", view: "own", statusBar: true, slot: true, height: 30, footer: true },
            { tag: "plain view, status bar off", view: "plain", statusBar: false, slot: false, height: 0, footer: false },
        ];
    }

    function test_slotsFollowTheViewAndTheFlags(data) {
        const w = launcherWindow();
        if (data.view === "own")
            push(ownBandsView);
        else if (data.view === "plain")
            push(plainView);
        launcherFixture.setStatusBarVisible(data.statusBar);
        const slot = find(w, "statusBarSlot");
        compare(slot.visible, data.slot);
        compare(slot.height, data.height < 0 ? 41 + w.appearance.contentInset : data.height);
        // The default bar exists only while no view brings a footer.
        compare(slot.item !== null, data.statusBar && !data.footer);
        if (data.footer) {
            const footer = w.pageFooter;
            compare(footer.parent, slot);
            compare(footer.width, slot.width);
            compare(w.pageHeader.parent, find(w, "headerSlot"));
            compare(w.headerHeight, 80);
            verify(find(w, "headerSlot").item === null);
        }
        const viewport = find(w, "contentViewport");
        const column = find(w, "pageColumn");
        if (!data.slot)
            tryCompare(viewport, "height", column.height - w.headerHeight - 1);
        if (data.view === "own" && data.statusBar) {
            pixels.frame(w.contentItem);
            verify(pixels.grab(find(w, "content"), "window_own_header_footer"));
        }
        if (data.view)
            Launcher.commandViewPopped();
    }

    function test_statusBarStyle_data() {
        return [
            { tag: "floating", floating: true, statusBar: true },
            { tag: "docked", floating: false, statusBar: true },
            { tag: "floating, status bar off", floating: true, statusBar: false },
        ];
    }

    function test_statusBarStyle(data) {
        const w = launcherWindow({ floating_status_bar: data.floating });
        push(scrollingView, { label: "stripes" });
        launcherFixture.setStatusBarVisible(data.statusBar);
        const inset = w.appearance.contentInset;
        const slot = find(w, "statusBarSlot");
        const viewport = find(w, "contentViewport");
        const clip = find(w, "pageClip");
        const area = find(w, "contentArea");
        const slotHeight = data.statusBar ? 41 + inset : 0;
        compare(slot.height, slotHeight);
        tryCompare(slot, "y", 480 - slotHeight);
        compare(w.statusBarTop, 480 - slotHeight);
        // The page's drawing stops at the bar's top edge in both styles.
        compare(clip.height, viewport.height - (data.statusBar ? slotHeight - inset : 0));
        compare(viewport.mapToItem(find(w, "content"), 0, clip.height).y, data.statusBar ? slot.y : 480 - inset);
        // Floating, the page runs on behind the bar and scrolling views learn how far it covers them.
        compare(area.height, data.floating ? viewport.height : clip.height);
        compare(w.statusBarOverlap, data.floating && data.statusBar ? 41 : 0);
        compare(w.popupBackdrop, area);
        if (data.statusBar) {
            compare(slot.item.backdrop, area);
            compare(slot.item.windowRadius, w.cornerRadius);
            pixels.frame(w.contentItem);
            verify(pixels.grab(find(w, "content"), "window_status_bar_" + (data.floating ? "floating" : "docked")));
        }
        Launcher.commandViewPopped();
    }

    // Rows asked for (a dmenu picker's lines) get just their room in the list, whichever way the
    // status bar sits, while the screen holds them; a list of more rows scrolls to its last.
    function test_requestedRows_data() {
        return [
            { tag: "3 rows and a header", rows: 3, headers: 1, floating: true, statusBar: true },
            { tag: "10 rows and a header", rows: 10, headers: 1, floating: true, statusBar: true },
            { tag: "3 rows, docked bar", rows: 3, headers: 1, floating: false, statusBar: true },
            { tag: "3 rows, no header", rows: 3, headers: 0, floating: true, statusBar: true },
            { tag: "3 rows, no status bar", rows: 3, headers: 1, floating: true, statusBar: false },
        ];
    }

    function test_requestedRows(data) {
        const w = launcherWindow({ floating_status_bar: data.floating });
        const items = [];
        for (let i = 1; i <= 12; ++i)
            items.push("Line " + i);
        const model = launcherFixture.createListModel([{ title: data.headers > 0 ? "Entries" : "", items: items }]);
        push(Qt.resolvedUrl("qrc:/qt/qml/Orvanta/lists/CommandListView.qml"), { cmdModel: model });
        launcherFixture.setStatusBarVisible(data.statusBar);
        launcherFixture.requestWindowRows(data.rows, data.headers);
        const view = w.commandView;
        const rowsHeight = data.rows * w.appearance.rowHeight + data.headers * w.appearance.sectionHeaderHeight;
        tryVerify(() => Math.abs(view.height - view.rowMargins - rowsHeight) < 0.5, 5000,
                  "the list has " + (view.height - view.rowMargins) + " for rows of " + rowsHeight);
        // The window takes its new height once the display server has resized it.
        tryCompare(w, "height", Launcher.size.height);
        verify(w.height !== 480);
        // The first rows fill the list to its bottom: the next one is the first out of sight.
        const list = findChild(view, "list");
        tryVerify(() => list.itemAtIndex(data.rows - 1 + data.headers) !== null);
        const last = list.itemAtIndex(data.rows - 1 + data.headers);
        compare(last.y + last.height - list.contentY, list.height - list.bottomMargin);
        pixels.frame(w.contentItem);
        verify(pixels.grab(find(w, "content"), "window_rows_" + data.tag.replace(/[ ,]+/g, "_")));
        Launcher.commandViewPopped();
    }

    // A window never shown yet takes its rows' height before its first frame, also when the page
    // around the list changed in the same turn (the search band going, the loading bar coming),
    // which its layouts arrange at a frame: it becomes visible at that height and every frame
    // shows it (artefacts/qml/window_rows_first_frame_*.png).
    function test_requestedRowsFromTheFirstFrame_data() {
        return [
            { tag: "fresh window", band: false },
            { tag: "band changed in the same turn", band: true },
        ];
    }

    function test_requestedRowsFromTheFirstFrame(data) {
        verify(configFixture.writeUserConfig(JSON.stringify({ launcher_window: {} })));
        const w = createTemporaryObject(windowComponent, testCase);
        const items = [];
        for (let i = 1; i <= 12; ++i)
            items.push("Line " + i);
        const model = launcherFixture.createListModel([{ title: "Entries", items: items }]);
        const list = Qt.resolvedUrl("qrc:/qt/qml/Orvanta/lists/CommandListView.qml");
        push(list, { cmdModel: model });
        try {
            if (data.band) {
                launcherFixture.setLoading(true);
                launcherFixture.pushView({ searchVisible: false });
                push(list, { cmdModel: model });
            }
            launcherFixture.requestWindowRows(10, 1);
            const shownAt = [];
            const frames = [];
            w.visibleChanged.connect(() => shownAt.push(w.height));
            w.frameSwapped.connect(() => frames.push(w.height));
            Launcher.nav.showWindow();
            tryVerify(() => frames.length > 0, 5000);
            const view = w.commandView;
            const rowsHeight = 10 * w.appearance.rowHeight + w.appearance.sectionHeaderHeight;
            tryVerify(() => Math.abs(view.height - view.rowMargins - rowsHeight) < 0.5, 5000,
                      "the list has " + (view.height - view.rowMargins) + " for rows of " + rowsHeight);
            pixels.frame(w.contentItem);
            compare(shownAt, [w.height], "visible at its rows' height");
            compare(frames.filter(height => height !== w.height), [], "frames at " + frames);
            verify(pixels.grab(find(w, "content"), "window_rows_first_frame_" + data.tag.replace(/[ ,]+/g, "_")));
        } finally {
            Launcher.nav.closeWindow();
            launcherFixture.setLoading(false);
            launcherFixture.leaveToRoot();
            Launcher.commandViewPopped();
        }
    }

    function test_requestedRowsBeyondTheScreen() {
        const w = launcherWindow();
        const model = launcherFixture.createListModel([{ title: "Entries", items: ["a", "b"] }]);
        push(Qt.resolvedUrl("qrc:/qt/qml/Orvanta/lists/CommandListView.qml"), { cmdModel: model });
        launcherFixture.requestWindowRows(100000, 1);
        tryCompare(w, "height", Screen.desktopAvailableHeight);
        // An explicit height wins over the rows.
        launcherFixture.requestWindowSize(0, 300);
        tryCompare(w, "height", 300);
        Launcher.commandViewPopped();
    }

    function test_loadingBarFollowsTheSearchBar_data() {
        return [
            { tag: "own header, search hidden", search: false, bar: false, barHeight: 0 },
            { tag: "own header, search shown", search: true, bar: true, barHeight: 1 },
        ];
    }

    function test_loadingBarFollowsTheSearchBar(data) {
        const w = launcherWindow();
        launcherFixture.pushView({ searchVisible: data.search });
        compare(Launcher.search.visible, data.search);
        launcherFixture.setLoading(true);
        push(ownBandsView);
        // The view's own header band shows either way.
        verify(w.headerVisible);
        compare(w.headerHeight, 80);
        verify(find(w, "headerSlot").visible);
        compare(w.pageHeader.parent, find(w, "headerSlot"));
        const bar = find(w, "loadingBar");
        compare(bar.visible, data.bar);
        compare(bar.implicitHeight, data.barHeight);
        verify(bar.loading);
        // The page starts right below the band, and the bar when it is there.
        tryCompare(find(w, "contentViewport"), "y", 80 + data.barHeight);
        launcherFixture.setLoading(false);
        Launcher.leaving.popToRoot();
    }

    // Root rows of every kind; the calculator here answers only "1+1", so a fuller root view is
    // drawn from these rows while the real root search model stays behind the list.
    ListModel {
        id: rootRows
    }

    function rootRow(fields) {
        return Object.assign({ isSection: false, isSelectable: true, quickAccessIndex: -1, sectionName: "",
                               title: "", subtitle: "", iconSource: "", alias: "", shortcutTokens: [],
                               isActive: false, accessoryText: "", accessoryColor: "", isCalculator: false,
                               calcQuestion: "", calcQuestionUnit: "", calcAnswer: "", calcAnswerUnit: "",
                               isFile: false, isDraggable: false }, fields);
    }

    function test_rootViewPicture() {
        const w = launcherWindow();
        const model = launcherFixture.createRootModel([{ id: "alpha", title: "Alpha Notes" }]);
        push(rootSearchList, { cmdModel: model });
        const list = w.commandView;
        verify(list instanceof RootSearchList);
        rootRows.clear();
        const header = name => rootRow({ isSection: true, isSelectable: false, sectionName: name });
        [header("Calculator"),
         rootRow({ isCalculator: true, calcQuestion: "12 * 7", calcAnswer: "84" }),
         header("Applications"),
         rootRow({ title: "Alpha Notes", subtitle: "Application", iconSource: "icon://builtin/bank-note",
                   accessoryText: "Running", accessoryColor: "#33cc66", isActive: true }),
         rootRow({ title: "Files", subtitle: "Application", iconSource: "icon://builtin/folder" }),
         header("Commands"),
         rootRow({ title: "Calculator History", subtitle: "Calculator", iconSource: "icon://builtin/calculator",
                   alias: "ch" }),
         rootRow({ title: "Search the Web", subtitle: "Web", iconSource: "icon://builtin/globe-01" }),
        ].forEach(row => rootRows.append(row));
        list.model = rootRows;
        tryVerify(() => list.listView.itemAtIndex(7) !== null);
        verify(list.listView.itemAtIndex(1).item instanceof CalculatorResultDelegate);
        verify(list.listView.itemAtIndex(5).item instanceof SectionHeader);
        list.currentIndex = 1;
        pixels.frame(w.contentItem);
        verify(pixels.grab(find(w, "content"), "window_root_view"));
        Launcher.commandViewPopped();
    }

    function test_aCoveringViewsBandsLeaveWithIt() {
        const w = launcherWindow();
        push(ownBandsView);
        const own = stack(w).currentItem.view;
        const footer = own.footer;
        push(plainView);
        compare(w.pageFooter, null);
        compare(w.pageHeader, null);
        verify(footer.parent !== find(w, "statusBarSlot"));
        verify(find(w, "headerSlot").item !== null);
        verify(find(w, "statusBarSlot").item !== null);
        Launcher.commandViewPopped();
        compare(w.pageFooter, footer);
        compare(footer.parent, find(w, "statusBarSlot"));
        Launcher.commandViewPopped();
    }

    function test_anOverlayHidesColumnAndSlots() {
        const w = launcherWindow();
        launcherFixture.setOverlayShown(true);
        verify(Launcher.overlay.active);
        verify(!find(w, "pageColumn").visible);
        verify(!find(w, "headerSlot").visible);
        verify(!find(w, "statusBarSlot").visible);
        verify(find(w, "background").visible);
        launcherFixture.setOverlayShown(false);
        verify(find(w, "pageColumn").visible);
        verify(find(w, "headerSlot").visible);
        verify(find(w, "statusBarSlot").visible);
    }

    function test_popWithOnePageKeepsIt() {
        const w = launcherWindow();
        push(plainView, { label: "root" });
        const root = stack(w).currentItem;
        Launcher.commandViewPopped();
        compare(stack(w).depth, 1);
        compare(stack(w).currentItem, root);
        compare(w.commandView.label, "root");
    }

    function test_replaceChangesOnlyTheTop() {
        const w = launcherWindow();
        // On an empty stack a replace pushes.
        Launcher.commandViewReplaced(scrollingView, { label: "root" });
        compare(stack(w).depth, 1);
        const bottom = stack(w).currentItem.view;
        bottom.flick.contentY = 250;
        push(plainView, { label: "first" });
        Launcher.commandViewReplaced(plainView, { label: "second" });
        compare(stack(w).depth, 2);
        compare(w.commandView.label, "second");
        compare(stack(w).get(0).view, bottom);
        compare(bottom.flick.contentY, 250);
    }

    function test_returningToACoveredPage() {
        const w = launcherWindow();
        push(scrollingView, { label: "root" });
        const page = stack(w).currentItem;
        const view = page.view;
        tryCompare(view, "focusRequests", 1);
        view.flick.contentY = 300;
        compare(page.topInset, 0);
        push(plainView, { label: "on top" });
        verify(!page.visible);
        // The header starts to cover the page area while the page is covered.
        w.appearance.overlaySearchBar = true;
        compare(w.headerOverlap, 60);
        compare(stack(w).currentItem.topInset, 60);
        compare(page.topInset, 0);
        compare(view.y, 0);
        Launcher.commandViewPopped();
        tryCompare(view, "focusRequests", 2);
        compare(view.flick.contentY, 300);
        // Shown again, it follows the header.
        compare(page.topInset, 60);
    }

    function test_aViewWithoutRestoreFocusIsShown() {
        const w = launcherWindow();
        push(plainView, { label: "plain" });
        const page = stack(w).currentItem;
        verify(page.view !== null);
        page.restoreFocus();
        compare(w.commandView.label, "plain");
        compare(w.pageHeader, null);
        verify(find(w, "headerSlot").item !== null);
    }

    function test_aViewThatFailsLeavesItsPageEmpty() {
        const w = launcherWindow();
        ignoreWarning(new RegExp(".*"));
        push(Qt.resolvedUrl("../data/NoSuchView.qml"));
        compare(stack(w).depth, 1);
        compare(stack(w).currentItem.view, null);
        compare(w.commandView, null);
        stack(w).currentItem.restoreFocus();
        verify(find(w, "headerSlot").item !== null);
        verify(find(w, "statusBarSlot").item !== null);
    }
}
