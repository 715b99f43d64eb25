pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// One image of a list over the whole window, fitted whole, with buttons to step through the
// list, a close button and a position counter. No zoom, no panning.
Popup {
    id: root

    // Closed once its window hides or its view leaves.
    readonly property PopupSightRule _sightRule: PopupSightRule { popup: root }

    property var sources: []
    property int currentIndex: 0
    property Menu contextMenu: null

    readonly property int _count: sources ? sources.length : 0

    function showImage(index, imageSources) {
        sources = imageSources;
        currentIndex = index;
        open();
    }

    function _step(delta) {
        const next = currentIndex + delta;
        if (next < 0 || next > _count - 1)
            return false;
        currentIndex = next;
        return true;
    }

    // Whether the key was used: Left and Right only when they stepped, so the ends let them go.
    function _handleKey(key) {
        if (key === Qt.Key_Left)
            return _step(-1);
        if (key === Qt.Key_Right)
            return _step(1);
        if (key === Qt.Key_Menu && contextMenu) {
            _openContextMenu();
            return true;
        }
        return false;
    }

    function _openContextMenu() {
        if (contextMenu)
            contextMenu.popup();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    focus: true
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: null

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100; easing.type: Easing.InCubic }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.92)
        radius: Config.borderRounding
    }

    onOpened: content.forceActiveFocus()

    component CircleButton: Rectangle {
        id: circle

        property var icon
        readonly property alias hovered: circleMouse.containsMouse

        signal clicked()

        width: 24
        height: 24
        radius: 12
        color: hovered ? Qt.rgba(1, 1, 1, 0.25) : Qt.rgba(1, 1, 1, 0.1)

        VelmImage {
            anchors.centerIn: parent
            width: 12
            height: 12
            source: circle.icon
        }

        MouseArea {
            id: circleMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: circle.clicked()
        }
    }

    contentItem: FocusScope {
        id: content

        Keys.onPressed: event => event.accepted = root._handleKey(event.key)

        MouseArea {
            objectName: "backdrop"
            anchors.fill: parent
            onClicked: root.close()
        }

        VelmImage {
            id: image
            objectName: "image"
            anchors.centerIn: parent
            width: parent.width - 48
            height: parent.height - 48
            source: root.currentIndex >= 0 && root.currentIndex < root._count ? root.sources[root.currentIndex] : ""
            fillMode: VelmImage.PreserveAspectFit
            fallbackEnabled: false

            // The bands left empty by the fit belong to the image too.
            MouseArea {
                anchors.fill: parent
            }
        }

        BusyIndicator {
            objectName: "busy"
            anchors.centerIn: parent
            running: image.status === VelmImage.Loading
            visible: running
        }

        Text {
            objectName: "unavailable"
            anchors.centerIn: parent
            visible: image.status === VelmImage.Error
            text: "Image unavailable"
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize
        }

        CircleButton {
            objectName: "previous"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 8
            visible: root._count > 1 && root.currentIndex > 0
            icon: Img.icon(BuiltinIcon.ChevronLeftSmall).withFillColor("white")
            onClicked: root._step(-1)
        }

        CircleButton {
            objectName: "next"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 8
            visible: root._count > 1 && root.currentIndex < root._count - 1
            icon: Img.icon(BuiltinIcon.ChevronRightSmall).withFillColor("white")
            onClicked: root._step(1)
        }

        CircleButton {
            objectName: "close"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            icon: Img.icon(BuiltinIcon.Xmark).withFillColor("white")
            onClicked: root.close()
        }

        Rectangle {
            objectName: "counter"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            visible: root._count > 1
            width: counterText.implicitWidth + 20
            height: counterText.implicitHeight + 10
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.6)

            Text {
                id: counterText
                objectName: "counterText"
                anchors.centerIn: parent
                text: (root.currentIndex + 1) + " / " + root._count
                textFormat: Text.PlainText
                color: "white"
                font.pointSize: Theme.smallerFontSize
            }
        }

        // A context-menu request anywhere on the viewer.
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: root._openContextMenu()
        }
    }
}
