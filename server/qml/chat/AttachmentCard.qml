pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// One attachment as a small card: thumbnail (or a spinner while it is prepared), name and a status
// line, an optional remove button, a tool tip and the attachment's menu. An image card asks for a
// preview instead of opening the file; a card whose content can do nothing takes no focus or
// click. A copy made only to measure a document's blocks loads no thumbnail and takes no clicks.
Rectangle {
    id: root

    required property var attachment
    property bool removable: false

    readonly property var _content: attachment ? attachment.content : undefined
    readonly property string _name: attachment && attachment.name ? String(attachment.name) : ""
    readonly property string _detail: attachment && attachment.detail ? String(attachment.detail) : ""
    readonly property string _error: attachment && attachment.error ? String(attachment.error) : ""
    readonly property bool _loading: attachment ? attachment.loading === true : false
    readonly property bool _measuring: DocumentScope.measuring
    readonly property bool actionable: _content !== undefined && _content !== null
                                       && (_content.image === true || _content.canOpen === true)
    readonly property string _status: _error !== "" ? _error : _loading ? qsTr("Preparing…") : _detail

    signal removeRequested(int attachmentId)
    signal previewRequested(var content)

    function openPreview() {
        const content = root._content;
        if (!content)
            return;
        if (content.image)
            root.previewRequested(content);
        else if (content.canOpen)
            content.open();
    }

    function _remove() {
        root.removeRequested(root.attachment.id);
    }

    implicitWidth: 216
    implicitHeight: 64
    radius: 8
    color: Config.withAlpha(Theme.foreground, activeFocus ? 0.1 : 0.05)
    border.width: 1
    border.color: _error !== "" ? Theme.danger : activeFocus ? Theme.buttonFocusOutline : Theme.divider
    activeFocusOnTab: actionable

    Accessible.role: actionable ? Accessible.Button : Accessible.StaticText
    Accessible.name: _name
    Accessible.description: _error !== "" ? _error : _detail
    Accessible.onPressAction: root.openPreview()

    ToolTip.visible: hover.hovered && ToolTip.text !== ""
    ToolTip.delay: 600
    ToolTip.text: _error !== "" ? _error : _name

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
            if (!root.actionable)
                return;
            event.accepted = true;
            root.openPreview();
        } else if (event.key === Qt.Key_Menu) {
            event.accepted = true;
            menu.popup(root, 0, root.height);
        }
    }

    HoverHandler {
        id: hover
    }

    MouseArea {
        objectName: "cardMouseArea"
        anchors.fill: parent
        enabled: !root._measuring
        acceptedButtons: Qt.LeftButton
        cursorShape: root.actionable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (!root.actionable)
                return;
            root.forceActiveFocus(Qt.MouseFocusReason);
            root.openPreview();
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: !root._measuring
        onTapped: menu.popup()
    }

    VelmImage {
        objectName: "thumbnail"
        x: 8
        y: 8
        width: 48
        height: 48
        visible: !root._loading
        fillMode: VelmImage.PreserveAspectFit
        source: root._loading || root._measuring || !root.attachment ? "" : (root.attachment.preview ?? "")
    }

    VelmSpinner {
        objectName: "spinner"
        x: 22
        y: 22
        width: 20
        height: 20
        visible: root._loading
    }

    Column {
        objectName: "textColumn"
        x: 64
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - 64 - (root.removable ? 32 : 8)
        spacing: 4

        Text {
            objectName: "nameLabel"
            width: parent.width
            text: root._name
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize
        }

        Text {
            objectName: "statusLabel"
            width: parent.width
            text: root._status
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: root._error !== "" ? Theme.danger : Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
        }
    }

    VelmButton {
        objectName: "removeButton"
        visible: root.removable
        width: 22
        height: 22
        x: root.width - 6 - width
        anchors.verticalCenter: parent.verticalCenter
        iconSource: Img.icon(BuiltinIcon.Xmark)
        iconSize: 12
        accessibleName: qsTr("Remove %1").arg(root._name)
        activeFocusOnTab: root.removable
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: accessibleName
        onClicked: root._remove()
    }

    AttachmentMenu {
        id: menu
        objectName: "attachmentMenu"
        content: root._content
        removable: root.removable
        onPreviewRequested: root.openPreview()
        onRemoveRequested: root._remove()
    }
}
