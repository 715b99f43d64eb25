import QtQuick
import QtQuick.Layouts
import Orvanta

// The framed single-line input of forms and settings pages: a single-line editor with an
// optional icon before its text. It is the Tab stop and hands its focus to the editor; with
// `releaseFocusOnAccept` Return and Escape end the editing, which is when settings pages commit.
FocusScope {
    id: root

    property alias text: editor.text
    readonly property alias textDocument: editor.textDocument
    property alias highlighter: editor.highlighter
    property alias cursorPosition: editor.cursorPosition
    property alias placeholder: editor.placeholder
    property alias readOnly: editor.readOnly
    property alias accessibleLabel: editor.accessibleLabel
    property alias completions: editor.completions
    property alias triggerChar: editor.triggerChar
    property alias editBound: editor.editBound
    readonly property alias boundNote: editor.boundNote
    property var leadingIcon: null
    property bool hasError: false
    property bool filled: false
    property bool releaseFocusOnAccept: false
    readonly property alias editing: editor.editing
    readonly property alias editor: editor
    readonly property bool _hasIcon: leadingIcon !== null && leadingIcon !== undefined

    signal textEdited()
    signal accepted()

    function forceActiveFocus(reason) {
        editor.forceActiveFocus(reason);
    }

    function selectAll() {
        editor.selectAll();
    }

    implicitHeight: 36
    Layout.fillWidth: true
    activeFocusOnTab: !readOnly

    onActiveFocusChanged: {
        if (activeFocus && !readOnly && !editor.editing)
            editor.forceActiveFocus();
    }

    FormInputFrame {
        objectName: "frame"
        anchors.fill: parent
        filled: root.filled
        hasError: root.hasError
        focused: editor.editing && !root.readOnly
        dimmed: root.readOnly
    }

    VelmImage {
        objectName: "leadingIcon"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        visible: root._hasIcon
        source: root._hasIcon ? root.leadingIcon : ""
        opacity: root.readOnly ? 0.5 : 1
    }

    FormTextEditor {
        id: editor
        objectName: "editor"

        x: root._hasIcon ? 32 : 10
        width: root.width - x - 10
        height: implicitHeight
        anchors.verticalCenter: parent.verticalCenter
        opacity: root.readOnly ? 0.5 : 1

        onTextEdited: root.textEdited()
        onAccepted: {
            root.accepted();
            if (root.releaseFocusOnAccept)
                editor.releaseFocus();
        }
        onEscaped: event => {
            if (root.releaseFocusOnAccept)
                editor.releaseFocus();
        }
    }
}
