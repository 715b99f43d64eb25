import QtQuick
import QtQuick.Window
import QtTest
import Orvanta

// The first-run window as the onboarding controller shows it, in the controller's own engine
// over the test profile: its steps and keys, what finishing and closing record, and the theme and
// hot key choices, with and without global shortcut support.
TestCase {
    id: testCase

    name: "Onboarding"
    when: windowShown

    readonly property string completedPattern: "^\\{\"version\":1,\"completedAt\":\"[^\"]+Z\"\\}$"

    function init() {
        recorderFixture.removeOnboardingState();
    }

    function cleanup() {
        recorderFixture.dropOnboarding();
        recorderFixture.removeService();
        recorderFixture.removeOnboardingState();
        verify(configFixture.writeUserConfig("{}"));
        verify(pixels.setTheme("orvanta-dark"));
    }

    function show() {
        const window = recorderFixture.showOnboarding();
        verify(window !== null);
        tryVerify(() => window.visible);
        tryVerify(() => window.active, 5000);
        return window;
    }

    function child(window, name) {
        const found = findChild(window.contentItem, name);
        verify(found !== null, name);
        return found;
    }

    function test_windowAndStepsWithoutPermissions() {
        const window = show();
        compare(window.title, "Welcome to Orvanta");
        compare(window.width, 700);
        compare(window.height, 480);
        compare(window.minimumWidth, 700);
        compare(window.maximumHeight, 480);
        compare(child(window, "stepDotRepeater").count, 3);
        compare(window.step, 0);
        verify(!child(window, "backButton").visible);
        compare(child(window, "nextButton").text, "Continue");
        compare(child(window, "onboardingPages").currentIndex, 0);
        verify(!child(window, "loginRow").visible, "no login item on this platform");

        recorderFixture.onboardingKey(Qt.Key_Return);
        compare(window.step, 1);
        verify(child(window, "backButton").visible);
        compare(child(window, "onboardingPages").currentIndex, 2, "the permissions page is skipped");
        recorderFixture.onboardingKey(Qt.Key_Return);
        compare(window.step, 2);
        compare(child(window, "onboardingPages").currentIndex, 3);
        compare(child(window, "nextButton").text, "Finish");
        compare(recorderFixture.onboardingState(), "", "nothing recorded before the last step");

        recorderFixture.onboardingKey(Qt.Key_Return);
        verify(new RegExp(completedPattern).test(recorderFixture.onboardingState()), recorderFixture.onboardingState());
        tryVerify(() => !window.visible);
        compare(window.step, 2, "the step stays");
    }

    function test_finishingTwiceWritesOnce() {
        show();
        const controller = recorderFixture.onboardingController();
        controller.finish();
        verify(recorderFixture.onboardingState() !== "");
        recorderFixture.removeOnboardingState();
        controller.finish();
        compare(recorderFixture.onboardingState(), "", "recorded once per process");
    }

    function test_backAndDots() {
        const window = show();
        mouseClick(child(window, "nextButton"));
        compare(window.step, 1);
        mouseClick(child(window, "backButton"));
        compare(window.step, 0);
        const dots = child(window, "stepDots");
        mouseClick(dots.children[2]);
        compare(window.step, 2, "a dot jumps without finishing");
        compare(recorderFixture.onboardingState(), "");
    }

    function test_escapeHidesWithoutWriting() {
        const window = show();
        recorderFixture.onboardingKey(Qt.Key_Return);
        recorderFixture.onboardingKey(Qt.Key_Escape);
        tryVerify(() => !window.visible);
        compare(recorderFixture.onboardingState(), "");
    }

    function test_themeChoiceRestylesTheWindow() {
        verify(configFixture.writeUserConfig(JSON.stringify(
            { theme: { light: { name: "orvanta-light" }, dark: { name: "orvanta-light" } } })));
        verify(pixels.setTheme("orvanta-light"));
        const window = show();
        window.step = 1;
        const content = child(window, "onboardingContent");
        const before = String(content.color);
        verify(recorderFixture.activateOnboardingItem("themeDropdown", "orvanta-dark"));
        compare(settingsFixture.storedValue("theme." + recorderFixture.colorScheme() + ".name"), "orvanta-dark");
        tryVerify(() => String(content.color) !== before, 2000, "the window follows the theme at once");
    }

    function test_hotkeyWithSupport() {
        recorderFixture.installService();
        const window = show();
        verify(window.shortcutsAvailable);
        window.step = 1;
        const field = child(window, "hotkeyField");
        verify(field.visible);
        verify(!child(window, "openDocsButton").visible);
        verify(!field.clearable);
        compare(field.shortcutId, "@toggle-launcher");
        const keycaps = child(window, "completeKeycaps");
        const twoKeys = keycaps.implicitWidth;
        verify(twoKeys > 0, "alt+space");
        field.accepted("control+shift+SPACE");
        compare(settingsFixture.storedValue("global_shortcuts.toggle"), "control+shift+SPACE");
        window.step = 2;
        verify(child(window, "completeKeycaps").visible);
        tryVerify(() => keycaps.implicitWidth > twoKeys, 2000, "the last page shows the new keys");
        compare(child(window, "completeLead").text, "Orvanta is running. Open the launcher with:");
    }

    function test_hotkeyWithoutSupport() {
        const window = show();
        verify(!window.shortcutsAvailable);
        window.step = 1;
        verify(!child(window, "hotkeyField").visible);
        verify(child(window, "openDocsButton").visible);
        compare(child(window, "hotkeyRow").description, "Bind a key to \"orvanta toggle\"");
        window.step = 2;
        verify(!child(window, "completeKeycaps").visible);
        compare(child(window, "completeLead").text,
                "Orvanta is running. Bind a key to \"orvanta toggle\" to open it from anywhere.");
    }
}
