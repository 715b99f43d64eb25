pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The attachments of one message as a wrapping row of cards, in list order. Cards are never wider
// than the list.
Flow {
    id: root

    property var attachments: []
    property bool removable: false

    signal removeRequested(int attachmentId)
    signal previewRequested(var content)

    spacing: 8

    Repeater {
        model: root.attachments ?? []

        delegate: AttachmentCard {
            required property var modelData
            attachment: modelData
            removable: root.removable
            width: Math.min(implicitWidth, root.width)
            onRemoveRequested: attachmentId => root.removeRequested(attachmentId)
            onPreviewRequested: content => root.previewRequested(content)
        }
    }
}
