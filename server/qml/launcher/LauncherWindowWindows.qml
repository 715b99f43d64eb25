import QtQuick
import Orvanta

// The launcher window with the Windows chrome: on a system with the acrylic backdrop the system
// draws corners and border, so no outer-border room is kept; the window itself shrinks to the
// header band in compact mode.
LauncherWindow {
    id: window

    appearance: LauncherAppearance {
        outerBorderWidth: window.WindowsWindow.acrylicSupported ? 0
                          : (Theme.mainWindowOuterBorder.a > 0 ? 1 : 0)
    }
    cornerRadius: WindowsWindow.acrylicSupported ? WindowsWindow.nativeCornerRadius : Config.borderRounding
    // On X11 no window manager stands between the launcher and the keyboard or its place: one
    // that prevents focus stealing would keep the focus from the window its user just asked for,
    // and place it where it likes. The controller gives the focus back when it hides.
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
           | (Qt.platform.pluginName === "xcb" ? Qt.X11BypassWindowManagerHint : 0)

    height: _contentH
    minimumHeight: _contentH
    maximumHeight: _contentH

    WindowsWindow.enabled: true
    WindowsWindow.blurEnabled: window.blurEnabled
    WindowsWindow.appearance: Theme.isDark ? "dark" : "light"
    WindowsWindow.borderColor: Theme.mainWindowBorder

    // Losing the foreground closes the launcher whatever close_on_focus_loss says, except behind
    // its own file dialog, while the program itself lent the foreground to another window, and
    // for a late report of the previous hide.
    onActiveChanged: {
        if (!active && visible && !Launcher.keepsThroughFocusLoss())
            Launcher.nav.closeWindow();
    }
}
