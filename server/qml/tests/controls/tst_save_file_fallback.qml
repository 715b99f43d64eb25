import QtQuick
import QtQuick.Dialogs
import QtTest
import Orvanta

// SaveFileFallback over the real FileChooser service, asked as "Save as…" asks it: the suggested
// file it opens with, what accepting and cancelling hand the requester, a second request while one
// is pending, and a request the service ends while the dialog is still on screen.
TestCase {
    id: testCase

    name: "SaveFileFallback"
    when: windowShown
    width: 200
    height: 200

    Component {
        id: saveComponent
        SaveFileFallback {}
    }

    function saveDialog() {
        const d = createTemporaryObject(saveComponent, testCase);
        verify(d);
        return d;
    }

    function init() {
        dialogFixture.reset();
    }

    function cleanup() {
        dialogFixture.cancelSave();
    }

    function test_opensWithTheSuggestedFile_data() {
        return [
            { tag: "in the given folder", dir: "/tmp/orvanta-saves", file: "file:///tmp/orvanta-saves/notes.txt" },
            { tag: "no folder: downloads", dir: "", file: "" },
        ];
    }

    function test_opensWithTheSuggestedFile(data) {
        const d = saveDialog();
        verify(!d.visible);
        dialogFixture.requestSave("notes.txt", data.dir);
        verify(d.visible);
        verify(FileChooser.active);
        compare(d.title, "Save as");
        compare(d.fileMode, FileDialog.SaveFile);
        if (data.file)
            compare(d.selectedFile.toString(), data.file);
        else
            verify(/^file:\/\/\/.+\/notes\.txt$/.test(d.selectedFile.toString()), d.selectedFile);
        compare(dialogFixture.saveAnswers, 0);
    }

    // The requester gets the accepted file as a local path. (How a path ending in a slash is read
    // is the service's and tested with it.)
    function test_accepting() {
        const d = saveDialog();
        dialogFixture.requestSave("notes.txt", "/tmp/orvanta-saves");
        d.accept();
        compare(dialogFixture.saveAnswers, 1);
        compare(dialogFixture.savedPath, "/tmp/orvanta-saves/notes.txt");
        verify(!FileChooser.active);
        verify(!d.visible);
    }

    function test_cancelling() {
        const d = saveDialog();
        dialogFixture.requestSave("notes.txt", "/tmp");
        d.reject();
        compare(dialogFixture.saveAnswers, 1);
        compare(dialogFixture.savedPath, "");
        verify(!FileChooser.active);
        verify(!d.visible);
    }

    function test_aSecondRequestIsAnsweredAtOnceWithNoFile() {
        const d = saveDialog();
        const openedSpy = createTemporaryObject(spyComponent, testCase, { target: d, signalName: "selectedFileChanged" });
        dialogFixture.requestSave("first.txt", "/tmp");
        compare(openedSpy.count, 1);
        dialogFixture.requestSave("second.txt", "/tmp");
        compare(dialogFixture.saveAnswers, 1);
        compare(dialogFixture.savedPath, "");
        // The first request's dialog stays as it was and still answers.
        verify(d.visible);
        compare(openedSpy.count, 1);
        compare(d.selectedFile.toString(), "file:///tmp/first.txt");
        d.accept();
        compare(dialogFixture.saveAnswers, 2);
        compare(dialogFixture.savedPath, "/tmp/first.txt");
    }

    function test_aRequestEndedByTheServiceClosesTheDialogWithoutASecondAnswer() {
        const d = saveDialog();
        dialogFixture.requestSave("notes.txt", "/tmp");
        verify(d.visible);
        dialogFixture.cancelSave();
        compare(dialogFixture.saveAnswers, 1);
        compare(dialogFixture.savedPath, "");
        verify(!d.visible);
        verify(!FileChooser.active);
        // Whatever the dialog still reports goes nowhere.
        d.reject();
        d.accept();
        compare(dialogFixture.saveAnswers, 1);
        // The next request is served as usual.
        dialogFixture.requestSave("next.txt", "/tmp");
        verify(d.visible);
        d.reject();
        compare(dialogFixture.saveAnswers, 2);
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
