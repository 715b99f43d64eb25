import QtQuick
import Orvanta

// A markdown HTML block: what the model made of it, shown as one rich-text paragraph.
DocumentText {
    id: root

    property var blockData: ({})
    property string fontFamily: ""

    width: parent ? parent.width : 0
    textFormat: TextEdit.RichText
    wrapMode: TextEdit.Wrap
    color: Theme.foreground
    text: root.blockData?.html ?? ""
    font.family: root.fontFamily !== "" ? root.fontFamily : Theme.fontFamily
}
