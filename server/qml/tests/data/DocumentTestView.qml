// A document view for the document engine's tests: a Flickable with a layout in its content
// and a controller beside it, published to the delegates through DocumentScope.
import QtQuick
import Orvanta

Item {
    id: view

    property alias model: layout.model
    property alias delegate: layout.delegate
    property alias layout: layout
    property alias flickable: flickable
    property alias controller: controller
    property DocumentModel documentModel: null
    property alias topInset: flickable.topInset
    property alias bottomInset: flickable.bottomInset

    width: 400
    height: 300

    DocumentController {
        id: controller

        model: view.documentModel
        container: flickable.contentItem
        flickable: flickable
        topInset: flickable.topInset
        bottomInset: flickable.bottomInset
    }

    Flickable {
        id: flickable

        property real topInset: 0
        property real bottomInset: 0

        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: layout.contentHeight
        DocumentScope.document: controller

        DocumentLayout {
            id: layout

            width: flickable.width
            height: contentHeight
            viewport: flickable
        }
    }
}
