import QtQuick
import QtQuick.Window
import QtTest
import Orvanta

// The Advanced and About pages over the real settings object of the test profile: what the
// rows show for stored values, what choosing and toggling writes into settings.json, the centred
// content column, and what the About page shows and opens.
TestCase {
    id: testCase

    name: "SettingsPages"
    when: windowShown
    width: 980
    height: 680

    Component {
        id: advancedComponent
        AdvancedSettingsPage {}
    }

    Component {
        id: aboutComponent
        AboutSettingsPage {}
    }

    // The test case itself is never visible; the pages live beside it.
    readonly property Item stage: Window.contentItem

    function initTestCase() {
        verify(settingsFixture.prepare() !== null);
    }

    function cleanup() {
        verify(configFixture.writeUserConfig("{}"));
    }

    function advancedPage(width) {
        const page = createTemporaryObject(advancedComponent, stage, { width: width ?? 739, height: 636 });
        pixels.frame(page);
        return page;
    }

    function rowWithLabel(page, label) {
        const found = [];
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i];
                if (child.label === label && child._hPadding !== undefined)
                    found.push(child);
                walk(child);
            }
        };
        walk(page.contentItem);
        return found.length === 1 ? found[0] : null;
    }

    function test_advancedRowsOnThisPlatform() {
        const page = advancedPage();
        compare(page.contentY, -44);
        const inputServer = findChild(page, "inputServerRow");
        compare(inputServer.visible, Platform.supports("inputServer"));
        verify(!inputServer.visible);
        const scheme = findChild(page, "keybindingSchemeRow");
        verify(scheme.description.indexOf("Ctrl+Alt+B/F") >= 0);
        verify(scheme.description.startsWith("Default and Vim use Ctrl+J/K"));
        // Rows name their controls.
        compare(findChild(page, "trayToggle").accessibleLabel, "Tray icon");
        for (const label of ["Keybinding Scheme", "Favicon Fetching", "Update notice", "Encrypt sensitive data"])
            verify(!rowWithLabel(page, label).showSeparator, label);
        verify(rowWithLabel(page, "Tray icon").showSeparator);
    }

    function test_keybindingScheme_data() {
        return [
            { tag: "empty", stored: "", name: "Default" },
            { tag: "unknown word", stored: "helix", name: "Default" },
            { tag: "default", stored: "default", name: "Default" },
            { tag: "vim", stored: "vim", name: "Vim" },
            { tag: "emacs", stored: "emacs", name: "Emacs" },
        ];
    }

    function test_keybindingScheme(data) {
        verify(configFixture.writeUserConfig(JSON.stringify({ keybinding: data.stored })));
        const page = advancedPage();
        const dropdown = findChild(page, "keybindingSchemeDropdown");
        compare(dropdown.currentItem.displayName, data.name);
        dropdown.activated({ id: "default", displayName: "Default" });
        compare(settingsFixture.storedValue("keybinding"), "default");
        compare(dropdown.currentItem.displayName, "Default");
    }

    function test_faviconService() {
        verify(configFixture.writeUserConfig(JSON.stringify({ favicon_service: "duckduckgo" })));
        const page = advancedPage();
        const dropdown = findChild(page, "faviconDropdown");
        compare(dropdown.currentItem.displayName, "duckduckgo");
        dropdown.activated({ id: "none", displayName: "None" });
        compare(settingsFixture.storedValue("favicon_service"), "none");
        compare(dropdown.currentItem.displayName, "None");
    }

    function test_togglesWriteTheirKey_data() {
        return [
            { tag: "update notice", name: "updateNoticeToggle", key: "updates.show_notice" },
            { tag: "tray icon", name: "trayToggle", key: "tray.enabled" },
            { tag: "pop on backspace", name: "popOnBackspaceToggle", key: "pop_on_backspace" },
            { tag: "wrap navigation", name: "wrapNavigationToggle", key: "wrap_navigation" },
            { tag: "encryption", name: "encryptToggle", key: "encrypt_sensitive_data" },
        ];
    }

    function test_togglesWriteTheirKey(data) {
        const page = advancedPage();
        const toggle = findChild(page, data.name);
        const before = toggle.checked;
        page.contentY = Math.max(-44, Math.min(toggle.mapToItem(page.contentItem, 0, 0).y - 100,
                                                page.contentHeight - page.height));
        pixels.frame(page);
        mouseClick(toggle);
        compare(settingsFixture.storedValue(data.key), !before);
        compare(toggle.checked, !before);
    }

    function test_contentColumn_data() {
        return [
            { tag: "narrow", width: 700, column: 668 },
            { tag: "at the edge", width: 752, column: 720 },
            { tag: "wide", width: 900, column: 720 },
        ];
    }

    function test_contentColumn(data) {
        const page = advancedPage(data.width);
        const column = findChild(page, "contentColumn");
        compare(column.width, data.column);
        compare(column.x, (data.width - data.column) / 2);
    }

    function test_about() {
        const page = createTemporaryObject(aboutComponent, stage, { width: 739, height: 636 });
        pixels.frame(page);
        compare(findChild(page, "versionLine").text,
                "Version " + Settings.version + " - Commit " + Settings.commitHash + "\n(" + Settings.buildInfo + ")");
        verify(Settings.version.startsWith("v"));
        compare(findChild(page, "headline").text, Settings.headline);
        compare(findChild(page, "aboutColumn").width, 500);
        const buttons = ["githubButton", "documentationButton", "reportBugButton"].map(n => findChild(page, n));
        compare(buttons[0].text, "GitHub");
        compare(buttons[1].text, "Documentation");
        compare(buttons[2].text, "Report a Bug");
        for (const button of buttons) {
            compare(button.width, 200);
            compare(button.x + button.width / 2, 250);
        }
        compare(buttons[1].y - buttons[0].y - buttons[0].height, 12);

        for (const button of buttons)
            mouseClick(button);
        compare(settingsFixture.openedTargets(),
                [Settings.repositoryUrl, Settings.documentationUrl, settingsFixture.bugReportUrl()]);
    }

    function test_aboutColumnOnANarrowPage() {
        const page = createTemporaryObject(aboutComponent, stage, { width: 400, height: 636 });
        compare(findChild(page, "aboutColumn").width, 368);
        compare(findChild(page, "aboutColumn").x, 16);
    }
}
