import QtQuick
import QtTest
import Orvanta

// The detail pane and its metadata bar: how content, divider and bar share the pane, with and
// without the launcher's floating status bar, and how each kind of metadata entry is drawn.
TestCase {
    id: testCase

    name: "DetailPanel"
    when: windowShown
    visible: true
    width: 600
    height: 600

    // A launcher window 500 tall whose floating status bar covers its lowest 30 pixels (with the
    // appearance's fade above it); the panel fills it.
    Component {
        id: launcherWindow

        LauncherWindowBase {
            property alias panel: panel

            width: 400
            height: 500
            visible: true
            statusBarOverlap: 30
            statusBarTop: 470

            DetailPanel {
                id: panel
                anchors.fill: parent

                Rectangle {
                    objectName: "content"
                    anchors.fill: parent
                    color: "teal"
                }
            }
        }
    }

    Component {
        id: plainPanel

        DetailPanel {
            width: 400
            height: 500

            Rectangle {
                anchors.fill: parent
                color: "teal"
            }
        }
    }

    function labels(count) {
        const entries = [];
        for (let i = 0; i < count; ++i)
            entries.push({ label: "Label " + i, value: "Value " + i });
        return entries;
    }

    function parts(panel) {
        return {
            content: findChild(panel, "contentArea"),
            divider: findChild(panel, "metadataDivider"),
            bar: findChild(panel, "metadataBar"),
        };
    }

    function row(panel, index) {
        const loader = findChild(parts(panel).bar, "metadataRow_" + index);
        verify(loader, "row " + index);
        return loader.item;
    }

    function inset(window) {
        return window.statusBarOverlap + window.appearance.contentBottomInset;
    }

    function test_oneEntryTakesItsOwnHeightAndTheContentTheRest() {
        const window = createTemporaryObject(launcherWindow, testCase);
        window.panel.metadata = labels(1);
        pixels.frame(window.contentItem);
        const p = parts(window.panel);
        const oneRow = row(window.panel, 0).height;
        verify(oneRow > 0);
        compare(p.bar.implicitHeight, oneRow + 20);
        verify(p.bar.implicitHeight < 0.4 * 500);
        compare(p.bar.height, p.bar.implicitHeight);
        verify(p.divider.visible);
        compare(p.divider.height, 1);
        compare(p.content.height, 500 - p.bar.height - 1 - inset(window));
        // The bar ends where the status bar's cover begins.
        const bottom = p.bar.mapToItem(window.contentItem, 0, p.bar.height).y;
        compare(bottom, 500 - inset(window));
    }

    function test_fortyEntriesScrollInsideFortyPercent() {
        const window = createTemporaryObject(launcherWindow, testCase);
        window.panel.metadata = labels(40);
        pixels.frame(window.contentItem);
        const bar = parts(window.panel).bar;
        compare(bar.height, 200);
        const flick = bar.flickable;
        verify(flick.contentHeight > flick.height);
        compare(flick.boundsBehavior, Flickable.StopAtBounds);
        const top = flick.contentY;
        for (let i = 0; i < 40; ++i)
            mouseWheel(bar, 100, 100, 0, -120);
        const end = flick.contentHeight - flick.height + flick.bottomMargin + flick.originY;
        tryCompare(flick, "contentY", end, 5000);
        wait(100);
        compare(flick.contentY, end);
        for (let i = 0; i < 40; ++i)
            mouseWheel(bar, 100, 100, 0, 120);
        tryCompare(flick, "contentY", top, 5000);
        wait(100);
        compare(flick.contentY, top);
    }

    function test_withoutContentTheBarFillsThePane() {
        const window = createTemporaryObject(launcherWindow, testCase);
        window.panel.hasContent = false;
        window.panel.metadata = labels(40);
        pixels.frame(window.contentItem);
        const p = parts(window.panel);
        verify(!p.content.visible);
        verify(!p.divider.visible);
        compare(p.bar.y, 0);
        compare(p.bar.height, 500 - inset(window));
    }

    function test_withoutMetadataTheContentReachesTheBottomEdge() {
        const window = createTemporaryObject(launcherWindow, testCase);
        window.panel.metadata = [];
        pixels.frame(window.contentItem);
        const p = parts(window.panel);
        verify(!p.bar.visible);
        verify(!p.divider.visible);
        compare(p.content.height, 500);
        // A list from C++ that holds nothing counts as empty too.
        window.panel.metadata = undefined;
        verify(!p.bar.visible);
        compare(p.content.height, 500);
    }

    function test_longValueIsCutInTheMiddleAndTheLabelStaysWhole() {
        const panel = createTemporaryObject(plainPanel, testCase);
        const longValue = "0123456789".repeat(40);
        panel.metadata = [{ label: "Path", value: longValue }];
        pixels.frame(panel);
        const line = row(panel, 0);
        const label = findChild(line, "label");
        const value = findChild(line, "value");
        compare(label.truncated, false);
        compare(label.x, 0);
        compare(value.elide, Text.ElideMiddle);
        verify(value.truncated);
        compare(value.width, parts(panel).bar.width * 0.65);
        // Against the right edge of the row.
        compare(value.mapToItem(line, value.width, 0).x, line.width);
    }

    // One line of chips inside 65 % of the bar at its right, then how many more there are: a tag
    // list of hundreds makes the chips of one line only.
    function test_tagsThatDoNotFitEndInACount_data() {
        return [{ tag: "twelve", tags: 12 }, { tag: "a full tag list", tags: 256 }];
    }

    function test_tagsThatDoNotFitEndInACount(data) {
        const panel = createTemporaryObject(plainPanel, testCase);
        const tags = [];
        for (let i = 0; i < data.tags; ++i)
            tags.push({ text: "tag number " + i });
        panel.metadata = [{ type: "tags", label: "Tags", tags: tags }];
        pixels.frame(panel);
        const line = row(panel, 0);
        const chips = findChild(line, "tags");
        const label = findChild(line, "label");
        const barWidth = parts(panel).bar.width;
        const made = findChild(line, "tagRepeater").count;
        verify(made > 1 && made < 12, made);
        const count = findChild(line, "tagCount");
        verify(count.visible);
        compare(count.text, "+" + (data.tags - made));
        verify(chips.width <= barWidth * 0.65, chips.width);
        // No room for one more chip before the count.
        verify(chips.width + findChild(chips, "tag_0").width > barWidth * 0.65);
        compare(chips.mapToItem(line, chips.width, 0).x, line.width);
        const first = findChild(chips, "tag_0");
        const last = findChild(chips, "tag_" + (made - 1));
        compare(first.x, 0);
        compare(last.y, first.y);
        verify(count.x >= last.x + last.width);
        verify(label.y > 0, "the label sits in the middle of the line");
        // Chips: 6 px either side and 3 px above and below their text, without a colour the
        // secondary background and the foreground.
        const text = findChild(first, "tagText");
        verify(!text.truncated);
        compare(first.width, text.width + 12);
        compare(first.height, text.implicitHeight + 6);
        compare(first.radius, 4);
        verify(Qt.colorEqual(first.color, Theme.secondaryBackground));
        verify(Qt.colorEqual(text.color, Theme.foreground));
    }

    // A tag that shows nothing takes no room and is not counted; a first tag wider than the
    // column is cut and leaves the count its room.
    function test_tagsShowWhatTheyHold_data() {
        const wide = "a very long tag ".repeat(30);
        return [
            { tag: "empty tags", tags: [{ text: "" }, { text: "one" }, { icon: "" }, {}, { text: "two" }],
              texts: ["one", "two"], count: "" },
            { tag: "only empty tags", tags: [{ text: "" }, { icon: "" }], texts: [], count: "" },
            { tag: "a long first tag", tags: [{ text: wide }, { text: "the second tag" }, { text: "the third tag" }],
              texts: [wide], count: "+2" },
        ];
    }

    function test_tagsShowWhatTheyHold(data) {
        const panel = createTemporaryObject(plainPanel, testCase);
        panel.metadata = [{ type: "tags", label: "Tags", tags: data.tags }];
        pixels.frame(panel);
        const line = row(panel, 0);
        const chips = findChild(line, "tags");
        compare(findChild(line, "tagRepeater").count, data.texts.length);
        for (let i = 0; i < data.texts.length; ++i)
            compare(findChild(findChild(chips, "tag_" + i), "tagText").text, data.texts[i]);
        const count = findChild(line, "tagCount");
        compare(count.visible, data.count !== "");
        if (data.count !== "")
            compare(count.text, data.count);
        verify(chips.width <= parts(panel).bar.width * 0.65, chips.width);
        if (data.texts.length > 0)
            compare(findChild(findChild(chips, "tag_0"), "tagText").truncated, data.texts[0].length > 100);
    }

    function test_fewTagsTakeTheirNaturalWidth() {
        const panel = createTemporaryObject(plainPanel, testCase);
        panel.metadata = [{ type: "tags", label: "Tags", tags: [{ text: "one" }, { text: "two" }] }];
        pixels.frame(panel);
        const flow = findChild(row(panel, 0), "tags");
        const a = findChild(flow, "tag_0");
        const b = findChild(flow, "tag_1");
        compare(flow.width, a.width + 4 + b.width);
        compare(b.y, a.y);
    }

    function test_colouredTag() {
        const panel = createTemporaryObject(plainPanel, testCase);
        panel.metadata = [{ type: "tags", label: "Status", tags: [{ text: "Failed", color: "#ff0000" }] }];
        pixels.frame(panel);
        const chip = findChild(row(panel, 0), "tag_0");
        verify(Qt.colorEqual(chip.color, Qt.rgba(1, 0, 0, 0.2)), "chip " + chip.color);
        verify(Qt.colorEqual(findChild(chip, "tagText").color, "#ff0000"));
    }

    function test_iconsCount_data() {
        return [
            { tag: "six", icons: 6, drawn: 6, count: "" },
            { tag: "seven", icons: 7, drawn: 6, count: "+1" },
            { tag: "nine", icons: 9, drawn: 6, count: "+3" },
        ];
    }

    function test_iconsCount(data) {
        const panel = createTemporaryObject(plainPanel, testCase);
        const icons = [];
        for (let i = 0; i < data.icons; ++i)
            icons.push({ icon: Img.icon(BuiltinIcon.AppWindow).toString(), tooltip: "App " + i });
        panel.metadata = [{ type: "icons", label: "Apps", icons: icons }];
        pixels.frame(panel);
        const line = row(panel, 0);
        compare(findChild(line, "iconRepeater").count, data.drawn);
        const count = findChild(line, "iconCount");
        compare(count.visible, data.count !== "");
        if (data.count !== "")
            compare(count.text, data.count);
        const icon = findChild(line, "icon_0");
        compare(icon.width, 16);
        compare(icon.height, 16);
    }

    function test_hoveringAnIconShowsItsTooltip() {
        const panel = createTemporaryObject(plainPanel, testCase);
        panel.metadata = [{ type: "icons", label: "Apps", icons: [
            { icon: Img.icon(BuiltinIcon.AppWindow).toString(), tooltip: "Notepad" },
            { icon: "", tooltip: "com.example.missing" },
        ] }];
        pixels.frame(panel);
        const line = row(panel, 0);
        const first = findChild(line, "icon_0");
        const second = findChild(line, "icon_1");
        const tip = findChild(first, "iconToolTip");
        verify(tip);
        compare(tip.text, "Notepad");
        compare(tip.visible, false);
        mouseMove(first, 8, 8);
        tryCompare(tip, "visible", true);
        mouseMove(second, 8, 8);
        tryCompare(tip, "visible", false);
        // An application the index does not hold still keeps its place and its name.
        compare(findChild(second, "iconToolTip").text, "com.example.missing");
        compare(second.x, first.x + 16 + 4);
    }

    function test_kindsAreMatchedAsWritten_data() {
        return [
            { tag: "Link with a capital L", entry: { type: "Link", label: "Site", value: "example.org", url: "https://example.org" } },
            { tag: "no type", entry: { label: "Site", value: "example.org" } },
            { tag: "another word", entry: { type: "badge", label: "Site", value: "example.org" } },
        ];
    }

    function test_kindsAreMatchedAsWritten(data) {
        const panel = createTemporaryObject(plainPanel, testCase);
        panel.metadata = [data.entry];
        pixels.frame(panel);
        const line = row(panel, 0);
        verify(findChild(line, "value"), "a label row");
        compare(findChild(line, "value").text, "example.org");
        verify(!findChild(line, "link"));
    }

    function test_entriesThatAreNotMapsStillTakeALine() {
        const panel = createTemporaryObject(plainPanel, testCase);
        panel.metadata = ["text", null, { label: "After" }];
        pixels.frame(panel);
        const bar = parts(panel).bar;
        compare(findChild(bar, "metadataRows").count, 3);
        for (let i = 0; i < 2; ++i) {
            const line = row(panel, i);
            compare(findChild(line, "label").text, "");
            verify(line.height > 0);
        }
        compare(findChild(row(panel, 2), "label").text, "After");
    }

    function test_separatorLiesInsideTheMargins() {
        const panel = createTemporaryObject(plainPanel, testCase);
        panel.metadata = [{ label: "Above" }, { type: "separator" }, { label: "Below" }];
        pixels.frame(panel);
        const bar = parts(panel).bar;
        const above = findChild(bar, "metadataRow_0");
        const separator = findChild(bar, "metadataRow_1");
        const below = findChild(bar, "metadataRow_2");
        compare(separator.item.height, 1);
        compare(separator.height, 1);
        const left = separator.mapToItem(bar, 0, 0);
        compare(left.x, 10);
        compare(separator.width, bar.width - 20);
        compare(separator.y, above.y + above.height + 10);
        compare(below.y, separator.y + 1 + 10);
    }

    function test_valueIconAndColour() {
        const panel = createTemporaryObject(plainPanel, testCase);
        panel.metadata = [
            { label: "Kind", value: "Text", icon: Img.icon(BuiltinIcon.AppWindow).toString(), valueColor: "#00ff00" },
            { label: "Plain", value: "Text", icon: "" },
        ];
        pixels.frame(panel);
        const coloured = row(panel, 0);
        const icon = findChild(coloured, "valueIcon");
        verify(icon.visible);
        compare(icon.width, 14);
        compare(icon.height, 14);
        verify(Qt.colorEqual(findChild(coloured, "value").color, "#00ff00"));
        const plain = row(panel, 1);
        verify(!findChild(plain, "valueIcon").visible);
        verify(Qt.colorEqual(findChild(plain, "value").color, Theme.foreground));
    }

    function test_linkOpens_data() {
        return [
            { tag: "https", url: "https://example.org/page?a=1&b=2", opened: ["https://example.org/page?a=1&b=2"] },
            { tag: "a file", url: "file:///C:/Windows/System32/calc.exe", opened: [] },
            { tag: "no address", url: "", opened: [] },
        ];
    }

    // The address comes from extensions and bookmarks: only web, mail and deep links reach the shell.
    function test_linkOpens(data) {
        linkFixture.reset();
        const panel = createTemporaryObject(plainPanel, testCase);
        panel.metadata = [{ type: "link", label: "URL", value: "example.org <page>", url: data.url }];
        pixels.frame(panel);
        const link = findChild(row(panel, 0), "link");
        verify(link);
        verify(Qt.colorEqual(link.color, Theme.linkColor));
        compare(link.textFormat, Text.RichText);
        verify(link.text.indexOf("example.org &lt;page&gt;") >= 0, link.text);
        mouseClick(link, link.width / 2, link.height / 2);
        compare(linkFixture.opened(), data.opened);
    }

    // A label takes the room its value leaves: a short value leaves it its whole text, a long one
    // still what the value at its widest leaves.
    function test_labelTakesTheRoomTheValueLeaves_data() {
        return [
            { tag: "a label row", entry: { label: "The number of the release", value: "4" } },
            { tag: "a link row", entry: { type: "link", label: "The page of the release", value: "Site", url: "https://example.org" } },
            { tag: "a tags row", entry: { type: "tags", label: "The labels of the release", tags: [{ text: "ok" }] } },
        ];
    }

    function test_labelTakesTheRoomTheValueLeaves(data) {
        const panel = createTemporaryObject(plainPanel, testCase, { width: 260 });
        panel.metadata = [data.entry, { label: "The label of a long value", value: "0123456789".repeat(20) }];
        pixels.frame(panel);
        const bar = parts(panel).bar;
        const label = findChild(row(panel, 0), "label");
        verify(!label.truncated, label.width + " of " + label.implicitWidth);
        verify(label.implicitWidth > bar.width * 0.35 - 40, "the label is longer than the room a long value leaves");
        const crowded = findChild(row(panel, 1), "label");
        verify(crowded.truncated);
        compare(crowded.width, bar.width * 0.35 - 40);
        // Both end inside the row.
        const value = findChild(row(panel, 1), "value");
        verify(value.mapToItem(bar, value.width, 0).x <= bar.width - 10);
    }

    // Rows are made as they come into view: a detail of hundreds lays out what the bar shows.
    function test_onlyTheRowsInViewAreMade() {
        const window = createTemporaryObject(launcherWindow, testCase);
        window.panel.metadata = labels(256);
        pixels.frame(window.contentItem);
        const bar = parts(window.panel).bar;
        let made = 0;
        for (let i = 0; i < 256; ++i)
            made += findChild(bar, "metadataRow_" + i) !== null ? 1 : 0;
        verify(made > 5 && made < 40, made);
        bar.flickable.positionViewAtEnd();
        tryVerify(() => findChild(bar, "metadataRow_255") !== null);
        compare(findChild(row(window.panel, 255), "label").text, "Label 255");
    }

    function test_rowsAreRebuiltWhenTheListIsReplaced() {
        const panel = createTemporaryObject(plainPanel, testCase);
        panel.metadata = labels(3);
        compare(findChild(parts(panel).bar, "metadataRows").count, 3);
        panel.metadata = [{ label: "Only" }];
        compare(findChild(parts(panel).bar, "metadataRows").count, 1);
        compare(findChild(row(panel, 0), "label").text, "Only");
    }
}
