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
