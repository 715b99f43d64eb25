import QtQuick
import Orvanta

// Sets the alias of a root search item: extra words it is found under. The host stores it.
Item {
    id: root
    objectName: "aliasFormView"

    required property AliasFormViewHost host
    readonly property alias formView: form
    readonly property alias aliasInput: aliasInput

    Component.onCompleted: Qt.callLater(form.focusFirst)

    FormView {
        id: form
        anchors.fill: parent

        FormField {
            objectName: "aliasField"
            label: qsTr("Alias")
            error: root.host?.aliasError ?? ""
            info: qsTr("Additional words to index this item against")
            focusTarget: aliasInput

            FormTextInput {
                id: aliasInput
                text: root.host?.alias ?? ""
                hasError: root.host?.aliasError !== ""
                onTextEdited: root.host.alias = text
            }
        }
    }
}
