pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// One settings row per preference of a preference form model, each with the control of its type.
// Every edit goes to the model at once (setFieldValue); the form keeps no values, and the model
// stores what changed shortly after. Long texts are edited in a dialog; "custom" preferences
// open a subpage. Only a user's edit is written: a text input reporting the value it was given
// is not, so a shown default never becomes a stored value.
ColumnLayout {
    id: root

    required property PreferenceFormModel prefModel
    property real fieldControlWidth: 300
    readonly property alias repeater: settingsRepeater

    function _asText(value) {
        return value === null || value === undefined ? "" : String(value);
    }

    function _asPaths(value) {
        if (!value)
            return [];
        if (typeof value === "string")
            return [value];
        const paths = [];
        for (let i = 0; i < value.length; ++i)
            paths.push(value[i]);
        return paths;
    }

    spacing: 0

    // The label and description over a control that grows with its entries.
    component StackedRow: ColumnLayout {
        id: stacked

        property string label: ""
        property string description: ""
        property bool separated: true
        default property alias control: stack.data

        spacing: 0

        ColumnLayout {
            id: stack

            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: stacked.label
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pointSize: Theme.regularFontSize
                wrapMode: Text.Wrap
            }

            Text {
                Layout.fillWidth: true
                visible: stacked.description !== ""
                text: stacked.description
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pointSize: Theme.smallerFontSize
                wrapMode: Text.Wrap
            }
        }

        VelmDivider {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: stacked.separated
        }
    }

    Repeater {
        id: settingsRepeater

        model: root.prefModel
        // One row's host: only the control of the row's type is built.
        delegate: Loader {
            id: host

            required property int index
            required property string type
            required property string fieldId
            required property string label
            required property string checkboxLabel
            required property string description
            required property string placeholder
            required property var value
            required property var dropdownModel
            required property var currentDropdownItem
            required property bool readOnly
            required property bool multiple
            required property bool canChooseFiles
            required property bool canChooseDirectories
            required property var lockedPaths
            // A long text too long for its dialog: its start and a note (see the dialog).
            required property var held
            readonly property bool separated: index < settingsRepeater.count - 1

            function write(value) {
                root.prefModel.setFieldValue(host.index, value);
            }

            Layout.fillWidth: true
            sourceComponent: {
                switch (host.type) {
                case "text": return textComp;
                case "longtext": return longTextComp;
                case "password": return passwordComp;
                case "checkbox": return switchComp;
                case "dropdown": return dropdownComp;
                case "filepicker":
                case "directorypicker": return filepickerComp;
                case "apppicker": return host.multiple ? appsComp : appComp;
                // Chosen once per row: a later change of the platform's answer adds or removes none.
                case "shortcut": return Platform.supports("globalShortcuts") ? shortcutComp : null;
                case "custom": return customComp;
                default: return null;
                }
            }

            Component {
                id: textComp

                SettingsRow {
                    label: host.label
                    description: host.description
                    controlWidth: root.fieldControlWidth
                    showSeparator: host.separated

                    FormTextInput {
                        width: parent.width
                        releaseFocusOnAccept: true
                        placeholder: host.placeholder
                        readOnly: host.readOnly
                        text: root._asText(host.value)
                        onTextEdited: {
                            if (text !== root._asText(host.value))
                                host.write(text);
                        }
                    }
                }
            }

            Component {
                id: passwordComp

                SettingsRow {
                    label: host.label
                    description: host.description
                    controlWidth: root.fieldControlWidth
                    showSeparator: host.separated

                    FormPasswordInput {
                        width: parent.width
                        releaseFocusOnAccept: true
                        placeholder: host.placeholder
                        readOnly: host.readOnly
                        text: root._asText(host.value)
                        onTextEdited: {
                            if (text !== root._asText(host.value))
                                host.write(text);
                        }
                    }
                }
            }

            Component {
                id: longTextComp

                SettingsRow {
                    label: host.label
                    description: host.description
                    controlWidth: root.fieldControlWidth
                    showSeparator: host.separated

                    VelmButton {
                        objectName: "editLongTextButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        implicitHeight: 28
                        variant: "ghost"
                        bordered: true
                        text: qsTr("Edit")
                        activeFocusOnTab: true
                        enabled: !host.readOnly
                        onClicked: dialog.openWith(root._asText(host.value), host.held)
                    }

                    LongTextPreferenceDialog {
                        id: dialog

                        objectName: "longTextDialog"
                        title: host.label
                        description: host.description
                        placeholder: host.placeholder
                        onSaved: text => host.write(text)
                    }
                }
            }

            Component {
                id: switchComp

                SettingsRow {
                    label: host.label !== "" ? host.label : host.checkboxLabel
                    description: host.description
                    controlWidth: root.fieldControlWidth
                    showSeparator: host.separated

                    SettingsToggle {
                        anchors.right: parent.right
                        checked: host.value === true
                        opacity: host.readOnly ? 0.5 : 1.0
                        onToggled: checked => {
                            if (!host.readOnly)
                                host.write(checked);
                        }
                    }
                }
            }

            Component {
                id: dropdownComp

                SettingsRow {
                    label: host.label
                    description: host.description
                    controlWidth: root.fieldControlWidth
                    showSeparator: host.separated

                    SearchableDropdown {
                        width: parent.width
                        model: host.dropdownModel
                        readOnly: host.readOnly
                        currentItem: host.currentDropdownItem
                        onActivated: item => host.write(item.id)
                    }
                }
            }

            Component {
                id: appComp

                SettingsRow {
                    label: host.label
                    description: host.description
                    controlWidth: root.fieldControlWidth
                    showSeparator: host.separated

                    SearchableDropdown {
                        width: parent.width
                        model: host.dropdownModel
                        readOnly: host.readOnly
                        currentItem: host.currentDropdownItem
                        placeholder: qsTr("Select an app…")
                        onActivated: item => host.write(item.id)
                    }
                }
            }

            Component {
                id: filepickerComp

                StackedRow {
                    label: host.label
                    description: host.description
                    separated: host.separated

                    FormFilePicker {
                        Layout.fillWidth: true
                        Layout.topMargin: 2
                        multiple: host.multiple
                        canChooseFiles: host.canChooseFiles
                        canChooseDirectories: host.canChooseDirectories
                        readOnly: host.readOnly
                        lockedPaths: host.lockedPaths ?? []
                        selectedPaths: root._asPaths(host.value)
                        onPathsChanged: paths => host.write(host.multiple ? paths : (paths.length > 0 ? paths[0] : ""))
                    }
                }
            }

            Component {
                id: appsComp

                StackedRow {
                    label: host.label
                    description: host.description
                    separated: host.separated

                    FormAppSelector {
                        Layout.fillWidth: true
                        Layout.topMargin: 2
                        model: host.value ?? []
                        appsModel: host.dropdownModel
                        readOnly: host.readOnly
                        placeholder: qsTr("Add app…")
                        onChanged: apps => host.write(apps)
                    }
                }
            }

            Component {
                id: shortcutComp

                SettingsRow {
                    label: host.label
                    description: host.description
                    controlWidth: root.fieldControlWidth
                    showSeparator: host.separated

                    ShortcutField {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        bordered: false
                        shortcut: root._asText(host.value)
                        onAccepted: shortcut => host.write(shortcut)
                        onCleared: host.write("")
                    }
                }
            }

            Component {
                id: customComp

                SettingsSubpageRow {
                    label: host.label
                    description: host.description
                    controlWidth: root.fieldControlWidth
                    showSeparator: host.separated
                    subpage: host.fieldId
                }
            }
        }
    }
}
