import QtQuick
import QtQuick.Layouts
import Orvanta

// The settings row of one AI tool: its name, description and icon, a button that folds its
// preferences in and out when it has any, and the drop-down of its approval policy. The row
// only reports the user's choices; the page writes them.
SettingsRow {
    id: root

    required property var tool
    required property var policyItems
    property bool expanded: false
    readonly property bool _hasPreferences: tool ? tool.hasPreferences === true : false
    // The entry of the first section whose id is the tool's policy; none for an unknown policy.
    readonly property var _currentPolicy: {
        const sections = policyItems ?? [];
        const items = sections.length > 0 ? (sections[0].items ?? []) : [];
        for (let i = 0; i < items.length; ++i) {
            if (tool && items[i].id === tool.policy)
                return items[i];
        }
        return null;
    }
    readonly property alias preferencesButton: preferencesButton
    readonly property alias policyDropdown: policyDropdown

    signal policySelected(string policy)
    signal preferencesRequested()

    label: tool ? (tool.name ?? "") : ""
    description: tool ? (tool.description ?? "") : ""
    iconSource: tool && (tool.iconSource ?? "") !== "" ? tool.iconSource : undefined
    controlWidth: _hasPreferences ? 200 : 160

    RowLayout {
        width: parent.width
        spacing: 8

        VelmButton {
            id: preferencesButton

            objectName: "toolPreferencesButton"
            visible: root._hasPreferences
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            implicitWidth: 36
            implicitHeight: 36
            variant: "ghost"
            accessibleName: qsTr("Preferences")
            activeFocusOnTab: visible
            iconSource: Img.icon(root.expanded ? BuiltinIcon.ChevronDownSmall : BuiltinIcon.ChevronRightSmall)
            onClicked: root.preferencesRequested()
        }

        SearchableDropdown {
            id: policyDropdown

            objectName: "toolPolicyDropdown"
            Layout.fillWidth: true
            items: root.policyItems
            currentItem: root._currentPolicy
            onActivated: item => root.policySelected(item.id)
        }
    }
}
