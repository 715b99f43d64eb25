pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Orvanta

// The AI chat window: the conversation sidebar, a header band with the title editor, the pane of
// the current conversation and an error banner. Its whole state is Chat's (the session, loading,
// the latest error); it keeps only the sidebar's visibility, the title edit and the conversation
// named in the delete dialog. A platform form derives from it and sets the window chrome.
Window {
    id: root

    property bool nativeChrome: false
    property bool translucentSidebar: nativeChrome || Platform.supports("windowMaterial")
    property bool sidebarVisible: true
    property real titlebarRightInset: 0
    readonly property int sidebarWidth: sidebarVisible ? 240 : 0
    readonly property list<Item> titlebarControls: [sidebar.titlebarControls, showSidebarButton, titleEditor,
                                                   newChatButton, moreButton]
    property real headerHeight: 44
    property bool frostedHeader: true
    readonly property real contentPadding: Math.max(24, (width - sidebarWidth - 720) / 2)

    readonly property alias sidebar: sidebar
    readonly property alias toolbar: toolbar
    readonly property alias headerBackdrop: headerBackdrop
    readonly property alias headerMouseArea: headerMouseArea
    readonly property alias showSidebarButton: showSidebarButton
    readonly property alias titleEditor: titleEditor
    readonly property alias newChatButton: newChatButton
    readonly property alias moreButton: moreButton
    readonly property alias conversationMenu: conversationMenu
    readonly property alias conversation: conversation
    readonly property alias errorBanner: errorBanner
    readonly property alias deleteDialog: deleteDialog

    // The composer has the keyboard once the window does, where nothing of it has: the pane may
    // have been loading (and so disabled) when its composer asked for the focus, and a key typed
    // as the window shows then went to the first control of the window instead.
    function focusComposerIfNothingHasIt() {
        if (active && conversation.item && conversation.enabled && (!activeFocusItem || activeFocusItem === contentItem))
            conversation.item.focusComposer();
    }

    onActiveChanged: focusComposerIfNothingHasIt()

    function confirmDelete(id, title) {
        deleteDialog.conversationId = id;
        deleteDialog.conversationTitle = title;
        deleteDialog.open();
    }

    function _openFind() {
        if (conversation.item)
            conversation.item.openFind();
    }

    width: 1120
    height: 780
    minimumWidth: 720
    minimumHeight: 520
    color: "transparent"
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowCloseButtonHint | Qt.WindowMinimizeButtonHint
           | Qt.WindowMaximizeButtonHint
    title: Chat.session && Chat.session.conversationId !== ""
           ? qsTr("%1 — Orvanta").arg(Chat.session.title) : qsTr("AI Chat — Orvanta")
    WindowMaterial.enabled: Platform.supports("windowMaterial")

    Connections {
        target: Chat

        function onSessionChanged() {
            // The edit belongs to the conversation it began on; commit it before the pane goes.
            titleEditor.finishEditing();
            conversation.loadSession();
        }

        function onFocusRequested() {
            if (conversation.item)
                conversation.item.focusComposer();
        }
    }

    Shortcut {
        sequences: [StandardKey.Close]
        onActivated: root.close()
    }

    Shortcut {
        sequences: [StandardKey.New]
        onActivated: Chat.newChat()
    }

    Shortcut {
        sequences: [StandardKey.Find]
        onActivated: root._openFind()
    }

    Shortcut {
        sequence: "Ctrl+Shift+F"
        onActivated: Chat.searchConversations(sidebar.searchButton)
    }

    Rectangle {
        objectName: "lowerBackground"
        anchors.fill: parent
        anchors.topMargin: root.headerHeight
        color: root.translucentSidebar ? "transparent" : Theme.background
    }

    Rectangle {
        objectName: "headerBackground"
        width: root.width - root.titlebarRightInset
        height: root.headerHeight
        color: root.translucentSidebar ? "transparent" : Theme.background
    }

    Rectangle {
        objectName: "sidebarBackground"
        width: root.sidebarWidth
        height: root.height
        visible: root.sidebarVisible
        color: root.translucentSidebar ? Config.withAlpha(Theme.background, Qt.platform.os === "linux" ? 0.96 : 0.72)
                                       : Config.withAlpha(Theme.foreground, 0.025)
    }

    ChatSidebar {
        id: sidebar

        width: root.sidebarWidth
        height: root.height
        visible: root.sidebarVisible
        nativeChrome: root.nativeChrome
        headerHeight: root.headerHeight
        onHideRequested: root.sidebarVisible = false
        onMoveRequested: root.startSystemMove()
        onDeleteRequested: (conversationId, title) => root.confirmDelete(conversationId, title)
        // Escape that nothing in the sidebar took closes the window, as Settings does.
        Keys.onEscapePressed: root.close()
    }

    Item {
        id: contentArea

        objectName: "contentArea"
        x: root.sidebarWidth
        width: root.width - x
        height: root.height
        // Escape that the find bar, the title editor or a waiting tool call did not take.
        Keys.onEscapePressed: root.close()

        Rectangle {
            objectName: "contentBackground"
            anchors.fill: parent
            anchors.topMargin: root.titlebarRightInset > 0 ? root.headerHeight : 0
            color: Theme.background
        }

        Item {
            id: toolbar

            z: 1
            width: parent.width
            height: root.headerHeight

            BackdropSurface {
                id: headerBackdrop

                anchors.fill: parent
                anchors.rightMargin: root.titlebarRightInset
                sourceItem: root.frostedHeader && conversation.item ? conversation.item.backdrop : null
                color: Qt.tint(Theme.background, Config.withAlpha(Theme.foreground, 0.025))
            }

            Rectangle {
                objectName: "headerDivider"
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Config.withAlpha(Theme.foreground, 0.05)
            }

            // Presses on empty header space go nowhere; wheel turns pass on to the pane beneath.
            MouseArea {
                id: headerMouseArea

                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
            }

            DragHandler {
                target: null
                enabled: root.nativeChrome && !titleEditor.editing
                grabPermissions: PointerHandler.CanTakeOverFromHandlersOfSameType
                                 | PointerHandler.CanTakeOverFromHandlersOfDifferentType
                onActiveChanged: {
                    if (active)
                        root.startSystemMove();
                }
            }

            RowLayout {
                objectName: "headerRow"
                anchors.fill: parent
                anchors.leftMargin: root.nativeChrome && !root.sidebarVisible ? 84 : 16
                anchors.rightMargin: 16 + root.titlebarRightInset
                spacing: 8

                VelmButton {
                    id: showSidebarButton

                    implicitHeight: 28
                    visible: !root.sidebarVisible
                    iconSource: Img.icon(BuiltinIcon.AppWindowSidebarLeft).withFillColor(Theme.textMuted)
                    accessibleName: qsTr("Show sidebar")
                    activeFocusOnTab: true
                    onClicked: root.sidebarVisible = true

                    VelmToolTip {
                        text: showSidebarButton.accessibleName
                        delay: 600
                        visible: showSidebarButton.hovered
                    }
                }

                InlineEditableText {
                    id: titleEditor

                    property string editedConversationId: ""

                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    implicitHeight: 28
                    text: Chat.session ? Chat.session.title : qsTr("New chat")
                    accessibleName: qsTr("Conversation title")
                    readOnly: !Chat.session || Chat.session.conversationId === ""
                    horizontalAlignment: Text.AlignLeft
                    horizontalPadding: 8
                    font.family: Theme.fontFamily
                    font.pointSize: Theme.regularFontSize
                    font.weight: Font.Medium
                    onEditingChanged: {
                        if (editing)
                            editedConversationId = Chat.session ? Chat.session.conversationId : "";
                    }
                    onCommitted: value => Chat.renameConversation(editedConversationId, value)
                }

                Item {
                    Layout.fillWidth: true
                }

                VelmButton {
                    id: newChatButton

                    implicitHeight: 28
                    visible: !root.sidebarVisible
                    iconSource: Img.icon(BuiltinIcon.Plus).withFillColor(Theme.textMuted)
                    accessibleName: qsTr("New chat")
                    activeFocusOnTab: true
                    onClicked: Chat.newChat()

                    VelmToolTip {
                        text: newChatButton.accessibleName
                        delay: 600
                        visible: newChatButton.hovered
                    }
                }

                VelmButton {
                    id: moreButton

                    implicitHeight: 28
                    visible: !!Chat.session && Chat.session.conversationId !== ""
                    iconSource: Img.icon(BuiltinIcon.Ellipsis).withFillColor(Theme.textMuted)
                    accessibleName: qsTr("Conversation actions")
                    activeFocusOnTab: true
                    // Its right edge at the button's, the window's: it opens into the window, not past its edge.
                    onClicked: conversationMenu.popup(moreButton, moreButton.width - conversationMenu.width, moreButton.height)

                    VelmToolTip {
                        text: moreButton.accessibleName
                        delay: 600
                        visible: moreButton.hovered
                    }

                    // Its items act once it has closed, so the keyboard it hands back to the
                    // button does not leave the find bar, editor or dialog they open.
                    VelmMenu {
                        id: conversationMenu

                        VelmMenuItem {
                            text: qsTr("Find in conversation…")
                            onTriggered: conversationMenu.afterClose(root._openFind)
                        }

                        VelmMenuItem {
                            text: qsTr("Rename…")
                            onTriggered: conversationMenu.afterClose(() => titleEditor.startEditing())
                        }

                        VelmMenuItem {
                            text: qsTr("Delete…")
                            onTriggered: conversationMenu.afterClose(() => {
                                if (Chat.session)
                                    root.confirmDelete(Chat.session.conversationId, Chat.session.title);
                            })
                        }
                    }
                }
            }
        }

        Loader {
            id: conversation

            property ChatSession loadedSession: null

            // A pane is never reused for another session: it is built anew for each.
            function loadSession() {
                active = false;
                loadedSession = Chat.session;
                active = true;
            }

            anchors.top: toolbar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: root.titlebarRightInset > 0
            enabled: !Chat.loading
            active: false
            sourceComponent: ChatConversation {
                session: conversation.loadedSession
                horizontalPadding: root.contentPadding
                topInset: root.headerHeight
            }
            Component.onCompleted: loadSession()
            onLoaded: root.focusComposerIfNothingHasIt()
            onEnabledChanged: root.focusComposerIfNothingHasIt()
        }

        Rectangle {
            id: errorBanner

            objectName: "errorBanner"
            anchors.top: toolbar.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(contentArea.width - 48, 560)
            height: errorRow.implicitHeight + 20
            visible: Chat.error !== ""
            radius: 10
            color: Qt.tint(Theme.background, Config.withAlpha(Theme.danger, 0.10))
            border.width: 1
            border.color: Config.withAlpha(Theme.danger, 0.2)

            RowLayout {
                id: errorRow

                anchors.fill: parent
                anchors.margins: 10

                Text {
                    objectName: "errorText"
                    Layout.fillWidth: true
                    text: Chat.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pointSize: Theme.smallerFontSize
                }

                VelmButton {
                    objectName: "dismissButton"
                    text: qsTr("Dismiss")
                    onClicked: Chat.clearError()
                }
            }
        }
    }

    Rectangle {
        objectName: "sidebarDivider"
        x: root.sidebarWidth
        width: 1
        height: root.height
        visible: root.sidebarVisible
        color: Config.withAlpha(Theme.foreground, 0.04)
    }

    VelmModal {
        id: deleteDialog

        property string conversationId: ""
        property string conversationTitle: ""
        readonly property alias cancelButton: cancelDelete
        readonly property alias messageText: messageText

        parent: Overlay.overlay
        width: Math.min((parent ? parent.width : root.width) - 40, 420)
        padding: 24
        onOpened: cancelDelete.forceActiveFocus()

        ColumnLayout {
            width: parent.width
            spacing: 16

            Text {
                Layout.fillWidth: true
                text: qsTr("Delete conversation?")
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pointSize: Theme.regularFontSize + 2
                font.weight: Font.DemiBold
            }

            Text {
                id: messageText

                Layout.fillWidth: true
                text: qsTr("“%1” and its attachments will be permanently deleted.").arg(deleteDialog.conversationTitle)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pointSize: Theme.regularFontSize
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8

                VelmButton {
                    id: cancelDelete

                    text: qsTr("Cancel")
                    activeFocusOnTab: true
                    onClicked: deleteDialog.close()
                }

                VelmButton {
                    objectName: "confirmDeleteButton"
                    text: qsTr("Delete")
                    activeFocusOnTab: true
                    foreground: Theme.danger
                    variant: "tinted"
                    onClicked: {
                        Chat.deleteConversation(deleteDialog.conversationId);
                        deleteDialog.close();
                    }
                }
            }
        }
    }
}
