import QtQuick
import QtQuick.Controls
import Orvanta

// A markdown image: the picture fitted to the row, the size hints and the height limit,
// keeping its proportions; a placeholder while it loads, a message when it cannot be shown, the
// alt text as caption; a picture named out of bounds is its alt text alone. The whole block is one unit of the document's selection. Blocks made
// only to be measured load nothing. With `fetchRemote` off a web picture waits for a click and
// shows its address meanwhile: text from elsewhere (an AI answer) must not make the program
// fetch an address on its own, which could carry the conversation away.
Item {
    id: root

    property var blockData: ({})
    property var actions: null
    property real maxImageHeight: 200
    property real fontSize: Theme.smallerFontSize
    property bool fetchRemote: true
    property bool _remoteAllowed: false
    readonly property bool remote: /^icon:\/\/https?\//i.test(root.source)
    readonly property bool held: remote && !fetchRemote && !_remoteAllowed
    readonly property string address: remote ? root._address(root.source) : ""
    readonly property real requestedWidth: Number(root.blockData?.width ?? 0) || 0
    readonly property real requestedHeight: Number(root.blockData?.height ?? 0) || 0
    readonly property string source: root.blockData?.src ?? ""
    // A picture whose name leads nowhere it may be read from (out of an extension's assets): the
    // block is only its alt text, no empty frame.
    readonly property bool unnamed: root.blockData?.src !== undefined && root.source === ""
    readonly property string alt: root.blockData?.alt ?? ""
    readonly property string link: root.blockData?.link ?? ""
    readonly property bool ready: picture.status === VelmImage.Ready
    readonly property bool _measuring: root.DocumentScope.measuring
    // A block made only to be measured never loads, not even while it is being taken apart
    // (unparented, it no longer reads as measuring); nothing loads before the block has lived
    // past its creation, as the flag may reach a new block late.
    property bool _complete: false
    property bool _measured: false
    readonly property bool _failed: picture.status === VelmImage.Error
    readonly property real naturalWidth: picture.implicitWidth > 0 ? picture.implicitWidth
        : Math.max(1, requestedWidth !== 0 ? requestedWidth : width)
    readonly property real naturalHeight: _failed ? 72 : picture.implicitHeight > 0 ? picture.implicitHeight
        : Math.max(1, requestedHeight !== 0 ? requestedHeight : 200)
    readonly property real aspectRatio: naturalWidth / naturalHeight
    readonly property real preferredWidth: requestedWidth > 0 ? requestedWidth
        : requestedHeight > 0 ? requestedHeight * aspectRatio : naturalWidth
    readonly property string _name: alt !== "" ? alt : qsTr("Image")
    readonly property alias frame: frame
    readonly property alias picture: picture
    readonly property alias caption: caption
    readonly property alias errorText: errorText
    readonly property alias badge: badge
    readonly property alias menu: menu
    readonly property alias toolTip: toolTip
    readonly property alias selection: selection
    readonly property alias heldNotice: heldNotice

    signal previewRequested(string source, string link)

    function openPreview() {
        if (root.ready)
            root.previewRequested(root.source, root.link);
    }

    function loadHeld() {
        if (root.held)
            root._remoteAllowed = true;
    }

    function _address(reference) {
        const rest = reference.replace(/^icon:\/\/https?\//i, "").replace(/\?.*$/, "");
        try {
            return decodeURIComponent(rest);
        } catch (error) {
            return rest;
        }
    }

    function _frameWidth() {
        let w = Math.min(root.width, root.preferredWidth);
        if (root.requestedHeight > 0)
            w = Math.min(w, root.requestedHeight * root.aspectRatio);
        if (root.maxImageHeight > 0)
            w = Math.min(w, root.maxImageHeight * root.aspectRatio);
        return Math.max(0, w);
    }

    function _openMenu() {
        frame.forceActiveFocus();
        menu.popup();
    }

    width: parent ? parent.width : 0
    implicitHeight: frame.height + (alt !== "" ? caption.implicitHeight + caption.anchors.topMargin : 0)
    on_MeasuringChanged: {
        if (_measuring)
            _measured = true;
    }
    Component.onCompleted: {
        if (_measuring)
            _measured = true;
        Qt.callLater(() => root._complete = true);
    }

    Item {
        id: frame

        anchors.horizontalCenter: parent.horizontalCenter
        width: root.unnamed ? 0 : root._frameWidth()
        height: root.unnamed ? 0 : width / root.aspectRatio
        visible: !root.unnamed
        activeFocusOnTab: (root.ready || root.held) && !root._measuring

        Accessible.role: root.ready || root.held ? Accessible.Button : Accessible.StaticText
        Accessible.name: root._name
        Accessible.description: root.ready ? qsTr("Preview image") : root.held ? qsTr("Load image from %1").arg(root.address) : ""
        Accessible.ignored: root._measuring
        Accessible.onPressAction: root.held ? root.loadHeld() : root.openPreview()

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                event.accepted = true;
                if (root.held)
                    root.loadHeld();
                else
                    root.openPreview();
            } else if (event.key === Qt.Key_Menu) {
                event.accepted = true;
                root._openMenu();
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Config.withAlpha(Theme.foreground, 0.04)
            visible: !root.ready
        }

        VelmImage {
            id: picture

            anchors.fill: parent
            fillMode: VelmImage.PreserveAspectFit
            fallbackEnabled: false
            sourceSize: Qt.size(Math.max(1, root.width),
                                Math.max(1, root.maxImageHeight > 0 ? root.maxImageHeight : root.width))
            source: root._complete && !root._measuring && !root._measured && !root.held ? root.source : ""
        }

        VelmSpinner {
            anchors.centerIn: parent
            width: 20
            height: 20
            visible: picture.status === VelmImage.Loading
        }

        Column {
            id: heldNotice

            anchors.centerIn: parent
            width: Math.max(0, parent.width - 24)
            spacing: 4
            visible: root.held

            Text {
                width: parent.width
                text: root.address
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pointSize: root.fontSize
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }

            Text {
                width: parent.width
                text: qsTr("Click to load the image")
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pointSize: root.fontSize
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }

        Text {
            id: errorText

            anchors.centerIn: parent
            width: Math.max(0, parent.width - 24)
            text: qsTr("Image unavailable")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: root.fontSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: root._failed
        }

        Rectangle {
            anchors.fill: parent
            color: Theme.textSelectionBg
            opacity: 0.4
            visible: selection.hasSelection
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: Theme.buttonFocusOutline
            visible: frame.activeFocus
        }

        HoverHandler {
            id: hover

            enabled: root.ready || root.held
            cursorShape: Qt.PointingHandCursor
        }

        TapHandler {
            id: tap

            enabled: root.ready && !root._measuring
            acceptedButtons: Qt.LeftButton
            acceptedModifiers: Qt.NoModifier
            gesturePolicy: TapHandler.DragThreshold
            onTapped: root.openPreview()
        }

        TapHandler {
            enabled: root.held && !root._measuring
            acceptedButtons: Qt.LeftButton
            gesturePolicy: TapHandler.DragThreshold
            onTapped: root.loadHeld()
        }

        // Qt 6.8 has no attached context menu: a right tap and the Menu key open it.
        // Takes the press, so the document's own selection menu stays shut.
        TapHandler {
            acceptedButtons: Qt.RightButton
            gesturePolicy: TapHandler.WithinBounds
            enabled: !root._measuring
            onTapped: root._openMenu()
        }

        Rectangle {
            id: badge

            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            width: 28
            height: 28
            radius: 14
            color: Config.withAlpha(Theme.background, 0.9)
            visible: root.ready && (hover.hovered || frame.activeFocus) && frame.width >= 64 && frame.height >= 64

            VelmImage {
                anchors.centerIn: parent
                width: 14
                height: 14
                source: Img.icon(BuiltinIcon.ArrowsExpand).withFillColor(Theme.foreground)
            }
        }

        VelmToolTip {
            id: toolTip

            visible: hover.hovered && !menu.visible
            delay: 600
            text: qsTr("Preview image")
        }

        MarkdownImageMenu {
            id: menu

            source: root.source
            link: root.link
            actions: root.actions
            previewable: root.ready
            onPreviewRequested: root.openPreview()
        }
    }

    Text {
        id: caption

        anchors.top: frame.bottom
        anchors.topMargin: root.unnamed ? 0 : 8
        width: root.width
        text: root.alt
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pointSize: root.fontSize
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: root.alt !== ""
    }

    DocumentSelection {
        id: selection

        selectedText: root._name
    }
}
