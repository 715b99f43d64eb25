import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The editor of a long-text preference: the stored text in a growing text area with a running
// count, a warning past the recommended length (it never refuses), and Save, which hands the
// text back trimmed. Cancel, Escape or a press outside drop the edit; the next opening shows
// what it is given again. A stored text too long to edit here (the form's `held`) is shown from
// its start, read-only, with the note in place of the count, and Save leaves it as it is.
VelmModal {
    id: root

    property string title: ""
    property string description: ""
    property string placeholder: ""
    property int recommendedLength: 4000
    readonly property alias editor: editor
    readonly property alias counter: counter
    readonly property alias cancelButton: cancelButton
    readonly property alias saveButton: saveButton
    readonly property bool _tooLong: !_held && editor.text.length > recommendedLength
    property var _held: null

    signal saved(string text)

    function openWith(text, held) {
        root._held = held ? held : null;
        editor.text = root._held ? root._held.shown : text;
        root.open();
        editor.forceActiveFocus();
    }

    parent: Overlay.overlay
    width: Math.min((parent ? parent.width : 600) - 40, 560)
    padding: 24
    onOpened: editor.forceActiveFocus()

    ColumnLayout {
        width: parent.width
        spacing: 12

        Text {
            objectName: "longTextTitle"
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize + 1
            font.bold: true
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "longTextDescription"
            Layout.fillWidth: true
            visible: root.description !== ""
            text: root.description
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
            wrapMode: Text.Wrap
        }

        FormTextArea {
            id: editor

            Layout.fillWidth: true
            minRows: 8
            maxRows: 16
            placeholder: root.placeholder
            readOnly: !!root._held
            hasError: root._tooLong
        }

        Text {
            id: counter

            Layout.fillWidth: true
            text: root._held
                  ? root._held.note
                  : editor.boundNote !== ""
                  ? editor.boundNote
                  : root._tooLong
                  ? qsTr("%1 characters. Long text is sent with every message and costs more.").arg(editor.text.length)
                  : qsTr("%n character(s)", "", editor.text.length)
            textFormat: Text.PlainText
            color: root._tooLong || editor.boundNote !== "" ? Theme.danger : Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 10

            VelmButton {
                id: cancelButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 32
                text: qsTr("Cancel")
                variant: "ghost"
                bordered: true
                activeFocusOnTab: true
                onClicked: root.close()
            }

            VelmButton {
                id: saveButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 32
                text: qsTr("Save")
                variant: "accent"
                activeFocusOnTab: true
                onClicked: {
                    if (!root._held)
                        root.saved(editor.text.trim());
                    root.close();
                }
            }
        }
    }
}
