import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// The chat transcript over real chat sessions whose replies the test streams: the rows' heights,
// cards and components in both forms, the tool card and group header, when the view follows the
// end of a growing reply and when it stays where the reader put it (wheel with angle and pixel
// deltas, keys, scroll bar, clicks, touch drags, reveals, tool toggles), the jump button and the
// model row; and the greeting on a clock the test sets.
TestCase {
    id: testCase

    name: "ChatTranscript"
    when: windowShown
    visible: true
    width: 700
    height: 900

    property var clockTime: new Date(2026, 0, 5, 9, 0)
    property int escapes: 0

    Component {
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: transcriptComponent

        Item {
            id: host

            required property ChatSession session
            property alias transcript: transcript
            property alias typing: typing

            width: 600
            height: 400
            Keys.onEscapePressed: ++testCase.escapes

            TextInput {
                id: typing

                y: 400
                width: 200
                height: 20
            }

            ChatTranscript {
                id: transcript

                width: parent.width
                height: 400
                session: host.session
                typingTarget: typing
            }
        }
    }

    Component {
        id: blockComponent

        ChatDocumentBlock {
            width: 600
            kind: "tail"
            text: ""
            blockType: Markdown.Paragraph
            blockData: ({ html: "" })
            blockIndex: 0
            markdownModel: null
            pending: false
            attachments: []
            failed: false
            tool: ({})
        }
    }

    Component {
        id: toolComponent

        ToolInvocation {
            width: 480
            name: "Search"
            status: "succeeded"
        }
    }

    Component {
        id: headerComponent

        ToolInvocationHeader {
            width: 480
            title: "Search"
            status: "succeeded"
        }
    }

    Component {
        id: greetingComponent

        ChatGreeting {
            width: 400
            _clock: () => testCase.clockTime
        }
    }

    Component {
        id: markdownModelComponent
        MarkdownModel {}
    }

    Component {
        id: typingComponent

        TextInput {
            width: 100
            height: 20
        }
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName });
    }

    function block(props) {
        const b = createTemporaryObject(blockComponent, testCase, props ?? {});
        verify(b);
        return b;
    }

    function makeTranscript(props) {
        const session = chatFixture.createSession();
        verify(session);
        const host = createTemporaryObject(transcriptComponent, testCase, { session: session });
        verify(host);
        if (props)
            for (const key in props)
                host.transcript[key] = props[key];
        return host;
    }

    // Sends `text` and waits for the provider's stream; answers the number of streams now made.
    function ask(session, text) {
        // A finished first answer starts a title request, whose stream may come a pass later.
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
            text += (word ?? "Line") + " " + i + " of a long reply that keeps on growing.\n\n";
        return text;
    }

    function rowBlock(view, kind, nth) {
        let seen = 0;
        const children = view.contentItem.children;
        let found = [];
        for (let i = 0; i < children.length; ++i) {
            const child = children[i];
            if (child.kind === kind && child.visible)
                found.push(child);
        }
        found.sort((a, b) => a.y - b.y);
        return found[nth ?? 0] ?? null;
    }

    function settle(view, session) {
        if (session)
            tryVerify(() => chatFixture.revealed(session), 5000);
        // Not only no pass running: every row measured and made, nothing polished or timed to
        // come, as on a busy machine a reply's rows settle over several turns.
        tryVerify(() => !view.layoutChanging && documentFixture.settled(view.layout), 5000, "the transcript settles");
        wait(50);
        tryVerify(() => !view.layoutChanging && documentFixture.settled(view.layout), 5000, "the transcript settles");
    }

    function init() {
        escapes = 0;
    }

    function cleanup() {
        chatFixture.restoreModels();
        mouseMove(testCase, testCase.width - 2, testCase.height - 2);
    }

    // --- blocks ---

    function test_tailHeights_data() {
        return [
            { tag: "settled compact", compact: true, pending: false, awaiting: false, height: 20 },
            { tag: "settled full", compact: false, pending: false, awaiting: false, height: 32 },
            { tag: "settled while awaiting another turn", compact: true, pending: false, awaiting: true, height: 20 },
            { tag: "activity compact", compact: true, pending: true, awaiting: true, height: 52 },
            { tag: "activity full", compact: false, pending: true, awaiting: true, height: 64 },
            { tag: "pending, answer streaming", compact: true, pending: true, awaiting: false, height: 20 },
        ];
    }

    function test_tailHeights(data) {
        const b = block({ compact: data.compact, pending: data.pending, awaitingResponse: data.awaiting });
        compare(b.height, data.height);
        if (data.compact && data.height === 20)
            compare(b.card.height, 12, "the settled tail draws the card's last 12 px");
    }

    function test_failedTailShowsTheErrorInDangerAndNoDots() {
        for (const compact of [true, false]) {
            const b = block({ compact: compact, failed: true, pending: true, awaitingResponse: true, text: "Rate limited." });
            const tail = b.content.item;
            verify(tail.errorText.visible);
            compare(tail.errorText.text, "Rate limited.");
            compare(tail.errorText.color, Theme.danger);
            verify(!tail.activityRow.visible, "never the dots");
            verify(!tail.dots.active);
            verify(tail.errorText.implicitHeight > 0);
            compare(b.height, 8 + tail.errorText.implicitHeight + (compact ? 20 : 32));
            if (compact) {
                compare(b.cardRect.color, Config.withAlpha(Theme.danger, 0.06));
                compare(b.cardRect.border.color, Config.withAlpha(Theme.danger, 0.35));
            }
        }
    }

    function test_dotsAloneThenThinkingBeforeThem() {
        const b = block({ pending: true, awaitingResponse: true });
        const tail = b.content.item;
        verify(tail.activityRow.visible);
        verify(tail.dots.active);
        verify(!tail.label.visible);
        compare(tail.dots.x, 0, "the dots alone sit at the content's left edge");
        compare(b.content.x, 16 + 12);

        b.thinking = true;
        verify(tail.label.visible);
        compare(tail.label.text, "Thinking");
        compare(tail.label.x, 0);
        verify(tail.label.width > 0);
        tryCompare(tail.dots, "x", tail.label.width + 8);

        b.awaitingResponse = false;
        verify(!tail.activityRow.visible);
        verify(!tail.dots.active);
        compare(b.height, 20);
    }

    function test_bubbleWidth_data() {
        return [
            { tag: "short text", text: "Hi", attachments: [], check: w => w === 48 },
            { tag: "attachment", text: "Hi", attachments: [{ id: 1, name: "notes.txt", detail: "1 KiB", loading: false, error: "" }],
              check: w => w === 320 },
            { tag: "long text", text: "word ".repeat(200), attachments: [], check: w => Math.abs(w - 0.84 * 568) < 0.01 },
            { tag: "medium text", text: "A question of some length", attachments: [], check: w => w > 48 && w < 0.84 * 568 },
        ];
    }

    function test_bubbleWidth(data) {
        const b = block({ kind: "query", compact: false, text: data.text, attachments: data.attachments });
        const row = b.content.item;
        verify(row.bubble);
        compare(b.topPadding, 0);
        compare(b.content.width, 600 - 2 * 16);
        const w = row.bubble.width;
        verify(data.check(w), "bubble width " + w);
        verify(w <= 0.84 * b.content.width + 0.01);
        compare(row.bubble.x + row.bubble.width, row.width, "anchored to the right edge");
        compare(row.height, row.bubble.height + 20);
    }

    function test_emptyCompactQuestionKeepsItsTopPadding() {
        const b = block({ kind: "query", compact: true, text: "", attachments: [] });
        compare(b.topPadding, 12);
        compare(b.content.item.height, 0);
        compare(b.height, 12);
    }

    function test_onlyGroupedToolRowsAreIndented_data() {
        return [
            { tag: "grouped tool", kind: "tool", tool: { id: 1, name: "a", grouped: true }, indented: true, top: 0 },
            { tag: "lone tool", kind: "tool", tool: { id: 1, name: "a" }, indented: false, top: 4 },
            { tag: "tool grouped false", kind: "tool", tool: { id: 1, name: "a", grouped: false }, indented: false, top: 4 },
            { tag: "group with grouped", kind: "toolGroup", tool: { id: 1, count: 2, grouped: true }, indented: false, top: 4 },
        ];
    }

    function test_onlyGroupedToolRowsAreIndented(data) {
        for (const compact of [true, false]) {
            const b = block({ kind: data.kind, tool: data.tool, compact: compact, horizontalPadding: 16 });
            const base = 16 + (compact ? 12 : 0);
            compare(b.content.x, base + (data.indented ? 20 : 0));
            compare(b.content.width, 600 - 2 * base - (data.indented ? 20 : 0));
            compare(b.topPadding, data.top);
        }
    }

    function test_groupHeaderTitleAndSubtitle_data() {
        return [
            { tag: "name and summary", tool: { id: 7, count: 3, name: "Search", summary: "cats" }, title: "3 tool calls", subtitle: "Search · cats" },
            { tag: "empty summary", tool: { id: 7, count: 2, name: "Search", summary: "" }, title: "2 tool calls", subtitle: "Search" },
            { tag: "missing summary", tool: { id: 7, count: 2, name: "Search" }, title: "2 tool calls", subtitle: "Search" },
            { tag: "missing count and name", tool: { id: 7 }, title: "0 tool calls", subtitle: "" },
            { tag: "summary without name", tool: { id: 7, count: 4, summary: "x" }, title: "4 tool calls", subtitle: " · x" },
        ];
    }

    function test_groupHeaderTitleAndSubtitle(data) {
        const b = block({ kind: "toolGroup", tool: data.tool });
        const header = b.content.item;
        compare(header.title, data.title);
        compare(header.subtitle, data.subtitle);
        compare(header.status, "queued");
        compare(header.expanded, false);
        const toggled = spy(b, "toolGroupToggled");
        header.toggled();
        compare(toggled.count, 1);
        compare(toggled.signalArguments[0][0], 7);
    }

    function test_emptyToolMapDrawsTheDefaults() {
        const b = block({ kind: "tool", tool: ({}) });
        const card = b.content.item;
        compare(card.name, "");
        compare(card.status, "queued");
        compare(card.statusText, null);
        compare(card.durationMs, null);
        compare(card.hasOutput, false);
        compare(card.header.statusText, "Queued");
    }

    function test_imagesAreCapped_data() {
        return [
            { tag: "compact markdown", kind: "markdown", compact: true, cap: 200 },
            { tag: "full markdown", kind: "markdown", compact: false, cap: 360 },
            { tag: "compact image", kind: "image", compact: true, cap: 200 },
            { tag: "full image", kind: "image", compact: false, cap: 360 },
        ];
    }

    function test_imagesAreCapped(data) {
        const b = block({ kind: data.kind, compact: data.compact, blockType: Markdown.Image,
                          blockData: { src: "", alt: "" } });
        compare(b.content.item.maxImageHeight, data.cap);
        verify(b.content.item.item, "the image block is made");
        compare(b.content.item.item.maxImageHeight, data.cap);
    }

    // An answer that names a web picture: nothing is fetched until the person clicks it.
    function test_webImagesOfAnAnswerWaitForAClick() {
        const url = http.servePicture("/answer-chart.png", 80, 40);
        const host = makeTranscript();
        const t = host.transcript;
        const streams = ask(t.session, "Draw it");
        verify(chatFixture.finishAnswer(streams, "Here:\n\n![chart](" + url + ")\n\nDone."));
        tryVerify(() => !t.session.streaming, 5000);
        settle(t.documentView, t.session);
        let image = null;
        tryVerify(() => {
            const children = t.documentView.contentItem.children;
            for (let i = 0; i < children.length; ++i) {
                const row = children[i];
                if (row.kind === "markdown" && row.blockType === Markdown.Image)
                    image = row.content.item.item;
            }
            return image !== null;
        }, 5000);
        verify(image.held);
        compare(image.address, url);
        verify(image.heldNotice.visible);
        wait(200);
        compare(http.requestCountFor("/answer-chart.png"), 0, "nothing fetched unasked");
        mouseClick(image.frame);
        verify(!image.held);
        tryVerify(() => image.ready, 10000);
        verify(http.requestCountFor("/answer-chart.png") > 0);
    }

    function test_rowsWithoutModelUseTheImageActions() {
        const actions = createTemporaryObject(markdownModelComponent, testCase);
        const b = block({ kind: "image", blockType: Markdown.Image, blockData: { src: "" }, imageActions: actions });
        compare(b.content.item.mdModel, actions);
    }

    // The compact card over a real conversation: two turns, the second failed.
    function test_compactSlicesJoinIntoOneCard() {
        const host = makeTranscript();
        const t = host.transcript;
        const session = t.session;
        let streams = ask(session, "First question");
        verify(chatFixture.finishAnswer(streams, "First answer."));
        tryVerify(() => !session.streaming, 5000);
        streams = ask(session, "Second question");
        verify(chatFixture.failAnswer(streams, "The model is overloaded."));
        tryVerify(() => !session.streaming, 5000);
        settle(t.documentView);

        const view = t.documentView;
        const query = rowBlock(view, "query", 0);
        const answer = rowBlock(view, "markdown", 0);
        const tail = rowBlock(view, "tail", 0);
        const secondQuery = rowBlock(view, "query", 1);
        const failedTail = rowBlock(view, "tail", 1);
        verify(query && answer && tail && secondQuery && failedTail);

        compare(query.cardRect.y, 0);
        compare(query.cardRect.height, query.card.height + 8);
        compare(answer.cardRect.y, -8);
        compare(answer.cardRect.height, answer.card.height + 16);
        compare(tail.cardRect.y, -8);
        compare(tail.cardRect.height, tail.card.height + 8);
        compare(tail.card.height, tail.height - 8);
        // Rows are stacked without gaps; the 8 px below the tail part the cards.
        compare(answer.y, query.y + query.height);
        compare(secondQuery.y, tail.y + tail.height);
        compare(secondQuery.y - (tail.y + tail.card.height), 8);

        compare(query.cardRect.color, Config.withAlpha(Theme.foreground, 0.04));
        compare(query.cardRect.border.color, Config.withAlpha(Theme.foreground, 0.12));
        for (const row of [secondQuery, failedTail]) {
            verify(row.failed);
            compare(row.cardRect.color, Config.withAlpha(Theme.danger, 0.06));
            compare(row.cardRect.border.color, Config.withAlpha(Theme.danger, 0.35));
        }
        compare(failedTail.content.item.errorText.text, "The model is overloaded.");
        verify(!failedTail.content.item.activityRow.visible);
    }

    function test_fullFormHasNoCards() {
        const host = makeTranscript({ compact: false });
        const session = host.transcript.session;
        const streams = ask(session, "Hello there");
        verify(chatFixture.finishAnswer(streams, "Hi."));
        tryVerify(() => !session.streaming, 5000);
        settle(host.transcript.documentView);
        const query = rowBlock(host.transcript.documentView, "query", 0);
        const tail = rowBlock(host.transcript.documentView, "tail", 0);
        verify(!query.card.visible);
        verify(query.content.item.bubble);
        compare(tail.height, 32);
        compare(host.transcript.horizontalPadding, 24);
    }

    // --- tool card ---

    function test_durationText_data() {
        return [
            { tag: "0", ms: 0, label: "Completed · 0 ms" },
            { tag: "999", ms: 999, label: "Completed · 999 ms" },
            { tag: "1000", ms: 1000, label: "Completed · " + Number(1).toLocaleString(Qt.locale(), "f", 1) + " s" },
            { tag: "61500", ms: 61500, label: "Completed · " + Number(61.5).toLocaleString(Qt.locale(), "f", 1) + " s" },
            { tag: "null", ms: null, label: "Completed" },
            { tag: "undefined", ms: undefined, label: "Completed" },
        ];
    }

    function test_durationText(data) {
        const h = createTemporaryObject(headerComponent, testCase, { durationMs: data.ms });
        compare(h.statusLabel, data.label);
        verify(!h.stateLabel.visible, "a settled success shows no state text");
        compare(h.toolTip.text, data.label);
    }

    function test_stateTextPerStatus_data() {
        return [
            { tag: "queued", status: "queued", text: "Queued", shown: true, color: "textMuted" },
            { tag: "awaiting", status: "awaiting_approval", text: "Waiting for approval", shown: true, color: "accent" },
            { tag: "running", status: "running", text: "Running…", shown: false, color: "textMuted" },
            { tag: "succeeded", status: "succeeded", text: "Completed", shown: false, color: "textMuted" },
            { tag: "completed", status: "completed", text: "Completed", shown: false, color: "textMuted" },
            { tag: "failed", status: "failed", text: "Failed", shown: true, color: "danger" },
            { tag: "declined", status: "declined", text: "Declined", shown: true, color: "textMuted" },
            { tag: "cancelled", status: "cancelled", text: "Cancelled", shown: true, color: "textMuted" },
            { tag: "unknown", status: "exploded", text: "Queued", shown: true, color: "textMuted" },
        ];
    }

    function sameColor(a, b) {
        return String(a) === String(b);
    }

    function test_stateTextPerStatus(data) {
        const h = createTemporaryObject(headerComponent, testCase, { status: data.status });
        compare(h.statusText, data.text);
        compare(h.stateLabel.visible, data.shown);
        verify(sameColor(h.stateLabel.color, Theme[data.color]), h.stateLabel.color + " " + Theme[data.color]);
        compare(h.spinner.visible, data.status === "running");
        verify(sameColor(h.titleLabel.color, data.status === "running" ? Theme.foreground : Theme.textMuted));
        h.resultStatusText = "3 results";
        compare(h.statusText, "3 results");
        verify(h.stateLabel.visible, "a result's text always shows");
        verify(sameColor(h.stateLabel.color, Theme[data.color]));
    }

    function test_failedCallIsInDangerInTheDetailsToo() {
        const card = createTemporaryObject(toolComponent, testCase, { status: "failed", expanded: true, hasOutput: true,
                                                                     output: "boom", durationMs: 12 });
        compare(card.header.stateLabel.text, "Failed");
        compare(card.header.stateLabel.color, Theme.danger);
        verify(card.details);
        compare(card.details.stateLine.text, "Failed · 12 ms");
        compare(card.details.stateLine.color, Theme.danger);
    }

    function test_outputRows() {
        const card = createTemporaryObject(toolComponent, testCase, { expanded: true, hasOutput: true, output: "" });
        verify(card.details.divider.visible);
        verify(card.details.noOutput.visible);
        compare(card.details.noOutput.text, "No output");
        verify(!card.details.outputText.visible);
        card.hasOutput = false;
        verify(!card.details.divider.visible);
        verify(!card.details.noOutput.visible);
        verify(!card.details.outputText.visible);
    }

    function test_finalLineBreakIsDropped_data() {
        return [
            { tag: "crlf", output: "result\r\n", shown: "result" },
            { tag: "lf", output: "result\n", shown: "result" },
            { tag: "two breaks keep one", output: "result\n\n", shown: "result\n" },
            { tag: "inner breaks stay", output: "a\nb", shown: "a\nb" },
            { tag: "none", output: "result", shown: "result" },
        ];
    }

    function test_finalLineBreakIsDropped(data) {
        const card = createTemporaryObject(toolComponent, testCase, { expanded: true, hasOutput: true, output: data.output });
        verify(card.details.outputText.visible);
        compare(card.details.outputText.text, data.shown);
    }

    function test_summaryOrArguments() {
        const card = createTemporaryObject(toolComponent, testCase, { expanded: true, arguments: "{\"q\": 1}", summary: "" });
        compare(card.details.callText.text, "{\"q\": 1}", "no summary: the arguments");
        card.details.openMenu();
        tryVerify(() => card.details.menu.opened, 3000);
        verify(!card.details.showArgumentsItem.visible, "and no Show Arguments");
        compare(card.details.showArgumentsItem.height, 0);
        card.details.menu.close();
        tryVerify(() => !card.details.menu.visible, 3000);

        card.summary = "Searching for cats";
        compare(card.details.callText.text, "Searching for cats");
        card.details.openMenu();
        tryVerify(() => card.details.menu.opened, 3000);
        verify(card.details.showArgumentsItem.visible);
        card.details.menu.close();
        tryVerify(() => !card.details.menu.visible, 3000);
        card.details.showArgumentsItem.triggered();
        compare(card.details.callText.text, "{\"q\": 1}");
        verify(card.details.showArgumentsItem.checked);

        card.expanded = false;
        verify(!card.details);
        compare(card.height, card.header.height);
        card.expanded = true;
        compare(card.details.callText.text, "Searching for cats", "each opening starts afresh");
    }

    function test_titleLineBreaksBecomeSpaces() {
        const h = createTemporaryObject(headerComponent, testCase, { title: "Read\nthe\r\n\tfile", subtitle: "a\n b" });
        compare(h.titleLabel.text, "Read the file");
        compare(h.subtitleLabel.text, "a b");
        compare(h.toolTip.text, "a\n b\nCompleted", "the tool tip keeps the subtitle as it is");
    }

    function test_cardHeight() {
        const card = createTemporaryObject(toolComponent, testCase, { expanded: true, hasOutput: true, output: "ok" });
        compare(card.header.height, Math.max(28, card.header.titleLabel.implicitHeight + 10));
        compare(card.details.mapToItem(card, 0, 0).x, 20);
        compare(card.details.mapToItem(card, 0, 0).y, card.header.height + 4);
        compare(card.details.width, 460);
        compare(card.height, card.header.height + 4 + card.details.height);
        verify(card.details.height < 240);
        verify(!card.details.scrollable);
        compare(card.details.wheelHandler.target, null, "details that fit take no wheel turns");
    }

    function test_typedLetterGoesToTheTypingTarget() {
        const target = createTemporaryObject(typingComponent, testCase, { y: 600 });
        const card = createTemporaryObject(toolComponent, testCase, { expanded: true, typingTarget: target,
                                                                     hasOutput: true, output: "text" });
        card.details.view.forceActiveFocus();
        verify(card.details.view.activeFocus);
        keyClick(Qt.Key_K);
        compare(target.text, "k");
        verify(target.activeFocus);
    }

    function test_toolTipOnClosedCardsOnly() {
        const h = createTemporaryObject(headerComponent, testCase, { subtitle: "x", durationMs: 1200 });
        compare(h.toolTip.delay, 700);
        mouseMove(h, 100, h.height / 2);
        tryVerify(() => h.showDisclosure);
        tryVerify(() => h.toolTip.visible, 3000);
        h.expanded = true;
        tryVerify(() => !h.toolTip.visible, 3000);
        h.expanded = false;
        tryVerify(() => h.toolTip.visible, 3000);
    }

    function test_headerTogglesByClickAndKeys() {
        const h = createTemporaryObject(headerComponent, testCase);
        const toggled = spy(h, "toggled");
        mouseClick(h);
        h.forceActiveFocus();
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Space);
        keyClick(Qt.Key_Enter);
        compare(toggled.count, 3);
        compare(h.Accessible.description, "Expand tool details");
        h.expanded = true;
        compare(h.Accessible.description, "Collapse tool details");
    }

    // A card with tall details inside a real transcript: the panel scrolls first, then the wheel
    // reaches the transcript.
    function test_tallDetailsScrollThenPassTheWheelOn() {
        const host = makeTranscript();
        const t = host.transcript;
        const session = t.session;
        const streams = ask(session, "Run it");
        verify(chatFixture.streamText(streams, lines(20, "Before")));
        verify(chatFixture.reportTool(streams, { callId: "t1", name: "shell", arguments: "{}", status: "running" }));
        verify(chatFixture.reportTool(streams, { callId: "t1", name: "shell", arguments: "{}", status: "completed",
                                                 output: lines(40, "Output") }));
        verify(chatFixture.finishAnswer(streams, ""));
        tryVerify(() => !session.streaming, 5000);
        settle(t.documentView, session);
        const toolRow = rowBlock(t.documentView, "tool", 0);
        verify(toolRow);
        toolRow.content.item.toggled();
        tryVerify(() => toolRow.content.item.details !== null, 5000);
        settle(t.documentView);
        const panel = toolRow.content.item.details;
        compare(panel.height, 240);
        verify(panel.scrollable);
        compare(panel.wheelHandler.target, panel.view);

        // Bring the whole panel into view, away from the end.
        t.scrollController.pauseFollowing();
        const panelTop = panel.mapToItem(t.documentView.contentItem, 0, 0).y;
        t.documentView.contentY = panelTop - 40;
        settle(t.documentView);
        const before = t.documentView.contentY;
        chatFixture.wheel(panel.view, Qt.point(0, -120), Qt.point(0, 0));
        tryVerify(() => panel.view.contentY > 0, 2000);
        wait(300);
        compare(t.documentView.contentY, before, "the panel takes the turn");

        // At the panel's top a turn upward moves nothing there and scrolls the transcript.
        panel.view.contentY = 0;
        wait(20);
        chatFixture.wheel(panel.view, Qt.point(0, 120), Qt.point(0, 0));
        tryVerify(() => t.documentView.contentY < before, 2000);
        compare(panel.view.contentY, 0);
    }

    // --- following ---

    function streamingTranscript(props) {
        const host = makeTranscript(props);
        const t = host.transcript;
        const streams = ask(t.session, "Tell me a long story");
        verify(chatFixture.streamText(streams, lines(30)));
        settle(t.documentView, t.session);
        tryVerify(() => t.documentView.maximumY > t.documentView.minimumY + 400, 5000);
        return { host: host, t: t, view: t.documentView, c: t.scrollController, streams: streams };
    }

    function test_newTranscriptFollowsAStreamingReply() {
        const s = streamingTranscript();
        verify(s.c.following);
        verify(!s.c.paused);
        verify(s.view.followEnd);
        tryVerify(() => s.view.atYEnd, 5000);
        for (let i = 0; i < 3; ++i) {
            verify(chatFixture.streamText(s.streams, lines(5, "More " + i)));
            settle(s.view);
            tryVerify(() => s.view.atYEnd, 5000);
            verify(!s.t.jumpButton.visible);
        }
    }

    function test_oneNotchUpDetaches() {
        const s = streamingTranscript();
        tryVerify(() => s.view.atYEnd, 5000);
        const end = s.view.contentY;
        chatFixture.wheel(s.view, Qt.point(0, 120), Qt.point(0, 0));
        verify(!s.c.following);
        tryVerify(() => s.view.contentY < end - 10, 2000);
        wait(300);
        settle(s.view);
        const kept = s.view.contentY;
        verify(chatFixture.streamText(s.streams, lines(10, "Later")));
        settle(s.view, s.t.session);
        compare(s.view.contentY, kept, "the view stays while the reply grows");
        verify(s.t.jumpButton.visible);

        s.view.contentY = s.view.maximumY - 40;
        verify(!s.c.showJumpButton, "exactly 40 px above the end: hidden");
        s.view.contentY = s.view.maximumY - 41;
        verify(s.c.showJumpButton);
    }

    function test_notchDownWhileFollowingIsConsumed() {
        const s = streamingTranscript();
        tryVerify(() => s.view.atYEnd, 5000);
        // Move off the end without leaving the following state, as a layout might.
        s.view.contentY = s.view.maximumY - 400;
        verify(s.c.following);
        chatFixture.wheel(s.view, Qt.point(0, -120), Qt.point(0, 0));
        verify(s.c.following);
        // One step of the wheel handler would not reach the end from 400 px away.
        compare(s.view.contentY, s.view.maximumY);
        wait(300);
        settle(s.view);
        compare(s.view.contentY, s.view.maximumY);
    }

    function test_notchesDownResumeNearTheEndAsItWas() {
        const s = streamingTranscript();
        s.c.pauseFollowing();
        s.view.contentY = s.view.maximumY - 300;
        const armedAt = s.view.maximumY;
        chatFixture.wheel(s.view, Qt.point(0, -120), Qt.point(0, 0));
        verify(!s.c.following, "one notch does not reach the end");
        compare(s.c._resumePosition, armedAt);
        wait(300);
        verify(!s.c.following);
        // The reply grows meanwhile; the end as it was still counts.
        verify(chatFixture.streamText(s.streams, lines(10, "Grown")));
        settle(s.view, s.t.session);
        verify(s.view.maximumY > armedAt + 100);
        verify(!s.c.following);
        s.view.contentY = armedAt - 3;
        verify(!s.c.following, "3 px short stays detached");
        s.view.contentY = armedAt - 2;
        verify(s.c.following, "within 2 px resumes");
        tryVerify(() => s.view.atYEnd, 2000);
    }

    function test_altWheelChangesNothing() {
        const s = streamingTranscript();
        for (const following of [true, false]) {
            if (!following)
                s.c.pauseFollowing();
            chatFixture.wheel(s.view, Qt.point(0, 120), Qt.point(0, 0), Qt.AltModifier);
            compare(s.c.following, following);
            chatFixture.wheel(s.view, Qt.point(0, -120), Qt.point(0, 0), Qt.AltModifier);
            compare(s.c.following, following);
            compare(s.c._resumePosition, null);
        }
    }

    function test_zeroAngleDeltaUsesThePixelDelta() {
        const s = streamingTranscript();
        chatFixture.wheel(s.view, Qt.point(0, 0), Qt.point(0, 30));
        verify(!s.c.following, "pixels toward the beginning detach");
        s.c.scrollToBottom();
        verify(s.c.following);
        chatFixture.wheel(s.view, Qt.point(120, 0), Qt.point(0, 30));
        verify(s.c.following, "a horizontal angle delta is judged by itself and ignored");
    }

    function test_downAtTheEndResumesUpAtTheTopStays() {
        const s = streamingTranscript();
        tryVerify(() => s.view.atYEnd, 5000);
        s.c.pauseFollowing();
        s.view.forceActiveFocus();
        keyClick(Qt.Key_Down);
        verify(s.c.following);

        keyClick(Qt.Key_Home);
        verify(!s.c.following);
        compare(s.view.contentY, s.view.minimumY);
        keyClick(Qt.Key_Up);
        compare(s.view.contentY, s.view.minimumY);
        verify(!s.c.following);
        keyClick(Qt.Key_PageDown);
        // A page is the uncovered height less a line, which stays in sight.
        compare(s.view.contentY, s.view.minimumY + s.t.viewport.usableHeight - s.t.viewport.lineHeight);
        verify(!s.c.following);
    }

    function test_layoutPassesNeverResume() {
        const s = streamingTranscript();
        tryVerify(() => s.view.atYEnd, 5000);
        // At the end while rows still settle, the view follows them: the end it keeps is the settled one.
        settle(s.view);
        verify(s.view.atYEnd);
        // Detached at the end without an armed position: growth moves nothing and resumes nothing.
        s.c.pauseFollowing();
        const kept = s.view.contentY;
        verify(chatFixture.streamText(s.streams, lines(10, "Grown")));
        settle(s.view, s.t.session);
        verify(!s.c.following);
        compare(s.view.contentY, kept);
    }

    function test_scrollBarPressDetachesReleaseAtTheBottomResumes() {
        const s = streamingTranscript();
        tryVerify(() => s.view.atYEnd, 5000);
        const bar = s.view.ScrollBar.vertical;
        bar.pressed = true;
        verify(!s.c.following);
        verify(s.c.paused);
        verify(!s.view.followEnd);
        bar.pressed = false;
        verify(s.c.following, "released at the end");

        bar.pressed = true;
        s.view.contentY = s.view.minimumY + 50;
        verify(!s.c.following);
        bar.pressed = false;
        verify(!s.c.following, "released elsewhere: detached");

        // Growth while held moves the thumb without the user; that decides nothing.
        bar.pressed = true;
        s.view.contentY = s.view.maximumY;
        verify(s.c.following, "thumb dragged to the bottom");
        verify(chatFixture.streamText(s.streams, lines(10, "Held")));
        settle(s.view, s.t.session);
        verify(s.c.following);
        bar.pressed = false;
        verify(s.c.following);
        tryVerify(() => s.view.atYEnd, 2000);
    }

    function test_clickWithoutSelectionResumesOnlyAtTheEnd() {
        const s = streamingTranscript();
        tryVerify(() => s.view.atYEnd, 5000);
        s.c.pauseFollowing();
        mousePress(s.view, 200, 150);
        verify(s.view.document.selecting);
        verify(s.c.paused);
        mouseRelease(s.view, 200, 150);
        verify(s.c.following, "released at the end: following again");

        s.c.pauseFollowing();
        s.view.contentY = s.view.minimumY + 100;
        mouseClick(s.view, 200, 150);
        verify(!s.c.following, "away from the end it stays detached");
    }

    function test_selectionKeepsFollowingOff() {
        const s = streamingTranscript();
        tryVerify(() => s.view.atYEnd, 5000);
        s.t.selection.selectAll();
        verify(!s.c.following);
        s.view.contentY = s.view.maximumY;
        s.t.selection.clearSelection();
        verify(s.c.following, "cleared at the end");
    }

    function test_touchDragArmsTheEndItStartedFrom() {
        const s = streamingTranscript();
        tryVerify(() => s.view.atYEnd, 5000);
        const armedAt = s.view.maximumY;
        const touch = touchEvent(s.view);
        touch.press(0, s.view, 200, 100).commit();
        for (let y = 110; y <= 300; y += 10)
            touch.move(0, s.view, 200, y).commit();
        touch.release(0, s.view, 200, 300).commit();
        tryVerify(() => !s.c.following, 2000);
        compare(s.c._resumePosition, armedAt);
        tryVerify(() => !s.view.moving, 5000);
        verify(s.view.contentY < armedAt - 10);
        s.view.contentY = armedAt;
        verify(s.c.following);
    }

    function test_noScrollBarLeavesTheOtherRules() {
        const s = streamingTranscript();
        s.c.scrollbar = null;
        verify(!s.c.scrollbarPressed);
        chatFixture.wheel(s.view, Qt.point(0, 120), Qt.point(0, 0));
        verify(!s.c.following);
    }

    // --- transcript ---

    function test_modelRowOnlyCompactSettledWithALabel() {
        const host = makeTranscript();
        const t = host.transcript;
        const row = findChild(t.documentView, "modelRow");
        verify(row);
        compare(t.session.modelLabel, "");
        compare(row.height, 0);
        const streams = ask(t.session, "Hi");
        verify(chatFixture.finishAnswer(streams, "Hello."));
        tryVerify(() => !t.session.streaming, 5000);
        compare(t.session.modelLabel, "Model one");
        verify(row.visible);
        tryVerify(() => row.height > 0);
        const next = ask(t.session, "Again");
        verify(t.session.streaming);
        compare(row.height, 0, "hidden while the next reply streams");
        verify(chatFixture.finishAnswer(next, "Sure."));
        tryVerify(() => !t.session.streaming, 5000);
        tryVerify(() => row.height > 0);
        t.compact = false;
        compare(row.height, 0, "never in the full form");
        verify(!row.visible);
    }

    function test_homePausesAndShowsTheTopWhileTheReplyGrows() {
        const s = streamingTranscript();
        s.view.forceActiveFocus();
        keyClick(Qt.Key_Home);
        verify(!s.c.following);
        compare(s.view.contentY, s.view.minimumY);
        verify(chatFixture.streamText(s.streams, lines(10, "Grows")));
        settle(s.view, s.t.session);
        compare(s.view.contentY, s.view.minimumY);
        verify(s.t.jumpButton.visible);
    }

    function test_endAndTheJumpButtonResume() {
        const s = streamingTranscript();
        s.view.forceActiveFocus();
        keyClick(Qt.Key_Home);
        s.t.selection.selectAll();
        verify(s.t.selection.hasSelection);
        keyClick(Qt.Key_End);
        verify(s.c.following);
        verify(s.t.selection.hasSelection, "End leaves the selection alone");
        tryVerify(() => s.view.atYEnd, 2000);

        keyClick(Qt.Key_Home);
        tryVerify(() => s.t.jumpButton.visible);
        s.host.typing.forceActiveFocus();
        s.t.selection.selectAll();
        mouseClick(s.t.jumpButton);
        verify(s.c.following);
        verify(!s.t.selection.hasSelection, "the button clears the selection");
        verify(s.view.activeFocus, "and focuses the view");
        tryVerify(() => !s.t.jumpButton.visible);
        tryVerify(() => s.view.atYEnd, 2000);
        compare(s.t.jumpButton.accessibleName, "Jump to latest");
        compare(s.t.jumpButton.width, 36);
        compare(s.t.jumpButton.radius, 18);
        compare(s.t.jumpButton.y + 36 + 12, s.t.height);
    }

    function test_toolToggleWhileFollowingDoesNotJump() {
        const host = makeTranscript();
        const t = host.transcript;
        const streams = ask(t.session, "Use tools");
        verify(chatFixture.streamText(streams, lines(12, "Intro")));
        verify(chatFixture.reportTool(streams, { callId: "a", name: "search", arguments: "{\"q\":1}" }));
        verify(chatFixture.reportTool(streams, { callId: "a", name: "search", arguments: "{\"q\":1}", status: "completed",
                                                 output: lines(6, "Found") }));
        verify(chatFixture.reportTool(streams, { callId: "b", name: "fetch", arguments: "{}" }));
        verify(chatFixture.reportTool(streams, { callId: "b", name: "fetch", arguments: "{}", status: "completed", output: "ok" }));
        verify(chatFixture.streamText(streams, lines(2, "Outro")));
        settle(t.documentView, t.session);
        const view = t.documentView;
        tryVerify(() => view.atYEnd, 5000);
        verify(t.scrollController.following);

        // Bring the group header into view while still following, then open it.
        const group = rowBlock(view, "toolGroup", 0);
        verify(group);
        compare(group.content.item.title, "2 tool calls");
        const before = view.contentY;
        const headerOnScreen = group.mapToItem(view, 0, 0).y;
        verify(headerOnScreen > 0 && headerOnScreen < view.height, "the header is in view");
        group.content.item.toggled();
        verify(!t.scrollController.following);
        tryVerify(() => rowBlock(view, "tool", 1) !== null, 5000);
        settle(view);
        compare(view.contentY, before, "the view keeps its place");
        compare(group.mapToItem(view, 0, 0).y, headerOnScreen);
        verify(!view.atYEnd, "the opened calls reach below the end");
        const grouped = rowBlock(view, "tool", 0);
        verify(grouped.groupedTool);
        compare(grouped.content.x, 16 + 12 + 20);
        compare(grouped.topPadding, 0);
    }

    function test_revealingAFindHitPauses() {
        const s = streamingTranscript();
        verify(s.c.following);
        s.t.revealPosition(1, 0, 0, 4);
        verify(!s.c.following);
        settle(s.view);
        const kept = s.view.contentY;
        verify(chatFixture.streamText(s.streams, lines(5, "After")));
        settle(s.view, s.t.session);
        compare(s.view.contentY, kept);
    }

    function test_escapeAndOtherKeysAreNotConsumed() {
        const host = makeTranscript();
        host.transcript.documentView.forceActiveFocus();
        keyClick(Qt.Key_Escape);
        compare(escapes, 1);
    }

    function test_followLatestClearsTheSelection() {
        const s = streamingTranscript();
        s.c.pauseFollowing();
        s.t.selection.selectAll();
        s.t.followLatest();
        verify(!s.t.selection.hasSelection);
        verify(s.c.following);
    }

    function test_blocksSignalsReachTheTranscript() {
        const host = makeTranscript();
        const t = host.transcript;
        const previews = spy(t, "previewRequested");
        const session = t.session;
        session.attachments.addFiles([chatFixture.writeText("notes.txt", "Names")]);
        tryVerify(() => session.canSend, 5000);
        const streams = ask(session, "See attached");
        verify(chatFixture.finishAnswer(streams, "Read it."));
        tryVerify(() => !session.streaming, 5000);
        settle(t.documentView);
        const query = rowBlock(t.documentView, "query", 0);
        verify(query);
        query.previewRequested("content");
        compare(previews.count, 1);
        compare(previews.signalArguments[0][0], "content");
    }

    function test_presentationChangesRelayout() {
        const host = makeTranscript();
        const t = host.transcript;
        const streams = ask(t.session, "Question");
        verify(chatFixture.finishAnswer(streams, "Answer."));
        tryVerify(() => !t.session.streaming, 5000);
        settle(t.documentView);
        const tail = () => rowBlock(t.documentView, "tail", 0);
        compare(tail().height, 20);
        t.compact = false;
        settle(t.documentView);
        tryVerify(() => tail() && tail().height === 32, 5000);
        compare(t.documentView.layoutKey.length, 8);
    }

    // --- greeting ---

    function test_greetingByHour_data() {
        return [
            { tag: "04:59", h: 4, m: 59, text: "Hello" },
            { tag: "05:00", h: 5, m: 0, text: "Good morning" },
            { tag: "11:59", h: 11, m: 59, text: "Good morning" },
            { tag: "12:00", h: 12, m: 0, text: "Good afternoon" },
            { tag: "17:59", h: 17, m: 59, text: "Good afternoon" },
            { tag: "18:00", h: 18, m: 0, text: "Good evening" },
            { tag: "21:59", h: 21, m: 59, text: "Good evening" },
            { tag: "22:00", h: 22, m: 0, text: "Hello" },
            { tag: "00:00", h: 0, m: 0, text: "Hello" },
        ];
    }

    function test_greetingByHour(data) {
        clockTime = new Date(2026, 0, 5, data.h, data.m);
        const g = createTemporaryObject(greetingComponent, testCase, { session: chatFixture.createSession() });
        compare(g.greeting, data.text);
        compare(g.greetingLabel.text, data.text);
    }

    function test_greetingKeepsItsTextPastNoon() {
        clockTime = new Date(2026, 0, 5, 11, 59);
        const g = createTemporaryObject(greetingComponent, testCase, { session: chatFixture.createSession() });
        compare(g.greeting, "Good morning");
        clockTime = new Date(2026, 0, 5, 12, 1);
        compare(g.pickGreeting(), "Good afternoon");
        compare(g.greeting, "Good morning");
        const later = createTemporaryObject(greetingComponent, testCase, { session: chatFixture.createSession() });
        compare(later.greeting, "Good afternoon");
    }

    function test_greetingSecondLine() {
        const session = chatFixture.createSession();
        const g = createTemporaryObject(greetingComponent, testCase, { session: session, compact: true });
        compare(g.spacing, 10);
        compare(g.greetingLabel.font.pointSize, Theme.regularFontSize + 5);
        verify(session.modelSelectorItems.length > 0);
        verify(!session.needsModel);
        verify(g.promptLabel.visible);
        compare(g.promptLabel.text, "What can I help with?");

        // The chosen model goes away while another is still offered.
        chatFixture.keepModels(["text"]);
        tryVerify(() => session.needsModel, 5000);
        verify(g.promptLabel.visible);
        compare(g.promptLabel.text, "Choose a model to start chatting.");

        chatFixture.keepModels([]);
        tryVerify(() => session.modelSelectorItems.length === 0, 5000);
        verify(!g.promptLabel.visible, "no models: no second line");
        tryCompare(g, "height", g.greetingLabel.height);

        chatFixture.restoreModels();
        tryVerify(() => !session.needsModel, 5000);
        compare(g.promptLabel.text, "What can I help with?");
        g.compact = false;
        compare(g.spacing, 12);
        compare(g.greetingLabel.font.pointSize, Theme.regularFontSize + 8);
    }

}
