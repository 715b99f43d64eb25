import QtQuick
import QtQuick.Layouts
import Orvanta

// The standard row of the section lists, as tall as the window's appearance says (38 pixels):
// icon (with a dot for an active item), title, subtitle, alias and shortcut badges, and the
// accessories, which give way to the quick-access badge while Ctrl is held.
SelectableDelegate {
    id: root

    required property string itemTitle
    required property string itemSubtitle
    required property string itemIconSource
    required property string itemAlias
    property var itemShortcutTokens: []
    required property bool itemIsActive
    property var itemAccessory: []
    property string itemAccessoryColor: ""
    // A plain text becomes one unfilled accessory; anything but a list or a text gives none.
    readonly property var _accessories: itemAccessory !== null && typeof itemAccessory === "object"
        && typeof itemAccessory.length === "number" ? itemAccessory
        : typeof itemAccessory === "string" && itemAccessory !== ""
            ? [{ text: itemAccessory, color: itemAccessoryColor, fill: false }] : []

    height: appearance.rowHeight

    Accessible.role: Accessible.ListItem
    Accessible.name: itemTitle
    Accessible.description: itemSubtitle
    Accessible.selectable: true
    Accessible.selected: selected

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.appearance.rowLeftPadding
        anchors.rightMargin: root.appearance.rowRightPadding
        spacing: 10

        Item {
            id: iconCell
            objectName: "iconCell"

            visible: root.itemIconSource !== ""
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            Layout.alignment: Qt.AlignVCenter

            VelmImage {
                anchors.fill: parent
                source: root.itemIconSource
                safetyMargins: true
            }

            Rectangle {
                id: activeDot
                objectName: "activeDot"

                visible: root.itemIsActive
                anchors.top: parent.bottom
                anchors.topMargin: 1
                anchors.horizontalCenter: parent.horizontalCenter
                width: 4
                height: 4
                radius: 2
                color: Theme.textMuted
            }
        }

        Item {
            id: textRow
            objectName: "textRow"

            readonly property real spacing: root.appearance.rowTextSpacing
            readonly property real shortcutLeadingSpace: 8
            // The badges always keep their room.
            readonly property real aliasSpace: (aliasBadge.visible ? aliasBadge.width + spacing : 0)
                + (shortcutBadge.visible ? shortcutBadge.width + spacing + shortcutLeadingSpace : 0)
            readonly property real availableForText: width - aliasSpace
            // A long title still leaves the subtitle up to half the room when it needs it.
            readonly property real subtitleReserved: root.itemSubtitle === "" ? 0
                : Math.min(subtitleText.implicitWidth + spacing, availableForText * 0.5)
            readonly property real _textEnd: subtitleText.visible ? subtitleText.x + subtitleText.width : titleText.width

            Layout.fillWidth: true
            Layout.minimumWidth: 100
            Layout.preferredHeight: titleText.implicitHeight
            Layout.alignment: Qt.AlignVCenter

            Text {
                id: titleText
                objectName: "titleText"

                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, textRow.availableForText - textRow.subtitleReserved))
                text: root.itemTitle
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pointSize: Theme.regularFontSize
                color: root.selected ? root.appearance.selectedText : root.hovered ? root.appearance.hoveredText : Theme.foreground
            }

            Text {
                id: subtitleText
                objectName: "subtitleText"

                visible: root.itemSubtitle !== ""
                x: titleText.width + textRow.spacing
                anchors.baseline: titleText.baseline
                width: Math.min(implicitWidth, Math.max(0, textRow.availableForText - titleText.width - textRow.spacing))
                text: root.itemSubtitle
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pointSize: Theme.regularFontSize
                color: root.selected ? root.appearance.selectedSecondaryText
                                     : root.hovered ? root.appearance.hoveredSecondaryText : Theme.textMuted
            }

            TextBadge {
                id: aliasBadge
                objectName: "aliasBadge"

                visible: root.itemAlias !== ""
                x: textRow._textEnd + textRow.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: root.itemAlias
            }

            ShortcutBadge {
                id: shortcutBadge
                objectName: "shortcutBadge"

                visible: (root.itemShortcutTokens ?? []).length > 0
                x: (aliasBadge.visible ? aliasBadge.x + aliasBadge.width : textRow._textEnd)
                   + textRow.spacing + textRow.shortcutLeadingSpace
                anchors.verticalCenter: parent.verticalCenter
                tokens: root.itemShortcutTokens ?? []
            }
        }

        ListAccessoryRow {
            id: accessoryRow
            objectName: "accessoryRow"

            accessories: root._accessories
            shownWidth: root.width
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.maximumWidth: implicitWidth
            Layout.alignment: Qt.AlignVCenter
            clip: true
            opacity: root.quickAccessActive ? 0 : 1

            Behavior on opacity {
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }
        }
    }
}
