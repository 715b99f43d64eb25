import QtQuick
import Orvanta

// The dropdown an extension's list or grid puts in the search bar. Its items and current value
// live in the host, found through the launcher, so the pick survives the accessory being unloaded;
// with another kind of view in front it shows nothing and ignores what is accepted.
SearchableDropdown {
    id: root

    readonly property ExtensionViewHost host: Launcher.commandViewHost as ExtensionViewHost

    compact: true
    minimumWidth: 100
    model: host ? host.dropdownModel : null
    currentItem: host ? host.dropdownCurrentItem : null
    placeholder: host ? host.dropdownPlaceholder : ""

    onActivated: item => {
        if (root.host && item)
            root.host.setDropdownValue(item.id);
    }
}
