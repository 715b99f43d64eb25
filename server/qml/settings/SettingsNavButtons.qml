import QtQuick
import Orvanta

// The pill of back and forward buttons over the settings window's history. It keeps no state:
// availability, opacity and hover follow Settings.canGoBack and Settings.canGoForward.
Rectangle {
    id: root

    readonly property bool _backHighlighted: backHover.hovered && Settings.canGoBack
    readonly property bool _forwardHighlighted: forwardHover.hovered && Settings.canGoForward

    implicitWidth: 68
    implicitHeight: 30
    radius: height / 2
    color: Config.withAlpha(Theme.foreground, 0.055)
    border.width: 1
    border.color: Config.withAlpha(Theme.foreground, 0.05)

    Row {
        anchors.fill: parent

        Item {
            id: backHalf

            objectName: "backButton"
            width: (root.width - separator.width) / 2
            height: root.height

            Rectangle {
                objectName: "backHighlight"
                anchors.fill: parent
                visible: root._backHighlighted
                color: Config.withAlpha(Theme.foreground, 0.07)
                topLeftRadius: root.height / 2
                bottomLeftRadius: root.height / 2
            }

            VelmImage {
                objectName: "backChevron"
                anchors.centerIn: parent
                width: 20
                height: 20
                source: Img.icon(BuiltinIcon.ChevronLeft).withFillColor(Theme.foreground)
                opacity: Settings.canGoBack ? 1 : 0.35
            }

            HoverHandler {
                id: backHover
            }

            TapHandler {
                enabled: Settings.canGoBack
                onTapped: Settings.goBack()
            }
        }

        Rectangle {
            id: separator

            objectName: "navSeparator"
            width: 1
            y: 6
            height: root.height - 12
            color: Config.withAlpha(Theme.foreground, 0.12)
            opacity: root._backHighlighted || root._forwardHighlighted ? 0 : 1
        }

        Item {
            objectName: "forwardButton"
            width: backHalf.width
            height: root.height

            Rectangle {
                objectName: "forwardHighlight"
                anchors.fill: parent
                visible: root._forwardHighlighted
                color: Config.withAlpha(Theme.foreground, 0.07)
                topRightRadius: root.height / 2
                bottomRightRadius: root.height / 2
            }

            VelmImage {
                objectName: "forwardChevron"
                anchors.centerIn: parent
                width: 20
                height: 20
                source: Img.icon(BuiltinIcon.ChevronRight).withFillColor(Theme.foreground)
                opacity: Settings.canGoForward ? 1 : 0.35
            }

            HoverHandler {
                id: forwardHover
            }

            TapHandler {
                enabled: Settings.canGoForward
                onTapped: Settings.goForward()
            }
        }
    }
}
