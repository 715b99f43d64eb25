pragma Singleton
import QtQuick

// Fixed measures of the Windows look, in logical pixels, shared by the settings window and its
// pages. Nothing here changes while the program runs.
QtObject {
    readonly property bool configurableStatusBar: true
    // Kept free at the top of a settings page for the window header lying over it.
    readonly property real contentTopInset: 44
    readonly property real switchKnobWidth: 14
    readonly property real paneInset: 0
    readonly property real paneLeftInset: 0
    readonly property real paneRadius: 16
    readonly property real sidebarTopInset: 0
    // Horizontal inset of the settings sidebar's search box and row backgrounds.
    readonly property real sidebarContentInset: 6
}
