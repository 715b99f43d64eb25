import QtQuick
import QtTest
import Orvanta

// The conversation pane over real chat sessions whose replies the test streams: the set-up
// notice without models, the find bar's size and place, Escape with the bar shown and hidden,
// drops while an answer streams, sending from a scrolled-up transcript, and the composer's focus
// clearing a selection in the transcript.
TestCase {
    id: testCase

    name: "ChatConversation"
    when: windowShown
    visible: true
    width: 900
    height: 700

    property int escapesPassedOn: 0

    Component {
        id: paneComponent

        FocusScope {
            id: host

            required property ChatSession session
            property alias pane: pane
            property real padding: 24

            width: 800
            height: 600
            focus: true
            Keys.onEscapePressed: ++testCase.escapesPassedOn

            ChatConversation {
                id: pane

                anchors.fill: parent
                session: host.session
                horizontalPadding: host.padding
            }
        }
    }

    function makePane(props) {
        const session = chatFixture.createSession();
        verify(session);
        const host = createTemporaryObject(paneComponent, testCase, Object.assign({ session: session }, props ?? {}));
        verify(host);
        host.forceActiveFocus();
        tryVerify(() => host.pane.composer.activeFocus);
        return host;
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
            text += (word ?? "Line") + " " + i + " of a reply long enough to scroll.\n\n";
        return text;
    }

    function cleanup() {
        chatFixture.restoreModels();
        escapesPassedOn = 0;
    }

    function test_setupNoticeWithoutModels() {
        chatFixture.keepModels([]);
        const host = makePane();
        const pane = host.pane;
        verify(pane.emptyConversation);
        verify(pane.greeting.visible);
        verify(pane.setupNotice.visible);
        compare(pane.setupNotice.text, "Add an AI provider to start a conversation.");
        verify(pane.setupButton.visible);
        compare(pane.setupButton.text, "Set up AI");
        compare(pane.composer.placeholder, "Ask anything…");
        // The notice sits in the greeting's column, below its own lines.
        verify(pane.setupNotice.y > pane.greeting.greetingLabel.y);

        chatFixture.restoreModels();
        tryVerify(() => !pane.setupNotice.visible);
        verify(!pane.setupButton.visible);
        // The same pane: nothing was rebuilt.
        compare(host.pane, pane);
    }

    function test_emptyStateCentresTheComposer() {
        const pane = makePane().pane;
        const area = pane.composerArea;
        const g = pane.greeting.implicitHeight;
        compare(area.y, Math.max(g + 40, (pane.height - area.height + g + 28) / 2));
        compare(pane.greeting.y + pane.greeting.height, area.y - 28);
        compare(pane.greeting.width, 440);
        compare(pane.transcript.bottomInset, 0);
        verify(!findChild(pane, "composerFade").visible);
        compare(pane.composer.width, pane.width - 2 * 24);
    }

    function test_findBarSize_data() {
        return [
            { tag: "wide pane", width: 800, padding: 80, barWidth: 360, rightGap: 80 },
            { tag: "narrower than the bar and 24", width: 300, padding: 24, barWidth: 276, rightGap: 24 },
            { tag: "small padding keeps 12", width: 800, padding: 4, barWidth: 360, rightGap: 12 },
        ];
    }

    function test_findBarSize(data) {
        const host = makePane({ padding: data.padding });
        host.width = data.width;
        const pane = host.pane;
        pane.openFind();
        tryVerify(() => pane.findBar.visible);
        compare(pane.findBar.width, data.barWidth);
        compare(pane.width - pane.findBar.x - pane.findBar.width, data.rightGap);
        compare(pane.findBar.y, 6);
        compare(pane.transcript.topOverlayHeight, pane.findBar.height + 12);
        compare(pane.findBar.placeholder, "Find in conversation…");
    }

    function test_escapeClosesTheFindBarOnly() {
        const host = makePane();
        const pane = host.pane;
        // Hidden bar: Escape goes on to the pane's parent.
        keyClick(Qt.Key_Escape);
        compare(escapesPassedOn, 1);

        pane.openFind();
        tryVerify(() => pane.findBar.field.activeFocus);
        pane.composer.forceActiveFocus();
        tryVerify(() => pane.composer.activeFocus);
        keyClick(Qt.Key_Escape);
        verify(!pane.findBar.visible);
        compare(escapesPassedOn, 1);
        verify(pane.composer.activeFocus);
        compare(pane.transcript.topOverlayHeight, 0);

        // Closed from its own field, the bar gives the focus back to the composer.
        pane.openFind();
        tryVerify(() => pane.findBar.field.activeFocus);
        keyClick(Qt.Key_Escape);
        verify(!pane.findBar.visible);
        tryVerify(() => pane.composer.activeFocus);
        compare(escapesPassedOn, 1);
    }

    function test_dropsRefusedWhileStreaming() {
        const host = makePane();
        const pane = host.pane;
        const file = chatFixture.writeText("notes.txt", "some notes");
        const streams = ask(pane.session, "Hello");
        verify(pane.session.streaming);
        verify(!pane.dropArea.enabled);
        verify(!chatFixture.enterDrag(pane, { files: [file] }));
        verify(!findChild(pane.dropArea, "dropOverlay").visible);
        chatFixture.leaveDrag(pane);

        verify(chatFixture.finishAnswer(streams, "Hi."));
        tryVerify(() => !pane.session.streaming);
        verify(chatFixture.enterDrag(pane, { files: [file] }));
        verify(findChild(pane.dropArea, "dropOverlay").visible);
        verify(chatFixture.drop(pane));
        tryCompare(pane.session.attachments, "count", 1);
    }

    function test_sendingWhileScrolledUpFollowsAgain() {
        const host = makePane();
        const pane = host.pane;
        const view = pane.transcript.documentView;
        const streams = ask(pane.session, "Tell me a lot");
        verify(chatFixture.finishAnswer(streams, lines(40)));
        tryVerify(() => !pane.session.streaming);
        verify(!pane.emptyConversation);
        compare(pane.transcript.bottomInset, pane.composerArea.height);
        compare(pane.composerArea.y, pane.height - pane.composerArea.height);
        verify(findChild(pane, "composerFade").visible);
        compare(pane.composer.placeholder, "Ask a follow-up…");
        tryVerify(() => view.maximumY - view.minimumY > 400);

        // The reader scrolls up; following stops.
        chatFixture.wheel(view, Qt.point(0, 1200), Qt.point(0, 0));
        tryVerify(() => !pane.transcript.scrollController.following);
        tryVerify(() => view.maximumY - view.contentY > 200);

        // The text scrolled under the composer shows neither beside nor below it.
        pixels.frame(pane);
        const shot = grabImage(pane);
        shot.save(configFixture.artefactPath("chat-scrolled-under-composer.png"));
        const top = pane.composerArea.y + pane.composer.y;
        let shown = 0;
        for (let y = Math.ceil(top); y < pane.height - 1; y += 3)
            for (const x of [2, 6, pane.width - 7, pane.width - 3])
                shown += Qt.colorEqual(shot.pixel(x, y), Theme.background) ? 0 : 1;
        for (let x = 2; x < pane.width - 2; x += 5)
            shown += Qt.colorEqual(shot.pixel(x, pane.height - 3), Theme.background) ? 0 : 1;
        compare(shown, 0, "pixels of the transcript beside or below the composer");

        wait(0);
        const before = chatFixture.streamCount();
        pane.composer.text = "And more?";
        pane.composer.forceActiveFocus();
        keyClick(Qt.Key_Return);
        tryVerify(() => chatFixture.streamCount() > before, 5000);
        tryVerify(() => pane.transcript.scrollController.following);
        verify(chatFixture.streamText(chatFixture.streamCount(), lines(10, "Later")));
        tryVerify(() => Math.abs(view.maximumY - view.contentY) < 1);
        verify(chatFixture.endAnswer(chatFixture.streamCount()));
        tryVerify(() => !pane.session.streaming);
    }

    function test_focusingTheComposerClearsTheSelection() {
        const host = makePane();
        const pane = host.pane;
        const streams = ask(pane.session, "Say something");
        verify(chatFixture.finishAnswer(streams, "Something to select."));
        tryVerify(() => !pane.session.streaming);
        pane.transcript.documentView.forceActiveFocus();
        pane.transcript.selection.selectAll();
        tryVerify(() => pane.transcript.selection.hasSelection);
        pane.focusComposer();
        verify(pane.composer.activeFocus);
        verify(!pane.transcript.selection.hasSelection);
    }
}
