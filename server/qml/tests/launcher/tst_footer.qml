import QtQuick
import QtTest
import Orvanta

// Footer against the real launcher controller: what each side shows for the view, the toast and
// the current actions, and how the separator between the two buttons fades.
TestCase {
    id: testCase

    name: "Footer"
    when: windowShown
    visible: true
    width: 600
    height: 40

    Component {
        id: footerComponent
        Footer {
            width: 600
            height: 40
        }
    }

    Component {
        id: buttonComponent
        FooterButton {}
    }

    function footer() {
        return createTemporaryObject(footerComponent, testCase);
    }

    function cleanup() {
        launcherFixture.clearToast();
        launcherFixture.setActions([]);
        launcherFixture.setNavigation("");
        launcherFixture.leaveToRoot();
    }

    function test_rightSide_data() {
        return [
            { tag: "no actions", actions: [], primary: true, primaryShown: false, actionsShown: false },
            { tag: "primary only", actions: ["Open"], primary: true, primaryShown: true, actionsShown: false },
            { tag: "actions only", actions: ["Open", "Copy"], primary: false, primaryShown: false, actionsShown: true },
            { tag: "both", actions: ["Open", "Copy"], primary: true, primaryShown: true, actionsShown: true },
        ];
    }

    function test_rightSide(data) {
        const f = footer();
        launcherFixture.setActions(data.actions, data.primary);
        const primary = findChild(f, "primaryButton");
        const actions = findChild(f, "actionsButton");
        const separator = findChild(f, "separator");
        compare(primary.visible, data.primaryShown);
        compare(actions.visible, data.actionsShown);
        // An empty primary title also takes the separator away.
        compare(separator.visible, data.primaryShown && data.actionsShown);
        if (data.primaryShown) {
            compare(primary.label, "Open");
            verify(primary.highlighted);
            compare(primary.shortcutTokens.length, 1);
        }
        if (data.actionsShown) {
            compare(actions.label, "Actions");
            compare(actions.shortcutTokens, Keybinds.toggleActionPanelTokens);
            verify(!actions.highlighted);
        }
    }

    function test_leftSide_data() {
        return [
            { tag: "root", view: false, toast: false, clickable: true, icon: true, title: "" },
            { tag: "view with icon", view: true, icon: true, toast: false, clickable: false, title: "Files" },
            { tag: "view without icon", view: true, iconName: "", toast: false, clickable: false, icon: false, title: "Files" },
            { tag: "toast at root", view: false, toast: true },
            { tag: "toast in view", view: true, toast: true },
        ];
    }

    function test_leftSide(data) {
        if (data.view) {
            launcherFixture.pushView({});
            launcherFixture.setNavigation("Files", data.iconName ?? "hammer");
        }
        const f = footer();
        if (data.toast)
            launcherFixture.showToast("Copied", "", 0);
        const nav = findChild(f, "navStatus");
        const toast = findChild(f, "toast");
        compare(nav.visible, !data.toast);
        compare(toast.visible, data.toast);
        if (data.toast)
            return;
        compare(nav.clickable, data.clickable);
        compare(findChild(nav, "clickArea").enabled, data.clickable);
        compare(findChild(nav, "navIcon").visible, data.icon);
        compare(findChild(nav, "navTitle").visible, data.title !== "");
        if (data.clickable)
            compare(nav.width, 20);
    }

    // A toast of a moment beside the selected item's "Learn more ↵" reads as the toast's own: the
    // primary button gives way until the toast goes; a toast of work in progress, which may stay
    // long, leaves it.
    function test_aMomentaryToastTakesThePrimaryButtonAway_data() {
        return [
            { tag: "danger", style: 3, primaryShown: false },
            { tag: "warning", style: 2, primaryShown: false },
            { tag: "success", style: 0, primaryShown: false },
            { tag: "work in progress", style: 4, primaryShown: true },
        ];
    }

    function test_aMomentaryToastTakesThePrimaryButtonAway(data) {
        const f = footer();
        launcherFixture.setActions(["Learn more", "Copy"], true);
        const primary = findChild(f, "primaryButton");
        const actions = findChild(f, "actionsButton");
        const separator = findChild(f, "separator");
        verify(primary.visible);
        launcherFixture.showToast("Failed to open settings", "", data.style);
        compare(primary.visible, data.primaryShown);
        compare(separator.visible, data.primaryShown);
        verify(actions.visible, "the panel stays one toggle away");
        launcherFixture.clearToast();
        verify(primary.visible, "back once the toast has gone");
        compare(primary.label, "Learn more");
    }

    function test_aViewWithoutIconStartsItsTitleAtTheSlotEdge() {
        launcherFixture.pushView({});
        launcherFixture.setNavigation("A title long enough to be elided in a narrow footer slot at all", "");
        const f = footer();
        const slot = findChild(f, "statusSlot");
        const title = findChild(f, "navTitle");
        verify(!findChild(f, "navIcon").visible);
        compare(title.mapToItem(slot, 0, 0).x, 0);
        compare(title.width, slot.width);
        f.width = 200;
        compare(title.width, slot.width);
        verify(title.truncated);
    }

    function test_aLongTitleIsElidedToTheSlot_data() {
        return [
            { tag: "root", view: false, icon: true, navWidth: 20 },
            { tag: "view with icon", view: true, iconName: "hammer", icon: true },
            { tag: "view without icon", view: true, iconName: "", icon: false },
        ];
    }

    function test_aLongTitleIsElidedToTheSlot(data) {
        if (data.view)
            launcherFixture.pushView({});
        launcherFixture.setNavigation("A title long enough to be elided in a narrow footer slot at all", data.iconName ?? "");
        const f = footer();
        f.width = 240;
        const slot = findChild(f, "statusSlot");
        const nav = findChild(f, "navStatus");
        const title = findChild(f, "navTitle");
        compare(nav.clickable, !data.view);
        verify(title.visible);
        // The icon and its spacing come off the slot, also at the root where the button itself
        // is only the icon wide.
        compare(title.width, slot.width - (data.icon ? 26 : 0));
        verify(title.truncated);
        // The row places the title on its next polish.
        tryVerify(() => title.mapToItem(slot, title.width, 0).x === slot.width);
        if (data.navWidth)
            compare(nav.width, data.navWidth);
    }

    function test_separatorFades_data() {
        return [
            { tag: "primary hovered", hover: "primaryButton" },
            { tag: "actions hovered", hover: "actionsButton" },
            { tag: "panel open", open: true },
        ];
    }

    function test_separatorFades(data) {
        const f = footer();
        launcherFixture.setActions(["Open", "Copy"]);
        const separator = findChild(f, "separator");
        const fade = separator.fade;
        compare(separator.opacity, 0.35);
        compare(fade.duration, 200);
        compare(fade.easing.type, Easing.OutCubic);
        // The row lays the buttons out on its next polish.
        const right = findChild(f, "actionsButton");
        tryVerify(() => Math.abs(right.mapToItem(f, right.width, 0).x - (f.width - 16)) < 1);
        if (data.open) {
            Launcher.actionPanel.toggle(false);
            verify(Launcher.actionPanel.open);
            verify(findChild(f, "actionsButton").backgrounded);
            verify(findChild(f, "actionsButton").highlighted);
        } else {
            const button = findChild(f, data.hover);
            mouseMove(button, button.width / 2, button.height / 2);
            tryVerify(() => button.hovered);
        }
        // The animation runs toward 0; the end value is what the binding asked for.
        verify(fade.running);
        tryCompare(separator, "opacity", 0);
        if (data.open)
            Launcher.actionPanel.toggle(false);
        else
            mouseMove(f, 2, 2);
        tryCompare(separator, "opacity", 0.35);
    }

    function test_emptyTokensGiveLabelAndPadding() {
        const b = createTemporaryObject(buttonComponent, testCase, { label: "Open", shortcutTokens: [] });
        const label = findChild(b, "label");
        verify(!findChild(b, "badge").visible);
        compare(b.implicitWidth, label.implicitWidth + 16);
        compare(b.implicitHeight, 28);
        const withKeys = createTemporaryObject(buttonComponent, testCase,
                                               { label: "Open", shortcutTokens: [{ text: "Ctrl" }, { text: "K" }] });
        verify(findChild(withKeys, "badge").visible);
        verify(withKeys.implicitWidth > label.implicitWidth + 16 + 6);
    }

    function test_clicksReachTheController() {
        const f = footer();
        launcherFixture.setActions(["Open", "Copy"]);
        const actions = findChild(f, "actionsButton");
        tryVerify(() => Math.abs(actions.mapToItem(f, actions.width, 0).x - (f.width - 16)) < 1);
        mouseClick(actions);
        verify(Launcher.actionPanel.open);
        Launcher.actionPanel.close();
    }
}
