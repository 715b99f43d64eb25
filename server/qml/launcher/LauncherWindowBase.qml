import QtQuick
import Orvanta

// What components inside a launcher window read from their window: the appearance record, the
// header and status-bar geometry and the pop-ups' backdrop. The frame itself is built by the
// launcher window that derives from this.
Window {
    property int shadowPadding: 0
    property LauncherAppearance appearance: LauncherAppearance {}
    property bool headerVisible: Launcher.search.visible
    property real headerHeight: appearance.searchBarHeight
    readonly property real headerOverlap: headerVisible && appearance.overlaySearchBar ? headerHeight : 0
    property int statusBarOverlap: 0
    property real statusBarTop: 0
    property Item popupBackdrop: null
}
