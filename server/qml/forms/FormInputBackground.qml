import QtQuick
import Orvanta

// The rounded fill behind an input. Translucent, it sits on the window's delegate backdrop so the
// fill reads the same over any content; a dimmed input drops the backdrop with its opacity.
SourceBlendRect {
    id: root

    property bool filled: false
    property bool opaque: false
    readonly property LauncherAppearance appearance: Window.window instanceof LauncherWindowBase
                                                     ? Window.window.appearance : _defaultAppearance

    readonly property LauncherAppearance _defaultAppearance: LauncherAppearance {}
    readonly property color _translucentFill: Config.withAlpha(Theme.inputBackground, Config.surfaceOpacity)

    // The translucent fill composed over the background, keeping the background's alpha.
    function _tinted(base, over) {
        const a = over.a;
        return Qt.rgba(base.r * (1 - a) + over.r * a, base.g * (1 - a) + over.g * a,
                       base.b * (1 - a) + over.b * a, base.a);
    }

    visible: filled
    radius: 8
    color: opaque ? _tinted(Theme.background, _translucentFill) : _translucentFill
    backgroundColor: !opaque && opacity >= 1 ? appearance.delegateBackdrop : "transparent"
}
