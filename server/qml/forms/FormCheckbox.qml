import QtQuick
import QtQuick.Layouts
import Orvanta

// A check box with a wrapping label. Only the user's toggles report `toggled`; a value set by the
// owner is silent. The whole width takes the click, and a click leaves the keyboard focus alone.
Item {
    id: root

    property bool checked: false
    property string label: ""
    property bool readOnly: false
    property bool hasError: false
    property bool filled: false

    signal toggled()

    function toggle() {
        if (root.readOnly)
            return;
        root.checked = !root.checked;
        root.toggled();
    }

    // The accent moved in HSL: the hue wraps, saturation and lightness stay in range.
    function _shifted(c, dh, ds, dl) {
        const h = Math.max(0, c.hslHue);
        return Qt.hsla((h + dh + 1) % 1, Math.min(1, Math.max(0, c.hslSaturation + ds)),
                       Math.min(1, Math.max(0, c.hslLightness + dl)), c.a);
    }

    implicitHeight: Math.max(28, row.implicitHeight)
    Layout.fillWidth: true
    activeFocusOnTab: !readOnly

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return) {
            root.toggle();
            event.accepted = true;
        }
    }

    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: root.toggle()

    MouseArea {
        objectName: "clickArea"
        anchors.fill: parent
        cursorShape: root.readOnly ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: root.toggle()
    }

    FormInputBackground {
        x: 0
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        radius: 4
        filled: root.filled && !root.checked
        opacity: root.readOnly ? 0.5 : 1
    }

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        opacity: root.readOnly ? 0.5 : 1

        Rectangle {
            id: box
            objectName: "box"
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            radius: 4
            antialiasing: true
            color: "transparent"
            gradient: root.checked ? checkedFill : null
            border.width: 1
            border.color: Config.withAlpha(root.hasError ? Theme.inputBorderError
                                           : root.activeFocus ? Theme.inputBorderFocus
                                           : root.checked ? Theme.accent : Theme.inputBorder,
                                           Config.surfaceOpacity)

            Gradient {
                id: checkedFill
                GradientStop { position: 0; color: root._shifted(Theme.accent, 0.025, -0.03, 0.06) }
                GradientStop { position: 1; color: root._shifted(Theme.accent, -0.015, 0.04, -0.04) }
            }

            Text {
                anchors.centerIn: parent
                visible: root.checked
                text: "\u2713"
                color: "#ffffff"
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.3)
                font.pixelSize: 11
                font.bold: true
            }
        }

        Text {
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - box.width - row.spacing
            visible: root.label !== ""
            text: root.label
            textFormat: Text.PlainText
            color: Theme.foreground
            font.pointSize: Theme.regularFontSize
            wrapMode: Text.Wrap
        }
    }
}
