import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtTest
import Orvanta

// Every dialog of the program in the theme's colours, dark and light: the toolkit's file dialog
// that a form's file field and the chat's paperclip open through FilePickerDialog (no native one
// on this platform), its save dialog, and our own folder chooser. Each is drawn over the window
// and read back in its middle, where the dialog's own background shows; pictured as
// artefacts/qml/dialog_<dialog>_<theme>.png.
TestCase {
    id: testCase

    name: "DialogTheme"
    when: windowShown
    visible: true
    width: 760
    height: 560

    Component {
        id: sheetComponent
        Rectangle {
            anchors.fill: parent
            color: Theme.background
        }
    }
    Component {
        id: pickerComponent
        FilePickerDialog {}
    }
    Component {
        id: saveComponent
        SaveFileFallback {}
    }

    function cleanup() {
        if (FileChooser.active)
            FileChooser.notifyFallbackDone();
        pixels.setTheme("orvanta-dark");
    }

    // The folder chooser's popup on the window's overlay, once it is done opening.
    function shownPopup() {
        let found = null;
        tryVerify(() => {
            found = null;
            for (const child of Overlay.overlay.children)
                if (child.visible && child.width > 100 && child.height > 100 && child.opacity === 1)
                    found = child;
            return found !== null;
        }, 10000, "the chooser shows on the overlay");
        return found;
    }

    // The toolkit's dialog is a window of its own.
    function shownWindow(title) {
        let found = null;
        tryVerify(() => (found = pixels.shownWindow(title)) !== null && found.width > 100, 10000,
                  "the dialog \"" + title + "\" shows");
        return found;
    }

    function test_dialogsFollowTheTheme_data() {
        const rows = [];
        for (const theme of ["orvanta-dark", "orvanta-light"]) {
            rows.push({ tag: "open file, " + theme, dialog: "open_file", theme: theme, title: "Select a file" });
            rows.push({ tag: "open files, " + theme, dialog: "open_files", theme: theme, multiple: true,
                        title: "Select files" });
            rows.push({ tag: "folder, " + theme, dialog: "folder", theme: theme, folders: true });
            rows.push({ tag: "save, " + theme, dialog: "save", theme: theme, save: true, title: "Save as" });
        }
        return rows;
    }

    function test_dialogsFollowTheTheme(data) {
        verify(pixels.setTheme(data.theme));
        const sheet = createTemporaryObject(sheetComponent, testCase);
        let dialog = null;
        if (data.save) {
            dialog = createTemporaryObject(saveComponent, testCase);
            dialog.open();
        } else {
            dialog = createTemporaryObject(pickerComponent, testCase, {
                multiple: !!data.multiple, canChooseFiles: !data.folders, canChooseDirectories: !!data.folders });
            dialog.open();
        }
        const surface = data.folders ? shownPopup() : shownWindow(data.title);
        const content = data.folders ? testCase.Window.window.contentItem : surface;
        verify(pixels.frame(content));
        const name = "dialog_" + data.dialog + "_" + (Theme.isDark ? "dark" : "light");
        verify(pixels.grab(content, name));
        // Inside the dialog's frame, off its lists and fields: near its top left corner.
        const corner = surface.mapToItem(content, 12, 8);
        const drawn = pixels.pixel(name, Math.round(corner.x), Math.round(corner.y));
        const theme = Theme.background;
        const lightness = c => (Math.max(c.r, c.g, c.b) + Math.min(c.r, c.g, c.b)) / 2;
        verify(Math.abs(lightness(drawn) - lightness(theme)) < 0.2,
               name + ": the dialog is drawn in " + drawn + " over the theme's " + theme);
        if (data.save)
            dialog.close();
        else
            FileChooser.notifyFallbackDone();
        tryVerify(() => data.folders ? !surface.visible : pixels.shownWindow(data.title) === null);
    }
}
