import QtQuick
import Orvanta

// The on/off switch of settings rows. It never changes its own state: a click, Return, Space or
// the accessibility action ask the owner for the opposite of `checked`, and the switch moves
// when the owner's binding gives it the stored value.
Item {
    id: root

    property bool checked: false
    property string accessibleLabel: ""

    signal toggled(bool checked)

    // Shifts a colour in HSL, with grey (no hue) taken as hue 0 and every part kept in [0, 1].
    function _shifted(c, dh, ds, dl) {
        const hue = c.hslHue < 0 ? 0 : c.hslHue;
        const h = ((hue + dh) % 1 + 1) % 1;
        const s = Math.min(1, Math.max(0, c.hslSaturation + ds));
        const l = Math.min(1, Math.max(0, c.hslLightness + dl));
        return Qt.hsla(h, s, l, c.a);
    }

    function _request() {
        root.toggled(!root.checked);
    }

    implicitWidth: 34
    implicitHeight: 18
    activeFocusOnTab: true

    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleLabel
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: root._request()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
            root._request();
            event.accepted = true;
        }
    }

    property color _base: checked ? Theme.accent : Config.withAlpha(Theme.foreground, 0.2)

    Behavior on _base {
        ColorAnimation { duration: 120 }
    }

    Rectangle {
        id: track

        objectName: "track"
        anchors.fill: parent
        radius: 9
        antialiasing: true
        border.width: root.activeFocus ? 1 : 0
        border.color: Config.withAlpha(Theme.inputBorderFocus, Config.surfaceOpacity)
        gradient: Gradient {
            GradientStop { position: 0; color: root._shifted(root._base, 0.025, -0.03, 0.06) }
            GradientStop { position: 1; color: root._shifted(root._base, -0.015, 0.04, -0.04) }
        }
    }

    Rectangle {
        objectName: "knobShadow"
        x: knob.x
        y: knob.y + 1
        width: knob.width
        height: knob.height
        radius: knob.radius
        color: Qt.rgba(0, 0, 0, 0.25)
    }

    Rectangle {
        id: knob

        objectName: "knob"
        width: Style.switchKnobWidth
        height: 14
        radius: height / 2
        color: "#ffffff"
        antialiasing: true
        anchors.verticalCenter: parent.verticalCenter
        x: root.checked ? track.width - width - 2 : 2

        Behavior on x {
            NumberAnimation { duration: 120 }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root._request()
    }
}
