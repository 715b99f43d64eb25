import QtQuick
import QtQuick.Window
import Orvanta

// A launcher window as the key routing meets one: a search field with the keyboard, a view whose
// moves are counted (a list's, or a grid's with `grid`), a read-only text that a click gives the
// keyboard to, and a shortcut of the window's own on Escape that only fires if the routing leaves
// Escape to the focused item.
Window {
    id: window

    KeyTarget.view: view
    property alias searchText: search.text
    property alias moves: view.calls
    property alias grid: view.grid
    property int escapeShortcuts: 0

    title: "Orvanta"
    flags: Qt.FramelessWindowHint
    width: 400
    height: 300
    visible: false

    function focusSearch() {
        search.forceActiveFocus();
    }
    function focusViewer() {
        viewer.forceActiveFocus();
    }
    function focusPage() {
        page.forceActiveFocus();
    }
    function focusPicker() {
        picker.forceActiveFocus();
    }

    TextInput {
        id: search
        objectName: "searchInput"
        KeyTarget.role: KeyTarget.Search
        width: 300
        height: 30
        focus: true
        onTextEdited: Launcher.search.forwardText(text)
    }

    // A grid's sideways moves are its cells'.
    Item {
        id: view
        property bool grid: false
        property var calls: []
        KeyTarget.onMoveUp: calls = calls.concat(["up"])
        KeyTarget.onMoveDown: calls = calls.concat(["down"])
        KeyTarget.onMovePageDown: calls = calls.concat(["pageDown"])
        KeyTarget.moveTarget: grid ? cells : null

        Item {
            id: cells
            KeyTarget.onMoveLeft: view.calls = view.calls.concat(["left"])
            KeyTarget.onMoveRight: view.calls = view.calls.concat(["right"])
        }
    }

    FocusScope {
        id: page
        y: 40
        width: 300
        height: 100

        Item {
            id: viewer
            objectName: "viewer"
            KeyTarget.role: KeyTarget.Viewer
            property var kept: []
            anchors.fill: parent
            Keys.onPressed: event => kept = kept.concat([event.key])
        }
    }

    FocusScope {
        y: 150
        width: 300
        height: 100
        KeyTarget.role: KeyTarget.Form

        FocusScope {
            id: picker
            anchors.fill: parent
            activeFocusOnTab: true

            Item {
                objectName: "pickerKeys"
                property var kept: []
                focus: true
                Keys.onPressed: event => kept = kept.concat([event.key])
            }
        }
    }

    Connections {
        target: Launcher.search
        function onFocusRequested() {
            search.forceActiveFocus();
        }
    }

    Shortcut {
        sequence: "Escape"
        onActivated: ++window.escapeShortcuts
    }
}
