import QtQuick
import QtQuick.Layouts
import Orvanta

// A date, or a date with a time of day, typed as text. Typing is free; when the input loses the
// focus a text that parses as a date is rewritten into its canonical form and reported once more.
// The calendar date the user typed is kept: a moment typed in local time is written back as its
// local date, never as the UTC date (which east of UTC is the day before), and a bare date given
// a time is that day's local midnight (not UTC midnight, which west of UTC is the day before).
FocusScope {
    id: root

    property alias text: field.text
    property bool includeTime: false
    // Handed in by the owner; not applied.
    property string minDate: ""
    property string maxDate: ""
    property bool hasError: false
    property bool filled: false
    readonly property string formatText: includeTime ? "YYYY-MM-DD HH:mm" : "YYYY-MM-DD"
    readonly property alias field: field

    signal textEdited()

    function forceActiveFocus(reason) {
        field.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason);
    }

    function _two(n) {
        return n < 10 ? "0" + n : String(n);
    }

    // The canonical form of `text`, or null when it is empty or no date.
    function canonical(text) {
        if (text === "")
            return null;
        const typed = text.trim();
        const isoDate = /^(\d{4})-(\d{2})-(\d{2})$/.exec(typed);
        const parsed = new Date(text);
        if (isNaN(parsed.getTime()))
            return null;
        // A bare ISO date parses as UTC midnight; as a local moment it is that day's midnight.
        const moment = isoDate ? new Date(Number(isoDate[1]), Number(isoDate[2]) - 1, Number(isoDate[3])) : parsed;
        if (root.includeTime)
            return moment.getFullYear() + "-" + _two(moment.getMonth() + 1) + "-" + _two(moment.getDate()) + " "
                   + _two(moment.getHours()) + ":" + _two(moment.getMinutes());
        if (isoDate)
            return typed;
        return String(moment.getFullYear()).padStart(4, "0") + "-" + _two(moment.getMonth() + 1) + "-"
               + _two(moment.getDate());
    }

    function _normalise() {
        const next = root.canonical(field.text);
        if (next === null)
            return;
        field.text = next;
        root.textEdited();
    }

    implicitHeight: 36
    Layout.fillWidth: true
    activeFocusOnTab: true

    onActiveFocusChanged: {
        if (activeFocus && !field.activeFocus)
            field.forceActiveFocus();
    }

    FormInputBackground {
        anchors.fill: parent
        radius: 8
        filled: root.filled
    }

    Rectangle {
        objectName: "border"
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Config.withAlpha(root.hasError ? Theme.inputBorderError
                                       : field.activeFocus ? Theme.inputBorderFocus : Theme.inputBorder,
                                       Config.surfaceOpacity)
    }

    TextInput {
        id: field
        objectName: "dateField"

        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        verticalAlignment: TextInput.AlignVCenter
        font.pointSize: Theme.regularFontSize
        color: Theme.foreground
        selectionColor: Theme.textSelectionBg
        selectedTextColor: Theme.textSelectionFg
        selectByMouse: true
        activeFocusOnTab: false
        focus: true
        clip: true

        onTextEdited: root.textEdited()
        onActiveFocusChanged: {
            if (!activeFocus)
                root._normalise();
        }

        Text {
            objectName: "placeholder"
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: field.text === "" && field.preeditText === ""
            text: root.formatText
            textFormat: Text.PlainText
            font: field.font
            color: Theme.textPlaceholder
        }
    }
}
