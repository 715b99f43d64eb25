import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// Every popup of the launcher, one row each, closes once what it opened from goes out of sight:
// its window hidden, or the item it stands on hidden (its view covered or left). After the window
// shows again it stays closed, and opens again when asked, where a dropdown's choices stayed open
// across a hide and took the next show's typing.
TestCase {
    id: testCase

    name: "PopupSightRule"
    when: windowShown

    Component {
        id: windowComponent

        Window {
            property alias host: host

            width: 400
            height: 400

            Item {
                id: host

                anchors.fill: parent
            }
        }
    }

    Component {
        id: popover
        VelmPopover { width: 100; height: 60 }
    }
    Component {
        id: completion
        CompletionPopup { width: 200; sections: [{ title: "", items: [{ id: "a", displayName: "Alpha", iconSource: "" }] }] }
    }
    Component {
        id: modal
        VelmModal { width: 100; height: 60 }
    }
    Component {
        id: imageViewer
        ImageViewer {}
    }
    Component {
        id: menu
        VelmMenu { VelmMenuItem { text: "One" } }
    }
    Component {
        id: toolTip
        VelmToolTip { text: "Tip"; timeout: -1 }
    }
    Component {
        id: alert
        AlertDialog {}
    }
    Component {
        id: dropdown
        SearchableDropdown {
            width: 160
            height: 28
            items: [{ title: "", items: [{ id: "a", displayName: "Alpha", iconSource: "" }] }]
        }
    }

    function popupsOf() {
        return [
            { tag: "popover", component: popover },
            { tag: "completion list", component: completion },
            { tag: "modal", component: modal },
            { tag: "image viewer", component: imageViewer },
            { tag: "menu", component: menu },
            { tag: "tool tip", component: toolTip },
            { tag: "alert", component: alert },
            { tag: "dropdown's choices", component: dropdown, inner: true },
        ];
    }

    function test_closesWithItsWindow_data() { return popupsOf(); }
    // The image viewer stands on the window's overlay, over every view, not on the item that made
    // it: only its window's hide closes it.
    function test_closesWhenItsViewIsCovered_data() { return popupsOf().filter(row => row.tag !== "image viewer"); }

    // The popup of a row, open in a shown window.
    function openIn(data) {
        const window = createTemporaryObject(windowComponent, testCase);
        window.show();
        tryCompare(window, "visible", true);
        const made = createTemporaryObject(data.component, window.host);
        verify(made);
        const popup = data.inner ? made.popup : made;
        if (data.inner)
            made.open();
        else
            popup.open();
        tryCompare(popup, "visible", true);
        return { window: window, popup: popup };
    }

    function test_closesWithItsWindow(data) {
        const shown = openIn(data);
        shown.window.hide();
        tryCompare(shown.popup, "visible", false);
        shown.window.show();
        tryCompare(shown.window, "visible", true);
        compare(shown.popup.visible, false, "the popup came back with the window");
        shown.popup.open();
        tryCompare(shown.popup, "visible", true);
    }

    function test_closesWhenItsViewIsCovered(data) {
        const shown = openIn(data);
        shown.window.host.visible = false;
        tryCompare(shown.popup, "visible", false);
        shown.window.host.visible = true;
        compare(shown.popup.visible, false, "the popup came back with its view");
    }
}
