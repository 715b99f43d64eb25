import QtQuick
import Orvanta

// The chat window on Windows. From Windows 11 on, the header band is the title bar: the system
// draws its caption buttons at its right end and the header keeps their width free; earlier
// versions keep the ordinary system title bar above the content.
ChatWindow {
    id: window

    readonly property color captionColor: Qt.tint(Theme.background, Config.withAlpha(Theme.foreground, 0.025))

    translucentSidebar: false
    frostedHeader: false
    flags: WindowsWindow.extendedTitlebarSupported
           ? Qt.Window | Qt.FramelessWindowHint | Qt.WindowMinimizeButtonHint | Qt.WindowMaximizeButtonHint
           : Qt.Window | Qt.WindowTitleHint | Qt.WindowCloseButtonHint | Qt.WindowMinimizeButtonHint
             | Qt.WindowMaximizeButtonHint
    titlebarRightInset: WindowsWindow.captionButtonsRect.width

    WindowsWindow.enabled: true
    WindowsWindow.decorated: true
    WindowsWindow.titlebarHeight: Math.round(window.headerHeight)
    WindowsWindow.titlebarControls: window.titlebarControls
    WindowsWindow.appearance: Theme.isDark ? "dark" : "light"
    WindowsWindow.captionColor: window.captionColor
    WindowsWindow.captionTitleVisible: false
}
