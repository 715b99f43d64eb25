import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// A fenced code block: a framed box with the language and a copy action above the highlighted
// code, which never wraps and moves sideways only through its scroll bar, so a wheel over the
// block still scrolls the document. With `wrap` its long lines wrap instead and nothing is hidden
// sideways (a crash report's stack trace, read whole). The pieces of a block too long to lay out
// at once make one box: the header and the rounded top on the first, the rounded bottom on the
// last, and no line between them.
Rectangle {
    id: root

    property var blockData: ({})
    property var mdModel: null
    property int blockIndex: -1
    property real fontSize: Theme.smallerFontSize
    property real lineHeight: 1.0
    property bool wrap: false
    readonly property string language: root.blockData?.language ?? ""
    readonly property string highlightedHtml: root.blockData?.highlightedHtml ?? ""
    readonly property alias copied: copyTimer.running
    readonly property alias copyTimer: copyTimer
    readonly property alias codeArea: codeArea
    readonly property alias codeText: codeText
    readonly property alias header: header
    readonly property alias languageLabel: languageLabel
    readonly property alias copyLabel: copyLabel
    readonly property alias copyArea: copyArea
    readonly property bool _joined: root.blockData?.joinsPrevious ?? false
    readonly property bool _continued: root.blockData?.continued ?? false
    readonly property color _borderColor: Config.withAlpha(Theme.divider, Config.windowOpacity)

    function copy() {
        if (!root.mdModel)
            return;
        // Only what was really copied earns the feedback; a stale index copies nothing.
        const text = root.mdModel.copyCodeBlock(root.blockIndex);
        if (text !== undefined && text !== null && text !== "")
            copyTimer.restart();
    }

    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight
    color: Qt.rgba(Theme.secondaryBackground.r, Theme.secondaryBackground.g, Theme.secondaryBackground.b,
                   Theme.surfaceOpacity)
    radius: 6
    topLeftRadius: _joined ? 0 : radius
    topRightRadius: _joined ? 0 : radius
    bottomLeftRadius: _continued ? 0 : radius
    bottomRightRadius: _continued ? 0 : radius
    border.width: _joined || _continued ? 0 : 1
    border.color: _borderColor
    // A piece's frame runs on past the edges it shares with the next piece, clipped off there.
    clip: _joined || _continued

    Rectangle {
        visible: root._joined || root._continued
        y: root._joined ? -1 : 0
        width: root.width
        height: root.height + (root._joined ? 1 : 0) + (root._continued ? 1 : 0)
        color: "transparent"
        border.width: 1
        border.color: root._borderColor
        topLeftRadius: root.topLeftRadius
        topRightRadius: root.topRightRadius
        bottomLeftRadius: root.bottomLeftRadius
        bottomRightRadius: root.bottomRightRadius
    }

    Timer {
        id: copyTimer

        interval: 2000
    }

    Column {
        id: column

        anchors.fill: parent
        spacing: 0

        Item {
            id: header

            visible: !root._joined
            width: parent.width
            height: headerRow.implicitHeight + 16

            RowLayout {
                id: headerRow

                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 5

                Text {
                    id: languageLabel

                    text: root.language
                    visible: root.language !== ""
                    color: Theme.textMuted
                    font.pointSize: Theme.smallerFontSize * 0.9
                }

                Item {
                    Layout.fillWidth: true
                }

                Text {
                    id: copyLabel

                    text: copyTimer.running ? qsTr("Copied!") : qsTr("Copy")
                    color: copyArea.containsMouse ? Theme.foreground : Theme.textMuted
                    font.pointSize: Theme.smallerFontSize * 0.9

                    MouseArea {
                        id: copyArea

                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.copy()
                    }
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.divider
            }
        }

        Item {
            width: parent.width
            height: codeArea.implicitHeight + codeArea.y + (root._continued ? 0 : 10)

            Flickable {
                id: codeArea

                x: 10
                y: root._joined ? 0 : 10
                width: parent.width - 20
                height: implicitHeight
                implicitHeight: codeText.contentHeight
                contentHeight: codeText.contentHeight
                contentWidth: root.wrap ? width : Math.max(width, codeText.contentWidth)
                clip: true
                interactive: false
                boundsBehavior: Flickable.StopAtBounds

                ScrollBar.horizontal: VelmScrollBar {
                    policy: codeArea.contentWidth > codeArea.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                }

                DocumentText {
                    id: codeText

                    width: root.wrap ? codeArea.width : Math.max(codeArea.width, contentWidth)
                    textFormat: TextEdit.RichText
                    wrapMode: root.wrap ? TextEdit.Wrap : TextEdit.NoWrap
                    color: Theme.foreground
                    font.family: Theme.monoFontFamily
                    fontSize: root.fontSize
                    lineHeight: root.lineHeight
                    // A pre block keeps its lines whole unless told it may wrap them.
                    text: root.wrap ? root.highlightedHtml.replace("<pre style=\"", "<pre style=\"white-space:pre-wrap;")
                                    : root.highlightedHtml
                }
            }
        }
    }
}
