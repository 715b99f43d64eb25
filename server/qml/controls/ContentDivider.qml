import QtQuick
import Orvanta

// The divider of launcher content: the launcher window's appearance may supply its own divider
// component, otherwise a VelmDivider in fallbackColor is drawn.
Item {
    id: root

    property bool vertical: false
    property color fallbackColor: Config.withAlpha(Theme.divider, Config.windowOpacity)
    readonly property LauncherAppearance appearance: Window.window instanceof LauncherWindowBase
                                                     ? Window.window.appearance : _defaultAppearance

    readonly property LauncherAppearance _defaultAppearance: LauncherAppearance {}

    implicitWidth: vertical ? 1 : -1
    implicitHeight: vertical ? -1 : 1

    Component {
        id: builtinDivider

        VelmDivider {
            color: root.fallbackColor
        }
    }

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: root.appearance.dividerComponent ?? builtinDivider
    }

    Binding {
        target: loader.item
        property: "vertical"
        value: root.vertical
        when: loader.item !== null
    }
}
