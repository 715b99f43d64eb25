import QtQuick
import QtQuick.Layouts
import Orvanta

// The rounded card that holds a section's rows, drawn as one rectangle blended into the page.
// The rows bring their own padding; the card has none.
SourceBlendRect {
    id: root

    default property alias content: column.data

    Layout.fillWidth: true
    radius: 12
    color: Theme.secondaryBackground
    backgroundColor: Theme.background
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column

        width: root.width
        spacing: 0
    }
}
