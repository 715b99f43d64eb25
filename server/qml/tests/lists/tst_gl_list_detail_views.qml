import QtQuick
import QtTest
import Orvanta

// Pictures of the list views with a detail pane over their real hosts (artefacts/qml/):
// clipboard history with a text and an image entry, file search, the two browser views, dmenu
// quick look, and the clipboard's kind filter opened.
TestCase {
    id: testCase

    name: "ListDetailSheet"
    visible: true
    when: windowShown

    property Window window: null

    Component {
        id: windowComponent

        Window {
            property Item view: null

            width: 750
            height: 475
            visible: true
            color: Theme.background

            // A grab draws items only, not the window's clear colour.
            Rectangle {
                anchors.fill: parent
                color: Theme.background
            }
        }
    }

    Component {
        id: clipboardView
        ClipboardHistoryView {}
    }
    Component {
        id: filesView
        SearchFilesView {}
    }
    Component {
        id: bookmarksView
        BrowserBookmarksView {}
    }
    Component {
        id: historyView
        BrowserHistoryView {}
    }
    Component {
        id: dmenuView
        DMenuView {}
    }
    Component {
        id: clipboardAccessory
        ClipboardFilterAccessory {}
    }

    function cleanup() {
        if (testCase.window) {
            if (testCase.window.view)
                testCase.window.view.destroy();
            testCase.window.destroy();
            testCase.window = null;
            wait(0);
        }
        launcherFixture.setSearchText("");
        Launcher.leaving.popToRoot();
        wait(0);
    }

    function init() {
        verify(pixels.setTheme("orvanta-dark"));
    }

    function show(component, host) {
        testCase.window = windowComponent.createObject(testCase);
        const window = testCase.window;
        window.view = component.createObject(window.contentItem, { host: host, width: window.width, height: window.height });
        verify(window.view);
        return window.view;
    }

    function selectWhere(list, wanted) {
        for (let i = 0; i < list.count; ++i) {
            list.currentIndex = i;
            for (let t = 0; t < 40 && !wanted(); ++t)
                wait(25);
            if (wanted())
                return true;
        }
        return false;
    }

    function picture(name) {
        wait(100);
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, name));
    }

    function test_clipboard() {
        listDetail.copyImage(320, 200);
        listDetail.copy("text/plain;charset=utf-8", "Meeting moved to Thursday, 14:00.\nRoom 4.12, bring the slides.");
        const host = listDetail.openClipboard();
        const view = show(clipboardView, host);
        tryVerify(() => view.listView.count >= 2);
        // Both were copied within the same second: their order is not known.
        verify(selectWhere(view.listView, () => host.detailTextContent !== ""));
        picture("clipboard_history_text");
        verify(selectWhere(view.listView, () => host.detailImageSource !== ""));
        picture("clipboard_history_image");

        const accessory = createTemporaryObject(clipboardAccessory, testCase.window.contentItem,
                                                { x: testCase.window.width - 220, y: 8, width: 200 });
        accessory.open();
        tryVerify(() => accessory.popup.opened);
        picture("clipboard_filter_open");
        accessory.popup.close();
    }

    function test_files() {
        const text = listDetail.writeText("notes.md", "# Notes\n\n- one\n- two\n\nThe preview shows the first part of a text file.");
        const host = listDetail.openSearchFiles();
        show(filesView, host);
        launcherFixture.setSearchText(text);
        tryVerify(() => host.hasDetail);
        picture("search_files");
    }

    function test_browsers() {
        listDetail.connectBrowser("a", "Alpha");
        const bookmarks = listDetail.openBrowser("browse-bookmarks");
        show(bookmarksView, bookmarks);
        listDetail.answerBookmarks("a", [
            { id: "1", title: "Qt documentation", url: "https://doc.qt.io", folder: ["Dev"], added: 1.7e12 },
            { id: "2", title: "Weather", url: "https://weather.example", folder: [] },
        ]);
        tryVerify(() => testCase.window.view.listView.count >= 2);
        if (!bookmarks.detailVisible)
            listDetail.runAction("Show Details");
        tryVerify(() => bookmarks.detailVisible);
        picture("browser_bookmarks");
        cleanup();

        const history = listDetail.openBrowser("browse-history");
        show(historyView, history);
        listDetail.answerHistory("a", [
            { id: "h1", title: "Release notes", url: "https://example.org/releases", visited: 1.7e12, visits: 4 },
            { id: "h2", title: "Search", url: "https://search.example/?q=qt", visited: 1.69e12, visits: 12 },
        ]);
        tryVerify(() => testCase.window.view.listView.count >= 2);
        if (!history.detailVisible)
            listDetail.runAction("Show Details");
        tryVerify(() => history.detailVisible);
        picture("browser_history");
    }

    function test_dmenu() {
        const image = listDetail.writeImage("photo.png", 400, 260);
        const host = listDetail.openDMenu([image, "plain line", listDetail.folder()].join("\n"));
        show(dmenuView, host);
        tryVerify(() => host.hasDetail);
        picture("dmenu_quick_look");
    }
}
