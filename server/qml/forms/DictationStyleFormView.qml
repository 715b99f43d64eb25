pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// Creates or edits a dictation style: its name, how the model rewrites the text, the model, the
// applications it applies in and whether it is the default. Every value is the host's; checking
// and saving happen when the host's action runs. A stored name or instructions too long for its
// field is shown from its start, read-only, with the host's note.
Item {
    id: root
    objectName: "dictationStyleFormView"

    required property DictationStyleFormViewHost host
    readonly property alias formView: form
    readonly property alias nameInput: nameInput
    readonly property alias instructionsArea: instructionsArea
    readonly property alias modelDropdown: modelDropdown
    readonly property alias defaultBox: defaultBox
    readonly property var _held: root.host?.heldTexts ?? ({})

    Component.onCompleted: Qt.callLater(form.focusFirst)

    FormView {
        id: form
        anchors.fill: parent

        RowLayout {
            Layout.fillWidth: true
            spacing: 20

            ColumnLayout {
                id: leftColumn
                Layout.fillWidth: true
                Layout.preferredWidth: 3
                Layout.alignment: Qt.AlignTop
                spacing: 12

                FormField {
                    id: nameField
                    objectName: "nameField"
                    stacked: true
                    label: qsTr("Name")
                    error: root.host?.nameError ?? ""
                    info: root._held.name?.note ?? ""
                    focusTarget: nameInput

                    FormTextInput {
                        id: nameInput
                        editBound: root.host?.editBound ?? TextDocumentEdit.editBound
                        text: root._held.name?.shown ?? root.host?.name ?? ""
                        readOnly: !!root._held.name
                        placeholder: qsTr("Clean up")
                        hasError: root.host?.nameError !== ""
                        onTextEdited: if (!root._held.name) root.host.name = text
                    }
                }

                FormField {
                    id: instructionsField
                    objectName: "instructionsField"
                    stacked: true
                    label: qsTr("Instructions")
                    error: root.host?.instructionsError ?? ""
                    info: root._held.instructions?.note ?? ""
                    focusTarget: instructionsArea

                    FormTextArea {
                        id: instructionsArea
                        editBound: root.host?.editBound ?? TextDocumentEdit.editBound

                        // Fills what the form leaves below Name; at least 5 lines, then the form scrolls.
                        readonly property int rows: Math.max(5, Math.floor((form.usableHeight - 2 * form.padding
                                                                            - nameField.height - leftColumn.spacing
                                                                            - instructionsField.stackedChromeHeight
                                                                            - 2 * instructionsArea._verticalPadding) / instructionsArea._lineHeight))

                        minRows: rows
                        maxRows: rows
                        text: root._held.instructions?.shown ?? root.host?.instructions ?? ""
                        readOnly: !!root._held.instructions
                        placeholder: qsTr("Fix grammar and remove filler words. Keep my wording.")
                        hasError: root.host?.instructionsError !== ""
                        onTextEdited: if (!root._held.instructions) root.host.instructions = text
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                Layout.alignment: Qt.AlignTop
                spacing: 12

                FormField {
                    objectName: "modelField"
                    stacked: true
                    label: qsTr("Model")
                    error: root.host?.modelError ?? ""
                    focusTarget: modelDropdown

                    SearchableDropdown {
                        id: modelDropdown
                        items: root.host?.modelItems ?? []
                        currentItem: root.host?.currentModel ?? null
                        hasError: root.host?.modelError !== ""
                        onActivated: item => root.host.selectModel(item)
                    }
                }

                FormField {
                    objectName: "appsField"
                    stacked: true
                    label: qsTr("Applications")
                    error: root.host?.appsError ?? ""
                    info: qsTr("Used when you finish dictating in one of these apps.")

                    FormAppSelector {
                        id: appSelector
                        model: root.host?.apps ?? []
                        appsModel: root.host?.appSelectorModel.model ?? null
                        placeholder: qsTr("+ Add app\u2026")
                        emptyText: ""
                        onChanged: apps => {
                            root.host.apps = apps;
                            appSelector.model = Qt.binding(() => root.host?.apps ?? []);
                        }
                    }
                }

                FormField {
                    objectName: "defaultField"
                    stacked: true
                    info: qsTr("Used in apps that have no style of their own.")
                    focusTarget: defaultBox

                    FormCheckbox {
                        id: defaultBox
                        label: qsTr("Use as default")
                        checked: root.host?.useAsDefault ?? false
                        onToggled: {
                            root.host.useAsDefault = checked;
                            checked = Qt.binding(() => root.host?.useAsDefault ?? false);
                        }
                    }
                }
            }
        }
    }
}
