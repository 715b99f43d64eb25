import QtQuick
import Orvanta

// A settings row whose one control opens a subpage of the current page: "Manage" makes
// `subpage` the settings window's current subpage, a step its history can go back over.
SettingsRow {
    id: root

    required property string subpage
    readonly property alias manageButton: manageButton

    VelmButton {
        id: manageButton

        objectName: "manageButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: 26
        horizontalPadding: 10
        variant: "ghost"
        bordered: true
        text: qsTr("Manage")
        activeFocusOnTab: true
        onClicked: Settings.currentSubpage = root.subpage
    }
}
