import QtQuick
import QtQuick.Window
import QtTest
import Orvanta

// One provider's settings page over the real settings object and extension settings model of
// the test profile: "field-notes" has every section (description, preferences, commands with
// and without preferences, two AI tools), "notebook" only commands and a tool, "bare-shelf"
// nothing, and the AI extension a "custom" preference that opens the providers subpage. The
// page's timers (the jump highlight, the scroll settling) are fired by the tests.
TestCase {
    id: testCase

    name: "ExtensionSettingsPage"
    when: windowShown
    width: 1000
    height: 680

    Component {
        id: pageComponent
        ExtensionSettingsPage {}
    }

    Component {
        id: toolRowComponent
        ToolSettingsRow {
            width: 600
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    readonly property Item stage: Window.contentItem

    function initTestCase() {
        verify(aiProviders.prepare());
        settingsFixture.addPageProviders();
        settingsFixture.withoutOwnPages();
        verify(settingsFixture.prepare() !== null);
        // Commands get their launch shortcut field only where global shortcuts work.
        recorderFixture.installService();
        verify(Platform.supports("globalShortcuts"));
    }

    function cleanup() {
        Settings.pendingCommandId = "";
        Settings.pendingToolKey = "";
        Settings.currentSubpage = "";
        verify(configFixture.writeUserConfig("{}"));
    }

    function makePage(provider, width, height) {
        Settings.currentPage = provider;
        const page = createTemporaryObject(pageComponent, stage, { width: width ?? 740, height: height ?? 636 });
        verify(page !== null);
        pixels.frame(page);
        return page;
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName });
    }

    function find(page, name) {
        const item = findChild(page, name);
        verify(item !== null, name);
        return item;
    }

    function commandRow(page, id) {
        const row = page.commandModel.findByEntrypointId(id);
        verify(row >= 0, id);
        return page.commandRepeater.itemAt(row);
    }

    function toolRow(page, toolId) {
        const tools = page.extModel.tools;
        for (let i = 0; i < tools.length; ++i) {
            if (tools[i].id === toolId)
                return page.toolRepeater.itemAt(i);
        }
        fail("no tool " + toolId);
    }

    function toolKey(page, toolId) {
        return page.extModel.tools.find(t => t.id === toolId).key;
    }

    // The y of an item's top in the page, where the header band covers the first 44 pixels.
    function yInPage(page, item) {
        return item.mapToItem(page, 0, 0).y;
    }

    function formLabels(form) {
        const labels = [];
        for (let i = 0; i < form.repeater.count; ++i) {
            const loader = form.repeater.itemAt(i);
            if (loader && loader.item && loader.item.label !== undefined)
                labels.push(loader.item.label);
        }
        return labels;
    }

    function clickLine(row) {
        // Left of the controls, on the title.
        mouseClick(row.line, 60, row.line.height / 2);
    }

    // --- sections ----------------------------------------------------------------------------

    function test_nothingToConfigureShowsOnlyTheEmptyState() {
        const page = makePage("bare-shelf");
        verify(find(page, "emptyState").visible);
        for (const name of ["descriptionLabel", "preferencesLabel", "commandsLabel", "toolsLabel", "commandGroup", "toolGroup"])
            verify(!find(page, name).visible, name);
        const page2 = makePage("field-notes");
        verify(!find(page2, "emptyState").visible);
    }

    function test_contentWidth_data() {
        return [
            { tag: "740 wide", width: 740, content: 708, side: 16 },
            { tag: "752 wide", width: 752, content: 720, side: 16 },
            { tag: "1000 wide", width: 1000, content: 720, side: 140 }
        ];
    }

    function test_contentWidth(data) {
        const page = makePage("field-notes", data.width);
        compare(page.contentWidth, data.content);
        compare(page.sideMargin, data.side);
        for (const name of ["commandGroup", "toolGroup", "preferencesGroup", "descriptionText"]) {
            const item = find(page, name);
            compare(item.width, data.content, name);
            compare(item.mapToItem(page, 0, 0).x, data.side, name);
        }
    }

    function test_sectionOrder() {
        const page = makePage("field-notes");
        const order = ["descriptionLabel", "descriptionText", "preferencesLabel", "preferencesGroup", "commandsLabel",
                       "commandGroup", "toolsLabel", "toolGroup"];
        for (let i = 1; i < order.length; ++i)
            verify(yInPage(page, find(page, order[i])) > yInPage(page, find(page, order[i - 1])), order[i]);
        compare(yInPage(page, find(page, "descriptionLabel")), 44 + 24);
        compare(find(page, "descriptionText").text, "Notes taken on the go, kept in one folder.");
        compare(formLabels(find(page, "providerForm")), ["Notes folder", "Sync on start"]);
        verify(!find(page, "toolsNotice").visible);
    }

    function test_commandsComeFirstWithoutDescriptionAndPreferences() {
        const page = makePage("notebook");
        verify(!find(page, "descriptionLabel").visible);
        verify(!find(page, "preferencesLabel").visible);
        const label = find(page, "commandsLabel");
        compare(label.text, "Commands");
        compare(yInPage(page, label), 44 + 24);
    }

    // --- commands ----------------------------------------------------------------------------

    function test_aCommandWithoutPreferencesIgnoresTaps() {
        const page = makePage("field-notes");
        const row = commandRow(page, "field-notes:sync");
        verify(!row.chevron.visible);
        clickLine(row);
        compare(page.expandedCommandId, "");
        verify(!row.formLoader.active);
        verify(commandRow(page, "field-notes:capture").chevron.visible);
    }

    function test_unfoldingBFoldsA() {
        const page = makePage("field-notes");
        const a = commandRow(page, "field-notes:capture");
        const b = commandRow(page, "field-notes:search");
        clickLine(a);
        compare(page.expandedCommandId, "field-notes:capture");
        tryVerify(() => a.formLoader.item !== null);
        compare(formLabels(findChild(a.formLoader.item, "commandForm")), ["Default tag"]);
        compare(a.chevron.source.toString(), Img.icon(BuiltinIcon.ChevronDownSmall).withFillColor(Theme.textMuted).toString());
        clickLine(b);
        compare(page.expandedCommandId, "field-notes:search");
        verify(!a.formLoader.active);
        tryVerify(() => b.formLoader.item !== null);
        compare(formLabels(findChild(b.formLoader.item, "commandForm")), ["Order"]);
        // A tap on a control of the line is the control's.
        mouseClick(b.enabledBox);
        compare(page.expandedCommandId, "field-notes:search");
        mouseClick(b.enabledBox);
        clickLine(b);
        compare(page.expandedCommandId, "");
        verify(!b.formLoader.active);
    }

    function test_untickingACommandMutesItsTitle() {
        const page = makePage("field-notes");
        const row = commandRow(page, "field-notes:capture");
        verify(row.isEnabled);
        compare(row.title.color.toString(), Theme.foreground.toString());
        verify(Qt.colorEqual(row.enabledBox.color, Theme.accent));
        verify(findChild(row.enabledBox, "checkMark").visible);
        mouseClick(row.enabledBox);
        tryVerify(() => !commandRow(page, "field-notes:capture").isEnabled);
        const off = commandRow(page, "field-notes:capture");
        compare(off.title.color.toString(), Theme.textMuted.toString());
        verify(Qt.colorEqual(off.enabledBox.color, "transparent"));
        verify(!findChild(off.enabledBox, "checkMark").visible);
        verify(Qt.colorEqual(off.enabledBox.border.color, Config.withAlpha(Theme.inputBorder, Config.surfaceOpacity)));
        verify(off.aliasField.visible);
        compare(off.shortcutField.visible, Platform.supports("globalShortcuts"));
        mouseClick(off.enabledBox);
        tryVerify(() => commandRow(page, "field-notes:capture").isEnabled);
    }

    // A command's line from the keyboard, as a disabled command is switched on again: Tab runs
    // through the fold of a command with preferences, its shortcut, its alias and its box, each
    // shown focused, and Space or Return acts on each; the keyboard stays on the box it flipped.
    function test_aCommandLineFromTheKeyboard() {
        const page = makePage("field-notes");
        const row = commandRow(page, "field-notes:capture");
        row.aliasField.forceActiveFocus();
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        verify(row.shortcutField.trigger.activeFocus, "the shortcut is before the alias");
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        verify(row.titleArea.activeFocus, "the fold is before the shortcut");
        verify(findChild(row.titleArea, "titleFocusRing").visible);
        keyClick(Qt.Key_Space);
        compare(page.expandedCommandId, "field-notes:capture");
        keyClick(Qt.Key_Return);
        compare(page.expandedCommandId, "", "Return folds it again");

        for (const key of [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab])
            keyClick(key);
        verify(row.enabledBox.activeFocus, "shortcut, alias, then the box");
        verify(findChild(row.enabledBox, "focusRing").visible);
        keyClick(Qt.Key_Space);
        tryVerify(() => !commandRow(page, "field-notes:capture").isEnabled);
        compare(settingsFixture.storedValue("providers.field-notes.entrypoints.capture.enabled"), false);
        verify(commandRow(page, "field-notes:capture").enabledBox.activeFocus, "the keyboard stays on the box");
        keyClick(Qt.Key_Return);
        tryVerify(() => commandRow(page, "field-notes:capture").isEnabled);
        compare(settingsFixture.storedValue("providers.field-notes.entrypoints.capture.enabled"), true);

        // A command without preferences has no fold to stop at.
        keyClick(Qt.Key_Tab);
        verify(commandRow(page, "field-notes:search").titleArea.activeFocus);
        const sync = commandRow(page, "field-notes:sync");
        sync.aliasField.forceActiveFocus();
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        verify(!sync.titleArea.activeFocus);
        verify(commandRow(page, "field-notes:search").enabledBox.activeFocus);
    }

    function test_shortcutRecordedAndCleared() {
        const page = makePage("field-notes");
        const row = commandRow(page, "field-notes:capture");
        compare(row.shortcutField.shortcutId, "field-notes:capture");
        verify(!row.shortcutField.bordered);
        compare(row.shortcutField.placeholder, "Shortcut");
        row.shortcutField.accepted("control+shift+N");
        tryCompare(commandRow(page, "field-notes:capture"), "shortcut", "control+shift+N");
        // The field's own clear control.
        const clear = findChild(commandRow(page, "field-notes:capture").shortcutField, "shortcutClear");
        tryVerify(() => clear.visible);
        mouseClick(clear);
        tryCompare(commandRow(page, "field-notes:capture"), "shortcut", "");
    }

    function test_anAliasCommitsOnlyWhenChanged() {
        const page = makePage("field-notes");
        const row = commandRow(page, "field-notes:search");
        const spy = spyOn(row.aliasField, "committed");
        mouseClick(row.aliasField);
        verify(row.aliasField.editing);
        keyClick(Qt.Key_Return);
        compare(spy.count, 0);
        compare(page.expandedCommandId, "", "the alias field's tap does not unfold");
        mouseClick(row.aliasField);
        keyClick(Qt.Key_S);
        keyClick(Qt.Key_N);
        keyClick(Qt.Key_Return);
        compare(spy.count, 1);
        tryCompare(commandRow(page, "field-notes:search"), "alias", "sn");
        const again = commandRow(page, "field-notes:search");
        mouseClick(again.aliasField);
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Return);
        tryCompare(commandRow(page, "field-notes:search"), "alias", "");
    }

    function test_separators() {
        const page = makePage("field-notes");
        const count = page.commandModel.count;
        verify(commandRow(page, "field-notes:capture").divider.visible);
        verify(!page.commandRepeater.itemAt(count - 1).divider.visible);
        const tag = toolRow(page, "tag_notes");
        const list = toolRow(page, "list_notes");
        // The tools are listed by name: "List Notes", then "Tag Notes".
        verify(list.row.showSeparator);
        verify(!tag.row.showSeparator);
        page.expandedToolKey = list.modelData.key;
        verify(!list.row.showSeparator, "an unfolded tool has no separator");
    }

    // --- tools -------------------------------------------------------------------------------

    function test_policyShown_data() {
        return [
            { tag: "ask", policy: "ask", shown: "Ask every time" },
            { tag: "allow", policy: "allow", shown: "Always allow" },
            { tag: "disabled", policy: "disabled", shown: "Disabled" },
            { tag: "unknown", policy: "sometimes", shown: null }
        ];
    }

    function test_policyShown(data) {
        const row = createTemporaryObject(toolRowComponent, stage, {
            tool: { id: "t", key: "k", name: "Tool", description: "", iconSource: "", hasPreferences: false, policy: data.policy },
            policyItems: Settings.extensionModel.toolPolicyItems
        });
        verify(row !== null);
        if (data.shown === null)
            compare(row.policyDropdown.currentItem, null);
        else
            compare(row.policyDropdown.currentItem.displayName, data.shown);
        verify(!row.preferencesButton.visible);
        compare(row.controlWidth, 160);
    }

    function test_aToolWithPreferencesFoldsThemInAndOut() {
        const page = makePage("field-notes");
        const tag = toolRow(page, "tag_notes");
        page.flickable.scrollToItem(tag);
        pixels.frame(page);
        verify(tag.row.preferencesButton.visible);
        compare(tag.row.controlWidth, 200);
        compare(tag.row.label, "Tag Notes");
        compare(tag.row.description, "Adds tags to notes");
        compare(tag.row.policyDropdown.currentItem.displayName, "Ask every time");
        compare(toolRow(page, "list_notes").row.policyDropdown.currentItem.displayName, "Always allow");
        mouseClick(tag.row.preferencesButton);
        compare(page.expandedToolKey, tag.modelData.key);
        tryVerify(() => tag.formLoader.item !== null);
        compare(formLabels(tag.formLoader.item), ["Tag prefix"]);
        mouseClick(tag.row.preferencesButton);
        compare(page.expandedToolKey, "");
        verify(!tag.formLoader.active);
    }

    function test_choosingAPolicyWritesItAndKeepsTheToolUnfolded() {
        const page = makePage("field-notes");
        const key = toolKey(page, "tag_notes");
        page.expandedToolKey = key;
        toolRow(page, "tag_notes").row.policySelected("disabled");
        tryCompare(toolRow(page, "tag_notes").row.policyDropdown.currentItem, "displayName", "Disabled");
        compare(page.expandedToolKey, key);
        verify(toolRow(page, "tag_notes").row.expanded);
        compare(settingsFixture.storedValue("providers.field-notes.tools.tag_notes.policy"), "disabled");
    }

    function test_toolsOffShowTheNotice() {
        verify(configFixture.writeUserConfig('{"providers":{"ai":{"enabled":false}}}'));
        const page = makePage("field-notes");
        tryVerify(() => !page.extModel.toolsAvailable);
        const label = find(page, "toolsLabel");
        const notice = find(page, "toolsNotice");
        const group = find(page, "toolGroup");
        verify(notice.visible);
        compare(notice.text, "AI tools are turned off in the AI extension settings. Your choices below are kept.");
        pixels.frame(page);
        compare(yInPage(page, notice), yInPage(page, label) + label.height + 4);
        compare(yInPage(page, group), yInPage(page, notice) + notice.height + 10);
        verify(toolRow(page, "tag_notes").row.policyDropdown.enabled);
        verify(!toolRow(page, "tag_notes").row.policyDropdown.readOnly);
    }

    // --- subpages ----------------------------------------------------------------------------

    function test_aiProvidersSubpageKeepsItsInstance() {
        const page = makePage("ai", 740, 160);
        const flick = page.flickable;
        verify(!page.showingSubpage);
        const manage = find(page, "manageButton");
        // Scrolled so that the row is in view, then its "Manage".
        flick.scrollToItem(manage);
        const scrolled = flick.contentY;
        verify(scrolled > -flick.topMargin, "scrolled");
        pixels.frame(page);
        mouseClick(manage);
        compare(Settings.currentSubpage, "providers");
        verify(page.showingSubpage);
        verify(!flick.visible);
        tryVerify(() => page.subpageLoader.item !== null);
        const subpage = page.subpageLoader.item;
        verify(subpage.overview !== undefined, "the AI settings page");
        Settings.currentSubpage = "providers/ollama";
        compare(page.subpageLoader.item, subpage);
        Settings.currentSubpage = "providers";
        compare(page.subpageLoader.item, subpage);
        Settings.currentSubpage = "";
        verify(!page.showingSubpage);
        verify(flick.visible);
        compare(page.subpageLoader.item, null);
        compare(flick.contentY, scrolled);
    }

    function test_aSubpageOfNoCustomFieldShowsThePage() {
        const page = makePage("field-notes");
        Settings.currentSubpage = "folder";
        verify(!page.showingSubpage);
        Settings.currentSubpage = "providers";
        verify(!page.showingSubpage, "another provider's custom field");
        verify(page.flickable.visible);
    }

    // --- jumps -------------------------------------------------------------------------------

    function test_twoJumpsToOneCommandBothHighlightIt() {
        const page = makePage("field-notes");
        const row = commandRow(page, "field-notes:search");
        compare(page.focusFlash.interval, 2000);
        for (let jump = 0; jump < 2; ++jump) {
            Settings.pendingCommandId = "field-notes:search";
            compare(Settings.pendingCommandId, "", "taken");
            compare(page.expandedCommandId, "field-notes:search");
            verify(row.highlight.lit);
            verify(page.focusFlash.running);
            page.focusFlash.stop();
            tryVerify(() => row.highlight.opacity === 1);
            page.focusFlash.triggered();
            verify(!row.highlight.lit);
            tryVerify(() => !row.highlight.visible);
        }
    }

    function test_aJumpSetBeforeThePageIsTakenAtItsStart() {
        Settings.pendingCommandId = "field-notes:capture";
        const page = makePage("field-notes");
        compare(Settings.pendingCommandId, "");
        compare(page.expandedCommandId, "field-notes:capture");
        const row = commandRow(page, "field-notes:capture");
        verify(row.highlight.lit || !page.focusFlash.running, "lit until the flash ends");
        tryVerify(() => row.formLoader.item !== null);
    }

    function test_aJumpToAnotherProvidersCommandStaysPending() {
        const page = makePage("field-notes");
        Settings.pendingCommandId = "notebook:open-journal";
        compare(Settings.pendingCommandId, "notebook:open-journal");
        compare(page.expandedCommandId, "");
    }

    function test_aJumpScrollsTheRowBelowTheHeaderBand() {
        const page = makePage("field-notes");
        const flick = page.flickable;
        compare(page.scrollSettle.interval, 800);
        Settings.pendingCommandId = "field-notes:archive-08";
        // The settling ends when the test says so, not after 800 ms of a loaded machine.
        verify(page.scrollSettle.running);
        page.scrollSettle.stop();
        const row = commandRow(page, "field-notes:archive-08");
        tryVerify(() => Math.abs(yInPage(page, row) - (44 + 24)) < 0.5, 5000, "24 below the band");
        verify(flick.pendingScrollTarget !== null);
        // A form unfolding above the row while the jump settles: the row is anchored again.
        const folded = flick.contentHeight;
        page._toggleCommand("field-notes:capture");
        tryVerify(() => flick.contentHeight > folded + 20, 5000, "the form takes room above the row");
        tryVerify(() => Math.abs(yInPage(page, row) - (44 + 24)) < 0.5, 5000, "anchored again");
        page.scrollSettle.triggered();
        compare(flick.pendingScrollTarget, null);
        // Once settled, the content moves freely.
        const before = yInPage(page, row);
        const tall = flick.contentHeight;
        page._toggleCommand("field-notes:capture");
        tryVerify(() => flick.contentHeight < tall - 20);
        pixels.frame(page);
        verify(yInPage(page, row) < before - 20, "no more anchoring");
    }

    function test_aJumpNearTheBottomClamps() {
        const page = makePage("field-notes");
        const flick = page.flickable;
        const key = toolKey(page, "list_notes");
        Settings.pendingToolKey = key;
        page.focusFlash.stop();
        compare(Settings.pendingToolKey, "");
        compare(page._focusedToolKey, key);
        compare(page.expandedToolKey, "", "nothing to unfold");
        tryCompare(flick, "contentY", flick.contentHeight - flick.height);
        verify(toolRow(page, "list_notes").highlight.lit);
    }

    function test_aJumpToAToolWithPreferencesUnfoldsIt() {
        const page = makePage("field-notes");
        const key = toolKey(page, "tag_notes");
        Settings.pendingToolKey = key;
        compare(page.expandedToolKey, key);
        tryVerify(() => toolRow(page, "tag_notes").formLoader.item !== null);
        compare(formLabels(toolRow(page, "tag_notes").formLoader.item), ["Tag prefix"]);
        Settings.pendingToolKey = "field-notes:none";
        compare(Settings.pendingToolKey, "field-notes:none", "an unknown tool stays pending");
    }
}
