import QtQuick
import QtTest
import Orvanta

// The plain-text viewer of detail panes: which characters its search terms mark, where it scrolls
// when the text or the first match changes, and how it wraps and stops at its ends.
TestCase {
    id: testCase

    name: "TextViewer"
    when: windowShown
    visible: true
    width: 400
    height: 400

    // The window's Escape, as the launcher has it.
    property int escapes: 0

    Shortcut {
        sequence: "Escape"
        onActivated: testCase.escapes++
    }

    Component {
        id: viewerComponent

        TextViewer {
            width: 300
            height: 200
            text: ""
        }
    }

    function createViewer(text, terms) {
        const viewer = createTemporaryObject(viewerComponent, testCase, { text: text, highlightTerms: terms ?? [] });
        verify(viewer);
        // The viewport positions itself one turn after creation.
        tryVerify(() => viewer.flickable.height > 0);
        wait(0);
        return viewer;
    }

    function mask(viewer) {
        return detailLists.highlightMask(viewer.textItem.textDocument);
    }

    function lines(count, last) {
        const out = [];
        for (let i = 0; i < count; ++i)
            out.push("line " + i);
        if (last !== undefined)
            out.push(last);
        return out.join("\n");
    }

    function test_highlights_data() {
        return [
            { tag: "accents and case", text: "Café and CAFE", terms: ["cafe"], mask: "^^^^.....^^^^" },
            { tag: "inside a word", text: "catalog", terms: ["log"], mask: "....^^^" },
            { tag: "without overlap, even", text: "aaaa", terms: ["aa"], mask: "^^^^" },
            { tag: "without overlap, odd", text: "aaa", terms: ["aa"], mask: "^^." },
            { tag: "an empty term beside another", text: "axbx", terms: ["", "x"], mask: ".^.^" },
            { tag: "only an empty term", text: "axbx", terms: [""], mask: "...." },
            { tag: "no terms", text: "axbx", terms: [], mask: "...." },
            { tag: "terms of different lengths overlap", text: "abcd", terms: ["abc", "cd"], mask: "^^^^" },
            { tag: "per paragraph", text: "ab\nba", terms: ["a"], mask: "^.\n.^" },
        ];
    }

    function test_highlights(data) {
        const viewer = createViewer(data.text, data.terms);
        compare(mask(viewer), data.mask);
        compare(viewer.highlighter.firstMatchPosition, data.mask.indexOf("^"));
        // The marks follow a new text.
        viewer.text = data.text + " " + data.text;
        compare(mask(viewer).slice(0, data.mask.length), data.mask);
    }

    function test_theHighlightColourIsTheThemes() {
        const viewer = createViewer("abc", ["b"]);
        verify(Qt.colorEqual(viewer.highlighter.color, Theme.textSelectionBg));
        viewer.highlightColor = "#ff0000";
        verify(Qt.colorEqual(viewer.highlighter.color, "#ff0000"));
        compare(mask(viewer), ".^.");
    }

    function test_withoutTermsEveryNewTextStartsAtTheTop() {
        const viewer = createViewer(lines(100));
        const flick = viewer.flickable;
        compare(flick.contentY, viewer.minimumY);
        viewer.scrollTo(400);
        compare(flick.contentY, 400);
        viewer.text = lines(120);
        tryCompare(flick, "contentY", viewer.minimumY);
        // Also when only the text changes and a match stays where it was.
        viewer.highlightTerms = ["nothing here"];
        viewer.scrollTo(300);
        viewer.text = lines(90);
        tryCompare(flick, "contentY", viewer.minimumY);
    }

    function test_firstMatchPositions_data() {
        return [
            { tag: "first line", text: "needle\n" + lines(100), where: "top" },
            { tag: "last line", text: lines(100, "needle"), where: "end" },
            { tag: "no match", text: lines(100), where: "top" },
        ];
    }

    function test_firstMatchPositions(data) {
        const viewer = createViewer("");
        viewer.highlightTerms = ["needle"];
        viewer.text = data.text;
        const flick = viewer.flickable;
        tryVerify(() => viewer.maximumY > viewer.minimumY + 100);
        tryCompare(flick, "contentY", data.where === "top" ? viewer.minimumY : viewer.maximumY);
        // Scrolled away and back through a change of terms.
        viewer.highlightTerms = [];
        tryCompare(flick, "contentY", viewer.minimumY);
        viewer.highlightTerms = ["needle"];
        tryCompare(flick, "contentY", data.where === "top" ? viewer.minimumY : viewer.maximumY);
    }

    function test_aMatchInTheMiddleSitsAThirdDown() {
        const viewer = createViewer(lines(50, "needle") + "\n" + lines(50));
        viewer.highlightTerms = ["needle"];
        wait(0);
        const rect = viewer.textItem.positionToRectangle(viewer.highlighter.firstMatchPosition);
        const shown = rect.y - viewer.flickable.contentY;
        compare(Math.round(shown), Math.round((viewer.usableHeight - rect.height) / 3));
    }

    function prose(length) {
        let text = "";
        for (let i = 0; text.length < length; ++i)
            text += "word" + (i % 10) + " ";
        return text.slice(0, length);
    }

    // A long text's one paragraph is laid out in pieces: a match deep in it is marked, scrolled
    // to and drawn, and a selection made with the mouse across a cut is copied as the text is,
    // with the keyboard left where the window's Escape still works.
    function test_aLongParagraphIsShownInPiecesAndCopiedAsItIs() {
        const text = prose(15000) + "needle " + prose(5000);
        const viewer = createViewer(text, ["needle"]);
        const edit = viewer.textItem;
        const flick = viewer.flickable;
        const shown = edit.text;
        verify(shown.split("\n").length > 5, "pieces: " + shown.split("\n").length);
        compare(shown.replace(/\n/g, ""), text);

        const first = viewer.highlighter.firstMatchPosition;
        compare(edit.getText(first, first + 6), "needle");
        compare(mask(viewer).indexOf("^"), first);
        const match = edit.positionToRectangle(first);
        tryVerify(() => flick.contentY > 0 && match.y - flick.contentY > 0
                  && match.y + match.height - flick.contentY < viewer.height);
        // Drawn where the viewer scrolled to: glyphs and the mark beside the left padding.
        pixels.frame(viewer);
        const image = grabImage(viewer);
        const row = Math.round(match.y - flick.contentY + match.height / 2);
        const blank = image.pixel(2, row);
        let drawn = 0;
        for (let x = Math.round(match.x); x < Math.round(match.x) + 40; ++x)
            drawn += Qt.colorEqual(image.pixel(x, row), blank) ? 0 : 1;
        verify(drawn > 10, "drawn pixels: " + drawn);

        // The first cut ends a line; the mouse selects from three characters before it to three
        // after, on the next line.
        const cut = shown.indexOf("\n");
        viewer.scrollTo(edit.positionToRectangle(cut).y - 60);
        const from = edit.positionToRectangle(cut - 3);
        const to = edit.positionToRectangle(cut + 4);
        const y = rect => rect.y + rect.height / 2 - flick.contentY;
        mousePress(viewer, from.x + 1, y(from));
        mouseMove(viewer, (from.x + to.x) / 2, (y(from) + y(to)) / 2);
        mouseMove(viewer, to.x + 1, y(to));
        mouseRelease(viewer, to.x + 1, y(to));
        verify(edit.selectionStart < cut && edit.selectionEnd > cut + 1,
               "selection " + edit.selectionStart + "-" + edit.selectionEnd + " around " + cut);
        // The keyboard is the viewer's, not the edit's, so the window's own keys still work.
        verify(viewer.activeFocus && !edit.activeFocus);
        const escapes = testCase.escapes;
        keyClick(Qt.Key_Escape);
        compare(testCase.escapes, escapes + 1);
        keySequence(StandardKey.Copy);
        compare(documentFixture.clipboardText(), text.substring(edit.selectionStart, edit.selectionEnd - 1));
        edit.selectAll();
        keySequence(StandardKey.Copy);
        compare(documentFixture.clipboardText(), text);
        // The scroll keys move the text.
        const top = flick.contentY;
        keyClick(Qt.Key_PageDown);
        compare(flick.contentY, Math.min(top + viewer.usableHeight - viewer.lineHeight, viewer.maximumY));
        keyClick(Qt.Key_Up);
        verify(flick.contentY < top + viewer.usableHeight);
        // Without a selection the clipboard keeps what it held.
        documentFixture.setClipboardText("kept");
        edit.deselect();
        keySequence(StandardKey.Copy);
        compare(documentFixture.clipboardText(), "kept");
    }

    // Words "w0 w1 w2 ...", each once, to `length` characters.
    function numberedWords(length) {
        let text = "";
        for (let i = 0; text.length < length; ++i)
            text += "w" + i + " ";
        return text.slice(0, length);
    }

    // The marks of every occurrence of `term` in `text`, without overlap, as a mask.
    function expectedMask(text, term) {
        const marks = Array(text.length).fill(".");
        for (let at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.length))
            marks.fill("^", at, at + term.length);
        return marks.join("");
    }

    // The pieces of a long paragraph are read as the one text they are: a term that straddles a
    // cut is marked on both sides of it, the first match may stand across one, and every
    // occurrence of a term the cuts run through is marked, as find in a document counts them
    // (Clipboard History's preview showed 2,973 of 2,999 "dolor lorem").
    function test_aTermAcrossACutIsMarkedOnBothSides() {
        const viewer = createViewer(numberedWords(12000), []);
        const shown = viewer.textItem.text;
        const cut = shown.indexOf("\n");
        verify(cut > 0 && shown[cut - 1] === " ", "a cut after a space at " + cut);
        const start = shown.lastIndexOf(" ", cut - 2) + 1;
        const end = shown.indexOf(" ", cut + 1);
        const term = shown.slice(start, cut) + shown.slice(cut + 1, end);
        viewer.highlightTerms = [term];
        compare(viewer.highlighter.firstMatchPosition, start, term);
        const marks = mask(viewer);
        compare(marks.slice(start, end), "^".repeat(cut - start) + "\n" + "^".repeat(end - cut - 1));
        compare(marks.split("^").length - 1, term.length, "marked only there");
        compare(viewer.textItem.getText(start, end).replace(/[\n\u2029]/g, ""), term);
        // The mark on both lines (artefacts/qml/text_viewer_term_across_cut.png).
        viewer.scrollTo(viewer.textItem.positionToRectangle(cut).y - 60);
        pixels.frame(viewer);
        verify(pixels.grab(viewer, "text_viewer_term_across_cut"));

        const repeated = "dolor lorem ".repeat(3000);
        viewer.text = repeated;
        viewer.highlightTerms = ["Dolor Lorem"];
        const pieced = mask(viewer);
        verify(pieced.split("\n").length > 10, "pieces: " + pieced.split("\n").length);
        compare(pieced.replace(/\n/g, ""), expectedMask(repeated, "dolor lorem"));
        compare(viewer.highlighter.firstMatchPosition, 0);
    }

    // The text edit's document makes one paragraph end of a CRLF, so its positions run behind
    // the text's past each one: a click in the text, Ctrl+A and Ctrl+C still copy the text with
    // its line ends as they stand, and a selection of a part exactly that part.
    function crlfLines(count, ends) {
        let text = "";
        for (let i = 0; i < count; ++i)
            text += "line " + String(i).padStart(4, "0") + " of it" + ends[i % ends.length];
        return text;
    }

    function test_aCopyKeepsTheLineEndsAsStored_data() {
        return [
            { tag: "CRLF", text: crlfLines(500, ["\r\n"]) },
            { tag: "CRLF, LF and CR mixed", text: crlfLines(500, ["\r\n", "\n", "\r", "\r\n\r\n", "\n\r"]) },
            { tag: "LF", text: crlfLines(500, ["\n"]) },
            { tag: "CR", text: crlfLines(500, ["\r"]) },
            // Past the length where long paragraphs are cut into pieces.
            { tag: "CRLF around a long paragraph", text: crlfLines(200, ["\r\n"]) + prose(15000) + "\r\n"
                  + crlfLines(200, ["\r\n", "\r"]) },
        ];
    }

    function test_aCopyKeepsTheLineEndsAsStored(data) {
        const viewer = createViewer(data.text);
        const edit = viewer.textItem;
        mouseClick(viewer, 40, 40);
        verify(viewer.activeFocus);
        keySequence(StandardKey.SelectAll);
        keySequence(StandardKey.Copy);
        const copied = documentFixture.clipboardText();
        compare(copied.length, data.text.length);
        verify(copied === data.text, "the whole text as stored");

        // From the start of the line after the third line end to the end of the line after the
        // sixth, in the document's positions: the text between, its line ends as they stand.
        const ends = /\r\n|\r|\n/g;
        const found = [];
        for (let m = ends.exec(data.text); m && found.length < 7; m = ends.exec(data.text))
            found.push({ at: m.index, length: m[0].length });
        const from = found[2].at + found[2].length;
        const to = found[6].at;
        const documentPosition = at => {
            let shift = 0;
            for (const end of found)
                if (end.at < at && end.length === 2 && data.text.substr(end.at, 2) === "\r\n")
                    ++shift;
            return at - shift;
        };
        edit.select(documentPosition(from), documentPosition(to));
        keySequence(StandardKey.Copy);
        compare(documentFixture.clipboardText(), data.text.substring(from, to));
    }

    // Once clicked, Shift with the arrows, Home and End moves the selection's end from where the
    // click left the cursor; the copy takes what is selected.
    function test_shiftAndTheArrowsExtendTheSelection() {
        const viewer = createViewer("alpha beta\ngamma delta\nepsilon");
        const edit = viewer.textItem;
        mouseClick(viewer, 2, 5);
        verify(viewer.activeFocus);
        edit.cursorPosition = 0;
        keyClick(Qt.Key_Right, Qt.ShiftModifier);
        keyClick(Qt.Key_Right, Qt.ShiftModifier);
        compare(edit.selectedText, "al");
        keyClick(Qt.Key_End, Qt.ShiftModifier);
        compare(edit.selectedText, "alpha beta");
        keyClick(Qt.Key_Down, Qt.ShiftModifier);
        verify(edit.selectedText.startsWith("alpha beta\u2029gamma") || edit.selectedText.startsWith("alpha beta\ngamma"),
               edit.selectedText);
        keyClick(Qt.Key_Left, Qt.ShiftModifier);
        keySequence(StandardKey.Copy);
        compare(documentFixture.clipboardText(), edit.selectedText.replace(/\u2029/g, "\n"));
    }

    // What a cut preview leaves out is said under the text and never copied with it.
    function test_aNoteIsShownApartAndNeverCopied() {
        const text = prose(16384);
        const note = "\u2026 The preview shows the first 16,384 of 30,000,000 characters.";
        const viewer = createTemporaryObject(viewerComponent, testCase, { text: text, note: note });
        verify(viewer);
        tryVerify(() => viewer.flickable.height > 0);
        const shownNote = findChild(viewer, "textNote");
        verify(shownNote && shownNote.visible);
        compare(shownNote.text, note);
        verify(shownNote.y >= viewer.textItem.implicitHeight, "below the text");
        compare(viewer.flickable.contentHeight, viewer.textItem.implicitHeight + shownNote.implicitHeight);
        mouseClick(viewer, 40, 40);
        keySequence(StandardKey.SelectAll);
        keySequence(StandardKey.Copy);
        compare(documentFixture.clipboardText(), text);
        viewer.note = "";
        verify(!shownNote.visible);
        compare(viewer.flickable.contentHeight, viewer.textItem.implicitHeight);
    }

    function test_aLongWordWrapsAndNothingScrollsSideways() {
        const viewer = createViewer("x".repeat(400));
        const edit = viewer.textItem;
        verify(edit.lineCount > 1);
        compare(edit.width, 300);
        compare(viewer.flickable.contentWidth, 300);
        verify(edit.contentWidth <= 300 - 24 + 1);
    }

    function test_textSettings() {
        const viewer = createViewer("plain <b>not bold</b>");
        const edit = viewer.textItem;
        compare(edit.textFormat, TextEdit.PlainText);
        compare(edit.getText(0, edit.length), "plain <b>not bold</b>");
        compare(edit.readOnly, true);
        compare(edit.selectByMouse, true);
        compare(edit.padding, 12);
        compare(edit.font.family, Theme.fontFamily);
        compare(edit.font.pointSize, Theme.smallerFontSize);
        viewer.monospace = true;
        compare(edit.font.family, Theme.monoFontFamily);
    }

    function test_stopsAtBothEndsWithoutBouncing() {
        const viewer = createViewer(lines(100));
        const flick = viewer.flickable;
        compare(flick.boundsBehavior, Flickable.StopAtBounds);
        for (let i = 0; i < 5; ++i)
            mouseWheel(viewer, 150, 100, 0, 120);
        wait(300);
        compare(flick.contentY, viewer.minimumY);
        for (let i = 0; i < 60; ++i)
            mouseWheel(viewer, 150, 100, 0, -120);
        tryCompare(flick, "contentY", viewer.maximumY, 5000);
        wait(300);
        compare(flick.contentY, viewer.maximumY);
    }
}
