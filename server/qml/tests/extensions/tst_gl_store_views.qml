import QtQuick
import QtTest
import Orvanta

// StoreListingView and StoreDetailView over the real store hosts pushed on the real launcher,
// both stores served by a local HTTP server: rows and their trailing group, the quick-access
// fade, keys, search and empty states, activation; the page's blocks per store, platforms,
// commands, screenshots with the image viewer, the installed badge, links, and the notice box
// drawn for every kind. Writes artefacts/store-views/*.png, light and dark.
TestCase {
    id: testCase

    name: "StoreViews"
    when: windowShown
    visible: true
    width: 960
    height: 760

    readonly property string base: stores.baseUrl()
    readonly property string listingPath: "/api/v1/store_listings?page=1&per_page=50"
    readonly property string ownListPath: "/v1/store/list?page=1&limit=500"

    Component {
        id: listingPage
        Rectangle {
            property alias view: view
            property ViewHostBase host: null
            width: 760
            height: 600
            color: Theme.background
            StoreListingView {
                id: view
                anchors.fill: parent
                host: parent.host
            }
        }
    }

    Component {
        id: detailPage
        Rectangle {
            property alias view: view
            property StoreDetailHost host: null
            width: 900
            height: 700
            color: Theme.background
            StoreDetailView {
                id: view
                anchors.fill: parent
                host: parent.host
            }
        }
    }

    Component {
        id: barComponent
        SearchBar {
            width: 760
            height: 60
        }
    }

    // A stand-in with a store page's properties, for the notice box that no store gives yet.
    Component {
        id: alertHost
        QtObject {
            property var alert: ({})
            property bool isReady: true
            property string title: "Notice"
            property string description: "An extension with a notice."
            property string iconSource: ""
            property string authorName: "Ann"
            property string authorAvatar: ""
            property string downloadCount: "12"
            property var platforms: []
            property bool isInstalled: false
            property bool hasScreenshots: false
            property var screenshots: []
            property var commands: []
            property string readmeUrl: ""
            property string sourceUrl: ""
            property string lastUpdate: "just now"
            property var contributors: []
            property var categories: []
            function openUrl(url) {}
        }
    }

    Component {
        id: alertPage
        Rectangle {
            property alias view: view
            property QtObject host: null
            width: 900
            height: 500
            color: Theme.background
            StoreDetailView {
                id: view
                anchors.fill: parent
                host: parent.host
            }
        }
    }

    function initTestCase() {
        Launcher.routeKeysOf(testCase.Window.window);
        // The store client keeps a page for an hour, so every listing test shares one.
        serveListing(listingPath, fiftyRecords());
        stores.servePng("/img/icon.png", "#ff00ff");
        stores.servePng("/img/avatar.png", "#2080ff");
        stores.servePng("/img/command.png", "#ffa000");
        for (let n = 1; n <= 3; ++n)
            stores.servePng("/assets/weather/metadata/weather-" + n + ".png", ["#e04040", "#40c040", "#4040e0"][n - 1], 480);
    }

    // Pages go before their hosts, which the launcher deletes when they are popped.
    property var pages: []

    function track(p) {
        pages.push(p);
        return p;
    }

    function cleanup() {
        for (const p of pages) {
            // A test may have taken its page away already.
            if (p && typeof p.destroy === "function")
                p.destroy();
        }
        pages = [];
        wait(0);
        if (Launcher.commandHeld)
            launcherFixture.releaseControl();
        Launcher.nav.showWindow();
        Launcher.leaving.popToRoot();
        launcherFixture.setSearchText("");
        stores.clearOpened();
        pixels.setTheme("orvanta-light");
    }

    function raycastRecord(name, title, extra) {
        return Object.assign({
            id: "raw-" + name, name: name, title: title, description: title + " described",
            download_count: 1250,
            author: { name: "Ann", handle: "ann", avatar: base + "/img/avatar.png" },
            icons: { light: base + "/img/icon.png", dark: base + "/img/icon.png" }
        }, extra ?? {});
    }

    function serveListing(path, records, delayMs) {
        stores.serveJson(path, JSON.stringify({ data: records }), delayMs ?? 0);
    }

    function fiftyRecords() {
        const records = [];
        for (let i = 0; i < 50; ++i)
            records.push(raycastRecord("ext" + i, i === 2 ? "T".repeat(300) : "Extension " + i));
        return records;
    }

    function openListing() {
        const host = stores.pushRaycastListing();
        const p = track(listingPage.createObject(testCase, { host: host }));
        verify(p);
        return p;
    }

    function listOf(p) { return findChild(p.view, "storeList"); }

    function rowAt(p, index) {
        const list = listOf(p).listView;
        list.positionViewAtIndex(index, ListView.Contain);
        list.forceLayout();
        const loader = list.itemAtIndex(index);
        verify(loader, "row " + index);
        return loader.item;
    }

    function within(item, ancestor) {
        return item.mapToItem(ancestor, 0, 0);
    }

    function close(a, b) {
        return Math.abs(a.r - b.r) < 0.08 && Math.abs(a.g - b.g) < 0.08 && Math.abs(a.b - b.b) < 0.08 && a.a > 0.3;
    }

    // Whether a picture shows `color` somewhere in the box.
    function showsColor(name, x, y, w, h, color) {
        for (let i = x; i < x + w; ++i)
            for (let j = y; j < y + h; ++j)
                if (close(pixels.pixel(name, i, j), color))
                    return true;
        return false;
    }

    // --- listing -------------------------------------------------------------------------

    function test_listingRows() {
        verify(stores.install("store.raycast.ext0"));
        const p = openListing();
        const list = listOf(p);
        tryCompare(list, "count", 51, 10000);
        compare(list.listView.itemAtIndex(0).isSection, true);
        compare(list.listView.itemAtIndex(0).item.text, "Extensions");
        tryCompare(list, "currentIndex", 1);

        const installed = rowAt(p, 1);
        compare(installed.height, 50);
        // Tier -1: no dot, the icon at the margin.
        verify(!findChild(installed, "compatDot").visible);
        compare(within(findChild(installed, "storeIcon"), installed).x, 16);
        const mark = findChild(installed, "installedMark");
        const downloads = findChild(installed, "downloads");
        verify(mark.visible);
        compare(mark.width, 20);
        compare(within(mark, installed).x + 20 + 15, within(downloads, installed).x);
        compare(findChild(installed, "downloadCount").text, "1.3K");

        const plain = rowAt(p, 2);
        verify(!findChild(plain, "installedMark").visible);
        fuzzyCompare(findChild(plain, "storeTrailing").width, findChild(plain, "downloads").width + 15 + 20, 1);

        // A 300-character title is cut; the trailing group keeps its place.
        const longRow = rowAt(p, 3);
        verify(findChild(longRow, "storeTitle").truncated);
        const avatar = findChild(longRow, "authorAvatar");
        compare(avatar.width, 20);
        fuzzyCompare(longRow.width - (within(avatar, longRow).x + avatar.width), 16, 1);

        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            list.listView.positionViewAtBeginning();
            wait(50);
            verify(pixels.grab(p, "listing-raycast-" + theme, "store-views"));
        }
        // The check is drawn in the success colour, the count in muted text.
        verify(pixels.setTheme("orvanta-light"));
        const markAt = within(findChild(rowAt(p, 1), "installedMark"), p);
        verify(pixels.grab(p, "listing-raycast-mark", "store-views"));
        verify(showsColor("listing-raycast-mark", markAt.x, markAt.y, 20, 20, Theme.toastSuccess));
        verify(stores.uninstall("store.raycast.ext0"));
    }

    function test_quickAccessFadesTheFirstTenRows() {
        const p = openListing();
        const list = listOf(p);
        tryCompare(list, "count", 51, 10000);
        list.listView.forceLayout();
        const trailing = index => findChild(rowAt(p, index), "storeTrailing");
        // Rows 1 to 10 are the first ten listings; row 11 has no badge.
        list.listView.positionViewAtBeginning();
        launcherFixture.pressControl();
        tryCompare(Launcher, "commandHeld", true);
        for (let row = 1; row <= 10; ++row)
            tryCompare(trailing(row), "opacity", 0, 2000, "row " + row);
        compare(trailing(11).opacity, 1);
        // The fade's length is read, not timed.
        const fade = findChild(rowAt(p, 1), "trailingFade");
        verify(fade);
        compare(fade.duration, 120);
        compare(fade.easing.type, Easing.OutCubic);
        list.listView.positionViewAtBeginning();
        wait(50);
        verify(pixels.grab(p, "listing-raycast-fade", "store-views"));
        launcherFixture.releaseControl();
        for (let row = 1; row <= 10; ++row)
            tryCompare(trailing(row), "opacity", 1, 2000, "row " + row);
    }

    // The search bar of the page, holding the keyboard, as the launcher window places it.
    function searchBarOver(p) {
        const b = createTemporaryObject(barComponent, testCase, { commandView: p.view });
        // An earlier case's launcher window may hold the activation.
        const w = testCase.Window.window;
        w.requestActivate();
        tryVerify(() => w.active);
        b.focusInput();
        tryVerify(() => findChild(b, "searchInput").activeFocus);
        return b;
    }

    function test_keysMoveOverRowsOnly() {
        const p = openListing();
        const list = listOf(p);
        tryCompare(list, "count", 51, 10000);
        tryCompare(list, "currentIndex", 1);
        const b = searchBarOver(p);
        keyClick(Qt.Key_Up);
        compare(list.currentIndex, 1, "the header is never selected");
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        compare(list.currentIndex, 3);
        keyClick(Qt.Key_Up);
        compare(list.currentIndex, 2);
        // The long moves of every list reach this one too.
        keyClick(Qt.Key_End);
        compare(list.currentIndex, 50);
        keyClick(Qt.Key_PageUp);
        verify(list.currentIndex > 1 && list.currentIndex < 49, list.currentIndex);
        keyClick(Qt.Key_Home);
        compare(list.currentIndex, 1);
        keyClick(Qt.Key_Down);
        // The page offers no Left or Right, so they move the search text's cursor.
        verify(!launcherFixture.offersMove(p.view, KeyTarget.MoveLeft)
               && !launcherFixture.offersMove(p.view, KeyTarget.MoveRight));
        const input = findChild(b, "searchInput");
        keyClick("a");
        keyClick("b");
        compare(input.cursorPosition, 2);
        keyClick(Qt.Key_Left);
        compare(input.cursorPosition, 1);
        compare(list.currentIndex, 2);
    }

    function test_searchAnswersGoUnderResults() {
        serveListing("/api/v1/store_listings/search?q=hello", [raycastRecord("hi", "Hi there")]);
        const p = openListing();
        const list = listOf(p);
        tryCompare(list, "count", 51, 10000);
        launcherFixture.setSearchText("hello");
        tryCompare(list, "count", 2, 10000);
        compare(list.listView.itemAtIndex(0).item.text, "Results");
        compare(findChild(rowAt(p, 1), "storeTitle").text, "Hi there");
        compare(list.currentIndex, 1);
    }

    Component {
        id: windowComponent
        LauncherWindow {}
    }

    // A listing host popped (and so deleted) while a page still shows it: the page is left with
    // no host and no rows, for the launcher's own page stack and for a page that outlives it.
    function test_aListingPoppedWhileItsPageIsShown_data() {
        return [{ tag: "under a page of its own" }, { tag: "in the launcher window too", window: true }];
    }

    function test_aListingPoppedWhileItsPageIsShown(data) {
        let w = null;
        if (data.window) {
            w = createTemporaryObject(windowComponent, testCase);
            w.visible = true;
        }
        const host = stores.pushRaycastListing();
        if (w) {
            let shown = null;
            tryVerify(() => (shown = findChild(w.contentItem, "storeList")) !== null, 10000);
            tryCompare(shown, "count", 51, 10000);
        }
        const p = listingPage.createObject(testCase, { host: host });
        verify(p);
        tryCompare(listOf(p), "count", 51, 10000);

        Launcher.leaving.popToRoot();
        tryCompare(p, "host", null, 5000);
        for (let i = 0; i < 5; ++i)
            wait(20);
        compare(listOf(p).count, 0);
        if (w) {
            // The window's page is popped, or, when it was the window's first, left empty.
            const shown = findChild(w.contentItem, "storeList");
            verify(shown === null || shown.count === 0);
        }
        p.destroy();
        wait(0);
    }

    function test_emptyStateOnlyOnceAnswered() {
        stores.serveJson(ownListPath, JSON.stringify({ extensions: [] }), 1500);
        const p = track(listingPage.createObject(testCase, { host: stores.pushOrvantaListing() }));
        const list = listOf(p);
        const empty = findChild(list, "emptyLoader");
        // While the first answer is on its way the list is empty and says nothing.
        wait(200);
        compare(list.count, 0);
        verify(!empty.active);
        tryCompare(empty, "active", true, 10000);
        compare(findChild(empty.item, "titleText").text, "No results");
    }

    // Offline (here: an answer that does not read) the page says why instead of staying blank, and
    // its Retry fetches again. Picture: store-views/listing-fetch-failed.png.
    function test_aFailedListingSaysWhyAndRetries() {
        stores.serveJson(ownListPath, "not json");
        const host = stores.pushOrvantaListing();
        const p = track(listingPage.createObject(testCase, { host: host }));
        const list = listOf(p);
        const empty = findChild(p.view, "storeFetchFailedLoader");
        tryVerify(() => host.fetchError !== "", 10000);
        tryCompare(empty, "active", true, 10000);
        const failed = empty.item;
        compare(failed.objectName, "storeFetchFailed");
        compare(findChild(failed, "titleText").text, "Failed to fetch extensions");
        compare(findChild(failed, "descriptionText").text, host.fetchError);
        verify(pixels.grab(p, "listing-fetch-failed", "store-views"));

        stores.serveJson(ownListPath, JSON.stringify({ extensions: [ownRecord("weather", "Weather")] }));
        mouseClick(findChild(failed, "storeRetry"));
        tryCompare(list, "count", 2, 10000);
        compare(host.fetchError, "");
        verify(!empty.active);
    }

    function test_activationOpensThatRowsPage() {
        const p = openListing();
        const list = listOf(p);
        tryCompare(list, "count", 51, 10000);
        searchBarOver(p);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        compare(list.currentIndex, 3);
        keyClick(Qt.Key_Return);
        tryVerify(() => stores.currentHost().title === "T".repeat(300));
        verify(stores.currentHost() instanceof StoreDetailHost);
    }

    function test_ownStoreListing() {
        stores.serveJson(ownListPath, JSON.stringify({ extensions: [ownRecord("weather", "Weather"), ownRecord("tides", "Tides")] }));
        verify(stores.install("store.orvanta.tides"));
        const host = stores.pushOrvantaListing();
        const p = track(listingPage.createObject(testCase, { host: host }));
        const list = listOf(p);
        tryCompare(list, "count", 3, 10000);
        compare(list.listView.itemAtIndex(0).item.text, "Extensions");
        verify(!findChild(rowAt(p, 1), "installedMark").visible);
        verify(findChild(rowAt(p, 2), "installedMark").visible);
        compare(findChild(rowAt(p, 1), "downloadCount").text, "2M");
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            wait(50);
            verify(pixels.grab(p, "listing-own-" + theme, "store-views"));
        }
        verify(stores.uninstall("store.orvanta.tides"));
    }

    // --- page ----------------------------------------------------------------------------

    function ownRecord(name, title, extra) {
        return Object.assign({
            id: "raw-" + name, name: name, title: title, description: title + " described",
            downloadCount: 2000000, downloadUrl: base + "/zip/" + name + ".zip",
            icons: { light: base + "/img/icon.png", dark: base + "/img/icon.png" },
            author: { handle: "acme", name: "Acme", avatarUrl: base + "/img/avatar.png" },
            platforms: ["Windows"],
            categories: [{ id: "p", name: "Productivity" }, { id: "w", name: "Weather" }],
            commands: [{ id: "c", name: "now", title: "Now", description: "Right now", mode: "view" }],
            readmeUrl: "https://example.com/readme",
            sourceUrl: "file:///C:/x.exe",
            updatedAt: "2025-01-02T03:04:05Z"
        }, extra ?? {});
    }

    function weatherRecord(extra) {
        return raycastRecord("weather", "Weather", Object.assign({
            metadata_count: 3,
            readme_assets_path: base + "/assets/weather/",
            readme_url: "https://example.com/readme",
            source_url: "https://example.com/source",
            platforms: ["macOS ", "Windows"],
            updated_at: Math.floor(Date.now() / 1000) - 2 * 86400,
            contributors: [{ name: "Cy", handle: "cy", avatar: base + "/img/avatar.png" },
                           { name: "Di", handle: "di" }],
            commands: [{ id: "n", name: "now", title: "Now", description: "Right now", mode: "view",
                         icons: { light: base + "/img/command.png", dark: base + "/img/command.png" } },
                       { id: "l", name: "later", title: "Later", description: "", mode: "view" }]
        }, extra ?? {}));
    }

    function openPage(host) {
        const p = track(detailPage.createObject(testCase, { host: host }));
        verify(p);
        return p;
    }

    function part(p, name) { return findChild(p.view, name); }

    // A page's bindings hold at once; where its parts sit, and what a click meets, waits for the
    // window to polish them.
    function laidOut(p) {
        wait(0);  // what a binding queued for later
        verify(waitForPolish(p.Window.window, 10000), "the page is laid out");
    }

    function children(p, name) {
        const found = [];
        const visit = item => {
            for (const child of item.children) {
                if (child.objectName === name)
                    found.push(child);
                visit(child);
            }
        };
        visit(p.view);
        return found;
    }

    function test_pageIsBlankUntilTheSlowAnswer() {
        stores.serveJson("/api/v1/extensions/ann/weather", JSON.stringify(weatherRecord()), 1500);
        const host = stores.pushRaycastPage("ann", "weather");
        const p = openPage(host);
        compare(host.isReady, false);
        verify(!part(p, "storeFlickable").visible);
        tryCompare(host, "isReady", true, 10000);
        verify(part(p, "storeFlickable").visible);
        compare(part(p, "headerTitle").text, "Weather");
    }

    function test_raycastPage() {
        stores.serveJson("/api/v1/extensions/ann/weather", JSON.stringify(weatherRecord()));
        const host = stores.pushRaycastPage("ann", "weather");
        const p = openPage(host);
        tryCompare(host, "isReady", true, 10000);
        laidOut(p);
        const strip = part(p, "screenshotStrip");
        verify(strip.visible);
        compare(strip.height, 160);
        const tiles = children(p, "screenshotTile");
        compare(tiles.length, 3);
        for (const tile of tiles) {
            compare(tile.width, 240);
            compare(tile.height, 150);
        }
        compare(within(tiles[1], strip).x, 240 + 12);
        verify(part(p, "screenshotDivider").visible);
        verify(!part(p, "categoriesBlock").visible);
        verify(part(p, "contributorsBlock").visible);
        compare(children(p, "contributor").length, 2);
        verify(part(p, "readmeBlock").visible);
        verify(part(p, "sourceBlock").visible);

        // One divider between the two commands; the second has no description.
        const commands = children(p, "command");
        compare(commands.length, 2);
        verify(findChild(commands[0], "commandDivider").visible);
        verify(!findChild(commands[1], "commandDivider").visible);
        verify(findChild(commands[0], "commandDescription").visible);
        verify(!findChild(commands[1], "commandDescription").visible);
        compare(commands[1].height, findChild(commands[1], "commandIcon").height);

        // ["macOS ", "Windows"]: 10 of spacing, the divider, 10 of gap, Apple; 10, 5, Windows.
        const meta = part(p, "metaRow");
        const downloads = part(p, "downloads");
        const platforms = children(p, "platform");
        compare(platforms.length, 2);
        verify(platforms[0].visible && platforms[1].visible);
        const first = within(platforms[0], meta).x;
        compare(first, within(downloads, meta).x + downloads.width + 10);
        compare(within(findChild(platforms[0], "platformDivider"), platforms[0]).x, 0);
        compare(within(findChild(platforms[0], "platformIcon"), platforms[0]).x, 1 + 10);
        compare(within(platforms[1], meta).x, first + platforms[0].width + 10);
        verify(!findChild(platforms[1], "platformDivider").visible);
        compare(within(findChild(platforms[1], "platformIcon"), platforms[1]).x, 5);

        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            wait(100);
            verify(pixels.grab(p, "page-raycast-" + theme, "store-views"));
        }
        verify(pixels.setTheme("orvanta-light"));
        // The header's icon is the served magenta picture.
        const icon = within(part(p, "headerIcon"), p);
        tryVerify(() => pixels.grab(p, "page-raycast-icon", "store-views")
                  && close(pixels.pixel("page-raycast-icon", icon.x + 32, icon.y + 32), Qt.rgba(1, 0, 1, 1)), 10000);
    }

    function test_platformsThatDrawNothing_data() {
        return [
            { tag: "Linux", platforms: ["Linux"] },
            { tag: "empty", platforms: [""] },
            { tag: "unknown first takes the divider", platforms: ["Solaris", "Windows"], shown: [false, true] },
        ];
    }

    function test_platformsThatDrawNothing(data) {
        stores.serveJson("/api/v1/extensions/ann/weather", JSON.stringify(weatherRecord({ platforms: data.platforms })));
        const host = stores.pushRaycastPage("ann", "weather");
        const p = openPage(host);
        tryCompare(host, "isReady", true, 10000);
        const platforms = children(p, "platform");
        compare(platforms.length, data.platforms.length);
        const shown = data.shown ?? data.platforms.map(() => false);
        for (let i = 0; i < platforms.length; ++i)
            compare(platforms[i].visible, shown[i], "entry " + i);
        if (data.shown) {
            // The Windows entry is not the first: no divider, a 5-pixel gap.
            verify(!findChild(platforms[1], "platformDivider").visible);
            compare(within(findChild(platforms[1], "platformIcon"), platforms[1]).x, 5);
        }
    }

    function test_viewerOverThePage() {
        stores.serveJson("/api/v1/extensions/ann/weather", JSON.stringify(weatherRecord()));
        const host = stores.pushRaycastPage("ann", "weather");
        const p = openPage(host);
        tryCompare(host, "isReady", true, 10000);
        laidOut(p);
        const tiles = children(p, "screenshotTile");
        mouseClick(tiles[2]);
        const viewer = p.view.imageViewer;
        tryCompare(viewer, "opened", true);
        compare(viewer.currentIndex, 2);
        compare(viewer.sources.length, 3);
        compare(findChild(viewer.contentItem, "counterText").text, "3 / 3");
        wait(300);
        verify(pixels.grab(viewer.parent.parent, "page-viewer", "store-views"));

        Launcher.nav.closeWindow();
        tryCompare(viewer, "visible", false);
        Launcher.nav.showWindow();
        wait(200);
        compare(viewer.visible, false);
        verify(part(p, "storeFlickable").visible);

        // Leaving the page leaves no viewer behind.
        const overlay = viewer.parent;
        const shownOver = () => overlay.children.filter(child => child.visible).length;
        compare(shownOver(), 0);
        mouseClick(tiles[0]);
        tryCompare(viewer, "opened", true);
        verify(shownOver() > 0);
        p.destroy();
        tryCompare(overlay, "visible", overlay.visible);
        tryVerify(() => shownOver() === 0);
    }

    function test_ownStorePage() {
        stores.serveJson(ownListPath, JSON.stringify({ extensions: [ownRecord("weather", "Weather")] }));
        stores.serveBundle("/zip/weather.zip", "weather");
        const host = stores.pushOrvantaPage("acme", "weather");
        const p = openPage(host);
        tryCompare(host, "isReady", true, 10000);
        laidOut(p);
        verify(!part(p, "screenshotStrip").visible);
        verify(!part(p, "screenshotDivider").visible);
        verify(!part(p, "contributorsBlock").visible);
        verify(!part(p, "alertBox").visible);
        verify(part(p, "categoriesBlock").visible);
        compare(children(p, "category").map(c => c.text), ["Productivity", "Weather"]);
        // One command: no divider.
        const commands = children(p, "command");
        compare(commands.length, 1);
        verify(!findChild(commands[0], "commandDivider").visible);
        // Right under the header's divider comes the body.
        const column = part(p, "storeColumn");
        compare(within(part(p, "body"), column).y, within(part(p, "headerDivider"), column).y + 1);

        // Installing shows the badge and moves nothing else.
        const badge = part(p, "installedBadge");
        verify(!badge.visible);
        const title = part(p, "headerTitle");
        const before = [within(title, column).y, within(part(p, "body"), column).y, part(p, "body").height,
                        within(part(p, "metaRow"), column).y];
        verify(stores.runAction("Install extension"));
        tryCompare(host, "isInstalled", true, 10000);
        verify(badge.visible);
        // Its row is laid out on the next polish.
        tryCompare(badge, "height", 30);
        compare([within(title, column).y, within(part(p, "body"), column).y, part(p, "body").height,
                 within(part(p, "metaRow"), column).y], before);
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            wait(100);
            verify(pixels.grab(p, "page-own-installed-" + theme, "store-views"));
        }
        verify(stores.uninstall("store.orvanta.weather"));
        tryCompare(host, "isInstalled", false);
        verify(!badge.visible);
    }

    function test_linksOpenOnlyWebAddresses() {
        stores.serveJson(ownListPath, JSON.stringify({ extensions: [ownRecord("weather", "Weather")] }));
        const host = stores.pushOrvantaPage("acme", "weather");
        const p = openPage(host);
        tryCompare(host, "isReady", true, 10000);
        stores.offerOpener("https://example.com/readme");
        stores.offerOpener("file:///C:/x.exe");
        laidOut(p);
        mouseClick(findChild(part(p, "readmeLink"), "linkLabel"));
        tryVerify(() => stores.openedTargets().length === 1);
        compare(stores.openedTargets(), ["launch browser [https://example.com/readme]"]);
        mouseClick(findChild(part(p, "sourceLink"), "linkLabel"));
        wait(100);
        compare(stores.openedTargets(), ["launch browser [https://example.com/readme]"]);
    }

    function test_emptyLinksDropTheirBlocks() {
        stores.serveJson(ownListPath, JSON.stringify({ extensions: [ownRecord("weather", "Weather",
            { readmeUrl: "", sourceUrl: "", updatedAt: undefined })] }));
        const host = stores.pushOrvantaPage("acme", "weather");
        const p = openPage(host);
        tryCompare(host, "isReady", true, 10000);
        verify(!part(p, "readmeBlock").visible);
        verify(!part(p, "sourceBlock").visible);
        verify(part(p, "lastUpdateBlock").visible);
    }

    // --- notice box ----------------------------------------------------------------------

    function test_alertBox_data() {
        return [
            { tag: "success", alert: { type: "success", message: "Works", notes: ["one", "two"] },
              color: Theme.toastSuccess, icon: BuiltinIcon.CheckCircle, notes: 2 },
            { tag: "warning", alert: { type: "warning", message: "Careful", notes: ["n"] },
              color: Theme.toastWarning, icon: BuiltinIcon.Warning, notes: 1 },
            { tag: "danger", alert: { type: "danger", message: "Broken", notes: [] },
              color: Theme.toastDanger, icon: BuiltinIcon.XMarkCircle, notes: 0 },
            { tag: "muted", alert: { type: "muted", message: "Quiet" },
              color: Theme.textMuted, icon: BuiltinIcon.QuestionMarkCircle, notes: 0 },
            { tag: "other", alert: { type: "other", message: "Odd" },
              color: Theme.textMuted, icon: BuiltinIcon.QuestionMarkCircle, notes: 0 },
            { tag: "missing type and message", alert: { notes: ["only a note"] },
              color: Theme.textMuted, icon: BuiltinIcon.QuestionMarkCircle, notes: 1, message: "" },
        ];
    }

    function test_alertBox(data) {
        // Made outside the test's objects, so it outlives the page.
        const host = alertHost.createObject(testCase, { alert: data.alert });
        const p = track(alertPage.createObject(testCase, { host: host }));
        laidOut(p);
        const box = part(p, "alertBox");
        verify(box.visible);
        compare(Qt.colorEqual(box.border.color, Config.withAlpha(data.color, 0.3)), true);
        compare(Qt.colorEqual(box.color, Config.withAlpha(data.color, 0.1)), true);
        compare(p.view._alertIconOf(data.alert.type), data.icon);
        compare(part(p, "alertMessage").text, data.message ?? data.alert.message);
        compare(children(p, "alertNote").length, data.notes);
        compare(within(box, part(p, "storeColumn")).x, 20);
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            wait(50);
            verify(pixels.grab(box, "alert-" + data.tag.replace(/ /g, "-") + "-" + theme, "store-views"));
        }
        // The icon is drawn in the kind's colour.
        verify(pixels.setTheme("orvanta-light"));
        verify(pixels.grab(box, "alert-probe", "store-views"));
        const icon = within(part(p, "alertIcon"), box);
        verify(showsColor("alert-probe", icon.x, icon.y, 18, 18, data.color));
    }

    function test_noAlertNoBox() {
        const host = alertHost.createObject(testCase, { alert: ({}) });
        const p = track(alertPage.createObject(testCase, { host: host }));
        verify(!part(p, "alertBox").visible);
        const column = part(p, "storeColumn");
        compare(within(part(p, "body"), column).y, within(part(p, "headerDivider"), column).y + 1);
    }
}
