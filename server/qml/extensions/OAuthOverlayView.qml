import QtQuick
import Orvanta

// The overlay that covers the launcher while an extension signs the user in with an OAuth
// provider: the provider and one button that opens its sign-in page in the browser; once asked,
// what it waits for (the browser the page went to, or the address to open by hand, with a button
// that copies it); then, once the redirect came back, a short confirmation before the host
// uncovers the command. Back and Escape give the sign-in up at every step. The view follows the
// host's `waiting` and `success` and keeps nothing itself.
FocusScope {
    id: root

    required property OAuthOverlayHost host
    readonly property string _name: root.host ? root.host.providerName : ""
    readonly property bool _success: root.host ? root.host.success : false
    readonly property bool _waiting: root.host ? root.host.waiting : false
    readonly property string _browser: root.host ? root.host.browserName : ""
    readonly property string _address: root.host ? root.host.webAddress : ""
    readonly property string _iconSource: root.host ? root.host.providerIconSource : ""
    readonly property bool _hasIcon: root._iconSource !== ""
    readonly property real _columnWidth: Math.min(350, body.width - 80)
    readonly property alias continueButton: continueButton
    readonly property alias copyButton: copyButton
    readonly property alias waitingColumn: waitingColumn
    readonly property alias promptColumn: prompt
    readonly property alias successColumn: done

    function _abort() {
        if (root.host)
            root.host.abort();
    }

    focus: true
    // Escape and Shift+Escape reach the host's abort through the launcher's key routing.
    KeyTarget.role: KeyTarget.Overlay
    Component.onCompleted: continueButton.forceActiveFocus()
    // The continue button goes with the prompt: the overlay keeps the keys, so Escape still leaves.
    // The window is shown again right after the change, so the focus is taken a turn later.
    on_SuccessChanged: {
        if (root._success)
            Qt.callLater(root.forceActiveFocus);
    }

    Item {
        id: header
        objectName: "oauthHeader"

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 60

        VelmButton {
            objectName: "oauthBack"
            anchors.left: parent.left
            anchors.leftMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            width: 25
            height: 25
            radius: 4
            iconSource: Img.icon(BuiltinIcon.ArrowLeft)
            accessibleName: qsTr("Back")
            variant: "ghost"
            onClicked: root._abort()
        }
    }

    Rectangle {
        id: divider
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.divider
    }

    Item {
        id: body
        objectName: "oauthBody"

        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Column {
            id: prompt
            objectName: "oauthPrompt"

            anchors.centerIn: parent
            width: root._columnWidth
            spacing: 20
            visible: !root._success

            VelmImage {
                objectName: "oauthPromptIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 40
                visible: root._hasIcon
                source: visible ? root._iconSource : ""
            }

            Text {
                objectName: "oauthProviderName"
                width: prompt.width
                text: root._name
                textFormat: Text.PlainText
                color: Theme.foreground
                font.pointSize: Theme.regularFontSize + 2
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }

            Text {
                objectName: "oauthProviderDescription"
                width: prompt.width
                visible: text !== ""
                text: root.host ? root.host.providerDescription : ""
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pointSize: Theme.regularFontSize
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }

            VelmButton {
                id: continueButton
                objectName: "oauthContinue"

                anchors.horizontalCenter: parent.horizontalCenter
                height: 34
                horizontalPadding: 20
                radius: 4
                text: !root._waiting ? qsTr("Continue with %1").arg(root._name)
                      : root._browser !== "" ? qsTr("Open the Sign-In Page Again") : qsTr("Try Again")
                variant: "accent"
                focus: true
                activeFocusOnTab: true
                onClicked: {
                    if (root.host)
                        root.host.openBrowser();
                }
            }

            // What the sign-in waits for, once Continue was pressed.
            Column {
                id: waitingColumn
                objectName: "oauthWaiting"

                width: prompt.width
                spacing: 10
                visible: root._waiting

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8

                    VelmSpinner {
                        objectName: "oauthWaitingSpinner"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root._browser !== ""
                    }

                    Text {
                        objectName: "oauthWaitingText"
                        width: Math.min(implicitWidth, waitingColumn.width - 22)
                        text: root._browser !== ""
                              ? qsTr("Waiting for you to sign in to %1 in %2…").arg(root._name).arg(root._browser)
                              : root._address !== ""
                                ? qsTr("No web browser opened the sign-in page. Open this address in one to sign in:")
                                : qsTr("Failed to open the sign-in page: its address is no web address.")
                        textFormat: Text.PlainText
                        color: root._browser !== "" || root._address !== "" ? Theme.foreground : Theme.danger
                        font.pointSize: Theme.regularFontSize
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }
                }

                Text {
                    objectName: "oauthByHandText"
                    width: waitingColumn.width
                    visible: root._browser !== "" && root._address !== ""
                    text: qsTr("If it did not open, open this address in a browser:")
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pointSize: Theme.smallerFontSize
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }

                // A long address shows its first three lines whole, none cut through; the button
                // copies it all.
                Rectangle {
                    objectName: "oauthAddressBox"
                    width: waitingColumn.width
                    height: addressLines.height + 12
                    visible: root._address !== ""
                    radius: 6
                    color: Config.withAlpha(Theme.foreground, 0.06)
                    border.width: 1
                    border.color: Config.withAlpha(Theme.divider, Config.surfaceOpacity)

                    Item {
                        id: addressLines
                        objectName: "oauthAddressLines"

                        readonly property int shownLines: Math.min(3, Math.max(1, address.lineCount))
                        readonly property real lineHeight: address.contentHeight / Math.max(1, address.lineCount)

                        x: 6
                        y: 6
                        width: parent.width - 12
                        height: Math.ceil(shownLines * lineHeight)
                        clip: true

                        TextEdit {
                            id: address
                            objectName: "oauthAddress"

                            width: parent.width
                            text: root._address
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            // A person reaches the address through the copy button, not Tab.
                            activeFocusOnTab: false
                            activeFocusOnPress: false
                            color: Theme.foreground
                            selectionColor: Theme.textSelectionBg
                            selectedTextColor: Theme.textSelectionFg
                            font.family: Theme.monoFontFamily
                            font.pointSize: Theme.smallerFontSize
                            wrapMode: TextEdit.WrapAnywhere
                            horizontalAlignment: TextEdit.AlignHCenter
                        }
                    }
                }

                VelmButton {
                    id: copyButton
                    objectName: "oauthCopyAddress"

                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 28
                    horizontalPadding: 14
                    radius: 4
                    visible: root._address !== ""
                    text: _copied ? qsTr("Copied") : qsTr("Copy Address")
                    iconSource: Img.icon(BuiltinIcon.CopyClipboard)
                    iconSize: 14
                    variant: "secondary"
                    activeFocusOnTab: true
                    property bool _copied: false
                    onClicked: {
                        if (root.host)
                            copyButton._copied = root.host.copyAddress();
                    }
                }

                Text {
                    objectName: "oauthCancelHint"
                    width: waitingColumn.width
                    text: qsTr("Press Esc to cancel the sign-in.")
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pointSize: Theme.smallerFontSize
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }

        Column {
            id: done
            objectName: "oauthSuccess"

            anchors.centerIn: parent
            width: root._columnWidth
            spacing: 20
            visible: root._success

            Row {
                objectName: "oauthSuccessIcons"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10

                VelmImage {
                    objectName: "oauthSuccessIcon"
                    width: 40
                    height: 40
                    visible: root._hasIcon
                    source: visible ? root._iconSource : ""
                }

                VelmImage {
                    objectName: "oauthCheck"
                    width: 40
                    height: 40
                    source: Img.icon(BuiltinIcon.CheckCircle).withFillColor(Theme.toastSuccess)
                }
            }

            Text {
                objectName: "oauthSuccessTitle"
                width: done.width
                text: qsTr("You're in!")
                textFormat: Text.PlainText
                color: Theme.foreground
                font.pointSize: Theme.regularFontSize + 2
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
            }

            Text {
                objectName: "oauthSuccessText"
                width: done.width
                text: qsTr("Successfully connected to %1.\nBack to command in an instant...").arg(root._name)
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pointSize: Theme.regularFontSize
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
    }
}
