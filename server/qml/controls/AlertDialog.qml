pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The launcher window's confirmation dialog: draws the pending alert of Launcher.alertModel and
// answers it. Only the confirm button confirms; every other way the dialog closes (Escape, a
// press outside, the scrim, lost focus, a close by the window) cancels, once, when it has closed.
// Cancel holds the focus on opening, so the safe answer is the default.
VelmPopover {
    id: root

    property bool _confirmed: false
    property Item _focusedButton: null

    readonly property var _alert: Launcher.alertModel
    // What the window leaves the message once the dialog, 20 px clear of its edges, holds the rest.
    readonly property real _messageRoom: Math.max(3 * 20, (parent ? parent.height : 0) - 2 * 20 - 2 * padding
                                                         - (badge.visible ? badge.height + 15 : 0)
                                                         - title.height - 15 - 32 - 15)

    function _focusCancel() {
        cancelButton.forceActiveFocus();
    }

    function _confirm() {
        // Set first: confirm() hides the alert, and the window closes the dialog at once.
        _confirmed = true;
        _alert.confirm();
        // Unless the handler asked again at once: then the dialog stays for the new alert.
        if (!_alert.visible)
            close();
    }

    surface: "dialog"
    frostedOpacity: 0.7
    width: 400
    padding: 20
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAboutToShow: {
        _confirmed = false;
        Qt.callLater(_focusCancel);
    }
    onClosed: {
        if (!_confirmed)
            _alert.cancel();
    }
    onActiveFocusChanged: {
        if (!activeFocus && opened)
            close();
    }

    contentItem: Column {
        spacing: 15

        Rectangle {
            id: badge
            objectName: "alertIconBadge"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root._alert.iconSource !== ""
            width: 44
            height: 44
            radius: width / 2
            color: root._alert.iconBadged ? Config.withAlpha(root._alert.confirmColor, 0.14) : "transparent"

            VelmImage {
                anchors.centerIn: parent
                width: root._alert.iconBadged ? 22 : 30
                height: width
                source: root._alert.iconSource
            }
        }

        Text {
            id: title
            objectName: "alertTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            // A title says what is asked; the message below holds the rest.
            maximumLineCount: 3
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: root._alert.title
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize + 2
            font.bold: true
        }

        // A message taller than the room the window leaves scrolls, so the buttons always show.
        Flickable {
            id: messageView
            objectName: "alertMessageView"
            width: parent.width
            height: Math.min(contentHeight, root._messageRoom)
            visible: message.text !== ""
            contentWidth: width
            contentHeight: message.implicitHeight
            clip: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            interactive: false

            Text {
                id: message
                objectName: "alertMessage"
                width: messageView.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: root._alert.message
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pointSize: Theme.regularFontSize
            }

            VelmWheelHandler {
                target: messageView
            }

            ScrollBar.vertical: VelmScrollBar {
                policy: messageView.contentHeight > messageView.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }
        }

        Row {
            objectName: "alertButtons"
            width: parent.width
            spacing: 10

            VelmButton {
                id: cancelButton

                objectName: "alertCancel"
                width: (parent.width - parent.spacing) / 2
                height: 32
                activeFocusOnTab: true
                focus: true
                variant: "secondary"
                text: root._alert.cancelText
                foreground: root._alert.cancelColor
                showFocus: root._focusedButton === cancelButton
                onActiveFocusChanged: {
                    if (activeFocus)
                        root._focusedButton = cancelButton;
                }
                onClicked: root.close()
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Right || Keyboard.matchNavigation(event.key, event.modifiers) === 4) {
                        event.accepted = true;
                        confirmButton.forceActiveFocus();
                    }
                }
            }

            VelmButton {
                id: confirmButton

                objectName: "alertConfirm"
                width: (parent.width - parent.spacing) / 2
                height: 32
                activeFocusOnTab: true
                variant: "tinted"
                text: root._alert.confirmText
                foreground: root._alert.confirmColor
                showFocus: root._focusedButton === confirmButton
                onActiveFocusChanged: {
                    if (activeFocus)
                        root._focusedButton = confirmButton;
                }
                onClicked: root._confirm()
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Left || Keyboard.matchNavigation(event.key, event.modifiers) === 3) {
                        event.accepted = true;
                        cancelButton.forceActiveFocus();
                    }
                }
            }
        }
    }
}
