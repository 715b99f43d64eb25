import QtQuick
import QtTest
import Orvanta
import OrvantaTest

// RootSearchList over the real root search model (test root items and a calculator that knows
// "1+1"), and over a data model that marks a row as both section and calculator: which delegate
// each row gets, accessories, drags, and the empty state while loading. The root view with a
// calculator row is pictured in artefacts/qml/root_search_list.png, the favourites, results and
// fallback header in artefacts/qml/root_search_favorites.png and root_search_results.png.
TestCase {
    id: testCase

    name: "RootSearchList"
    when: windowShown
    visible: true
    width: 770
    height: 420

    Component {
        id: listComponent
        RootSearchList {
            width: 770
            height: 420
        }
    }

    function list(model) {
        const l = createTemporaryObject(listComponent, testCase, { cmdModel: model });
        verify(l);
        return l;
    }

    function rootModel() {
        return launcherFixture.createRootModel([
            { id: "alpha", title: "Alpha Notes", accessory: "Running", accessoryColor: "#33cc66" },
            { id: "beta", title: "Beta Notes" },
            { id: "one", title: "One Tool" },
        ]);
    }

    function rowDelegate(l, index) {
        l.listView.positionViewAtIndex(index, ListView.Contain);
        const loader = l.listView.itemAtIndex(index);
        verify(loader, "row " + index);
        return loader.item;
    }

    function cleanup() {
        launcherFixture.setLoading(false);
        launcherFixture.clearRootMarks();
    }

    // The list on the launcher's background, as a person sees it in the window.
    Component {
        id: backdropComponent
        Rectangle {
            width: 770
            height: 420
            color: Theme.background
        }
    }

    function sectionNames(l) {
        const names = [];
        for (let i = 0; i < l.count; ++i) {
            const loader = l.listView.itemAtIndex(i);
            if (loader && loader.isSection)
                names.push(loader.sectionName);
        }
        return names;
    }

    // The empty text shows the favourites above the suggestions, pictured in
    // artefacts/qml/root_search_favorites.png; a typed text its results and the fallback header,
    // in artefacts/qml/root_search_results.png.
    function test_sectionsPictures() {
        const model = launcherFixture.createRootModel([
            { id: "standup", title: "Daily Standup", accessory: "Running", accessoryColor: "#33cc66", favorite: true },
            { id: "report", title: "Quarterly Report" },
            { id: "archive", title: "Report Archive" },
            { id: "search", title: "Search the Web", fallback: true },
        ]);
        const backdrop = createTemporaryObject(backdropComponent, testCase);
        const l = createTemporaryObject(listComponent, backdrop, { cmdModel: model });
        tryVerify(() => sectionNames(l).length >= 2);
        const empty = sectionNames(l);
        compare(empty[0], "Favorites");
        compare(empty[1], "Suggestions");
        pixels.frame(l);
        verify(pixels.grab(backdrop, "root_search_favorites"));

        model.setFilter("Report");
        tryVerify(() => sectionNames(l).length >= 2 && sectionNames(l)[0].startsWith("Results"));
        const typed = sectionNames(l);
        compare(typed[typed.length - 1], "Use \"Report\" with...");
        pixels.frame(l);
        verify(pixels.grab(backdrop, "root_search_results"));
    }

    function test_rowsChooseTheirDelegate() {
        const model = rootModel();
        model.setFilter("1+1");
        const l = list(model);
        // The calculator's section: its header and the answer.
        tryVerify(() => l.count >= 2);
        pixels.frame(l);
        let sawCalculator = false;
        for (let i = 0; i < l.count; ++i) {
            const loader = l.listView.itemAtIndex(i);
            if (!loader)
                continue;
            if (loader.isSection)
                verify(loader.item instanceof SectionHeader, "row " + i);
            else if (loader.isCalculator) {
                verify(loader.item instanceof CalculatorResultDelegate);
                compare(loader.item.calcAnswer, "2");
                sawCalculator = true;
            } else
                verify(loader.item instanceof ListItemDelegate);
        }
        verify(sawCalculator);
        pixels.frame(l);
        verify(pixels.grab(l, "root_search_list"));
    }

    // One row of every root role; the real model never marks a header as a calculator, so the
    // rows come from here while the real model stays behind the list.
    ListModel {
        id: markedRows
    }

    function markedRow(section, calculator) {
        return { isSection: section, isSelectable: !section, quickAccessIndex: -1, sectionName: "Results",
                 title: "Row", subtitle: "", iconSource: "", alias: "", shortcutTokens: [], isActive: false,
                 accessoryText: "", accessoryColor: "", isCalculator: calculator, calcQuestion: "2*3",
                 calcQuestionUnit: "", calcAnswer: "6", calcAnswerUnit: "", isFile: false, isDraggable: false };
    }

    function test_rowKindPrecedence_data() {
        return [
            { tag: "section and calculator", section: true, calculator: true, kind: "header" },
            { tag: "calculator", section: false, calculator: true, kind: "calculator" },
            { tag: "item", section: false, calculator: false, kind: "item" },
        ];
    }

    function test_rowKindPrecedence(data) {
        markedRows.clear();
        markedRows.append(markedRow(data.section, data.calculator));
        const l = list(rootModel());
        l.model = markedRows;
        tryVerify(() => l.listView.itemAtIndex(0) !== null);
        const item = l.listView.itemAtIndex(0).item;
        compare(item instanceof SectionHeader, data.kind === "header");
        compare(item instanceof CalculatorResultDelegate, data.kind === "calculator");
        compare(item instanceof ListItemDelegate, data.kind === "item");
    }

    function test_accessory_data() {
        return [
            { tag: "with text", title: "Alpha Notes", count: 1, text: "Running", color: "#33cc66" },
            { tag: "empty text", title: "Beta Notes", count: 0 },
        ];
    }

    function test_accessory(data) {
        const model = rootModel();
        model.setFilter(data.title);
        const l = list(model);
        tryVerify(() => l.count > 1);
        pixels.frame(l);
        let delegate = null;
        for (let i = 0; i < l.count && !delegate; ++i) {
            const loader = l.listView.itemAtIndex(i);
            if (loader && !loader.isSection && loader.title === data.title)
                delegate = loader.item;
        }
        verify(delegate);
        compare(delegate._accessories.length, data.count);
        if (data.count) {
            compare(delegate._accessories[0].text, data.text);
            verify(Qt.colorEqual(delegate._accessories[0].color, data.color));
        }
    }

    function test_draggingANonCurrentRowSelectsItFirst() {
        const model = rootModel();
        model.setFilter("Notes");
        const l = list(model);
        tryVerify(() => l.count > 2);
        pixels.frame(l);
        const first = l.currentIndex;
        verify(first >= 0);
        let other = -1;
        for (let i = first + 1; i < l.count && other < 0; ++i) {
            const loader = l.listView.itemAtIndex(i);
            if (loader && !loader.isSection)
                other = i;
        }
        verify(other > first);
        const delegate = rowDelegate(l, other);
        delegate.dragRequested(delegate);
        compare(l.currentIndex, other);
        // The model was told before the drag started: the action panel is that row's.
        compare(model.selectedIndex, other);
    }

    SignalSpy {
        id: resetSpy

        signalName: "selectionRestarted"
    }

    // A new query asks the list to start over at its first selectable row even when the user had
    // moved further down.
    function test_aNewQueryStartsAtTheTop() {
        const model = rootModel();
        model.setFilter("Notes");
        const l = list(model);
        tryVerify(() => l.count > 2);
        const first = model.nextSelectableIndex(-1, 1);
        tryCompare(l, "currentIndex", first);
        const last = l.count - 1;
        verify(last > first);
        l.currentIndex = last;
        compare(model.selectedIndex, last);
        resetSpy.clear();
        resetSpy.target = model;
        verify(model.selectFirstOnReset);
        model.setFilter("Note");
        tryCompare(resetSpy, "count", 1);
        tryCompare(l, "currentIndex", first);
        compare(model.selectedIndex, first);
    }

    // The rows of a new query change in place; the list still starts over at the top and hands
    // its first row back, also when that row is the one selected before and the rows are as many.
    function test_aNewQueryScrolledFarDownStartsAtTheTop() {
        const items = [];
        for (let i = 0; i < 40; ++i)
            items.push({ id: "note" + i, title: "Note " + (i < 10 ? "0" : "") + i });
        const model = launcherFixture.createRootModel(items);
        model.setFilter("Note");
        const l = list(model);
        tryVerify(() => l.count > 30);
        const first = model.nextSelectableIndex(-1, 1);
        tryCompare(l, "currentIndex", first);
        const rows = l.count;
        const last = rows - 1;
        l.listView.positionViewAtIndex(last, ListView.End);
        l.currentIndex = last;
        compare(model.selectedIndex, last);
        verify(!l.listView.atYBeginning);
        model.setFilter("Not");
        compare(l.count, rows);
        tryCompare(l, "currentIndex", first);
        compare(model.selectedIndex, first);
        tryVerify(() => l.listView.atYBeginning);

        // Already on the first row: handed back all the same.
        model.setSelectedIndex(-1);
        compare(model.selectedIndex, -1);
        l.currentIndex = first;
        model.setSelectedIndex(-1);
        model.setFilter("No");
        compare(model.selectedIndex, first);
    }

    // The model's selection coming back to the first row from far down (as a refresh that keeps
    // the selection may bring it) shows the list from its top: the header above the first row
    // stays in view, where the list view alone would only bring the row itself back.
    function test_theFirstRowSelectedFromFarDownShowsTheTop() {
        const items = [];
        for (let i = 0; i < 40; ++i)
            items.push({ id: "far" + i, title: "Far Note " + i, favorite: i < 3 });
        const model = launcherFixture.createRootModel(items);
        model.setFilter("");
        const l = list(model);
        tryVerify(() => l.count > 30);
        const first = model.nextSelectableIndex(-1, 1);
        tryCompare(l, "currentIndex", first);
        verify(l.listView.atYBeginning);
        l.currentIndex = l.count - 1;
        tryVerify(() => !l.listView.atYBeginning);
        model.setSelectedIndex(first);
        compare(l.currentIndex, first);
        verify(l.listView.atYBeginning, "contentY " + l.listView.contentY);
        launcherFixture.clearRootMarks();
    }

    function test_noResultsOnlyAfterLoading() {
        const model = rootModel();
        model.setFilter("zzzz nothing matches this");
        launcherFixture.setLoading(true);
        const l = list(model);
        tryCompare(l, "count", 0);
        const empty = findChild(l, "emptyLoader");
        verify(l.suppressEmpty);
        verify(!empty.active);
        launcherFixture.setLoading(false);
        verify(!l.suppressEmpty);
        tryVerify(() => empty.active && empty.item !== null);
        compare(empty.item.title, "No results");
    }
}
