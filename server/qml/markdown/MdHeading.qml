import QtQuick
import Orvanta

// A markdown heading: its rich text, bold, sized from the base size by level (levels past 5
// draw as 5), with more room above and below the two top levels. The pieces of a heading too
// long to lay out at once keep that room only above the first and below the last.
DocumentText {
    id: root

    property var blockData: ({})
    property string fontFamily: ""
    property bool first: false
    readonly property var scaleFactors: [2.0, 1.6, 1.3, 1.16, 1.0]
    readonly property int level: Math.min(5, Math.max(1, Math.floor(Number(root.blockData?.level ?? 1)) || 1))

    width: parent ? parent.width : 0
    textFormat: TextEdit.RichText
    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
    color: Theme.foreground
    text: root.blockData?.html ?? ""
    font.family: root.fontFamily !== "" ? root.fontFamily : Theme.fontFamily
    font.pointSize: root.fontSize * root.scaleFactors[root.level - 1]
    font.bold: true
    topPadding: root.first || root.blockData?.joinsPrevious ? 0 : root.level <= 2 ? 12 : 8
    bottomPadding: root.blockData?.continued ? 0 : root.level <= 2 ? 8 : 4
}
