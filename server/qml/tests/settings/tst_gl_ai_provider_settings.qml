import QtQuick
import QtQuick.Window
import QtTest
import Orvanta

// Pictures of the AI extension's providers page, drawn as in the settings window, in the light
// and the dark theme: the overview with the unencrypted-keys warning, the type picker, a
// provider with an error and models in every state, and the setup dialog. They go to
// artefacts/qml/ai_providers_*.png.
TestCase {
    id: testCase

    name: "AIProviderSettingsPictures"
    when: windowShown
    width: 760
    height: 820

    Component {
        id: pageComponent

        Rectangle {
            property alias page: page

            color: Theme.background

            AISettingsPage {
                id: page

                anchors.fill: parent
            }
        }
    }

    readonly property Item stage: Window.contentItem

    function initTestCase() {
        verify(aiProviders.prepare());
        verify(settingsFixture.prepare() !== null);
    }

    function cleanup() {
        Settings.currentSubpage = "";
        aiProviders.setProviders("{}");
        verify(configFixture.writeUserConfig("{}"));
        verify(pixels.setTheme("orvanta-dark"));
    }

    function makePage(route) {
        Settings.currentSubpage = route;
        const host = createTemporaryObject(pageComponent, stage, { width: stage.width, height: stage.height });
        verify(host !== null);
        pixels.frame(host);
        return host.page;
    }

    function savePicture(name) {
        for (const theme of ["orvanta-light", "orvanta-dark"]) {
            verify(pixels.setTheme(theme));
            wait(250);
            pixels.frame(stage);
            verify(pixels.grab(stage, "ai_providers_" + name + "_" + theme.split("-")[1]));
        }
    }

    function withProviders() {
        verify(configFixture.writeUserConfig('{"encrypt_sensitive_data": false}'));
        aiProviders.setProviders('{"ollama":{"type":"ollama","fields":{}},"ollama-2":{"type":"ollama","fields":{}},'
                                 + '"openai":{"type":"openai","fields":{}}}');
        tryVerify(() => aiProviders.hasScripted("ollama"));
    }

    function test_overviewWithWarning() {
        withProviders();
        aiProviders.setScriptedModels("ollama", [{ id: "llama", name: "Llama", state: "installed" }]);
        aiProviders.setScriptedStatus("ollama-2", 1, "Connection refused", "");
        const page = makePage("providers");
        tryVerify(() => findChild(page.overview, "unencryptedWarning").visible);
        savePicture("overview");
    }

    function test_picker() {
        withProviders();
        const page = makePage("providers");
        page.picker.openPicker();
        tryVerify(() => page.picker.opened);
        keyClick(Qt.Key_Down);
        savePicture("picker");
        page.picker.close();
        tryVerify(() => !page.picker.visible);
    }

    function test_providerWithErrorAndModels() {
        withProviders();
        aiProviders.setScriptedModels("ollama", [
            { id: "tiny", name: "Whisper Tiny", description: "Fast transcription for short notes.", size: 77691713,
              state: "absent" },
            { id: "base", name: "Whisper Base", description: "Balanced speed and accuracy.", size: 147951465,
              state: "downloading", progress: -1 },
            { id: "small", name: "Whisper Small", description: "", size: 487601967, state: "downloading",
              progress: 0.125 },
            { id: "large", name: "Whisper Large", description: "The most accurate model; slow on a CPU.",
              size: 3095033483, state: "installed" },
        ]);
        aiProviders.setScriptedStatus("ollama", 1, "Could not reach the server at http://localhost:11434.",
                                      "GET http://localhost:11434/api/tags\nconnect ECONNREFUSED 127.0.0.1:11434");
        const page = makePage("providers/ollama");
        tryVerify(() => page.providerView.visible);
        tryVerify(() => page.model.provider.models.rowCount() === 4);
        savePicture("provider");
        page.providerView.errorDialog.open();
        tryVerify(() => page.providerView.errorDialog.opened);
        savePicture("error_dialog");
        page.providerView.errorDialog.close();
        tryVerify(() => !page.providerView.errorDialog.visible);
    }

    function picturesDiffer(name1, name2) {
        const width = pixels.width(name1);
        for (let y = 0; pixels.pixel(name1, 0, y).valid; ++y) {
            for (let x = 0; x < width; ++x) {
                const a = pixels.pixel(name1, x, y);
                const b = pixels.pixel(name2, x, y);
                if (Math.abs(a.r - b.r) + Math.abs(a.g - b.g) + Math.abs(a.b - b.b) + Math.abs(a.a - b.a) > 0.1)
                    return true;
            }
        }
        return false;
    }

    // The Tab stops of `view` from its start, in order, once round; each looks different focused.
    function tabStops(view) {
        const stops = [];
        const outside = stage.Window.activeFocusItem;
        for (let i = 0; i < 60; ++i) {
            keyClick(Qt.Key_Tab);
            const item = stage.Window.activeFocusItem;
            if (!item || stops.indexOf(item) >= 0)
                break;
            let inside = false;
            for (let p = item; p && !inside; p = p.parent)
                inside = p === view;
            if (!inside)
                continue;
            stops.push(item);
            pixels.frame(stage);
            verify(pixels.grab(item.parent, "ai_focus_on"));
            outside.forceActiveFocus();
            pixels.frame(stage);
            verify(pixels.grab(item.parent, "ai_focus_off"));
            verify(picturesDiffer("ai_focus_on", "ai_focus_off"), "no focus shown on " + item);
            item.forceActiveFocus();
        }
        return stops;
    }

    // The overview and a provider's page from the keyboard: the back links, the provider rows,
    // "Add provider", the error's details and a model's buttons are Tab stops shown focused, and
    // Return or Space acts on each as a click does.
    function test_providersFromTheKeyboard() {
        withProviders();
        aiProviders.setScriptedModels("ollama", [
            { id: "tiny", name: "Whisper Tiny", description: "", size: 77691713, state: "absent" },
            { id: "large", name: "Whisper Large", description: "", size: 3095033483, state: "installed" },
        ]);
        aiProviders.setScriptedStatus("ollama", 1, "Could not reach the server.", "connect ECONNREFUSED");
        const page = makePage("providers");
        tryVerify(() => page.overview.visible);
        const host = page.parent;
        const start = createTemporaryObject(focusStart, host);
        start.forceActiveFocus();
        const overviewStops = tabStops(page.overview);
        const names = overviewStops.map(item => item.objectName);
        verify(names.indexOf("addProviderButton") >= 0, names.join(", "));
        compare(names.filter(name => name === "providerRowBox").length, 3, names.join(", "));
        const row = overviewStops[names.indexOf("providerRowBox")];
        row.forceActiveFocus();
        keyClick(Qt.Key_Return);
        tryVerify(() => page.providerView.visible);
        const opened = Settings.currentSubpage;
        verify(opened.startsWith("providers/"), opened);

        if (opened !== "providers/ollama") {
            Settings.currentSubpage = "providers/ollama";
            tryVerify(() => page.providerView.visible && page.model.provider.models.rowCount() === 2);
        }
        tryVerify(() => page.model.provider.models.rowCount() === 2);
        pixels.frame(stage);
        start.forceActiveFocus();
        const viewStops = tabStops(page.providerView);
        const viewNames = viewStops.map(item => item.objectName);
        for (const name of ["detailsLink", "downloadButton", "deleteButton", "removeButton"])
            verify(viewNames.indexOf(name) >= 0, name + " in " + viewNames.join(", "));
        const remove = viewStops[viewNames.indexOf("removeButton")];
        remove.forceActiveFocus();
        keyClick(Qt.Key_Space);
        tryVerify(() => page.providerView.removeDialog.opened);
        keyClick(Qt.Key_Escape);
        tryVerify(() => !page.providerView.removeDialog.visible);
        tryVerify(() => remove.activeFocus, 1000, "the dialog gives the keyboard back");
    }

    Component {
        id: focusStart
        Item {
            activeFocusOnTab: true
        }
    }

    function test_setupDialog() {
        const page = makePage("providers");
        const types = Settings.aiModel.pickerTypes();
        const type = types.find(item => item.type === "openai-compatible");
        page.setupDialog.openFor(type.type, type.label, type.icon, type.allowMultiple);
        tryVerify(() => page.setupDialog.opened);
        savePicture("setup");
        page.setupDialog.close();
        tryVerify(() => !page.setupDialog.visible);
    }
}
