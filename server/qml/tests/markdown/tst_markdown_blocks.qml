import QtQuick
import QtTest
import Orvanta
import "../data"

TestCase {
    id: testCase

    name: "MarkdownBlocks"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component {
        id: markdownComponent

        MarkdownModel {}
    }

    Component {
        id: viewComponent

        DocumentView {
            width: 400
            height: 400
            delegate: DocumentBlockPicker {}
        }
    }

    Component {
        id: headingComponent

        MdHeading {}
    }

    Component {
        id: paragraphComponent

        MdParagraph {}
    }

    Component {
        id: listComponent

        MdList {}
    }

    Component {
        id: calloutComponent

        MdCallout {}
    }

    Component {
        id: quoteComponent

        MdBlockquote {}
    }

    Component {
        id: ruleComponent

        MdHorizontalRule {}
    }

    Component {
        id: htmlComponent

        MdHtmlBlock {}
    }

    // Stand-alone blocks get a parent as wide as a document.
    Item {
        id: column

        width: 400
        height: 400
    }

    function block(component, properties) {
        const item = createTemporaryObject(component, column, properties ?? {});
        verify(item);
        pixels.frame(column);
        return item;
    }

    function documentView(markdown) {
        const model = createTemporaryObject(markdownComponent, testCase);
        model.setMarkdown(markdown);
        const view = createTemporaryObject(viewComponent, testCase, { documentModel: model });
        verify(view);
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
        return view;
    }

    // Items below `item` in tree order that pass `test`.
    function itemsIn(item, test) {
        let found = [];
        for (const child of item.children) {
            if (test(child))
                found.push(child);
            found = found.concat(itemsIn(child, test));
        }
        return found;
    }

    // Text items keep 8 bits per channel.
    function sameColor(a, b) {
        return Math.abs(a.r - b.r) < 0.005 && Math.abs(a.g - b.g) < 0.005 && Math.abs(a.b - b.b) < 0.005
               && Math.abs(a.a - b.a) < 0.005;
    }

    function textsIn(item) {
        return itemsIn(item, child => child.selectionPart !== undefined);
    }

    // List markers: the plain texts beside the item texts.
    function markersIn(list) {
        return itemsIn(list, child => child.selectionPart === undefined && child.textFormat === Text.PlainText
                                      && child.text !== undefined && child.lineCount !== undefined
                                      && child.selectByMouse === undefined);
    }

    function pointOf(view, text, position) {
        const rect = text.positionToRectangle(position);
        return text.mapToItem(view, rect.x + 1, rect.y + rect.height / 2);
    }

    function drag(view, from, to) {
        mousePress(view, from.x, from.y);
        mouseMove(view, from.x, from.y + 6);
        mouseMove(view, to.x, to.y);
        mouseRelease(view, to.x, to.y);
    }

    // ---- headings and paragraphs

    function test_headingSizesByLevel_data() {
        return [
            { tag: "1", level: 1, size: 20, top: 12, bottom: 8 },
            { tag: "2", level: 2, size: 16, top: 12, bottom: 8 },
            { tag: "3", level: 3, size: 13, top: 8, bottom: 4 },
            { tag: "4", level: 4, size: 11.6, top: 8, bottom: 4 },
            { tag: "5", level: 5, size: 10, top: 8, bottom: 4 },
            { tag: "6 draws as 5", level: 6, size: 10, top: 8, bottom: 4, shown: 5 },
            { tag: "0 draws as 1", level: 0, size: 20, top: 12, bottom: 8, shown: 1 },
            { tag: "negative draws as 1", level: -3, size: 20, top: 12, bottom: 8, shown: 1 },
            { tag: "missing draws as 1", size: 20, top: 12, bottom: 8, shown: 1 },
        ];
    }

    function test_headingSizesByLevel(data) {
        const blockData = { html: "Title" };
        if (data.level !== undefined)
            blockData.level = data.level;
        const heading = block(headingComponent, { blockData: blockData, fontSize: 10 });
        compare(heading.level, data.shown ?? data.level);
        fuzzyCompare(heading.font.pointSize, data.size, 0.001);
        compare(heading.font.bold, true);
        compare(heading.topPadding, data.top);
        compare(heading.bottomPadding, data.bottom);
        compare(heading.leftPadding, 0);
        compare(heading.rightPadding, 0);
        compare(heading.textFormat, TextEdit.RichText);
        compare(heading.width, 400);
        heading.first = true;
        compare(heading.topPadding, 0);
        compare(heading.bottomPadding, data.bottom);
    }

    function test_headingAndParagraphTextAndFamily_data() {
        return [{ tag: "heading", component: headingComponent }, { tag: "paragraph", component: paragraphComponent },
                { tag: "html", component: htmlComponent }];
    }

    function test_headingAndParagraphTextAndFamily(data) {
        const item = block(data.component, {});
        compare(item.length, 0);
        verify(sameColor(item.color, Theme.foreground), String(item.color) + " is not " + String(Theme.foreground));
        compare(item.font.family, Theme.fontFamily);
        item.blockData = { html: "Some <b>bold</b> words" };
        compare(item.getText(0, item.length), "Some bold words");
        item.fontFamily = "DejaVu Serif";
        compare(item.font.family, "DejaVu Serif");
        item.fontFamily = "";
        compare(item.font.family, Theme.fontFamily);
    }

    function test_aParagraphHasTheBaseSizeAndNoPadding() {
        const paragraph = block(paragraphComponent, { blockData: { html: "text" }, fontSize: 11 });
        compare(paragraph.font.pointSize, 11);
        compare(paragraph.font.bold, false);
        compare(paragraph.topPadding, 0);
        compare(paragraph.bottomPadding, 0);
        compare(paragraph.selectionPart, 0);
        compare(block(paragraphComponent).font.pointSize, Theme.regularFontSize);
    }

    function test_theFirstHeadingOfADocumentHasNoTopPadding() {
        const view = documentView("# One\n\ntext\n\n## Two\n\n### Three");
        compare(view.layout.itemAt(0).content.topPadding, 0);
        compare(view.layout.itemAt(2).content.topPadding, 12);
        compare(view.layout.itemAt(3).content.topPadding, 8);
        compare(view.layout.itemAt(1).content.text.indexOf("text") >= 0, true);
    }

    // ---- lists

    function test_listMarkers_data() {
        return [
            { tag: "start 3", ordered: true, blockData: { startNumber: 3 }, markers: ["3.", "4.", "5."] },
            { tag: "start 0", ordered: true, blockData: { startNumber: 0 }, markers: ["0.", "1.", "2."] },
            { tag: "no start", ordered: true, blockData: {}, markers: ["1.", "2.", "3."] },
            { tag: "bullets ignore the start", ordered: false, blockData: { startNumber: 7 },
              markers: ["\u2022", "\u2022", "\u2022"] },
        ];
    }

    function test_listMarkers(data) {
        const blockData = Object.assign({ items: [{ html: "a" }, { html: "b" }, { html: "c" }] }, data.blockData);
        const list = block(listComponent, { blockData: blockData, ordered: data.ordered });
        compare(markersIn(list).map(marker => marker.text), data.markers);
        for (const marker of markersIn(list)) {
            verify(sameColor(marker.color, Theme.textMuted), String(marker.color) + " is not " + String(Theme.textMuted));
            compare(marker.font.pointSize, Theme.regularFontSize);
        }
    }

    function test_anOrderedListFromTheModelNumbersFromItsStart() {
        const view = documentView("3. three\n4. four\n5. five");
        const list = view.layout.itemAt(0).content;
        compare(markersIn(list).map(marker => marker.text), ["3.", "4.", "5."]);
        compare(textsIn(list).map(text => text.getText(0, text.length)), ["three", "four", "five"]);
    }

    function test_anEmptyListTakesNoRoom_data() {
        return [{ tag: "no items", blockData: {} }, { tag: "empty items", blockData: { items: [] } }];
    }

    function test_anEmptyListTakesNoRoom(data) {
        const list = block(listComponent, { blockData: data.blockData });
        compare(list.height, 0);
        compare(textsIn(list).length, 0);
    }

    function test_itemsWithoutPartsUseTheirIndex() {
        const list = block(listComponent, { blockData: { items: [{ html: "a" }, {}, { html: "c", selectionPart: 7 }] } });
        const texts = textsIn(list);
        compare(texts.map(text => text.selectionPart), [0, 1, 7]);
        compare(texts[1].length, 0);
        for (const text of texts) {
            compare(text.textFormat, TextEdit.RichText);
            verify(sameColor(text.color, Theme.foreground), String(text.color) + " is not " + String(Theme.foreground));
        }
    }

    readonly property var nestedList: ({
        items: [
            { html: "top", selectionPart: 0, children: [
                { ordered: true, startNumber: 7, items: [
                    { html: "seven", selectionPart: 1, children: [
                        { items: [{ html: "deep", selectionPart: 2, children: [] }] }
                    ] },
                    { html: "eight", selectionPart: 3, children: [] }
                ] }
            ] },
            { html: "bottom", selectionPart: 4, children: [] }
        ]
    })

    function test_nestedListsCountAndIndentOnTheirOwn() {
        const list = block(listComponent, { blockData: nestedList, ordered: false });
        tryVerify(() => textsIn(list).length === 5);
        const texts = textsIn(list);
        const markers = markersIn(list);
        compare(markers.map(marker => marker.text), ["\u2022", "7.", "\u2022", "8.", "\u2022"]);
        compare(texts.map(text => text.getText(0, text.length)), ["top", "seven", "deep", "eight", "bottom"]);
        compare(texts.map(text => text.selectionPart), [0, 1, 2, 3, 4]);
        // Depth times 16 from the block's left edge.
        const x = item => Math.round(item.mapToItem(list, 0, 0).x);
        compare(markers.map(x), [0, 16, 32, 16, 0]);
        // The text starts 6 after its own marker.
        for (let i = 0; i < texts.length; ++i)
            fuzzyCompare(texts[i].mapToItem(list, 0, 0).x, markers[i].mapToItem(list, 0, 0).x + markers[i].width + 6,
                         0.01, "row " + i);
        // Items stacked in order.
        for (let i = 1; i < texts.length; ++i)
            verify(texts[i].mapToItem(list, 0, 0).y > texts[i - 1].mapToItem(list, 0, 0).y);
        compare(list.height, list.implicitHeight);
        verify(list.height > 0);
    }

    function test_aBaseSizeChangeReachesEveryDepth() {
        const list = block(listComponent, { blockData: nestedList, fontSize: 10, lineHeight: 1.2,
                                            fontFamily: "DejaVu Serif" });
        tryVerify(() => textsIn(list).length === 5);
        list.fontSize = 17;
        list.lineHeight = 1.4;
        list.fontFamily = "";
        for (const text of textsIn(list)) {
            compare(text.font.pointSize, 17);
            compare(text.lineHeight, 1.4);
            compare(text.font.family, Theme.fontFamily);
        }
        for (const marker of markersIn(list)) {
            compare(marker.font.pointSize, 17);
            compare(marker.font.family, Qt.application.font.family);
        }
    }

    function test_copyingAListTakesTheItemsWithoutMarkers() {
        const view = documentView("- one\n- two\n  1. inner");
        view.document.selectAll();
        documentFixture.setClipboardText("");
        view.document.copy();
        compare(documentFixture.clipboardText(), "one\n\ntwo\n\ninner");
    }

    // ---- callouts

    function test_calloutTypes_data() {
        return [
            { tag: "note", type: "note", color: Theme.toastInfo, label: "Note", icon: BuiltinIcon.Info01 },
            { tag: "tip", type: "tip", color: Theme.toastSuccess, label: "Tip", icon: BuiltinIcon.LightBulb },
            { tag: "important", type: "important", color: Theme.toastWarning, label: "Important",
              icon: BuiltinIcon.Important01 },
            { tag: "warning", type: "warning", color: Theme.toastWarning, label: "Warning", icon: BuiltinIcon.Warning },
            { tag: "caution", type: "caution", color: Theme.toastDanger, label: "Caution", icon: BuiltinIcon.Warning },
            { tag: "NOTE", type: "NOTE", color: Theme.toastInfo, label: "Note", icon: BuiltinIcon.Info01 },
            { tag: "Warning", type: "Warning", color: Theme.toastInfo, label: "Note", icon: BuiltinIcon.Info01 },
            { tag: "missing", color: Theme.toastInfo, label: "Note", icon: BuiltinIcon.Info01 },
        ];
    }

    function test_calloutTypes(data) {
        const blockData = { paragraphs: ["Body"] };
        if (data.type !== undefined)
            blockData.calloutType = data.type;
        const callout = block(calloutComponent, { blockData: blockData });
        compare(callout.label.text, data.label);
        verify(sameColor(callout.label.color, data.color), String(callout.label.color) + " is not " + String(data.color));
        compare(callout.label.font.bold, true);
        const icon = itemsIn(callout, child => child.source !== undefined && child.selectionPart === undefined)[0];
        verify(icon);
        compare(icon.source.toString(), Img.icon(data.icon).withFillColor(data.color).toString());
        compare(icon.width, 16);
        compare(icon.height, 16);
        // The tint replaces the role's alpha.
        fuzzyCompare(callout.color.r, data.color.r, 0.01);
        fuzzyCompare(callout.color.g, data.color.g, 0.01);
        fuzzyCompare(callout.color.b, data.color.b, 0.01);
        fuzzyCompare(callout.color.a, 0.15, 0.01);
        compare(callout.radius, 6);
    }

    function test_anEmptyCalloutIsAHeaderOnly() {
        const callout = block(calloutComponent, {});
        compare(callout.label.text, "Note");
        compare(textsIn(callout).length, 0);
        const header = callout.label.parent;
        compare(callout.height, header.height + 16);
    }

    function test_calloutParagraphsAndFamily() {
        const callout = block(calloutComponent, { blockData: { calloutType: "tip", paragraphs: ["one", null, "<b>three</b>"] },
                                                  fontSize: 12, lineHeight: 1.2 });
        const texts = textsIn(callout);
        compare(texts.map(text => text.selectionPart), [0, 1, 2]);
        compare(texts[1].length, 0);
        compare(texts[2].getText(0, texts[2].length), "three");
        for (const text of texts) {
            compare(Math.round(text.mapToItem(callout, 0, 0).x), 8 + 22);
            compare(text.font.pointSize, 12);
            compare(text.lineHeight, 1.2);
            compare(text.font.family, Theme.fontFamily);
            verify(sameColor(text.color, Theme.foreground), String(text.color) + " is not " + String(Theme.foreground));
        }
        compare(callout.label.font.family, Qt.application.font.family);
        callout.fontFamily = "DejaVu Serif";
        compare(callout.label.font.family, "DejaVu Serif");
        compare(texts[0].font.family, "DejaVu Serif");
        callout.fontFamily = "";
        compare(callout.label.font.family, Qt.application.font.family);
        compare(texts[0].font.family, Theme.fontFamily);
    }

    function test_theCalloutLabelIsNeverCopied() {
        const view = documentView("before\n\n> [!TIP]\n> first\n>\n> second\n>\n> third\n\nafter");
        const callout = view.layout.itemAt(1).content;
        const texts = textsIn(callout);
        compare(texts.length, 3);
        compare(texts[2].selectionPart, 2);
        compare(texts[2].getText(0, texts[2].length), "third");
        // A drag from the label to the middle of the last paragraph.
        const label = callout.label.mapToItem(view, 1, callout.label.height / 2);
        drag(view, label, pointOf(view, texts[2], 3));
        documentFixture.setClipboardText("");
        view.document.copy();
        compare(documentFixture.clipboardText(), "first\n\nsecond\n\nthi");
        view.document.selectAll();
        view.document.copy();
        compare(documentFixture.clipboardText(), "before\n\nfirst\n\nsecond\n\nthird\n\nafter");
    }

    // ---- quotes

    function test_aQuoteWithoutParagraphsTakesNoRoom_data() {
        return [{ tag: "missing", blockData: {} }, { tag: "empty", blockData: { paragraphs: [] } },
                { tag: "null", blockData: { paragraphs: null } }];
    }

    function test_aQuoteWithoutParagraphsTakesNoRoom(data) {
        const quote = block(quoteComponent, { blockData: data.blockData });
        compare(quote.height, 0);
    }

    function test_aQuoteBarSpansItsParagraphs() {
        const wrapping = "A long paragraph that wraps over a few lines in a block of this width, to be sure of it.";
        const quote = block(quoteComponent, { blockData: { paragraphs: [wrapping, "<i>short</i> <b>one</b>", null] },
                                              width: 200 });
        const texts = textsIn(quote);
        compare(texts.length, 3);
        verify(texts[0].lineCount > 1);
        const bar = itemsIn(quote, child => child.radius === 1.5)[0];
        verify(bar);
        compare(bar.width, 3);
        verify(sameColor(bar.color, Theme.divider), String(bar.color) + " is not " + String(Theme.divider));
        compare(bar.height, quote.height);
        compare(quote.height, texts[0].height + texts[1].height + texts[2].height + 8);
        for (let i = 0; i < texts.length; ++i) {
            compare(texts[i].selectionPart, i);
            compare(texts[i].font.italic, true);
            verify(sameColor(texts[i].color, Theme.textMuted), String(texts[i].color) + " is not " + String(Theme.textMuted));
            compare(Math.round(texts[i].mapToItem(quote, 0, 0).x), 13);
        }
        compare(texts[1].getText(0, texts[1].length), "short one");
        compare(texts[2].length, 0);
        quote.fontFamily = "DejaVu Serif";
        compare(texts[0].font.family, "DejaVu Serif");
        quote.fontFamily = "";
        compare(texts[0].font.family, Theme.fontFamily);
    }

    // ---- rules

    function test_theRuleIsSeventeenHighWithItsLineAtEight_data() {
        return [{ tag: "small", size: 8 }, { tag: "large", size: 30 }];
    }

    function test_theRuleIsSeventeenHighWithItsLineAtEight(data) {
        const view = documentView("above\n\n---\n\nbelow");
        const rule = view.layout.itemAt(1).content;
        compare(rule.height, 17);
        compare(rule.width, 400);
        const line = itemsIn(rule, child => child.height === 1)[0];
        compare(line.y, 8);
        compare(line.width, 400);
        verify(sameColor(line.color, Theme.divider), String(line.color) + " is not " + String(Theme.divider));
        const tint = itemsIn(rule, child => child.opacity === 0.4)[0];
        verify(tint);
        compare(tint.visible, false);
        // Outside any document it never shows its tint.
        const alone = block(ruleComponent, {});
        compare(alone.height, 17);
        compare(alone.selected, false);
    }

    function test_aDragEndingOverTheRuleSelectsItByHalves_data() {
        return [
            { tag: "left half", fraction: 0.25, selected: false, copied: "p1" },
            { tag: "right half", fraction: 0.75, selected: true, copied: "p1\n\n---" },
        ];
    }

    function test_aDragEndingOverTheRuleSelectsItByHalves(data) {
        const view = documentView("p1\n\n---\n\np2");
        const first = view.layout.itemAt(0).content;
        const rule = view.layout.itemAt(1).content;
        const end = rule.mapToItem(view, rule.width * data.fraction, 9);
        drag(view, pointOf(view, first, 0), end);
        compare(rule.selected, data.selected);
        const tint = itemsIn(rule, child => child.opacity === 0.4)[0];
        compare(tint.visible, data.selected);
        documentFixture.setClipboardText("");
        view.document.copy();
        compare(documentFixture.clipboardText(), data.copied);
    }

    function test_copyingAcrossTheRule() {
        const view = documentView("p1\n\n---\n\np2");
        const first = view.layout.itemAt(0).content;
        const last = view.layout.itemAt(2).content;
        const end = pointOf(view, last, 1);
        drag(view, pointOf(view, first, 0), Qt.point(end.x + 20, end.y));
        verify(view.layout.itemAt(1).content.selected);
        documentFixture.setClipboardText("");
        view.document.copy();
        compare(documentFixture.clipboardText(), "p1\n\n---\n\np2");
    }

    // ---- HTML blocks

    function test_anHtmlBlockShowsWhatItIsGiven() {
        const view = documentView("<div>\n<p>Hello there</p>\n</div>\n\nafter");
        const html = view.layout.itemAt(0).content;
        compare(html.textFormat, TextEdit.RichText);
        compare(html.wrapMode, TextEdit.Wrap);
        compare(html.selectionPart, 0);
        compare(html.getText(0, html.length), "Hello there");
        const missing = block(htmlComponent, { blockData: { other: 1 } });
        compare(missing.length, 0);
    }
}
