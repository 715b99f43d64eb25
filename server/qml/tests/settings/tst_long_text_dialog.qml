import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import Orvanta

// The long-text preference dialog in a window of its own: the count and the warning past the
// recommended length, what Save hands back, that Cancel, Escape and a press outside hand back
// nothing and the next opening shows the stored text, the keys in the editor, and the width.
TestCase {
    id: testCase

    name: "LongTextDialog"
    when: windowShown

    Component {
        id: windowComponent

        Window {
            property alias dialog: dialog
            property var savedTexts: []

            width: 800
            height: 640
            visible: true

            LongTextPreferenceDialog {
                id: dialog

                title: "System prompt"
                placeholder: "Tell the model how to answer"
                onSaved: text => savedTexts.push(text)
            }
        }
    }

    function openWindow(width) {
        const w = createTemporaryObject(windowComponent, testCase, { width: width ?? 800 });
        verify(w);
        w.requestActivate();
        tryVerify(() => w.active);
        return w;
    }

    function openDialog(w, text) {
        w.dialog.openWith(text);
        tryVerify(() => w.dialog.opened);
        tryVerify(() => w.dialog.editor.activeFocus);
        return w.dialog;
    }

    function test_anEmptyTextShowsThePlaceholderAndNoCount() {
        const w = openWindow();
        const d = openDialog(w, "");
        compare(d.editor.placeholder, "Tell the model how to answer");
        verify(d.counter.text.startsWith("0 character"), d.counter.text);
        compare(d.counter.color.toString(), Theme.textMuted.toString());
        // No description: it takes no room.
        verify(!findChild(d.contentItem, "longTextDescription").visible);
    }

    function test_theWarningPastTheRecommendedLength() {
        const w = openWindow();
        const d = openDialog(w, "a".repeat(4000));
        verify(d.counter.text.startsWith("4000 character"), d.counter.text);
        compare(d.counter.color.toString(), Theme.textMuted.toString());
        verify(!d.editor.hasError);
        d.editor.text = "a".repeat(4001);
        compare(d.counter.text, "4001 characters. Long text is sent with every message and costs more.");
        compare(d.counter.color.toString(), Theme.danger.toString());
        verify(d.editor.hasError);
        d.editor.text = "a".repeat(4000);
        verify(!d.editor.hasError);
        compare(d.counter.color.toString(), Theme.textMuted.toString());
    }

    function test_anEmojiCountsTwo() {
        const w = openWindow();
        const d = openDialog(w, "\u{1F600}");
        verify(d.counter.text.startsWith("2 character"), d.counter.text);
    }

    function test_saveTrimsTheEnds_data() {
        return [
            { tag: "ends", text: "  \n first line\n\nsecond line \t\n", saved: "first line\n\nsecond line" },
            { tag: "unchanged", text: "as stored", saved: "as stored" },
            { tag: "blank", text: " \n ", saved: "" },
        ];
    }

    function test_saveTrimsTheEnds(data) {
        const w = openWindow();
        const d = openDialog(w, data.text);
        mouseClick(d.saveButton);
        compare(w.savedTexts, [data.saved]);
        tryVerify(() => !d.visible);
    }

    // A stored text too long to edit here: its start, read-only, the note in place of the count,
    // and Save hands nothing back, so the stored text stays as it is.
    function test_aHeldTextIsShownFromItsStartAndSaveKeepsIt() {
        const w = openWindow();
        w.dialog.openWith("w".repeat(100000), { shown: "www\u2026", note: "Too long to edit here" });
        tryVerify(() => w.dialog.opened);
        const d = w.dialog;
        verify(d.editor.readOnly);
        compare(d.editor.text, "www\u2026");
        compare(d.counter.text, "Too long to edit here");
        verify(!d.editor.hasError);
        d.editor.forceActiveFocus();
        keyClick("a");
        compare(d.editor.text, "www\u2026");
        mouseClick(d.saveButton);
        tryVerify(() => !d.visible);
        compare(w.savedTexts, []);
        // The next opening of a text within the bounds edits it again.
        openDialog(w, "stored");
        verify(!d.editor.readOnly);
        compare(d.editor.text, "stored");
    }

    function test_droppingAnEditHandsBackNothing_data() {
        return [{ tag: "cancel" }, { tag: "escape" }, { tag: "outside" }];
    }

    function test_droppingAnEditHandsBackNothing(data) {
        const w = openWindow();
        const d = openDialog(w, "stored");
        d.editor.text = "an abandoned edit";
        if (data.tag === "cancel")
            mouseClick(d.cancelButton);
        else if (data.tag === "escape")
            keyClick(Qt.Key_Escape);
        else
            mouseClick(w.contentItem, 5, 5);
        tryVerify(() => !d.visible);
        compare(w.savedTexts, []);
        openDialog(w, "stored");
        compare(d.editor.text, "stored");
    }

    function test_returnInsertsALineBreakAndTabLeavesTheEditor() {
        const w = openWindow();
        const d = openDialog(w, "one");
        d.editor.editor.cursorPosition = 3;
        keyClick(Qt.Key_Return);
        keyClick("t");
        compare(d.editor.text, "one\nt");
        verify(d.visible);
        compare(w.savedTexts, []);
        keyClick(Qt.Key_Tab);
        verify(d.cancelButton.activeFocus);
        keyClick(Qt.Key_Tab);
        verify(d.saveButton.activeFocus);
        compare(d.editor.text, "one\nt");
        keyClick(Qt.Key_Space);
        compare(w.savedTexts, ["one\nt"]);
    }

    function test_width_data() {
        return [
            { tag: "narrow", width: 500, dialog: 460 },
            { tag: "at 600", width: 600, dialog: 560 },
            { tag: "wide", width: 900, dialog: 560 },
        ];
    }

    function test_width(data) {
        const w = openWindow(data.width);
        const d = openDialog(w, "");
        compare(d.width, data.dialog);
    }
}
