import QtQuick
import QtQuick.Layouts
import Orvanta

// The right-hand pane of a list with details: whatever is declared inside fills the content area,
// and the metadata bar sits below it behind a one-pixel divider, taking at most 40 % of the pane.
// Without content the bar has the whole pane. While the bar shows, the pane keeps clear of the
// launcher's floating status bar; without it the content runs to the bottom edge and keeps clear
// of the status bar itself.
Item {
    id: root

    default property alias content: contentArea.data
    property var metadata: []
    property bool hasContent: true
    readonly property bool hasMetadata: !!metadata && metadata.length > 0
    readonly property alias contentArea: contentArea
    readonly property alias bar: bar

    ColumnLayout {
        id: column
        objectName: "detailColumn"

        anchors.fill: parent
        anchors.bottomMargin: root.hasMetadata ? statusBarInset.value : 0
        spacing: 0

        Item {
            id: contentArea
            objectName: "contentArea"

            visible: root.hasContent
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        ContentDivider {
            objectName: "metadataDivider"
            visible: root.hasContent && root.hasMetadata
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }

        MetadataBar {
            id: bar
            objectName: "metadataBar"

            visible: root.hasMetadata
            model: root.metadata
            Layout.fillWidth: true
            Layout.fillHeight: !root.hasContent
            // 40 % of the whole pane, the status bar's margin not deducted.
            Layout.preferredHeight: root.hasContent ? Math.min(implicitHeight, root.height * 0.4) : -1
        }
    }

    StatusBarInset {
        id: statusBarInset
        target: root
    }
}
