pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The card of one tool call: its header and, while the record says it is open, a details panel
// with the state line, the call (summary or arguments) and the output. The panel is made at each
// opening and dropped at each closing, so a long transcript of calls holds headers only and every
// opening starts afresh. The panel is a document scope of its own: its two texts select and copy
// together, and typing there goes on to the typing target.
Item {
    id: root

    property string name: ""
    property var iconSource
    property string summary: ""
    property string status: "queued"
    property var statusText: null
    property var durationMs: null
    property bool expanded: false
    property string arguments: ""
    property string output: ""
    property bool hasOutput: false
    property Item typingTarget: null
    property real maximumDetailsHeight: 240
    readonly property alias header: header
    readonly property Item details: detailsLoader.item

    signal toggled()

    implicitHeight: header.height + (expanded && detailsLoader.item ? 4 + detailsLoader.item.height : 0)

    ToolInvocationHeader {
        id: header

        width: root.width
        height: implicitHeight
        title: root.name
        iconSource: root.iconSource
        subtitle: root.summary
        status: root.status
        resultStatusText: root.statusText
        durationMs: root.durationMs
        expanded: root.expanded
        onToggled: root.toggled()
    }

    Loader {
        id: detailsLoader

        x: 20
        y: header.height + 4
        width: Math.max(0, root.width - 20)
        active: root.expanded
        sourceComponent: detailsComponent
    }

    Component {
        id: detailsComponent

        Rectangle {
            id: panel

            property bool showArguments: false
            readonly property bool scrollable: view.contentHeight > view.height
            readonly property bool _showsArguments: panel.showArguments || root.summary === ""
            readonly property alias view: view
            readonly property alias controller: controller
            readonly property alias stateLine: stateLine
            readonly property alias callText: callText
            readonly property alias divider: divider
            readonly property alias outputText: outputText
            readonly property alias noOutput: noOutput
            readonly property alias menu: menu
            readonly property alias showArgumentsItem: showArgumentsItem
            readonly property alias wheelHandler: wheelHandler

            function openMenu() {
                view.forceActiveFocus();
                menu.popup();
            }

            height: Math.min(root.maximumDetailsHeight, body.height + 22)
            radius: 8
            color: Config.withAlpha(Theme.foreground, 0.025)
            border.width: 1
            border.color: Config.withAlpha(Theme.foreground, 0.06)

            DocumentController {
                id: controller

                container: view.contentItem
                flickable: view
                typingTarget: root.typingTarget
            }

            Flickable {
                id: view

                anchors.fill: parent
                anchors.margins: 1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: width
                contentHeight: body.height + 20
                // Qt 6.8's Flickable takes every press and wheel turn it gets: a drag must select
                // text and a turn at the end must reach the transcript, so only the wheel
                // handler and the scroll bar move it.
                interactive: false
                DocumentScope.document: controller

                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Menu) {
                        event.accepted = true;
                        panel.openMenu();
                    }
                }

                ScrollBar.vertical: VelmScrollBar {
                    bottomPadding: 0
                }

                Column {
                    id: body

                    x: 10
                    y: 10
                    width: Math.max(0, view.width - 24)
                    spacing: 6

                    Text {
                        id: stateLine

                        width: parent.width
                        text: header.statusLabel
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font.family: Theme.fontFamily
                        font.pointSize: Theme.smallerFontSize
                        color: root.status === "failed" ? Theme.danger : Theme.textMuted
                    }

                    DocumentText {
                        id: callText

                        width: parent.width
                        selectionPart: 0
                        text: panel._showsArguments ? root.arguments : root.summary
                        font.family: Theme.monoFontFamily
                        fontSize: Theme.smallerFontSize
                        color: Theme.textMuted
                    }

                    Rectangle {
                        id: divider

                        width: parent.width
                        height: 1
                        visible: root.hasOutput
                        color: Config.withAlpha(Theme.foreground, 0.06)
                    }

                    DocumentText {
                        id: outputText

                        width: parent.width
                        selectionPart: 1
                        visible: root.hasOutput && root.output !== ""
                        // A tool's output usually ends in a line break that would only add a blank line.
                        text: root.output.replace(/\r?\n$/, "")
                        font.family: Theme.monoFontFamily
                        fontSize: Theme.smallerFontSize
                    }

                    Text {
                        id: noOutput

                        visible: root.hasOutput && root.output === ""
                        text: qsTr("No output")
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pointSize: Theme.smallerFontSize
                        color: Theme.textMuted
                    }
                }
            }

            // Follows the content: a panel that fits leaves every wheel turn to the transcript.
            VelmWheelHandler {
                id: wheelHandler

                target: panel.scrollable ? view : null
                blockTargetWheel: false
                keyNavigationEnabled: true
            }

            // Qt 6.8 has no attached context menu: a right tap and the Menu key open it.
            TapHandler {
                acceptedButtons: Qt.RightButton
                gesturePolicy: TapHandler.WithinBounds
                onTapped: panel.openMenu()
            }

            DocumentSelectionMenu {
                id: menu

                controller: controller

                VelmMenuItem {
                    id: showArgumentsItem

                    text: qsTr("Show Arguments")
                    checkable: true
                    checked: panel._showsArguments
                    visible: root.summary !== ""
                    enabled: visible
                    height: visible ? implicitHeight : 0
                    onTriggered: panel.showArguments = !panel.showArguments
                }
            }
        }
    }
}
