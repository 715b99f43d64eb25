import QtQuick
import QtTest
import Orvanta
import OrvantaTest

// What a person sees of the calculator row, the theme list and the emoji grid, drawn by the
// OpenGL scene graph: artefacts/qml/calculator_rows.png, theme_list_dark.png and emoji_grid.png.
TestCase {
    id: testCase

    name: "ListViewsDrawn"
    when: windowShown
    visible: true
    width: 640
    height: 520

    Component {
        id: calculatorSheet
        Rectangle {
            width: 600
            height: 230
            color: Theme.background
            Column {
                y: 5
                width: parent.width
                spacing: 10
                CalculatorResultDelegate {
                    width: 600
                    calcQuestion: "(12 kg + 3 kg) to lb"
                    calcQuestionUnit: "kg"
                    calcAnswer: "33.0693"
                    calcAnswerUnit: "lb"
                    selected: true
                }
                CalculatorResultDelegate {
                    width: 600
                    calcQuestion: "1<2 & 5 mod 3"
                    calcQuestionUnit: ""
                    calcAnswer: "<b>x</b>"
                    calcAnswerUnit: ""
                }
            }
        }
    }

    Component {
        id: themeSheet
        Rectangle {
            property alias view: view
            width: 600
            height: 400
            color: Theme.background
            ThemeListView {
                id: view
                anchors.fill: parent
            }
        }
    }

    Component {
        id: emojiSheet
        Rectangle {
            property alias view: view
            width: 520
            height: 360
            color: Theme.background
            EmojiGridView {
                id: view
                anchors.fill: parent
            }
        }
    }

    function cleanup() {
        pixels.setTheme("orvanta-light");
    }

    function test_calculatorRows() {
        const sheet = createTemporaryObject(calculatorSheet, testCase);
        pixels.frame(sheet);
        verify(pixels.grab(sheet, "calculator_rows"));
    }

    function test_themeListDark() {
        verify(pixels.setTheme("orvanta-dark"));
        const palettes = [
            ["#bf616a", "#5e81ac", "#88c0d0", "#a3be8c", "#b48ead", "#d08770", "#eceff4", "#4c566a"],
            ["#ff5555", "#6272a4", "#8be9fd", "#50fa7b", "#ff79c6", "#ffb86c", "#f8f8f2", "#6272a4"],
            ["#dc322f", "#268bd2", "#2aa198", "#859900", "#d33682", "#cb4b16", "#839496", "#586e75"],
            // A theme that leaves its colours out: plain foreground discs.
            ["transparent", "transparent", "transparent", "transparent", "transparent", "transparent", "transparent", "transparent"],
        ];
        const names = ["Nord", "Dracula", "Solarized Dark", "Unfinished"];
        const items = names.map((name, i) => ({ title: name, subtitle: name + " colours", palette: palettes[i],
                                                 icon: Img.icon(BuiltinIcon.Orvanta).toString() }));
        const model = ListModelFixture.createModel([
            { title: "Current Theme", items: items.slice(0, 1) },
            { title: "Available Themes", items: items.slice(1) },
        ]);
        const sheet = createTemporaryObject(themeSheet, testCase);
        sheet.view.cmdModel = model;
        pixels.frame(sheet);
        verify(pixels.grab(sheet, "theme_list_dark"));
        // The last row's first dot: the foreground disc shows through the transparent colour.
        const list = sheet.view.listView;
        const row = list.itemAtIndex(5).item;
        const dot = findChild(row, "paletteDots");
        const centre = dot.mapToItem(sheet, 8, 8);
        const drawn = pixels.pixel("theme_list_dark", Math.round(centre.x), Math.round(centre.y));
        verify(Qt.colorEqual(Qt.rgba(drawn.r, drawn.g, drawn.b, 1), Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 1))
               || Math.abs(drawn.r - Theme.foreground.r) < 0.02, drawn + " vs " + Theme.foreground);
        // The first row's first dot shows its own red, not the foreground.
        const first = findChild(list.itemAtIndex(1).item, "paletteDots").mapToItem(sheet, 8, 8);
        const red = pixels.pixel("theme_list_dark", Math.round(first.x), Math.round(first.y));
        fuzzyCompare(red.r, Qt.color("#bf616a").r, 0.02);
        fuzzyCompare(red.g, Qt.color("#bf616a").g, 0.02);
    }

    function test_emojiGridWithToolTip() {
        const model = GridModelFixture.createEmojiModel(2);
        const sheet = createTemporaryObject(emojiSheet, testCase);
        sheet.view.cmdModel = model;
        model.select(0, 3);
        pixels.frame(sheet);
        const list = findChild(sheet.view, "gridList");
        const cellRow = list.itemAtIndex(1).item;
        const cells = cellRow.children.filter(c => c.objectName === "gridCell").sort((a, b) => a.index - b.index);
        verify(cells[3].selected);
        // The emoji images load off the GUI thread.
        const image = cell => cell.children.find(c => c instanceof GridCell).item.children[0];
        for (const cell of cells)
            tryVerify(() => image(cell).status === VelmImage.Ready, 5000, "status " + image(cell).status);
        // Hover the selected cell: the pointer must move before hover counts.
        mouseMove(cells[3], 10, 10);
        HoverActivation.reset();
        verify(!cells[3].hovered);
        mouseMove(cells[3], 20, 20);
        tryVerify(() => cells[3].hovered);
        const tip = cells[3].data.find(c => c instanceof VelmToolTip);
        verify(tip);
        compare(tip.text, model.selectedItem === 3 ? cells[3].cellData.tooltip : "");
        tryVerify(() => tip.opened, 3000);
        pixels.frame(sheet);
        verify(pixels.grab(testCase.Window.window.contentItem, "emoji_grid"));
        mouseMove(testCase, 630, 510);
    }
}
