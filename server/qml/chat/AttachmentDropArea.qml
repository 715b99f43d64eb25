import QtQuick
import Orvanta

// Takes files dragged onto a chat surface as attachments of the next message. Only drags of local
// files are accepted, so a link or a text passing over shows nothing and drops nothing; what the
// files turn into (or why not) is the model's to say, on its cards.
DropArea {
    id: root

    required property AttachmentModel attachmentModel

    function _accepts(event) {
        return root.attachmentModel !== null && event.hasUrls && root.attachmentModel.acceptsUrls(event.urls);
    }

    onEntered: drag => {
        drag.accepted = root._accepts(drag);
    }

    onDropped: drop => {
        if (!root._accepts(drop))
            return;
        root.attachmentModel.addUrls(drop.urls);
        drop.acceptProposedAction();
    }

    Rectangle {
        objectName: "dropOverlay"
        anchors.fill: parent
        visible: root.containsDrag
        radius: 12
        color: Config.withAlpha(Theme.background, 0.95)
        border.width: 2
        border.color: Theme.accent

        Text {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 16)
            text: qsTr("Drop images or text files")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize
        }
    }
}
