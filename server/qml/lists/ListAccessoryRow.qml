pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// The accessories of a list row side by side, from a list of maps with "text", "color", "fill",
// "icon" and "tooltip" (each optional). Anything but a non-empty list hides the row.
RowLayout {
    id: root

    property var accessories: []
    // Lists come as script arrays or as lists from the models; a text has a length too.
    readonly property bool _isList: accessories !== null && typeof accessories === "object"
        && typeof accessories.length === "number"

    visible: _isList && accessories.length > 0
    spacing: 6

    Repeater {
        model: root._isList ? root.accessories : []

        ListAccessory {
            required property var modelData

            objectName: "accessory"
            Layout.alignment: Qt.AlignVCenter
            text: modelData?.text || ""
            accentColor: modelData?.color || ""
            fill: !!modelData?.fill
            icon: modelData?.icon || ""
            tooltip: modelData?.tooltip || ""
        }
    }
}
