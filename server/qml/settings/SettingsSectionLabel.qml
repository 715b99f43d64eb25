import QtQuick
import QtQuick.Layouts
import Orvanta

// The muted heading above a settings card.
Text {
    Layout.fillWidth: true
    color: Theme.textMuted
    font.pointSize: Theme.smallerFontSize
    font.weight: Font.DemiBold
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
}
