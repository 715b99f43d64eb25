pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// Creates, edits or duplicates a snippet. Every value is the host's: the view shows it and writes
// each edit straight back; checking, saving and closing happen when the host's "Submit" runs.
// The keyword takes typing only while the keyboard watcher that expands it runs. A stored text
// too long for its field is shown from its start, read-only, with the host's note, and is
// written back never; a key or a paste that would make a field's text that long is refused, and
// the field says so under it.
Item {
    id: root
    objectName: "snippetFormView"

    required property SnippetFormViewHost host
    readonly property alias formView: form
    readonly property alias titleInput: titleInput
    readonly property alias contentArea: contentArea
    readonly property alias keywordInput: keywordInput
    readonly property alias voicePhraseInput: voicePhraseInput
    readonly property alias expandField: expandField
    readonly property alias expandBox: expandBox
    readonly property alias appsField: appsField
    readonly property string _docsUrl: "https://docs.orvanta.app/snippets"
    readonly property bool _hasKeyword: !!root.host && root.host.serverRunning && root.host.keyword !== ""
    readonly property var _held: root.host?.heldTexts ?? ({})
    readonly property int _editBound: root.host?.editBound ?? TextDocumentEdit.editBound

    Component.onCompleted: Qt.callLater(form.focusFirst)

    FormView {
        id: form
        anchors.fill: parent

        // A write that failed: what was typed stays here, and the store writes it once it can.
        Text {
            objectName: "saveErrorText"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.host?.saveError ?? ""
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }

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
                    id: titleField
                    objectName: "titleField"
                    stacked: true
                    label: qsTr("Title")
                    error: root.host?.nameError ?? ""
                    info: root._held.name?.note ?? ""
                    focusTarget: titleInput

                    FormTextInput {
                        id: titleInput
                        text: root._held.name?.shown ?? root.host?.name ?? ""
                        placeholder: qsTr("Euro symbol")
                        readOnly: !!root._held.name
                        hasError: root.host?.nameError !== ""
                        onTextEdited: if (!root._held.name) root.host.name = text
                        editBound: root._editBound
                    }
                }

                FormField {
                    id: contentField
                    objectName: "contentField"
                    stacked: true
                    label: qsTr("Content")
                    error: root.host?.contentError ?? ""
                    info: root._held.content?.note
                          ?? qsTr("You can use {dynamic placeholders} to make the content dynamic: <a href=\"%1\">learn more</a>.").arg(root._docsUrl)
                    focusTarget: contentArea

                    FormTextArea {
                        id: contentArea

                        // Fills what the form leaves below Title; at least 5 lines, then the form scrolls.
                        readonly property int rows: Math.max(5, Math.floor((form.usableHeight - 2 * form.padding
                                                                            - titleField.height - leftColumn.spacing
                                                                            - contentField.stackedChromeHeight
                                                                            - 2 * contentArea._verticalPadding) / contentArea._lineHeight))

                        minRows: rows
                        maxRows: rows
                        text: root._held.content?.shown ?? root.host?.content ?? ""
                        readOnly: !!root._held.content
                        placeholder: "€"
                        completions: root.host?.contentCompletions ?? []
                        highlighter: PlaceholderHighlight {}
                        hasError: root.host?.contentError !== ""
                        onTextEdited: if (!root._held.content) root.host.content = text
                        editBound: root._editBound
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                Layout.alignment: Qt.AlignTop
                spacing: 12

                FormField {
                    objectName: "keywordField"
                    stacked: true
                    label: qsTr("Keyword")
                    error: root.host?.keywordError ?? ""
                    info: root._held.keyword ? root._held.keyword.note : root.host?.serverRunning
                          ? qsTr("Typing this keyword anywhere will result in it being replaced by the content of the snippet.")
                          : qsTr("The snippet server is not running. Keyword expansion is unavailable. <a href=\"%1\">Learn more</a>.").arg(root._docsUrl)
                    focusTarget: keywordInput

                    FormTextInput {
                        id: keywordInput
                        text: root._held.keyword?.shown ?? root.host?.keyword ?? ""
                        placeholder: ":!euro"
                        readOnly: !root.host?.serverRunning || !!root._held.keyword
                        hasError: root.host?.keywordError !== ""
                        onTextEdited: if (!root._held.keyword) root.host.keyword = text
                        editBound: root._editBound
                    }
                }

                FormField {
                    id: expandField
                    objectName: "expandField"
                    stacked: true
                    visible: root._hasKeyword
                    info: qsTr("If a keyword is typed, it will only be expanded after space or punctuation.")
                    focusTarget: expandBox

                    FormCheckbox {
                        id: expandBox
                        label: qsTr("Expand as word")
                        checked: root.host?.expandAsWord ?? false
                        onToggled: {
                            root.host.expandAsWord = checked;
                            checked = Qt.binding(() => root.host?.expandAsWord ?? false);
                        }
                    }
                }

                FormField {
                    objectName: "voicePhraseField"
                    stacked: true
                    label: qsTr("Voice phrase")
                    error: root.host?.voicePhraseError ?? ""
                    info: root._held.voicePhrase?.note ?? qsTr("Dictating exactly this phrase inserts the snippet instead.")
                    focusTarget: voicePhraseInput

                    FormTextInput {
                        id: voicePhraseInput
                        text: root._held.voicePhrase?.shown ?? root.host?.voicePhrase ?? ""
                        readOnly: !!root._held.voicePhrase
                        placeholder: qsTr("euro symbol")
                        leadingIcon: Img.icon(BuiltinIcon.Microphone).withFillColor(Theme.textMuted)
                        hasError: root.host?.voicePhraseError !== ""
                        onTextEdited: if (!root._held.voicePhrase) root.host.voicePhrase = text
                        editBound: root._editBound
                    }
                }

                FormField {
                    id: appsField
                    objectName: "appsField"
                    stacked: true
                    visible: root._hasKeyword || root.host?.voicePhrase !== ""
                    label: qsTr("Applications")
                    info: qsTr("Restrict the keyword and voice phrase to specific applications. By default, they work everywhere.")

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
            }
        }
    }
}
