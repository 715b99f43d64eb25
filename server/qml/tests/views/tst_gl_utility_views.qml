import QtQuick
import QtTest
import Orvanta

// Pictures of the script output, font, font demo, screenshot and dictation views over their real
// hosts, and of the waveform live and waiting, in the light and the dark theme (artefacts/qml/).
TestCase {
    id: testCase

    name: "UtilityViewsSheet"
    visible: true
    when: windowShown

    property Window window: null

    Component {
        id: windowComponent

        Window {
            property Item view: null

            width: 750
            height: 475
            visible: true
            color: Theme.background

            // A grab draws items only, not the window's clear colour.
            Rectangle {
                anchors.fill: parent
                color: Theme.background
            }
        }
    }

    Component {
        id: scriptView
        ScriptExecutorView {}
    }
    Component {
        id: fontsView
        BrowseFontsView {}
    }
    Component {
        id: demoView
        FontDemoView {}
    }
    Component {
        id: shotsView
        ScreenshotsView {}
    }
    Component {
        id: transcribeView
        TranscribeView {}
    }
    Component {
        id: waveView

        Item {
            property alias wave: wave

            AudioWaveform {
                id: wave
                anchors.centerIn: parent
                scale: 4
            }
        }
    }

    function cleanup() {
        if (testCase.window) {
            if (testCase.window.view)
                testCase.window.view.destroy();
            testCase.window.destroy();
            testCase.window = null;
            wait(0);
        }
        launcherFixture.setSearchText("");
        Launcher.leaving.popToRoot();
        wait(0);
    }

    function themes_data() {
        return [{ tag: "light", theme: "orvanta-light" }, { tag: "dark", theme: "orvanta-dark" }];
    }

    function show(component, properties, size) {
        testCase.window = windowComponent.createObject(testCase, size ?? {});
        const window = testCase.window;
        window.view = component.createObject(window.contentItem,
                                              Object.assign({ width: window.width, height: window.height }, properties));
        verify(window.view);
        return window.view;
    }

    function picture(name, theme) {
        wait(150);
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, name + "_" + theme));
    }

    function test_scriptOutput_data() { return themes_data(); }
    function test_scriptOutput(data) {
        verify(pixels.setTheme(data.theme));
        const host = utilityViews.runScript(
            "printf '\\033[1;32m✔\\033[0m Build finished in \\033[33m4.2s\\033[0m\\n'\n"
            + "printf '\\033[31merror:\\033[0m 2 tests failed, see \\033[4mhttps://ci.example.org/runs/42\\033[0m\\n'\n"
            + "printf '\\033[44;37m INFO \\033[0m \\033[3mitalic note\\033[0m and plain text\\n'\n"
            + "for i in 1 2 3 4 5 6; do printf 'step %s: ok\\n' \"$i\"; done\n"
            + "printf '%s\\n' " + "0123456789abcdef".repeat(12));
        const view = show(scriptView, { host: host });
        tryVerify(() => !host.running, 5000);
        tryVerify(() => view.textArea.text.indexOf("ci.example.org") >= 0);
        picture("script_output", data.tag);
    }

    function test_fontGrid_data() { return themes_data(); }
    function test_fontGrid(data) {
        verify(pixels.setTheme(data.theme));
        const host = utilityViews.openFonts();
        show(fontsView, utilityViews.propertiesOf(host));
        wait(400);
        picture("font_grid", data.tag);
    }

    function test_fontDemo_data() { return themes_data(); }
    function test_fontDemo(data) {
        verify(pixels.setTheme(data.theme));
        const host = utilityViews.openFontDemo("DejaVu Serif");
        const view = show(demoView, utilityViews.propertiesOf(host));
        tryVerify(() => view.markdownText.contentHeight > 100, 3000);
        picture("font_demo", data.tag);
    }

    function test_screenshotGrid_data() { return themes_data(); }
    function test_screenshotGrid(data) {
        verify(pixels.setTheme(data.theme));
        const host = utilityViews.openScreenshots();
        show(shotsView, utilityViews.propertiesOf(host));
        utilityViews.answerScreenshots([{ w: 1920, h: 1080 }, { w: 3200, h: 800 }, { w: 600, h: 1200 },
                                        { recording: 3723 }, { recording: 59 * 60 + 59 }, { recording: -1 }]);
        wait(600);
        picture("screenshot_grid", data.tag);
    }

    function test_transcribe_data() { return themes_data(); }
    function test_transcribe(data) {
        verify(pixels.setTheme(data.theme));
        const host = utilityViews.startDictation();
        verify(host);
        utilityViews.setDictationClock(7000);
        show(transcribeView, utilityViews.propertiesOf(host));
        verify(utilityViews.speak(host, 1600, 0.2));
        verify(utilityViews.speak(host, 1600, 0.02));
        tryVerify(() => host.audioLevel > 0.2 && host.audioLevel < 0.9, 3000);
        picture("transcribe_recording", data.tag);
        utilityViews.stopDictation(host);
        tryVerify(() => host.busy, 3000);
        verify(utilityViews.answerTranscription("", "unreachable"));
        tryVerify(() => host.errorMessage !== "", 3000);
        // The failure shows for 3 s, then the session ends: the picture keeps what was shown, however
        // long the drawing takes here.
        const view = testCase.window.view;
        view._busy = false;
        view._error = host.errorMessage;
        findChild(view, "elapsedTime").text = host.elapsedTime;
        picture("transcribe_failed", data.tag);
    }

    function test_waveform_data() { return themes_data(); }
    function test_waveform(data) {
        verify(pixels.setTheme(data.theme));
        const view = show(waveView, {}, { width: 320, height: 120 });
        const wave = view.wave;
        wave.sampler.stop();
        wave.levels = [0.05, 0.2, 0.5, 0.9, 1, 0.7, 0.35, 0.15, 0];
        wait(200);
        picture("waveform_live", data.tag);
        wave.ready = false;
        wave.waveAnimation.pause();
        wave.armingPhase = Math.PI / 2;
        wait(250);
        picture("waveform_waiting", data.tag);
    }
}
