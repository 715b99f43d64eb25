import QtQuick
import QtQuick.Layouts
import Orvanta

// The key-capture core of every shortcut recorder: turns presses and releases into a (key,
// modifiers) pair, records modifier-only chords, asks its host to validate, and shows the keys
// as keycaps under a one-line status. While it captures, the program's global shortcuts are
// suspended, and on Windows the keys arrive from the global shortcut hook instead of as events.
FocusScope {
    id: root

    property var validateShortcut: null
    property var shortcutDisplayProvider: null
    property bool capturing: false
    property var initialTokens: []

    property var _currentShortcutTokens: []
    property string _statusText: qsTr("Recording...")
    property color _statusColor: Theme.foreground
    property int _heldMods: 0
    property int _chordMods: 0
    property bool _chordConsumed: false
    readonly property var _visibleTokens: (_currentShortcutTokens ?? []).length > 0 ? _currentShortcutTokens
                                                                                   : (initialTokens ?? [])

    signal shortcutCaptured(int key, int modifiers)
    signal dismissRequested(int key)
    signal activity()

    function reset() {
        _currentShortcutTokens = [];
        _statusText = qsTr("Recording...");
        _statusColor = Theme.foreground;
        _clearChord();
    }

    function _clearChord() {
        _heldMods = 0;
        _chordMods = 0;
        _chordConsumed = false;
    }

    function _modifierOf(key) {
        switch (key) {
        case Qt.Key_Shift: return Qt.ShiftModifier;
        case Qt.Key_Control: return Qt.ControlModifier;
        case Qt.Key_Alt: return Qt.AltModifier;
        case Qt.Key_Meta: return Qt.MetaModifier;
        }
        return 0;
    }

    function _show(key, mods) {
        if (shortcutDisplayProvider)
            _currentShortcutTokens = shortcutDisplayProvider(key, mods);
    }

    function _commit(key, mods) {
        _show(key, mods);
        const error = validateShortcut ? validateShortcut(key, mods) : "";
        if (error !== "" && error !== undefined && error !== null) {
            _statusText = error;
            _statusColor = Theme.danger;
            return;
        }
        _statusText = qsTr("Keybind updated");
        _statusColor = Theme.toastSuccess;
        shortcutCaptured(key, mods);
    }

    function handleKey(key, mods, down) {
        const m = _modifierOf(key);
        if (!down) {
            if (m === 0)
                return;
            _heldMods &= ~m;
            if (_heldMods !== 0)
                return;
            const chord = _chordMods;
            const consumed = _chordConsumed;
            _clearChord();
            // The modifier released last is the key, the rest of the chord its modifiers.
            if (!consumed && chord !== 0)
                _commit(key, chord & ~m);
            return;
        }
        activity();
        if (m !== 0) {
            _heldMods |= m;
            _chordMods |= m;
            _show(key, _chordMods & ~m);
            _statusText = qsTr("Recording...");
            _statusColor = Theme.foreground;
            return;
        }
        if (_heldMods !== 0)
            _chordConsumed = true;
        if ((key === Qt.Key_Escape || key === Qt.Key_Backspace) && mods === Qt.NoModifier) {
            dismissRequested(key);
            return;
        }
        _commit(key, mods);
    }

    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight

    onCapturingChanged: GlobalShortcuts.setCapturing(capturing)
    Component.onCompleted: {
        if (capturing)
            GlobalShortcuts.setCapturing(true);
    }
    Component.onDestruction: GlobalShortcuts.setCapturing(false)
    onActiveFocusChanged: {
        if (!activeFocus)
            _clearChord();
    }

    Keys.onPressed: event => {
        event.accepted = true;
        root.handleKey(Keyboard.resolveKey(event.key, event.nativeScanCode), event.modifiers, true);
    }
    Keys.onReleased: event => {
        event.accepted = true;
        root.handleKey(Keyboard.resolveKey(event.key, event.nativeScanCode), event.modifiers, false);
    }
    Keys.onShortcutOverride: event => event.accepted = root.capturing

    Connections {
        target: GlobalShortcuts
        enabled: root.capturing
        function onKeyCaptured(key, modifiers, down) { root.handleKey(key, modifiers, down); }
    }

    // Holds the focus inside the scope, so that key events reach the handlers above.
    Item {
        focus: true
    }

    ColumnLayout {
        id: layout

        anchors.fill: parent
        spacing: 5

        Item {
            objectName: "keycapHolder"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: badge.implicitWidth
            implicitHeight: badge.implicitHeight
            visible: (root._visibleTokens ?? []).length > 0

            ShortcutBadge {
                id: badge

                objectName: "recorderKeycaps"
                tokens: root._visibleTokens
            }
        }

        Text {
            objectName: "recorderStatus"
            Layout.fillWidth: true
            text: root._statusText
            color: root._statusColor
            font.pointSize: Theme.smallerFontSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
