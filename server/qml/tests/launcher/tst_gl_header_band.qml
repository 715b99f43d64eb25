import QtQuick
import QtTest
import Orvanta

// Pictures of the launcher's header band (search bar over the loading bar) and of the footer
// toast, in their states, against the real launcher controller: artefacts/qml/header_*.png.
TestCase {
    id: testCase

    name: "HeaderBand"
    when: windowShown
    visible: true
    width: 760
    height: 200

    Component {
        id: bandComponent
        Rectangle {
            readonly property alias bar: searchBar
            width: 720
            height: 61 + 32
            color: Theme.background

            SearchBar {
                id: searchBar
                width: parent.width
                height: 60
                commandView: null
            }

            HorizontalLoadingBar {
                objectName: "loadingBar"
                y: 60
                width: parent.width
                height: 1
                loading: Launcher.isLoading
            }

            FooterToast {
                x: 16
                y: 66
                width: parent.width - 32
                height: 22
                visible: Launcher.toast.active
            }
        }
    }

    function band() {
        const b = createTemporaryObject(bandComponent, testCase);
        b.bar.focusInput();
        return b;
    }

    function picture(b, name) {
        pixels.frame(b);
        verify(pixels.grab(b, "header_" + name));
    }

    function initTestCase() {
        launcherFixture.ensureRoot();
        verify(pixels.setTheme("orvanta-dark"));
    }

    function cleanup() {
        launcherFixture.destroyCompleter();
        launcherFixture.clearToast();
        launcherFixture.leaveToRoot();
    }

    function test_placeholder() {
        const b = band();
        verify(findChild(b, "searchPlaceholder").visible);
        picture(b, "placeholder");
        // The placeholder is drawn in its colour at the input's left.
        const input = findChild(b, "searchInput");
        const origin = input.mapToItem(b, 0, 0);
        let found = false;
        for (let x = origin.x; x < origin.x + 60 && !found; ++x)
            for (let y = origin.y + 20; y < origin.y + 40 && !found; ++y)
                found = !Qt.colorEqual(pixels.pixel("header_placeholder", x, y), Theme.background);
        verify(found);
    }

    function test_backButtonAndLoading() {
        launcherFixture.pushView({ placeholder: "Search files..." });
        const b = band();
        launcherFixture.setLoading(true);
        const bar = findChild(b, "loadingBar");
        tryCompare(bar, "_active", true);
        // The sweep's block held still where it is easy to see.
        bar._sweep.stop();
        bar._block.x = 200;
        verify(findChild(b, "backButton").visible);
        picture(b, "back_button");
        launcherFixture.setLoading(false);
    }

    function test_threeArgumentsOneInError() {
        launcherFixture.pushView();
        const b = band();
        launcherFixture.createCompleter([
            { name: "to", type: "text", placeholder: "Recipient", required: true },
            { name: "key", type: "password", placeholder: "API key" },
            { name: "colour", type: "dropdown", placeholder: "Colour", data: [{ title: "Green", value: "g" }] },
        ]);
        launcherFixture.setCompleterValues(["", "secret", "g"]);
        Launcher.arguments.validationFailed();
        const completer = findChild(b, "argCompleter");
        verify(completer.field(0).showError);
        keyClick(Qt.Key_Tab);
        picture(b, "arguments");
    }

    function test_askAIHint() {
        launcherFixture.setAskAIAvailable(true);
        const b = band();
        launcherFixture.setSearchText("what is a pangram");
        tryCompare(Launcher.askAI, "offered", true);
        const hint = findChild(b, "tabHint");
        verify(hint.visible);
        picture(b, "ask_ai");
        // The hint is drawn right of the text, apart from the background.
        const origin = hint.mapToItem(b, 0, 0);
        let found = false;
        for (let x = origin.x; x < origin.x + hint.width && !found; ++x)
            for (let y = origin.y; y < origin.y + hint.height && !found; ++y)
                found = !Qt.colorEqual(pixels.pixel("header_ask_ai", x, y), Theme.background);
        verify(found);
        launcherFixture.setSearchText("");
        launcherFixture.setAskAIAvailable(false);
        compare(Launcher.askAI.offered, false);
    }

    function test_accessoryDropdown() {
        launcherFixture.pushView({ placeholder: "Search files...", accessory: Qt.resolvedUrl("../data/DropdownAccessory.qml") });
        const b = band();
        verify(findChild(b, "accessoryLoader").item !== null);
        picture(b, "accessory");
    }

    function test_toasts_data() {
        return [
            { tag: "dot", name: "toast_dot", style: 0, title: "Copied to clipboard", message: "3 items" },
            { tag: "spinner", name: "toast_spinner", style: 4, title: "Downloading", message: "extension package" },
        ];
    }

    function test_toasts(data) {
        const b = band();
        launcherFixture.showToast(data.title, data.message, data.style);
        picture(b, data.name);
    }
}
