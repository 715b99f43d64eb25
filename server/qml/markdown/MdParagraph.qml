import QtQuick
import Orvanta

// A markdown paragraph: its rich text at the base size, without padding; the document layout
// spaces it from its neighbours.
DocumentText {
    id: root

    property var blockData: ({})
    property string fontFamily: ""

    width: parent ? parent.width : 0
    textFormat: TextEdit.RichText
    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
    color: Theme.foreground
    text: root.blockData?.html ?? ""
    font.family: root.fontFamily !== "" ? root.fontFamily : Theme.fontFamily
}
