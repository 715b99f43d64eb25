import QtQuick
import QtTest
import Orvanta
import OrvantaTest

// How the font and screenshot grids draw their cells' images, read back from the scene graph: a
// font sample's colours, and where a screenshot sits in its cell (artefacts/qml/).
TestCase {
    id: testCase

    name: "GridImages"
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

    function init() {
        verify(pixels.setTheme("orvanta-dark"));
    }

    function cleanup() {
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

    function firstCell(view) {
        const cellRow = rowItem(view, 1);
        for (let i = 0; i < cellRow.children.length; ++i) {
            if (cellRow.children[i].objectName === "gridCell" && cellRow.children[i].index === 0)
                return cellRow.children[i];
        }
        fail("no first cell");
    }

    function imageOf(cell) {
        const slot = cell.children.find(c => c instanceof GridCell);
        const image = findChild(slot.item, "cellImage");
        verify(image);
        return image;
    }

    function loaded(image) {
        tryVerify(() => image.status === VelmImage.Ready, 5000, "the image loads");
        wait(50);
        pixels.frame(image);
    }

    // Opaque pixels of the picture `name` of `w` × `h` (whole pixels only).
    function opaquePixels(name, w, h) {
        const found = [];
        for (let y = 0; y < Math.floor(h); y += 2)
            for (let x = 0; x < Math.floor(w); x += 2) {
                const c = pixels.pixel(name, x, y);
                if (c.a > 0.9)
                    found.push(c);
            }
        return found;
    }

    function saturation(c) {
        const max = Math.max(c.r, c.g, c.b);
        const min = Math.min(c.r, c.g, c.b);
        return max <= 0 ? 0 : (max - min) / max;
    }

    function sampleGrid(icon) {
        const model = GridModelFixture.createModelOf([{ title: "All Fonts (1)", count: 1, columns: 6, aspectRatio: 1.0,
                                                        inset: 0.15, titles: ["Family"], icons: [icon] }]);
        const view = createTemporaryObject(fontsComponent, testCase, { cmdModel: model });
        const image = imageOf(firstCell(view));
        loaded(image);
        return image;
    }

    function test_sampleColours_data() {
        return [
            { tag: "a family without sample shows ? in the primary text colour", family: "", text: "?", tinted: true },
            { tag: "an emoji font keeps its colours", family: "Noto Color Emoji", text: "\u{1F600}", tinted: false },
        ];
    }

    function test_sampleColours(data) {
        const image = sampleGrid(utilityViews.fontPreviewIcon(data.family, data.text, data.tinted));
        const name = "font_sample_" + (data.tinted ? "question" : "emoji");
        verify(pixels.grab(image, name));
        const drawn = opaquePixels(name, image.width, image.height);
        verify(drawn.length > 10, "something is drawn: " + drawn.length);
        if (data.tinted) {
            for (const c of drawn)
                verify(Math.abs(c.r - Theme.foreground.r) < 0.04 && Math.abs(c.g - Theme.foreground.g) < 0.04
                       && Math.abs(c.b - Theme.foreground.b) < 0.04, "tinted pixel " + c);
        } else {
            verify(drawn.some(c => saturation(c) > 0.5), "the emoji keeps its own colours");
        }
    }

    function test_pictureSitsInItsCell_data() {
        return [
            { tag: "a very wide picture fills the width, bands above and below", w: 3200, h: 800, wide: true },
            { tag: "a tall picture fills the height, bands left and right", w: 600, h: 1200, wide: false },
        ];
    }

    function test_pictureSitsInItsCell(data) {
        const host = utilityViews.openScreenshots();
        const opened = { view: createTemporaryObject(shotsComponent, testCase, utilityViews.propertiesOf(host)) };
        utilityViews.answerScreenshots([{ w: data.w, h: data.h }]);
        tryVerify(() => findChild(opened.view, "gridList").count >= 2, 3000);
        const image = imageOf(firstCell(opened.view));
        loaded(image);
        const name = data.wide ? "screenshot_cell_wide" : "screenshot_cell_tall";
        verify(pixels.grab(image, name));
        const w = image.width, h = image.height;
        const alpha = (x, y) => pixels.pixel(name, Math.floor(x), Math.floor(y)).a;
        verify(alpha(w / 2, h / 2) > 0.9, "the picture at the centre");
        if (data.wide) {
            verify(alpha(3, h / 2) > 0.9 && alpha(w - 4, h / 2) > 0.9, "edge to edge across");
            verify(alpha(w / 2, 1) < 0.1 && alpha(w / 2, h - 2) < 0.1, "transparent above and below");
        } else {
            verify(alpha(w / 2, 3) > 0.9 && alpha(w / 2, h - 4) > 0.9, "top to bottom");
            verify(alpha(1, h / 2) < 0.1 && alpha(w - 2, h / 2) < 0.1, "transparent at the sides");
        }
    }
}
