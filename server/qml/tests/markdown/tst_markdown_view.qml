import QtQuick
import QtTest
import Orvanta

TestCase {
    id: testCase

    name: "MarkdownView"
    width: 500
    height: 600
    visible: true
    when: windowShown

    Component {
        id: textComponent

        MarkdownText {
            width: 400
            height: 300
        }
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }

    TextInput {
        id: elsewhere

        width: 50
        height: 20
    }

    function paragraphs(count, prefix) {
        const list = [];
        for (let i = 0; i < count; ++i)
            list.push((prefix ?? "Paragraph") + " " + i + " with some words in it.");
        return list.join("\n\n");
    }

    function settle(text) {
        const view = text.view.documentView;
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
    }

    function shown(markdown, properties) {
        const props = properties ?? {};
        props.markdown = markdown;
        const text = createTemporaryObject(textComponent, testCase, props);
        verify(text);
        settle(text);
        return text;
    }

    function test_anEmptyTextShowsOnlyPadding() {
        const text = shown("");
        compare(text.contentHeight, 0);
        compare(text.implicitHeight, 0);
        compare(text.view.documentView.count, 0);
        compare(text.view.documentView.topMargin, 12);
        compare(text.view.documentView.bottomMargin, 12);
    }

    function test_paddingsReachTheBlocks() {
        const text = shown("One paragraph.", { contentPadding: 20, topPadding: 6 });
        const row = text.view.documentView.layout.itemAt(0);
        compare(row.block.x, 20);
        compare(row.block.width, 400 - 40);
        compare(text.view.documentView.topMargin, 6);
        compare(text.view.documentView.bottomMargin, 20);
    }

    function test_appendingAtTheEndFollowsIt() {
        const first = paragraphs(40);
        const text = shown(first);
        const view = text.view.documentView;
        view.scrollToEnd();
        settle(text);
        verify(view.atYEnd);
        text.markdown = first + "\n\n" + paragraphs(10, "Appended");
        tryVerify(() => view.count >= 50, 5000);
        settle(text);
        tryVerify(() => view.atYEnd, 5000);
        const last = view.layout.itemAt(49);
        verify(last);
        const bottom = last.mapToItem(view, 0, last.height).y;
        verify(bottom <= view.height, "the newest block is in view");
    }

    function test_aReaderAwayFromTheEndStays_data() {
        return [{ tag: "scrolled up", select: false }, { tag: "with a selection", select: true }];
    }

    function test_aReaderAwayFromTheEndStays(data) {
        const first = paragraphs(40);
        const text = shown(first);
        const view = text.view.documentView;
        if (data.select) {
            view.scrollToEnd();
            settle(text);
            text.view.document.selectAll();
            verify(text.view.document.hasSelection);
        } else {
            view.contentY = view.minimumY + 200;
        }
        const before = view.contentY;
        text.markdown = first + "\n\n" + paragraphs(10, "Appended");
        tryVerify(() => view.count >= 50, 5000);
        settle(text);
        wait(50);
        compare(view.contentY, before);
    }

    function test_unrelatedTextReturnsToTheTop() {
        const text = shown(paragraphs(40));
        const view = text.view.documentView;
        view.scrollToEnd();
        settle(text);
        verify(view.contentY > view.minimumY + 100);
        text.markdown = paragraphs(40, "Other");
        settle(text);
        compare(view.contentY, view.minimumY);
        // A pending follow-the-end is cancelled too.
        verify(!text.view._autoScroll);
    }

    function test_imagesGetSevenTenthsOfTheViewHeight() {
        const text = shown("A paragraph.");
        const block = () => text.view.documentView.layout.itemAt(0).block;
        fuzzyCompare(block().maxImageHeight, 210, 0.001);
        text.height = 500;
        fuzzyCompare(block().maxImageHeight, 350, 0.001);
    }

    function test_copyNeedsASelectionAndFocus() {
        const text = shown("Copy these words.");
        documentFixture.setClipboardText("before");
        text.view.forceActiveFocus();
        keySequence(StandardKey.Copy);
        compare(documentFixture.clipboardText(), "before");

        text.view.document.selectAll();
        elsewhere.forceActiveFocus();
        keySequence(StandardKey.Copy);
        compare(documentFixture.clipboardText(), "before");
        keySequence(StandardKey.SelectAll);
        verify(elsewhere.activeFocus);

        text.view.forceActiveFocus();
        keySequence(StandardKey.Copy);
        compare(documentFixture.clipboardText(), "Copy these words.");
    }

    // A paragraph of many thousand words is laid out as pieces that follow each other without the
    // spacing between paragraphs, and selecting all and copying gives it as the one paragraph it
    // is, the next paragraph after a blank line.
    function test_aLongParagraphIsPiecesCopiedAsOne() {
        const paragraph = "Words of *a long* paragraph that goes on. ".repeat(400).trim();
        const copiedParagraph = paragraph.replace(/\*/g, "");
        const text = shown(paragraph + "\n\nThe next one.");
        const layout = text.view.documentView.layout;
        verify(layout.count > 3, "rows " + layout.count);
        for (let row = 1; row < layout.count - 1; ++row)
            fuzzyCompare(layout.rowY(row), layout.rowY(row - 1) + layout.rowHeight(row - 1), 0.5);
        verify(layout.rowY(layout.count - 1) > layout.rowY(layout.count - 2) + layout.rowHeight(layout.count - 2) + 4,
               "a paragraph apart keeps its spacing");
        text.view.documentView.forceActiveFocus();
        keySequence(StandardKey.SelectAll);
        keySequence(StandardKey.Copy);
        compare(documentFixture.clipboardText(), copiedParagraph + "\n\nThe next one.");
    }

    function test_selectAllWorksFromTheFocusedDocument() {
        const text = shown("Some words.\n\nMore words.");
        // Typed into a field beside it, as in the launcher's search field, it stays the field's.
        elsewhere.text = "query";
        elsewhere.forceActiveFocus();
        keySequence(StandardKey.SelectAll);
        verify(!text.view.document.hasSelection);
        compare(elsewhere.selectedText, "query");
        elsewhere.text = "";

        text.view.documentView.forceActiveFocus();
        verify(!text.view.document.hasSelection);
        keySequence(StandardKey.SelectAll);
        verify(text.view.document.hasSelection);
    }

    function test_upAndDownStartFlicks_data() {
        return [
            { tag: "down", key: Qt.Key_Down, velocity: 800, sign: 1 },
            { tag: "up", key: Qt.Key_Up, velocity: 800, sign: -1 },
        ];
    }

    // Page Down and Page Up move by one page, the uncovered height less a line, so the line at the
    // edge stays in sight: each press of a row the same page, from the top, after Home and back up,
    // where a fling went on for about five screens and less or more after Home.
    function test_pageKeysMoveByAPageLessALine_data() {
        return [
            { tag: "page down from the top", keys: [Qt.Key_PageDown], pages: 1 },
            { tag: "three pages down", keys: [Qt.Key_PageDown, Qt.Key_PageDown, Qt.Key_PageDown], pages: 3 },
            { tag: "Home, then page down", keys: [Qt.Key_PageDown, Qt.Key_PageDown, Qt.Key_Home, Qt.Key_PageDown],
              pages: 1 },
            { tag: "two down, one up", keys: [Qt.Key_PageDown, Qt.Key_PageDown, Qt.Key_PageUp], pages: 1 },
            { tag: "up at the top", keys: [Qt.Key_PageUp], pages: 0 },
        ];
    }

    function test_pageKeysMoveByAPageLessALine(data) {
        const text = shown(paragraphs(120));
        const view = text.view.documentView;
        const page = text.view.pageStep;
        verify(page > 0.5 * view.height && page < view.height, "a page of " + page + " in " + view.height);
        const top = view.contentY;
        compare(top, view.minimumY);
        text.view.forceActiveFocus();
        for (const key of data.keys) {
            keyClick(key);
            verify(!view.flicking, "a page key flung the text");
            settle(text);
        }
        fuzzyCompare(view.contentY, top + data.pages * page, 0.5);
    }

    function test_upAndDownStartFlicks(data) {
        const text = shown(paragraphs(200));
        const view = text.view.documentView;
        if (data.sign < 0) {
            view.contentY = view.minimumY + 3000;
            settle(text);
        }
        const start = view.contentY;
        text.view.forceActiveFocus();
        keyClick(data.key);
        verify(view.flicking);
        tryVerify(() => !view.moving, 10000);
        // A flick at v travels v² / (2 × deceleration).
        const expected = data.velocity * data.velocity / (2 * view.flickDeceleration);
        const travelled = (view.contentY - start) * data.sign;
        verify(Math.abs(travelled - expected) < expected * 0.25, "travelled " + travelled + ", expected " + expected);
    }

    function test_otherKeysTravelOn() {
        const text = shown("Words.");
        text.view.forceActiveFocus();
        const event = documentFixture.sendKey(text.view, Qt.Key_A, Qt.NoModifier, "a");
        verify(!event);
    }

    function test_settingEmptyTextClearsAndReturnsToTheTop() {
        const text = shown(paragraphs(40));
        const view = text.view.documentView;
        view.scrollToEnd();
        settle(text);
        text.markdown = "";
        settle(text);
        compare(view.count, 0);
        compare(text.contentHeight, 0);
        compare(view.contentY, view.minimumY);
    }

    function test_theSameStringAgainChangesNothing() {
        const markdown = paragraphs(20);
        const text = shown(markdown);
        const view = text.view.documentView;
        view.contentY = view.minimumY + 150;
        const resets = createTemporaryObject(spyComponent, testCase, { target: text.markdownModel,
                                                                        signalName: "modelReset" });
        const changes = createTemporaryObject(spyComponent, testCase, { target: text.markdownModel,
                                                                         signalName: "dataChanged" });
        text.markdown = String(markdown);
        wait(20);
        compare(resets.count, 0);
        compare(changes.count, 0);
        compare(view.contentY, view.minimumY + 150);
    }

    function test_aValueGivenAtCreationIsShown() {
        const text = shown("# Title\n\nText.");
        compare(text.view.documentView.count, 2);
        verify(text.contentHeight > 0);
        compare(text.implicitHeight, text.contentHeight);
        // A long one opens at its top: handing it over once more would read as an append and
        // follow the end.
        const longText = shown(paragraphs(60));
        wait(50);
        compare(longText.view.documentView.contentY, longText.view.documentView.minimumY);
    }

    function test_changingThePaddingRemeasures() {
        const text = shown(paragraphs(3));
        const before = text.view.documentView.layout.rowHeight(0);
        text.contentPadding = 150;
        settle(text);
        verify(text.view.documentView.layout.rowHeight(0) > before);
    }

    // A text too long to parse at once is parsed on the worker while the loading bar is on.
    function test_aLongTextShowsItIsLoading() {
        const text = createTemporaryObject(textComponent, testCase, { markdown: "word ".repeat(14000) });
        verify(text.markdownModel.loading);
        verify(text.loadingBar.loading);
        tryVerify(() => !text.loadingBar.loading);
        verify(text.view.documentView.count > 1);
    }
}
