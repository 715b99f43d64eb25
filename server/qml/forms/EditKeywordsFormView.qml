import QtQuick
import Orvanta

// Edits the extra search keywords of one item as free text. The host's action stores them.
Item {
    id: root
    objectName: "editKeywordsFormView"

    required property EditKeywordsViewHost host
    readonly property alias formView: form
    readonly property alias keywordsArea: keywordsArea

    // Focused with everything selected, so typing replaces the current keywords.
    function _focusAndSelect() {
        form.focusFirst();
        keywordsArea.selectAll();
    }

    Component.onCompleted: Qt.callLater(root._focusAndSelect)

    FormView {
        id: form
        anchors.fill: parent

        FormField {
            objectName: "keywordsField"
            label: qsTr("Keywords")
            info: root.host?.infoText ?? ""
            topAlignLabel: true
            focusTarget: keywordsArea

            FormTextArea {
                id: keywordsArea
                text: root.host?.keywords ?? ""
                onTextEdited: root.host.keywords = text
            }
        }
    }
}
