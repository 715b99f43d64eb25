import QtQuick
import Orvanta

// How much of `target`'s bottom edge lies under the launcher window's floating status bar (plus
// the window's fade above it). Outside a launcher window, or with the bar hidden, it is 0.
Item {
    id: root

    property Item target: parent
    readonly property real value: _covered()

    visible: false

    function _covered() {
        const window = root.Window.window;
        if (!(window instanceof LauncherWindowBase) || !(window.statusBarOverlap > 0))
            return 0;
        const item = root.target;
        if (!item || !(item.height > 0))
            return 0;
        // The target's bottom edge in window coordinates.
        let bottom = item.height;
        for (let p = item; p; p = p.parent)
            bottom += p.y;
        const fade = window.appearance ? window.appearance.contentBottomInset : 0;
        return Math.max(0, Math.min(window.statusBarOverlap + fade, bottom - window.statusBarTop + fade));
    }
}
