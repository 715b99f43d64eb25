import QtQuick
import QtQuick.Layouts
import Orvanta

// Quick AI inside the launcher window: the compact transcript and greeting over the host's one
// session, a header of its own in the search bar's place (back, title, open in the chat window)
// and the composer in the status bar's place. Everything shown comes from the host and its
// session; the view keeps only the focus.
LauncherView {
    id: root

    required property QuickAIViewHost host
    // The host, and the session with it, can go before the view while it is popped.
    readonly property ChatSession session: host?.session ?? null
    readonly property bool emptyTranscript: transcript.count === 0 && !(session?.streaming ?? false)
    readonly property alias transcript: transcript
    readonly property alias greeting: greeting
    readonly property alias composer: composer
    readonly property alias dropArea: dropArea
    readonly property alias attachmentPreview: attachmentPreview
    readonly property alias backButton: backButton
    readonly property alias openInWindowButton: openInWindowButton
    readonly property alias titleLabel: titleLabel

    function restoreFocus() {
        composer.forceActiveFocus();
    }

    header: headerItem
    footer: footerItem

    Component.onCompleted: composer.forceActiveFocus()

    AttachmentPreview {
        id: attachmentPreview
    }

    ChatTranscript {
        id: transcript

        anchors.fill: parent
        session: root.session
        typingTarget: composer.inputItem
        topInset: root.topInset
        bottomInset: root.bottomInset
        bottomPadding: Math.max(0, 8 - root.appearance.contentBottomInset)
        onPreviewRequested: content => attachmentPreview.show(content)
    }

    ChatGreeting {
        id: greeting

        anchors.centerIn: parent
        anchors.verticalCenterOffset: -footerItem.height / 2
        width: Math.min(440, root.width - 64)
        compact: true
        session: root.session
        // Hidden while the host is still finding the last conversation and while it loads.
        visible: !!root.session && transcript.count === 0 && !root.session.streaming && !root.host.opening
                 && !root.session.loading
    }

    AttachmentDropArea {
        id: dropArea

        z: 1
        anchors.fill: parent
        attachmentModel: root.session?.attachments ?? null
        enabled: !!root.session && !root.session.streaming
    }

    Item {
        id: headerItem

        implicitHeight: root.appearance.searchBarHeight
        height: implicitHeight

        RowLayout {
            anchors.fill: parent
            spacing: 12

            VelmImage {
                id: backButton

                objectName: "quickAIBack"
                Layout.leftMargin: 16
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                Layout.alignment: Qt.AlignVCenter
                source: Img.icon(BuiltinIcon.ChevronLeft).withFillColor(Theme.textMuted)
                opacity: backHover.hovered ? 0.6 : 1.0

                HoverHandler {
                    id: backHover

                    cursorShape: Qt.PointingHandCursor
                }

                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    onTapped: Launcher.leaving.goBack()
                }
            }

            Text {
                id: titleLabel

                Layout.fillWidth: true
                Layout.rightMargin: 16
                Layout.alignment: Qt.AlignVCenter
                text: Launcher.navigationTitle
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pointSize: Theme.regularFontSize
                font.bold: true
                elide: Text.ElideRight
            }

            VelmButton {
                id: openInWindowButton

                Layout.rightMargin: 12
                Layout.alignment: Qt.AlignVCenter
                iconSource: Img.icon(BuiltinIcon.ArrowsExpand).withFillColor(Theme.textMuted)
                accessibleName: qsTr("Open in AI Chat")
                activeFocusOnTab: true
                onClicked: root.host.openInWindow()

                VelmToolTip {
                    text: openInWindowButton.accessibleName
                    delay: 600
                    visible: openInWindowButton.hovered
                }
            }
        }
    }

    Item {
        id: footerItem

        implicitHeight: composer.height + 10
        height: implicitHeight

        ChatSessionComposer {
            id: composer

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            session: root.session
            // Three full stops here, unlike the chat window's composer.
            placeholder: root.emptyTranscript ? qsTr("Ask anything...") : qsTr("Ask a follow-up...")
            onMessageSent: transcript.followLatest()
            onPreviewRequested: content => attachmentPreview.show(content)
            onActiveFocusChanged: {
                if (activeFocus)
                    transcript.selection.clearSelection();
            }
        }
    }
}
