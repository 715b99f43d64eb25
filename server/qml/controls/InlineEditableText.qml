pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// A label that turns into a one-line field in place while it is edited, for dense lists: the
// field exists only during an edit. It never writes `text` itself; the owner does after
// `committed`.
Rectangle {
    id: root

    property string text: ""
    property string placeholder: ""
    property string accessibleName: ""
    property alias font: label.font
    property color foreground: text !== "" ? Theme.foreground : Theme.textPlaceholder
    property int horizontalAlignment: Text.AlignHCenter
    property real horizontalPadding: 6
    property bool readOnly: false
    property bool clickToEdit: true
    readonly property bool editing: _editing
    property bool _editing: false
    property string _originalText: ""
    readonly property bool _editable: !readOnly && clickToEdit

    signal committed(string value)

    function startEditing() {
        if (readOnly || _editing)
            return;
        _originalText = text;
        _editing = true;
    }

    function finishEditing() {
        if (_editing && editorLoader.item)
            commit(editorLoader.item.text);
    }

    function cancelEditing() {
        _editing = false;
    }

    function commit(value) {
        if (!_editing)
            return;
        _editing = false;
        if (value !== _originalText)
            committed(value);
    }

    implicitWidth: Math.max(120, Math.ceil(label.implicitWidth) + 2 * horizontalPadding)
    implicitHeight: 24
    radius: 4
    color: "transparent"
    border.width: _editing || (_editable && (hover.hovered || activeFocus)) ? 1 : 0
    border.color: Config.withAlpha(_editing ? Theme.inputBorderFocus : Theme.inputBorder, Config.surfaceOpacity)

    activeFocusOnTab: _editable
    Keys.onPressed: event => {
        if (_editable && !_editing && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                       || event.key === Qt.Key_Space)) {
            startEditing();
            event.accepted = true;
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName !== "" ? accessibleName : (text !== "" ? text : placeholder)
    Accessible.ignored: _editing || readOnly || !clickToEdit
    Accessible.onPressAction: startEditing()

    HoverHandler {
        id: hover
        enabled: root._editable
        cursorShape: Qt.IBeamCursor
    }

    Text {
        id: label
        objectName: "label"
        anchors.fill: parent
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        visible: !root._editing
        text: root.text !== "" ? root.text : root.placeholder
        textFormat: Text.PlainText
        color: root.foreground
        font.family: Theme.fontFamily
        font.pointSize: Theme.smallerFontSize
        horizontalAlignment: root.horizontalAlignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1

        TapHandler {
            enabled: root._editable
            onTapped: root.startEditing()
        }
    }

    Loader {
        id: editorLoader
        anchors.fill: parent
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        active: root._editing
        sourceComponent: TextInput {
            id: editor
            objectName: "editor"
            text: root._originalText
            font: label.font
            horizontalAlignment: root.horizontalAlignment
            verticalAlignment: TextInput.AlignVCenter
            color: Theme.foreground
            selectionColor: Theme.textSelectionBg
            selectedTextColor: Theme.textSelectionFg
            selectByMouse: true
            clip: true
            Accessible.name: root.accessibleName !== "" ? root.accessibleName : root.placeholder

            Component.onCompleted: {
                forceActiveFocus();
                selectAll();
            }
            onAccepted: root.commit(text)
            onActiveFocusChanged: {
                if (!activeFocus)
                    root.commit(text);
            }
            Keys.onEscapePressed: event => {
                root.cancelEditing();
                event.accepted = true;
            }
        }
    }
}
