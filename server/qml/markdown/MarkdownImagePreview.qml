import QtQuick
import Orvanta

// The full-window viewer of one markdown image: made on first use, reused while it is open,
// destroyed when it closes or its window is hidden.
Loader {
    id: root

    required property var actions
    property string imageSource: ""
    property string link: ""
    readonly property var _window: Window.window

    function show(source, link) {
        root.imageSource = source;
        root.link = link;
        if (root.active && root.item)
            root.item.showImage(0, [source]);
        else
            root.active = true;
    }

    active: false

    sourceComponent: ImageViewer {
        id: viewer

        contextMenu: MarkdownImageMenu {
            source: root.imageSource
            link: root.link
            actions: root.actions
            previewable: false
        }

        onClosed: root.active = false
        Component.onCompleted: showImage(0, [root.imageSource])

        Connections {
            target: root._window

            function onVisibilityChanged() {
                if (root._window && !root._window.visible)
                    viewer.close();
            }
        }
    }
}
