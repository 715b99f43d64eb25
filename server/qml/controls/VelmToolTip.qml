pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The tool tip: the popover's look, half a second's delay, and a wish to sit centred above the
// item it explains where it is a popup window of its own.
ToolTip {
    id: root

    // The room of the window it shows in: a tip wider than that wraps its text inside it, where
    // it ran past the window's edge and was cut.
    readonly property real _room: parent && parent.Window.window
                                  ? parent.Window.window.width - leftMargin - rightMargin : Infinity

    // Closed once its window hides or its view leaves.
    readonly property PopupSightRule _sightRule: PopupSightRule { popup: root }

    delay: 500
    popupType: Platform.preferItemPopup("tooltip") ? Popup.Item : Popup.Window
    PopupPositioner.alignment: Qt.AlignHCenter | Qt.AlignTop
    width: Math.min(implicitWidth, Math.max(0, _room))
    x: parent ? (parent.width - width) / 2 : 0

    contentItem: Text {
        text: root.text
        // Tool tips show titles and names from data; never read them as markup.
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.foreground
        font.pointSize: Theme.smallerFontSize
    }

    background: PopoverBackground {
        popup: root
        surfaceComponent: material.style.backgroundComponent

        PopupMaterial {
            id: material
        }
    }
}
