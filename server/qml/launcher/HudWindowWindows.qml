import QtQuick
import Orvanta

// The HUD with the Windows material: the system draws the rounded corners, the border in the
// theme's main-window colour and the acrylic backdrop behind the translucent pill, so the pill
// itself has neither border nor radius. The window is centred on the screen under the cursor,
// its bottom edge 96 above that screen's bottom edge (the taskbar's area included).
HudWindow {
    id: window

    readonly property int bottomMargin: 96

    function reposition() {
        if (!window.visible)
            return;
        const screen = Launcher.placement.cursorScreenGeometry();
        window.x = screen.x + Math.round((screen.width - window.width) / 2);
        window.y = screen.y + screen.height - window.height - window.bottomMargin;
    }

    pillColor: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, Config.windowOpacity)
    pillBorderColor: "transparent"
    pillBorderWidth: 0
    pillRadius: 0

    WindowsWindow.enabled: true
    WindowsWindow.blurEnabled: true
    WindowsWindow.appearance: Theme.isDark ? "dark" : "light"
    WindowsWindow.borderColor: Theme.mainWindowBorder

    onShown: reposition()
    onWidthChanged: reposition()
    onHeightChanged: reposition()
    onBottomMarginChanged: reposition()
}
