import QtQuick
import QtTest
import Orvanta

// The HUD's Windows form over the real bridge, whose notice clock the test advances: a notice's
// size, elision and icon; a second notice while one shows; the pill's border by theme and in the
// Windows form; the placement on the screen under the cursor, on each screen when the platform
// has two (the run with two offscreen screens). The dictation pill over a real dictation session
// (a fake speech provider, this program's own microphone): recording, the stop button and its
// dot, the waveform's level, the working width and the message with "Dismiss".
TestCase {
    id: testCase

    name: "HudWindow"
    when: windowShown

    property var hud: null

    Component {
        id: hudComponent
        HudWindowWindows {}
    }

    Component {
        id: plainComponent
        HudWindow {}
    }

    function makeHud(component) {
        hud = createTemporaryObject(component ?? hudComponent, testCase);
        verify(hud);
        return hud;
    }

    function cleanup() {
        // A dictation left by a failed case ends; any notice runs out, so the next case starts hidden.
        if (Hud.dictation)
            Hud.dictation.cancel();
        wait(0);
        hudFixture.advance(5000);
        hud = null;
        verify(pixels.setTheme("orvanta-dark"));
    }

    function test_aNoticeIsItsRowAndAMargin() {
        const w = makeHud();
        hudFixture.notice("Copied to clipboard", "copy-clipboard");
        tryVerify(() => w.visible);
        verify(w.noticeIcon.visible);
        compare(w.width, w.noticeRow.implicitWidth + 30);
        compare(w.height, Math.ceil(w.noticeRow.implicitHeight) + 20);
        compare(w.title, "Copied to clipboard");
        compare(w.noticeIcon.width, 16);
        compare(w.noticeRow.spacing, 5);
        compare(hudFixture.lastInterval(), 1500);
        hudFixture.advance(1499);
        verify(w.visible);
        hudFixture.advance(1);
        tryVerify(() => !w.visible);
    }

    function test_withoutIconTheTextStandsAlone() {
        const w = makeHud();
        hudFixture.notice("Clipboard cleared");
        tryVerify(() => w.visible);
        verify(!w.noticeIcon.visible);
        compare(w.noticeRow.implicitWidth, w.noticeText.width);
        compare(w.width, w.noticeText.width + 30);
    }

    function test_aLongNoticeIsElidedAt270() {
        const w = makeHud();
        hudFixture.notice("A notice far too long to fit on one short line of the heads-up display at all, really");
        tryVerify(() => w.visible);
        compare(w.noticeText.width, 270);
        verify(w.noticeText.truncated);
        compare(w.noticeText.lineCount, 1);
        compare(w.width, 300);
        hudFixture.notice("With an icon, a notice far too long to fit on one short line of the display", "copy-clipboard");
        compare(w.width, 321);
    }

    // A notice of a megabyte (an extension's HUD) reaches the pill cut to one line's worth and is
    // elided as a long one is.
    function test_aHugeNoticeIsCutAndElided() {
        const w = makeHud();
        hudFixture.notice("A huge notice " + "x".repeat(1024 * 1024));
        tryVerify(() => w.visible);
        compare(w.noticeText.text.length, 1024);
        compare(w.noticeText.text.substring(0, 14), "A huge notice ");
        compare(w.noticeText.text.charAt(1023), "\u2026");
        compare(w.noticeText.width, 270);
        verify(w.noticeText.truncated);
        compare(w.noticeText.lineCount, 1);
        compare(w.width, 300);
    }

    function test_aSecondNoticeSwapsTheTextWithoutANewFade() {
        const w = makeHud();
        let shown = 0;
        w.shown.connect(() => ++shown);
        hudFixture.notice("Copied");
        tryVerify(() => w.visible);
        tryCompare(w.pill, "opacity", 1);
        compare(shown, 1);
        const firstWidth = w.width;
        const firstX = w.x;
        hudFixture.advance(1000);
        hudFixture.notice("Copied to clipboard twice over");
        compare(w.noticeText.text, "Copied to clipboard twice over");
        compare(w.pill.opacity, 1);
        compare(shown, 1);
        verify(w.width > firstWidth);
        // Re-centred on the screen once the system has resized the window.
        const screen = Launcher.placement.cursorScreenGeometry();
        tryVerify(() => w.x === screen.x + Math.round((screen.width - w.width) / 2));
        verify(w.x < firstX);
        // Hidden 1500 ms after the second notice, not the first.
        hudFixture.advance(1000);
        verify(w.visible);
        hudFixture.advance(500);
        tryVerify(() => !w.visible);
    }

    function test_pillBorder_data() {
        return [
            { tag: "dark", theme: "orvanta-dark", alpha: 0.12 },
            { tag: "light", theme: "orvanta-light", alpha: 0.18 },
        ];
    }

    function test_pillBorder(data) {
        verify(pixels.setTheme(data.theme));
        const plain = makeHud(plainComponent);
        compare(plain.pillBorderWidth, 1);
        fuzzyCompare(plain.pillBorderColor.a, data.alpha, 0.01);
        compare(plain.pillRadius, plain.height / 2);
        const windows = createTemporaryObject(hudComponent, testCase);
        compare(windows.pillBorderWidth, 0);
        compare(windows.pillRadius, 0);
        compare(windows.pill.border.width, 0);
    }

    function test_theBottomEdgeIs96AboveTheCursorsScreen_data() {
        const rows = [];
        const screens = Qt.application.screens;
        for (let i = 0; i < screens.length; ++i)
            rows.push({ tag: screens[i].name || ("screen " + i), x: screens[i].virtualX, y: screens[i].virtualY,
                        width: screens[i].width, height: screens[i].height });
        return rows;
    }

    function test_theBottomEdgeIs96AboveTheCursorsScreen(data) {
        launcherFixture.setCursorPos(data.x + 40, data.y + 40);
        compare(Launcher.placement.cursorScreenGeometry(), Qt.rect(data.x, data.y, data.width, data.height));
        const w = makeHud();
        hudFixture.notice("Copied");
        tryVerify(() => w.visible);
        compare(w.y + w.height, data.y + data.height - 96);
        compare(w.x, data.x + Math.round((data.width - w.width) / 2));
    }

    // A dictation handed to the HUD as the dictation command hands it over.
    function dictate() {
        const w = makeHud();
        const session = utilityViews.startHudDictation();
        verify(session, "a dictation started");
        hudFixture.showDictation(session);
        tryVerify(() => w.visible && w.recording);
        return { w: w, session: session };
    }

    // A session that has finished is gone, and reads as null.
    function finishDictation(session) {
        if (session)
            session.cancel();
        wait(0);
    }

    function test_recordingIsASmallTitledPill() {
        const d = dictate();
        const w = d.w;
        compare(w.width, 172);
        compare(w.height, 42);
        compare(w.title, "Dictation");
        verify(w.stopButton.visible);
        verify(w.waveform.visible);
        verify(!w.spinner.visible);
        compare(w.cancelButton.label, "Cancel dictation");
        compare(w.stopButton.x, 6);
        compare(w.cancelButton.x + w.cancelButton.width, w.width - 6);
        // The stop button follows the session's controls.
        compare(w.stopButton.enabled, d.session.showControls);
        finishDictation(d.session);
        tryVerify(() => !w.visible);
    }

    function test_theWaveformWaitsForTheMicrophone() {
        const d = dictate();
        const w = d.w;
        if (!d.session.captureReady) {
            verify(!w.captureReady);
            verify(!w.waveform.ready);
            compare(w.waveform.level, 0);
            compare(w.statusDot.color, w.mutedColor);
            fuzzyCompare(w.statusDot.opacity, 0.45, 0.01);
            verify(!w.statusHalo.visible);
        }
        verify(utilityViews.speakInto(d.session, 4000, 0.5));
        tryVerify(() => w.captureReady);
        verify(w.waveform.ready);
        compare(w.waveform.level, d.session.audioLevel);
        compare(w.statusDot.color, Theme.accent);
        verify(w.statusHalo.visible);
        finishDictation(d.session);
    }

    function test_hoveringTheStopButton() {
        const d = dictate();
        const w = d.w;
        verify(utilityViews.speakInto(d.session, 4000, 0.5));
        tryVerify(() => w.captureReady && w.stopButton.enabled);
        mouseMove(w.stopButton, 14, 14);
        tryVerify(() => w.stopButton.hovered);
        tryCompare(w.statusDot, "radius", 2);
        verify(!w.statusHalo.visible);
        const background = findChild(w.stopButton, "hudButtonBackground");
        tryCompare(background, "scale", 1.05);
        tryCompare(background, "opacity", 1);
        mouseMove(w.cancelButton, 14, 14);
        tryCompare(w.statusDot, "radius", 3.5);
        finishDictation(d.session);
    }

    function test_workingGrowsCentredThenAMessageTakesItsWidthAtOnce() {
        const d = dictate();
        const w = d.w;
        verify(utilityViews.speakInto(d.session, 8000, 0.3));
        tryVerify(() => w.captureReady);
        utilityViews.stopSession(d.session);
        tryVerify(() => w.working);
        compare(w.workLabel.text, "Transcribing");
        verify(w.spinner.visible);
        const target = Math.max(216, Math.min(360, Math.ceil(w.workLabel.implicitWidth) + 88));
        compare(w.pillWidth, target);
        compare(w.widthAnimation.duration, 320);
        verify(w.widthAnimation.running || w.width === target);
        // Centred all along: each step of the growth places the window again.
        const screen = Launcher.placement.cursorScreenGeometry();
        tryVerify(() => w.width > 172 && w.width < target);
        tryVerify(() => w.x === screen.x + Math.round((screen.width - w.width) / 2));
        tryCompare(w, "width", target);
        tryVerify(() => w.x === screen.x + Math.round((screen.width - w.width) / 2));

        verify(utilityViews.answerTranscription("", "the provider went away"));
        tryVerify(() => w.dictationMessage);
        compare(w.messageLabel.text, "Transcription failed");
        const messageWidth = Math.max(216, Math.min(360, Math.ceil(w.messageLabel.implicitWidth) + 72));
        compare(w.pillWidth, messageWidth);
        verify(!w.widthAnimation.running);
        compare(w.width, messageWidth);
        compare(w.cancelButton.label, "Dismiss");
        verify(!w.stopButton.visible);
        mouseClick(w.cancelButton);
        tryVerify(() => !w.visible);
    }
}
