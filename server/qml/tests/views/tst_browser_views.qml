import QtQuick
import QtTest
import Orvanta

// The browser bookmarks and history views over their real hosts and scripted browsers: the empty
// state the host gives (no browser, no results), the details pane behind Ctrl+I with the choice
// kept, and the rows a bookmark or a history entry shows.
TestCase {
    id: testCase

    name: "BrowserViews"
    when: windowShown
    visible: true
    width: 800
    height: 500

    property Item view: null

    Component {
        id: bookmarksComponent

        BrowserBookmarksView {
            width: 750
            height: 450
        }
    }

    Component {
        id: historyComponent

        BrowserHistoryView {
            width: 750
            height: 450
        }
    }

    function open(command, component) {
        const host = listDetail.openBrowser(command);
        verify(host);
        testCase.view = component.createObject(testCase, { host: host });
        verify(testCase.view);
        return host;
    }

    function close() {
        if (testCase.view) {
            testCase.view.destroy();
            testCase.view = null;
            wait(0);
        }
        launcherFixture.setSearchText("");
        Launcher.leaving.popToRoot();
        wait(0);
    }

    function cleanup() {
        close();
    }

    function list() {
        return findChild(testCase.view, "browserList");
    }

    function emptyTexts() {
        const empty = findChild(list(), "emptyLoader");
        if (!empty || !empty.active || !empty.item)
            return null;
        const description = findChild(empty.item, "descriptionText");
        return {
            title: findChild(empty.item, "titleText").text,
            description: description.visible ? description.text : "",
            icon: findChild(empty.item, "image").source.toString(),
        };
    }

    function rows() {
        const pane = findChild(testCase.view, "detailPanel");
        return pane ? pane.metadata.map(entry => entry.label + "=" + entry.value) : null;
    }

    function test_a_noResultsThenNoBrowserThenOneAgain() {
        listDetail.connectBrowser("a", "Alpha");
        const host = open("browse-bookmarks", bookmarksComponent);
        listDetail.answerBookmarks("a", []);
        tryVerify(() => emptyTexts() !== null && emptyTexts().title === "No results");
        compare(emptyTexts().description, "");
        verify(emptyTexts().icon.indexOf("magnifying-glass") >= 0);

        listDetail.disconnectBrowser("a");
        tryVerify(() => emptyTexts() !== null && emptyTexts().title === "No browser connected");
        verify(emptyTexts().description.indexOf("browser extension") >= 0);
        verify(emptyTexts().icon.indexOf("link") >= 0);
        // Connecting one switches the page at once.
        listDetail.connectBrowser("a", "Alpha");
        compare(host.emptyTitle, "");
        tryVerify(() => emptyTexts() === null || emptyTexts().title === "No results");
    }

    function test_b_bookmarkRowsAndTheDetailsChoice() {
        const host = open("browse-bookmarks", bookmarksComponent);
        listDetail.answerBookmarks("a", [
            { id: "1", title: "Loose", url: "https://loose.example", folder: [], added: 0 },
            { id: "2", title: "Filed", url: "https://filed.example", folder: ["Bar", "Dev"], added: 1.7e12 },
        ]);
        tryVerify(() => list().count >= 2);
        verify(!host.detailVisible, "details are off until asked for");
        verify(listDetail.runAction("Show Details"));
        tryVerify(() => host.detailVisible && rows() !== null);
        list().currentIndex = 1;
        tryVerify(() => rows() !== null && rows()[0] === "Title=Loose");
        compare(rows().length, 2, "no folder, no date: title and URL only");
        compare(rows()[1], "URL=https://loose.example");
        list().currentIndex = 2;
        tryVerify(() => rows()[0] === "Title=Filed");
        compare(rows()[2], "Folder=Bar / Dev");
        verify(rows()[3].startsWith("Added="));

        // The choice outlives the view.
        close();
        const again = open("browse-bookmarks", bookmarksComponent);
        listDetail.answerBookmarks("a", [{ id: "1", title: "Loose", url: "https://loose.example" }]);
        tryVerify(() => again.detailVisible);
        verify(listDetail.runAction("Hide Details"));
        tryVerify(() => !again.detailVisible);
        tryVerify(() => findChild(testCase.view, "detailPanel") === null);
    }

    function test_c_historyWithoutALastVisit() {
        const host = open("browse-history", historyComponent);
        listDetail.answerHistory("a", [{ id: "h", title: "Visited", url: "https://v.example", visited: 0, visits: 3 }]);
        tryVerify(() => list().count >= 2);
        if (!host.detailVisible)
            verify(listDetail.runAction("Show Details"));
        tryVerify(() => rows() !== null && rows().length > 0);
        compare(rows(), ["Title=Visited", "URL=https://v.example", "Visits=3"]);
    }
}
