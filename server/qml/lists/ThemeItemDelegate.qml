import QtQuick
import QtQuick.Layouts
import Orvanta

// One theme of the theme browser: icon, name, description and eight dots that preview the
// theme's own palette. The dots' rings are drawn in the current theme's foreground, so a
// transparent palette colour shows as a plain foreground disc.
SelectableDelegate {
    id: root

    required property string itemTitle
    required property string itemSubtitle
    required property string itemIconSource
    property color paletteColor0: "transparent"
    property color paletteColor1: "transparent"
    property color paletteColor2: "transparent"
    property color paletteColor3: "transparent"
    property color paletteColor4: "transparent"
    property color paletteColor5: "transparent"
    property color paletteColor6: "transparent"
    property color paletteColor7: "transparent"

    height: 60

    Accessible.role: Accessible.ListItem
    Accessible.name: itemTitle
    Accessible.description: itemSubtitle
    Accessible.selectable: true
    Accessible.selected: selected

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        VelmImage {
            objectName: "themeIcon"
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            Layout.alignment: Qt.AlignVCenter
            source: root.itemIconSource
        }

        ColumnLayout {
            objectName: "themeTexts"
            // All the width the icon, the dots and the gaps leave, whatever the texts' own width.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                objectName: "themeTitle"
                Layout.fillWidth: true
                text: root.itemTitle
                // Theme names come from files; never read them as markup.
                textFormat: Text.PlainText
                color: root.selected ? Theme.listItemSelectionFg : Theme.foreground
                font.pointSize: Theme.regularFontSize
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            Text {
                objectName: "themeSubtitle"
                Layout.fillWidth: true
                visible: root.itemSubtitle !== ""
                text: root.itemSubtitle
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pointSize: Theme.smallerFontSize
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        Row {
            objectName: "paletteDots"
            Layout.preferredWidth: 149
            Layout.preferredHeight: 16
            Layout.alignment: Qt.AlignVCenter
            spacing: 3
            // The quick-access badges take the dots' place while they show.
            opacity: root.quickAccessActive ? 0 : 1

            Behavior on opacity {
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }

            Repeater {
                model: [root.paletteColor0, root.paletteColor1, root.paletteColor2, root.paletteColor3,
                        root.paletteColor4, root.paletteColor5, root.paletteColor6, root.paletteColor7]

                Item {
                    required property color modelData

                    width: 16
                    height: 16

                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        antialiasing: true
                        color: Theme.foreground
                    }

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 1
                        radius: width / 2
                        antialiasing: true
                        color: parent.modelData
                    }
                }
            }
        }
    }
}
