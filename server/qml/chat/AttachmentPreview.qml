pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The full-window viewer of one attachment's image, made on the first show and destroyed when
// it closes, so lists of many attachments cost no viewer. A show while it is open swaps the image
// and its menu in place. The viewer closes when its window is hidden.
Loader {
    id: root

    property var _content: null

    function show(content) {
        root._content = content;
        if (root.active && root.item) {
            root.item.viewer.showImage(0, [content.imageSource()]);
            return;
        }
        root.active = true;
    }

    active: false

    sourceComponent: Item {
        property alias viewer: viewer

        ImageViewer {
            id: viewer
            objectName: "attachmentImageViewer"

            contextMenu: AttachmentMenu {
                content: root._content
                previewable: false
            }

            Component.onCompleted: showImage(0, [root._content.imageSource()])
            onClosed: {
                root.active = false;
                root._content = null;
            }
        }

        Connections {
            target: root.Window.window

            function onVisibleChanged() {
                if (root.Window.window && !root.Window.window.visible)
                    viewer.close();
            }
        }
    }
}
