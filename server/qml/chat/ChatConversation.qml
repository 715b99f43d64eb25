pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The pane of one conversation in the chat window: the transcript, a find bar over it, the
// greeting while nothing has been said, and the composer floating in a dock at the bottom (or
// centred under the greeting while the conversation is empty). One pane shows one session for
// its whole life; the window builds a new pane for another session.
Item {
    id: root

    required property ChatSession session
    required property real horizontalPadding
    property real topInset: 0
    readonly property Item backdrop: transcript.backdrop
    readonly property real messageFontSize: Theme.regularFontSize + 1
    readonly property bool emptyConversation: transcript.count === 0
    readonly property alias transcript: transcript
    readonly property alias findBar: findBar
    readonly property alias greeting: greeting
    readonly property alias setupNotice: setupNotice
    readonly property alias setupButton: setupButton
    readonly property alias composerArea: composerArea
    readonly property alias composer: composer
    readonly property alias dropArea: dropArea
    readonly property alias attachmentPreview: attachmentPreview

    function focusComposer() {
        composer.forceActiveFocus();
    }

    function openFind() {
        findBar.open();
    }

    // Escape closes a shown find bar before any shortcut bound to it fires; otherwise it goes on.
    Keys.onShortcutOverride: event => {
        event.accepted = findBar.visible && event.key === Qt.Key_Escape;
    }
    Keys.onPressed: event => {
        event.accepted = event.key === Qt.Key_Escape && findBar.visible;
        if (event.accepted)
            findBar.close();
    }

    Component.onCompleted: composer.forceActiveFocus()

    AttachmentPreview {
        id: attachmentPreview
    }

    ChatTranscript {
        id: transcript

        anchors.fill: parent
        session: root.session
        compact: false
        fontSize: root.messageFontSize
        lineHeight: 1.3
        horizontalPadding: root.horizontalPadding
        typingTarget: composer.inputItem
        bottomPadding: 8
        topInset: root.topInset
        bottomInset: root.emptyConversation ? 0 : composerArea.height
        topOverlayHeight: findBar.visible ? findBar.height + 12 : 0
        onPreviewRequested: content => attachmentPreview.show(content)
    }

    Connections {
        target: transcript.selection ? transcript.selection.search : null

        function onRevealRequested(row, part, position, length) {
            transcript.revealPosition(row, part, position, length);
        }
    }

    DocumentFindBar {
        id: findBar

        anchors.top: parent.top
        anchors.topMargin: 6
        anchors.right: parent.right
        anchors.rightMargin: Math.max(12, root.horizontalPadding)
        width: Math.min(implicitWidth, root.width - 24)
        height: implicitHeight
        search: transcript.selection.search
        placeholder: qsTr("Find in conversation…")
        onClosed: composer.forceActiveFocus()
    }

    ChatGreeting {
        id: greeting

        anchors.horizontalCenter: parent.horizontalCenter
        y: composerArea.y - 28 - height
        width: Math.min(440, root.width - 64)
        session: root.session
        visible: root.emptyConversation

        Text {
            id: setupNotice

            width: greeting.width
            visible: root.session.modelSelectorItems.length === 0
            text: qsTr("Add an AI provider to start a conversation.")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            lineHeight: 1.3
            lineHeightMode: Text.ProportionalHeight
        }

        VelmButton {
            id: setupButton

            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.session.modelSelectorItems.length === 0
            text: qsTr("Set up AI")
            variant: "secondary"
            onClicked: Chat.openSettings()
        }
    }

    Item {
        id: composerArea

        width: root.width
        height: composer.height + 28
        // Docked at the bottom once there is a conversation; before that the greeting, the gap
        // and the composer are centred together, the greeting never closer than 12 to the top.
        y: root.emptyConversation
           ? Math.max(greeting.implicitHeight + 40, (root.height - height + greeting.implicitHeight + 28) / 2)
           : root.height - height

        // The transcript fades out above the composer and is hidden from its top down: text
        // scrolled under it never shows beside or below it.
        Rectangle {
            id: composerFade
            objectName: "composerFade"

            readonly property real fadeHeight: 32
            readonly property real solidFrom: fadeHeight / Math.max(1, height)

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height - composer.y + fadeHeight
            visible: !root.emptyConversation
            gradient: Gradient {
                GradientStop { position: 0; color: Config.withAlpha(Theme.background, 0) }
                GradientStop { position: composerFade.solidFrom * 0.5; color: Config.withAlpha(Theme.background, 0.55) }
                GradientStop { position: composerFade.solidFrom; color: Theme.background }
                GradientStop { position: 1; color: Theme.background }
            }
        }

        ChatSessionComposer {
            id: composer

            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            width: parent.width - 2 * root.horizontalPadding
            compact: false
            floating: true
            font.family: Theme.fontFamily
            font.pointSize: root.messageFontSize
            session: root.session
            placeholder: root.emptyConversation ? qsTr("Ask anything…") : qsTr("Ask a follow-up…")
            onMessageSent: transcript.followLatest()
            onPreviewRequested: content => attachmentPreview.show(content)
            onActiveFocusChanged: {
                if (activeFocus)
                    transcript.selection.clearSelection();
            }
        }
    }

    AttachmentDropArea {
        id: dropArea

        anchors.fill: parent
        attachmentModel: root.session.attachments
        enabled: !root.session.streaming
    }
}
