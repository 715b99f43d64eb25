import QtQuick
import QtQuick.Dialogs
import Orvanta

// Asks for files or a folder: through the FileChooser service, which records the pending request
// (the launcher window stays up behind it), and then the toolkit's own file dialog or our folder
// chooser. One open() gives
// at most one `accepted` and one `closed`. Invisible.
Item {
    id: root

    property bool multiple: false
    property bool canChooseFiles: true
    property bool canChooseDirectories: false
    property bool _waiting: false
    // A dialog of it is on the screen, closing ones included.
    readonly property bool showing: fileDialog.visible || folderDialog.visible

    signal accepted(var paths)
    signal closed()

    function open() {
        // Another request of any picker, or a save, is pending: ignored without a signal.
        if (FileChooser.active)
            return;
        _waiting = true;
        if (FileChooser.openDialog(canChooseFiles, canChooseDirectories, multiple))
            return;
        if (canChooseDirectories && !canChooseFiles)
            folderDialog.open();
        else
            fileDialog.open();
    }

    function acceptUrls(urls) {
        // A dialog whose request is over answers nothing: ending the request again would end
        // someone else's, and its paths are no longer asked for.
        if (!_waiting)
            return;
        const paths = [];
        for (const url of urls) {
            const path = FileChooser.toLocalPath(url);
            // Not a local file.
            if (path !== "")
                paths.push(path);
        }
        accepted(paths);
        FileChooser.notifyFallbackDone();
    }

    function _reject() {
        if (_waiting)
            FileChooser.notifyFallbackDone();
    }

    width: 0
    height: 0
    visible: false

    Connections {
        target: FileChooser
        enabled: root._waiting

        function onFilesSelected(paths) {
            root.accepted(Array.from(paths));
        }

        function onDialogClosed() {
            root._waiting = false;
            // The request may have ended without the dialog (the launcher cancelled it).
            fileDialog.close();
            folderDialog.close();
            root.closed();
        }
    }

    FileDialog {
        id: fileDialog

        fileMode: root.multiple ? FileDialog.OpenFiles : FileDialog.OpenFile
        title: root.multiple ? qsTr("Select files") : qsTr("Select a file")
        acceptLabel: qsTr("Select")
        onAccepted: root.acceptUrls(selectedFiles)
        onRejected: root._reject()
    }

    // A folder is asked for by a chooser of our own, which the keyboard drives: the toolkit's went
    // into the folder on Return and chose only on Space.
    FolderChooser {
        id: folderDialog

        onAccepted: folder => root.acceptUrls([folder])
        onClosed: root._reject()
    }
}
