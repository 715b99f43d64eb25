import QtQuick
import Orvanta

// The settings window with the Windows chrome. On Windows 11 the window is frameless for Qt and
// the attached type gives the frame and caption back: the header band is the caption, its
// right end left to the system's caption buttons. Earlier systems keep the ordinary title bar.
SettingsWindow {
    id: window

    flags: WindowsWindow.extendedTitlebarSupported
           ? Qt.Window | Qt.FramelessWindowHint | Qt.WindowMinimizeButtonHint
           : Qt.Window | Qt.WindowTitleHint | Qt.WindowCloseButtonHint | Qt.WindowMinimizeButtonHint
    titlebarRightInset: WindowsWindow.captionButtonsRect.width

    WindowsWindow.enabled: true
    WindowsWindow.decorated: true
    WindowsWindow.titlebarHeight: Math.round(window.headerHeight)
    WindowsWindow.titlebarControls: window.titlebarControls
    WindowsWindow.appearance: Theme.isDark ? "dark" : "light"
    WindowsWindow.captionColor: Theme.background
    WindowsWindow.captionTitleVisible: false
}
