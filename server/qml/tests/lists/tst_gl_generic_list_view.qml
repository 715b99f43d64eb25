pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Orvanta

// The generic list view over a real section list model and the real launcher controller: moves
// and section-aware scrolling, the selection wiring, what is shown, pagination, the quick-access
// overlay and the empty view.
TestCase {
    id: testCase

    name: "GenericListView"
    when: windowShown
    visible: true
    width: 520
    height: 640

    // Rows: header A (30), items of 38, header B, ...
    function items(prefix, n) {
        const list = [];
        for (let i = 0; i < n; ++i)
            list.push(prefix + " " + (i + 1));
        return list;
    }

    readonly property var twoSections: [{ title: "Apples", items: items("Apple", 8) }, { title: "Berries", items: items("Berry", 8) }]

    Component {
        id: viewComponent
        GenericListView {
            id: view
            width: 300
            height: 300
            model: listModel
            autoWireModel: true
            // Counted here: the first may come while the view is made.
            property int ends: 0
            onEndReached: ends++
            delegate: Loader {
                id: rowLoader

                required property int index
                required property bool isSection
                required property string sectionName
                required property string title
                required property string subtitle
                required property string iconSource
                required property var itemAccessory
                required property var shortcutTokens
                required property int quickAccessIndex
                required property bool isDraggable

                width: ListView.view.width
                sourceComponent: isSection ? headerRow : itemRow

                Component {
                    id: headerRow
                    SectionHeader { text: rowLoader.sectionName }
                }
                Component {
                    id: itemRow
                    ListItemDelegate {
                        itemTitle: rowLoader.title
                        itemSubtitle: rowLoader.subtitle
                        itemIconSource: rowLoader.iconSource
                        itemAlias: rowLoader.title === "Calculator" ? "calc" : ""
                        itemIsActive: false
                        itemAccessory: rowLoader.itemAccessory
                        itemShortcutTokens: rowLoader.shortcutTokens
                        quickAccessIndex: rowLoader.quickAccessIndex
                        draggable: rowLoader.isDraggable
                        selected: rowLoader.ListView.isCurrentItem
                        onClicked: view.currentIndex = rowLoader.index
                        onActivated: {
                            view.currentIndex = rowLoader.index;
                            view.itemActivated(rowLoader.index);
                        }
                    }
                }
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: detailComponent
        Rectangle { color: "red" }
    }

    Component {
        id: customEmptyComponent
        Text { objectName: "customEmpty"; text: "Nothing here" }
    }

    function makeView(sections, props) {
        const model = launcherFixture.createListModel(sections);
        const all = Object.assign({ listModel: model }, props ?? {});
        const view = createTemporaryObject(viewComponent, testCase, all);
        verify(view);
        view.listView.forceLayout();
        // The first row is selected once the list has its rows.
        tryVerify(() => view.count === 0 || view.currentIndex >= 0);
        return view;
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName });
    }

    function cleanup() {
        configFixture.writeUserConfig("{}");
        launcherFixture.setActions([]);
        if (Launcher.commandHeld)
            launcherFixture.releaseControl();
    }

    // --- moves ----------------------------------------------------------------------------

    function test_downAtTheEnd_data() {
        return [
            { tag: "wrap off: stays", wrap: false, current: 17 },
            { tag: "wrap on: first item with its header", wrap: true, current: 1 },
        ];
    }

    function test_downAtTheEnd(data) {
        verify(configFixture.writeUserConfig(JSON.stringify({ wrap_navigation: data.wrap })));
        const view = makeView(twoSections);
        view.currentIndex = 17;
        view.viewport.revealIndex(17);
        const y = view.listView.contentY;
        compare(view.moveDown(), true);
        compare(view.currentIndex, data.current);
        compare(view.listModel.selectedIndex, data.current);
        if (data.wrap) {
            verify(view.viewport.isIndexVisible(0));
            verify(view.listView.contentY <= view.listView.itemAtIndex(0).y);
        } else {
            compare(view.listView.contentY, y);
        }
    }

    function test_downIntoANewSectionRevealsItsHeader() {
        const view = makeView(twoSections);
        compare(view.currentIndex, 1);
        for (let i = 0; i < 7; ++i)
            view.moveDown();
        compare(view.currentIndex, 8);
        verify(!view.viewport.isIndexVisible(9));
        compare(view.moveDown(), true);
        compare(view.currentIndex, 10);
        verify(view.viewport.isIndexVisible(9));
        verify(view.viewport.isIndexVisible(10));
        // The header's top rests at the top padding or lower; the item's bottom above the bottom.
        const header = view.listView.itemAtIndex(9);
        const item = view.listView.itemAtIndex(10);
        verify(header.y >= view.listView.contentY);
        verify(item.y + item.height <= view.listView.contentY + view.listView.height);
    }

    function test_upOnAFirstItemUnderAHiddenHeaderOnlyScrolls() {
        const view = makeView(twoSections);
        view.currentIndex = 10;
        const header = view.listView.itemAtIndex(9);
        view.listView.contentY = header.y + 10; // the header partly out of view
        const y = view.listView.contentY;
        compare(view.moveUp(), true);
        compare(view.currentIndex, 10);
        verify(view.listView.contentY < y);
        verify(view.viewport.isIndexVisible(9));
        compare(view.moveUp(), true);
        compare(view.currentIndex, 8);
    }

    function test_upWithTheHeaderInViewMovesAtOnce() {
        const view = makeView(twoSections);
        for (let i = 0; i < 8; ++i)
            view.moveDown();
        compare(view.currentIndex, 10);
        const y = view.listView.contentY;
        view.moveUp();
        compare(view.currentIndex, 8);
        compare(view.listView.contentY, y);
    }

    function test_sectionUpTwice() {
        const view = makeView(twoSections);
        view.currentIndex = 13;
        view.viewport.revealIndex(13);
        compare(view.moveSectionUp(), true);
        compare(view.currentIndex, 10);
        compare(view.moveSectionUp(), true);
        if (view.currentIndex === 10) // the first press only brought the header into view
            compare(view.moveSectionUp(), true);
        compare(view.currentIndex, 1);
        verify(view.viewport.isIndexVisible(0));
        compare(view.moveSectionDown(), true);
        compare(view.currentIndex, 10);
    }

    // Home and End: the last item, scrolled into view, and back to the first with its header and
    // the list at its top; wrapping changes neither.
    function test_firstAndLast_data() {
        return [
            { tag: "wrap off", wrap: false },
            { tag: "wrap on", wrap: true },
        ];
    }

    function test_firstAndLast(data) {
        verify(configFixture.writeUserConfig(JSON.stringify({ wrap_navigation: data.wrap })));
        const view = makeView(twoSections);
        compare(view.moveLast(), true);
        compare(view.currentIndex, 17);
        compare(view.listModel.selectedIndex, 17);
        verify(view.viewport.isIndexVisible(17));
        compare(view.moveLast(), true);
        compare(view.currentIndex, 17);
        compare(view.moveFirst(), true);
        compare(view.currentIndex, 1);
        verify(view.viewport.isIndexVisible(0));
        // A page down from the first item and back.
        compare(view.movePageDown(), true);
        verify(view.currentIndex > 2, view.currentIndex);
        compare(view.movePageUp(), true);
        compare(view.currentIndex, 1);
    }

    function test_firstAndLastOfAnEmptyList() {
        const view = makeView([]);
        for (const move of [view.moveFirst, view.moveLast, view.movePageDown, view.movePageUp]) {
            compare(move(), true);
            compare(view.currentIndex, -1);
        }
    }

    function test_withoutAModelNothingHappens() {
        const view = createTemporaryObject(viewComponent, testCase, { listModel: null });
        for (const move of [view.moveDown, view.moveUp, view.moveSectionDown, view.moveSectionUp, view.movePageDown,
                            view.movePageUp, view.moveFirst, view.moveLast]) {
            compare(move(), true);
            compare(view.currentIndex, -1);
        }
        compare(view.selectFirst(), true);
        compare(view.currentIndex, -1);
        compare(view.sectionScrollTarget(4, -1), 4);
    }

    // --- wiring ---------------------------------------------------------------------------

    function test_resetKeepsOrSelectsFirst_data() {
        return [
            { tag: "keep an in-range row", selectFirst: false, current: 3, sections: twoSections, after: 3 },
            { tag: "out of range: first", selectFirst: false, current: 15, sections: [twoSections[0]], after: 1 },
            { tag: "select first", selectFirst: true, current: 3, sections: twoSections, after: 1 },
        ];
    }

    function test_resetKeepsOrSelectsFirst(data) {
        const view = makeView(twoSections, { selectFirstOnReset: data.selectFirst });
        view.currentIndex = data.current;
        compare(view.listModel.selectedIndex, data.current);
        launcherFixture.setSections(view.listModel, data.sections);
        compare(view.currentIndex, data.after);
        // The model forgot its selection in the reset; the view hands the row back.
        compare(view.listModel.selectedIndex, data.after);
    }

    function test_rowsArrivingInAnEmptyListGetASelection() {
        const view = makeView([{ title: "Apples", items: [] }]);
        compare(view.count, 0);
        compare(view.currentIndex, -1);
        launcherFixture.setSections(view.listModel, twoSections, true);
        compare(view.count, 18);
        tryCompare(view, "currentIndex", 1);
        compare(view.listModel.selectedIndex, 1);
    }

    function test_theTwoIndexesNeverLoop() {
        const view = makeView(twoSections);
        const selected = spy(view, "itemSelected");
        const modelChanged = spy(view.listModel, "selectedIndexChanged");
        view.listModel.setSelectedIndex(5);
        compare(view.currentIndex, 5);
        compare(selected.count, 1);
        compare(modelChanged.count, 1);
        view.moveDown();
        compare(view.listModel.selectedIndex, 6);
        compare(selected.count, 2);
        compare(modelChanged.count, 2);
    }

    function test_activationGoesToTheModel() {
        const view = makeView(twoSections);
        const row = view.listView.itemAtIndex(2).item;
        mouseDoubleClickSequence(row, 50, 19);
        compare(view.currentIndex, 2);
        compare(view.listModel.selectedIndex, 2);
    }

    function test_restingRowsOfTheListTakeHover() {
        // The wheel handler's filter over the rows must not keep hover from them.
        const view = makeView(twoSections);
        const row = view.listView.itemAtIndex(3).item;
        mouseMove(row, 60, 10);
        mouseMove(row, 61, 11);
        tryVerify(() => row.hovered);
    }

    // --- what is shown --------------------------------------------------------------------

    function test_awaitingDataShowsNothing() {
        const model = launcherFixture.createListModel([], false);
        const view = createTemporaryObject(viewComponent, testCase, { listModel: model });
        verify(model.awaitingData);
        const empty = findChild(view, "emptyLoader");
        verify(!empty.active);
        verify(!view.viewport.parent.visible);
        launcherFixture.setSections(model, []);
        verify(!model.awaitingData);
        verify(empty.active);
        compare(empty.item.title, "No results");
        compare(empty.item.description, "");
    }

    function test_emptyStates_data() {
        return [
            { tag: "suppressed", props: { suppressEmpty: true }, active: false },
            { tag: "texts", props: { emptyTitle: "No apples", emptyDescription: "Try pears" }, active: true, title: "No apples" },
            { tag: "own component", props: { emptyViewComponent: customEmptyComponent }, active: true, custom: true },
        ];
    }

    function test_emptyStates(data) {
        const view = makeView([], data.props);
        const empty = findChild(view, "emptyLoader");
        compare(empty.active, data.active);
        if (data.title)
            compare(empty.item.title, data.title);
        if (data.custom)
            compare(empty.item.objectName, "customEmpty");
        // Rows arriving hide it.
        launcherFixture.setSections(view.listModel, twoSections);
        verify(!empty.active);
        verify(view.viewport.parent.visible);
    }

    function test_detailPane() {
        const view = makeView(twoSections, { detailComponent: detailComponent, width: 400 });
        const loader = findChild(view, "detailLoader");
        const divider = findChild(view, "detailDivider");
        verify(!loader.active);
        verify(!divider.visible);
        compare(view.viewport.width, 400);
        view.detailVisible = true;
        verify(loader.active);
        verify(divider.visible);
        tryCompare(loader, "width", 400 * 0.65);
        compare(view.viewport.width, 400 - loader.width - divider.width);
        view.detailVisible = false;
        verify(!loader.item);
    }

    // --- pagination -----------------------------------------------------------------------

    function test_shortContentFiresOnceUntilGrowthReEnableOrReset() {
        const model = launcherFixture.createListModel([{ title: "", items: items("Page", 3) }]);
        const view = createTemporaryObject(viewComponent, testCase, { listModel: model, canLoadMore: true });
        const fired = { get count() { return view.ends; } };
        tryVerify(() => fired.count === 1);
        verify(view.listView.atYBeginning);
        // Nothing re-arms it: a move does not fire again.
        view.moveDown();
        wait(0);
        compare(fired.count, 1);
        // The content grows.
        launcherFixture.setSections(view.listModel, [{ title: "", items: items("Page", 5) }], true);
        tryVerify(() => fired.count === 2);
        // canLoadMore off and on.
        view.canLoadMore = false;
        view.canLoadMore = true;
        tryVerify(() => fired.count === 3);
        // A reset.
        launcherFixture.setSections(view.listModel, [{ title: "", items: items("Page", 5) }]);
        tryVerify(() => fired.count === 4);
    }

    function test_fullListAtItsTopDoesNotFire() {
        // 15 rows: the end lies within 1.5 view heights, but the list fills its view.
        const view = makeView([{ title: "", items: items("Row", 15) }], { canLoadMore: true });
        verify(view.viewport.scrollable);
        wait(0);
        compare(view.ends, 0);
        view.viewport.scrollTo(10);
        compare(view.ends, 1);
    }

    // --- quick access ---------------------------------------------------------------------

    function visibleBadges(overlay) {
        const badges = [];
        for (const child of overlay.children)
            if (child.objectName === "badge" && child.visible)
                badges.push(child);
        return badges;
    }

    function test_quickAccessBadgesOnTheFirstTenItems() {
        // 11 item rows in two sections: headers at rows 0 and 5.
        const view = makeView([{ title: "Apples", items: items("Apple", 4) }, { title: "Berries", items: items("Berry", 7) }],
                              { height: 560 });
        const overlay = findChild(view, "quickAccessOverlay");
        verify(!overlay.visible);
        compare(visibleBadges(overlay).length, 0);
        launcherFixture.pressControl();
        tryCompare(Launcher, "commandHeld", true);
        verify(overlay.active);
        tryCompare(overlay, "opacity", 1);
        const badges = visibleBadges(overlay);
        compare(badges.length, 10);
        const seen = [];
        for (const badge of badges) {
            verify(badge.row instanceof SelectableDelegate);
            const n = badge.shortcutIndex;
            verify(n >= 0 && n <= 9);
            seen.push(n);
            compare(badge.tokens, Keyboard.tokens(n === 9 ? Qt.Key_0 : Qt.Key_1 + n, Qt.ControlModifier));
            // Centred on its row.
            const loader = badge.modelData;
            fuzzyCompare(badge.y + badge.height / 2, loader.y - view.listView.contentY - overlay.topInset + loader.height / 2, 0.01);
            compare(badge.x + badge.width, overlay.width - 12);
        }
        seen.sort((a, b) => a - b);
        compare(seen, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
        // The eleventh item and the headers show nothing.
        compare(view.listView.itemAtIndex(12).item.quickAccessIndex, -1);
        // A panel over the list, or an overlay view, hides it.
        launcherFixture.setOverlayShown(true);
        verify(!overlay.active);
        launcherFixture.setOverlayShown(false);
        verify(overlay.active);
    }

    // Rows the list keeps for reuse stay among its content's children, visible and where they
    // were, with the numbers they had: each row still shows one badge, none stands where a kept
    // row was. The list is shortened (a search that finds less), the rows moved under others (the
    // root's sections coming back) and scrolled away and back
    // (artefacts/qml/quick_access_kept_rows.png).
    function test_rowsKeptForReuseShowNoBadge_data() {
        return [
            { tag: "fewer rows", after: [{ title: "Results", items: items("Clip", 2) }] },
            { tag: "rows under new headers", after: [{ title: "What's New", items: items("News", 1) },
                                                     { title: "Favorites", items: items("Fav", 1) },
                                                     { title: "Suggestions", items: items("Sugg", 3) }] },
            { tag: "fewer rows, in place", inPlace: true, after: [{ title: "Results", items: items("Clip", 2) }] },
            { tag: "rows under new headers, in place", inPlace: true,
              after: [{ title: "What's New", items: items("News", 1) }, { title: "Favorites", items: items("Fav", 1) },
                      { title: "Suggestions", items: items("Sugg", 3) }] },
            { tag: "scrolled away and back", after: null },
        ];
    }

    function test_rowsKeptForReuseShowNoBadge(data) {
        const view = makeView([{ title: "Apples", items: items("Apple", 12) }, { title: "Berries", items: items("Berry", 12) }],
                              { height: 360 });
        const overlay = findChild(view, "quickAccessOverlay");
        if (data.after) {
            launcherFixture.setSections(view.listModel, data.after, !!data.inPlace);
        } else {
            view.listView.positionViewAtEnd();
            view.listView.forceLayout();
            view.listView.positionViewAtBeginning();
        }
        view.listView.forceLayout();
        launcherFixture.pressControl();
        tryCompare(Launcher, "commandHeld", true);
        tryCompare(overlay, "opacity", 1);
        const badges = visibleBadges(overlay);
        const numbers = badges.map(badge => badge.shortcutIndex).sort((a, b) => a - b);
        const rows = [];
        for (let i = 0; i < view.listView.count; ++i) {
            const row = view.listView.itemAtIndex(i);
            if (row && row.item instanceof SelectableDelegate && row.item.quickAccessIndex >= 0)
                rows.push(row.item.quickAccessIndex);
        }
        if (data.tag === "rows under new headers, in place") {
            pixels.frame(view);
            verify(pixels.grab(view, "quick_access_kept_rows"));
        }
        for (const badge of badges)
            verify(view.listView.itemAtIndex(badge.modelData.index) === badge.modelData,
                   "badge " + badge.shortcutIndex + " belongs to a row the list lays out");
        compare(numbers, rows.sort((a, b) => a - b));
    }

    // A slot whose Ctrl+digit an action of the view claims shows no badge, and its row keeps its
    // accessories: the key runs the action.
    function test_aClaimedSlotShowsNoBadge() {
        const view = makeView([{ title: "Apples", items: items("Apple", 4) }], { height: 400 });
        launcherFixture.setShortcutActions(["control+2", "control+shift+3"]);
        tryCompare(Launcher, "quickAccessClaims", 2);
        const overlay = findChild(view, "quickAccessOverlay");
        launcherFixture.pressControl();
        tryCompare(Launcher, "commandHeld", true);
        tryCompare(overlay, "opacity", 1);
        compare(visibleBadges(overlay).map(badge => badge.shortcutIndex).sort(), [0, 2, 3]);
        // Row 0 is the section's header.
        verify(view.listView.itemAtIndex(2).item.quickAccessActive === false);
        verify(view.listView.itemAtIndex(3).item.quickAccessActive);
    }

    Component {
        id: overlayComponent
        QuickAccessOverlay {
            list: ListView { height: 400 }
            active: false
        }
    }

    function test_overlayFades_data() {
        return [
            { tag: "status bar inset 50", height: 400, bottomInset: 50, top: 32, bottom: 50 },
            { tag: "status bar inset 10", height: 400, bottomInset: 10, top: 32, bottom: 32 },
            { tag: "short band: halves", height: 40, bottomInset: 50, top: 20, bottom: 20 },
        ];
    }

    function test_overlayFades(data) {
        const overlay = createTemporaryObject(overlayComponent, testCase, { bottomInset: data.bottomInset });
        overlay.list.height = data.height;
        compare(findChild(overlay, "band").height, data.height);
        compare(overlay.topFade, data.top);
        compare(overlay.bottomFade, data.bottom);
    }

    function test_deactivatingMidFadeFallsBackFromWhereItStands() {
        const view = makeView(twoSections);
        const overlay = findChild(view, "quickAccessOverlay");
        const animation = overlay.fadeAnimation;
        compare(animation.duration, 120);
        compare(animation.easing.type, Easing.OutCubic);
        let highest = 0;
        launcherFixture.pressControl();
        tryCompare(Launcher, "commandHeld", true);
        // Part way in, Ctrl goes.
        tryVerify(() => overlay.opacity > 0, 1000);
        const atRelease = overlay.opacity;
        verify(overlay.visible);
        if (atRelease < 1) {
            overlay.opacityChanged.connect(() => highest = Math.max(highest, overlay.opacity));
            launcherFixture.releaseControl();
            tryCompare(overlay, "visible", false);
            verify(highest <= atRelease);
        } else {
            launcherFixture.releaseControl();
            tryCompare(overlay, "visible", false);
        }
        // Hidden, it keeps no badges and no layers.
        compare(visibleBadges(overlay).length, 0);
        verify(!findChild(overlay, "band").layer.enabled);
    }

    // --- empty view -----------------------------------------------------------------------

    Component {
        id: emptyViewComponent
        EmptyView {}
    }

    function test_emptyViewColumnWidth_data() {
        return [
            { tag: "300", width: 300, column: 300 },
            { tag: "1000", width: 1000, column: 400 },
            { tag: "0", width: 0, column: 0 },
        ];
    }

    function test_emptyViewColumnWidth(data) {
        const empty = createTemporaryObject(emptyViewComponent, testCase, { width: data.width, height: 300 });
        const column = findChild(empty, "column");
        compare(column.width, data.column);
        compare(column.x, (data.width - data.column) / 2);
    }

    function test_emptyViewParts() {
        const empty = createTemporaryObject(emptyViewComponent, testCase, { width: 300, height: 300 });
        const image = findChild(empty, "image");
        const title = findChild(empty, "titleText");
        const description = findChild(empty, "descriptionText");
        verify(image.visible);
        compare(image.width, 48);
        compare(title.text, "No results");
        verify(Qt.colorEqual(title.color, Theme.foreground) || String(title.color) === String(Theme.foreground));
        verify(!description.visible);
        tryCompare(title, "y", image.y + 48 + 10);
        // No title: the image and the description close up.
        empty.title = "";
        empty.description = "Try another search";
        tryCompare(description, "y", image.y + 48 + 10);
        compare(String(description.color), String(Theme.textMuted));
        // Nothing at all.
        empty.description = "";
        empty.icon = null;
        verify(!image.visible);
        tryCompare(findChild(empty, "column"), "implicitHeight", 0);
    }
}
