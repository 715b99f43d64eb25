import QtQuick
import QtTest
import Orvanta

// The HUD on the test display: it never takes the focus from the window that has it, and how
// it looks. Pictures: artefacts/qml/hud_notice_{icon,text,huge}_{light,dark}.png and
// hud_pill_{recording,working,message}_{light,dark}.png.
TestCase {
    id: testCase

    name: "HudWindowDrawn"
    when: windowShown
    visible: true
    width: 320
    height: 120

    TextInput {
        id: input

        anchors.fill: parent
        focus: true
    }

    Component {
        id: hudComponent
        HudWindowWindows {}
    }

    function cleanup() {
        if (Hud.dictation)
            Hud.dictation.cancel();
        wait(0);
        hudFixture.advance(5000);
        verify(pixels.setTheme("orvanta-dark"));
    }

    function test_typingKeepsReachingTheFocusedWindow() {
        const own = testCase.Window.window;
        own.requestActivate();
        tryVerify(() => own.active);
        input.forceActiveFocus();
        input.text = "";
        // A top-level window of its own, as the server loads it: a transient child would count
        // as active with its parent.
        const hud = createTemporaryObject(hudComponent, testCase, { transientParent: null });
        hudFixture.notice("Copied to clipboard", "copy-clipboard");
        tryVerify(() => hud.visible);
        pixels.frame(hud.contentItem);
        verify(own.active, "the focused window stays active");
        verify(!hud.active);
        keyClick(Qt.Key_A);
        keyClick(Qt.Key_B);
        compare(input.text, "ab");
    }

    function test_sheets() {
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const hud = createTemporaryObject(hudComponent, testCase);
            const faces = [
                { name: "icon", icon: "copy-clipboard", text: "Copied to clipboard" },
                { name: "text", icon: "", text: "Clipboard cleared" },
                { name: "huge", icon: "", text: "A notice of a megabyte " + "x".repeat(1024 * 1024) },
            ];
            for (const face of faces) {
                hudFixture.notice(face.text, face.icon);
                tryVerify(() => hud.visible && hud.pill.opacity === 1);
                pixels.frame(hud.contentItem);
                verify(pixels.grab(hud.contentItem, "hud_notice_" + face.name + "_" + theme));
                hudFixture.advance(5000);
                tryVerify(() => !hud.visible);
            }
        }
    }

    function test_pillSheets() {
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const hud = createTemporaryObject(hudComponent, testCase);
            const session = utilityViews.startHudDictation();
            verify(session, "a dictation started");
            hudFixture.showDictation(session);
            verify(utilityViews.speakInto(session, 8000, 0.4));
            tryVerify(() => hud.visible && hud.captureReady && hud.pill.opacity === 1);
            pixels.frame(hud.contentItem);
            verify(pixels.grab(hud.contentItem, "hud_pill_recording_" + theme));
            utilityViews.stopSession(session);
            tryVerify(() => hud.working && !hud.widthAnimation.running);
            pixels.frame(hud.contentItem);
            verify(pixels.grab(hud.contentItem, "hud_pill_working_" + theme));
            verify(utilityViews.answerTranscription("", "the provider went away"));
            tryVerify(() => hud.dictationMessage);
            pixels.frame(hud.contentItem);
            verify(pixels.grab(hud.contentItem, "hud_pill_message_" + theme));
            session.cancel();
            tryVerify(() => !hud.visible);
        }
    }
}
