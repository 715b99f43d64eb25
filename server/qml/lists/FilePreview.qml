pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The preview of one file in a detail pane: its image, the start of its text, or a notice naming
// its type. The host decides what the file is and fills at most one of the two contents; only the
// active preview exists, so switching builds the next one afresh.
Item {
    id: root

    property string imageSource: ""
    property string textContent: ""
    property string mimeType: ""

    Loader {
        objectName: "imagePreviewLoader"

        anchors.fill: parent
        active: root.imageSource !== ""
        visible: active
        sourceComponent: ImagePreview {
            objectName: "filePreviewImage"
            source: root.imageSource
        }
    }

    Loader {
        objectName: "textPreviewLoader"

        anchors.fill: parent
        active: root.imageSource === "" && root.textContent !== ""
        visible: active
        sourceComponent: TextViewer {
            objectName: "filePreviewText"
            text: root.textContent
            monospace: true
        }
    }

    Loader {
        objectName: "noPreviewLoader"

        anchors.fill: parent
        active: root.imageSource === "" && root.textContent === ""
        visible: active
        sourceComponent: EmptyView {
            objectName: "filePreviewNone"
            title: root.mimeType
            description: qsTr("Preview not available for this file type")
        }
    }
}
