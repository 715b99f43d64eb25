import QtQuick
import QtQuick.Window
import QtTest
import Orvanta

// The long-text dialog over its limit, as drawn: artefacts/qml/long_text_dialog_{light,dark}.png.
TestCase {
    id: testCase

    name: "LongTextDialogDrawn"
    when: windowShown

    Component {
        id: windowComponent

        Window {
            property alias dialog: dialog

            width: 720
            height: 560
            visible: true
            color: Theme.background

            LongTextPreferenceDialog {
                id: dialog

                title: "System prompt"
                description: "Sent before every message of a new conversation."
            }
        }
    }

    function cleanup() {
        verify(pixels.setTheme("orvanta-dark"));
    }

    function test_sheets() {
        const text = ("Answer briefly and plainly, in the language of the question. ".repeat(70)).slice(0, 4100);
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const w = createTemporaryObject(windowComponent, testCase);
            w.requestActivate();
            tryVerify(() => w.active);
            w.dialog.openWith(text);
            tryVerify(() => w.dialog.opened && w.dialog.opacity === 1);
            verify(w.dialog.editor.hasError);
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, "long_text_dialog_" + theme));
        }
    }
}
