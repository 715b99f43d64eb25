import QtQuick
import QtQuick.Controls
import Orvanta

// The context menu of a document's selection: copy it, or select the whole document.
VelmMenu {
    id: root

    required property DocumentController controller

    VelmMenuItem {
        text: qsTr("Copy")
        enabled: root.controller ? root.controller.hasSelection : false
        onTriggered: root.controller.copy()
    }

    VelmMenuItem {
        text: qsTr("Select All")
        onTriggered: root.controller.selectAll()
    }
}
