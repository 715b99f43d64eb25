import QtQuick
import Orvanta

// The outline of a control that draws none of its own while it has the keyboard focus: one
// pixel of the focused input border, `outset` outside its parent's edges (inside when negative),
// following the parent's corner radius.
Rectangle {
    property real outset: 0

    anchors.fill: parent
    anchors.margins: -outset
    radius: Math.max(0, (parent && parent.radius !== undefined ? parent.radius : 4) + outset)
    color: "transparent"
    border.width: 1
    border.color: Config.withAlpha(Theme.inputBorderFocus, Config.surfaceOpacity)
    visible: parent !== null && parent.activeFocus
}
