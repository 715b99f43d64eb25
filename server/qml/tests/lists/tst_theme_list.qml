import QtQuick
import QtTest
import Orvanta
import OrvantaTest

// The theme list: its rows' layout and colours, the palette dots (a transparent colour shows the
// foreground disc under it), and the list's wiring to its model.
TestCase {
    id: testCase

    name: "ThemeList"
    when: windowShown
    visible: true
    width: 700
    height: 900

    Component {
        id: rowComponent
        ThemeItemDelegate {
            width: 600
            itemTitle: "Nord"
            itemSubtitle: "An arctic, north-bluish palette"
            itemIconSource: ""
        }
    }

    Component {
        id: listComponent
        ThemeListView {
            width: 600
            height: 880
        }
    }

    readonly property var palette: ["#bf616a", "#5e81ac", "#88c0d0", "#a3be8c", "#b48ead", "#d08770", "#eceff4", "#4c566a"]

    function themes(count) {
        const items = [];
        for (let i = 0; i < count; ++i)
            items.push({ title: "Theme " + i, subtitle: "Description " + i, palette: palette });
        return [
            { title: "Current Theme", items: items.slice(0, 1) },
            { title: "Available Themes", items: items.slice(1) },
        ];
    }

    function test_rowLayout_data() {
        return [
            { tag: "600 wide", width: 600, column: 369 },
            { tag: "400 wide", width: 400, column: 169 },
        ];
    }

    function test_rowLayout(data) {
        const r = createTemporaryObject(rowComponent, testCase, { width: data.width });
        compare(r.height, 60);
        const texts = findChild(r, "themeTexts");
        compare(texts.width, data.column);
        const dots = findChild(r, "paletteDots");
        compare(dots.width, 149);
        compare(dots.height, 16);
        compare(dots.mapToItem(r, 0, 0).x, data.width - 16 - 149);
        compare(findChild(r, "themeIcon").width, 30);
    }

    function test_colours() {
        const r = createTemporaryObject(rowComponent, testCase);
        const title = findChild(r, "themeTitle");
        const subtitle = findChild(r, "themeSubtitle");
        compare(String(title.color), String(Theme.foreground));
        compare(String(subtitle.color), String(Theme.textMuted));
        r.selected = true;
        compare(String(title.color), String(Theme.listItemSelectionFg));
        compare(String(subtitle.color), String(Theme.textMuted));
        // Without a description the title stands alone, centred.
        r.itemSubtitle = "";
        verify(!subtitle.visible);
        // The layouts settle on the next polish.
        tryVerify(() => Math.abs(title.mapToItem(r, 0, title.height / 2).y - 30) <= 1);
    }

    function test_paletteDots() {
        const r = createTemporaryObject(rowComponent, testCase, { paletteColor0: "#bf616a", paletteColor7: "#4c566a" });
        const dots = findChild(r, "paletteDots");
        const cells = dots.children.filter(c => c.modelData !== undefined);
        compare(cells.length, 8);
        compare(cells[0].x, 0);
        compare(cells[1].x, 19);
        compare(cells[7].x, 133);
        // A ring of foreground under an inset disc of the palette colour.
        compare(cells[0].children[0].color, Theme.foreground);
        compare(cells[0].children[0].radius, 8);
        compare(cells[0].children[1].color, Qt.color("#bf616a"));
        compare(cells[0].children[1].width, 14);
        compare(cells[0].children[1].radius, 7);
        compare(cells[7].children[1].color, Qt.color("#4c566a"));
        // Unset colours are transparent: the foreground disc shows through.
        compare(cells[3].children[1].color.a, 0);
    }

    function test_listWiring() {
        const model = ListModelFixture.createModel(themes(3));
        const view = createTemporaryObject(listComponent, testCase, { cmdModel: model });
        const list = view.listView;
        verify(list, "the inner list");
        list.forceLayout();
        verify(list.itemAtIndex(0).item instanceof SectionHeader);
        compare(list.itemAtIndex(0).item.text, "Current Theme");
        const first = list.itemAtIndex(1).item;
        verify(first instanceof ThemeItemDelegate);
        compare(first.itemTitle, "Theme 0");
        compare(first.paletteColor1, Qt.color("#5e81ac"));
        // The first theme row is selected, and the model is told.
        tryCompare(view, "currentIndex", 1);
        compare(model.selectedIndex, 1);
        verify(first.selected);
        const later = list.itemAtIndex(4).item;
        mouseClick(later, 100, 30);
        compare(view.currentIndex, 4);
        compare(model.selectedIndex, 4);
        compare(model.activations, 0);
        mouseDoubleClickSequence(later, 100, 30);
        compare(model.activations, 1);
    }

    function test_dotsGiveWayToQuickAccess() {
        // Twelve themes: the first ten take the Ctrl+digit badges, the last two keep their dots.
        const model = ListModelFixture.createModel(themes(12));
        const view = createTemporaryObject(listComponent, testCase, { cmdModel: model });
        const list = view.listView;
        list.forceLayout();
        const rows = [];
        for (let i = 0; i < list.count; ++i) {
            const item = list.itemAtIndex(i).item;
            if (item instanceof ThemeItemDelegate)
                rows.push(item);
        }
        compare(rows.length, 12);
        compare(rows[9].quickAccessIndex, 9);
        compare(rows[10].quickAccessIndex, -1);
        launcherFixture.pressControl();
        tryCompare(Launcher, "commandHeld", true);
        // Faded, not switched: the dots are still drawn the moment the badges are called for.
        verify(rows[0].quickAccessActive);
        verify(findChild(rows[0], "paletteDots").opacity > 0);
        for (let i = 0; i < 10; ++i)
            tryCompare(findChild(rows[i], "paletteDots"), "opacity", 0);
        compare(findChild(rows[10], "paletteDots").opacity, 1);
        compare(findChild(rows[11], "paletteDots").opacity, 1);
        launcherFixture.releaseControl();
        tryCompare(findChild(rows[0], "paletteDots"), "opacity", 1);
    }
}
