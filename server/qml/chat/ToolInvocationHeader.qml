import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The one-line, clickable header of a tool call, or of a group of calls: icon (or spinner while
// the call runs, or the disclosure chevron on hover, focus or while open), title, subtitle and
// the state text of unsettled or failed calls. It only asks to be toggled; whoever owns the
// record flips `expanded`.
Rectangle {
    id: root

    property string title: ""
    property string subtitle: ""
    property var iconSource
    property string status: "queued"
    property var durationMs: null
    property bool expanded: false
    property var resultStatusText: null

    readonly property bool running: status === "running"
    readonly property bool succeeded: status === "succeeded" || status === "completed"
    readonly property bool showDisclosure: expanded || mouseArea.containsMouse || activeFocus
    readonly property bool hasResultStatus: resultStatusText !== null && resultStatusText !== undefined
                                            && String(resultStatusText).length > 0
    property string statusText: hasResultStatus ? String(resultStatusText) : _stateText(status)
    readonly property string durationText: _formatDuration(durationMs)
    readonly property string statusLabel: durationText !== "" ? "%1 · %2".arg(statusText).arg(durationText) : statusText
    readonly property color stateColor: status === "failed" ? Theme.danger
                                        : status === "awaiting_approval" ? Theme.accent : Theme.textMuted
    readonly property alias toolTip: toolTip
    readonly property alias titleLabel: titleLabel
    readonly property alias subtitleLabel: subtitleLabel
    readonly property alias stateLabel: stateLabel
    readonly property alias icon: icon
    readonly property alias spinner: spinner

    signal toggled()

    function _stateText(value) {
        switch (value) {
        case "awaiting_approval": return qsTr("Waiting for approval");
        case "running": return qsTr("Running…");
        case "succeeded":
        case "completed": return qsTr("Completed");
        case "failed": return qsTr("Failed");
        case "declined": return qsTr("Declined");
        case "cancelled": return qsTr("Cancelled");
        default: return qsTr("Queued");
        }
    }

    function _formatDuration(value) {
        if (value === null || value === undefined)
            return "";
        const ms = Number(value);
        if (ms < 1000)
            return "%1 ms".arg(ms.toLocaleString(Qt.locale(), "f", 0));
        return "%1 s".arg((ms / 1000).toLocaleString(Qt.locale(), "f", 1));
    }

    function _collapsed(text) {
        return (text ?? "").replace(/\s+/g, " ");
    }

    function _icon() {
        if (root.showDisclosure)
            return Img.icon(root.expanded ? BuiltinIcon.ChevronDown : BuiltinIcon.ChevronRight)
                .withFillColor(Theme.textMuted);
        if (root.iconSource !== undefined && root.iconSource !== null && String(root.iconSource) !== "")
            return root.iconSource;
        return Img.icon(BuiltinIcon.WrenchScrewdriver).withFillColor(Theme.textMuted);
    }

    implicitHeight: Math.max(28, titleLabel.implicitHeight + 10)
    radius: 6
    color: mouseArea.containsMouse || activeFocus ? Config.withAlpha(Theme.foreground, 0.035) : "transparent"
    border.width: activeFocus ? 1 : 0
    border.color: Theme.buttonFocusOutline
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: subtitle !== "" ? qsTr("%1 — %2 — %3").arg(title).arg(subtitle).arg(statusLabel)
                                     : qsTr("%1 — %2").arg(title).arg(statusLabel)
    Accessible.description: expanded ? qsTr("Collapse tool details") : qsTr("Expand tool details")
    Accessible.onPressAction: root.toggled()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
            event.accepted = true;
            root.toggled();
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 8
        spacing: 8

        Item {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            Layout.alignment: Qt.AlignVCenter

            VelmSpinner {
                id: spinner

                anchors.fill: parent
                visible: root.running
            }

            VelmImage {
                id: icon

                anchors.fill: parent
                visible: !root.running
                source: root._icon()
            }
        }

        Text {
            id: titleLabel

            Layout.maximumWidth: root.width * (root.subtitle !== "" ? 0.4 : 0.7)
            Layout.alignment: Qt.AlignVCenter
            text: root._collapsed(root.title)
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
            color: root.running ? Theme.foreground : Theme.textMuted
        }

        Text {
            id: subtitleLabel

            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            visible: root.subtitle !== ""
            text: root._collapsed(root.subtitle)
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.monoFontFamily
            font.pointSize: 0.92 * Theme.smallerFontSize
            color: Theme.textMuted
        }

        // Keeps the state text at the right edge when there is no subtitle to take the room.
        Item {
            Layout.fillWidth: true
            visible: root.subtitle === ""
        }

        Text {
            id: stateLabel

            Layout.maximumWidth: root.width * 0.4
            Layout.alignment: Qt.AlignVCenter
            visible: root.hasResultStatus || !(root.succeeded || root.running)
            text: root.statusText
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
            color: root.stateColor
        }
    }

    MouseArea {
        id: mouseArea

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton
        onClicked: root.toggled()
    }

    VelmToolTip {
        id: toolTip

        delay: 700
        visible: mouseArea.containsMouse && !root.expanded
        text: root.subtitle !== "" ? qsTr("%1\n%2").arg(root.subtitle).arg(root.statusLabel) : root.statusLabel
    }
}
