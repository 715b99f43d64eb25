import QtQuick
import QtQuick.Layouts
import Orvanta

// One line of a settings card: an optional icon, the label with an optional description, and
// the control slot at the right end. The row itself takes no input; only its control does. Its
// label becomes the accessible name of every control that has an `accessibleLabel`.
ColumnLayout {
    id: root

    property string label: ""
    property string description: ""
    property var iconSource: undefined
    property bool showSeparator: true
    property real controlWidth: 200
    default property alias contentData: slot.data
    readonly property real _hPadding: 16
    readonly property real _vPadding: description !== "" ? 13 : 11

    function _nameControls() {
        for (let i = 0; i < slot.children.length; ++i) {
            const child = slot.children[i];
            if (child && child.accessibleLabel !== undefined)
                child.accessibleLabel = Qt.binding(() => root.label);
        }
    }

    Layout.fillWidth: true
    spacing: 0

    RowLayout {
        id: line

        objectName: "rowLine"
        Layout.fillWidth: true
        Layout.leftMargin: root._hPadding
        Layout.rightMargin: root._hPadding
        Layout.topMargin: root._vPadding
        Layout.bottomMargin: root._vPadding
        spacing: 20

        VelmImage {
            objectName: "rowIcon"
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Layout.alignment: Qt.AlignVCenter
            visible: root.iconSource !== undefined
            source: root.iconSource ?? ""
        }

        ColumnLayout {
            id: texts

            objectName: "rowTexts"
            // Takes what the icon and the slot leave, however long the label.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            Text {
                objectName: "rowLabel"
                Layout.fillWidth: true
                text: root.label
                textFormat: Text.PlainText
                // A narrow window wraps a long label rather than cutting it.
                wrapMode: Text.Wrap
                color: Theme.foreground
                font.pointSize: Theme.regularFontSize
            }

            Text {
                objectName: "rowDescription"
                Layout.fillWidth: true
                visible: root.description !== ""
                text: root.description
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pointSize: Theme.smallerFontSize
                wrapMode: Text.Wrap
            }
        }

        Item {
            id: slot

            objectName: "controlSlot"
            Layout.preferredWidth: root.controlWidth
            Layout.minimumWidth: root.controlWidth
            Layout.alignment: Qt.AlignVCenter
            implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
            Layout.preferredHeight: implicitHeight
            onChildrenChanged: root._nameControls()
        }
    }

    VelmDivider {
        objectName: "rowDivider"
        Layout.fillWidth: true
        Layout.leftMargin: root._hPadding
        Layout.rightMargin: root._hPadding
        visible: root.showSeparator
    }
}
