pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The list of configured AI providers with their status, the "Add provider" button and the
// warning that keys are stored unencrypted while "Encrypt sensitive data" is off. It only
// reports clicks; the page does the moving and the adding.
Flickable {
    id: root

    required property AISettingsModel model
    property string backLabel: ""
    readonly property real _bandWidth: Math.min(width - 32, 760)
    readonly property real _sideMargin: (width - _bandWidth) / 2

    signal back()
    signal openProvider(string id)
    signal addProvider()

    component ProviderRow: ColumnLayout {
        id: providerRow

        property var iconSource
        property string title: ""
        property string subtitle: ""
        property string status: ""
        property string health: ""
        property bool showSeparator: true

        signal clicked()

        Layout.fillWidth: true
        spacing: 0

        Rectangle {
            objectName: "providerRowBox"
            Layout.fillWidth: true
            Layout.margins: 4
            Layout.preferredHeight: 48
            radius: 8
            color: rowHover.hovered ? Theme.listItemHoverBg : "transparent"
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: providerRow.title
            Accessible.onPressAction: providerRow.clicked()
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                    providerRow.clicked();
                    event.accepted = true;
                }
            }

            HoverHandler {
                id: rowHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: providerRow.clicked()
            }

            FocusRing {}

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 12

                VelmImage {
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                    sourceSize: Qt.size(22, 22)
                    source: providerRow.iconSource ?? ""
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    spacing: 2

                    Text {
                        objectName: "providerTitle"
                        Layout.fillWidth: true
                        text: providerRow.title
                        color: Theme.foreground
                        font.pointSize: Theme.regularFontSize
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }

                    Text {
                        objectName: "providerSubtitle"
                        Layout.fillWidth: true
                        visible: providerRow.subtitle !== ""
                        text: providerRow.subtitle
                        color: Theme.textMuted
                        font.pointSize: Theme.smallerFontSize
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }

                Rectangle {
                    objectName: "statusDot"
                    Layout.preferredWidth: 6
                    Layout.preferredHeight: 6
                    radius: 3
                    color: providerRow.health === "error" ? Theme.toastDanger
                         : providerRow.health === "ready" ? Theme.toastSuccess : Theme.textPlaceholder
                }

                Text {
                    objectName: "providerStatus"
                    text: providerRow.status
                    color: Theme.textPlaceholder
                    font.pointSize: Theme.smallerFontSize
                    textFormat: Text.PlainText
                }

                VelmImage {
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                    sourceSize: Qt.size(14, 14)
                    source: Img.icon(BuiltinIcon.ChevronRightSmall).withFillColor(Theme.textMuted)
                }
            }
        }

        VelmDivider {
            objectName: "providerSeparator"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: providerRow.showSeparator
        }
    }

    contentWidth: width
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    topMargin: Style.contentTopInset
    Component.onCompleted: contentY = -topMargin

    VelmWheelHandler {
        target: root
    }

    ScrollBar.vertical: VelmScrollBar {
        topPadding: Style.contentTopInset
        bottomPadding: 16
        policy: root.contentHeight > root.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    ColumnLayout {
        id: column

        objectName: "contentColumn"
        width: root.width
        spacing: 0

        Item {
            Layout.preferredHeight: 16
        }

        Rectangle {
            objectName: "overviewBackButton"
            Layout.leftMargin: root._sideMargin
            Layout.preferredHeight: 28
            Layout.preferredWidth: backRow.implicitWidth + 12
            radius: 6
            color: backHover.hovered ? Theme.listItemHoverBg : "transparent"

            Row {
                id: backRow

                anchors.centerIn: parent
                spacing: 4

                VelmImage {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    rotation: 180
                    source: Img.icon(BuiltinIcon.ChevronRightSmall).withFillColor(Theme.textMuted)
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.backLabel
                    color: Theme.textMuted
                    font.pointSize: Theme.smallerFontSize
                    textFormat: Text.PlainText
                }
            }

            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: root.backLabel
            Accessible.onPressAction: root.back()
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                    root.back();
                    event.accepted = true;
                }
            }

            HoverHandler {
                id: backHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: root.back()
            }

            FocusRing {}
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: root._sideMargin
            Layout.rightMargin: root._sideMargin
            Layout.topMargin: 16
            Layout.bottomMargin: 4

            SettingsSectionLabel {
                text: qsTr("Your providers")
            }

            VelmButton {
                objectName: "addProviderButton"
                Layout.preferredHeight: 26
                horizontalPadding: 10
                variant: "ghost"
                bordered: true
                text: qsTr("Add provider")
                activeFocusOnTab: true
                onClicked: root.addProvider()
            }
        }

        Text {
            objectName: "overviewNote"
            Layout.fillWidth: true
            Layout.leftMargin: root._sideMargin
            Layout.rightMargin: root._sideMargin
            Layout.bottomMargin: 14
            text: qsTr("Models from every provider you set up are available to all AI features, including dictation.")
            color: Theme.textMuted
            font.pointSize: Theme.smallerFontSize
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        Rectangle {
            objectName: "unencryptedWarning"
            Layout.fillWidth: true
            Layout.leftMargin: root._sideMargin
            Layout.rightMargin: root._sideMargin
            Layout.bottomMargin: 14
            Layout.preferredHeight: warningRow.implicitHeight + 20
            visible: !root.model.secretsEncrypted
            radius: 8
            color: Config.withAlpha(Theme.toastWarning, 0.1)
            border.width: 1
            border.color: Config.withAlpha(Theme.toastWarning, 0.3)

            RowLayout {
                id: warningRow

                anchors.fill: parent
                anchors.margins: 10
                spacing: 10

                VelmImage {
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                    Layout.alignment: Qt.AlignTop
                    sourceSize: Qt.size(18, 18)
                    source: Img.icon(BuiltinIcon.Warning).withFillColor(Theme.toastWarning)
                }

                Text {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    text: qsTr("API keys are stored unencrypted. To protect them, turn on Encrypt sensitive data in the Advanced settings.")
                    color: Theme.foreground
                    font.pointSize: Theme.smallerFontSize
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }

        SettingsGroup {
            objectName: "providersGroup"
            Layout.leftMargin: root._sideMargin
            Layout.rightMargin: root._sideMargin

            Text {
                objectName: "noProviders"
                Layout.fillWidth: true
                Layout.margins: 16
                visible: typesRepeater.count === 0
                text: qsTr("No providers yet. Add one to start using AI features.")
                color: Theme.textMuted
                font.pointSize: Theme.smallerFontSize
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }

            Repeater {
                id: typesRepeater

                model: root.model.configuredTypes

                delegate: ColumnLayout {
                    id: typeBlock

                    required property int index
                    required property string type
                    required property string label
                    required property var icon
                    required property bool builtin
                    required property bool allowMultiple
                    required property var instances

                    Layout.fillWidth: true
                    spacing: 0

                    Repeater {
                        model: typeBlock.instances

                        delegate: ProviderRow {
                            id: instanceRow

                            required property var modelData
                            required property int index

                            objectName: "providerRow_" + modelData.id
                            iconSource: typeBlock.icon === null || typeBlock.icon === undefined ? undefined
                                      : typeBlock.builtin ? typeBlock.icon : typeBlock.icon.withFillColor(Theme.foreground)
                            title: typeBlock.allowMultiple ? modelData.name : typeBlock.label
                            subtitle: typeBlock.allowMultiple ? typeBlock.label : ""
                            status: modelData.statusText
                            health: modelData.health
                            showSeparator: typeBlock.index < typesRepeater.count - 1
                                           || index < typeBlock.instances.length - 1
                            onClicked: root.openProvider(modelData.id)
                        }
                    }
                }
            }
        }

        Item {
            Layout.preferredHeight: 24
        }
    }
}
