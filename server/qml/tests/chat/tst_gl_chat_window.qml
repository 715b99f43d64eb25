import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// The chat window as "AI Chat" opens it: the real controller loads the Windows form into its own
// engine over a real conversation store, and the test reads the window and its "Chat". The
// header and title, the content padding, the error banner, the hidden sidebar, the delete
// dialog, renames while switching, a wheel over the header, Escape; the sidebar's empty state, date
// groups, fade and rows. Pictures: artefacts/qml/chat_window_dark.png, chat_window_light.png and
// chat_window_empty.png.
TestCase {
    id: testCase

    name: "ChatWindow"
    when: windowShown

    property var w: null
    property var chat: null

    function openWindow() {
        w = chatWindows.open();
        verify(w, "the chat window loaded");
        chat = chatWindows.chat();
        verify(chat);
        tryVerify(() => w.visible && w.conversation.item !== null, 5000);
        tryVerify(() => w.active, 5000);
        return w;
    }

    function pane() {
        return w.conversation.item;
    }

    function list() {
        return w.sidebar.list;
    }

    function key(k, modifiers) {
        chatWindows.key(w, k, modifiers ?? 0);
    }

    function byY(kids, name) {
        const found = [];
        for (let i = 0; i < kids.length; ++i)
            if (kids[i].objectName === name && kids[i].visible && !kids[i].pooled)
                found.push(kids[i]);
        found.sort((a, b) => a.y - b.y);
        return found;
    }

    function rows() {
        list().forceLayout();
        return byY(list().contentItem.children, "conversationRow");
    }

    function sections() {
        list().forceLayout();
        return byY(list().contentItem.children, "sectionHeader");
    }

    function showing(id) {
        tryVerify(() => chat.session && chat.session.conversationId === id && !chat.loading, 5000);
        tryVerify(() => pane() && pane().session === chat.session);
    }

    function ask(session, text) {
        wait(0);
        const streams = chatFixture.streamCount();
        verify(session.send(text));
        tryVerify(() => chatFixture.streamCount() > streams, 5000);
        wait(0);
        return chatFixture.streamCount();
    }

    function lines(count, word) {
        let text = "";
        for (let i = 0; i < count; ++i)
            text += (word ?? "Line") + " " + i + " of an answer long enough to scroll behind the header.\n\n";
        return text;
    }

    function init() {
        chatWindows.clearConversations();
    }

    function cleanup() {
        chatWindows.close();
        w = null;
        chat = null;
        chatFixture.restoreModels();
        verify(pixels.setTheme("orvanta-dark"));
    }

    function byAccessibleName(item, name) {
        if (item.accessibleName === name)
            return item;
        for (const child of item.children) {
            const found = byAccessibleName(child, name);
            if (found)
                return found;
        }
        return null;
    }

    // The sidebar's buttons explain themselves in tool tips shown whole, at the window's smallest
    // size as at its first (artefacts/qml/chat_sidebar_tooltip_<width>.png).
    function test_sidebarToolTipsAreWhole_data() {
        return [
            { tag: "search, first size", name: "Search conversations" },
            { tag: "search, smallest size", name: "Search conversations", size: [720, 520] },
            // A manager that ignores the minimum size: the tip wraps within the window.
            { tag: "search, narrower than its tip", name: "Search conversations", size: [200, 400] },
            { tag: "new chat", name: "New chat" },
            { tag: "hide sidebar", name: "Hide sidebar" },
        ];
    }

    function test_sidebarToolTipsAreWhole(data) {
        openWindow();
        if (data.size) {
            w.width = data.size[0];
            w.height = data.size[1];
            tryCompare(w.contentItem, "width", data.size[0]);
        }
        const button = byAccessibleName(w.sidebar, data.name);
        verify(button, data.name);
        let tip = null;
        for (const child of button.data)
            if (child instanceof ToolTip)
                tip = child;
        verify(tip);
        mouseMove(button, button.width / 2, button.height / 2);
        mouseMove(button, button.width / 2 + 1, button.height / 2);
        tryVerify(() => tip.opened, 5000);
        const text = tip.contentItem;
        compare(text.text, data.name);
        verify(!text.truncated);
        // All its lines are inside the tip, and the tip inside the window.
        verify(text.contentWidth <= text.width + 0.5, "the text is " + text.contentWidth + " wide in " + text.width);
        verify(text.contentHeight <= text.height + 0.5, "the text is " + text.contentHeight + " high in " + text.height);
        const left = tip.contentItem.mapToItem(w.contentItem, 0, 0).x;
        verify(left >= 0 && left + text.width <= w.width, "the tip lies inside the window");
        pixels.frame(w.contentItem);
        verify(pixels.grab(w.contentItem, "chat_sidebar_tooltip_" + data.name.split(" ")[0].toLowerCase() + "_" + w.width));
        mouseMove(w.contentItem, w.width - 10, w.height - 10);
    }

    Component {
        id: narrowWindowComponent
        Window {
            property alias button: tipButton
            property alias tip: narrowTip
            width: 110
            height: 200
            visible: true
            color: Theme.background

            VelmButton {
                id: tipButton
                x: 40
                y: 20
                implicitHeight: 28
                iconSource: Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.textMuted)
                accessibleName: qsTr("Search conversations")

                VelmToolTip {
                    id: narrowTip
                    text: tipButton.accessibleName
                    visible: tipButton.hovered
                }
            }
        }
    }

    // A window narrower than a tool tip's text keeps the tip inside it: the text wraps there
    // rather than being cut (artefacts/qml/tooltip_in_a_narrow_window.png).
    function test_aToolTipWrapsInANarrowWindow() {
        const nw = createTemporaryObject(narrowWindowComponent, testCase);
        tryVerify(() => nw.visible && nw.button.width > 0);
        mouseMove(nw.button, 5, 5);
        mouseMove(nw.button, 6, 6);
        tryVerify(() => nw.tip.opened, 5000);
        const text = nw.tip.contentItem;
        pixels.frame(nw.contentItem);
        verify(pixels.grab(nw.contentItem, "tooltip_in_a_narrow_window"));
        verify(text.lineCount > 1, "the tip wraps");
        verify(text.contentWidth <= text.width + 0.5, "the text is " + text.contentWidth + " wide in " + text.width);
        verify(text.contentHeight <= text.height + 0.5);
        pixels.frame(nw.contentItem);
        verify(pixels.grab(nw.contentItem, "tooltip_in_a_narrow_window"));
    }

    function test_freshChat() {
        openWindow();
        compare(w.title, "AI Chat — Orvanta");
        compare(w.titleEditor.text, "New chat");
        verify(w.titleEditor.readOnly);
        verify(!w.moreButton.visible);
        compare(w.width, 1120);
        compare(w.height, 780);
        compare(w.minimumWidth, 720);
        compare(w.minimumHeight, 520);
        compare(w.sidebarWidth, 240);
        // A click on the title of an unsaved chat starts no edit.
        mouseClick(w.titleEditor);
        verify(!w.titleEditor.editing);

        // New keeps the untouched chat and only brings the focus back to the composer.
        const session = chat.session;
        const first = pane();
        list().forceActiveFocus();
        verify(!pane().composer.activeFocus);
        key(Qt.Key_N, Qt.ControlModifier);
        compare(chat.session, session);
        compare(pane(), first);
        tryVerify(() => pane().composer.activeFocus);
    }

    function test_savedTitleFollowsRenames() {
        verify(chatWindows.save("trip", "Trip plans"));
        openWindow();
        // A new window restores the newest stored conversation.
        showing("trip");
        tryCompare(w, "title", "Trip plans — Orvanta");
        verify(!w.titleEditor.readOnly);
        verify(w.moreButton.visible);

        mouseClick(w.titleEditor);
        verify(w.titleEditor.editing);
        const editor = findChild(w.titleEditor, "editor");
        verify(editor);
        tryVerify(() => editor.activeFocus, 5000);
        editor.text = "Rome  in   May";
        key(Qt.Key_Return);
        tryVerify(() => !w.titleEditor.editing, 5000);
        tryCompare(w, "title", "Rome in May — Orvanta", 5000);
        compare(chatWindows.storedTitle("trip"), "Rome in May");

        // A rename from elsewhere is followed too.
        chat.renameConversation("trip", "Lisbon");
        tryCompare(w, "title", "Lisbon — Orvanta", 5000);
        compare(w.titleEditor.text, "Lisbon");
    }

    function test_contentPadding_data() {
        return [
            { tag: "1120 with the sidebar", width: 1120, sidebar: true, padding: 80 },
            { tag: "1120 without the sidebar", width: 1120, sidebar: false, padding: 200 },
            { tag: "900 with the sidebar", width: 900, sidebar: true, padding: 24 },
        ];
    }

    function test_contentPadding(data) {
        openWindow();
        w.sidebarVisible = data.sidebar;
        w.width = data.width;
        // The window's bindings see the new width once the system has resized it.
        tryCompare(w, "contentPadding", data.padding);
        compare(pane().horizontalPadding, data.padding);
        compare(findChild(w.contentItem, "contentArea").x, data.sidebar ? 240 : 0);
    }

    function test_errorBannerWidth() {
        openWindow();
        w.width = 720;
        tryCompare(findChild(w.contentItem, "contentArea"), "width", 480);
        // A conversation that cannot be loaded reports through the banner.
        chat.openConversation("not-stored");
        tryVerify(() => chat.error !== "", 5000);
        verify(w.errorBanner.visible);
        compare(findChild(w.errorBanner, "errorText").text, chat.error);
        compare(findChild(w.contentItem, "contentArea").width, 480);
        compare(w.contentPadding, 24);
        compare(w.errorBanner.width, 432);
        compare(w.errorBanner.y, 44);
        w.width = 1120;
        tryCompare(w.errorBanner, "width", 560);

        mouseClick(findChild(w.errorBanner, "dismissButton"));
        compare(chat.error, "");
        verify(!w.errorBanner.visible);
    }

    function test_hiddenSidebarMovesItsButtonsToTheHeader() {
        openWindow();
        verify(!w.showSidebarButton.visible);
        verify(!w.newChatButton.visible);
        mouseClick(w.sidebar.hideButton);
        verify(!w.sidebarVisible);
        verify(!w.sidebar.visible);
        verify(!findChild(w.contentItem, "sidebarBackground").visible);
        verify(!findChild(w.contentItem, "sidebarDivider").visible);
        verify(w.showSidebarButton.visible);
        verify(w.newChatButton.visible);
        tryVerify(() => w.showSidebarButton.x < w.titleEditor.x);
        verify(w.newChatButton.x > w.titleEditor.x + w.titleEditor.width);
        compare(w.showSidebarButton.height, 28);
        compare(w.showSidebarButton.accessibleName, "Show sidebar");
        compare(w.newChatButton.accessibleName, "New chat");

        mouseClick(w.showSidebarButton);
        verify(w.sidebarVisible);
        verify(w.sidebar.visible);
        verify(!w.showSidebarButton.visible);
    }

    function test_deleteDialog() {
        const title = "<b>Plans</b> & <i>notes</i>";
        verify(chatWindows.save("marked", title));
        openWindow();
        showing("marked");
        const before = pane();
        const deleteItem = w.conversationMenu.itemAt(2);
        compare(deleteItem.text, "Delete…");

        deleteItem.triggered();
        tryVerify(() => w.deleteDialog.opened);
        const message = w.deleteDialog.messageText;
        compare(message.text, "“" + title + "” and its attachments will be permanently deleted.");
        compare(message.textFormat, Text.PlainText);
        tryVerify(() => w.deleteDialog.cancelButton.activeFocus);
        mouseClick(w.deleteDialog.cancelButton);
        tryVerify(() => !w.deleteDialog.visible);
        compare(chatWindows.storedCount(), 1);
        compare(chat.session.conversationId, "marked");

        deleteItem.triggered();
        tryVerify(() => w.deleteDialog.opened);
        mouseClick(findChild(w.deleteDialog.contentItem, "confirmDeleteButton"));
        // The open conversation gives way to a new chat in a new pane.
        tryVerify(() => chat.session.conversationId === "", 5000);
        tryVerify(() => pane() !== before && pane().session === chat.session);
        compare(chatWindows.storedCount(), 0);
        tryCompare(list(), "count", 0);
        compare(w.title, "AI Chat — Orvanta");
        tryVerify(() => !w.deleteDialog.visible);
    }

    function test_switchingWhileRenamingRenamesTheEditedOne() {
        verify(chatWindows.save("alpha", "Alpha", 0, 10, 0));
        verify(chatWindows.save("beta", "Beta", 0, 11, 0));
        openWindow();
        showing("beta");
        mouseClick(w.titleEditor);
        const editor = findChild(w.titleEditor, "editor");
        verify(editor);
        compare(editor.text, "Beta");
        editor.text = "Beta edited";
        chat.openConversation("alpha");
        showing("alpha");
        verify(!w.titleEditor.editing);
        tryVerify(() => chatWindows.storedTitle("beta") === "Beta edited", 5000);
        compare(chatWindows.storedTitle("alpha"), "Alpha");
        tryCompare(w, "title", "Alpha — Orvanta");
    }

    function test_wheelOverTheHeaderReachesThePane() {
        openWindow();
        const streams = ask(chat.session, "A long answer, please");
        verify(chatFixture.finishAnswer(streams, lines(40)));
        tryVerify(() => !chat.session.streaming, 5000);
        const view = pane().transcript.documentView;
        tryVerify(() => view.maximumY - view.minimumY > 400);
        tryVerify(() => Math.abs(view.contentY - view.maximumY) < 1, 5000);
        const y = view.contentY;
        chatFixture.wheel(w.toolbar, Qt.point(0, 120), Qt.point(0, 0));
        tryVerify(() => view.contentY < y - 10);

        // The frosted header over the scrolled text, as the platform forms without their own
        // title bar draw it.
        w.frostedHeader = true;
        compare(w.headerBackdrop.sourceItem, view);
        verify(w.headerBackdrop.frosted);
        wait(100);
        verify(pixels.grab(w.contentItem, "chat_window_frosted_header"));
    }

    function test_sidebarEmpty() {
        openWindow();
        compare(list().count, 0);
        const empty = w.sidebar.emptyText;
        verify(empty.visible);
        compare(empty.text, "Your conversations will appear here.");
        compare(empty.y, 28);
        compare(sections().length, 0);
        verify(!list().layer.enabled);
        verify(pixels.grab(w.contentItem, "chat_window_empty"));
    }

    function test_dateGroupsAndRows() {
        verify(chatWindows.save("today", "Planning the week", 0, 9, 0));
        verify(chatWindows.save("today2", "Morning questions", 0, 8, 0));
        verify(chatWindows.save("yesterday", "Late last night", 1, 23, 59));
        verify(chatWindows.save("six", "Six days back", 6, 12, 0));
        verify(chatWindows.save("seven", "A week back", 7, 12, 0));
        openWindow();
        showing("today");
        tryCompare(list(), "count", 5, 5000);

        const headers = sections();
        compare(headers.map(h => h.section), ["Today", "Yesterday", "Previous 7 days", "Older"]);
        compare(headers[0].height, 26);
        for (let i = 1; i < headers.length; ++i)
            compare(headers[i].height, 42, headers[i].section);
        const r = rows();
        compare(r.map(x => x.title), ["Planning the week", "Morning questions", "Late last night", "Six days back",
                                      "A week back"]);
        for (let i = 0; i < r.length; ++i)
            compare(r[i].height, 34);
        compare(r[1].y - r[0].y, 34 + 2);
        // The shown conversation's row is selected and current; content that fits has no fade.
        verify(r[0].selected);
        verify(!r[1].selected);
        tryCompare(list(), "currentIndex", 0);
        verify(!list().layer.enabled);

        // A conversation with an answer, found in by the find bar, light and dark.
        const streams = ask(chat.session, "What should the week hold?");
        verify(chatFixture.finishAnswer(streams, "A plan for the week:\n\n- **Monday**: groceries and the "
                                        + "dentist\n- **Wednesday**: the report\n- **Friday**: dinner with "
                                        + "friends\n\nShall I add reminders for the week?"));
        tryVerify(() => !chat.session.streaming, 5000);
        pane().openFind();
        tryVerify(() => pane().findBar.visible);
        pane().findBar.field.text = "week";
        wait(100);
        verify(pixels.grab(w.contentItem, "chat_window_dark"));
        verify(pixels.setTheme("orvanta-light"));
        wait(100);
        verify(pixels.grab(w.contentItem, "chat_window_light"));
    }

    function test_scrollFade() {
        for (let i = 0; i < 30; ++i)
            verify(chatWindows.save("many" + i, "Conversation " + i, 0, 8, i));
        openWindow();
        tryCompare(list(), "count", 30, 5000);
        list().forceLayout();
        tryVerify(() => list().contentHeight > list().height);
        verify(list().layer.enabled);
        list().contentY = list().originY;
        compare(list().topFade, 0);
        compare(list().bottomFade, 12);
        list().contentY = list().originY + 5;
        compare(list().topFade, 5);
        list().contentY = list().originY + 12;
        compare(list().topFade, 12);
        list().contentY = list().originY + 40;
        compare(list().topFade, 12);
    }

    function test_clickOnTheShownConversationOnlyFocuses() {
        verify(chatWindows.save("one", "One"));
        openWindow();
        showing("one");
        const session = chat.session;
        const shown = pane();
        list().forceActiveFocus();
        const row = rows()[0];
        mouseClick(row);
        compare(chat.session, session);
        compare(pane(), shown);
        tryVerify(() => pane().composer.activeFocus);
        compare(list().currentIndex, 0);
        verify(row.selected);
    }

    function test_newChatLeavesNoCurrentRow() {
        verify(chatWindows.save("one", "One"));
        openWindow();
        showing("one");
        tryCompare(list(), "currentIndex", 0);
        mouseClick(w.sidebar.newChatButton);
        showing("");
        tryCompare(list(), "currentIndex", -1);
        verify(!rows()[0].selected);
    }

    function test_renameRow_data() {
        const longTitle = "abcdefghij".repeat(15);
        return [
            { tag: "spaces only store nothing", input: "     ", stored: "Original" },
            { tag: "150 characters store 100", input: longTitle, stored: longTitle.slice(0, 100) },
        ];
    }

    function test_renameRow(data) {
        verify(chatWindows.save("one", "Original"));
        openWindow();
        tryCompare(list(), "count", 1, 5000);
        const row = rows()[0];
        // The context menu opens on a right click; a click on its "Rename…" starts the edit.
        mouseClick(row, 20, 17, Qt.RightButton);
        compare(w.sidebar.rowMenu.row, row);
        const rename = w.sidebar.rowMenu.itemAt(0);
        compare(rename.text, "Rename…");
        tryVerify(() => w.sidebar.rowMenu.opened, 5000);
        mouseClick(rename);
        // The edit starts once the menu is gone, its exit transition too, so the keyboard the
        // menu hands back is the editor's to take.
        tryVerify(() => !w.sidebar.rowMenu.visible, 5000);
        verify(row.titleEditor.editing);
        const editor = findChild(row.titleEditor, "editor");
        verify(editor);
        tryVerify(() => editor.activeFocus, 5000);
        editor.text = data.input;
        key(Qt.Key_Return);
        tryVerify(() => !row.titleEditor.editing, 5000);
        chatWindows.drain();
        tryVerify(() => chatWindows.storedTitle("one") === data.stored, 5000);
        tryCompare(rows()[0], "title", data.stored, 5000);
    }

    function test_renameFromTheConversationMenu() {
        verify(chatWindows.save("trip", "Trip plans"));
        openWindow();
        showing("trip");
        mouseClick(w.moreButton);
        tryVerify(() => w.conversationMenu.opened, 5000);
        // It opens into the window from the button at its right edge, every item whole.
        const menuRect = w.conversationMenu.contentItem.mapToItem(w.contentItem, 0, 0);
        verify(menuRect.x >= 0, menuRect.x);
        verify(menuRect.x + w.conversationMenu.contentItem.width <= w.width,
               `${menuRect.x} + ${w.conversationMenu.contentItem.width} > ${w.width}`);
        verify(!w.conversationMenu.itemAt(0).contentItem.truncated);
        const rename = w.conversationMenu.itemAt(1);
        compare(rename.text, "Rename…");
        mouseClick(rename);
        // The edit starts once the menu has handed the keyboard back to the button.
        tryVerify(() => !w.conversationMenu.visible, 5000);
        verify(w.titleEditor.editing);
        const editor = findChild(w.titleEditor, "editor");
        verify(editor);
        tryVerify(() => editor.activeFocus, 5000);
        editor.text = "Lisbon";
        key(Qt.Key_Return);
        tryVerify(() => !w.titleEditor.editing, 5000);
        tryCompare(w, "title", "Lisbon — Orvanta", 5000);
    }

    function test_deleteFromARowMenu() {
        verify(chatWindows.save("one", "Original"));
        openWindow();
        tryCompare(list(), "count", 1, 5000);
        mouseClick(rows()[0], 20, 17, Qt.RightButton);
        tryVerify(() => w.sidebar.rowMenu.opened, 5000);
        const deleteItem = w.sidebar.rowMenu.itemAt(1);
        compare(deleteItem.text, "Delete…");
        mouseClick(deleteItem);
        // The dialog comes once the menu is gone and keeps the keyboard the menu hands back.
        tryVerify(() => w.deleteDialog.opened, 5000);
        verify(!w.sidebar.rowMenu.visible);
        tryVerify(() => w.deleteDialog.cancelButton.activeFocus, 5000);
        compare(w.deleteDialog.messageText.text, "“Original” and its attachments will be permanently deleted.");
        key(Qt.Key_Escape);
        tryVerify(() => !w.deleteDialog.visible, 5000);
        compare(chatWindows.storedCount(), 1);
    }

    // Escape closes the window as it closes Settings, once nothing open in it takes the key
    // first: the find bar, the title being edited and the delete dialog each take one Escape.
    function test_escapeClosesTheWindowOnceNothingElseTakesIt() {
        verify(chatWindows.save("plans", "Plans"));
        openWindow();
        showing("plans");
        pane().focusComposer();
        tryVerify(() => w.activeFocusItem !== null && w.activeFocusItem !== w.contentItem);

        pane().openFind();
        tryVerify(() => pane().findBar.field.activeFocus);
        key(Qt.Key_Escape);
        tryVerify(() => !pane().findBar.visible);
        verify(w.visible, "the find bar took the Escape");

        w.titleEditor.startEditing();
        tryVerify(() => w.titleEditor.editing);
        key(Qt.Key_Escape);
        tryVerify(() => !w.titleEditor.editing);
        verify(w.visible, "the title editor took the Escape");

        w.confirmDelete("plans", "Plans");
        tryVerify(() => w.deleteDialog.opened);
        key(Qt.Key_Escape);
        tryVerify(() => !w.deleteDialog.visible);
        verify(w.visible, "the dialog took the Escape");
        compare(chatWindows.storedCount(), 1);

        // Back in the composer, the next Escape closes the window.
        pane().focusComposer();
        tryVerify(() => w.activeFocusItem !== null && w.activeFocusItem !== w.contentItem);
        key(Qt.Key_Escape);
        tryVerify(() => chatWindows.window() === null, 5000);
    }

    // From the sidebar's list too.
    function test_escapeInTheSidebarClosesTheWindow() {
        verify(chatWindows.save("plans", "Plans"));
        openWindow();
        showing("plans");
        list().forceActiveFocus();
        tryVerify(() => list().activeFocus);
        key(Qt.Key_Escape);
        tryVerify(() => chatWindows.window() === null, 5000);
    }

    function test_tapOnASecondRowWhileTheFirstLoads() {
        verify(chatWindows.save("first", "First", 0, 9, 0));
        verify(chatWindows.save("second", "Second", 0, 8, 0));
        openWindow();
        showing("first");
        mouseClick(w.sidebar.newChatButton);
        showing("");
        const r = rows();
        mouseClick(r[0]);
        verify(chat.loading);
        compare(list().currentIndex, 0);
        mouseClick(r[1]);
        compare(list().currentIndex, 1);
        showing("second");
        chatWindows.drain();
        compare(chat.session.conversationId, "second");
        verify(!chat.loading);
        verify(rows()[1].selected);
        verify(!rows()[0].selected);
    }
}
