import QtQuick
import QtTest
import Orvanta

// LauncherWindow's own behaviour against the real launcher controller: the show sequence on the
// navigation controller's signal, the three window-wide keys, the two action panel pop-ups and
// the overlay layer with the focus it hands back. Keys go through the window's shortcut map, as a
// person's would. The open panel is pictured in artefacts/qml/window_action_panel.png.
TestCase {
    id: testCase

    name: "LauncherWindowKeys"
    when: windowShown

    readonly property url overlayView: Qt.resolvedUrl("../data/OverlayView.qml")

    Component {
        id: windowComponent
        LauncherWindow {}
    }

    SignalSpy {
        id: navigatedBack
        target: Launcher.leaving
        signalName: "navigatedBack"
    }

    function launcherWindow(config) {
        verify(configFixture.writeUserConfig(JSON.stringify({ launcher_window: config ?? {} })));
        return createTemporaryObject(windowComponent, testCase);
    }

    // Shown and active, so that key presses reach it.
    function activeWindow(config) {
        const w = launcherWindow(config);
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active && find(w, "pageColumn").width > 0);
        return w;
    }

    function find(w, name) {
        return findChild(w.contentItem, name);
    }

    function popover(w, name) {
        return findChild(w, name);
    }

    // Open and holding the keyboard: a key sent any earlier can reach the window under it (the
    // pop-up's own window takes the focus a moment after it opens, more so on a busy machine).
    function popoverReady(w, name) {
        const p = popover(w, name);
        return p.opened && p.activeFocus;
    }

    function searchInput(w) {
        return find(w, "searchInput");
    }

    function actionTitles(count) {
        const titles = [];
        for (let i = 0; i < count; ++i)
            titles.push("Action " + (i + 1));
        return titles;
    }

    // The launcher window is the test window's transient child: the keys go to the test window,
    // through the launcher's key routing as they would in the launcher's own.
    function initTestCase() {
        launcherFixture.ensureRoot();
        Launcher.routeKeysOf(testCase.Window.window);
    }

    function cleanup() {
        Launcher.actionPanel.close();
        Launcher.footerMenu.panel.close();
        launcherFixture.setOverlayShown(false);
        launcherFixture.setKeybind("", "");
        launcherFixture.leaveToRoot();
        launcherFixture.setActions([]);
        launcherFixture.setFooterActions([]);
        verify(configFixture.writeUserConfig("{}"));
        navigatedBack.clear();
    }

    function test_showSequence() {
        const w = launcherWindow();
        const events = [];
        w.aboutToShow.connect(() => events.push("aboutToShow:" + w.visible));
        w.shown.connect(() => events.push("shown:" + w.visible + ":" + searchInput(w).activeFocus));
        launcherFixture.setSearchText("abc");
        Launcher.nav.showWindow();
        compare(events, ["aboutToShow:false", "shown:true:true"]);
        verify(w.visible);
        // The text is selected, so typing replaces it.
        compare(searchInput(w).selectedText, "abc");

        Launcher.nav.closeWindow();
        verify(!w.visible);
        compare(events.length, 2);
    }

    function test_escape_data() {
        return [
            { tag: "nothing open", panel: false, overlay: false, reaches: true },
            { tag: "action panel open", panel: true, overlay: false, reaches: false },
            { tag: "footer menu open", footer: true, overlay: false, reaches: false },
            // Escape gives the overlay up: it goes, and the command under it with it.
            { tag: "overlay shown", panel: false, overlay: true, reaches: false, leaves: true },
        ];
    }

    // A view on top, so that a handled Escape is seen as a step back.
    function test_escape(data) {
        launcherFixture.pushView();
        launcherFixture.setActions(actionTitles(3));
        const w = activeWindow();
        if (data.panel) {
            Launcher.actionPanel.toggle();
            tryVerify(() => popoverReady(w, "actionPanelPopover"));
        }
        if (data.footer) {
            launcherFixture.setFooterActions(actionTitles(2));
            Launcher.footerMenu.panel.toggle();
            tryVerify(() => popoverReady(w, "footerMenuPopover"));
        }
        if (data.overlay)
            launcherFixture.setOverlayShown(true, overlayView);
        keyClick(Qt.Key_Escape);
        compare(navigatedBack.count, data.reaches ? 1 : 0);
        compare(Launcher.atRoot, data.reaches || !!data.leaves);
        if (data.leaves)
            tryVerify(() => !Launcher.overlay.active);
        // The pop-up took it instead: its controller stepped back and closed.
        if (data.panel)
            tryVerify(() => !Launcher.actionPanel.open);
        if (data.footer)
            tryVerify(() => !Launcher.footerMenu.panel.open);
    }

    function test_shiftEscapeGoesToTheRootPastAnOpenPanel() {
        launcherFixture.pushView();
        launcherFixture.pushView();
        launcherFixture.setActions(actionTitles(3));
        const w = activeWindow();
        Launcher.actionPanel.toggle();
        tryVerify(() => popoverReady(w, "actionPanelPopover"));
        keyClick(Qt.Key_Escape, Qt.ShiftModifier);
        compare(navigatedBack.count, 1);
        verify(Launcher.atRoot);
    }

    function test_keysAreOffWhileAnAlertShows() {
        launcherFixture.pushView();
        launcherFixture.setActions(actionTitles(3));
        const w = activeWindow();
        launcherFixture.showAlert();
        verify(Launcher.alertModel.visible);
        // Escape goes last: it answers the alert, and once the dialog has faded out the keys
        // are the window's again.
        keyClick(Qt.Key_Escape, Qt.ShiftModifier);
        keyClick(Qt.Key_B, Qt.ControlModifier);
        verify(Launcher.alertModel.visible);
        keyClick(Qt.Key_Escape);
        compare(navigatedBack.count, 0);
        verify(!Launcher.atRoot);
        verify(!Launcher.actionPanel.open);
        Launcher.alertModel.cancel();
    }

    // The panel opens in the full-size window: compact mode ends before the panel opens, and its
    // height is bounded by 0.55 of the full window height (264 at 480).
    function test_panelKeyExpandsFirst_data() {
        return [
            { tag: "compact", compact: true, height: 0, max: 264 },
            { tag: "full size", compact: false, height: 0, max: 264 },
            { tag: "height 300", compact: false, height: 300, max: 165 },
        ];
    }

    function test_panelKeyExpandsFirst(data) {
        launcherFixture.setActions(actionTitles(20));
        const w = activeWindow({ compact_mode: { enabled: data.compact } });
        if (data.height)
            launcherFixture.requestWindowSize(0, data.height);
        Launcher.search.forwardText("");
        tryCompare(Launcher.compact, "active", data.compact);
        const order = [];
        const onCompacted = () => order.push("compacted:" + Launcher.compact.active);
        const onOpen = () => order.push("open:" + Launcher.actionPanel.open);
        Launcher.compact.activeChanged.connect(onCompacted);
        Launcher.actionPanel.openChanged.connect(onOpen);
        keyClick(Qt.Key_B, Qt.ControlModifier);
        Launcher.compact.activeChanged.disconnect(onCompacted);
        Launcher.actionPanel.openChanged.disconnect(onOpen);
        compare(order, data.compact ? ["compacted:false", "open:true"] : ["open:true"]);
        const panel = popover(w, "actionPanelPopover");
        tryVerify(() => panel.opened);
        // Twenty rows would be taller: the bound holds.
        tryCompare(panel, "height", data.max);
        compare(panel.parent, find(w, "statusBarSlot").item.popupAnchor);
        // Placed above its anchor, inside the window.
        verify(panel.parent.mapToItem(w.contentItem, panel.x, panel.y).y >= 0);
        if (!data.compact && !data.height) {
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, "window_action_panel"));
        }
        // The same key closes it again.
        keyClick(Qt.Key_B, Qt.ControlModifier);
        tryVerify(() => !Launcher.actionPanel.open);
        launcherFixture.requestWindowSize(0, 0);
    }

    function test_panelKeyFollowsTheKeybind_data() {
        return [
            { tag: "rebound", bind: "alt+shift+b", key: Qt.Key_B, modifiers: Qt.AltModifier | Qt.ShiftModifier,
              opens: true },
            { tag: "old key after a rebind", bind: "alt+shift+b", key: Qt.Key_B, modifiers: Qt.ControlModifier,
              opens: false },
            { tag: "cleared", bind: "", key: Qt.Key_B, modifiers: Qt.ControlModifier, opens: false },
        ];
    }

    function test_panelKeyFollowsTheKeybind(data) {
        launcherFixture.setActions(actionTitles(3));
        const w = activeWindow();
        launcherFixture.setKeybind("toggle-action-panel", data.bind);
        compare(Keybinds.toggleActionPanelSequence, data.bind === "" ? "" : "Alt+Shift+B");
        keyClick(data.key, data.modifiers);
        if (data.opens)
            tryVerify(() => Launcher.actionPanel.open);
        else
            verify(!Launcher.actionPanel.open);
    }

    function test_footerMenuOpensOnTheLeft() {
        launcherFixture.setFooterActions(actionTitles(3));
        const w = activeWindow();
        Launcher.footerMenu.panel.toggle();
        const menu = popover(w, "footerMenuPopover");
        tryVerify(() => menu.opened);
        verify(menu.alignLeft);
        compare(menu.maxHeight, 264);
        compare(menu.parent, find(w, "statusBarSlot").item.popupAnchor);
        verify(menu.x < menu.parent.width / 2);
    }

    // Without the status bar the pop-ups hang from the slot itself.
    function test_popupsHangFromTheSlotWithoutTheStatusBar() {
        launcherFixture.setStatusBarVisible(false);
        const w = activeWindow();
        compare(popover(w, "actionPanelPopover").parent, find(w, "statusBarSlot"));
        compare(popover(w, "footerMenuPopover").parent, find(w, "statusBarSlot"));
        launcherFixture.setStatusBarVisible(true);
    }

    function test_overlay() {
        const w = activeWindow();
        const loader = find(w, "overlayLoader");
        launcherFixture.setOverlayShown(true, overlayView);
        tryVerify(() => loader.item !== null);
        verify(loader.visible);
        verify(loader.item.host !== null);
        verify(loader.item.activeFocus);
        verify(!find(w, "pageColumn").visible);
        verify(!find(w, "headerSlot").visible);
        compare(loader.width, find(w, "content").width - 2 * w.appearance.contentInset);

        // A new host gets a new item.
        const first = loader.item;
        launcherFixture.setOverlayShown(true, overlayView);
        tryVerify(() => loader.item !== null && loader.item !== first);

        // Its end gives the focus back to the search bar.
        launcherFixture.setOverlayShown(false);
        compare(loader.item, null);
        verify(!loader.visible);
        verify(searchInput(w).activeFocus);
        verify(find(w, "pageColumn").visible);
    }

    function test_overlayThatFailsLeavesTheLayerEmpty() {
        const w = activeWindow();
        const loader = find(w, "overlayLoader");
        ignoreWarning(/OverlayMissing\.qml/);
        launcherFixture.setOverlayShown(true, Qt.resolvedUrl("../data/OverlayMissing.qml"));
        tryCompare(loader, "status", Loader.Error);
        compare(loader.item, null);
        verify(Launcher.overlay.active);
        verify(!find(w, "pageColumn").visible);
        verify(!find(w, "headerSlot").visible);
        verify(!searchInput(w).activeFocus);
        launcherFixture.setOverlayShown(false);
        verify(searchInput(w).activeFocus);
    }

    // Without the search bar the page's view gets the focus: once the bar goes (on the next turn,
    // when the band has gone), and at once when an overlay ends.
    function test_focusGoesToThePageWithoutTheSearchBar() {
        const w = activeWindow();
        Launcher.commandViewPushed(Qt.resolvedUrl("../data/ScrollingView.qml"), {});
        const view = find(w, "commandStack").currentItem.view;
        tryVerify(() => view !== null);
        // The page's own request as it becomes current comes first.
        tryCompare(view, "focusRequests", 1);
        Launcher.nav.searchVisibilityChanged(false);
        tryCompare(view, "focusRequests", 2);

        launcherFixture.setOverlayShown(true, overlayView);
        tryVerify(() => find(w, "overlayLoader").item !== null);
        launcherFixture.setOverlayShown(false);
        compare(view.focusRequests, 3);
        Launcher.nav.searchVisibilityChanged(true);
        Launcher.commandViewPopped();
    }
}
