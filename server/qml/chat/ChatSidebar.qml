pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The left column of the chat window: the stored conversations grouped by the age of their last
// update, with rename and delete on each row. It keeps no data: rows come from Chat.conversations
// and every action is a call on Chat. The window paints its background and divider.
//
// The current row (focus border, Return) and the selected row (the shown session) differ: a tap
// moves the current row at once, the selection only once the conversation has become the session.
Item {
    id: root

    property bool nativeChrome: false
    required property real headerHeight
    readonly property Item titlebarControls: buttons
    property alias searchButton: searchButton
    readonly property string activeConversationId: Chat.session ? Chat.session.conversationId : ""
    readonly property alias list: list
    readonly property alias hideButton: hideButton
    readonly property alias newChatButton: newChatButton
    readonly property alias settingsButton: settingsButton
    readonly property alias emptyText: emptyText
    readonly property alias unavailableText: unavailableText
    readonly property alias rowMenu: rowMenu
    property bool _revealScheduled: false

    signal hideRequested()
    signal moveRequested()
    signal deleteRequested(string conversationId, string title)

    function revealConversation() {
        if (!root.visible)
            return;
        list.forceLayout();
        const index = Chat.conversations.indexOf(root.activeConversationId);
        list.currentIndex = index;
        if (index >= 0) {
            list.cancelFlick();
            list.positionViewAtIndex(index, ListView.Contain);
        }
    }

    // Any number of requests before the next return to the event loop reveal once.
    function _scheduleReveal() {
        if (_revealScheduled)
            return;
        _revealScheduled = true;
        Qt.callLater(root._runReveal);
    }

    function _runReveal() {
        _revealScheduled = false;
        revealConversation();
    }

    onActiveConversationIdChanged: _scheduleReveal()
    onVisibleChanged: {
        if (visible)
            _scheduleReveal();
    }
    Component.onCompleted: _scheduleReveal()

    Connections {
        target: Chat

        function onFocusRequested() {
            root._scheduleReveal();
        }
    }

    Connections {
        target: Chat.conversations

        function onModelReset() {
            root._scheduleReveal();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 12
        spacing: 8

        RowLayout {
            id: headerRow

            Layout.fillWidth: true
            Layout.preferredHeight: root.headerHeight
            spacing: 4

            DragHandler {
                target: null
                enabled: root.nativeChrome
                grabPermissions: PointerHandler.CanTakeOverFromHandlersOfSameType
                                 | PointerHandler.CanTakeOverFromHandlersOfDifferentType
                onActiveChanged: {
                    if (active)
                        root.moveRequested();
                }
            }

            Item {
                Layout.fillWidth: true
            }

            Row {
                id: buttons

                spacing: 4

                VelmButton {
                    id: hideButton

                    implicitHeight: 28
                    iconSource: Img.icon(BuiltinIcon.AppWindowSidebarLeft).withFillColor(Theme.textMuted)
                    accessibleName: qsTr("Hide sidebar")
                    activeFocusOnTab: true
                    onClicked: root.hideRequested()

                    VelmToolTip {
                        text: hideButton.accessibleName
                        delay: 600
                        visible: hideButton.hovered
                    }
                }

                VelmButton {
                    id: searchButton

                    implicitHeight: 28
                    iconSource: Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.textMuted)
                    accessibleName: qsTr("Search conversations")
                    activeFocusOnTab: true
                    onClicked: Chat.searchConversations(searchButton)

                    VelmToolTip {
                        text: searchButton.accessibleName
                        delay: 600
                        visible: searchButton.hovered
                    }
                }

                VelmButton {
                    id: newChatButton

                    implicitHeight: 28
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
            }
        }

        // The stored conversations cannot be read now: why, and that what is asked meanwhile is
        // kept. The rows listed before stay below it.
        Text {
            id: unavailableText

            objectName: "conversationsUnavailable"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            visible: Chat.conversations.unavailable !== ""
            text: qsTr("Failed to open your conversations: %1. What you ask now is kept and saved once they open.")
                .arg(Chat.conversations.unavailable)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.danger
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
        }

        ListView {
            id: list

            objectName: "conversationList"
            readonly property bool overflowing: contentHeight > height
            readonly property real topFade: Math.min(12, Math.max(0, contentY - originY))
            readonly property real bottomFade: Math.min(12, Math.max(0, originY + contentHeight - contentY - height))

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: Chat.conversations
            currentIndex: -1
            reuseItems: true
            cacheBuffer: 128
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightMoveDuration: 0

            layer.enabled: overflowing
            layer.effect: ScrollFade {
                topFade: list.topFade
                bottomFade: list.bottomFade
            }

            ScrollBar.vertical: VelmScrollBar {}

            Keys.onReturnPressed: event => {
                if (list.currentIndex >= 0)
                    Chat.openConversation(Chat.conversations.idAt(list.currentIndex));
                event.accepted = list.currentIndex >= 0;
            }
            Keys.onEnterPressed: event => {
                if (list.currentIndex >= 0)
                    Chat.openConversation(Chat.conversations.idAt(list.currentIndex));
                event.accepted = list.currentIndex >= 0;
            }

            section.property: "dateGroup"
            section.delegate: Item {
                id: sectionHeader

                required property string section

                objectName: "sectionHeader"

                width: list.width
                // The first group sits at the top; later ones get 16 more above their label.
                height: y <= list.originY ? 26 : 42

                Text {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.bottomMargin: 6
                    text: sectionHeader.section
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pointSize: Theme.smallerFontSize
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
            }

            delegate: Rectangle {
                id: row

                required property int index
                required property string conversationId
                required property string title
                readonly property bool selected: Chat.session !== null && Chat.session.conversationId === conversationId
                property bool pooled: false
                readonly property alias titleEditor: titleEditor
                readonly property bool _editing: titleEditor.editing

                objectName: "conversationRow"
                width: list.width
                height: 34
                radius: 8
                color: selected ? Config.withAlpha(Theme.foreground, 0.08)
                       : hover.hovered ? Config.withAlpha(Theme.foreground, 0.04) : "transparent"
                border.width: ListView.isCurrentItem && list.activeFocus ? 1 : 0
                border.color: Theme.inputBorderFocus

                ListView.onPooled: {
                    pooled = true;
                    // A row scrolled away drops its edit.
                    titleEditor.cancelEditing();
                }
                ListView.onReused: pooled = false

                Accessible.role: Accessible.ListItem
                Accessible.name: title
                Accessible.selected: selected
                Accessible.ignored: pooled || _editing
                Accessible.onPressAction: Chat.openConversation(row.conversationId)

                HoverHandler {
                    id: hover
                    enabled: !row.pooled && !row._editing
                }

                TapHandler {
                    enabled: !row.pooled && !row._editing
                    onTapped: {
                        list.currentIndex = row.index;
                        Chat.openConversation(row.conversationId);
                    }
                }

                TapHandler {
                    enabled: !row.pooled && !row._editing
                    acceptedButtons: Qt.RightButton
                    onTapped: rowMenu.openFor(row)
                }

                InlineEditableText {
                    id: titleEditor

                    anchors.fill: parent
                    text: row.title
                    accessibleName: qsTr("Conversation title")
                    horizontalAlignment: Text.AlignLeft
                    horizontalPadding: 10
                    clickToEdit: false
                    foreground: row.selected ? Theme.foreground : Config.withAlpha(Theme.foreground, 0.78)
                    font.family: Theme.fontFamily
                    font.pointSize: Theme.regularFontSize
                    font.weight: row.selected ? Font.Medium : Font.Normal
                    onCommitted: value => Chat.renameConversation(row.conversationId, value)
                }
            }

            Text {
                id: emptyText

                x: 12
                y: 28
                width: list.width - 24
                // While they cannot be read, no word says there are none.
                visible: list.count === 0 && Chat.conversations.unavailable === ""
                text: qsTr("Your conversations will appear here.")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pointSize: Theme.smallerFontSize
            }
        }

        VelmButton {
            id: settingsButton

            Layout.alignment: Qt.AlignLeft
            implicitHeight: 28
            iconSource: Img.icon(BuiltinIcon.Cog).withFillColor(Theme.textMuted)
            accessibleName: qsTr("AI settings")
            activeFocusOnTab: true
            onClicked: Chat.openSettings()

            VelmToolTip {
                text: settingsButton.accessibleName
                delay: 600
                visible: settingsButton.hovered
            }
        }
    }

    // One menu serves every row; it remembers the row it was opened on. Its items act once it has
    // closed, so the keyboard it hands back does not leave the editor or dialog they open.
    VelmMenu {
        id: rowMenu

        property var row: null

        function openFor(target) {
            row = target;
            popup();
        }

        function _forRow(action) {
            const target = row;
            afterClose(() => {
                if (target)
                    action(target);
            });
        }

        VelmMenuItem {
            text: qsTr("Rename…")
            onTriggered: rowMenu._forRow(target => target.titleEditor.startEditing())
        }

        VelmMenuItem {
            text: qsTr("Delete…")
            onTriggered: rowMenu._forRow(target => root.deleteRequested(target.conversationId, target.title))
        }
    }
}
