import QtQuick
import Orvanta

// One image fitted into the pane with a 10-pixel margin, decoded at the size it is drawn at:
// clipboard pictures and image files are often far larger than the pane.
Item {
    id: root

    property alias source: image.source
    // False loads the image anew instead of from the loader's cache: a file at an unchanged path
    // can have new contents.
    property alias cache: image.cache
    readonly property alias image: image

    VelmImage {
        id: image
        objectName: "previewImage"

        anchors.fill: parent
        anchors.margins: 10
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(Math.max(0, width), Math.max(0, height))
    }
}
