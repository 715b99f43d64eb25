import QtQuick
import QtQuick.Templates as T

// The one rule for every popup of the launcher's windows: it closes once what it opened from goes
// out of sight, its window hidden or its view left (the item it stands on hidden or gone), so that
// a popup never outlives a hide and takes the typing of the next show. Each popup base of the
// module holds one.
QtObject {
    id: rule

    required property T.Popup popup
    readonly property Item _standsOn: popup ? popup.parent : null
    readonly property Window _window: _standsOn ? _standsOn.Window.window : null
    readonly property bool inSight: _standsOn !== null && _standsOn.visible && _window !== null && _window.visible

    onInSightChanged: {
        if (!rule.inSight && rule.popup && rule.popup.visible)
            rule.popup.close();
    }
}
