import QtQuick
import QtTest
import Orvanta

// Pictures of the chat transcript, compact (Quick AI) and full (chat window), over one real
// conversation: a question with an image attached, an answer with code and a picture, an open
// group of tool calls, a failed turn, and the view scrolled up so the jump button shows; light
// and dark (artefacts/qml/chat_transcript_{compact,full}_{light,dark}.png); and a turn the store
// could not save.
TestCase {
    id: testCase

    name: "ChatTranscriptSheet"
    when: windowShown
    visible: true
    width: 720
    height: 1000

    Component {
        id: sheetComponent

        Rectangle {
            id: sheet

            required property ChatSession session
            property bool compact: true
            property alias transcript: transcript

            width: 640
            height: 640
            color: Theme.background

            ChatTranscript {
                id: transcript

                anchors.fill: parent
                session: sheet.session
                compact: sheet.compact
                fontSize: sheet.compact ? Theme.regularFontSize : Theme.regularFontSize + 1
                lineHeight: sheet.compact ? 1.0 : 1.3
            }
        }
    }

    function ask(session, text) {
        // A finished first answer starts a title request, whose stream may come a pass later.
        wait(0);
        const streams = chatFixture.streamCount();
        verify(session.send(text));
        tryVerify(() => chatFixture.streamCount() > streams, 5000);
        wait(0);
        return chatFixture.streamCount();
    }

    function conversation() {
        const session = chatFixture.createSession();
        session.attachments.addFiles([chatFixture.writeImage("sheet-sky.png", 96, "skyblue")]);
        tryVerify(() => session.canSend, 5000);
        let streams = ask(session, "What colour is this picture, and how do I print it in Python?");
        verify(chatFixture.streamText(streams, "It is **sky blue**. Printing a colour name is one line:\n\n"
                                      + "```python\nprint(\"sky blue\")\n```\n\nHere is the colour once more:\n\n"));
        verify(chatFixture.addImage(streams, 120, "skyblue"));
        verify(chatFixture.finishAnswer(streams, ""));
        tryVerify(() => !session.streaming, 5000);

        streams = ask(session, "Look it up on the web too.");
        verify(chatFixture.reportTool(streams, { callId: "s1", name: "web_search", arguments: "{\"query\":\"sky blue hex\"}" }));
        verify(chatFixture.reportTool(streams, { callId: "s1", name: "web_search", arguments: "{\"query\":\"sky blue hex\"}",
                                                 status: "completed", output: "#87CEEB" }));
        verify(chatFixture.reportTool(streams, { callId: "s2", name: "fetch_page", arguments: "{\"url\":\"https://example.org\"}" }));
        verify(chatFixture.reportTool(streams, { callId: "s2", name: "fetch_page", arguments: "{}", status: "failed",
                                                 output: "Connection refused" }));
        verify(chatFixture.finishAnswer(streams, "Sky blue is **#87CEEB**; a swatch from the web:\n\n"
                                        + "![swatch](https://example.invalid/swatches/sky-blue.png)"));
        tryVerify(() => !session.streaming, 5000);

        streams = ask(session, "And in CMYK?");
        verify(chatFixture.streamText(streams, "Let me work that out"));
        verify(chatFixture.failAnswer(streams, "The model is overloaded. Try again in a minute."));
        tryVerify(() => !session.streaming, 5000);
        return session;
    }

    // A question shorter than the column fits its bubble on one line, in the chat window's own
    // font size and line height (artefacts/qml/chat_bubbles_{light,dark}.png).
    function test_shortQuestionsKeepToOneLine() {
        const session = chatFixture.createSession();
        tryVerify(() => session.canSend, 5000);
        const questions = ["hello chat", "Hi", "What is the time in Tokyo?", "ok"];
        for (const question of questions) {
            const streams = ask(session, question);
            verify(chatFixture.finishAnswer(streams, "Yes."));
            tryVerify(() => !session.streaming && chatFixture.revealed(session), 5000);
        }
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const sheet = createTemporaryObject(sheetComponent, testCase, { session: session, compact: false });
            const view = sheet.transcript.documentView;
            tryVerify(() => view.count > 0 && !view.layoutChanging, 5000);
            const bubbles = [];
            tryVerify(() => {
                bubbles.length = 0;
                const children = view.contentItem.children;
                for (let i = 0; i < children.length; ++i)
                    if (children[i].kind === "query" && children[i].content.item)
                        bubbles.push(children[i].content.item);
                return bubbles.length === questions.length;
            }, 5000);
            for (const row of bubbles) {
                const text = row.bubbleText;
                compare(text.lineCount, 1, "\"" + text.text + "\" in a bubble " + row.bubble.width + " wide");
                verify(row.bubble.width < 0.84 * row.width, "as wide as its text");
            }
            pixels.frame(sheet);
            verify(pixels.grab(sheet, "chat_bubbles_" + theme));
        }
        verify(pixels.setTheme("orvanta-dark"));
    }

    function test_sheets() {
        const session = conversation();
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            for (const compact of [true, false]) {
                const sheet = createTemporaryObject(sheetComponent, testCase, { session: session, compact: compact });
                const t = sheet.transcript;
                const view = t.documentView;
                tryVerify(() => view.count > 0 && !view.layoutChanging, 5000);
                // Open the group of calls, as a click on its header would.
                let group = null;
                tryVerify(() => {
                    const children = view.contentItem.children;
                    for (let i = 0; i < children.length; ++i)
                        if (children[i].kind === "toolGroup")
                            group = children[i];
                    return group !== null;
                }, 5000);
                if (!group.content.item.expanded)
                    group.content.item.toggled();
                tryVerify(() => group.content.item.expanded, 5000);
                wait(300);
                tryVerify(() => !view.layoutChanging, 5000);
                // Scrolled up a little, as a reader would: the jump button shows.
                t.scrollController.pauseFollowing();
                view.contentY = Math.max(view.minimumY, view.maximumY - 120);
                tryVerify(() => t.jumpButton.visible, 5000, "range " + view.minimumY + ".." + view.maximumY);
                wait(300);
                pixels.frame(sheet);
                verify(pixels.grab(sheet, "chat_transcript_" + (compact ? "compact_" : "full_") + theme));
            }
        }
        verify(pixels.setTheme("orvanta-dark"));
    }

    // The visible "Not saved" notes of the transcript's rows.
    function unsavedNotes(view) {
        const notes = [];
        const visit = item => {
            if (item.objectName === "unsavedNote" && item.visible)
                notes.push(item);
            for (let i = 0; i < item.children.length; ++i)
                visit(item.children[i]);
        };
        visit(view.contentItem);
        return notes;
    }

    // A turn sent while the store's folder cannot be written, its attachment not stored: its row
    // says it is not saved and why, under the answer, until the store saves it once it can
    // (artefacts/qml/chat_turn_not_saved_{light,dark}.png).
    function test_aTurnNotSavedIsMarkedUntilItIsSaved() {
        const session = chatFixture.createSession();
        tryVerify(() => session.canSend, 5000);
        let streams = ask(session, "Hello there");
        verify(chatFixture.finishAnswer(streams, "Hello! How can I help?"));
        tryVerify(() => !session.streaming && chatFixture.revealed(session), 5000);
        compare(chatFixture.blockStoreAttachments(), "");
        session.attachments.addFiles([chatFixture.writeText("groceries.txt", "Milk, eggs, bread.")]);
        tryVerify(() => session.canSend, 5000);
        streams = ask(session, "Sum up my list.");
        verify(chatFixture.finishAnswer(streams, "Milk, eggs and bread: breakfast."));
        tryVerify(() => !session.streaming && chatFixture.revealed(session), 5000);

        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const sheet = createTemporaryObject(sheetComponent, testCase, { session: session, compact: false });
            const view = sheet.transcript.documentView;
            tryVerify(() => view.count > 0 && !view.layoutChanging, 5000);
            tryVerify(() => unsavedNotes(view).length === 1, 5000, "one turn is not saved");
            const note = unsavedNotes(view)[0];
            compare(note.text, "Not saved: Not a directory. Saved as soon as it can be written.");
            verify(note.height > 0 && note.width > 0);
            pixels.frame(sheet);
            verify(pixels.grab(sheet, "chat_turn_not_saved_" + theme));
        }

        const sheet = createTemporaryObject(sheetComponent, testCase, { session: session, compact: false });
        const view = sheet.transcript.documentView;
        tryVerify(() => view.count > 0 && unsavedNotes(view).length === 1, 5000);
        tryVerify(() => {
            chatFixture.unblockStoreAttachments();
            return unsavedNotes(view).length === 0;
        }, 5000, "the note goes once the turn is saved");
        verify(pixels.setTheme("orvanta-dark"));
    }
}
