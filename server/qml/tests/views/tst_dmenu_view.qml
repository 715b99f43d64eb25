import QtQuick
import QtTest
import Orvanta

// The dmenu picker's quick-look view over the real dmenu host: lines that name existing files get
// an icon and a pane with their preview, name, path and type; any other line, and typing, close it.
TestCase {
    id: testCase

    name: "DMenuView"
    when: windowShown
    visible: true
    width: 800
    height: 500

    property Item view: null

    Component {
        id: barComponent

        SearchBar {
            width: 750
            height: 50
        }
    }

    Component {
        id: viewComponent

        DMenuView {
            width: 750
            height: 450
        }
    }

    // Keys pressed here go through the launcher's key routing, as in its own window.
    function initTestCase() {
        Launcher.routeKeysOf(testCase.Window.window);
    }

    function open(lines, noMetadata) {
        const host = listDetail.openDMenu(lines.join("\n"), false, noMetadata ?? false);
        verify(host);
        testCase.view = viewComponent.createObject(testCase, { host: host });
        verify(testCase.view);
        pixels.frame(testCase.view);
        return host;
    }

    function cleanup() {
        if (testCase.view) {
            testCase.view.destroy();
            testCase.view = null;
            wait(0);
        }
        launcherFixture.setSearchText("");
        Launcher.leaving.popToRoot();
        wait(0);
    }

    function list() {
        return findChild(testCase.view, "dmenuList");
    }

    // The list item of row `index` (the section header is row 0).
    function rowItem(index) {
        const loader = list().listView.itemAtIndex(index);
        return loader ? loader.item : null;
    }

    function pane() {
        return findChild(testCase.view, "detailPanel");
    }

    function test_aFileLineOpensThePaneAndAWordClosesIt() {
        const program = listDetail.writeText("tool.sh", "#!/bin/sh\necho hi\n");
        const host = open([program, "hello"]);
        tryCompare(list(), "currentIndex", 1);
        tryVerify(() => host.hasDetail && pane() !== null);
        compare(rowItem(1).itemTitle, "tool.sh");
        verify(rowItem(1).itemIconSource !== "", "an existing file has its icon");
        compare(rowItem(2).itemTitle, "hello");
        compare(rowItem(2).itemIconSource, "");
        const rows = pane().metadata.map(entry => entry.label + "=" + entry.value);
        compare(rows, ["Name=tool.sh", "Path=" + program, "Type=" + host.detailMimeType]);
        verify(findChild(pane(), "filePreview"));

        list().moveDown();
        tryVerify(() => !host.hasDetail);
        tryVerify(() => pane() === null);
        list().moveUp();
        tryVerify(() => host.hasDetail && pane() !== null);
    }

    function test_typingClosesThePaneAndAFileRowReopensIt() {
        const report = listDetail.writeText("report.txt", "numbers");
        const host = open(["plain words", report]);
        tryCompare(list(), "currentIndex", 1);
        verify(!host.hasDetail);
        launcherFixture.setSearchText("rep");
        // The filter leaves the file line first: it is selected and described again at once.
        tryVerify(() => host.hasDetail && host.detailName === "report.txt");
        launcherFixture.setSearchText("plain");
        tryVerify(() => !host.hasDetail);
    }

    function test_relativePathsAndFolders() {
        const folder = listDetail.makeFolder("a folder");
        const host = open(["report.txt", folder]);
        tryCompare(list(), "currentIndex", 1);
        verify(!host.hasDetail, "a relative path is plain text");
        compare(rowItem(1).itemIconSource, "");
        list().moveDown();
        tryVerify(() => host.hasDetail);
        compare(host.detailMimeType, "inode/directory");
        verify(host.detailImageSource !== "", "a folder shows its icon");
    }

    function test_withoutMetadataOnlyThePreviewShows() {
        const notes = listDetail.writeText("notes.txt", "note text");
        const host = open([notes], true);
        tryVerify(() => host.hasDetail && pane() !== null);
        compare(pane().metadata.length, 0);
        verify(!findChild(pane(), "metadataBar").visible);
        const text = findChild(pane(), "filePreviewText");
        verify(text);
        compare(text.text, "note text");
    }

    // Page Up and Page Down, pressed in the search field as a person does, move by a page of rows
    // and stop at either end instead of wrapping.
    function test_pageKeysInTheSearchFieldMoveByAPage() {
        const lines = [];
        for (let i = 1; i <= 40; ++i)
            lines.push("line " + i);
        open(lines);
        const bar = createTemporaryObject(barComponent, testCase, { commandView: testCase.view, y: 460 });
        verify(bar);
        bar.focusInput();
        tryCompare(list(), "currentIndex", 1);

        keyClick(Qt.Key_PageDown);
        const page = list().currentIndex - 1;
        verify(page > 1, "one page is more than one row, moved " + page);
        verify(page < 40);
        keyClick(Qt.Key_PageDown);
        compare(list().currentIndex, 1 + 2 * page);
        keyClick(Qt.Key_PageUp);
        compare(list().currentIndex, 1 + page);

        for (let i = 0; i < 10; ++i)
            keyClick(Qt.Key_PageDown);
        compare(list().currentIndex, 40, "the last row, not wrapped to the first");
        tryVerify(() => list().viewport.isIndexVisible(40));
        for (let i = 0; i < 10; ++i)
            keyClick(Qt.Key_PageUp);
        compare(list().currentIndex, 1);
    }
}
