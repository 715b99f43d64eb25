pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// Asks for the required preferences of an extension command before it may start: a welcome header
// and one field per missing preference. Every change goes to the host's form model at once; the
// host's "Save preferences" checks, stores and starts the command again.
Item {
    id: root
    objectName: "missingPreferenceView"

    required property MissingPreferenceViewHost host
    readonly property alias formView: form
    readonly property alias rows: rows
    readonly property alias header: header

    function _text(value) {
        return value === null || value === undefined ? "" : String(value);
    }

    function _paths(value) {
        if (Array.isArray(value))
            return value;
        if (value !== null && value !== undefined && typeof value === "object" && value.length !== undefined)
            return Array.from(value);
        return typeof value === "string" && value !== "" ? [value] : [];
    }

    FormView {
        id: form
        anchors.fill: parent

        ColumnLayout {
            id: header
            objectName: "welcomeHeader"
            Layout.fillWidth: true
            Layout.minimumWidth: 300
            Layout.maximumWidth: 500
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 20
            spacing: 8

            VelmImage {
                objectName: "commandIcon"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                Layout.alignment: Qt.AlignHCenter
                source: root.host?.commandIconSource ?? ""
            }

            Text {
                objectName: "welcomeTitle"
                Layout.fillWidth: true
                text: qsTr("Welcome to %1").arg(root.host?.commandName ?? "")
                textFormat: Text.PlainText
                color: Theme.foreground
                font.pointSize: Theme.regularFontSize
                font.weight: 600
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "welcomeText"
                Layout.fillWidth: true
                text: qsTr("Before you can use this command, you need to fill in the required preference fields below.")
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pointSize: Theme.regularFontSize
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }

        Repeater {
            id: rows
            model: root.host?.prefModel ?? null

            delegate: Loader {
                id: fieldHost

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

                function componentFor(type) {
                    switch (type) {
                    case "text": return textRow;
                    case "password": return passwordRow;
                    case "checkbox": return checkboxRow;
                    case "dropdown": return dropdownRow;
                    case "apppicker": return multiple ? appListRow : appRow;
                    case "filepicker":
                    case "directorypicker": return fileRow;
                    default: return null;
                    }
                }

                function write(value) {
                    root.host.prefModel.setFieldValue(fieldHost.index, value);
                }

                Layout.fillWidth: true
                Layout.preferredHeight: item ? item.implicitHeight : 0
                sourceComponent: componentFor(type)

                onLoaded: {
                    if (fieldHost.index === 0)
                        Qt.callLater(form.focusFirst);
                }

                Component {
                    id: textRow

                    FormField {
                        label: fieldHost.label
                        info: fieldHost.description
                        focusTarget: input

                        FormTextInput {
                            id: input
                            text: root._text(fieldHost.value)
                            placeholder: fieldHost.placeholder
                            onTextEdited: fieldHost.write(text)
                        }
                    }
                }

                Component {
                    id: passwordRow

                    FormField {
                        label: fieldHost.label
                        info: fieldHost.description
                        focusTarget: input

                        FormPasswordInput {
                            id: input
                            text: root._text(fieldHost.value)
                            placeholder: fieldHost.placeholder
                            onTextEdited: fieldHost.write(text)
                        }
                    }
                }

                Component {
                    id: checkboxRow

                    FormField {
                        label: fieldHost.label
                        focusTarget: input

                        FormCheckbox {
                            id: input
                            checked: fieldHost.value === true
                            label: fieldHost.checkboxLabel
                            onToggled: {
                                fieldHost.write(checked);
                                checked = Qt.binding(() => fieldHost.value === true);
                            }
                        }
                    }
                }

                Component {
                    id: dropdownRow

                    FormField {
                        label: fieldHost.label
                        info: fieldHost.description
                        focusTarget: input

                        SearchableDropdown {
                            id: input
                            model: fieldHost.dropdownModel
                            currentItem: fieldHost.currentDropdownItem ?? null
                            onActivated: item => fieldHost.write(item.id)
                        }
                    }
                }

                Component {
                    id: appRow

                    FormField {
                        label: fieldHost.label
                        info: fieldHost.description
                        focusTarget: input

                        SearchableDropdown {
                            id: input
                            model: fieldHost.dropdownModel
                            currentItem: fieldHost.currentDropdownItem ?? null
                            placeholder: qsTr("Select an app\u2026")
                            onActivated: item => fieldHost.write(item.id)
                        }
                    }
                }

                Component {
                    id: appListRow

                    FormField {
                        label: fieldHost.label
                        info: fieldHost.description
                        topAlignLabel: true

                        FormAppSelector {
                            id: input
                            model: root._paths(fieldHost.value)
                            appsModel: fieldHost.dropdownModel
                            placeholder: qsTr("Add app\u2026")
                            onChanged: apps => {
                                fieldHost.write(apps);
                                input.model = Qt.binding(() => root._paths(fieldHost.value));
                            }
                        }
                    }
                }

                Component {
                    id: fileRow

                    FormField {
                        label: fieldHost.label
                        info: fieldHost.description
                        topAlignLabel: fieldHost.multiple
                        focusTarget: input

                        FormFilePicker {
                            id: input
                            multiple: fieldHost.multiple
                            canChooseFiles: fieldHost.canChooseFiles
                            canChooseDirectories: fieldHost.canChooseDirectories
                            selectedPaths: root._paths(fieldHost.value)
                            onPathsChanged: paths => {
                                const list = Array.from(paths);
                                fieldHost.write(fieldHost.multiple ? list : (list.length > 0 ? String(list[0]) : ""));
                            }
                        }
                    }
                }
            }
        }
    }
}
