import QtQuick
import QtQuick.Dialogs
import QtTest
import Orvanta

// FilePickerDialog over the real FileChooser service, which on Windows always falls back to the
// toolkit's dialogs: which dialog each option opens, what an answer emits, a second open() while
// a request is pending, and a request that ends while its dialog is still open.
TestCase {
    id: testCase

    name: "FilePickerDialog"
    when: windowShown
    width: 200
    height: 200

    Component {
        id: pickerComponent
        FilePickerDialog {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    function picker(props) {
        const p = createTemporaryObject(pickerComponent, testCase, props);
        verify(p);
        return p;
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName });
    }

    function dialogs(p) {
        let file = null, folder = null;
        for (const child of p.data) {
            if (child instanceof FileDialog)
                file = child;
            else if (child instanceof FolderChooser)
                folder = child;
        }
        return { file: file, folder: folder };
    }

    function cleanup() {
        // No request outlives a test.
        if (FileChooser.active)
            FileChooser.notifyFallbackDone();
    }

    function test_dialogPerOption_data() {
        return [
            { tag: "files", files: true, dirs: false, multiple: false, folder: false },
            { tag: "files and folders: files only", files: true, dirs: true, multiple: false, folder: false },
            { tag: "neither: files", files: false, dirs: false, multiple: false, folder: false },
            { tag: "folders only", files: false, dirs: true, multiple: false, folder: true },
            { tag: "folders only, multiple", files: false, dirs: true, multiple: true, folder: true },
            { tag: "several files", files: true, dirs: false, multiple: true, folder: false },
        ];
    }

    function test_dialogPerOption(data) {
        const p = picker({ canChooseFiles: data.files, canChooseDirectories: data.dirs, multiple: data.multiple });
        const d = dialogs(p);
        p.open();
        verify(FileChooser.active);
        compare(d.folder.visible, data.folder);
        compare(d.file.visible, !data.folder);
        if (!data.folder) {
            compare(d.file.fileMode, data.multiple ? FileDialog.OpenFiles : FileDialog.OpenFile);
            compare(d.file.title, data.multiple ? "Select files" : "Select a file");
        }
        d.file.close();
        d.folder.close();
    }

    function test_answerKeepsTheDialogsOrder() {
        const p = picker({ multiple: true });
        const accepted = spy(p, "accepted");
        const closed = spy(p, "closed");
        p.open();
        p.acceptUrls(["file:///tmp/b.txt", "file:///tmp/a.txt", "https://example.com/c.txt", "file:///tmp/dir/"]);
        compare(accepted.count, 1);
        compare(accepted.signalArguments[0][0], ["/tmp/b.txt", "/tmp/a.txt", "/tmp/dir"]);
        compare(closed.count, 1);
        verify(!FileChooser.active);
    }

    function test_dismissedDialogOnlyCloses() {
        const p = picker({});
        const accepted = spy(p, "accepted");
        const closed = spy(p, "closed");
        p.open();
        dialogs(p).file.reject();
        compare(accepted.count, 0);
        compare(closed.count, 1);
        verify(!FileChooser.active);
    }

    function test_secondOpenWhilePendingIsIgnored() {
        const first = picker({});
        const second = picker({});
        const secondClosed = spy(second, "closed");
        const secondAccepted = spy(second, "accepted");
        first.open();
        second.open();
        verify(!dialogs(second).file.visible);
        first.acceptUrls(["file:///tmp/x"]);
        compare(secondAccepted.count, 0);
        compare(secondClosed.count, 0);
    }

    function test_cancelledRequestClosesItsDialogAndAnswersNothing() {
        const first = picker({});
        const accepted = spy(first, "accepted");
        const closed = spy(first, "closed");
        first.open();
        const dialog = dialogs(first).file;
        verify(dialog.visible);
        // The launcher ends the request (a pop cancels it) while the dialog is open.
        FileChooser.notifyFallbackDone();
        compare(closed.count, 1);
        verify(!dialog.visible);

        // Another picker's request is pending when the old dialog answers late.
        const second = picker({});
        const secondClosed = spy(second, "closed");
        second.open();
        verify(FileChooser.active);
        first.acceptUrls(["file:///tmp/stale"]);
        compare(accepted.count, 0);
        compare(closed.count, 1);
        verify(FileChooser.active, "the second request is still pending");
        compare(secondClosed.count, 0);
    }
}
