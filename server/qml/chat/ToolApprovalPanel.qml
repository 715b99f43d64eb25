pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// Asks whether a waiting tool call may run: the tool's icon and name, what the call will do, and
// three answers. It decides nothing and binds no key of its own; the composer binds Escape and
// Return, whose badges the buttons show.
//
// Under a summary the call's arguments are shown too, folded to a few lines when long: a summary
// is written by whoever asks for the call, the arguments are what will actually run.
ColumnLayout {
    id: root

    required property var approval
    property real maximumDetailsHeight: 140

    readonly property var _record: approval ?? ({})
    readonly property string _summary: typeof _record.summary === "string" ? _record.summary : ""
    readonly property string _arguments: typeof _record.arguments === "string" ? _record.arguments : ""
    readonly property bool _hasSummary: _summary !== ""
    readonly property bool _showsArguments: _hasSummary && _arguments !== ""
    readonly property int _foldedLines: 3
    property bool _argumentsUnfolded: false
    readonly property bool _argumentsFoldable: argumentsText.lineCount > _foldedLines
    // Summed here rather than read from the column, whose size only follows on its next polish.
    readonly property real _textHeight: detailsText.height
                                        + (argumentsFold.visible ? detailsColumn.spacing + argumentsFold.height : 0)
                                        + (argumentsToggle.visible ? detailsColumn.spacing + argumentsToggle.height : 0)

    signal accepted(bool always)
    signal declined()

    // A new call starts folded again.
    on_RecordChanged: _argumentsUnfolded = false

    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        VelmImage {
            objectName: "toolIcon"
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            source: typeof root._record.iconSource === "string" && root._record.iconSource !== ""
                    ? root._record.iconSource
                    : Img.icon(BuiltinIcon.WrenchScrewdriver).withFillColor(Theme.textMuted)
        }

        Text {
            objectName: "question"
            Layout.fillWidth: true
            text: qsTr("Allow %1 to run?").arg(root._record.name ?? "")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize
            font.bold: true
        }
    }

    Rectangle {
        objectName: "detailsBox"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(root.maximumDetailsHeight, root._textHeight + 16)
        radius: 6
        color: Config.withAlpha(Theme.foreground, 0.04)
        border.width: 1
        border.color: Config.withAlpha(Theme.foreground, 0.1)

        Flickable {
            id: detailsFlick
            objectName: "detailsFlickable"

            anchors.fill: parent
            anchors.margins: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: root._textHeight

            Column {
                id: detailsColumn

                width: detailsFlick.width
                spacing: 6

                TextEdit {
                    id: detailsText
                    objectName: "detailsText"
                    width: parent.width
                    text: root._hasSummary ? root._summary : root._arguments
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAnywhere
                    color: Theme.foreground
                    selectionColor: Theme.textSelectionBg
                    selectedTextColor: Theme.textSelectionFg
                    font.family: Theme.monoFontFamily
                    font.pointSize: Theme.smallerFontSize
                }

                Item {
                    id: argumentsFold
                    objectName: "argumentsFold"
                    visible: root._showsArguments
                    width: parent.width
                    height: root._argumentsFoldable && !root._argumentsUnfolded
                            ? root._foldedLines * argumentsMetrics.height : argumentsText.implicitHeight
                    clip: true

                    TextEdit {
                        id: argumentsText
                        objectName: "argumentsText"
                        width: parent.width
                        text: root._showsArguments ? root._arguments : ""
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.WrapAnywhere
                        color: Theme.textMuted
                        selectionColor: Theme.textSelectionBg
                        selectedTextColor: Theme.textSelectionFg
                        font.family: Theme.monoFontFamily
                        font.pointSize: Theme.smallerFontSize
                    }

                    FontMetrics {
                        id: argumentsMetrics
                        font: argumentsText.font
                    }
                }

                VelmButton {
                    id: argumentsToggle
                    objectName: "argumentsToggle"
                    visible: root._showsArguments && root._argumentsFoldable
                    implicitHeight: 22
                    horizontalPadding: 6
                    text: root._argumentsUnfolded ? qsTr("Show Fewer Arguments") : qsTr("Show All Arguments")
                    variant: "ghost"
                    foreground: Theme.accent
                    activeFocusOnTab: true
                    onClicked: root._argumentsUnfolded = !root._argumentsUnfolded
                }
            }

            VelmWheelHandler {
                target: detailsFlick
            }

            ScrollBar.vertical: VelmScrollBar {
                policy: detailsFlick.contentHeight > detailsFlick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        Item {
            Layout.fillWidth: true
        }

        VelmButton {
            id: denyButton
            objectName: "denyButton"
            implicitHeight: 28
            text: qsTr("Deny")
            variant: "ghost"
            bordered: true
            activeFocusOnTab: true
            shortcutTokens: Keyboard.tokens(Qt.Key_Escape, Qt.NoModifier)
            onClicked: root.declined()
        }

        VelmButton {
            objectName: "alwaysAllowButton"
            implicitHeight: 28
            text: qsTr("Always Allow")
            variant: "ghost"
            bordered: true
            activeFocusOnTab: true
            onClicked: root.accepted(true)
        }

        VelmButton {
            objectName: "allowOnceButton"
            implicitHeight: 28
            text: qsTr("Allow Once")
            variant: "accent"
            activeFocusOnTab: true
            shortcutTokens: Keyboard.tokens(Qt.Key_Return, Qt.NoModifier)
            onClicked: root.accepted(false)
        }
    }
}
