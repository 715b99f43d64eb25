import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// Scroll viewports under a header overlay and a floating status bar, the status bar inset, the
// hover resets and the scroll bar's handle.
TestCase {
    id: testCase

    name: "ScrollViewport"
    when: windowShown
    visible: true
    width: 400
    height: 400

    // A launcher window 300 tall whose status bar covers its lowest `overlap` pixels.
    Component {
        id: windowComponent
        LauncherWindowBase {
            property alias page: page
            width: 300
            height: 300
            statusBarOverlap: 30
            statusBarTop: 270
            LauncherPage {
                viewUrl: ""
                viewProperties: ({})
                id: page
                anchors.fill: parent
                topInset: 40
            }
        }
    }

    // A page whose view sits `viewY` down, with a viewport at its top around a flickable.
    Component {
        id: pageComponent
        LauncherPage {
            viewUrl: ""
            viewProperties: ({})
            id: page
            property real viewY: 40
            property alias viewport: viewport
            width: 200
            height: 300
            topInset: 40
            Item {
                y: page.viewY
                width: 200
                height: 260
                ScrollViewport {
                    id: viewport
                    anchors.fill: parent
                    flickable: flick
                    Flickable {
                        id: flick
                        anchors.fill: parent
                        contentHeight: 1000
                    }
                }
            }
        }
    }

    Component {
        id: nestedComponent
        LauncherPage {
            viewUrl: ""
            viewProperties: ({})
            property alias viewport: viewport
            width: 200
            height: 300
            topInset: 40
            Flickable {
                y: 40
                width: 200
                height: 260
                contentHeight: 600
                ScrollViewport {
                    id: viewport
                    width: 200
                    height: 260
                    flickable: inner
                    Flickable { id: inner; anchors.fill: parent; contentHeight: 1000 }
                }
            }
        }
    }

    // A viewport of 200 by 300 around a list of 40-pixel rows (its `rows` rows).
    Component {
        id: listViewportComponent
        ListScrollViewport {
            id: viewport
            property alias view: view
            property int rows: 30
            width: 200
            height: 300
            list: view
            topPadding: 4
            bottomPadding: 4
            ListView {
                id: view
                anchors.fill: parent
                model: viewport.rows
                delegate: Item { required property int index; width: 200; height: 40 }
            }
        }
    }

    Component {
        id: flickViewportComponent
        ScrollViewport {
            id: viewport
            property alias flick: flick
            width: 200
            height: 300
            flickable: flick
            Flickable { id: flick; anchors.fill: parent; contentHeight: 1000 }
        }
    }

    function test_topInset_data() {
        return [
            { tag: "at the page's inset line", viewY: 40, inset: 40 },
            { tag: "0.4 px off the line", viewY: 40.4, inset: 40 },
            { tag: "1 px off the line", viewY: 41, inset: 0 },
            { tag: "above the line", viewY: 0, inset: 0 },
        ];
    }

    function test_topInset(data) {
        const page = createTemporaryObject(pageComponent, testCase, { viewY: data.viewY });
        compare(page.viewport.topInset, data.inset);
        // The flickable's first line rests below the header; the surface reaches up behind it.
        compare(page.viewport.flickable.topMargin, data.inset);
        compare(page.viewport.flickable.parent.y, -data.inset);
    }

    function test_topInsetFollowsThePage() {
        const page = createTemporaryObject(pageComponent, testCase);
        page.topInset = 60;
        compare(page.viewport.topInset, 0);
        page.viewY = 60;
        compare(page.viewport.topInset, 60);
    }

    function test_nestedViewportHasNoTopInset() {
        const page = createTemporaryObject(nestedComponent, testCase);
        compare(page.viewport.topInset, 0);
    }

    function test_outsideAPageHasNoInsets() {
        const viewport = createTemporaryObject(flickViewportComponent, testCase);
        compare(viewport.topInset, 0);
        compare(viewport.bottomInset, 0);
        compare(viewport.flick.bottomMargin, 0);
    }

    function test_shortContentCannotScroll() {
        const viewport = createTemporaryObject(flickViewportComponent, testCase, { topPadding: 4, bottomPadding: 4 });
        viewport.flick.contentHeight = 292; // with both paddings exactly the height
        compare(viewport.maximumY, viewport.minimumY);
        viewport.scrollTo(50);
        compare(viewport.flick.contentY, viewport.minimumY);
        viewport.scrollTo(-50);
        compare(viewport.flick.contentY, viewport.minimumY);
        verify(viewport._positioned);
    }

    function test_scrollableIgnoresPaddingsAndTheBottomInset() {
        const window = createTemporaryObject(windowComponent, null);
        const viewport = createTemporaryObject(flickViewportComponent, window.page, { bottomPadding: 4 });
        window.page.topInset = 0;
        compare(viewport.bottomInset, 30);
        viewport.flick.contentHeight = 300;
        verify(!viewport.scrollable);
        verify(viewport.maximumY > viewport.minimumY); // the bottom margin still scrolls a little
        viewport.flick.contentHeight = 301;
        verify(viewport.scrollable);
    }

    function test_revealRect_data() {
        return [
            { tag: "fits: no scroll", top: 100, bottom: 140, from: 0, contentY: 0 },
            { tag: "above: top edge below the padding", top: 100, bottom: 140, from: 300, contentY: 100 - 4 },
            { tag: "below: bottom edge above the padding", top: 500, bottom: 540, from: 0, contentY: 540 - 300 + 4 },
            { tag: "gap wins over a smaller padding", top: 500, bottom: 540, from: 0, gap: 10, contentY: 540 - 300 + 10 },
            { tag: "taller than the view: bottom aligned", top: 100, bottom: 600, from: 300, contentY: 600 - 300 + 4 },
        ];
    }

    function test_revealRect(data) {
        const viewport = createTemporaryObject(flickViewportComponent, testCase, { topPadding: 4, bottomPadding: 4 });
        viewport.scrollTo(data.from);
        viewport.revealRect(data.top, data.bottom, data.gap);
        compare(viewport.flick.contentY, data.contentY);
    }

    function test_revealRectKeepsClearOfTheInsets() {
        const window = createTemporaryObject(windowComponent, null);
        const page = createTemporaryObject(pageComponent, window.contentItem, { topInset: 40, viewY: 40, height: 300 });
        const viewport = page.viewport;
        // The flickable is 300 tall (the surface reaches 40 up behind the header); the status
        // bar covers its lowest 30.
        compare(viewport.topInset, 40);
        compare(viewport.bottomInset, 30);
        compare(viewport.flickable.height, 300);
        viewport.scrollTo(200);
        viewport.revealRect(100, 120);
        compare(viewport.flickable.contentY, 100 - 40);
        // Taller than the uncovered 230: the top is brought in, then the bottom wins.
        viewport.scrollTo(800);
        viewport.revealRect(700, 950);
        compare(viewport.flickable.contentY, 950 - 300 + 30);
    }

    function test_listViewport() {
        const viewport = createTemporaryObject(listViewportComponent, testCase);
        const view = viewport.view;
        tryVerify(() => view.itemAtIndex(0) !== null);
        verify(viewport.isIndexVisible(0));
        verify(!viewport.isIndexVisible(29)); // no item this far down
        viewport.revealIndex(12);
        verify(viewport.isIndexVisible(12));
        verify(view.contentY + 300 >= 13 * 40);
        // An end row without an item reveals the first row alone.
        viewport.revealIndex(1, ListView.Contain, 29);
        verify(view.contentY <= 40);
        verify(view.contentY + 300 < 29 * 40);
        const y = view.contentY;
        viewport.revealIndex(-1);
        compare(view.contentY, y);
    }

    function test_isIndexVisibleUnderTheInsets() {
        const window = createTemporaryObject(windowComponent, null);
        const viewport = createTemporaryObject(listViewportComponent, window.contentItem);
        viewport.topInset = 40;
        // A hidden window's reset waits for the show (a hidden launcher made every row of its list
        // at start-up); shown, it lays the rows out and the list rests at its top.
        window.visible = true;
        tryCompare(viewport.view, "contentY", viewport.minimumY);
        // The list reaches from 40 above the viewport to the window's bottom, whose last 30
        // pixels lie under the status bar.
        compare(viewport.bottomInset, 30);
        const view = viewport.view;
        compare(view.height, 340);
        tryVerify(() => view.itemAtIndex(8) !== null);
        view.contentY = 79; // row 2's last pixel row lies just below the header line
        verify(viewport.isIndexVisible(2));
        view.contentY = 80;
        verify(!viewport.isIndexVisible(2));
        view.contentY = 0;
        verify(viewport.isIndexVisible(7)); // 280..320, partly above the bar at 310
        verify(!viewport.isIndexVisible(8)); // 320..360, wholly under it
        // A reveal clears the bar and keeps the bottom padding.
        viewport.revealIndex(12);
        compare(view.contentY, 13 * 40 - 340 + 30 + 4);
    }
    function test_initialPosition_data() {
        return [
            { tag: "no header: the list keeps its place", inset: 0, reset: false },
            { tag: "header: back to the top", inset: 40, reset: true },
        ];
    }

    function test_initialPosition(data) {
        const viewport = createTemporaryObject(listViewportComponent, testCase, { topInset: data.inset });
        const initialized = createTemporaryObject(signalSpyComponent, testCase, { target: viewport, signalName: "initialized" });
        compare(viewport.resetOnInitialization, data.reset);
        initialized.wait();
        compare(initialized.count, 1);
        compare(viewport._positioned, data.reset);
        if (data.reset)
            compare(viewport.view.contentY, -(data.inset + 4));
    }

    function test_earlyRevealKeepsItsPlace() {
        const viewport = createTemporaryObject(listViewportComponent, testCase, { topInset: 40 });
        const initialized = createTemporaryObject(signalSpyComponent, testCase, { target: viewport, signalName: "initialized" });
        viewport.view.forceLayout();
        viewport.revealIndex(20);
        const revealed = viewport.view.contentY;
        initialized.wait();
        compare(viewport.view.contentY, revealed);
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    // --- status bar inset -----------------------------------------------------------------

    Component {
        id: insetComponent
        Item {
            property alias inset: inset
            width: 100
            height: 100
            StatusBarInset { id: inset }
        }
    }

    function test_statusBarInset_data() {
        return [
            { tag: "ends above the bar", y: 100, height: 100, overlap: 30, fade: 0, value: 0 },
            { tag: "reaches 10 into the bar", y: 180, height: 100, overlap: 30, fade: 0, value: 10 },
            { tag: "reaches past the bar: capped", y: 250, height: 100, overlap: 30, fade: 0, value: 30 },
            { tag: "fade added", y: 180, height: 100, overlap: 30, fade: 12, value: 22 },
            { tag: "fade capped with the overlap", y: 250, height: 100, overlap: 30, fade: 12, value: 42 },
            { tag: "bar hidden", y: 250, height: 100, overlap: 0, fade: 12, value: 0 },
            { tag: "no height", y: 250, height: 0, overlap: 30, fade: 0, value: 0 },
        ];
    }

    function test_statusBarInset(data) {
        const window = createTemporaryObject(windowComponent, null, { statusBarOverlap: data.overlap });
        window.appearance.contentBottomInset = data.fade;
        const holder = createTemporaryObject(insetComponent, window.contentItem, { y: data.y, height: data.height });
        compare(holder.inset.value, data.value);
    }

    function test_statusBarInsetOutsideALauncherWindow() {
        const holder = createTemporaryObject(insetComponent, testCase, { y: 350 });
        compare(holder.inset.value, 0);
        holder.inset.target = null;
        compare(holder.inset.value, 0);
    }

    // --- hover resets ---------------------------------------------------------------------

    ListModel {
        id: rows
        ListElement { name: "a" }
        ListElement { name: "b" }
        ListElement { name: "c" }
    }

    Component {
        id: modelResetComponent
        HoverResetOnModelChange { target: rows }
    }

    Component {
        id: showResetComponent
        HoverResetOnShow {}
    }

    Item {
        id: shown
        width: 10
        height: 10
    }

    function activateHover() {
        HoverActivation.reset();
        mouseMove(testCase, 5, 5);
        mouseMove(testCase, 17, 23);
        tryVerify(() => HoverActivation.active);
    }

    function test_hoverResetOnModelChange_data() {
        return [
            { tag: "rows inserted", change: () => rows.append({ name: "d" }) },
            { tag: "rows removed", change: () => rows.remove(0) },
            { tag: "rows moved", change: () => rows.move(0, 1, 1) },
            { tag: "cleared", change: () => rows.clear() },
        ];
    }

    function test_hoverResetOnModelChange(data) {
        createTemporaryObject(modelResetComponent, testCase);
        activateHover();
        data.change();
        verify(!HoverActivation.active);
    }

    function test_hoverResetOnSectionModelReset() {
        const model = launcherFixture.createListModel([{ title: "A", items: ["one", "two"] }]);
        createTemporaryObject(modelResetComponent, testCase, { target: model });
        activateHover();
        launcherFixture.setSections(model, [{ title: "A", items: ["one"] }]);
        verify(!HoverActivation.active);
    }

    function test_hoverResetOnShow() {
        activateHover();
        createTemporaryObject(showResetComponent, testCase, { target: shown });
        verify(!HoverActivation.active); // visible at creation
        activateHover();
        shown.visible = false;
        verify(HoverActivation.active);
        shown.visible = true;
        verify(!HoverActivation.active);
        // A target that is no item does nothing.
        activateHover();
        createTemporaryObject(showResetComponent, testCase, { target: rows });
        verify(HoverActivation.active);
    }

    // --- scroll bar -----------------------------------------------------------------------

    Component {
        id: barListComponent
        ListView {
            property alias bar: bar
            width: 200
            height: 300
            model: 30
            delegate: Item { required property int index; width: 200; height: 40 }
            ScrollBar.vertical: VelmScrollBar { id: bar }
        }
    }


    function test_scrollBarHandleFades() {
        const list = createTemporaryObject(barListComponent, testCase);
        const bar = list.bar;
        list.forceLayout();
        tryVerify(() => bar.size > 0 && bar.size < 1);
        const handle = bar.contentItem;
        compare(handle.implicitWidth, 6);
        compare(handle.radius, 3);
        compare(bar.scrollActivityTimer.interval, 400);
        compare(handle.fadeAnimation.duration, 200);
        verify(handle.visible);
        compare(handle.opacity, 0); // resting
        list.contentY = 40;
        verify(bar._recentlyScrolled);
        verify(bar.scrollActivityTimer.running);
        tryCompare(handle, "opacity", 1);
        // The 400 ms run out: the handle fades back.
        bar.scrollActivityTimer.stop();
        bar.scrollActivityTimer.triggered();
        verify(!bar._recentlyScrolled);
        tryCompare(handle, "opacity", 0);
    }

    function test_scrollBarWithoutOverflow() {
        const list = createTemporaryObject(barListComponent, testCase);
        const bar = list.bar;
        list.forceLayout();
        tryVerify(() => bar.size > 0 && bar.size < 1);
        list.contentY = 40;
        verify(bar._recentlyScrolled);
        list.model = 3; // now fits
        list.forceLayout();
        tryCompare(bar, "size", 1);
        verify(!bar._recentlyScrolled);
        verify(!bar.scrollActivityTimer.running);
        verify(!bar.contentItem.visible);
        bar.revealOnScroll();
        verify(!bar._recentlyScrolled);
        bar.policy = ScrollBar.AlwaysOn;
        verify(bar.contentItem.visible);
        tryCompare(bar.contentItem, "opacity", 1);
    }

    function test_scrollBarStopsAboveTheStatusBar() {
        const window = createTemporaryObject(windowComponent, null);
        const list = createTemporaryObject(barListComponent, window.contentItem);
        compare(list.bar.bottomPadding, 30);
        window.statusBarOverlap = 0;
        compare(list.bar.bottomPadding, 0);
        window.statusBarOverlap = 30;
        list.bar.orientation = Qt.Horizontal;
        compare(list.bar.bottomPadding, 0);
    }
}
