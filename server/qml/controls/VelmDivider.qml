import QtQuick
import Orvanta

// A one-pixel line in the theme's divider colour, faded with the window's opacity. The long
// side has no preferred length (-1): anchors, a size or a layout's fill stretch it.
SourceBlendRect {
    property bool vertical: false

    color: Config.withAlpha(Theme.divider, Config.windowOpacity)
    implicitWidth: vertical ? 1 : -1
    implicitHeight: vertical ? -1 : 1
}
