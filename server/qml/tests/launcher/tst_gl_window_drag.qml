import QtQuick
import QtTest
import Orvanta

// Placement and dragging of LauncherWindow against the real launcher controller: which presses
// the drag area takes, the guide window's lines, and the re-centring when the size changes. The
// controller's own window is the one a drag moves; the guide lines are those of the window under
// test. The guides during a drag are pictured in artefacts/qml/window_drag_guides.png.
TestCase {
    id: testCase

    name: "WindowDrag"
    when: windowShown

    readonly property url targetView: Qt.resolvedUrl("../data/DragTargetView.qml")

    Component {
        id: windowComponent
        LauncherWindow {}
    }

    // As on Windows: the window itself shrinks to the header band in compact mode.
    Component {
        id: shrinkingWindowComponent
        LauncherWindow {
            height: _contentH
            minimumHeight: _contentH
            maximumHeight: _contentH
        }
    }

    function launcherWindow(config, component) {
        verify(configFixture.writeUserConfig(JSON.stringify({ launcher_window: config ?? {} })));
        const w = createTemporaryObject(component ?? windowComponent, testCase);
        w.visible = true;
        tryVerify(() => w.visible && find(w, "pageColumn").width > 0);
        return w;
    }

    function find(w, name) {
        return findChild(w.contentItem, name);
    }

    // The list's third row is the one the presses aim at.
    function withTargetView(w) {
        const model = launcherFixture.createRootModel([
            { id: "alpha", title: "Alpha Notes" },
            { id: "beta", title: "Beta Notes" },
            { id: "gamma", title: "Gamma Notes" },
        ]);
        Launcher.commandViewPushed(targetView, { cmdModel: model });
        const view = w.commandView;
        verify(view);
        tryVerify(() => view.list.count >= 3 && view.list.listView.itemAtIndex(2) !== null);
        pixels.frame(w.contentItem);
        return view;
    }

    function overlayOf(w) {
        for (let i = 0; i < w.data.length; ++i) {
            if (w.data[i].objectName === "anchorOverlay")
                return w.data[i];
        }
        return null;
    }

    function guides(overlay, name) {
        const lines = [];
        for (let i = 0; i < overlay.contentItem.children.length; ++i) {
            const child = overlay.contentItem.children[i];
            if (child.objectName === name)
                lines.push(child);
        }
        return lines;
    }

    function cleanup() {
        if (Launcher.alertModel.visible)
            Launcher.alertModel.cancel();
        if (Launcher.placement.dragging)
            Launcher.placement.endDrag();
        launcherFixture.leaveToRoot();
        launcherFixture.requestWindowSize(0, 0);
        launcherFixture.setSearchText("");
        verify(configFixture.writeUserConfig("{}"));
    }

    function initTestCase() {
        launcherFixture.ensureRoot();
        verify(Launcher.placement.canPositionWindow);
    }

    function test_pressesThatDrag_data() {
        return [
            { tag: "left, 11 px down", y: 11, button: Qt.LeftButton, mods: Qt.NoModifier, drags: true },
            { tag: "left, 12 px down", y: 12, button: Qt.LeftButton, mods: Qt.NoModifier, drags: false },
            { tag: "left, top edge", y: 0, button: Qt.LeftButton, mods: Qt.NoModifier, drags: true },
            { tag: "Control+left, in the header", y: 30, button: Qt.LeftButton, mods: Qt.ControlModifier, drags: true },
            { tag: "right, 5 px down", y: 5, button: Qt.RightButton, mods: Qt.NoModifier, drags: false },
            { tag: "middle, 5 px down", y: 5, button: Qt.MiddleButton, mods: Qt.NoModifier, drags: false },
            { tag: "Control+right", y: 5, button: Qt.RightButton, mods: Qt.ControlModifier, drags: false },
            // Above the alert's scrim: a drag starts while an alert is shown.
            { tag: "left, 5 px down, alert shown", y: 5, button: Qt.LeftButton, mods: Qt.NoModifier, drags: true,
              alert: true },
        ];
    }

    function test_pressesThatDrag(data) {
        const w = launcherWindow();
        const view = withTargetView(w);
        const content = find(w, "content");
        if (data.alert) {
            launcherFixture.showAlert();
            verify(Launcher.alertModel.visible);
        }
        mousePress(content, 200, data.y, data.button, data.mods);
        compare(Launcher.placement.dragging, data.drags);
        // A declined press reaches the header beneath as if the drag area were not there.
        compare(view.headerPresses, data.drags ? 0 : 1);
        mouseRelease(content, 200, data.y, data.button, data.mods);
        verify(!Launcher.placement.dragging);
    }

    function test_controlPressOverARowDragsAndSelectsNothing() {
        const w = launcherWindow();
        const view = withTargetView(w);
        const list = view.list;
        const row = list.listView.itemAtIndex(2);
        const before = list.currentIndex;
        verify(before !== 2);
        const at = row.mapToItem(find(w, "content"), row.width / 2, row.height / 2);
        verify(at.y >= 12);

        mousePress(find(w, "content"), at.x, at.y, Qt.LeftButton, Qt.ControlModifier);
        verify(Launcher.placement.dragging);
        mouseMove(find(w, "content"), at.x + 5, at.y + 5, -1, Qt.LeftButton, Qt.ControlModifier);
        mouseRelease(find(w, "content"), at.x + 5, at.y + 5, Qt.LeftButton, Qt.ControlModifier);
        verify(!Launcher.placement.dragging);
        compare(list.currentIndex, before);

        // The same press without Control selects the row.
        mouseClick(find(w, "content"), at.x, at.y);
        verify(!Launcher.placement.dragging);
        tryCompare(list, "currentIndex", 2);
    }

    function test_guideLinesDuringADrag() {
        const w = launcherWindow();
        const overlay = overlayOf(w);
        verify(overlay);
        verify(!overlay.visible);
        compare(overlay.flags & Qt.WindowTransparentForInput, Qt.WindowTransparentForInput);
        compare(overlay.flags & Qt.WindowDoesNotAcceptFocus, Qt.WindowDoesNotAcceptFocus);
        compare(overlay.transientParent, w);

        // The controller's window centred on the pointer's screen, a third of the way down; the
        // press holds it 10 px inside.
        launcherFixture.setCursorPos(100, 100);
        Launcher.placement.positionOnCursorScreen();
        const content = find(w, "content");
        mousePress(content, 200, 5);
        verify(Launcher.placement.dragging);
        tryVerify(() => overlay.visible);
        compare(Launcher.placement.activeAnchor, -1);
        const geometry = Launcher.placement.overlayGeometry;
        compare(overlay.width, geometry.width);
        compare(overlay.height, geometry.height);
        const verticals = guides(overlay, "verticalGuide");
        const horizontals = guides(overlay, "horizontalGuide");
        compare(verticals.length, Launcher.placement.guideXs.length);
        compare(horizontals.length, Launcher.placement.guideYs.length);
        verify(verticals.length === 3 && horizontals.length === 3);
        for (const line of verticals.concat(horizontals))
            verify(!line.active, "no anchor is active");
        for (const line of verticals)
            compare(line.height, geometry.height);
        for (const line of horizontals)
            compare(line.width, geometry.width);

        // Down to the centre anchor: its two lines light up, and only those.
        const anchors = Launcher.placement.anchors;
        const down = Math.floor((anchors[3].y - anchors[0].y) / 3);
        launcherFixture.setCursorPos(100, 100 + down);
        mouseMove(content, 200, 5 + down, -1, Qt.LeftButton);
        compare(Launcher.placement.activeAnchor, 4);
        const centre = anchors[4];
        for (const line of verticals)
            compare(line.active, line.x === centre.x, "vertical at " + line.x);
        for (const line of horizontals)
            compare(line.active, line.y === centre.y, "horizontal at " + line.y);
        pixels.frame(overlay.contentItem);
        verify(pixels.grab(overlay.contentItem, "window_drag_guides"));
        // Dashed: along the active vertical line some pixels are drawn and some are not.
        let drawn = 0;
        for (let y = 0; y < 60; ++y) {
            if (pixels.pixel("window_drag_guides", centre.x, y).a > 0)
                ++drawn;
        }
        verify(drawn > 10 && drawn < 50, "drawn " + drawn + " of 60");

        mouseRelease(content, 200, 5 + down);
        verify(!Launcher.placement.dragging);
        tryVerify(() => !overlay.visible);
    }

    function test_aWidthOverrideRecentres() {
        const w = launcherWindow();
        const s = w.screen;
        tryCompare(w, "x", s.virtualX + Math.floor((s.width - 770) / 2));
        w.x = 7;
        tryCompare(w, "x", 7);
        launcherFixture.requestWindowSize(900, 0);
        tryCompare(w, "width", 900);
        tryCompare(w, "x", s.virtualX + Math.floor((s.width - 900) / 2));
        // A new height moves it to a third of the way down.
        w.y = 3;
        tryCompare(w, "y", 3);
        launcherFixture.requestWindowSize(900, 300);
        tryCompare(w, "y", s.virtualY + Math.floor((s.height - 300) / 3));
    }

    function test_compactModeDoesNotMove() {
        const w = launcherWindow({ compact_mode: { enabled: true } }, shrinkingWindowComponent);
        const s = w.screen;
        const y = s.virtualY + Math.floor((s.height - 480) / 3);
        tryCompare(w, "y", y);
        Launcher.search.forwardText("");
        tryVerify(() => Launcher.compact.active);
        tryCompare(w, "height", w._contentH);
        verify(w.height < 480);
        compare(w.y, y);
        Launcher.compact.expand();
        tryVerify(() => !Launcher.compact.active);
        tryCompare(w, "height", 480);
        compare(w.y, y);
    }
}
