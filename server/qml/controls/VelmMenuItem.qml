import QtQuick
import QtQuick.Controls
import Orvanta

// One entry of a VelmMenu, optionally checkable; its text is plain text.
MenuItem {
    id: root

    implicitHeight: 30
    leftPadding: 10
    rightPadding: checkable ? 10 + 16 + 8 : 10

    indicator: VelmImage {
        x: root.width - root.rightPadding + 8
        y: (root.height - height) / 2
        width: 16
        height: 16
        visible: root.checkable && root.checked
        source: Img.icon(BuiltinIcon.Checkmark).withFillColor(root.highlighted ? Theme.listItemSelectionFg
                                                                               : Theme.foreground)
    }

    arrow: null

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.fontFamily
        font.pointSize: Theme.regularFontSize
        color: !root.enabled ? Theme.textMuted : root.highlighted ? Theme.listItemSelectionFg : Theme.foreground
    }

    background: PopupItemBackground {
        radius: 6
        selected: root.highlighted && root.enabled
    }
}
