import QtQuick
import QtTest
import Orvanta
import OrvantaTest

// The dmenu picker in the list view: six lines, two of them naming files that exist, which read
// as their file name with the file's icon and, without a detail pane, their folder as subtitle.
// Writes artefacts/qml/dmenu_picker.png.
TestCase {
    id: testCase

    name: "DMenuDrawn"
    when: windowShown
    visible: true
    width: 640
    height: 420

    Component {
        id: pickerSheet
        Rectangle {
            property alias view: view
            property var model: null
            width: 600
            height: 380
            color: Theme.background
            CommandListView {
                id: view
                anchors.fill: parent
                cmdModel: parent.model
            }
        }
    }

    function test_sixLinesTwoFiles() {
        const files = dmenuFixture.makeFiles(["report.txt", "notes.md"]);
        const lines = ["red", files[0], "green", "relative/path.txt", files[1], "blue"];
        const model = dmenuFixture.open(lines.join("\n"), true);
        const sheet = createTemporaryObject(pickerSheet, testCase, { model: model });
        const list = sheet.view.listView;
        list.forceLayout();
        compare(list.itemAtIndex(0).sectionName, "Entries (6)");
        compare(list.itemAtIndex(2).title, "report.txt");
        compare(list.itemAtIndex(2).subtitle, files[0].substring(0, files[0].lastIndexOf("/")));
        verify(list.itemAtIndex(2).iconSource !== "");
        compare(list.itemAtIndex(4).title, "relative/path.txt");
        compare(list.itemAtIndex(4).iconSource, "");
        compare(list.itemAtIndex(5).title, "notes.md");

        pixels.frame(sheet);
        verify(pixels.grab(sheet, "dmenu_picker"));
    }
}
