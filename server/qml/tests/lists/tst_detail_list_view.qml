import QtQuick
import QtTest
import Orvanta

// The detail list view over a real detail list host: the empty state, the width split, which
// content the pane shows for each kind of detail, the arrow keys and activation.
TestCase {
    id: testCase

    name: "DetailListView"
    when: windowShown
    visible: true
    width: 800
    height: 500

    property Item view: null

    Component {
        id: viewComponent

        DetailListView {
            width: 750
            height: 450
        }
    }

    readonly property var threeEntries: [
        { label: "Keyword", value: "!sig" },
        { label: "Created", value: "Yesterday" },
        { label: "Used", value: "12 times" },
    ]

    function show(rows, empty) {
        const host = detailLists.pushHost(rows, empty ?? {});
        verify(host);
        testCase.view = viewComponent.createObject(testCase, { host: host });
        verify(testCase.view);
        pixels.frame(testCase.view);
        return testCase.view;
    }

    // The view goes before its host.
    function cleanup() {
        if (testCase.view) {
            testCase.view.destroy();
            testCase.view = null;
            wait(0);
        }
        launcherFixture.leaveToRoot();
        wait(0);
    }

    function pane(view) {
        return findChild(view, "detailPanel");
    }

    function test_emptyListShowsTheHostsEmptyState() {
        const view = show([], { title: "No styles yet", description: "Styles you add show here.", icon: "plug" });
        const empty = findChild(view, "emptyLoader");
        tryCompare(empty, "active", true);
        const emptyView = empty.item;
        compare(findChild(emptyView, "titleText").text, "No styles yet");
        compare(findChild(emptyView, "descriptionText").text, "Styles you add show here.");
        const icon = findChild(emptyView, "image");
        verify(icon.visible);
        const column = findChild(emptyView, "column");
        compare(column.x + column.width / 2, view.width / 2);
        compare(column.y + column.height / 2, view.height / 2);
        verify(!findChild(view, "viewport").visible);
        verify(!pane(view));
        verify(!findChild(view, "detailDivider").visible);
    }

    function test_emptyTitleFallsBackAndNoIconShowsNone() {
        const view = show([], {});
        const empty = findChild(view, "emptyLoader");
        tryCompare(empty, "active", true);
        compare(findChild(empty.item, "titleText").text, "No results");
        verify(!findChild(empty.item, "descriptionText").visible);
        verify(!findChild(empty.item, "image").visible);
    }

    function test_withoutDetailTheListTakesTheWholeWidth() {
        const view = show([{ title: "One", detail: false, content: "ignored" }, { title: "Two" }]);
        compare(view.listView.currentIndex, 0);
        verify(!pane(view));
        verify(!findChild(view, "detailDivider").visible);
        compare(findChild(view, "viewport").width, view.width);
    }

    function test_textAndThreeEntries() {
        const view = show([{ title: "Signature", content: "Best regards,\nAda", metadata: threeEntries }]);
        const panel = pane(view);
        verify(panel);
        compare(panel.width, view.width * 0.65);
        const divider = findChild(view, "detailDivider");
        verify(divider.visible);
        compare(divider.width, 1);
        fuzzyCompare(findChild(view, "viewport").width, view.width - panel.width - 1, 1);
        const text = findChild(panel, "detailText");
        verify(text);
        compare(text.text, "Best regards,\nAda");
        compare(text.monospace, false);
        compare(text.highlightTerms.length, 0);
        verify(!findChild(panel, "detailMarkdown"));
        const contentArea = findChild(panel, "contentArea");
        compare(text.height, contentArea.height);
        verify(findChild(panel, "metadataDivider").visible);
        compare(findChild(panel, "metadataRows").count, 3);
        const bar = findChild(panel, "metadataBar");
        compare(contentArea.height + 1 + bar.height, panel.height);
    }

    function test_markdownDetail() {
        const view = show([{ title: "Notes", content: "# Title\n\nSome **bold** text.", markdown: true, metadata: threeEntries }]);
        const panel = pane(view);
        const markdown = findChild(panel, "detailMarkdown");
        verify(markdown);
        compare(markdown.markdown, "# Title\n\nSome **bold** text.");
        compare(markdown.contentPadding, 16);
        compare(markdown.topPadding, 16);
        verify(!findChild(panel, "detailText"));
    }

    function test_metadataOnlyFillsThePane() {
        const view = show([{ title: "Entry", content: "", metadata: threeEntries }]);
        const panel = pane(view);
        verify(!findChild(panel, "contentArea").visible);
        verify(!findChild(panel, "metadataDivider").visible);
        const bar = findChild(panel, "metadataBar");
        compare(bar.y, 0);
        compare(bar.height, panel.height);
    }

    function test_neitherContentNorMetadataStillShowsABlankPane() {
        const view = show([{ title: "Bare" }]);
        const panel = pane(view);
        verify(panel);
        verify(findChild(view, "detailDivider").visible);
        verify(!findChild(panel, "metadataBar").visible);
        verify(!findChild(panel, "contentArea").visible);
    }

    function test_aComponentUrlBeatsTheText() {
        const url = Qt.resolvedUrl("../data/CustomDetail.qml").toString();
        const view = show([{ title: "Own", content: "the text", url: url, metadata: threeEntries }]);
        const panel = pane(view);
        tryVerify(() => findChild(panel, "customDetail") !== null);
        verify(!findChild(panel, "detailText"));
        verify(!findChild(panel, "detailMarkdown"));
        compare(findChild(panel, "metadataRows").count, 3);
    }

    function test_aComponentThatDoesNotLoadLeavesTheAreaEmpty() {
        const url = Qt.resolvedUrl("../data/NoSuchDetail.qml").toString();
        ignoreWarning(new RegExp("NoSuchDetail"));
        const view = show([{ title: "Own", content: "the text", url: url, metadata: threeEntries }]);
        const panel = pane(view);
        verify(panel);
        verify(!findChild(panel, "detailText"));
        compare(findChild(panel, "metadataRows").count, 3);
    }

    function test_theDetailFollowsTheSelection() {
        const view = show([
            { title: "Text", content: "plain", metadata: threeEntries },
            { title: "None", detail: false },
            { title: "Markdown", content: "*md*", markdown: true },
        ]);
        verify(findChild(pane(view), "detailText"));
        verify(launcherFixture.runMove(view, KeyTarget.MoveDown));
        compare(view.listView.currentIndex, 1);
        // The pane goes with everything in it.
        verify(!findChild(view, "detailLoader").active);
        tryVerify(() => !pane(view));
        // The row layout gives the list the freed width in its own polish.
        tryCompare(findChild(view, "viewport"), "width", view.width);
        verify(launcherFixture.runMove(view, KeyTarget.MoveDown));
        verify(pane(view));
        verify(findChild(pane(view), "detailMarkdown"));
        verify(!findChild(pane(view), "metadataBar").visible);
    }

    function test_arrowKeysAreAlwaysUsed() {
        const view = show([{ title: "Only" }]);
        compare(view.listView.currentIndex, 0);
        for (const move of [KeyTarget.MoveUp, KeyTarget.MoveDown, KeyTarget.MoveSectionUp, KeyTarget.MoveSectionDown,
                            KeyTarget.MovePageUp, KeyTarget.MovePageDown, KeyTarget.MoveFirst, KeyTarget.MoveLast])
            compare(launcherFixture.runMove(view, move), true, move);
        compare(view.listView.currentIndex, 0);
    }

    function test_doubleClickSelectsThenActivates() {
        const view = show([{ title: "First" }, { title: "Second" }]);
        compare(view.listView.currentIndex, 0);
        const list = findChild(view, "list");
        const second = list.itemAtIndex(1);
        verify(second);
        const host = view.host;
        compare(host.activations, 0);
        mouseDoubleClickSequence(second, second.width / 2, second.height / 2);
        compare(view.listView.currentIndex, 1);
        compare(host.listModel.selectedIndex, 1);
        tryCompare(host, "activations", 1);
    }

    // Closing the launcher's command can take the host away before the view goes: the view lets
    // it go without a word, whichever detail it showed.
    function test_aHostThatGoesFirstLeavesQuietly_data() {
        return [
            { tag: "text", row: { title: "Signature", content: "Best regards,\nAda", metadata: threeEntries } },
            { tag: "markdown", row: { title: "Notes", content: "# Title", markdown: true } },
            { tag: "empty", row: null },
        ];
    }

    function test_aHostThatGoesFirstLeavesQuietly(data) {
        failOnWarning(/TypeError|of null/);
        const view = show(data.row ? [data.row] : []);
        if (data.row)
            tryVerify(() => pane(view) !== null && pane(view).hasContent);
        Launcher.leaving.popToRoot();
        tryVerify(() => view.host === null);
        pixels.frame(view);
    }
}
