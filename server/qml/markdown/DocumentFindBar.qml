import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The floating find bar over a document view: its field drives the document search's query,
// a counter shows where the current match stands, the arrows step through the matches and
// Escape or the close button end the search.
Rectangle {
    id: root

    required property DocumentSearch search
    property string placeholder: qsTr("Find in document…")
    readonly property alias field: field
    readonly property alias counterText: counter.text

    signal closed()

    function open() {
        visible = true;
        field.forceActiveFocus();
        field.selectAll();
    }

    function close() {
        visible = false;
        search.query = "";
        field.text = "";
        closed();
    }

    function _counter() {
        if (!search)
            return "";
        // Until the first results of a query are in, the previous results stay on show.
        if (search.resultQuery === "")
            return search.busy ? "…" : "";
        if (search.count > 0)
            return qsTr("%1 / %2").arg(search.currentIndex + 1).arg(search.count);
        return qsTr("No matches");
    }

    visible: false
    implicitWidth: 360
    implicitHeight: 42
    radius: 8
    color: Theme.secondaryBackground
    border.width: 1
    border.color: Theme.divider

    // Claimed before shortcut resolution, so window-wide Escape shortcuts stay quiet meanwhile.
    Keys.onShortcutOverride: event => {
        if (event.key === Qt.Key_Escape)
            event.accepted = true;
    }
    Keys.onEscapePressed: event => {
        event.accepted = true;
        root.close();
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 2

        TextField {
            id: field

            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 60
            placeholderText: root.placeholder
            Accessible.name: root.placeholder
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize
            color: Theme.foreground
            placeholderTextColor: Theme.textMuted
            selectionColor: Theme.textSelectionBg
            selectedTextColor: Theme.textSelectionFg
            padding: 6
            background: null
            onTextEdited: root.search.query = text
            Keys.onPressed: event => {
                if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                    return;
                event.accepted = true;
                if (event.modifiers & Qt.ShiftModifier)
                    root.search.previous();
                else
                    root.search.next();
            }
        }

        Text {
            id: counter

            Layout.rightMargin: 6
            text: root._counter()
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        VelmButton {
            id: previousButton

            implicitWidth: 26
            implicitHeight: 28
            iconSource: Img.icon(BuiltinIcon.ChevronUp).withFillColor(Theme.textMuted)
            accessibleName: qsTr("Previous match")
            activeFocusOnTab: true
            enabled: !!root.search && root.search.count > 0
            onClicked: root.search.previous()

            VelmToolTip {
                text: previousButton.accessibleName
                delay: 600
                visible: previousButton.hovered
            }
        }

        VelmButton {
            id: nextButton

            implicitWidth: 26
            implicitHeight: 28
            iconSource: Img.icon(BuiltinIcon.ChevronDown).withFillColor(Theme.textMuted)
            accessibleName: qsTr("Next match")
            activeFocusOnTab: true
            enabled: !!root.search && root.search.count > 0
            onClicked: root.search.next()

            VelmToolTip {
                text: nextButton.accessibleName
                delay: 600
                visible: nextButton.hovered
            }
        }

        VelmButton {
            implicitWidth: 26
            implicitHeight: 28
            iconSource: Img.icon(BuiltinIcon.Xmark).withFillColor(Theme.textMuted)
            accessibleName: qsTr("Close find")
            activeFocusOnTab: true
            onClicked: root.close()
        }
    }
}
