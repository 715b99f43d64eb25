import QtQuick
import Orvanta

// The title of a section of a list, a grid or the action list. Its height comes from the
// launcher window's appearance, or from a default one in any other window.
Item {
    id: root

    required property string text
    property real leftPadding: 16
    readonly property LauncherAppearance appearance: Window.window instanceof LauncherWindowBase
                                                     ? Window.window.appearance : _defaultAppearance

    readonly property LauncherAppearance _defaultAppearance: LauncherAppearance {}

    implicitHeight: appearance.sectionHeaderHeight
    height: appearance.sectionHeaderHeight

    Text {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.leftPadding
        anchors.rightMargin: root.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        // Section names may come from data; never read them as markup.
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pointSize: Theme.smallerFontSize
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
}
