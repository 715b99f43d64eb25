pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// The accessories of a list row side by side, from a list of maps with "text", "color", "fill",
// "icon" and "tooltip" (each optional). An accessory with neither text nor icon (an empty tag)
// shows nothing, not an empty pill, and takes no room; anything but a list with one to show hides
// the row.
//
// A row makes its accessories a few at a time, a batch with each frame, and none once those made
// fill `shownWidth`: an extension may give every row 64 of them, and making them all for every
// row in view held the window a third of a second each time the list came, for what no row has
// the room to show.
RowLayout {
    id: root

    property var accessories: []
    // The widest the row is shown; an accessory that would start past it is not made.
    property real shownWidth: Infinity
    // Lists come as script arrays or as lists from the models; a text has a length too.
    readonly property bool _isList: accessories !== null && typeof accessories === "object"
        && typeof accessories.length === "number"
    // The first shows with the row; the others follow a few with each frame.
    readonly property int _firstBatch: 1
    readonly property int _batch: 2
    // Some of the accessories are still to be made.
    property bool _pending: false

    readonly property bool _anyShown: {
        if (!root._isList)
            return false;
        for (let i = 0; i < root.accessories.length; ++i) {
            if (root._shows(root.accessories[i]))
                return true;
        }
        return false;
    }

    visible: _anyShown
    spacing: 6

    onAccessoriesChanged: root._remake()
    Component.onCompleted: root._remake()

    // New accessories take the places of those made, which stay (a date's text read again each
    // minute changes one word); the row then makes what more it has room for.
    function _remake() {
        const list = root._isList ? root.accessories : [];
        const kept = Math.min(made.count, list.length);
        for (let i = 0; i < kept; ++i)
            made.set(i, root._entry(list[i]));
        if (made.count > list.length)
            made.remove(list.length, made.count - list.length);
        if (made.count === 0)
            root._makeMore(root._firstBatch);
        else
            root._pending = made.count < list.length;
    }

    function _shows(accessory) {
        return !!accessory?.text || !!accessory?.icon;
    }

    function _entry(accessory) {
        return {
            text: String(accessory?.text || ""),
            accent: String(accessory?.color || ""),
            fill: !!accessory?.fill,
            icon: String(accessory?.icon || ""),
            tooltip: String(accessory?.tooltip || "")
        };
    }

    // The least an accessory may take, from its text's length: what is sure not to show is not
    // made. A text of accessories is at most 240 pixels wide.
    function _leastWidth(accessory) {
        const text = Math.min(240, String(accessory?.text || "").length * metrics.averageCharacterWidth / 2);
        return text + (accessory?.icon ? 18 : 0) + (accessory?.fill ? 12 : 0) + root.spacing;
    }

    // One batch, in one insertion: the layout lays the row out once for it.
    function _makeMore(count) {
        const list = root._isList ? root.accessories : [];
        const batch = [];
        let width = made.count > 0 ? root.implicitWidth : 0;
        for (let i = made.count; i < list.length && batch.length < count && width < root.shownWidth; ++i) {
            width += root._leastWidth(list[i]);
            batch.push(root._entry(list[i]));
        }
        if (batch.length > 0)
            made.append(batch);
        root._pending = made.count < list.length && width < root.shownWidth;
    }

    FontMetrics {
        id: metrics
        font.pointSize: Theme.smallerFontSize
    }

    ListModel {
        id: made
    }

    FrameAnimation {
        running: root._pending && root.visible
        onTriggered: {
            if (root.implicitWidth >= root.shownWidth)
                root._pending = false;
            else
                root._makeMore(root._batch);
        }
    }

    Repeater {
        model: made

        ListAccessory {
            required property var model

            objectName: "accessory"
            visible: text !== "" || icon !== ""
            Layout.alignment: Qt.AlignVCenter
            text: model.text
            accentColor: model.accent
            fill: model.fill
            icon: model.icon
            tooltip: model.tooltip
        }
    }
}
