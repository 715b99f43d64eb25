import QtQuick
import Orvanta

// A view that appears under a resting pointer does not show a hovered row until the pointer
// moves: showing the target item resets the hover activation.
Connections {
    id: root

    ignoreUnknownSignals: true

    function onVisibleChanged() {
        if (target instanceof Item && target.visible)
            HoverActivation.reset();
    }

    Component.onCompleted: {
        if (root.target instanceof Item && root.target.visible)
            HoverActivation.reset();
    }
}
