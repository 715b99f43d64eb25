import QtQuick
import Orvanta

// One trailing label of a list row: a text, optionally after a 14-pixel icon, in an accent
// colour, optionally on a tinted pill, with an optional tool tip. Clicks go through to the row.
Rectangle {
    id: root

    required property string text
    property string accentColor: ""
    property bool fill: false
    property string icon: ""
    property string tooltip: ""
    // The widest the text may be; a longer one is elided, so the row's title keeps its room.
    property real maxTextWidth: 240
    readonly property color _resolvedColor: accentColor !== "" ? accentColor : Theme.textMuted

    implicitWidth: contentRow.implicitWidth + (fill ? 12 : 0)
    implicitHeight: contentRow.implicitHeight + (fill ? 6 : 0)
    width: implicitWidth
    height: implicitHeight
    color: fill ? Config.withAlpha(_resolvedColor, 0.2) : "transparent"
    radius: fill ? 4 : 0

    Row {
        id: contentRow
        objectName: "contentRow"

        anchors.centerIn: parent
        spacing: 4

        VelmImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            visible: root.icon !== ""
            source: root.icon
            safetyMargins: false
        }

        Text {
            id: label
            objectName: "label"

            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.maxTextWidth)
            elide: Text.ElideRight
            text: root.text
            // Accessories come from data; never read them as markup.
            textFormat: Text.PlainText
            color: root._resolvedColor
            font.pointSize: Theme.smallerFontSize
        }
    }

    MouseArea {
        id: hoverArea
        objectName: "hoverArea"

        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        hoverEnabled: root.tooltip !== ""

        // Made only for an accessory that has a tool tip: rows scroll by by the thousand.
        Loader {
            active: root.tooltip !== ""
            sourceComponent: VelmToolTip {
                objectName: "toolTip"
                text: root.tooltip
                visible: hoverArea.containsMouse && HoverActivation.active && root.tooltip !== ""
            }
        }
    }
}
