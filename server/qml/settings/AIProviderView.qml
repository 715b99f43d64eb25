pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The settings page of one AI provider: who it is, its setting fields (each stored as soon as
// it is edited, text trimmed), the error it reports and its models with download, cancel and
// delete. Everything comes from the page object through bindings and goes back through its
// methods; the view keeps nothing of its own.
Flickable {
    id: root

    required property AIProviderPage page
    readonly property real _bandWidth: Math.min(width - 32, 760)
    readonly property real _sideMargin: (width - _bandWidth) / 2
    readonly property alias errorDialog: errorDialog
    readonly property alias deleteDialog: deleteDialog
    readonly property alias removeDialog: removeDialog

    signal back()

    component FieldHost: Loader {
        id: host

        required property int index
        required property string key
        required property string label
        required property string description
        required property string placeholder
        required property string kind
        required property var options
        required property var value
        required property var currentOption

        Layout.fillWidth: true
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

    Component {
        id: textRow

        SettingsRow {
            id: row

            // The loader that holds the row carries the field's roles.
            readonly property var field: parent

            label: field ? field.label : ""
            description: field ? field.description : ""
            controlWidth: configGroup.controlWidth
            showSeparator: field ? field.index < fieldsRepeater.count - 1 : false

            FormTextInput {
                objectName: "fieldInput_" + (row.field ? row.field.key : "")
                anchors.fill: parent
                releaseFocusOnAccept: true
                placeholder: row.field ? row.field.placeholder : ""
                text: row.field ? String(row.field.value ?? "") : ""
                onAccepted: root.page.setField(row.field.key, text.trim())
                onEditingChanged: {
                    if (!editing)
                        root.page.setField(row.field.key, text.trim());
                }
            }
        }
    }

    Component {
        id: secretRow

        SettingsRow {
            id: row

            // The loader that holds the row carries the field's roles.
            readonly property var field: parent

            label: field ? field.label : ""
            description: field ? field.description : ""
            controlWidth: configGroup.controlWidth
            showSeparator: field ? field.index < fieldsRepeater.count - 1 : false

            FormPasswordInput {
                objectName: "fieldInput_" + (row.field ? row.field.key : "")
                anchors.fill: parent
                releaseFocusOnAccept: true
                placeholder: row.field ? row.field.placeholder : ""
                text: row.field ? String(row.field.value ?? "") : ""
                onAccepted: root.page.setField(row.field.key, text.trim())
                onEditingChanged: {
                    if (!editing)
                        root.page.setField(row.field.key, text.trim());
                }
            }
        }
    }

    Component {
        id: toggleRow

        SettingsRow {
            id: row

            // The loader that holds the row carries the field's roles.
            readonly property var field: parent

            label: field ? field.label : ""
            description: field ? field.description : ""
            controlWidth: configGroup.controlWidth
            showSeparator: field ? field.index < fieldsRepeater.count - 1 : false

            SettingsToggle {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: row.field ? row.field.value === true : false
                onToggled: value => root.page.setField(row.field.key, value)
            }
        }
    }

    Component {
        id: selectRow

        SettingsRow {
            id: row

            // The loader that holds the row carries the field's roles.
            readonly property var field: parent

            label: field ? field.label : ""
            description: field ? field.description : ""
            controlWidth: configGroup.controlWidth
            showSeparator: field ? field.index < fieldsRepeater.count - 1 : false

            SearchableDropdown {
                anchors.fill: parent
                items: row.field ? (row.field.options ?? []) : []
                currentItem: row.field ? (row.field.currentOption ?? null) : null
                onActivated: item => root.page.setField(row.field.key, item.id)
            }
        }
    }

    ColumnLayout {
        id: column

        objectName: "contentColumn"
        width: root.width
        spacing: 0

        Item {
            Layout.preferredHeight: 16
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: root._sideMargin
            Layout.rightMargin: root._sideMargin
            spacing: 0

            Rectangle {
                objectName: "backButton"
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
                        text: qsTr("Providers")
                        color: Theme.textMuted
                        font.pointSize: Theme.smallerFontSize
                        textFormat: Text.PlainText
                    }
                }

                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Providers")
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

            Item {
                Layout.fillWidth: true
            }

            Rectangle {
                objectName: "removeButton"
                visible: !root.page.builtin
                Layout.preferredHeight: 28
                Layout.preferredWidth: removeRow.implicitWidth + 12
                radius: 6
                color: removeHover.hovered ? Config.withAlpha(Theme.danger, 0.15) : "transparent"

                Row {
                    id: removeRow

                    anchors.centerIn: parent
                    spacing: 4

                    VelmImage {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        source: Img.icon(BuiltinIcon.Trash).withFillColor(removeHover.hovered ? Theme.danger : Theme.textMuted)
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Remove")
                        color: removeHover.hovered ? Theme.danger : Theme.textMuted
                        font.pointSize: Theme.smallerFontSize
                        textFormat: Text.PlainText
                    }
                }

                activeFocusOnTab: visible
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Remove")
                Accessible.onPressAction: removeDialog.open()
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                        removeDialog.open();
                        event.accepted = true;
                    }
                }

                HoverHandler {
                    id: removeHover

                    cursorShape: Qt.PointingHandCursor
                }

                TapHandler {
                    onTapped: removeDialog.open()
                }

                FocusRing {}
            }
        }

        Item {
            Layout.preferredHeight: 16
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: root._sideMargin
            Layout.rightMargin: root._sideMargin
            spacing: 12

            VelmImage {
                objectName: "providerIcon"
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                Layout.alignment: Qt.AlignTop
                sourceSize: Qt.size(30, 30)
                source: {
                    const icon = root.page.icon;
                    if (root.page.builtin)
                        return icon ?? "";
                    const shown = icon === null || icon === undefined ? Img.icon(BuiltinIcon.ComputerChip) : icon;
                    return shown.withFillColor(Theme.foreground);
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                spacing: 2

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    Text {
                        objectName: "providerName"
                        Layout.maximumWidth: parent.width
                        text: root.page.name
                        color: Theme.foreground
                        font.bold: true
                        font.pointSize: Theme.regularFontSize + 1
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }

                    Text {
                        objectName: "providerTypeLabel"
                        visible: root.page.typeLabel !== root.page.name
                        text: root.page.typeLabel
                        color: Theme.textPlaceholder
                        font.pointSize: Theme.smallerFontSize
                        textFormat: Text.PlainText
                    }

                    Item {
                        Layout.fillWidth: true
                    }
                }

                Text {
                    objectName: "providerDescription"
                    Layout.fillWidth: true
                    visible: root.page.description !== ""
                    text: root.page.description
                    color: Theme.textMuted
                    font.pointSize: Theme.smallerFontSize
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }

        Item {
            Layout.preferredHeight: 24
        }

        SettingsSectionTitle {
            objectName: "configurationTitle"
            Layout.leftMargin: root._sideMargin
            Layout.bottomMargin: 8
            visible: configGroup.visible
            text: qsTr("Configuration")
        }

        SettingsGroup {
            id: configGroup

            readonly property real controlWidth: 300

            objectName: "configGroup"
            Layout.leftMargin: root._sideMargin
            Layout.rightMargin: root._sideMargin
            Layout.bottomMargin: 24
            visible: fieldsRepeater.count > 0

            Repeater {
                id: fieldsRepeater

                model: root.page.fields

                // An unknown kind loads nothing and takes no height.
                delegate: FieldHost {
                    sourceComponent: kind === "text" ? textRow
                                   : kind === "secret" ? secretRow
                                   : kind === "toggle" ? toggleRow
                                   : kind === "select" ? selectRow : null
                }
            }
        }

        Rectangle {
            objectName: "errorBanner"
            Layout.fillWidth: true
            Layout.leftMargin: root._sideMargin
            Layout.rightMargin: root._sideMargin
            Layout.bottomMargin: 16
            Layout.preferredHeight: errorRow.implicitHeight + 24
            visible: root.page.error !== ""
            radius: 8
            color: Config.withAlpha(Theme.danger, 0.1)
            border.width: 1
            border.color: Config.withAlpha(Theme.danger, 0.3)

            RowLayout {
                id: errorRow

                anchors.fill: parent
                anchors.margins: 12
                spacing: 10

                VelmImage {
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                    Layout.alignment: Qt.AlignTop
                    sourceSize: Qt.size(18, 18)
                    source: Img.icon(BuiltinIcon.XMarkCircle).withFillColor(Theme.danger)
                }

                TextEdit {
                    objectName: "errorText"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    text: root.page.error
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.foreground
                    selectionColor: Theme.textSelectionBg
                    selectedTextColor: Theme.textSelectionFg
                    font.pointSize: Theme.smallerFontSize
                    textFormat: TextEdit.PlainText
                }

                Text {
                    objectName: "detailsLink"
                    Layout.alignment: Qt.AlignTop
                    visible: root.page.errorDetails !== ""
                    text: qsTr("Details")
                    color: detailsHover.hovered ? Theme.foreground : Theme.textMuted
                    font.pointSize: Theme.smallerFontSize
                    textFormat: Text.PlainText

                    activeFocusOnTab: visible
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: errorDialog.open()
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                            errorDialog.open();
                            event.accepted = true;
                        }
                    }

                    HoverHandler {
                        id: detailsHover

                        cursorShape: Qt.PointingHandCursor
                    }

                    TapHandler {
                        onTapped: errorDialog.open()
                    }

                    FocusRing {
                        outset: 3
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: root._sideMargin
            Layout.rightMargin: root._sideMargin
            Layout.bottomMargin: 8

            SettingsSectionTitle {
                text: qsTr("Models")
            }

            Item {
                Layout.fillWidth: true
            }

            Text {
                objectName: "statusText"
                visible: root.page.error === ""
                text: root.page.statusText
                color: Theme.textPlaceholder
                font.pointSize: Theme.smallerFontSize
                textFormat: Text.PlainText
            }
        }

        SettingsGroup {
            objectName: "modelsGroup"
            Layout.leftMargin: root._sideMargin
            Layout.rightMargin: root._sideMargin
            clip: true

            Item {
                objectName: "noModels"
                Layout.fillWidth: true
                Layout.preferredHeight: 60
                visible: modelsRepeater.count === 0

                Text {
                    anchors.centerIn: parent
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("No models available. Check the connection and configuration.")
                    color: Theme.textPlaceholder
                    font.pointSize: Theme.smallerFontSize
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }

            Repeater {
                id: modelsRepeater

                model: root.page.models

                delegate: AIModelRow {
                    id: modelRow

                    onDownload: root.page.download(modelRow.modelId)
                    onCancelDownload: root.page.cancelDownload(modelRow.modelId)
                    onDeleteRequested: deleteDialog.openFor(modelRow.modelId, modelRow.name)
                }
            }
        }

        Item {
            Layout.preferredHeight: 24
        }
    }

    AIProviderErrorDialog {
        id: errorDialog

        page: root.page
    }

    // Removing deletes the provider's stored keys too, so it asks first; Cancel holds the focus.
    VelmModal {
        id: removeDialog

        parent: Overlay.overlay
        width: Math.min((parent ? parent.width : 460) - 40, 420)
        padding: 24

        onOpened: removeCancel.forceActiveFocus()

        contentItem: ColumnLayout {
            spacing: 16

            Text {
                objectName: "removeQuestion"
                Layout.fillWidth: true
                text: qsTr("Remove %1?").arg(root.page.name)
                color: Theme.foreground
                font.pointSize: Theme.regularFontSize + 1
                font.bold: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }

            Text {
                objectName: "removeExplanation"
                Layout.fillWidth: true
                text: qsTr("Its settings and stored API keys will be deleted.")
                color: Theme.textMuted
                font.pointSize: Theme.smallerFontSize
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                VelmButton {
                    id: removeCancel

                    objectName: "removeCancelButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 32
                    activeFocusOnTab: true
                    variant: "ghost"
                    bordered: true
                    text: qsTr("Cancel")
                    onClicked: removeDialog.close()
                }

                VelmButton {
                    objectName: "removeConfirmButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 32
                    activeFocusOnTab: true
                    variant: "ghost"
                    bordered: true
                    foreground: Theme.danger
                    text: qsTr("Remove")
                    onClicked: {
                        removeDialog.close();
                        root.page.remove();
                        root.back();
                    }
                }
            }
        }
    }

    AIModelDeleteDialog {
        id: deleteDialog

        onConfirmed: id => root.page.removeModel(id)
    }
}
