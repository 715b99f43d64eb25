import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import Orvanta

// Pictures of the shortcut settings, light and dark, in artefacts/qml/: the General page, the
// Keybindings page with its recorder answering a conflict, the action panel's recorder page, and
// each step of the first-run window.
TestCase {
    id: testCase

    name: "ShortcutSettingsPictures"
    when: windowShown
    width: 760
    height: 680

    readonly property Item stage: Window.contentItem

    Component {
        id: panelHostComponent

        Rectangle {
            property alias stack: stack
            width: 400
            height: 171
            color: Theme.background

            StackView {
                id: stack
                anchors.fill: parent
            }
        }
    }

    Component {
        id: panelComponent
        ShortcutRecorderPanel {}
    }

    Component {
        id: pageHostComponent

        Rectangle {
            property alias page: page
            anchors.fill: parent
            color: Theme.background

            ShortcutsSettingsPage {
                id: page
                anchors.fill: parent
            }
        }
    }

    function initTestCase() {
        verify(settingsFixture.prepare() !== null);
    }

    function cleanup() {
        if (settingsFixture.opened) {
            const closes = settingsFixture.closes;
            settingsFixture.opened.close();
            tryCompare(settingsFixture, "closes", closes + 1);
        }
        recorderFixture.dropOnboarding();
        recorderFixture.removeService();
        recorderFixture.removeOnboardingState();
        launcherFixture.setKeybind("", "");
        verify(configFixture.writeUserConfig("{}"));
        verify(pixels.setTheme("orvanta-dark"));
    }

    function savePicture(item, name) {
        for (const theme of ["orvanta-light", "orvanta-dark"]) {
            verify(pixels.setTheme(theme));
            pixels.frame(item);
            verify(pixels.grab(item, name + "_" + theme.split("-")[1]));
        }
    }

    function openSettings(pageKey) {
        const w = settingsFixture.open();
        tryVerify(() => w.visible && w.active);
        settingsFixture.opened.currentPage = pageKey;
        tryVerify(() => w.pageLoader.item !== null);
        return w;
    }

    function test_generalPage() {
        recorderFixture.installService();
        const w = openSettings("general");
        verify(findChild(w.contentItem, "hotkeyRow").visible);
        savePicture(w.contentItem, "settings_general");
    }

    // The page in the test's own window, where the click on its row lands.
    function test_keybindingsWithAConflict() {
        const host = createTemporaryObject(pageHostComponent, stage);
        const page = host.page;
        pixels.frame(page);
        let target = null;
        const walk = item => {
            for (let i = 0; i < item.children.length && !target; ++i) {
                const child = item.children[i];
                if (child.objectName === "keybindRow" && child.name === "Open")
                    target = child;
                else
                    walk(child);
            }
        };
        walk(page.contentItem);
        verify(target !== null);
        mouseClick(findChild(target, "keybindRowArea"));
        tryVerify(() => page.recorder.opened);
        compare(page._recordingRow, target.index);
        page.recorder.capture.handleKey(Qt.Key_B, Qt.ControlModifier, true);
        compare(page.recorder.capture._statusText, "Already bound to \"Toggle action panel\"");
        savePicture(stage, "settings_keybindings_conflict");
        page.recorder.close();
    }

    function test_recorderPage() {
        const view = recorderFixture.createPanelView("zephyr:notes", "control+alt+Z");
        const host = createTemporaryObject(panelHostComponent, stage);
        const panel = host.stack.push(panelComponent, { view: view }, StackView.Immediate);
        panel.focusFilter();
        savePicture(host, "shortcut_recorder_page");
        panel.capture.handleKey(Qt.Key_Delete, 0, true);
        compare(panel.capture._statusText, "Modifier required");
        savePicture(host, "shortcut_recorder_page_refused");
    }

    function test_onboardingSteps() {
        recorderFixture.installService();
        recorderFixture.removeOnboardingState();
        const window = recorderFixture.showOnboarding();
        tryVerify(() => window.visible);
        for (let step = 0; step < window.stepCount; ++step) {
            window.step = step;
            for (const theme of ["orvanta-light", "orvanta-dark"]) {
                verify(pixels.setTheme(theme));
                pixels.frame(window.contentItem);
                verify(recorderFixture.saveOnboardingScreenshot(
                           configFixture.artefactPath("onboarding_step" + step + "_" + theme.split("-")[1] + ".png")));
            }
        }
    }
}
