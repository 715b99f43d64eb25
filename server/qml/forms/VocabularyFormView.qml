import QtQuick
import Orvanta

// Adds a word to the dictation vocabulary or edits one, with an optional hint for the rewrite
// styles. The host checks and stores it.
Item {
    id: root
    objectName: "vocabularyFormView"

    required property VocabularyFormViewHost host
    readonly property alias formView: form
    readonly property alias wordInput: wordInput
    readonly property alias hintArea: hintArea

    Component.onCompleted: Qt.callLater(form.focusFirst)

    FormView {
        id: form
        anchors.fill: parent

        FormField {
            objectName: "wordField"
            label: qsTr("Word")
            error: root.host?.wordError ?? ""
            info: qsTr("A name, term or acronym you dictate often and want transcribed exactly this way.")
            focusTarget: wordInput

            FormTextInput {
                id: wordInput
                text: root.host?.word ?? ""
                placeholder: qsTr("Orvanta")
                hasError: root.host?.wordError !== ""
                onTextEdited: root.host.word = text
            }
        }

        FormField {
            objectName: "hintField"
            label: qsTr("Hint")
            error: root.host?.hintError ?? ""
            info: qsTr("Optional. Helps rewrite styles understand this word, such as who a name refers to. Not used for transcription.")
            topAlignLabel: true
            focusTarget: hintArea

            FormTextArea {
                id: hintArea
                minRows: 3
                maxRows: 3
                text: root.host?.hint ?? ""
                placeholder: qsTr("A launcher app, often misheard as \"Orvana\"")
                hasError: root.host?.hintError !== ""
                onTextEdited: root.host.hint = text
            }
        }
    }
}
