pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// One store extension before it is installed: header, notice, screenshots, description and
// commands, and a sidebar of links and facts. The host fetches and acts; the page draws what the
// host holds, opens links through it and shows screenshots full size in its own image viewer,
// which never outlives the page or a hidden window.
Item {
    id: root

    // A StoreDetailHost, or any object with its properties and openUrl.
    required property QtObject host

    readonly property var _alert: host && host.alert ? host.alert : ({})
    readonly property bool _hasAlert: Object.keys(_alert).length > 0
    readonly property color _alertColor: _alertColorOf(_alert.type)
    readonly property alias imageViewer: viewer

    function _alertColorOf(type) {
        switch (type) {
        case "success": return Theme.toastSuccess;
        case "warning": return Theme.toastWarning;
        case "danger": return Theme.toastDanger;
        default: return Theme.textMuted;
        }
    }

    function _alertIconOf(type) {
        switch (type) {
        case "success": return BuiltinIcon.CheckCircle;
        case "warning": return BuiltinIcon.Warning;
        case "danger": return BuiltinIcon.XMarkCircle;
        default: return BuiltinIcon.QuestionMarkCircle;
        }
    }

    // Keyed by the exact string the store gives; anything else has no icon.
    function _platformIcon(platform) {
        switch (platform) {
        case "linux": return BuiltinIcon.Linux;
        case "macOS":
        case "macOS ": return BuiltinIcon.Apple;
        case "Windows":
        case "windows": return BuiltinIcon.Windows11;
        default: return -1;
        }
    }

    component TextLink: Row {
        id: link

        property string label: ""
        property string url: ""
        // Inline components do not see the page's ids.
        property QtObject host: null

        spacing: 4

        Text {
            objectName: "linkLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: link.label
            color: linkHover.hovered ? Theme.accent : Theme.foreground
            font.pointSize: Theme.regularFontSize
        }

        VelmImage {
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
            source: Img.icon(BuiltinIcon.ArrowNe).withFillColor(linkHover.hovered ? Theme.accent : Theme.textMuted)
        }

        HoverHandler {
            id: linkHover
            cursorShape: Qt.PointingHandCursor
        }

        TapHandler {
            onTapped: {
                if (link.host)
                    link.host.openUrl(link.url);
            }
        }
    }

    component SidebarLabel: Text {
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pointSize: Theme.smallerFontSize
    }

    component MutedSmall: Text {
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pointSize: Theme.smallerFontSize
    }

    component MetaDivider: ContentDivider {
        vertical: true
        width: 1
        height: 14
        fallbackColor: Theme.divider
    }

    component FullDivider: ContentDivider {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        fallbackColor: Theme.divider
    }

    Connections {
        target: Launcher.nav
        function onWindowVisiblityChanged(visible) {
            if (!visible)
                viewer.close();
        }
    }

    Component.onDestruction: viewer.close()

    ScrollViewport {
        id: viewport
        objectName: "storeViewport"

        anchors.fill: parent
        flickable: flick

        content: Flickable {
            id: flick
            objectName: "storeFlickable"

            anchors.fill: parent
            visible: root.host.isReady
            contentWidth: width
            contentHeight: column.implicitHeight
            clip: true
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds

            VelmWheelHandler {
                target: flick
            }

            ColumnLayout {
                id: column
                objectName: "storeColumn"

                width: flick.width
                spacing: 0

                RowLayout {
                    objectName: "header"
                    Layout.fillWidth: true
                    Layout.margins: 25
                    spacing: 20

                    VelmImage {
                        objectName: "headerIcon"
                        Layout.preferredWidth: 64
                        Layout.preferredHeight: 64
                        Layout.alignment: Qt.AlignTop
                        source: root.host.iconSource
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                        Layout.minimumWidth: 0
                        Layout.alignment: Qt.AlignTop
                        spacing: 4

                        Text {
                            objectName: "headerTitle"
                            Layout.fillWidth: true
                            text: root.host.title
                            textFormat: Text.PlainText
                            color: Theme.foreground
                            font.pointSize: Theme.regularFontSize + 4
                            font.bold: true
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }

                        RowLayout {
                            objectName: "metaRow"
                            Layout.fillWidth: true
                            spacing: 10

                            Row {
                                objectName: "author"
                                Layout.alignment: Qt.AlignVCenter
                                spacing: 6

                                VelmImage {
                                    width: 16
                                    height: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    source: root.host.authorAvatar
                                }

                                MutedSmall {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.host.authorName
                                }
                            }

                            MetaDivider {
                                Layout.preferredWidth: 1
                                Layout.preferredHeight: 14
                                Layout.alignment: Qt.AlignVCenter
                            }

                            Row {
                                objectName: "downloads"
                                Layout.alignment: Qt.AlignVCenter
                                spacing: 4

                                VelmImage {
                                    width: 14
                                    height: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    source: Img.icon(BuiltinIcon.ArrowDownCircle).withFillColor(Theme.textMuted)
                                }

                                MutedSmall {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.host.downloadCount
                                }
                            }

                            Repeater {
                                model: root.host.platforms

                                Row {
                                    id: platform

                                    required property int index
                                    required property string modelData
                                    readonly property int icon: root._platformIcon(modelData)

                                    objectName: "platform"
                                    visible: icon >= 0
                                    Layout.alignment: Qt.AlignVCenter
                                    spacing: 0

                                    MetaDivider {
                                        objectName: "platformDivider"
                                        visible: platform.index === 0
                                        anchors.verticalCenter: parent.verticalCenter
                                    }

                                    Item {
                                        objectName: "platformGap"
                                        width: platform.index === 0 ? 10 : 5
                                        height: 1
                                    }

                                    VelmImage {
                                        objectName: "platformIcon"
                                        width: 14
                                        height: 14
                                        anchors.verticalCenter: parent.verticalCenter
                                        source: platform.icon >= 0
                                                ? Img.icon(platform.icon).withFillColor(Theme.textMuted) : ""
                                    }
                                }
                            }

                            Item {
                                Layout.fillWidth: true
                            }
                        }
                    }

                    Rectangle {
                        objectName: "installedBadge"
                        visible: root.host.isInstalled
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: badgeRow.implicitWidth + 16
                        Layout.preferredHeight: 30
                        radius: 6
                        color: Config.withAlpha(Theme.toastSuccess, 0.15)

                        Row {
                            id: badgeRow

                            anchors.centerIn: parent
                            spacing: 6

                            VelmImage {
                                width: 14
                                height: 14
                                anchors.verticalCenter: parent.verticalCenter
                                source: Img.icon(BuiltinIcon.CheckCircle).withFillColor(Theme.toastSuccess)
                            }

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("Installed")
                                color: Theme.toastSuccess
                                font.pointSize: Theme.smallerFontSize
                                font.bold: true
                            }
                        }
                    }
                }

                FullDivider {
                    objectName: "headerDivider"
                }

                Rectangle {
                    objectName: "alertBox"
                    visible: root._hasAlert
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 20
                    Layout.preferredHeight: alertRow.implicitHeight + 20
                    radius: 8
                    color: Config.withAlpha(root._alertColor, 0.1)
                    border.width: 1
                    border.color: Config.withAlpha(root._alertColor, 0.3)

                    RowLayout {
                        id: alertRow

                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 10

                        VelmImage {
                            objectName: "alertIcon"
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                            Layout.alignment: Qt.AlignTop
                            source: Img.icon(root._alertIconOf(root._alert.type)).withFillColor(root._alertColor)
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Layout.alignment: Qt.AlignTop
                            spacing: 6

                            Text {
                                objectName: "alertMessage"
                                Layout.fillWidth: true
                                text: typeof root._alert.message === "string" ? root._alert.message : ""
                                textFormat: Text.PlainText
                                color: Theme.foreground
                                font.pointSize: Theme.smallerFontSize
                                wrapMode: Text.WordWrap
                            }

                            Repeater {
                                model: root._alert.notes && root._alert.notes.length > 0 ? root._alert.notes : []

                                RowLayout {
                                    id: note

                                    required property string modelData

                                    objectName: "alertNote"
                                    Layout.fillWidth: true
                                    spacing: 6

                                    MutedSmall {
                                        Layout.alignment: Qt.AlignTop
                                        text: "•"
                                    }

                                    MutedSmall {
                                        Layout.fillWidth: true
                                        text: note.modelData
                                        wrapMode: Text.WordWrap
                                    }
                                }
                            }
                        }
                    }
                }

                Flickable {
                    id: strip
                    objectName: "screenshotStrip"

                    visible: root.host.hasScreenshots
                    Layout.fillWidth: true
                    Layout.preferredHeight: 160
                    Layout.margins: 20
                    contentWidth: tiles.implicitWidth
                    contentHeight: height
                    clip: true
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds

                    Row {
                        id: tiles

                        spacing: 12

                        Repeater {
                            model: root.host.hasScreenshots ? root.host.screenshots : []

                            Item {
                                id: tile

                                required property int index
                                required property string modelData

                                objectName: "screenshotTile"
                                width: 240
                                height: 150

                                VelmImage {
                                    anchors.fill: parent
                                    fillMode: VelmImage.PreserveAspectCrop
                                    source: tile.modelData
                                }

                                Rectangle {
                                    anchors.fill: parent
                                    color: "transparent"
                                    radius: 4
                                    border.width: 1
                                    border.color: Config.withAlpha(Theme.divider, Config.windowOpacity)
                                }

                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: viewer.showImage(tile.index, root.host.screenshots)
                                }
                            }
                        }
                    }
                }

                FullDivider {
                    objectName: "screenshotDivider"
                    visible: root.host.hasScreenshots
                }

                RowLayout {
                    objectName: "body"
                    Layout.fillWidth: true
                    spacing: 0

                    ColumnLayout {
                        objectName: "mainColumn"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 2
                        Layout.horizontalStretchFactor: 2
                        Layout.alignment: Qt.AlignTop
                        Layout.margins: 20
                        spacing: 20

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 10

                            Text {
                                text: qsTr("Description")
                                color: Theme.foreground
                                font.pointSize: Theme.regularFontSize
                                font.bold: true
                            }

                            Text {
                                objectName: "description"
                                Layout.fillWidth: true
                                text: root.host.description
                                textFormat: Text.PlainText
                                color: Theme.textMuted
                                font.pointSize: Theme.regularFontSize
                                wrapMode: Text.WordWrap
                            }
                        }

                        FullDivider {}

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 15

                            Text {
                                text: qsTr("Commands")
                                color: Theme.textMuted
                                font.pointSize: Theme.regularFontSize
                            }

                            Repeater {
                                id: commandList

                                model: root.host.commands

                                ColumnLayout {
                                    id: command

                                    required property int index
                                    required property var modelData
                                    readonly property string _description: modelData.description ?? ""

                                    objectName: "command"
                                    Layout.fillWidth: true
                                    spacing: 0

                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 10

                                        RowLayout {
                                            spacing: 10

                                            VelmImage {
                                                objectName: "commandIcon"
                                                Layout.preferredWidth: 20
                                                Layout.preferredHeight: 20
                                                source: command.modelData.iconSource ?? ""
                                            }

                                            Text {
                                                objectName: "commandTitle"
                                                text: command.modelData.title ?? ""
                                                textFormat: Text.PlainText
                                                color: Theme.foreground
                                                font.pointSize: Theme.regularFontSize
                                            }
                                        }

                                        MutedSmall {
                                            objectName: "commandDescription"
                                            visible: command._description !== ""
                                            Layout.fillWidth: true
                                            text: command._description
                                            wrapMode: Text.WordWrap
                                        }
                                    }

                                    FullDivider {
                                        objectName: "commandDivider"
                                        visible: command.index < commandList.count - 1
                                        Layout.topMargin: 15
                                    }
                                }
                            }
                        }
                    }

                    ContentDivider {
                        objectName: "bodyDivider"
                        vertical: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        fallbackColor: Theme.divider
                    }

                    ColumnLayout {
                        objectName: "sidebar"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.horizontalStretchFactor: 1
                        Layout.alignment: Qt.AlignTop
                        Layout.margins: 15
                        spacing: 15

                        ColumnLayout {
                            objectName: "readmeBlock"
                            visible: root.host.readmeUrl !== ""
                            spacing: 5

                            SidebarLabel { text: "README" }
                            TextLink {
                                objectName: "readmeLink"
                                host: root.host
                                label: qsTr("Open README")
                                url: root.host.readmeUrl
                            }
                        }

                        ColumnLayout {
                            objectName: "lastUpdateBlock"
                            spacing: 5

                            SidebarLabel { text: qsTr("Last update") }
                            Text {
                                objectName: "lastUpdate"
                                text: root.host.lastUpdate
                                textFormat: Text.PlainText
                                color: Theme.foreground
                                font.pointSize: Theme.regularFontSize
                            }
                        }

                        ColumnLayout {
                            objectName: "contributorsBlock"
                            visible: root.host.contributors.length > 0
                            spacing: 10

                            SidebarLabel { text: qsTr("Contributors") }
                            Repeater {
                                model: root.host.contributors

                                Row {
                                    id: contributor

                                    required property var modelData

                                    objectName: "contributor"
                                    spacing: 8

                                    VelmImage {
                                        width: 16
                                        height: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                        source: contributor.modelData.avatar ?? ""
                                    }

                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: contributor.modelData.name ?? ""
                                        textFormat: Text.PlainText
                                        color: Theme.foreground
                                        font.pointSize: Theme.smallerFontSize
                                    }
                                }
                            }
                        }

                        ColumnLayout {
                            objectName: "categoriesBlock"
                            visible: root.host.categories.length > 0
                            spacing: 5

                            SidebarLabel { text: qsTr("Categories") }
                            Repeater {
                                model: root.host.categories

                                Text {
                                    required property string modelData

                                    objectName: "category"
                                    text: modelData
                                    textFormat: Text.PlainText
                                    color: Theme.foreground
                                    font.pointSize: Theme.regularFontSize
                                }
                            }
                        }

                        ColumnLayout {
                            objectName: "sourceBlock"
                            visible: root.host.sourceUrl !== ""
                            spacing: 5

                            SidebarLabel { text: qsTr("Source Code") }
                            TextLink {
                                objectName: "sourceLink"
                                host: root.host
                                label: qsTr("View Code")
                                url: root.host.sourceUrl
                            }
                        }
                    }
                }
            }
        }
    }

    ImageViewer {
        id: viewer
        objectName: "storeImageViewer"
    }
}
