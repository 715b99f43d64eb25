import QtQuick
import Orvanta

// A markdown callout (note, tip, important, warning, caution): a tinted panel with an icon and
// a label in the callout's colour over its paragraphs. The header is not part of the text:
// selecting, copying and finding see the paragraphs only. Unknown types draw as a note. The
// pieces of a callout too long to lay out at once make one panel: the header and the rounded
// top on the first, the rounded bottom on the last.
Rectangle {
    id: root

    property var blockData: ({})
    property string fontFamily: ""
    property real fontSize: Theme.regularFontSize
    property real lineHeight: 1.0
    readonly property string calloutType: root.blockData?.calloutType ?? "note"
    readonly property var paragraphs: root.blockData?.paragraphs ?? []
    readonly property color _alertColor: {
        switch (calloutType) {
        case "caution": return Theme.toastDanger;
        case "warning": return Theme.toastWarning;
        case "important": return Theme.toastWarning;
        case "tip": return Theme.toastSuccess;
        default: return Theme.toastInfo;
        }
    }
    readonly property string _label: {
        switch (calloutType) {
        case "caution": return qsTr("Caution");
        case "warning": return qsTr("Warning");
        case "important": return qsTr("Important");
        case "tip": return qsTr("Tip");
        default: return qsTr("Note");
        }
    }
    readonly property var _iconSource: {
        switch (calloutType) {
        case "caution":
        case "warning":
            return Img.icon(BuiltinIcon.Warning).withFillColor(_alertColor);
        case "important":
            return Img.icon(BuiltinIcon.Important01).withFillColor(_alertColor);
        case "tip":
            return Img.icon(BuiltinIcon.LightBulb).withFillColor(_alertColor);
        default:
            return Img.icon(BuiltinIcon.Info01).withFillColor(_alertColor);
        }
    }
    readonly property alias label: label
    readonly property bool _joined: root.blockData?.joinsPrevious ?? false
    readonly property bool _continued: root.blockData?.continued ?? false

    width: parent ? parent.width : 0
    implicitHeight: content.height + content.y + (_continued ? 0 : 8)
    // The tint replaces the role's own alpha.
    color: Config.withAlpha(_alertColor, 0.15)
    radius: 6
    topLeftRadius: _joined ? 0 : radius
    topRightRadius: _joined ? 0 : radius
    bottomLeftRadius: _continued ? 0 : radius
    bottomRightRadius: _continued ? 0 : radius

    // Positioned rather than laid out, so the height follows the wrapped texts at once.
    Column {
        id: content

        x: 8
        y: root._joined ? 0 : 8
        width: Math.max(0, root.width - 16)
        spacing: 4

        Row {
            id: header

            visible: !root._joined
            spacing: 6

            VelmImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                source: root._iconSource
            }

            Text {
                id: label

                text: root._label
                textFormat: Text.PlainText
                color: root._alertColor
                font.bold: true
                font.pointSize: root.fontSize
                font.family: root.fontFamily !== "" ? root.fontFamily : Qt.application.font.family
            }
        }

        Repeater {
            model: root.paragraphs

            delegate: DocumentText {
                required property var modelData
                required property int index

                // Under the label: the icon's 16 and the header's spacing of 6.
                x: 22
                width: Math.max(0, content.width - 22)
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.Wrap
                color: Theme.foreground
                fontSize: root.fontSize
                lineHeight: root.lineHeight
                font.family: root.fontFamily !== "" ? root.fontFamily : Theme.fontFamily
                text: modelData ?? ""
                selectionPart: index
            }
        }
    }
}
