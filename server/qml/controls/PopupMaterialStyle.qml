pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// What a platform's native-panel material may supply to popups: the surface of native popups,
// the background of their rows and the colour of a selected row's text.
Item {
    property Component backgroundComponent: null
    property Component itemBackgroundComponent: null
    property color selectedText: Theme.listItemSelectionFg
}
