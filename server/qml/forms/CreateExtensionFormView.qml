pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// Describes a new extension project before it is written from a template. Every value and error
// is the host's; its "Create extension" action checks and writes the project.
Item {
    id: root
    objectName: "createExtensionFormView"

    required property CreateExtensionViewHost host
    readonly property alias formView: form
    readonly property alias authorInput: authorInput
    readonly property alias titleInput: titleInput
    readonly property alias descriptionArea: descriptionArea
    readonly property alias locationPicker: locationPicker
    readonly property alias commandTitleInput: commandTitleInput
    readonly property alias commandDescriptionArea: commandDescriptionArea
    readonly property alias templateDropdown: templateDropdown

    Component.onCompleted: Qt.callLater(form.focusFirst)

    FormView {
        id: form
        anchors.fill: parent

        FormField {
            objectName: "authorField"
            label: qsTr("Author")
            error: root.host?.authorError ?? ""
            info: qsTr("If you plan on submitting your extension to the <a href=\"orvanta://launch/core/store\">Orvanta store</a>, this must exactly match your GitHub handle. Otherwise, you can set it to anything.")
            focusTarget: authorInput

            FormTextInput {
                id: authorInput
                text: root.host?.author ?? ""
                placeholder: qsTr("Username")
                hasError: root.host?.authorError !== ""
                onTextEdited: root.host.author = text
            }
        }

        FormSeparator {}

        FormField {
            objectName: "titleField"
            label: qsTr("Extension Title")
            error: root.host?.titleError ?? ""
            focusTarget: titleInput

            FormTextInput {
                id: titleInput
                text: root.host?.title ?? ""
                placeholder: qsTr("My Extension")
                hasError: root.host?.titleError !== ""
                onTextEdited: root.host.title = text
            }
        }

        FormField {
            objectName: "descriptionField"
            label: qsTr("Description")
            error: root.host?.descriptionError ?? ""
            topAlignLabel: true
            focusTarget: descriptionArea

            FormTextArea {
                id: descriptionArea
                text: root.host?.description ?? ""
                placeholder: qsTr("An extension that does super cool things")
                hasError: root.host?.descriptionError !== ""
                onTextEdited: root.host.description = text
            }
        }

        FormField {
            objectName: "locationField"
            label: qsTr("Location")
            error: root.host?.locationError ?? ""
            focusTarget: locationPicker

            FormFilePicker {
                id: locationPicker
                canChooseFiles: false
                canChooseDirectories: true
                selectedPaths: root.host && root.host.location !== "" ? [root.host.location] : []
                hasError: root.host?.locationError !== ""
                onPathsChanged: paths => root.host.location = paths.length > 0 ? String(paths[0]) : ""
            }
        }

        FormSeparator {}

        FormField {
            objectName: "commandTitleField"
            label: qsTr("Command Title")
            error: root.host?.commandTitleError ?? ""
            focusTarget: commandTitleInput

            FormTextInput {
                id: commandTitleInput
                text: root.host?.commandTitle ?? ""
                placeholder: qsTr("My Wonderful Command")
                hasError: root.host?.commandTitleError !== ""
                onTextEdited: root.host.commandTitle = text
            }
        }

        FormField {
            objectName: "commandDescriptionField"
            label: qsTr("Description")
            error: root.host?.commandDescriptionError ?? ""
            topAlignLabel: true
            focusTarget: commandDescriptionArea

            FormTextArea {
                id: commandDescriptionArea
                text: root.host?.commandDescription ?? ""
                placeholder: qsTr("My command does this, and that...")
                hasError: root.host?.commandDescriptionError !== ""
                onTextEdited: root.host.commandDescription = text
            }
        }

        FormField {
            objectName: "templateField"
            label: qsTr("Template")
            focusTarget: templateDropdown

            SearchableDropdown {
                id: templateDropdown
                model: root.host?.templateModel ?? null
                currentItem: root.host?.selectedTemplate ?? null
                onActivated: item => root.host.selectTemplate(item)
            }
        }
    }
}
