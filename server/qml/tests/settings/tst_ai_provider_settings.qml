import QtQuick
import QtQuick.Window
import QtTest
import Orvanta

// The AI extension's providers page over the real settings object and AI settings model of the
// test profile, with real local storage: routing between the overview and one provider, the
// overview's rows and warning, the type picker, a provider's view, the model rows and the three
// dialogs. Scripted "ollama" providers give status, errors and downloadable models; an
// "openai-compatible" provider lists what the local HTTP server offers.
TestCase {
    id: testCase

    name: "AIProviderSettings"
    when: windowShown
    width: 800
    height: 640

    Component {
        id: pageComponent
        AISettingsPage {}
    }

    Component {
        id: viewComponent
        AIProviderView {}
    }

    Component {
        id: rowComponent
        AIModelRow {
            width: 600
        }
    }

    Component {
        id: deleteDialogComponent
        AIModelDeleteDialog {}
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    readonly property Item stage: Window.contentItem

    function initTestCase() {
        verify(aiProviders.prepare());
        verify(settingsFixture.prepare() !== null);
    }

    function cleanup() {
        Settings.currentSubpage = "";
        aiProviders.setProviders("{}");
        tryVerify(() => Settings.aiModel.configuredTypes.rowCount() === 0);
    }

    function makePage(route, height) {
        Settings.currentSubpage = route ?? "providers";
        const page = createTemporaryObject(pageComponent, stage, { width: 760, height: height ?? 600 });
        verify(page !== null);
        pixels.frame(page);
        return page;
    }

    function configure(json) {
        aiProviders.setProviders(json);
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName });
    }

    function visibleRows(page) {
        const rows = [];
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i];
                if (child.objectName && child.objectName.startsWith("providerRow_") && child.visible)
                    rows.push(child);
                walk(child);
            }
        };
        walk(page.overview.contentItem);
        return rows;
    }

    function typeText(text) {
        for (const c of text)
            keyClick(c);
    }

    // --- route and overview --------------------------------------------------------------

    function test_routeChoosesTheView() {
        configure('{"ollama":{"type":"ollama","fields":{}}}');
        const page = makePage("providers");
        compare(page.subroute, "");
        compare(Settings.aiModel.selectedProviderId, "");
        verify(page.overview.visible);
        verify(!page.providerView.visible);

        Settings.currentSubpage = "providers/ollama";
        compare(page.subroute, "ollama");
        tryVerify(() => page.providerView.visible);
        verify(!page.overview.visible);
        compare(page.model.provider.name, "ollama");

        Settings.currentSubpage = "providers/a/b";
        compare(page.subroute, "a/b");
        compare(Settings.aiModel.selectedProviderId, "a/b");
        tryVerify(() => page.overview.visible);
        verify(!page.providerView.visible);
    }

    function test_backReturnsToTheOverviewWhereItWas() {
        let entries = {};
        for (const id of ["ollama", "ollama-2", "ollama-3", "ollama-4", "ollama-5", "ollama-6", "ollama-7"])
            entries[id] = { type: "ollama", fields: {} };
        configure(JSON.stringify(entries));
        const page = makePage("providers", 320);
        compare(page.overview.contentY, -44);
        tryVerify(() => page.overview.contentHeight > page.overview.height);
        page.overview.contentY = 120;
        const row = findChild(page.overview, "providerRow_ollama-5");
        mouseClick(row);
        compare(Settings.currentSubpage, "providers/ollama-5");
        tryVerify(() => page.providerView.visible);

        const back = findChild(page.providerView, "backButton");
        // Not a double click with the row's.
        wait(Qt.styleHints.mouseDoubleClickInterval + 50);
        mouseClick(back);
        compare(Settings.currentSubpage, "providers");
        tryVerify(() => page.overview.visible);
        compare(page.overview.contentY, 120);

        page.overview.contentY = -44;
        wait(Qt.styleHints.mouseDoubleClickInterval + 50);
        mouseClick(findChild(page.overview, "overviewBackButton"));
        compare(Settings.currentSubpage, "");
    }

    function test_instancesAreTitledByIdInAscendingOrder() {
        configure('{"ollama-2":{"type":"ollama","fields":{}},"ollama":{"type":"ollama","fields":{}}}');
        const page = makePage();
        const rows = visibleRows(page);
        compare(rows.length, 2);
        compare(rows.map(row => row.title), ["ollama", "ollama-2"]);
        compare(rows.map(row => row.subtitle), ["Ollama", "Ollama"]);
        compare(rows.map(row => row.showSeparator), [true, false]);
        verify(!findChild(page.overview, "noProviders").visible);

        mouseClick(rows[1]);
        compare(Settings.currentSubpage, "providers/ollama-2");
        tryCompare(page.model.provider, "name", "ollama-2");
    }

    function test_separatorsRunAcrossTypes() {
        configure('{"ollama":{"type":"ollama","fields":{}},"openai":{"type":"openai","fields":{}}}');
        const page = makePage();
        const rows = visibleRows(page);
        compare(rows.length, 2);
        // A single-instance type shows its label alone.
        const openai = rows.find(row => row.title === "OpenAI");
        verify(openai !== undefined);
        compare(openai.subtitle, "");
        compare(rows[0].showSeparator, true);
        compare(rows[1].showSeparator, false);
    }

    function test_noProviders() {
        const page = makePage();
        compare(visibleRows(page).length, 0);
        const empty = findChild(page.overview, "noProviders");
        verify(empty.visible);
        compare(empty.text, "No providers yet. Add one to start using AI features.");
    }

    function test_warningFollowsTheEncryptionOption() {
        const page = makePage();
        const warning = findChild(page.overview, "unencryptedWarning");
        verify(configFixture.writeUserConfig('{"encrypt_sensitive_data": false}'));
        tryVerify(() => warning.visible);
        verify(findChild(page.overview, "overviewNote").visible);
        verify(configFixture.writeUserConfig('{"encrypt_sensitive_data": true}'));
        tryVerify(() => !warning.visible);
        verify(findChild(page.overview, "overviewNote").visible);
        verify(configFixture.writeUserConfig("{}"));
    }

    function test_typeWithoutSetupIsAddedAtOnce() {
        const page = makePage();
        page.picker.chosen("ollama", "Ollama", null, true, false);
        tryVerify(() => aiProviders.providersJson().indexOf('"ollama"') >= 0);
        page.picker.chosen("ollama", "Ollama", null, true, false);
        tryVerify(() => aiProviders.providersJson().indexOf('"ollama-2"') >= 0);
        verify(page.overview.visible);
        compare(Settings.currentSubpage, "providers");
        tryCompare(visibleRows(page), "length", 2);
        verify(!page.setupDialog.visible);
    }

    function test_typeWithSetupOpensTheDialog() {
        const page = makePage();
        page.picker.chosen("openai", "OpenAI", null, false, true);
        tryVerify(() => page.setupDialog.opened);
        compare(page.setupDialog.providerType, "openai");
        page.setupDialog.close();
        tryVerify(() => !page.setupDialog.visible);
        compare(aiProviders.providersJson().indexOf("openai"), -1);
    }

    // --- picker --------------------------------------------------------------------------

    function openedPicker(page) {
        page.picker.openPicker();
        tryVerify(() => page.picker.opened);
        tryVerify(() => page.picker.searchInput.activeFocus);
        return page.picker;
    }

    function test_pickerListsEachTypeOnceUnderItsHeading() {
        const page = makePage();
        const picker = openedPicker(page);
        const types = Settings.aiModel.pickerTypes();
        compare(picker.items.length, types.length);
        compare(picker.items.map(item => item.type), types.map(item => item.type));
        const categories = picker.sections.map(section => section.category);
        compare(new Set(categories).size, categories.length);
        compare(categories[0], "Agents");
        verify(categories.indexOf("Cloud APIs") > 0);
        compare(picker.selectedIndex, 0);
        compare(picker.query, "");
        const first = findChild(picker.list, "pickerRow_" + types[0].type);
        verify(first.selected);
    }

    function test_pickerFilter_data() {
        return [
            { tag: "spaces", query: "   ", all: true },
            { tag: "case ignored", query: "OLLAMA", has: ["ollama"] },
            { tag: "category", query: "cloud", category: "Cloud APIs" },
            { tag: "nothing", query: "zzzz-none", none: true },
        ];
    }

    function test_pickerFilter(data) {
        const page = makePage();
        const picker = openedPicker(page);
        const all = Settings.aiModel.pickerTypes();
        typeText(data.query);
        compare(picker.query, data.query);
        if (data.all)
            compare(picker.items.length, all.length);
        for (const type of data.has ?? [])
            verify(picker.items.some(item => item.type === type), type);
        if (data.category) {
            const wanted = all.filter(item => item.category === data.category).map(item => item.type);
            verify(wanted.length > 0);
            for (const type of wanted)
                verify(picker.items.some(item => item.type === type), type);
        }
        if (data.none) {
            compare(picker.items.length, 0);
            verify(findChild(picker.list, "pickerEmpty").visible);
            keyClick(Qt.Key_Down);
            compare(picker.selectedIndex, 0);
        }
        keyClick(Qt.Key_Escape);
        tryVerify(() => !picker.visible);
    }

    function test_pickerSelectionStopsAtTheEnds() {
        const page = makePage();
        const picker = openedPicker(page);
        keyClick(Qt.Key_Up);
        compare(picker.selectedIndex, 0);
        for (let i = 0; i < picker.items.length + 3; ++i)
            keyClick(Qt.Key_Down);
        compare(picker.selectedIndex, picker.items.length - 1);
        // The steps scrolled just enough to keep the selected row in view.
        const list = picker.list;
        verify(list.contentHeight > list.height);
        const last = findChild(list, "pickerRow_" + picker.items[picker.items.length - 1].type);
        const bottom = last.mapToItem(list.contentItem, 0, last.height).y;
        verify(list.contentY > 0);
        verify(bottom <= list.contentY + list.height + 0.5, bottom + " " + list.contentY);
        keyClick(Qt.Key_Up);
        compare(picker.selectedIndex, picker.items.length - 2);
        const before = list.contentY;
        keyClick(Qt.Key_Up);
        compare(list.contentY, before);
    }

    function test_pickerTypingReselectsTheFirst() {
        const page = makePage();
        const picker = openedPicker(page);
        const chosen = spyOn(picker, "chosen");
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        compare(picker.selectedIndex, 2);
        typeText("o");
        compare(picker.selectedIndex, 0);

        // A type that cannot run here is shown but never picked.
        const missing = picker._items.find(item => item.missing !== "");
        if (missing) {
            picker.searchInput.text = "";
            typeText(missing.label);
            compare(picker.items[0].type, missing.type);
            keyClick(Qt.Key_Return);
            verify(picker.opened);
            compare(chosen.count, 0);
        }
        picker.searchInput.text = "";
        typeText("ollama");
        keyClick(Qt.Key_Enter);
        tryVerify(() => !picker.visible);
        compare(chosen.count, 1);
        compare(chosen.signalArguments[0][0], "ollama");
        compare(chosen.signalArguments[0][3], true);
        compare(chosen.signalArguments[0][4], true);
    }

    function test_pickerAddAnotherAndTakenSingles() {
        configure('{"ollama":{"type":"ollama","fields":{}},"openai":{"type":"openai","fields":{}}}');
        const page = makePage();
        const picker = openedPicker(page);
        const ollama = picker.items.find(item => item.type === "ollama");
        verify(ollama !== undefined);
        verify(ollama.configured);
        const row = findChild(picker.list, "pickerRow_ollama");
        const hint = findChild(row, "pickerHint");
        verify(hint.visible);
        compare(hint.text, "Add another");
        verify(!picker.items.some(item => item.type === "openai"));
        const unconfigured = findChild(findChild(picker.list, "pickerRow_groq"), "pickerHint");
        verify(!unconfigured.visible);
    }

    function test_pickerEscapeEmitsNothing() {
        const page = makePage();
        const picker = openedPicker(page);
        const chosen = spyOn(picker, "chosen");
        typeText("groq");
        keyClick(Qt.Key_Escape);
        tryVerify(() => !picker.visible);
        compare(chosen.count, 0);
        // Reopening starts afresh.
        openedPicker(page);
        compare(picker.query, "");
        compare(picker.searchInput.text, "");
        compare(picker.selectedIndex, 0);
        keyClick(Qt.Key_Escape);
        tryVerify(() => !picker.visible);
    }

    // --- provider view -------------------------------------------------------------------

    function test_viewWithoutFieldsHasNoConfiguration() {
        Settings.aiModel.selectedProviderId = "";
        const view = createTemporaryObject(viewComponent, stage, { width: 760, height: 600, page: Settings.aiModel.provider });
        pixels.frame(view);
        compare(Settings.aiModel.provider.fields.rowCount(), 0);
        verify(!findChild(view, "configGroup").visible);
        verify(!findChild(view, "configurationTitle").visible);
    }

    function test_errorBanner() {
        configure('{"ollama":{"type":"ollama","fields":{}}}');
        tryVerify(() => aiProviders.hasScripted("ollama"));
        const page = makePage("providers/ollama");
        const view = page.providerView;
        tryVerify(() => view.visible);
        const status = findChild(view, "statusText");
        verify(status.visible);
        compare(status.text, "No models installed");
        verify(!findChild(view, "errorBanner").visible);

        aiProviders.setScriptedStatus("ollama", 1, "Connection refused", "");
        tryVerify(() => findChild(view, "errorBanner").visible);
        compare(findChild(view, "errorText").text, "Connection refused");
        verify(!findChild(view, "detailsLink").visible);
        verify(!status.visible);

        aiProviders.setScriptedStatus("ollama", 1, "Connection refused", "GET http://localhost:11434/api/tags\nECONNREFUSED");
        tryVerify(() => findChild(view, "detailsLink").visible);
        mouseClick(findChild(view, "detailsLink"));
        tryVerify(() => view.errorDialog.opened);
        compare(findChild(view.errorDialog.contentItem, "errorTitle").text, "Connection refused");
        view.errorDialog.close();
        tryVerify(() => !view.errorDialog.visible);
    }

    function test_noModels() {
        configure('{"ollama":{"type":"ollama","fields":{}}}');
        const page = makePage("providers/ollama");
        tryVerify(() => page.providerView.visible);
        const empty = findChild(page.providerView, "noModels");
        verify(empty.visible);
        compare(empty.height, 60);
        compare(empty.children[0].text, "No models available. Check the connection and configuration.");
    }

    function test_returnStoresTrimmedText() {
        configure('{"ollama":{"type":"ollama","fields":{}}}');
        const page = makePage("providers/ollama");
        tryVerify(() => page.providerView.visible);
        const input = findChild(page.providerView, "fieldInput_url");
        verify(input !== null);
        input.forceActiveFocus();
        tryVerify(() => input.editing);
        input.selectAll();
        typeText("  http://studio:11434  ");
        keyClick(Qt.Key_Return);
        tryVerify(() => aiProviders.providersJson().indexOf('"url":"http://studio:11434"') >= 0);
        tryVerify(() => !input.editing);
        compare(input.text, "http://studio:11434");
    }

    function test_secretFieldGoesToLocalStorageTrimmed() {
        configure('{"lab":{"type":"openai-compatible","fields":{}}}');
        const page = makePage("providers/lab");
        tryVerify(() => page.providerView.visible);
        const input = findChild(page.providerView, "fieldInput_apiKey");
        verify(input !== null);
        input.forceActiveFocus();
        tryVerify(() => input.editing);
        typeText(" sk-local ");
        keyClick(Qt.Key_Return);
        tryVerify(() => aiProviders.secret("lab", "apiKey") === "sk-local");
        verify(aiProviders.userFile().indexOf("sk-local") < 0);
    }

    function test_openAiCompatibleListsTheServersModels() {
        aiProviders.serveModels(["alpha-7b", "beta-13b"]);
        configure(JSON.stringify({ lab: { type: "openai-compatible", fields: { url: aiProviders.serverUrl() } } }));
        const page = makePage("providers/lab");
        tryVerify(() => page.providerView.visible);
        tryVerify(() => page.model.provider.models.rowCount() === 2, 10000);
        const status = findChild(page.providerView, "statusText");
        tryVerify(() => status.text.startsWith("2 model"));
        compare(status.text, page.model.provider.statusText);
        verify(!findChild(page.providerView, "noModels").visible);
        aiProviders.serveModels([]);
    }

    function test_removeAsksThenRemovesAndGoesBack() {
        configure('{"ollama":{"type":"ollama","fields":{}},"ollama-2":{"type":"ollama","fields":{}}}');
        const page = makePage("providers/ollama-2");
        tryVerify(() => page.providerView.visible);
        const dialog = page.providerView.removeDialog;
        mouseClick(findChild(page.providerView, "removeButton"));
        tryVerify(() => dialog.opened);
        compare(findChild(dialog.contentItem, "removeQuestion").text, "Remove ollama-2?");
        tryVerify(() => findChild(dialog.contentItem, "removeCancelButton").activeFocus);
        // Return right away keeps it; so do Escape and Cancel.
        keyClick(Qt.Key_Return);
        tryVerify(() => !dialog.visible);
        compare(Settings.currentSubpage, "providers/ollama-2");
        verify(aiProviders.providersJson().indexOf("ollama-2") >= 0);

        mouseClick(findChild(page.providerView, "removeButton"));
        tryVerify(() => dialog.opened);
        mouseClick(findChild(dialog.contentItem, "removeConfirmButton"));
        tryVerify(() => !dialog.visible);
        compare(Settings.currentSubpage, "providers");
        tryVerify(() => aiProviders.providersJson().indexOf("ollama-2") < 0);
        verify(aiProviders.providersJson().indexOf('"ollama"') >= 0);
        tryVerify(() => page.overview.visible);
    }

    function test_modelActionsReachTheProvider() {
        configure('{"ollama":{"type":"ollama","fields":{}}}');
        tryVerify(() => aiProviders.hasScripted("ollama"));
        aiProviders.setScriptedModels("ollama", [
            { id: "small", name: "Small", state: "absent" },
            { id: "medium", name: "Medium", state: "downloading", progress: 0.5 },
            { id: "large", name: "Large", state: "installed" },
        ]);
        const page = makePage("providers/ollama");
        tryVerify(() => page.providerView.visible);
        tryVerify(() => page.model.provider.models.rowCount() === 3);
        const rows = {};
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i];
                if (child.modelId !== undefined && child.status !== undefined)
                    rows[child.modelId] = child;
                walk(child);
            }
        };
        walk(page.providerView.contentItem);
        compare(Object.keys(rows).sort(), ["large", "medium", "small"]);
        mouseClick(findChild(rows.small, "downloadButton"));
        wait(Qt.styleHints.mouseDoubleClickInterval + 50);
        mouseClick(findChild(rows.medium, "progressButton"));
        rows.large.deleteRequested();
        const dialog = page.providerView.deleteDialog;
        tryVerify(() => dialog.opened);
        compare(dialog.modelId, "large");
        compare(findChild(dialog.contentItem, "deleteQuestion").text, "Delete Large?");
        mouseClick(findChild(dialog.contentItem, "deleteConfirmButton"));
        tryVerify(() => !dialog.visible);
        compare(aiProviders.scriptedCalls("ollama"), ["download small", "cancel medium", "remove large"]);
    }

    // --- model row -----------------------------------------------------------------------

    function modelRow(properties) {
        const defaults = { index: 0, modelId: "m", name: "Model", description: "A model.", meta: "Chat · 1.2 GB",
                           icon: null, status: "available", progress: -1 };
        const row = createTemporaryObject(rowComponent, stage, Object.assign(defaults, properties));
        verify(row !== null);
        pixels.frame(row);
        return row;
    }

    function test_rowSeparatorAndFallbackIcon() {
        const first = modelRow({ index: 0 });
        verify(!findChild(first, "modelSeparator").visible);
        const second = modelRow({ index: 1 });
        verify(findChild(second, "modelSeparator").visible);
        const icon = findChild(first, "modelIcon");
        compare(String(icon.source), String(Img.icon(BuiltinIcon.ComputerChip).withFillColor(Theme.textMuted)));
        compare(icon.opacity, 1);
        const dimmed = modelRow({ status: "absent" });
        compare(findChild(dimmed, "modelIcon").opacity, 0.4);
        compare(String(findChild(dimmed, "modelName").color), String(Theme.textMuted));
        const odd = modelRow({ status: "unexpected" });
        verify(!odd.usable);
        verify(!findChild(odd, "downloadButton").visible && !findChild(odd, "progressButton").visible
               && !findChild(odd, "deleteButton").visible);
    }

    function test_rowEmptyLinesGo() {
        const full = modelRow({});
        const bare = modelRow({ description: "", meta: "" });
        verify(!findChild(bare, "modelDescription").visible);
        verify(!findChild(bare, "modelMeta").visible);
        verify(bare.height < full.height);
        compare(findChild(bare, "stateSlot").width, 124);
        compare(findChild(full, "stateSlot").width, 124);
    }

    function test_rowProgress_data() {
        return [
            { tag: "unknown", progress: -1, text: "Downloading" },
            { tag: "zero", progress: 0, text: "0%" },
            { tag: "an eighth", progress: 0.125, text: "13%" },
            { tag: "half", progress: 0.5, text: "50%" },
            { tag: "done", progress: 1, text: "100%" },
        ];
    }

    function test_rowProgress(data) {
        const row = modelRow({ status: "downloading", progress: data.progress });
        const button = findChild(row, "progressButton");
        verify(button.visible);
        compare(button.text, data.text);
        verify(button.busy);
        mouseMove(button, button.width / 2, button.height / 2);
        tryCompare(button, "text", "Cancel");
        verify(!button.busy);
        mouseMove(row, 2, 2);
        tryCompare(button, "text", data.text);
    }

    function test_rowDeleteButtonFadesIn() {
        const row = modelRow({ status: "installed" });
        const button = findChild(row, "deleteButton");
        verify(button.visible);
        compare(button.opacity, 0);
        compare(button.fadeDuration, 120);
        mouseMove(row, 20, row.height / 2);
        // It fades, rather than jumping to full.
        verify(button.opacity < 1, String(button.opacity));
        tryCompare(button, "opacity", 1, 1000);
        mouseMove(stage, stage.width - 2, stage.height - 2);
        tryCompare(button, "opacity", 0, 1000);
    }

    // --- dialogs -------------------------------------------------------------------------

    function test_deleteDialog() {
        const dialog = createTemporaryObject(deleteDialogComponent, stage);
        const confirmed = spyOn(dialog, "confirmed");

        dialog.openFor("a", "Alpha");
        tryVerify(() => dialog.opened);
        tryVerify(() => findChild(dialog.contentItem, "deleteCancelButton").activeFocus);
        keyClick(Qt.Key_Return);
        tryVerify(() => !dialog.visible);

        dialog.openFor("a", "Alpha");
        tryVerify(() => dialog.opened);
        keyClick(Qt.Key_Escape);
        tryVerify(() => !dialog.visible);

        dialog.openFor("a", "Alpha");
        tryVerify(() => dialog.opened);
        mouseClick(stage, 3, 3);
        tryVerify(() => !dialog.visible);
        compare(confirmed.count, 0);

        dialog.openFor("b", "Beta");
        tryVerify(() => dialog.opened);
        compare(findChild(dialog.contentItem, "deleteQuestion").text, "Delete Beta?");
        mouseClick(findChild(dialog.contentItem, "deleteConfirmButton"));
        tryVerify(() => !dialog.visible);
        compare(confirmed.count, 1);
        compare(confirmed.signalArguments[0][0], "b");
    }

    function test_errorDialogCapsAndCopies() {
        configure('{"ollama":{"type":"ollama","fields":{}}}');
        tryVerify(() => aiProviders.hasScripted("ollama"));
        let details = "";
        for (let i = 0; i < 80; ++i)
            details += "line " + i + " of the trace\n";
        aiProviders.setScriptedStatus("ollama", 1, "Request failed", details);
        const page = makePage("providers/ollama");
        const view = page.providerView;
        tryVerify(() => findChild(view, "detailsLink").visible);
        const dialog = view.errorDialog;
        dialog.open();
        tryVerify(() => dialog.opened);
        tryVerify(() => findChild(dialog.contentItem, "closeButton").activeFocus);
        const box = findChild(dialog.contentItem, "detailsBox");
        compare(box.height, 320);
        const area = findChild(dialog.contentItem, "detailsArea");
        verify(area.contentHeight > area.height);
        verify(findChild(dialog.contentItem, "detailsText").readOnly);

        const copy = findChild(dialog.contentItem, "copyButton");
        compare(copy.text, "Copy");
        compare(dialog.copyTimer.interval, 1500);
        verify(!dialog.copyTimer.repeat);
        mouseClick(copy);
        compare(copy.text, "Copied!");
        verify(dialog.copyTimer.running);
        // A later click starts the 1.5 s afresh.
        dialog.copyTimer.stop();
        compare(copy.text, "Copy");
        mouseClick(copy);
        verify(dialog.copyTimer.running);
        compare(copy.text, "Copied!");
        tryCompare(copy, "text", "Copy", 3000);

        // Short details make a box just tall enough.
        aiProviders.setScriptedStatus("ollama", 1, "Request failed", "short");
        tryVerify(() => box.height < 100);
        compare(box.height, findChild(dialog.contentItem, "detailsText").implicitHeight + 20);
        keyClick(Qt.Key_Return);
        tryVerify(() => !dialog.visible);
    }

    function openedSetup(page, type, label, multiple) {
        const dialog = page.setupDialog;
        dialog.openFor(type, label, null, multiple);
        tryVerify(() => dialog.opened);
        return dialog;
    }

    function test_setupProposesAFreeIdAndChecksIt() {
        configure('{"ollama":{"type":"ollama","fields":{}}}');
        const page = makePage();
        const dialog = openedSetup(page, "ollama", "Ollama", true);
        const input = dialog.instanceIdInput;
        compare(input.text, "ollama-2");
        tryVerify(() => input.editing);
        verify(dialog.addButton.enabled);
        const error = findChild(dialog.contentItem, "instanceIdError");
        verify(!error.visible);

        input.text = "";
        verify(!dialog.addButton.enabled);
        verify(!error.visible);
        compare(dialog.addButton.opacity, 0.5);
        keyClick(Qt.Key_Return);
        verify(dialog.opened);

        typeText(" ollama ");
        verify(error.visible);
        compare(error.text, "This instance ID is already in use.");
        verify(!dialog.addButton.enabled);

        input.text = "";
        typeText("  studio  ");
        verify(dialog.addButton.enabled);
        compare(dialog._fields().id, "studio");
        keyClick(Qt.Key_Return);
        tryVerify(() => !dialog.visible);
        tryVerify(() => aiProviders.providersJson().indexOf('"studio"') >= 0);
    }

    function test_setupSendsOnlyTouchedValuesTrimmed() {
        const page = makePage();
        const dialog = openedSetup(page, "openai", "OpenAI", false);
        verify(!findChild(dialog.contentItem, "instanceBlock").visible);
        const secret = findChild(dialog.contentItem, "setupSecret_apiKey");
        verify(secret !== null);
        tryVerify(() => secret.editing);
        compare(Object.keys(dialog._fields()).length, 0);
        verify(dialog.addButton.enabled);

        typeText("   ");
        verify(!dialog.addButton.enabled);
        typeText("sk-12345 ");
        verify(dialog.addButton.enabled);
        const fields = dialog._fields();
        compare(Object.keys(fields), ["apiKey"]);
        compare(fields.apiKey, "sk-12345");
        verify(!("id" in fields));
        keyClick(Qt.Key_Return);
        tryVerify(() => !dialog.visible);
        tryVerify(() => aiProviders.secret("openai", "apiKey") === "sk-12345");
        compare(aiProviders.userFile().indexOf("sk-12345"), -1);
    }

    function test_setupUntouchedFieldsAreNotSent() {
        const page = makePage();
        const dialog = openedSetup(page, "openai-compatible", "OpenAI-compatible", true);
        const url = findChild(dialog.contentItem, "setupText_url");
        mouseClick(url);
        typeText(" http://lab:1234/v1 ");
        const fields = dialog._fields();
        compare(fields.url, "http://lab:1234/v1");
        compare(fields.id, "openai-compatible");
        verify(!("name" in fields));
        verify(!("apiKey" in fields));
    }

    function test_setupReopensEmpty() {
        const page = makePage();
        let dialog = openedSetup(page, "openai-compatible", "OpenAI-compatible", true);
        mouseClick(findChild(dialog.contentItem, "setupText_name"));
        typeText("Studio");
        dialog.instanceIdInput.text = "zz";
        compare(Object.keys(dialog._values), ["name"]);
        dialog.close();
        tryVerify(() => !dialog.visible);
        compare(aiProviders.providersJson().indexOf("zz"), -1);

        dialog = openedSetup(page, "openai-compatible", "OpenAI-compatible", true);
        compare(Object.keys(dialog._values).length, 0);
        compare(findChild(dialog.contentItem, "setupText_name").text, "");
        compare(dialog.instanceIdInput.text, "openai-compatible");
        dialog.close();
        tryVerify(() => !dialog.visible);
    }
}
