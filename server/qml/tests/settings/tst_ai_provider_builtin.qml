import QtQuick
import QtQuick.Window
import QtTest
import Orvanta

// The page of the built-in AI provider, in a process of its own: the built-in provider stays in
// the AI service once it runs, and would show on every overview after it.
TestCase {
    id: testCase

    name: "AIProviderBuiltin"
    when: windowShown
    width: 800
    height: 640

    Component {
        id: pageComponent
        AISettingsPage {}
    }

    readonly property Item stage: Window.contentItem

    function initTestCase() {
        verify(aiProviders.prepare());
        verify(settingsFixture.prepare() !== null);
    }

    function cleanup() {
        Settings.currentSubpage = "";
        aiProviders.setProviders("{}");
    }

    function makePage(route) {
        Settings.currentSubpage = route;
        const page = createTemporaryObject(pageComponent, stage, { width: 760, height: 600 });
        verify(page !== null);
        pixels.frame(page);
        return page;
    }

    function configure(json) {
        aiProviders.setProviders(json);
    }

    function test_builtinHasNoRemoveButton() {
        aiProviders.addBuiltin();
        const page = makePage("providers/local");
        tryVerify(() => page.providerView.visible);
        verify(page.model.provider.builtin);
        verify(!findChild(page.providerView, "removeButton").visible);
        // Its settings are there.
        verify(findChild(page.providerView, "configGroup").visible);

        configure('{"ollama":{"type":"ollama","fields":{}}}');
        Settings.currentSubpage = "providers/ollama";
        tryCompare(page.model.provider, "name", "ollama");
        verify(findChild(page.providerView, "removeButton").visible);
    }

}
