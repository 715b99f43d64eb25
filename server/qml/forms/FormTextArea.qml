import QtQuick
import QtQuick.Layouts
import Orvanta

// The framed multi-line input: it grows line by line with its text from `minRows` to `maxRows`
// and scrolls inside beyond that. Return always breaks the line here; forms submit with their
// own action (Ctrl+Return), which the launcher window takes before the editor sees it. A read-only
// area is dimmed and left out of the Tab chain, as a read-only input is; it still scrolls.
FocusScope {
    id: root

    property alias text: editor.text
    readonly property alias textDocument: editor.textDocument
    property alias highlighter: editor.highlighter
    property alias placeholder: editor.placeholder
    property alias completions: editor.completions
    property alias triggerChar: editor.triggerChar
    property alias editBound: editor.editBound
    readonly property alias boundNote: editor.boundNote
    property alias readOnly: editor.readOnly
    property int minRows: 3
    property int maxRows: 10
    property bool hasError: false
    property bool filled: false
    readonly property alias editor: editor
    readonly property real _lineHeight: Math.ceil(metrics.height)
    readonly property real _verticalPadding: 8
    readonly property real _minHeight: _lineHeight * minRows + 2 * _verticalPadding
    readonly property real _maxHeight: _lineHeight * maxRows + 2 * _verticalPadding

    signal textEdited()

    function forceActiveFocus(reason) {
        editor.forceActiveFocus(reason);
    }

    function selectAll() {
        editor.selectAll();
    }

    // A minimum above the maximum wins: the area is then `minRows` lines high.
    implicitHeight: Math.max(_minHeight, Math.min(editor.contentHeight + 2 * _verticalPadding, _maxHeight))
    Layout.fillWidth: true
    activeFocusOnTab: !readOnly

    onActiveFocusChanged: {
        if (activeFocus && !readOnly && !editor.editing)
            editor.forceActiveFocus();
    }

    FontMetrics {
        id: metrics
        font: editor.font
    }

    FormInputFrame {
        objectName: "frame"
        anchors.fill: parent
        filled: root.filled
        hasError: root.hasError
        focused: editor.editing && !root.readOnly
        dimmed: root.readOnly
    }

    FormTextEditor {
        id: editor
        objectName: "editor"

        anchors.fill: parent
        anchors.topMargin: root._verticalPadding
        anchors.bottomMargin: root._verticalPadding
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        multiline: true
        opacity: root.readOnly ? 0.5 : 1

        onTextEdited: root.textEdited()
    }
}
