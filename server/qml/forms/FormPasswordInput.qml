import QtQuick
import QtQuick.Layouts
import Orvanta

// The framed single-line input for secrets: masked unless revealed by the eye button at its end.
// Only the user's own edits report `textEdited`, so an owner that fills in a stored value does
// not hear it back as a change.
FocusScope {
    id: root

    property alias text: field.text
    property string placeholder: ""
    property alias readOnly: field.readOnly
    property bool hasError: false
    property bool filled: false
    property bool revealed: false
    property bool releaseFocusOnAccept: false
    property string accessibleLabel: ""
    readonly property bool editing: field.activeFocus
    readonly property alias field: field

    signal textEdited()
    signal accepted()

    function forceActiveFocus(reason) {
        field.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason);
    }

    function selectAll() {
        field.selectAll();
    }

    implicitHeight: 36
    Layout.fillWidth: true
    activeFocusOnTab: !readOnly

    onActiveFocusChanged: {
        if (activeFocus && !readOnly && !field.activeFocus)
            field.forceActiveFocus();
    }

    FormInputFrame {
        objectName: "frame"
        anchors.fill: parent
        filled: root.filled
        hasError: root.hasError
        focused: field.activeFocus && !root.readOnly
        dimmed: root.readOnly
    }

    TextInput {
        id: field
        objectName: "passwordField"

        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: reveal.width + 8
        verticalAlignment: TextInput.AlignVCenter
        font.pointSize: Theme.regularFontSize
        color: Theme.foreground
        selectionColor: Theme.textSelectionBg
        selectedTextColor: Theme.textSelectionFg
        echoMode: root.revealed ? TextInput.Normal : TextInput.Password
        selectByMouse: true
        // The input is the Tab stop and hands the focus in; a second stop here would hand it back
        // on Shift+Tab, and the focus could never leave backwards.
        activeFocusOnTab: false
        clip: true
        opacity: root.readOnly ? 0.5 : 1

        Accessible.name: root.accessibleLabel !== "" ? root.accessibleLabel : root.placeholder
        Accessible.readOnly: root.readOnly

        onTextEdited: root.textEdited()
        onAccepted: {
            root.accepted();
            if (root.releaseFocusOnAccept)
                field.focus = false;
        }
        Keys.onEscapePressed: event => {
            if (root.releaseFocusOnAccept)
                field.focus = false;
            event.accepted = true;
        }

        Text {
            objectName: "placeholder"
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: field.text === "" && field.preeditText === ""
            text: root.placeholder
            textFormat: Text.PlainText
            font: field.font
            color: Theme.textPlaceholder
            elide: Text.ElideRight
        }
    }

    VelmButton {
        id: reveal
        objectName: "revealButton"

        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        radius: 6
        variant: "ghost"
        activeFocusOnTab: false
        iconSource: Img.icon(root.revealed ? BuiltinIcon.EyeDisabled : BuiltinIcon.Eye).withFillColor(Theme.textMuted)
        accessibleName: root.revealed ? qsTr("Hide password") : qsTr("Show password")
        onClicked: root.revealed = !root.revealed
    }
}
