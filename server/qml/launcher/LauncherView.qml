import QtQuick
import Orvanta

// The optional base of a launcher view: a header or footer of its own takes the place of the
// search bar or the status bar while the view is current, and the view learns how far the
// window's header and floating status bar cover it.
Item {
    id: root

    property Item header: null
    property Item footer: null
    readonly property LauncherAppearance appearance: Window.window instanceof LauncherWindow
                                                     ? Window.window.appearance : _ownAppearance
    readonly property real topInset: _pageInset()
    readonly property real bottomInset: statusBarInset.value

    property LauncherAppearance _ownAppearance: LauncherAppearance {}

    function _pageInset() {
        for (let p = root.parent; p; p = p.parent) {
            if (p instanceof LauncherPage)
                return p.topInset;
        }
        return 0;
    }

    StatusBarInset {
        id: statusBarInset

        target: root
    }
}
