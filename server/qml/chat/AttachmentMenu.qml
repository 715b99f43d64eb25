pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The context menu of one attachment: only the entries its content can do. The entries are
// rebuilt whenever the content or the two flags change, each a menu item made for its place.
VelmMenu {
    id: root

    required property var content
    property bool previewable: true
    property bool removable: false

    signal previewRequested()
    signal removeRequested()

    readonly property var _entries: {
        const c = root.content;
        const list = [];
        if (c && c.canOpen)
            list.push({ text: qsTr("Open"), run: () => root.content.open() });
        if (c && root.previewable && c.image)
            list.push({ text: qsTr("Preview Image"), run: () => root.previewRequested() });
        if (c && c.hasFile) {
            list.push({ text: qsTr("Copy File"), run: () => root.content.copyFile() });
            list.push({ text: c.revealLabel, run: () => root.content.reveal() });
        }
        if (c && c.hasLink)
            list.push({ text: qsTr("Copy Link"), run: () => root.content.copyLink() });
        if (c && c.canCopyContents)
            list.push({ text: c.image ? qsTr("Copy Image") : qsTr("Copy Text"),
                        run: () => root.content.copyContents() });
        if (root.removable)
            list.push({ text: qsTr("Remove Attachment"), run: () => root.removeRequested() });
        return list;
    }

    Instantiator {
        model: root._entries
        delegate: VelmMenuItem {
            required property var modelData
            text: modelData.text
            onTriggered: modelData.run()
        }
        onObjectAdded: (index, object) => root.insertItem(index, object)
        // The instantiator destroys its objects itself; the menu only lets go of them.
        onObjectRemoved: (index, object) => {
            for (let i = 0; i < root.count; ++i) {
                if (root.itemAt(i) === object) {
                    root.takeItem(i);
                    return;
                }
            }
        }
    }
}
