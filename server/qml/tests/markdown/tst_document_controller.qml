import QtQuick
import QtTest
import Orvanta
import "../data"

TestCase {
    id: testCase

    name: "DocumentController"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: viewComponent

        DocumentTestView {}
    }

    Component {
        id: textRow

        DocumentTextRow {}
    }

    Component {
        id: markdownBlock

        DocumentMarkdownBlock {}
    }

    Component {
        id: markdownComponent

        MarkdownModel {}
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }

    // A view without a model: two texts and a rule between them, in item mode.
    Component {
        id: itemView

        Item {
            id: root

            property alias controller: controller
            property alias flickable: flickable
            property alias first: first
            property alias rule: rule
            property alias last: last

            width: 400
            height: 300

            DocumentController {
                id: controller

                container: flickable.contentItem
                flickable: flickable
            }

            Flickable {
                id: flickable

                anchors.fill: parent
                contentHeight: column.height
                DocumentScope.document: controller

                Column {
                    id: column

                    width: flickable.width
                    spacing: 8

                    DocumentTextRow {
                        id: first

                        index: 0
                        text: "Alpha beta gamma"
                    }

                    DocumentRuleRow {
                        id: rule
                    }

                    DocumentTextRow {
                        id: last

                        index: 2
                        text: "Delta epsilon"
                    }
                }
            }
        }
    }

    // Receives what the view forwards.
    Component {
        id: recorderComponent

        Item {
            property var keys: []

            x: 10
            y: 250
            width: 100
            height: 20
            Keys.onPressed: event => {
                keys.push({ key: event.key, text: event.text, modifiers: event.modifiers });
                event.accepted = true;
            }
        }
    }

    Component {
        id: inputComponent

        TextInput {
            x: 30
            y: 260
            width: 200
            height: 24
            text: "composer"
        }
    }

    function makeView(properties) {
        const view = createTemporaryObject(viewComponent, testCase, properties);
        verify(view);
        view.layout.forceLayout();
        waitForLayout(view);
        return view;
    }

    // On a busy machine the layout makes even the shown rows over a few turns.
    function waitForLayout(view) {
        tryVerify(() => documentFixture.settled(view.layout), 20000, "the layout settles");
    }

    function paragraphs(count) {
        const texts = [];
        for (let i = 0; i < count; ++i)
            texts.push("Paragraph " + i + " says something.");
        return texts;
    }

    function markdownView(text) {
        const model = createTemporaryObject(markdownComponent, testCase);
        model.setMarkdown(text);
        return makeView({ documentModel: model, model: model, delegate: markdownBlock });
    }

    // The point of a text position of an item, in the Flickable.
    function pointOf(view, item, position) {
        const rect = item.positionToRectangle(position);
        return item.mapToItem(view.flickable, rect.x + 1, rect.y + rect.height / 2);
    }

    function test_aClickOnALinkActivatesIt_data() {
        return [
            { tag: "click", dx: 0, activated: 1 },
            { tag: "4 px", dx: 4, activated: 1 },
            { tag: "5 px drag", dx: 5, activated: 0 },
        ];
    }

    function test_aClickOnALinkActivatesIt(data) {
        const view = markdownView("Go to [the site](https://example.com/page) now.");
        const spy = createTemporaryObject(spyComponent, testCase, { target: view.controller, signalName: "linkActivated" });
        const text = view.layout.itemAt(0).textAt(0);
        const p = pointOf(view, text, 9);
        mousePress(view.flickable, p.x, p.y);
        mouseMove(view.flickable, p.x + data.dx, p.y);
        mouseRelease(view.flickable, p.x + data.dx, p.y);
        compare(spy.count, data.activated);
        if (data.activated)
            compare(spy.signalArguments[0][0], "https://example.com/page");
        if (data.activated)
            verify(!view.controller.hasSelection);
        compare(view.controller.selecting, false);
    }

    function test_shiftPressExtendsFromTheAnchor() {
        const model = documentFixture.textModel(paragraphs(5));
        const view = makeView({ documentModel: model, model: model, delegate: textRow });
        const first = view.layout.itemAt(0);
        const third = view.layout.itemAt(2);
        let p = pointOf(view, first, 10);
        mouseClick(view.flickable, p.x, p.y);
        verify(!view.controller.hasSelection, "a click selects nothing");
        p = pointOf(view, third, 9);
        mousePress(view.flickable, p.x, p.y, Qt.LeftButton, Qt.ShiftModifier);
        mouseRelease(view.flickable, p.x, p.y, Qt.LeftButton, Qt.ShiftModifier);
        verify(view.controller.hasSelection);
        compare(first.selectionStart, 10);
        compare(first.selectionEnd, first.length);
        compare(third.selectionStart, 0);
        compare(third.selectionEnd, 9);
        documentFixture.setClipboardText("");
        view.controller.copy();
        compare(documentFixture.clipboardText(),
                "0 says something.\n\nParagraph 1 says something.\n\nParagraph");
    }

    function test_shiftPressWithoutAnchorIsAPlainPress() {
        const model = documentFixture.textModel(paragraphs(3));
        const view = makeView({ documentModel: model, model: model, delegate: textRow });
        const p = pointOf(view, view.layout.itemAt(1), 4);
        mousePress(view.flickable, p.x, p.y, Qt.LeftButton, Qt.ShiftModifier);
        mouseRelease(view.flickable, p.x, p.y, Qt.LeftButton, Qt.ShiftModifier);
        verify(!view.controller.hasSelection);
    }

    function test_doubleAndTripleClicks() {
        const view = createTemporaryObject(itemView, testCase);
        pixels.frame(view);
        const p = pointOf(view, view.first, 7);
        mouseDoubleClickSequence(view.flickable, p.x, p.y);
        compare(view.first.selectedText, "beta");
        verify(view.controller.hasSelection);
        // A third press at the same place within the interval takes the whole block.
        mouseClick(view.flickable, p.x, p.y);
        compare(view.first.selectionStart, 0);
        compare(view.first.selectionEnd, view.first.length);

        // The rule is one unit.
        const r = view.rule.mapToItem(view.flickable, 10, view.rule.height / 2);
        wait(Qt.styleHints.mouseDoubleClickInterval + 20);
        mouseDoubleClickSequence(view.flickable, r.x, r.y);
        verify(view.rule.selection.hasSelection);
        compare(view.rule.selection.selectionStart, 0);
        compare(view.rule.selection.selectionEnd, 1);
        verify(!view.first.selection.hasSelection);
        documentFixture.setClipboardText("");
        view.controller.copy();
        compare(documentFixture.clipboardText(), "---");
    }

    function test_ruleOffsetsAreItsHalves() {
        const view = createTemporaryObject(itemView, testCase);
        pixels.frame(view);
        const left = view.rule.mapToItem(view.flickable, 10, 10);
        const right = view.rule.mapToItem(view.flickable, view.rule.width - 10, 10);
        // From the left half across to the right half: the whole rule.
        mousePress(view.flickable, left.x, left.y);
        mouseMove(view.flickable, right.x, right.y);
        mouseRelease(view.flickable, right.x, right.y);
        compare(view.rule.selection.selectionStart, 0);
        compare(view.rule.selection.selectionEnd, 1);
        // Within the left half: nothing.
        mousePress(view.flickable, left.x, left.y);
        mouseMove(view.flickable, left.x + 20, left.y);
        mouseRelease(view.flickable, left.x + 20, left.y);
        verify(!view.rule.selection.hasSelection);
    }

    function test_aPressBelowTheLastBlockAnchorsAtItsEnd() {
        const model = documentFixture.textModel(paragraphs(2));
        const view = makeView({ documentModel: model, model: model, delegate: textRow });
        const last = view.layout.itemAt(1);
        const below = last.mapToItem(view.flickable, 20, last.height + 40);
        const p = pointOf(view, last, 4);
        mousePress(view.flickable, below.x, below.y);
        mouseMove(view.flickable, p.x, p.y);
        mouseRelease(view.flickable, p.x, p.y);
        compare(last.selectionStart, 4);
        compare(last.selectionEnd, last.length);
        verify(!view.layout.itemAt(0).selection.hasSelection);
    }

    function test_mouseMovesNeverScrollTheFlickable() {
        const model = documentFixture.textModel(paragraphs(60));
        const view = makeView({ documentModel: model, model: model, delegate: textRow });
        const p = pointOf(view, view.layout.itemAt(2), 2);
        mousePress(view.flickable, p.x, p.y);
        for (let dy = 10; dy <= 100; dy += 10)
            mouseMove(view.flickable, p.x, p.y + dy);
        mouseRelease(view.flickable, p.x, p.y + 100);
        compare(view.flickable.contentY, 0);
        verify(view.controller.hasSelection);
    }

    function test_draggingNearAnEdgeScrolls() {
        const model = documentFixture.textModel(paragraphs(80));
        const view = makeView({ documentModel: model, model: model, delegate: textRow });
        compare(documentFixture.autoScrollInterval(view.controller), 16);
        const steps = [];
        let last = view.flickable.contentY;
        const onScroll = () => {
            steps.push(view.flickable.contentY - last);
            last = view.flickable.contentY;
        };
        view.flickable.contentYChanged.connect(onScroll);

        const p = pointOf(view, view.layout.itemAt(1), 2);
        mousePress(view.flickable, p.x, p.y);
        mouseMove(view.flickable, p.x, 150);
        verify(!documentFixture.autoScrollActive(view.controller), "outside the zones nothing scrolls");
        // Deep in the bottom zone: full speed down to the end.
        mouseMove(view.flickable, p.x, view.flickable.height - 2);
        verify(documentFixture.autoScrollActive(view.controller));
        tryCompare(view.flickable, "contentY", view.flickable.contentHeight - view.flickable.height, 20000);
        verify(steps.length > 3);
        for (const step of steps)
            verify(step > 0 && step <= 12, "step " + step);
        // The selection followed the content under the pointer.
        verify(view.controller.hasSelection);

        // Near the top: back up, slower when less deep, and it stops at the top.
        steps.length = 0;
        mouseMove(view.flickable, p.x, 50);
        tryVerify(() => steps.length >= 3, 5000);
        for (const step of steps)
            verify(step < 0 && step >= -12 * (10 / 60) * (10 / 60) - 0.001, "step " + step);
        mouseMove(view.flickable, p.x, 0);
        tryCompare(view.flickable, "contentY", 0, 20000);
        wait(50);
        compare(view.flickable.contentY, 0);
        mouseRelease(view.flickable, p.x, 0);
        verify(!documentFixture.autoScrollActive(view.controller));
        view.flickable.contentYChanged.disconnect(onScroll);
    }

    function test_aSelectionAcrossRowsWithoutDelegatesCopiesEveryPart() {
        let text = "";
        for (let i = 0; i < 41; ++i)
            text += (i === 20 ? "- first item\n- second item" : "Paragraph " + i + " says something.") + "\n\n";
        const model = createTemporaryObject(markdownComponent, testCase);
        model.setMarkdown(text);
        const view = makeView({ documentModel: model, model: model, delegate: markdownBlock });
        compare(view.layout.count, 41);
        // From the start of row 2...
        const row2 = view.layout.itemAt(2).textAt(0);
        let p = pointOf(view, row2, 0);
        mouseClick(view.flickable, p.x - 1, p.y);
        // ...to the end of row 40, with only the rows near the end made.
        view.layout.positionAtEnd();
        waitForLayout(view);
        verify(!view.layout.itemAt(2), "row 2 has no delegate");
        for (let i = 2; i < 25; ++i)
            verify(!view.layout.itemAt(i), "row " + i + " has no delegate");
        for (let i = 30; i <= 40; ++i)
            verify(view.layout.itemAt(i), "row " + i + " has a delegate");
        const row40 = view.layout.itemAt(40).textAt(0);
        p = pointOf(view, row40, row40.length - 1);
        mousePress(view.flickable, p.x + 30, p.y, Qt.LeftButton, Qt.ShiftModifier);
        mouseRelease(view.flickable, p.x + 30, p.y, Qt.LeftButton, Qt.ShiftModifier);
        verify(view.controller.hasSelection);
        compare(row40.selectionEnd, row40.length);

        const expected = [];
        for (let i = 2; i <= 40; ++i) {
            if (i === 20)
                expected.push("first item", "second item");
            else
                expected.push("Paragraph " + i + " says something.");
        }
        documentFixture.setClipboardText("");
        view.controller.copy();
        compare(documentFixture.clipboardText(), expected.join("\n\n"));

        // Scrolled back, row 2 shows its share at once.
        view.flickable.contentY = 0;
        view.layout.forceLayout();
        waitForLayout(view);
        const again = view.layout.itemAt(2).textAt(0);
        compare(again.selectionStart, 0);
        compare(again.selectionEnd, again.length);
    }

    function test_copyWithoutSelection() {
        const wrapper = createTemporaryObject(keyWrapper, testCase);
        const model = documentFixture.textModel(paragraphs(3));
        const view = createTemporaryObject(viewComponent, wrapper, { documentModel: model, model: model, delegate: textRow });
        view.layout.forceLayout();
        pixels.frame(view);
        view.flickable.forceActiveFocus();
        documentFixture.setClipboardText("before");
        view.controller.copy();
        keyClick(Qt.Key_C, Qt.ControlModifier);
        compare(documentFixture.clipboardText(), "before");
        compare(wrapper.copies, 1, "Ctrl+C without a selection goes on to the view's parents");

        keyClick(Qt.Key_A, Qt.ControlModifier);
        verify(view.controller.hasSelection);
        keyClick(Qt.Key_C, Qt.ControlModifier);
        compare(documentFixture.clipboardText(), paragraphs(3).join("\n\n"));
        compare(wrapper.copies, 1);
    }

    Component {
        id: backgroundComponent

        Rectangle {
            anchors.fill: parent
            z: -1
            color: "white"
        }
    }

    Component {
        id: keyWrapper

        Item {
            property int copies: 0

            width: 400
            height: 300
            Keys.onPressed: event => {
                if (event.key === Qt.Key_C && (event.modifiers & Qt.ControlModifier))
                    ++copies;
            }
        }
    }

    function test_typingReachesTheTarget_data() {
        return [
            { tag: "letter", key: Qt.Key_A, text: "a", modifiers: Qt.NoModifier, forwarded: true },
            { tag: "Ctrl+V", key: Qt.Key_V, text: "v", modifiers: Qt.ControlModifier, forwarded: true },
            { tag: "dead key", key: Qt.Key_Dead_Acute, modifiers: Qt.NoModifier, forwarded: true },
            { tag: "AltGr character", key: Qt.Key_At, text: "@", modifiers: Qt.ControlModifier | Qt.AltModifier,
              forwarded: true },
            { tag: "Ctrl+letter", key: Qt.Key_B, text: "b", modifiers: Qt.ControlModifier, forwarded: false },
            { tag: "Meta+letter", key: Qt.Key_B, text: "b", modifiers: Qt.MetaModifier, forwarded: false },
            { tag: "arrow", key: Qt.Key_Down, modifiers: Qt.NoModifier, forwarded: false },
            { tag: "letter without a target", key: Qt.Key_A, text: "a", modifiers: Qt.NoModifier, forwarded: false,
              noTarget: true },
        ];
    }

    function test_typingReachesTheTarget(data) {
        const model = documentFixture.textModel(paragraphs(3));
        const view = makeView({ documentModel: model, model: model, delegate: textRow });
        const recorder = createTemporaryObject(recorderComponent, view);
        if (!data.noTarget)
            view.controller.typingTarget = recorder;
        view.flickable.forceActiveFocus();
        view.controller.selectAll();
        verify(view.controller.hasSelection);
        documentFixture.sendKey(view.flickable, data.key, data.modifiers, data.text ?? "");
        if (data.forwarded) {
            compare(recorder.keys.length, 1);
            compare(recorder.keys[0].key, data.key);
            verify(recorder.activeFocus);
            verify(!view.controller.hasSelection, "forwarding clears the selection");
        } else {
            compare(recorder.keys.length, 0);
            verify(view.controller.hasSelection);
        }
    }

    function test_inputMethodGoesToTheTarget() {
        const model = documentFixture.textModel(paragraphs(3));
        const view = makeView({ documentModel: model, model: model, delegate: textRow });
        const input = createTemporaryObject(inputComponent, view);
        view.controller.typingTarget = input;
        input.cursorPosition = 3;
        const cursor = input.cursorRectangle;
        const expected = input.mapToItem(view.flickable, cursor.x, cursor.y, cursor.width, cursor.height);
        compare(documentFixture.inputMethodRect(view.flickable, Qt.ImCursorRectangle), expected);
        compare(documentFixture.inputMethodRect(view.flickable, Qt.ImAnchorRectangle), expected);

        view.controller.selectAll();
        verify(documentFixture.sendInputMethod(view.flickable, "", "é"));
        compare(input.text, "comé" + "poser");
        verify(!view.controller.hasSelection);
        verify(!documentFixture.sendInputMethod(view.flickable, "", ""), "an empty event is passed on");
    }

    function test_modelChangesAndTheSelection() {
        const model = documentFixture.textModel(paragraphs(8));
        const view = makeView({ documentModel: model, model: model, delegate: textRow });
        const from = pointOf(view, view.layout.itemAt(1), 3);
        const to = pointOf(view, view.layout.itemAt(3), 5);
        mousePress(view.flickable, from.x, from.y);
        mouseMove(view.flickable, to.x, to.y);
        mouseRelease(view.flickable, to.x, to.y);
        verify(view.controller.hasSelection);

        // Other rows inserted, changed or removed: kept and shown again.
        model.insert(0, ["A new first row."]);
        model.setText(7, "Changed.");
        model.remove(3, 1);
        view.layout.forceLayout();
        waitForLayout(view);
        verify(view.controller.hasSelection);
        compare(view.layout.itemAt(2).selectionStart, 3);
        compare(view.layout.itemAt(3).selectionEnd, 5);
        documentFixture.setClipboardText("");
        view.controller.copy();
        compare(documentFixture.clipboardText(), "agraph 1 says something.\n\nParag");

        // The row of an end point removed: cleared.
        model.remove(3, 1);
        verify(!view.controller.hasSelection);
        verify(!view.layout.itemAt(2).selection.hasSelection);

        // A model reset: cleared.
        view.controller.selectAll();
        verify(view.controller.hasSelection);
        model.reset(paragraphs(2));
        verify(!view.controller.hasSelection);
    }

    function test_itemModeUnregistering() {
        const view = createTemporaryObject(itemView, testCase);
        pixels.frame(view);
        // From the rule to the last text.
        const from = view.rule.mapToItem(view.flickable, 10, 10);
        const to = pointOf(view, view.last, 5);
        mousePress(view.flickable, from.x, from.y);
        mouseMove(view.flickable, to.x, to.y);
        mouseRelease(view.flickable, to.x, to.y);
        verify(view.controller.hasSelection);
        compare(documentFixture.registeredCount(view.controller), 3);

        // Another item goes: the indexes shift and the selection stays.
        view.first.visible = false;
        compare(documentFixture.registeredCount(view.controller), 2);
        verify(view.controller.hasSelection);
        documentFixture.setClipboardText("");
        view.controller.copy();
        compare(documentFixture.clipboardText(), "---\n\nDelta");

        // The anchor's item goes: cleared.
        view.rule.visible = false;
        verify(!view.controller.hasSelection);
        verify(!view.last.selection.hasSelection);
    }

    function test_selectionAcrossBlocksScreenshot() {
        const view = markdownView("A paragraph that the selection starts in, somewhere in the middle.\n\n"
                                  + "- the first item of a list\n- the second item\n\n"
                                  + "```js\nconst answer = 42;\nconsole.log(answer);\n```\n\nAfter the code.");
        const paragraph = view.layout.itemAt(0).textAt(0);
        const code = view.layout.itemAt(2).textAt(0);
        const from = pointOf(view, paragraph, 12);
        const to = pointOf(view, code, 14);
        mousePress(view.flickable, from.x, from.y);
        mouseMove(view.flickable, from.x + 20, from.y + 10);
        mouseMove(view.flickable, to.x, to.y);
        mouseRelease(view.flickable, to.x, to.y);
        compare(view.layout.itemAt(1).textAt(1).selectionEnd, view.layout.itemAt(1).textAt(1).length);
        compare(code.selectionEnd, 14);
        documentFixture.setClipboardText("");
        view.controller.copy();
        compare(documentFixture.clipboardText(),
                "that the selection starts in, somewhere in the middle.\n\n"
                + "the first item of a list\n\nthe second item\n\nconst answer =");
        createTemporaryObject(backgroundComponent, view);
        pixels.frame(view);
        verify(pixels.grab(view, "selection", "markdown"));
    }
}
