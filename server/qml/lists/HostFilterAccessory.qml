import QtQuick
import Orvanta

// The filter dropdown a built-in view puts in the search bar: the options are the filter model of
// the view host on top of the launcher, the current option is the host's current value, and a pick
// goes back to the host. The host is read through the launcher, so one loaded accessory follows
// whichever host names it; a host without these members gives no options and an empty label.
SearchableDropdown {
    id: root

    // The host's members this filter uses.
    property string modelMember
    property string currentMember
    property string setter
    // The current value is a number written as decimal text in the model's ids.
    property bool numericIds: true

    readonly property var _host: Launcher.commandViewHost
    readonly property CompletionModel _model: {
        const host = root._host;
        return host && host[root.modelMember] !== undefined ? host[root.modelMember] : null;
    }

    function _currentItem() {
        const host = root._host;
        const model = root._model;
        if (!host || !model)
            return null;
        const value = host[root.currentMember];
        if (value === undefined || value === null)
            return null;
        return model.itemDataById(root.numericIds ? String(value) : value);
    }

    compact: true
    minimumWidth: 100
    model: _model
    // Follows the host, its model property and its current value; new items alone do not count.
    currentItem: _currentItem()

    onActivated: item => {
        const host = root._host;
        if (!host || !item || typeof host[root.setter] !== "function")
            return;
        host[root.setter](root.numericIds ? parseInt(item.id, 10) : item.id);
    }
}
