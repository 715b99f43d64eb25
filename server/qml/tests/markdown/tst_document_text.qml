import QtQuick
import QtTest
import Orvanta
import "../data"

TestCase {
    id: testCase

    name: "DocumentText"
    width: 400
    height: 300
    visible: true
    when: windowShown

    property real paddedLeft: 10
    property real paddedTop: 20

    Component {
        id: plainText

        DocumentText {
            width: 300
        }
    }

    Component {
        id: markdownComponent

        MarkdownModel {}
    }

    // Plain text rows, row 1 padded.
    Component {
        id: textRowView

        DocumentView {
            width: 400
            height: 300

            delegate: DocumentText {
                required property int index
                required text

                DocumentScope.row: index
                width: 150
                leftPadding: index === 1 ? testCase.paddedLeft : 0
                topPadding: index === 1 ? testCase.paddedTop : 0
            }
        }
    }

    Component {
        id: blockView

        DocumentView {
            width: 400
            height: 300
            delegate: DocumentBlockPicker {}
        }
    }

    function settle(view) {
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
    }

    function textView(texts) {
        const view = createTemporaryObject(textRowView, testCase, { documentModel: documentFixture.textModel(texts) });
        verify(view);
        settle(view);
        return view;
    }

    function find(view, query) {
        view.document.search.query = query;
        tryCompare(view.document.search, "resultQuery", query, 5000);
    }

    // The search marks of a text, in the order they were made.
    function marksOf(text) {
        return text.children.filter(child => child.z === -1 && child.radius === 2);
    }

    // The document texts inside an item, in tree order.
    function textsIn(item) {
        let found = [];
        for (const child of item.children) {
            if (child.selectionPart !== undefined)
                found.push(child);
            found = found.concat(textsIn(child));
        }
        return found;
    }

    function test_outsideAViewItIsAPlainReadOnlyText() {
        const text = createTemporaryObject(plainText, testCase, { text: "Some words to select by mouse" });
        compare(text.readOnly, true);
        compare(text.wrapMode, TextEdit.Wrap);
        compare(text.textFormat, TextEdit.PlainText);
        verify(Qt.colorEqual(text.color, Theme.foreground), String(text.color));
        verify(Qt.colorEqual(text.selectionColor, Theme.textSelectionBg), String(text.selectionColor));
        verify(Qt.colorEqual(text.selectedTextColor, Theme.textSelectionFg), String(text.selectedTextColor));
        compare(text.font.family, Theme.fontFamily);
        compare(text.font.pointSize, Theme.regularFontSize);
        compare(text.selectionPart, 0);
        verify(text.selectByMouse);
        // Its own mouse selection works.
        const from = text.positionToRectangle(0);
        const to = text.positionToRectangle(10);
        mouseDrag(text, from.x + 1, from.y + from.height / 2, to.x - from.x - 1, 0);
        verify(text.selectedText.length > 0, "selected '" + text.selectedText + "'");
        compare(marksOf(text).length, 0);
    }

    function test_insideAViewTheDocumentOwnsTheMouse() {
        const view = textView(["First row", "Second row"]);
        const text = view.layout.itemAt(0);
        compare(documentFixture.registeredCount(view.document), 2);
        compare(text.activeFocusOnTab, false);
        compare(text.DocumentScope.document, view.document);
    }

    function test_lineHeightIsAppliedWhenItMeansSomething() {
        const text = createTemporaryObject(plainText, testCase, { text: "one\ntwo" });
        compare(documentFixture.lineHeights(text.textDocument), [-1, -1]);
        text.text = "one\ntwo\nthree";
        compare(documentFixture.lineHeights(text.textDocument), [-1, -1, -1], "1.0 never touches formats");

        text.lineHeight = 1.3;
        compare(documentFixture.lineHeights(text.textDocument), [130, 130, 130]);
        text.text = "one\ntwo\nthree\nfour";
        compare(documentFixture.lineHeights(text.textDocument), [130, 130, 130, 130], "again after the change");

        text.lineHeight = 1.0;
        compare(documentFixture.lineHeights(text.textDocument), [100, 100, 100, 100], "back to normal");
    }

    function test_aLineHeightGivenAtCreationIsApplied() {
        const text = createTemporaryObject(plainText, testCase, { text: "one\ntwo", lineHeight: 1.5 });
        compare(documentFixture.lineHeights(text.textDocument), [150, 150]);
    }

    function test_nonsenseLineHeightsAreIgnored_data() {
        return [{ tag: "zero", value: 0 }, { tag: "negative", value: -2 }, { tag: "NaN", value: NaN },
                { tag: "infinite", value: Infinity }];
    }

    function test_nonsenseLineHeightsAreIgnored(data) {
        const text = createTemporaryObject(plainText, testCase, { text: "one\ntwo", lineHeight: data.value });
        compare(documentFixture.lineHeights(text.textDocument), [-1, -1]);
        text.text = "one\ntwo\nthree";
        compare(documentFixture.lineHeights(text.textDocument), [-1, -1, -1]);
    }

    function test_aMatchOverTwoLinesGetsTwoMarks() {
        const words = "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike";
        const view = textView([words]);
        const text = view.layout.itemAt(0);
        const firstLine = text.positionToRectangle(0).y;
        let next = 1;
        while (next < words.length && text.positionToRectangle(next).y === firstLine)
            ++next;
        verify(next < words.length, "the text wraps");
        const start = words.lastIndexOf(" ", next - 2) + 1;
        const end = words.indexOf(" ", next);
        const query = words.substring(start, end < 0 ? words.length : end);
        find(view, query);
        tryCompare(marksOf(text), "length", 2);
        const marks = marksOf(text);
        verify(marks[0].y < marks[1].y, "one mark per line");
        for (const mark of marks)
            fuzzyCompare(mark.color.a, 0.55, 0.01);
    }

    function test_theCurrentMatchIsStrongerThanTheOthers() {
        const view = textView(["cat and cat", "another cat"]);
        const first = view.layout.itemAt(0);
        const second = view.layout.itemAt(1);
        find(view, "CAT");
        compare(view.document.search.count, 3);
        tryCompare(marksOf(first), "length", 2);
        tryCompare(marksOf(second), "length", 1);
        const alphas = () => marksOf(first).concat(marksOf(second)).map(mark => Math.round(mark.color.a * 100));
        compare(alphas(), [55, 25, 25]);
        for (const mark of marksOf(first)) {
            fuzzyCompare(mark.color.r, Theme.accent.r, 0.01);
            fuzzyCompare(mark.color.g, Theme.accent.g, 0.01);
            fuzzyCompare(mark.color.b, Theme.accent.b, 0.01);
        }
        view.document.search.next();
        tryVerify(() => alphas().join(",") === "25,55,25");
    }

    function test_marksGoWithTheQuery() {
        const view = textView(["cat and cat"]);
        const text = view.layout.itemAt(0);
        find(view, "cat");
        tryCompare(marksOf(text), "length", 2);
        view.document.search.query = "";
        tryCompare(marksOf(text), "length", 0);
    }

    function test_twoPartsOfARowGetOnlyTheirOwnMatches() {
        const model = createTemporaryObject(markdownComponent, testCase);
        model.setMarkdown("> apple one\n>\n> two apple apple");
        const view = createTemporaryObject(blockView, testCase, { documentModel: model });
        settle(view);
        const quote = view.layout.itemAt(0).content;
        const texts = textsIn(quote);
        compare(texts.length, 2);
        compare(texts[0].selectionPart, 0);
        compare(texts[1].selectionPart, 1);
        find(view, "apple");
        compare(view.document.search.count, 3);
        tryCompare(marksOf(texts[0]), "length", 1);
        tryCompare(marksOf(texts[1]), "length", 2);
        // Each mark lies under its own text's word.
        const own = texts[1].positionToRectangle(4);
        fuzzyCompare(marksOf(texts[1])[0].x, own.x, 0.5);
    }

    function test_paddingShiftsTheMarks() {
        const view = textView(["find me here", "find me here"]);
        const plain = view.layout.itemAt(0);
        const padded = view.layout.itemAt(1);
        find(view, "me");
        tryCompare(marksOf(plain), "length", 1);
        tryCompare(marksOf(padded), "length", 1);
        const a = marksOf(plain)[0];
        const b = marksOf(padded)[0];
        fuzzyCompare(b.x - a.x, testCase.paddedLeft, 0.01);
        fuzzyCompare(b.y - a.y, testCase.paddedTop, 0.01);
        compare(b.width, a.width);
        // Under the glyphs.
        const glyph = padded.positionToRectangle(5);
        fuzzyCompare(b.x, glyph.x, 0.5);
    }
}
