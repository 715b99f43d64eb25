import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// A list scrolled by the wheel through VelmWheelHandler, on the OpenGL scene graph, saved as
// artefacts/qml/wheel_handler_list.png: after three notches the rows from 4½ on are at the top.
TestCase {
    id: testCase

    name: "WheelHandlerList"
    when: windowShown
    visible: true
    width: 240
    height: 320

    readonly property int rowHeight: 40

    Component {
        id: listComponent

        ListView {
            id: list

            property alias handler: handler
            property bool swallowWheel: false

            width: 220
            height: 300
            clip: true
            model: 50
            delegate: Rectangle {
                required property int index
                width: ListView.view.width
                height: testCase.rowHeight
                color: index % 2 ? Theme.listItemSelectionBg : Theme.background
                Text {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Row " + parent.index
                    color: Theme.foreground
                    textFormat: Text.PlainText
                }
            }
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            VelmWheelHandler {
                id: handler
                target: list
                onWheel: wheel => wheel.accepted = list.swallowWheel
            }
        }
    }

    function test_wheelScrollsTheListInSteps() {
        const list = createTemporaryObject(listComponent, testCase);
        verify(list);
        compare(list.handler.target, list);
        // Three wheel lines a notch, 20 pixels a line.
        compare(list.handler.verticalStepSize, 60);
        for (let i = 0; i < 3; ++i)
            mouseWheel(list, 100, 100, 0, -120);
        tryCompare(list, "contentY", 180);

        verify(pixels.grab(list, "wheel_handler_list"));
        // Row 4 (even: background) fills the top 20 pixels, row 5 (odd: selection) the next 40.
        expectColor(pixels.pixel("wheel_handler_list", 5, 10), Theme.background, "row 4");
        expectColor(pixels.pixel("wheel_handler_list", 5, 40), Theme.listItemSelectionBg, "row 5");
    }

    function expectColor(got, want, what) {
        if (Math.abs(got.r - want.r) > 0.02 || Math.abs(got.g - want.g) > 0.02 || Math.abs(got.b - want.b) > 0.02)
            fail(`${what}: got ${got}, want ${want}`);
    }

    function test_accepted_wheel_does_not_scroll() {
        const list = createTemporaryObject(listComponent, testCase);
        list.swallowWheel = true;
        mouseWheel(list, 100, 100, 0, -120);
        wait(0);
        compare(list.contentY, 0);
        compare(list.handler.scrollDown(), true);
        tryCompare(list, "contentY", 60);
    }

    function test_pageModifierMovesOnePage() {
        const list = createTemporaryObject(listComponent, testCase);
        list.handler.smoothScroll = false;
        mouseWheel(list, 100, 100, 0, -360, Qt.NoButton, Qt.ControlModifier);
        compare(list.contentY, 300);
    }
}
