import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta
import OrvantaTest

// "Set Global Shortcut" in the real action panel popover over a real action panel controller:
// the recorder page it pushes takes every key, a recorded shortcut goes to the item and closes the
// panel, Backspace removes a set shortcut, and Escape or Backspace without one go back a page.
TestCase {
    id: testCase

    name: "ShortcutRecorderPanelInActionPanel"
    when: windowShown
    visible: true
    width: 600
    height: 700

    property var bench: null

    Component {
        id: sceneComponent

        Item {
            property alias anchorItem: anchorItem
            width: 600
            height: 700

            Item {
                id: anchorItem
                x: 50
                y: 640
                width: 500
                height: 30
            }
        }
    }

    Component {
        id: popoverComponent
        ActionPanelPopover {}
    }

    // Keys pressed here go through the launcher's key routing, as in its own window.
    function initTestCase() {
        Launcher.routeKeysOf(testCase.Window.window);
    }

    function cleanup() {
        if (bench) {
            bench.controller.close();
            bench.destroy();
            bench = null;
        }
    }

    // The recorder page, pushed by Return on the first row.
    function openRecorder(layout) {
        bench = ActionControllerFixture.createBench(layout);
        const scene = createTemporaryObject(sceneComponent, testCase);
        const popover = createTemporaryObject(popoverComponent, scene.anchorItem, { controller: bench.controller });
        bench.controller.toggle();
        tryCompare(popover, "opened", true);
        tryVerify(() => popover._page && popover._page.activeFocus !== undefined);
        keyClick(Qt.Key_Return);
        tryVerify(() => popover._page && popover._page.KeyTarget.capturesAllKeys === true);
        compare(bench.controller.depth, 2);
        tryVerify(() => popover._page.capture.activeFocus);
        verify(popover._page.capture.capturing);
        return popover;
    }

    function test_recordedShortcutGoesToTheItemAndClosesThePanel() {
        const popover = openRecorder("shortcut");
        compare(popover._page.view.title, "Zephyr Notes");
        compare(popover.height, popover._page.implicitHeight + 2 * popover.padding);
        keyClick(Qt.Key_K, Qt.ControlModifier | Qt.AltModifier);
        compare(bench.runs, ["shortcut control+alt+K"]);
        tryCompare(bench.controller, "open", false);
    }

    function test_backspaceRemovesASetShortcut() {
        openRecorder("shortcut-set");
        keyClick(Qt.Key_Backspace);
        compare(bench.runs, ["shortcut "]);
        tryCompare(bench.controller, "open", false);
    }

    function test_keysThatGoBack_data() {
        return [
            { tag: "Escape", layout: "shortcut-set", key: Qt.Key_Escape },
            { tag: "Backspace without a shortcut", layout: "shortcut", key: Qt.Key_Backspace },
        ];
    }

    function test_keysThatGoBack(data) {
        const popover = openRecorder(data.layout);
        keyClick(data.key);
        tryCompare(bench.controller, "depth", 1);
        verify(bench.controller.open, "only one page back");
        compare(bench.runs, []);
        verify(popover._page.KeyTarget.capturesAllKeys !== true);
    }
}
