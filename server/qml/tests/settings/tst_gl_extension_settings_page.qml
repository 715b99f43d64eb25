import QtQuick
import QtTest
import Orvanta

// Provider pages in the settings window as the settings controller opens it: a jump to a
// command lands on its provider's page with the command unfolded and highlighted, and the AI
// extension's "Manage" opens the providers page in place of the page's content. Pictures go to
// artefacts/qml/settings_provider_page_*.png in the light and the dark theme.
TestCase {
    id: testCase

    name: "GlExtensionSettingsPage"
    when: windowShown

    function initTestCase() {
        verify(aiProviders.prepare());
        settingsFixture.addPageProviders();
        verify(settingsFixture.prepare() !== null);
        // Commands get their launch shortcut field only where global shortcuts work.
        recorderFixture.installService();
        verify(Platform.supports("globalShortcuts"));
    }

    function cleanup() {
        if (settingsFixture.opened) {
            const closes = settingsFixture.closes;
            settingsFixture.opened.close();
            tryCompare(settingsFixture, "closes", closes + 1);
        }
        verify(pixels.setTheme("orvanta-dark"));
    }

    function openWindow() {
        const w = settingsFixture.open();
        tryVerify(() => w.visible && w.active);
        return w;
    }

    function find(root, name) {
        const item = findChild(root, name);
        verify(item !== null, name);
        return item;
    }

    // The header's switch slides into place when a page opens.
    function waitForHeaderSwitch(w) {
        const toggle = find(w.contentItem, "headerToggle");
        const track = find(toggle, "track");
        const knob = find(toggle, "knob");
        tryVerify(() => Math.abs(knob.x - (toggle.checked ? track.width - knob.width - 2 : 2)) < 0.01);
    }

    function savePicture(w, name) {
        waitForHeaderSwitch(w);
        for (const theme of ["orvanta-light", "orvanta-dark"]) {
            verify(pixels.setTheme(theme));
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, name + "_" + theme.split("-")[1]));
        }
    }

    function test_aJumpLandsOnTheUnfoldedCommand() {
        const w = openWindow();
        const settings = settingsFixture.opened;
        settings.selectExtension("field-notes:search");
        compare(settings.currentPage, "field-notes");
        const page = find(w.contentItem, "pageLoader").item;
        verify(page !== null && page.expandedCommandId !== undefined, "the provider's page");
        // The settling ends when the test says so, not after 800 ms of a loaded machine.
        page.scrollSettle.stop();
        compare(settings.pendingCommandId, "");
        compare(page.expandedCommandId, "field-notes:search");
        const row = page.commandRepeater.itemAt(page.commandModel.findByEntrypointId("field-notes:search"));
        verify(row.highlight.lit);
        tryVerify(() => row.formLoader.item !== null && row.formLoader.item.visible);
        // In view, below the header band.
        tryVerify(() => Math.abs(row.mapToItem(page, 0, 0).y - (44 + 24)) < 0.5);
        page.focusFlash.stop();
        page.focusFlash.triggered();
        tryVerify(() => !row.highlight.visible);
        // The unfolded command with its form, scrolled back to the top of the page once the
        // jump has settled.
        page.scrollSettle.stop();
        page.scrollSettle.triggered();
        page.flickable.contentY = -page.flickable.topMargin;
        page._toggleCommand("field-notes:capture");
        tryVerify(() => {
            const capture = page.commandRepeater.itemAt(0);
            return capture.formLoader.item !== null && capture.formLoader.item.height > 0;
        });
        savePicture(w, "settings_provider_page");

        // A jump to a tool unfolds its preferences at the end of the page.
        const key = page.extModel.tools.find(t => t.id === "tag_notes").key;
        settings.selectTool("field-notes", key);
        compare(page.expandedToolKey, key);
        tryVerify(() => page.flickable.contentY === page.flickable.contentHeight - page.flickable.height);
        page.focusFlash.stop();
        page.focusFlash.triggered();
        // Taken once the tool's highlight has faded out, as the command's above.
        const toolRow = find(page, "toolRow_" + key);
        verify(toolRow !== null, "the tool's row");
        tryVerify(() => !toolRow.highlight.visible);
        savePicture(w, "settings_provider_page_tools");
    }

    function test_manageOpensTheAIProvidersPage() {
        const w = openWindow();
        const settings = settingsFixture.opened;
        settings.currentPage = "ai";
        const page = find(w.contentItem, "pageLoader").item;
        const manage = find(page, "manageButton");
        tryVerify(() => manage.visible);
        mouseClick(manage);
        compare(settings.currentSubpage, "providers");
        tryVerify(() => page.subpageLoader.item !== null);
        const overview = find(page.subpageLoader.item, "providersOverview");
        tryVerify(() => overview.visible);
        verify(!page.flickable.visible);
        savePicture(w, "settings_provider_page_ai_providers");
        settings.goBack();
        compare(settings.currentSubpage, "");
        verify(page.flickable.visible);
        compare(find(w.contentItem, "pageLoader").item, page, "the same page");
    }
}
