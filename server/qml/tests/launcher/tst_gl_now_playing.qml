import QtQuick
import QtTest
import Orvanta
import OrvantaTest

// The Now Playing view in the launcher's list: a "Players" section with a playing and a paused
// player, their state as the row's accessory. Writes artefacts/qml/now_playing.png.
TestCase {
    id: testCase

    name: "NowPlayingDrawn"
    when: windowShown
    visible: true
    width: 640
    height: 300

    Component {
        id: listSheet
        Rectangle {
            property alias view: view
            property var model: null
            width: 600
            height: 260
            color: Theme.background
            CommandListView {
                id: view
                anchors.fill: parent
                cmdModel: parent.model
            }
        }
    }

    function test_twoPlayers() {
        const model = viewHosts.pushNowPlayingHost();
        const sheet = createTemporaryObject(listSheet, testCase, { model: model });
        const list = sheet.view.listView;
        list.forceLayout();
        compare(list.itemAtIndex(0).sectionName, "Players");
        compare(list.itemAtIndex(1).title, "So What");
        compare(list.itemAtIndex(1).subtitle, "Miles Davis");
        compare(list.itemAtIndex(2).title, "Radio");
        const playing = list.itemAtIndex(1).itemAccessory;
        compare(playing.length, 1);
        compare(playing[0].text, "Playing");
        compare(list.itemAtIndex(2).itemAccessory[0].text, "Paused");

        pixels.frame(sheet);
        verify(pixels.grab(sheet, "now_playing"));
    }
}
