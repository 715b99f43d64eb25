pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// Creates, edits or duplicates a saved link. Every value is the host's; leaving the URL input
// tells the host, which then picks the link's default application and icon. A stored name or link
// too long for its field is shown from its start, read-only, with the host's note.
Item {
    id: root
    objectName: "shortcutFormView"

    required property ShortcutFormViewHost host
    readonly property alias formView: form
    readonly property alias nameInput: nameInput
    readonly property alias linkInput: linkInput
    readonly property alias appDropdown: appDropdown
    readonly property alias iconDropdown: iconDropdown
    readonly property var _held: root.host?.heldTexts ?? ({})

    Component.onCompleted: Qt.callLater(form.focusFirst)

    FormView {
        id: form
        anchors.fill: parent

        FormField {
            objectName: "nameField"
            label: qsTr("Name")
            info: root._held.name?.note ?? ""
            focusTarget: nameInput

            FormTextInput {
                id: nameInput
                editBound: root.host?.editBound ?? TextDocumentEdit.editBound
                text: root._held.name?.shown ?? root.host?.name ?? ""
                readOnly: !!root._held.name
                placeholder: qsTr("Shortcut Name")
                onTextEdited: if (!root._held.name) root.host.name = text
            }
        }

        FormField {
            objectName: "linkField"
            label: "URL"
            error: root.host?.linkError ?? ""
            info: root._held.link?.note
                  ?? qsTr("The URL that will be opened by the specified app. You can make it dynamic by using placeholders such as {argument}.")
            focusTarget: linkInput

            FormTextInput {
                id: linkInput
                editBound: root.host?.editBound ?? TextDocumentEdit.editBound
                text: root._held.link?.shown ?? root.host?.link ?? ""
                readOnly: !!root._held.link
                placeholder: "https://www.google.com/search?q={argument}"
                completions: root.host?.linkCompletions ?? []
                highlighter: PlaceholderHighlight {}
                hasError: root.host?.linkError !== ""
                onTextEdited: if (!root._held.link) root.host.link = text
                onEditingChanged: {
                    // The form may go while the input still has the focus.
                    if (!editing && root.host)
                        root.host.handleLinkBlurred();
                }
            }
        }

        FormSeparator {}

        FormField {
            objectName: "appField"
            label: qsTr("Open with")
            error: root.host?.appError ?? ""
            focusTarget: appDropdown

            SearchableDropdown {
                id: appDropdown
                model: root.host?.appSelectorModel.model ?? null
                currentItem: root.host?.selectedApp ?? null
                hasError: root.host?.appError !== ""
                onActivated: item => root.host.selectApp(item)
            }
        }

        FormField {
            objectName: "iconField"
            label: qsTr("Icon")
            error: root.host?.iconError ?? ""
            focusTarget: iconDropdown

            SearchableDropdown {
                id: iconDropdown
                model: root.host?.iconModel ?? null
                currentItem: root.host?.selectedIcon ?? null
                hasError: root.host?.iconError !== ""
                onActivated: item => root.host.selectIcon(item)
            }
        }
    }
}
