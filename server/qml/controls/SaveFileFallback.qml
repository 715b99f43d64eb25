import QtQuick
import QtQuick.Dialogs
import Orvanta

// The save dialog FileChooser falls back to when the platform offers none of its own: on Windows
// every "Save as…" ends here. It opens on the service's request with the suggested file chosen,
// answers once, and closes when the service ends the request from its side (its answer is then
// already given, so closing here answers nothing).
FileDialog {
    id: root

    // Set while a request of the service is on screen; a close the service asked for clears it
    // first, so the dialog's own rejection is not passed on as a second answer.
    property bool _pending: false

    title: qsTr("Save as")
    fileMode: FileDialog.SaveFile

    onAccepted: {
        if (!_pending)
            return;
        _pending = false;
        FileChooser.acceptFallbackSave(selectedFile);
    }
    onRejected: {
        if (!_pending)
            return;
        _pending = false;
        FileChooser.rejectFallbackSave();
    }

    property Connections _service: Connections {
        target: FileChooser

        function onFallbackSaveRequested(suggestedFile) {
            root.selectedFile = suggestedFile;
            root._pending = true;
            root.open();
        }

        function onDialogClosed() {
            root._pending = false;
            if (root.visible)
                root.close();
        }
    }
}
