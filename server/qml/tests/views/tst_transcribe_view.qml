import QtQuick
import QtTest
import Orvanta

// The launcher's dictation view over its real host and a real dictation (a fake speech provider,
// the program's own PulseAudio daemon as the microphone), and its level meter: the column's width,
// the meter's fill and its easing, and what shows while recording, transcribing and after a
// failure.
TestCase {
    id: testCase

    name: "TranscribeView"
    when: windowShown
    visible: true
    width: 700
    height: 400

    Component {
        id: viewComponent
        TranscribeView {
            width: 600
            height: 300
        }
    }

    Component {
        id: meterComponent
        AudioLevelMeter {
            width: 280
            height: 6
        }
    }

    function cleanup() {
        launcherFixture.leaveToRoot();
        wait(0);
    }

    function open(width) {
        const host = utilityViews.startDictation();
        verify(host, "a dictation starts");
        compare(utilityViews.componentOf(host), "qrc:/qt/qml/Orvanta/views/TranscribeView.qml");
        const properties = utilityViews.propertiesOf(host);
        if (width !== undefined)
            properties.width = width;
        const view = createTemporaryObject(viewComponent, testCase, properties);
        verify(view);
        pixels.frame(view);
        return { host: host, view: view };
    }

    function part(view, name) {
        const item = findChild(view, name);
        verify(item, name);
        return item;
    }

    function near(a, b) {
        return Math.abs(a.r - b.r) < 0.01 && Math.abs(a.g - b.g) < 0.01 && Math.abs(a.b - b.b) < 0.01
                && Math.abs(a.a - b.a) < 0.01;
    }

    function centreOf(item, view) {
        return item.mapToItem(view, item.width / 2, item.height / 2);
    }

    function test_columnWidth_data() {
        return [
            { tag: "300 wide", width: 300, column: 252 },
            { tag: "327 wide", width: 327, column: 279 },
            { tag: "328 wide", width: 328, column: 280 },
            { tag: "600 wide", width: 600, column: 280 },
        ];
    }

    function test_columnWidth(data) {
        const opened = open(data.width);
        compare(opened.view.column.width, data.column);
        compare(part(opened.view, "levelMeter").width, data.column);
        compare(part(opened.view, "errorText").width, data.column);
        const centre = centreOf(opened.view.column, opened.view);
        fuzzyCompare(centre.x, data.width / 2, 0.5);
    }

    function test_meterFill_data() {
        return [
            { tag: "level 0: a 6 × 6 dot", level: 0, width: 6 },
            { tag: "level 0.5: half the track", level: 0.5, width: 140 },
            { tag: "level 1: the whole track", level: 1, width: 280 },
            { tag: "a tiny level keeps the dot", level: 0.01, width: 6 },
        ];
    }

    function test_meterFill(data) {
        const meter = createTemporaryObject(meterComponent, testCase, { level: data.level });
        tryCompare(meter.fill, "width", data.width, 1000);
        compare(meter.fill.height, 6);
        compare(meter.fill.x, 0, "at the left end");
        compare(meter.fill.radius, 3);
        compare(meter.radius, 3);
        verify(Qt.colorEqual(meter.fill.color, Theme.accent));
        verify(near(meter.color, Config.withAlpha(Theme.foreground, 0.08)));
    }

    function test_meterEasesToAJump() {
        const meter = createTemporaryObject(meterComponent, testCase, { level: 0 });
        tryCompare(meter.fill, "width", 6, 1000);
        compare(meter.fillAnimation.duration, 60);
        compare(meter.fillAnimation.easing.type, Easing.OutQuad);
        const started = Date.now();
        meter.level = 1;
        verify(meter.fill.width < 280, "not at once");
        tryCompare(meter.fill, "width", 280, 1000);
        verify(Date.now() - started >= 50, "the ease takes its 60 ms");
    }

    function test_recordingShowsLevelAndTime() {
        const opened = open();
        const view = opened.view;
        const host = opened.host;
        verify(!host.busy);
        compare(host.errorMessage, "");
        verify(part(view, "levelMeter").visible);
        verify(part(view, "elapsedTime").visible);
        verify(!part(view, "busyDots").visible);
        verify(!part(view, "errorText").visible);
        compare(part(view, "elapsedTime").text, host.elapsedTime);
        verify(near(part(view, "elapsedTime").color, Config.withAlpha(Theme.foreground, 0.5)));

        // The first block sets the peak: it is the loudest so far; silence then is 30 dB below.
        verify(utilityViews.speak(host, 1600, 0.2));
        tryCompare(host, "audioLevel", 1, 3000);
        tryCompare(part(view, "levelMeter").fill, "width", 280, 1000);
        verify(utilityViews.speak(host, 1600, 0));
        tryCompare(host, "audioLevel", 0, 3000);
        tryCompare(part(view, "levelMeter").fill, "width", 6, 1000);
    }

    function test_transcribingShowsDotsAtTheCentre() {
        const opened = open();
        const view = opened.view;
        verify(utilityViews.speak(opened.host, 3200, 0.2));
        utilityViews.stopDictation(opened.host);
        tryVerify(() => opened.host.busy, 3000);
        pixels.frame(view);
        const dots = part(view, "busyDots");
        verify(dots.visible);
        verify(dots.active);
        verify(!part(view, "levelMeter").visible);
        verify(!part(view, "elapsedTime").visible);
        verify(!part(view, "errorText").visible);
        const centre = centreOf(dots, view);
        fuzzyCompare(centre.x, view.width / 2, 0.5);
        fuzzyCompare(centre.y, view.height / 2, 0.5);

        // A failed transcription: its text under the last level and time.
        verify(utilityViews.answerTranscription("", "the provider is down"));
        tryVerify(() => opened.host.errorMessage !== "", 3000);
        compare(opened.host.errorMessage, "Transcription failed");
        verify(!opened.host.busy);
        const error = part(view, "errorText");
        verify(error.visible);
        compare(error.text, "Transcription failed");
        verify(near(error.color, Qt.rgba(1.0, 0.3, 0.3, 0.9)), "the fixed light red: " + error.color);
        verify(part(view, "levelMeter").visible);
        verify(part(view, "elapsedTime").visible);
        verify(!dots.visible);
    }

    function test_longErrorWrapsCentred() {
        const opened = open(400);
        const view = opened.view;
        view._error = "The microphone stopped delivering audio and the recording could not be transcribed, "
                + "so nothing was pasted into the application you were typing in.";
        pixels.frame(view);
        const error = part(view, "errorText");
        verify(error.visible);
        verify(error.lineCount >= 3, "lines: " + error.lineCount);
        compare(error.width, 280);
        compare(error.horizontalAlignment, Text.AlignHCenter);
        compare(error.wrapMode, Text.Wrap);
        verify(error.contentWidth <= error.width + 0.5);
        fuzzyCompare(centreOf(error, view).x, view.width / 2, 0.5);
    }

    function test_errorWhileBusyShowsDotsAndErrorOnly() {
        const opened = open();
        const view = opened.view;
        view._busy = true;
        view._error = "Used original text";
        pixels.frame(view);
        verify(part(view, "busyDots").visible);
        verify(part(view, "errorText").visible);
        verify(!part(view, "levelMeter").visible);
        verify(!part(view, "elapsedTime").visible);
        // Two children, 16 apart, centred together.
        const dots = part(view, "busyDots");
        const error = part(view, "errorText");
        compare(error.y - (dots.y + dots.height), 16);
    }
}
