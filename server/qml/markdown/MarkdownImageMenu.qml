pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The context menu of a markdown image: preview, copy and open link, each only when it can
// work. The items are rebuilt in order whenever what they depend on changes.
VelmMenu {
    id: root

    required property string source
    required property string link
    required property var actions
    property bool previewable: true

    signal previewRequested()

    readonly property var _entries: {
        const entries = [];
        if (root.previewable)
            entries.push({ text: qsTr("Preview Image"), kind: "preview" });
        if (root.actions && root.source !== "")
            entries.push({ text: qsTr("Copy Image"), kind: "copy" });
        if (root.actions && root.link !== "")
            entries.push({ text: qsTr("Open Link"), kind: "link" });
        return entries;
    }

    function _run(kind) {
        if (kind === "preview")
            root.previewRequested();
        else if (kind === "copy" && root.actions)
            root.actions.copyImage(root.source);
        else if (kind === "link" && root.actions)
            root.actions.openLink(root.link);
    }

    Instantiator {
        model: root._entries

        delegate: VelmMenuItem {
            required property var modelData

            text: modelData.text
            onTriggered: root._run(modelData.kind)
        }

        onObjectAdded: (index, object) => root.insertItem(index, object)
        onObjectRemoved: (index, object) => root.removeItem(object)
    }
}
