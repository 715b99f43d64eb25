pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The highlight behind one row of a popup list. In a native popup window the row's pixels
// replace the window's, so an idle row there carries the popover colour; in-scene it is clear.
Loader {
    id: root

    property bool selected: false
    property bool hovered: false
    property bool nativeWindow: false
    property real radius: 0
    property PopupMaterialStyle style: null
    readonly property color selectedText: nativeWindow && style ? style.selectedText : Theme.listItemSelectionFg
    readonly property real backgroundOpacity: nativeWindow ? Config.popupOpacity : 0

    readonly property bool _styled: nativeWindow && style !== null && style.itemBackgroundComponent !== null

    sourceComponent: _styled ? style.itemBackgroundComponent : defaultBackground

    Component {
        id: defaultBackground
        SourceBlendRect {
            radius: root.radius
            backgroundColor: Config.withAlpha(Theme.popoverBackground, root.backgroundOpacity)
            color: root.selected ? Config.withAlpha(Theme.listItemSelectionBg, Config.popupSurfaceOpacity)
                 : root.hovered ? Config.withAlpha(Theme.listItemHoverBg, Config.popupSurfaceOpacity)
                 : Config.withAlpha(Theme.popoverBackground, root.backgroundOpacity)
        }
    }
}
