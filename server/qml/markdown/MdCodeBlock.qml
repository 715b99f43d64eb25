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
    // The block as it shows over the document's background, opaque: a pinned header hides the
    // code that scrolls under it.
    readonly property color _headerColor: Qt.tint(Theme.background, root.color)
    readonly property Item _flick: root.DocumentScope.document ? root.DocumentScope.document.flickable : null
    // The top of the document's view (below what covers it) in this piece's coordinates, followed
    // as the view scrolls; -1 outside a document.
    readonly property real _viewTop: {
        if (!root._flick || root.DocumentScope.measuring)
            return -1;
        // What it follows: the view's scrolling and this piece's place in it.
        void root._flick.contentY;
        void root.y;
        void (root.parent ? root.parent.y : 0);
        void (root.parent && root.parent.parent ? root.parent.parent.y : 0);
        return root.mapFromItem(root._flick, 0, root.DocumentScope.document.topInset).y;
    }
    // How far the header stands from the piece's top: while the view's top lies inside the piece
    // it stays there, in view with its Copy, until the piece's end takes it along, so a long
    // answer's block is never climbed back up to be copied. Later pieces show it only so.
    readonly property real pinnedOffset: root._viewTop > 0 && root._viewTop < root.height
                                         ? Math.min(root._viewTop, Math.max(0, root.height - header.height)) : 0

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

        // The header's place in the first piece; the header itself lies over the piece.
        Item {
            width: parent.width
            height: root._joined ? 0 : header.height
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

    // The language and Copy: on the first piece's top, and pinned to the view's top while that
    // lies inside a piece, over the code it hides.
    Item {
        id: header

        visible: !root._joined || root.pinnedOffset > 0
        y: root.pinnedOffset
        z: 1
        width: parent.width
        height: headerRow.implicitHeight + 16

        Rectangle {
            // Inside the frame's border.
            x: 1
            width: parent.width - 2
            height: parent.height
            visible: root.pinnedOffset > 0
            color: root._headerColor
        }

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
                color: copyArea.containsMouse || activeFocus ? Theme.foreground : Theme.textMuted
                font.pointSize: Theme.smallerFontSize * 0.9
                // Reached with Tab like any button; Return or Space copies.
                activeFocusOnTab: !root.DocumentScope.measuring
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Copy code")
                Accessible.onPressAction: root.copy()
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        event.accepted = true;
                        root.copy();
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -3
                    radius: 4
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.buttonFocusOutline
                    visible: copyLabel.activeFocus
                }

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
}
