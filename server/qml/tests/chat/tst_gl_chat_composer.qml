import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// The chat composer over a real attachment model and files of every kind: when it may send, what
// Return, Escape and the buttons do with and without a waiting tool call, how the compact layout
// grows with its text, the model picker's shortcut; and the session composer over real chat
// sessions (send and refusal, the draft both ways, loading, reasoning levels, the approval
// buttons). With sheets of the compact and the full floating composer, collapsed, expanded and
// busy, one with the approval panel and ready, preparing and failed cards, and the drop overlay,
// light and dark (artefacts/qml/chat_composer_light.png, chat_composer_dark.png).
TestCase {
    id: testCase

    name: "ChatComposer"
    when: windowShown
    visible: true
    width: 640
    height: 900

    property real now: 1000000
    property int escapeShortcuts: 0

    readonly property var models: [
        { title: "Test AI", items: [{ id: "test:m1", displayName: "Model one" }, { id: "test:text", displayName: "Text only" }] },
    ]
    readonly property var efforts: [
        { title: "Reasoning effort", items: [{ id: "low", displayName: "Low" }, { id: "high", displayName: "High" }] },
    ]

    // A window shortcut on Escape, as the chat window has one.
    Shortcut {
        sequence: "Escape"
        context: Qt.WindowShortcut
        onActivated: ++testCase.escapeShortcuts
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: modelComponent
        AttachmentModel {}
    }

    Component {
        id: composerComponent
        ChatComposer {
            x: 20
            y: 20
            width: 480
        }
    }

    Component {
        id: sessionComposerComponent
        ChatSessionComposer {
            x: 20
            y: 20
            width: 480
        }
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName });
    }

    function attachmentModel() {
        return createTemporaryObject(modelComponent, testCase);
    }

    function composer(props) {
        const c = createTemporaryObject(composerComponent, testCase, props ?? {});
        verify(c);
        c.forceActiveFocus();
        return c;
    }

    function part(c, name) {
        const found = findChild(c, name);
        verify(found, name);
        return found;
    }

    function typeText(text) {
        for (const ch of text)
            keyClick(ch);
    }

    // The card of the attachment named `name` once the list has placed it where a click finds
    // it: new cards all start at the list's origin, the last one on top, until the next polish,
    // and the cards they replace linger until their deferred deletion.
    function laidOutCard(list, name) {
        let card = null;
        tryVerify(() => {
            const cards = list.children.filter(child => child.attachment && child.attachment.name === name);
            card = cards.length === 1 ? cards[0] : null;
            return card !== null && list.childAt(card.x + card.width / 2, card.y + card.height / 2) === card;
        }, 5000, "the card of " + name + " is laid out");
        return card;
    }

    function prepared(model) {
        tryVerify(() => model.count > 0 && model.items.every(item => !item.loading), 5000);
    }

    function init() {
        escapeShortcuts = 0;
        linkFixture.reset();
    }

    function cleanup() {
        if (FileChooser.active)
            FileChooser.notifyFallbackDone();
    }

    // --- when it may send ---

    function test_spacesAndLineBreaksAloneDoNotSend() {
        const c = composer({ text: "  \n \t\n " });
        const sent = spy(c, "submitted");
        verify(!c.canSubmit);
        verify(!part(c, "sendButton").enabled);
        keyClick(Qt.Key_Return);
        mouseClick(part(c, "sendButton"));
        compare(sent.count, 0);
        compare(c.text, "  \n \t\n ", "Return adds no line and the text stays");
    }

    function test_attachmentsAloneSendAnEmptyText() {
        const model = attachmentModel();
        const c = composer({ attachments: model, text: "   " });
        const sent = spy(c, "submitted");
        model.addFiles([chatFixture.writeText("notes.txt", "A list of names.")]);
        prepared(model);
        verify(c.canSubmit);
        keyClick(Qt.Key_Return);
        compare(sent.count, 1);
        compare(sent.signalArguments[0][0], "");
        compare(model.count, 1, "the composer leaves the attachments to its user");
    }

    function test_aPreparingOrFailedAttachmentBlocksSending() {
        const model = attachmentModel();
        const c = composer({ attachments: model, text: "Look at this" });
        const sent = spy(c, "submitted");
        model.addFiles([chatFixture.writeImage("photo.png", 900)]);
        verify(model.items[0].loading, "the image is still being prepared");
        verify(!c.canSubmit);
        keyClick(Qt.Key_Return);
        compare(sent.count, 0);
        prepared(model);
        verify(c.canSubmit);

        model.addFiles([chatFixture.makeFolder("folder")]);
        prepared(model);
        compare(model.items[1].error, "Choose an image or a text file.");
        verify(!c.canSubmit, "a failed attachment blocks until it is removed");
        verify(!part(c, "sendButton").enabled);
        model.remove(model.items[1].id);
        verify(c.canSubmit);
        keyClick(Qt.Key_Return);
        compare(sent.count, 1);
        compare(sent.signalArguments[0][0], "Look at this");

        // The last card's remove button hides the list; the composer shrinks by it and a spacing.
        const list = part(c, "attachmentList");
        const withList = c.height;
        const listHeight = list.implicitHeight;
        const card = part(list, "textColumn").parent;
        mouseClick(part(card, "removeButton"));
        compare(model.count, 0);
        verify(!list.visible);
        compare(c.height, withList - listHeight - 6);
    }

    function test_theAttachButtonAddsThePickedFiles() {
        const model = attachmentModel();
        const c = composer({ attachments: model });
        const button = part(c, "attachButton");
        compare(button.accessibleName, "Attach images or text files");
        const picker = part(c, "filePicker");
        verify(picker.multiple);
        mouseClick(button);
        verify(FileChooser.active);
        const first = chatFixture.writeText("picked-1.txt", "one");
        const second = chatFixture.writeImage("picked-2.png", 20);
        picker.acceptUrls([chatFixture.url(first), chatFixture.url(second)]);
        prepared(model);
        compare(model.items.map(item => item.name), ["picked-1.txt", "picked-2.png"]);
        verify(!FileChooser.active);
        tryVerify(() => part(c, "composerEditor").editing, 2000, "closing the picker gives the editor the focus");
    }

    function test_withoutAModelNothingIsAttached() {
        const c = composer({ text: "Hello" });
        verify(!part(c, "attachButton").visible);
        verify(!part(c, "composerDropArea").enabled);
        chatFixture.setClipboardImage();
        keySequence(StandardKey.Paste);
        verify(!chatFixture.enterDrag(c, { files: [chatFixture.writeText("dropped.txt", "x")] }));
        chatFixture.leaveDrag(c);
        verify(!part(c, "attachmentList").visible);
        verify(c.canSubmit, "sending depends on the text alone");
    }

    function test_aPasteOfAnImageOrFilesAttachesAndOfTextTypes() {
        const model = attachmentModel();
        const c = composer({ attachments: model });
        chatFixture.setClipboardImage();
        keySequence(StandardKey.Paste);
        tryCompare(model, "count", 1);
        compare(model.items[0].name, "Pasted image.png");
        chatFixture.setClipboardFiles([chatFixture.writeText("pasted.txt", "text")]);
        keySequence(StandardKey.Paste);
        tryCompare(model, "count", 2);
        compare(c.text, "");
        chatFixture.setClipboardText("plain words");
        keySequence(StandardKey.Paste);
        compare(c.text, "plain words");
        compare(model.count, 2);

        // The pasted image's card asks the composer's user for a preview.
        prepared(model);
        const previews = spy(c, "previewRequested");
        mouseClick(laidOutCard(part(c, "attachmentList"), "Pasted image.png"));
        compare(previews.count, 1);
        verify(previews.signalArguments[0][0].image);
    }

    // The composer keeps the forms' bound without being told: a paste past it is refused and
    // said on the problem line, the text, the draft and what a send takes stay as they were, the
    // editor takes typing on, and the note goes with the next edit; a paste just within it is
    // taken whole.
    function test_aPastePastTheBoundIsRefusedAndSaid() {
        const session = chatFixture.createSession();
        const c = sessionComposer(session);
        const bound = TextDocumentEdit.editBound;
        compare(part(c, "composerEditor").editBound, bound);
        c.text = "kept";
        c.inputItem.cursorPosition = 4;
        const sent = spy(c, "submitted");
        let words = "";
        while (words.length <= bound)
            words += "pasted words wrap here and there, a line break every eighty characters at most.\n";
        chatFixture.setClipboardText(words);
        keySequence(StandardKey.Paste);
        compare(c.text, "kept");
        compare(session.draft, "kept");
        const line = part(c, "messageLine");
        verify(line.visible);
        verify(line.text.startsWith("Not pasted: the text would be longer than the"), line.text);
        keyClick(Qt.Key_S);
        compare(c.text, "kepts");
        verify(!line.visible, "the note goes with the next edit");
        keyClick(Qt.Key_Return);
        compare(sent.count, 1);
        compare(sent.signalArguments[0][0], "kepts");

        c.text = "";
        chatFixture.setClipboardText(words.slice(0, bound));
        keySequence(StandardKey.Paste);
        compare(c.text.length, bound);
        verify(!line.visible);
        c.text = "";
    }

    function test_withoutPermissionTheSendButtonStaysDisabled() {
        const c = composer({ text: "Hello", submissionEnabled: false });
        const sent = spy(c, "submitted");
        verify(!part(c, "sendButton").enabled);
        keyClick(Qt.Key_Return);
        compare(sent.count, 0);
        c.submissionEnabled = true;
        verify(part(c, "sendButton").enabled);
    }

    function test_whileBusy() {
        const model = attachmentModel();
        const c = composer({ attachments: model, text: "Next question", busy: true, modelItems: models,
                             reasoningItems: efforts, currentReasoning: efforts[0].items[1] });
        const sent = spy(c, "submitted");
        const stopped = spy(c, "cancelled");
        const send = part(c, "sendButton");
        verify(send.enabled);
        compare(send.accessibleName, "Stop response");
        compare(send.iconSource.toString(), Img.icon(BuiltinIcon.Stop).withFillColor(Theme.background).toString());
        keyClick(Qt.Key_Return);
        compare(sent.count, 0);
        mouseClick(send);
        compare(stopped.count, 1);
        compare(sent.count, 0);
        verify(!part(c, "attachButton").enabled);
        verify(!part(c, "composerDropArea").enabled);
        chatFixture.setClipboardImage();
        keySequence(StandardKey.Paste);
        compare(model.count, 0, "no paste of attachments while busy");

        const reasoning = part(c, "reasoningPicker");
        verify(reasoning.readOnly);
        mouseClick(reasoning);
        verify(!reasoning.popup.visible, "the reasoning picker does not open while busy");
        const picker = part(c, "modelPicker");
        mouseClick(picker);
        tryVerify(() => picker.popup.opened, 2000, "the model picker opens while busy");
        picker.popup.close();
        tryVerify(() => !picker.popup.visible);

        c.busy = false;
        compare(send.accessibleName, "Send message");
        compare(send.iconSource.toString(), Img.icon(BuiltinIcon.ArrowUp).withFillColor(Theme.background).toString());
    }

    // --- a waiting tool call ---

    readonly property var call: ({ id: 7, name: "Write Note", iconSource: "", summary: "Writes one note", arguments: "{}" })

    function test_approvalWithTextNeitherSendsNorApproves() {
        const c = composer({ text: "Not yet", toolApproval: call });
        const sent = spy(c, "submitted");
        const approved = spy(c, "toolApproved");
        verify(part(c, "approvalPanel").visible);
        keyClick(Qt.Key_Return);
        mouseClick(part(c, "sendButton"));
        compare(sent.count, 0);
        compare(approved.count, 0);
        compare(c.text, "Not yet");
    }

    function test_escapeDeclinesAndNoWindowShortcutFires() {
        const c = composer({ text: "Not yet", toolApproval: call });
        const declined = spy(c, "toolDeclined");
        keyClick(Qt.Key_Escape);
        compare(declined.count, 1);
        compare(escapeShortcuts, 0);

        // Without a waiting call Escape belongs to the enclosing view.
        c.toolApproval = null;
        keyClick(Qt.Key_Escape);
        compare(declined.count, 1);
        compare(escapeShortcuts, 1);
    }

    function test_returnInAnEmptyEditorApprovesOnce() {
        const c = composer({ toolApproval: call });
        const approved = spy(c, "toolApproved");
        const sent = spy(c, "submitted");
        keyClick(Qt.Key_Return);
        compare(approved.count, 1);
        compare(approved.signalArguments[0][0], false);
        compare(sent.count, 0);
    }

    function test_undefinedCountsAsNoApproval() {
        const c = composer({ text: "Hello", toolApproval: undefined });
        const sent = spy(c, "submitted");
        const approved = spy(c, "toolApproved");
        verify(!part(c, "approvalPanel").visible);
        keyClick(Qt.Key_Escape);
        compare(escapeShortcuts, 1);
        keyClick(Qt.Key_Return);
        compare(sent.count, 1);
        compare(approved.count, 0);
    }

    function test_thePanelTakesItsRoomAboveTheEditor() {
        const c = composer({ toolApproval: call });
        const panel = part(c, "approvalPanel");
        compare(c.implicitHeight, 46 + panel.implicitHeight + 2 * 6);
        const editor = part(c, "composerEditor");
        compare(editor.y, 9 + panel.implicitHeight + 2 * 6 + (28 - editor.height) / 2);
        c.toolApproval = null;
        compare(c.implicitHeight, 46);
    }

    // --- layout ---

    function test_compactCollapsedIsAPill() {
        const c = composer();
        verify(c.lineHeight <= 28);
        compare(c.height, 46);
        compare(c._radius, 23);
        verify(!c.expanded);
        const editor = part(c, "composerEditor");
        compare(editor.x, 18);
        const controls = part(c, "controlsRow");
        compare(controls.x + controls.width, c.width - 8);
        compare(controls.y + controls.height, c.height - 9);
        compare(editor.width, c.width - 18 - 8 - controls.implicitWidth - 6);
    }

    function test_lineBreaksSwitchRowsAtOnce() {
        const c = composer();
        typeText("first");
        keyClick(Qt.Key_Return, Qt.ShiftModifier);
        verify(c.expanded, "Shift+Return gives two rows at once");
        compare(c.text, "first\n");
        const editor = part(c, "composerEditor");
        compare(editor.width, c.width - 2 * 18);
        verify(c.height > 46 + 28);
        compare(c.height, editor.height + 6 + 28 + 2 * 9);
        compare(c._radius, 24);
        keyClick(Qt.Key_Backspace);
        verify(!c.expanded, "deleting the break returns to one row");
        compare(c.height, 46);
    }

    function test_aTooWideLineGivesTwoRows() {
        const c = composer();
        typeText("short");
        verify(!c.expanded);
        c.text = "A single line that is far too wide for the room left of the controls row, it wraps";
        verify(c.expanded);
        verify(part(c, "composerEditor").height > c.lineHeight);
    }

    function test_growsUpToItsRowsThenScrolls_data() {
        return [
            { tag: "compact", compact: true, rows: 6 },
            { tag: "full", compact: false, rows: 10 },
        ];
    }

    function test_growsUpToItsRowsThenScrolls(data) {
        const c = composer({ compact: data.compact });
        const editor = part(c, "composerEditor");
        const lines = [];
        for (let i = 1; i <= 14; ++i)
            lines.push("line " + i);
        c.text = lines.slice(0, data.rows - 1).join("\n");
        verify(editor.height < c.lineHeight * data.rows);
        c.text = lines.join("\n");
        compare(c.maxRows, data.rows);
        compare(editor.height, c.lineHeight * data.rows);
        const tallest = c.height;
        c.text = lines.concat(lines).join("\n");
        compare(c.height, tallest, "the composer stops growing");
        const flick = findChild(editor, "editorFlickable");
        verify(flick.contentHeight > flick.height, "further lines scroll inside the editor");
    }

    function test_fullLayoutPutsTheEditorAboveTheControls() {
        const c = composer({ compact: false, modelItems: models });
        verify(c.expanded);
        compare(c._radius, 18);
        const editor = part(c, "composerEditor");
        const controls = part(c, "controlsRow");
        compare(editor.x, 16);
        compare(editor.width, c.width - 32);
        compare(controls.x, 12);
        compare(controls.width, c.width - 24);
        compare(c.height, editor.height + 10 + 32 + 24);
        const send = part(c, "sendButton");
        compare(send.mapToItem(c, 0, 0).x + send.width, c.width - 12, "the send button sits at the right end");
    }

    function test_theSearchFilterKeyOpensTheModelPicker() {
        const c = composer({ modelItems: models });
        const picker = part(c, "modelPicker");
        picker._clock = () => testCase.now;
        keySequence(Keybinds.openSearchAccessorySequence);
        tryVerify(() => picker.popup.opened, 2000);
        picker.popup.close();
        tryVerify(() => !picker.popup.visible);
        testCase.now += 100;
        keySequence(Keybinds.openSearchAccessorySequence);
        wait(50);
        verify(!picker.popup.visible, "not again within 300 ms of closing");
        testCase.now += 400;
        c.visible = false;
        keySequence(Keybinds.openSearchAccessorySequence);
        wait(50);
        verify(!picker.popup.visible, "not while hidden");
        c.visible = true;
        c.forceActiveFocus();
        keySequence(Keybinds.openSearchAccessorySequence);
        tryVerify(() => picker.popup.opened, 2000);
        picker.popup.close();
        tryVerify(() => !picker.popup.visible);
        tryVerify(() => part(c, "composerEditor").editing, 2000, "closing gives the editor the focus again");
    }

    function test_aPressOnTheFloatingCardFocusesTheEditor() {
        const c = composer({ compact: false, floating: true, modelItems: models });
        const editor = part(c, "composerEditor");
        const send = part(c, "sendButton");
        send.forceActiveFocus();
        verify(!editor.editing);
        // Between the controls and the editor: nothing of the card's own lies there.
        mouseClick(c, c.width / 2, editor.y + editor.height + 5);
        verify(editor.editing);
        compare(part(c, "focusArea").acceptedButtons, Qt.LeftButton | Qt.RightButton);
    }

    function test_theModelPickerShowsThePlaceholderWithoutAMatch() {
        const c = composer({ modelItems: models, currentModel: ({}) });
        const picker = part(c, "modelPicker");
        compare(findChild(picker, "label").text, "Choose a model");
        c.currentModel = models[0].items[1];
        compare(findChild(picker, "label").text, "Text only");
        verify(!part(c, "reasoningPicker").visible, "no efforts, no reasoning picker");
    }

    // --- bound to a session ---

    function sessionComposer(session) {
        const c = createTemporaryObject(sessionComposerComponent, testCase, { session: session });
        verify(c);
        c.forceActiveFocus();
        return c;
    }

    function test_anAcceptedSendClearsTheTextThenSaysSo() {
        const session = chatFixture.createSession();
        const c = sessionComposer(session);
        let textAtSignal = null;
        c.messageSent.connect(() => textAtSignal = c.text);
        typeText("Hello");
        compare(session.draft, "Hello");
        const streams = chatFixture.streamCount();
        keyClick(Qt.Key_Return);
        compare(textAtSignal, "");
        compare(session.draft, "");
        verify(session.streaming);
        verify(c.busy);
        compare(part(c, "sendButton").accessibleName, "Stop response");
        verify(chatFixture.finishAnswer(streams + 1, "Hi."));
        tryVerify(() => !session.streaming, 5000);
        verify(!c.busy);
    }

    function test_aRefusedSendKeepsTextAndDraft() {
        const session = chatFixture.createSession();
        const c = sessionComposer(session);
        const sent = spy(c, "messageSent");
        const streams = chatFixture.streamCount();
        typeText("First");
        keyClick(Qt.Key_Return);
        compare(sent.count, 1);
        typeText("Second");
        // The session refuses while its answer streams.
        c.submitted("Second");
        compare(sent.count, 1);
        compare(c.text, "Second");
        compare(session.draft, "Second");
        mouseClick(part(c, "sendButton"));
        tryVerify(() => !session.streaming, 5000, "the stop button cancels");
        compare(c.text, "Second");
    }

    function test_theDraftFollowsBothWays() {
        const session = chatFixture.createSession();
        session.draft = "From the launcher";
        const c = sessionComposer(session);
        compare(c.text, "From the launcher", "a draft set before appears");
        session.draft = "Placed by the owner";
        compare(c.text, "Placed by the owner");
        c.text = "";
        compare(session.draft, "");
        const later = sessionComposer(session);
        compare(later.text, "", "a composer placed later on the session starts empty");
    }

    function test_typingWhileLoadingGoesToTheDraft() {
        const first = chatFixture.createSession();
        const c = sessionComposer(first);
        const streams = chatFixture.streamCount();
        typeText("Stored question");
        keyClick(Qt.Key_Return);
        verify(chatFixture.finishAnswer(streams + 1, "Stored answer."));
        tryVerify(() => !first.streaming, 5000);

        const opened = chatFixture.openStored(first);
        verify(opened);
        verify(opened.loading);
        const d = sessionComposer(opened);
        verify(!d.canSubmit, "nothing is sent while loading");
        verify(!part(d, "sendButton").enabled);
        typeText("Follow-up");
        compare(opened.draft, "Follow-up", "typed text goes to the draft at once");
        tryVerify(() => !opened.loading, 5000);
        tryVerify(() => d.canSubmit, 5000, "sending becomes possible when loading ends");
        compare(d.text, "Follow-up");
    }

    function test_theReasoningPickerFollowsTheModel() {
        const session = chatFixture.createSession();
        const c = sessionComposer(session);
        const reasoning = part(c, "reasoningPicker");
        compare(c.currentModel.id, "test:m1");
        verify(reasoning.visible);
        compare(c.currentReasoning.displayName, "High", "the model's default level");
        compare(findChild(reasoning, "label").text, "High");
        compare(reasoning.Accessible.name, "Reasoning effort: High");
        c.reasoningActivated(c.reasoningItems[0].items[0]);
        compare(c.currentReasoning.id, "low");

        const textOnly = c.modelItems[0].items.find(item => item.id === "test:text");
        c.modelActivated(textOnly);
        compare(c.currentModel.id, "test:text");
        verify(!reasoning.visible, "a model without efforts hides the picker");
        c.modelActivated(c.modelItems[0].items.find(item => item.id === "test:m1"));
        verify(reasoning.visible);
        compare(c.currentReasoning.displayName, "High");
    }

    function test_theSessionsProblemsShowInTheMessageLine() {
        const session = chatFixture.createSession();
        const c = sessionComposer(session);
        c.modelActivated(c.modelItems[0].items.find(item => item.id === "test:text"));
        session.attachments.addFiles([chatFixture.writeImage("needs-vision.png", 40)]);
        prepared(session.attachments);
        compare(c.message, "Choose a model that supports images for this conversation.");
        const line = part(c, "messageLine");
        verify(line.visible);
        verify(!part(c, "sendButton").enabled);
        c.modelActivated(c.modelItems[0].items.find(item => item.id === "test:m1"));
        compare(c.message, "");
        verify(!line.visible);
        verify(part(c, "sendButton").enabled, "attachments alone may go");
        session.attachments.clear();
    }

    function test_thePanelsButtonsAnswerTheCall() {
        const session = chatFixture.createSession();
        const c = sessionComposer(session);
        const streams = chatFixture.streamCount();
        typeText("Write it down");
        keyClick(Qt.Key_Return);
        verify(chatFixture.requestTool(session, streams + 1, "{\"text\":\"milk\"}"));
        const panel = part(c, "approvalPanel");
        verify(panel.visible);
        compare(findChild(panel, "question").text, "Allow Write Note to run?");
        typeText("kept for later");
        keyClick(Qt.Key_Return);
        verify(panel.visible, "Return with text answers nothing");
        compare(chatFixture.toolPolicy(), "ask");
        const runs = chatFixture.toolRuns();
        mouseClick(findChild(panel, "alwaysAllowButton"));
        tryVerify(() => !panel.visible, 5000);
        compare(chatFixture.toolPolicy(), "allow");
        tryVerify(() => chatFixture.toolRuns() === runs + 1, 5000);
        compare(c.text, "kept for later");
        verify(chatFixture.askBeforeTool());

        // The next call of the same answer is declined with Escape.
        verify(chatFixture.requestTool(session, streams + 2, "{\"text\":\"eggs\"}"));
        verify(panel.visible);
        keyClick(Qt.Key_Escape);
        tryVerify(() => !panel.visible, 5000);
        compare(chatFixture.toolRuns(), runs + 1);
        compare(c.text, "kept for later");
        session.cancel();
    }

    function test_denyReachesTheSession() {
        const session = chatFixture.createSession();
        const c = sessionComposer(session);
        const streams = chatFixture.streamCount();
        typeText("Write it down");
        keyClick(Qt.Key_Return);
        verify(chatFixture.requestTool(session, streams + 1, "{}"));
        const panel = part(c, "approvalPanel");
        const runs = chatFixture.toolRuns();
        mouseClick(findChild(panel, "denyButton"));
        tryVerify(() => !panel.visible, 5000);
        compare(chatFixture.toolRuns(), runs);
        session.cancel();
    }

    // --- sheets ---

    Component {
        id: sheetBackground
        Rectangle {
            width: 620
            height: 880
            color: Theme.background
        }
    }

    Component {
        id: staticList
        AttachmentList {}
    }

    function test_sheet() {
        const image = chatFixture.writeImage("sheet-photo.png", 120, "teal");
        const text = chatFixture.writeText("sheet-notes.txt", "Shopping list");
        const big = chatFixture.writeBytes("sheet-large.txt", 131073);
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const sheet = createTemporaryObject(sheetBackground, testCase);
            const model = attachmentModel();
            const common = { width: 280, modelItems: models, currentModel: models[0].items[0],
                             reasoningItems: efforts, currentReasoning: efforts[0].items[1], attachments: null };
            createTemporaryObject(composerComponent, sheet, Object.assign({}, common, { x: 10, y: 10, placeholder: "Ask anything" }));
            createTemporaryObject(composerComponent, sheet, Object.assign({}, common, { x: 10, y: 70, text: "First line\nSecond line" }));
            createTemporaryObject(composerComponent, sheet, Object.assign({}, common, { x: 10, y: 170, text: "Thinking…", busy: true }));
            createTemporaryObject(composerComponent, sheet, Object.assign({}, common, { x: 320, y: 10, compact: false, floating: true, placeholder: "Message" }));
            createTemporaryObject(composerComponent, sheet, Object.assign({}, common, { x: 320, y: 110, compact: false, floating: true, text: "One\nTwo\nThree" }));
            createTemporaryObject(composerComponent, sheet, Object.assign({}, common, { x: 320, y: 240, compact: false, floating: true, busy: true, text: "Busy" }));
            const approval = createTemporaryObject(composerComponent, sheet, Object.assign({}, common, {
                x: 10, y: 340, width: 600, compact: false, floating: true, attachments: model,
                toolApproval: { name: "Write Note", iconSource: "", summary: "Adds \u201cmilk\u201d to the shopping list",
                                arguments: "{\n  \"text\": \"milk\"\n}" } }));
            model.addFiles([image, text, big]);
            tryVerify(() => model.items.length === 3 && !model.items[0].loading && !model.items[2].loading, 5000);
            model.addFiles([chatFixture.writeImage("sheet-preparing-" + theme + ".png", 1400)]);
            // The three states side by side, whatever the background reads have reached.
            createTemporaryObject(staticList, sheet, { x: 10, y: 735, width: 600, removable: true, attachments: [
                { id: 1, name: "ready.png", detail: "1.50 KiB", preview: Img.icon(BuiltinIcon.Image).withFillColor(Theme.accent), loading: false, error: "" },
                { id: 2, name: "preparing.png", loading: true, error: "" },
                { id: 3, name: "failed.txt", loading: false, error: "Text files must be smaller than 128 KB.",
                  preview: Img.icon(BuiltinIcon.BlankDocument).withFillColor(Theme.textMuted) } ] });
            const dropped = createTemporaryObject(composerComponent, sheet, Object.assign({}, common, {
                x: 10, y: 250, width: 280, attachments: attachmentModel() }));
            verify(chatFixture.enterDrag(dropped, { files: [text] }));
            pixels.frame(sheet);
            verify(pixels.grab(sheet, "chat_composer_" + theme));
            chatFixture.leaveDrag(dropped);
            tryVerify(() => !model.items[3].loading, 5000);
        }
        verify(pixels.setTheme("orvanta-dark"));
    }

    function test_theFloatingCardDrawsItsShadowBelow() {
        verify(pixels.setTheme("orvanta-light"));
        const sheet = createTemporaryObject(sheetBackground, testCase, { color: "white" });
        const card = createTemporaryObject(composerComponent, sheet, { x: 40, y: 40, width: 300, compact: false, floating: true });
        pixels.frame(sheet);
        verify(pixels.grab(sheet, "chat_composer_floating_probe"));
        // Below the card the shadow darkens the white; far away it does not.
        const below = pixels.pixel("chat_composer_floating_probe", 190, card.y + card.height + 2);
        const away = pixels.pixel("chat_composer_floating_probe", 190, 300);
        verify(below.r < away.r, "shadow " + below + " vs " + away);
        verify(pixels.setTheme("orvanta-dark"));
    }
}
