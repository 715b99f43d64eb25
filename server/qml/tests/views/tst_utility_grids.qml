import QtQuick
import QtTest
import Orvanta
import OrvantaTest

// The font browser and the screenshot browser over their real hosts and grid models (fonts of the
// build root; screenshots from a provider the test answers with pictures it writes), and one
// font's showcase: the grids' layout, the bounded decoding of their images and the empty states.
// How the images look in their cells is drawn in tst_gl_grid_images.
TestCase {
    id: testCase

    name: "UtilityGrids"
    when: windowShown
    visible: true
    width: 900
    height: 600

    Component {
        id: fontsComponent
        BrowseFontsView {
            width: 800
            height: 500
        }
    }

    Component {
        id: shotsComponent
        ScreenshotsView {
            width: 800
            height: 500
        }
    }

    Component {
        id: demoComponent
        FontDemoView {
            width: 600
            height: 200
        }
    }

    function cleanup() {
        launcherFixture.setSearchText("");
        launcherFixture.leaveToRoot();
        wait(0);
    }

    function rowItem(view, row) {
        const list = findChild(view, "gridList");
        verify(list);
        list.forceLayout();
        const loader = list.itemAtIndex(row);
        verify(loader, "row " + row + " has an item");
        return loader.item;
    }

    function cellsOf(view, row) {
        const cellRow = rowItem(view, row);
        const cells = [];
        for (let i = 0; i < cellRow.children.length; ++i) {
            if (cellRow.children[i].objectName === "gridCell")
                cells.push(cellRow.children[i]);
        }
        return cells.sort((a, b) => a.index - b.index);
    }

    function slotOf(cell) {
        return cell.children.find(c => c instanceof GridCell);
    }

    function imageOf(cell) {
        const image = findChild(slotOf(cell).item, "cellImage");
        verify(image);
        return image;
    }

    // Loads the view as the launcher does: the host names the file and hands over its model.
    function viewOf(host, component) {
        const properties = utilityViews.propertiesOf(host);
        verify(properties.cmdModel);
        const view = createTemporaryObject(component, testCase, { cmdModel: properties.cmdModel });
        verify(view);
        return view;
    }

    function test_fontGridLayout() {
        const host = utilityViews.openFonts();
        compare(utilityViews.componentOf(host), "qrc:/qt/qml/Orvanta/views/BrowseFontsView.qml");
        const view = viewOf(host, fontsComponent);
        compare(view.columns, 6);
        const model = utilityViews.fontModel(host);
        verify(model.rowCount() > 2, "the build root has fonts");
        const cells = cellsOf(view, 1);
        compare(cells.length, 6);
        const row = rowItem(view, 1);
        compare(row.cellHeight, row.cellWidth, "ratio 1");
        const first = cells[0];
        const title = findChild(first, "cellTitle");
        verify(title.visible);
        verify(title.text !== "");
        compare(title.text, slotOf(first).cell.title);
        verify(!findChild(first, "cellSubtitle").visible, "no subtitle");
        const slot = slotOf(first);
        fuzzyCompare(slot.x, row.cellWidth * 0.15, 0.001);
        const image = imageOf(first);
        compare(image.sourceSize, Qt.size(96, 96));
        compare(image.fillMode, VelmImage.PreserveAspectFit);
        compare(String(image.source), slot.cell.icon);
        compare(image.width, slot.width);
        compare(image.height, slot.height);
    }

    function test_fontGridUnmatchedSearchSaysNoResults() {
        const host = utilityViews.openFonts();
        const view = viewOf(host, fontsComponent);
        const empty = findChild(view, "gridEmptyState");
        verify(!empty.active);
        launcherFixture.setSearchText("qqzzxxjjvvkk");
        tryVerify(() => empty.active, 3000);
        compare(empty.item.title, "No results");
    }

    function test_fontDemo() {
        const host = utilityViews.openFontDemo("DejaVu Serif");
        compare(utilityViews.componentOf(host), "qrc:/qt/qml/Orvanta/views/FontDemoView.qml");
        const view = createTemporaryObject(demoComponent, testCase, utilityViews.propertiesOf(host));
        verify(view);
        compare(view.markdownText.markdown, host.showcaseMarkdown);
        compare(view.markdownText.fontFamily, "DejaVu Serif");
        verify(host.showcaseMarkdown.indexOf("# ") === 0);
        const flick = view.markdownText.view.documentView;
        tryVerify(() => flick.contentHeight > flick.height, 3000, "the showcase is taller than the view");
        pixels.frame(view);
        // The heading is set in the family too.
        const headings = [];
        const collect = item => {
            if (item instanceof MdHeading || item instanceof MdParagraph)
                headings.push(item);
            for (let i = 0; i < item.children.length; ++i)
                collect(item.children[i]);
        };
        collect(view);
        verify(headings.some(h => h instanceof MdHeading));
        for (const h of headings)
            compare(h.font.family, "DejaVu Serif");

        const top = flick.contentY;
        verify(view.moveDown());
        tryVerify(() => flick.contentY > top + 20, 3000, "Down scrolls the showcase");
        tryVerify(() => !flick.moving, 3000);
        const lower = flick.contentY;
        verify(view.moveUp());
        tryVerify(() => flick.contentY < lower - 20, 3000, "Up scrolls it back");
        tryVerify(() => !flick.moving, 3000);

        // Ctrl+Up and Ctrl+Down: no section moves, so the search bar leaves the keys alone.
        compare(typeof view.moveSectionUp, "undefined");
        compare(typeof view.moveSectionDown, "undefined");
    }

    function shotsView() {
        const host = utilityViews.openScreenshots();
        compare(utilityViews.componentOf(host), "qrc:/qt/qml/Orvanta/views/ScreenshotsView.qml");
        return { host: host, view: viewOf(host, shotsComponent) };
    }

    function test_screenshotGridLayoutAndSubtitles() {
        const opened = shotsView();
        utilityViews.answerScreenshots([{ w: 1920, h: 1080 }, { recording: 3723 }, { recording: -1 }]);
        const view = opened.view;
        compare(view.columns, 3);
        compare(view.aspectRatio, 1.6);
        tryVerify(() => findChild(view, "gridList").count >= 2, 3000);
        const cells = cellsOf(view, 1);
        compare(cells.length, 3);
        const row = rowItem(view, 1);
        compare(row.cellHeight, Math.floor(row.cellWidth / 1.6));
        const subtitles = cells.map(c => findChild(c, "cellSubtitle"));
        verify(subtitles.every(s => s.visible));
        compare(subtitles.map(s => s.text), ["1920 \u00d7 1080", "Recording \u00b7 1:02:03", "Screen Recording"]);
        verify(findChild(cells[0], "cellTitle").visible);
        const image = imageOf(cells[0]);
        compare(image.sourceSize, Qt.size(512, 320));
        compare(image.fillMode, VelmImage.PreserveAspectFit);
        fuzzyCompare(slotOf(cells[0]).x, row.cellWidth * 0.04, 0.001);
    }

    function test_noScreenshotsShowsTheEmptyState() {
        const opened = shotsView();
        const empty = findChild(opened.view, "gridEmptyState");
        verify(!empty.active, "nothing while the first scan runs");
        utilityViews.answerScreenshots([]);
        tryVerify(() => empty.active, 3000);
        compare(empty.item.title, "No screenshots or recordings found");
        compare(empty.item.description, "Save a screenshot or screen recording to a file, or try another search.");
        verify(String(empty.item.icon).indexOf("screenshot") >= 0, String(empty.item.icon));
    }
}
