import QtQuick
import QtTest
import Orvanta

// Quick AI in the real launcher window, its host pushed as the commands push it, over the chat
// fixture's provider whose answers the test streams: the greeting and placeholders while new,
// reopening and streaming; drops while an answer streams; the composer's focus and the
// transcript's selection; the padding and the greeting's width; back, the title and "Open in AI
// Chat". Pictures: artefacts/qml/quick_ai_{empty,answer}_{light,dark}.png.
TestCase {
    id: testCase

    name: "QuickAIView"
    when: windowShown
    visible: true
    width: 200
    height: 100

    property var w: null

    Component {
        id: windowComponent
        LauncherWindow {}
    }

    Component {
        id: standaloneComponent

        Rectangle {
            id: page

            required property QuickAIViewHost host
            property alias view: view
            color: Theme.background
            height: 480

            QuickAIView {
                id: view
                anchors.fill: parent
                host: page.host
            }
        }
    }

    function openWindow() {
        w = createTemporaryObject(windowComponent, testCase);
        verify(w);
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        return w;
    }

    function viewOf(host) {
        let view = null;
        tryVerify(() => {
            view = findView(w.contentItem, host);
            return view !== null;
        }, 5000, "the Quick AI view is on the launcher window");
        return view;
    }

    function findView(item, host) {
        if (item.host === host && item.composer !== undefined)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = findView(item.children[i], host);
            if (found)
                return found;
        }
        return null;
    }

    function open(question, last) {
        if (!w)
            openWindow();
        const streams = chatFixture.streamCount();
        const host = chatWindows.openQuickAI(question ?? "", last ?? false);
        verify(host);
        const view = viewOf(host);
        if (question)
            tryVerify(() => chatFixture.streamCount() > streams, 5000);
        return view;
    }

    function cleanup() {
        w = null;
        chatWindows.close();
        launcherFixture.leaveToRoot();
        wait(0);
        chatFixture.restoreModels();
        chatWindows.clearConversations();
        verify(pixels.setTheme("orvanta-dark"));
    }

    function test_aNewViewGreets() {
        const view = open();
        tryVerify(() => view.composer.activeFocus);
        verify(view.greeting.visible);
        verify(view.greeting.compact);
        compare(view.composer.placeholder, "Ask anything...");
        compare(view.titleLabel.text, "Quick AI");
        compare(Launcher.navigationTitle, "Quick AI");
        // The header and the composer sit in the window's search bar and status bar places.
        compare(w.pageHeader, view.header);
        compare(w.pageFooter, view.footer);
        compare(view.header.height, w.appearance.searchBarHeight);
        compare(view.footer.height, view.composer.height + 10);
        compare(view.openInWindowButton.accessibleName, "Open in AI Chat");
        verify(view.openInWindowButton.activeFocusOnTab);
    }

    function test_reopeningTheLastConversation() {
        verify(chatWindows.save("trip", "Trip plans"));
        const view = open("", true);
        const host = view.host;
        // Until the host has found the conversation and it has loaded: no greeting. Its turns
        // may reach the transcript before the loading ends; the placeholder follows the rows.
        if (host.opening || host.session.loading) {
            verify(!view.greeting.visible);
            compare(view.composer.placeholder, view.transcript.count === 0 ? "Ask anything..." : "Ask a follow-up...");
        }
        tryVerify(() => !host.opening && !host.session.loading && view.transcript.count > 0, 5000);
        verify(!view.greeting.visible);
        compare(view.composer.placeholder, "Ask a follow-up...");
        tryCompare(Launcher, "navigationTitle", "Trip plans");
        compare(view.titleLabel.text, "Trip plans");
    }

    function test_aStreamingAnswerHidesTheGreeting() {
        const view = open("Hello there");
        const session = view.host.session;
        tryVerify(() => session.streaming);
        verify(!view.greeting.visible);
        compare(view.composer.placeholder, "Ask a follow-up...");
        verify(chatFixture.finishAnswer(chatFixture.streamCount(), "Hi."));
        tryVerify(() => !session.streaming);
        verify(!view.greeting.visible);
        compare(view.composer.placeholder, "Ask a follow-up...");
    }

    function test_dropsRefusedWhileStreaming() {
        const view = open("Hello");
        const session = view.host.session;
        const file = chatFixture.writeText("notes.txt", "some notes");
        tryVerify(() => session.streaming);
        verify(!view.dropArea.enabled);
        verify(!chatFixture.enterDrag(view, { files: [file] }));
        chatFixture.leaveDrag(view);
        verify(chatFixture.finishAnswer(chatFixture.streamCount(), "Hi."));
        tryVerify(() => !session.streaming);
        verify(chatFixture.enterDrag(view, { files: [file] }));
        verify(chatFixture.drop(view));
        tryCompare(session.attachments, "count", 1);
    }

    function test_focusingTheComposerClearsTheSelection() {
        const view = open("Say something");
        verify(chatFixture.finishAnswer(chatFixture.streamCount(), "Something to select."));
        tryVerify(() => !view.host.session.streaming && view.transcript.count > 0);
        view.transcript.documentView.forceActiveFocus();
        view.transcript.selection.selectAll();
        tryVerify(() => view.transcript.selection.hasSelection);
        view.restoreFocus();
        verify(view.composer.activeFocus);
        verify(!view.transcript.selection.hasSelection);
    }

    // Typing on the answer goes to the question: the launcher's key routing hands the keyboard to
    // the composer with the key, and the selection goes.
    function test_typingOnTheAnswerGoesToTheComposer() {
        const view = open("Say something");
        verify(chatFixture.finishAnswer(chatFixture.streamCount(), "Something to select."));
        tryVerify(() => !view.host.session.streaming && view.transcript.count > 0);
        view.transcript.documentView.forceActiveFocus();
        view.transcript.selection.selectAll();
        tryVerify(() => view.transcript.selection.hasSelection);
        keyClick(Qt.Key_H, Qt.NoModifier);
        keyClick(Qt.Key_I, Qt.NoModifier);
        tryVerify(() => view.composer.activeFocus);
        compare(view.composer.text, "hi");
        verify(!view.transcript.selection.hasSelection);
    }

    function test_bottomPadding_data() {
        return [
            { tag: "default", inset: 0, padding: 8 },
            { tag: "three", inset: 3, padding: 5 },
            { tag: "eight", inset: 8, padding: 0 },
            { tag: "more", inset: 12, padding: 0 },
        ];
    }

    function test_bottomPadding(data) {
        const view = open();
        const before = w.appearance.contentBottomInset;
        w.appearance.contentBottomInset = data.inset;
        compare(view.transcript.bottomPadding, data.padding);
        w.appearance.contentBottomInset = before;
    }

    function test_greetingWidth_data() {
        return [
            { tag: "400", width: 400, greeting: 336 },
            { tag: "504", width: 504, greeting: 440 },
            { tag: "600", width: 600, greeting: 440 },
        ];
    }

    function test_greetingWidth(data) {
        chatWindows.openQuickAI("", false);
        const page = createTemporaryObject(standaloneComponent, testCase,
                                           { width: data.width, host: Launcher.commandViewHost });
        verify(page);
        compare(page.view.greeting.width, data.greeting);
        // Centred, moved up by half the footer.
        const g = page.view.greeting;
        fuzzyCompare(g.x + g.width / 2, data.width / 2, 1);
        fuzzyCompare(g.y + g.height / 2, page.height / 2 - page.view.footer.height / 2, 1);
    }

    function test_backCancelsAStreamingAnswer() {
        const view = open("Write a long story");
        const host = view.host;
        const session = host.session;
        tryVerify(() => session.streaming);
        verify(chatFixture.streamText(chatFixture.streamCount(), "Once upon"));
        mouseClick(view.backButton);
        tryVerify(() => Launcher.commandViewHost !== host);
        tryVerify(() => !session.streaming);
    }

    function test_openInAIChatKeepsTheAnswerStreaming() {
        chatWindows.showLauncher();
        const view = open("Plan a trip");
        const host = view.host;
        const session = host.session;
        tryVerify(() => session.streaming);
        verify(chatWindows.launcherShown());
        mouseClick(view.openInWindowButton);
        tryVerify(() => chatWindows.chat() !== null && chatWindows.chat().session === session, 5000);
        tryVerify(() => Launcher.commandViewHost !== host);
        verify(!chatWindows.launcherShown());
        verify(session.streaming, "the answer goes on in the chat window");
        verify(chatFixture.finishAnswer(chatFixture.streamCount(), "Day one: the coast."));
        tryVerify(() => !session.streaming);
    }

    // A long answer scrolled under the header band: the band looks as it does over the answer's
    // top, with nothing of the answer showing through it.
    function test_aLongAnswerStaysBelowTheHeader() {
        const view = open("Tell me a long story");
        const paragraphs = Array.from({ length: 30 }, (_, i) => "Paragraph " + (i + 1)
                                      + " of a story that goes on and on, line after line.").join("\n\n");
        verify(chatFixture.finishAnswer(chatFixture.streamCount(), paragraphs));
        const session = view.host.session;
        tryVerify(() => !session.streaming && view.transcript.count > 0);
        tryVerify(() => chatFixture.revealed(session), 5000);
        const flick = view.transcript.documentView;
        tryVerify(() => flick.contentHeight > flick.height);
        flick.forceActiveFocus();
        const band = view.header.mapToItem(w.contentItem, 0, 0);
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            keyClick(Qt.Key_Home);
            tryVerify(() => Math.abs(flick.contentY - flick.minimumY) < 1, 5000, "at the answer's top");
            pixels.frame(w.contentItem);
            const top = "quick_ai_long_top_" + theme;
            verify(pixels.grab(w.contentItem, top));
            for (let i = 0; i < 3; ++i)
                keyClick(Qt.Key_Down);
            tryVerify(() => flick.contentY - flick.minimumY > 60, 5000, "the answer's top lies under the header");
            pixels.frame(w.contentItem);
            const scrolled = "quick_ai_long_scrolled_" + theme;
            verify(pixels.grab(w.contentItem, scrolled));
            let differing = 0;
            for (let y = Math.round(band.y); y < band.y + view.header.height; y += 2) {
                for (let x = Math.round(band.x) + 16; x < band.x + view.header.width - 16; x += 3) {
                    const a = pixels.pixel(top, x, y);
                    const b = pixels.pixel(scrolled, x, y);
                    if (Math.abs(a.r - b.r) > 0.02 || Math.abs(a.g - b.g) > 0.02 || Math.abs(a.b - b.b) > 0.02
                            || Math.abs(a.a - b.a) > 0.02)
                        ++differing;
                }
            }
            compare(differing, 0, "pixels of the header band that changed with the scroll in " + theme);
        }
    }

    function test_sheets() {
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            let view = open();
            tryVerify(() => view.greeting.visible && view.composer.activeFocus);
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, "quick_ai_empty_" + theme));
            Launcher.leaving.popToRoot();
            wait(0);

            view = open("What is a good name for a cat?");
            verify(chatFixture.finishAnswer(chatFixture.streamCount(),
                                            "A few ideas: **Miso**, **Pepper** or **Juniper**."));
            tryVerify(() => !view.host.session.streaming && view.transcript.count > 0);
            tryVerify(() => chatFixture.revealed(view.host.session), 5000);
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, "quick_ai_answer_" + theme));
            Launcher.leaving.popToRoot();
            wait(0);
        }
    }
}
