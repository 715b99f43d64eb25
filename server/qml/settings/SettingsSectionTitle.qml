import QtQuick
import Orvanta

// The small capitalised title inside a provider's settings.
Text {
    color: Theme.foreground
    font.pointSize: Theme.smallerFontSize
    font.bold: true
    font.capitalization: Font.AllUppercase
    opacity: 0.6
    textFormat: Text.PlainText
}
