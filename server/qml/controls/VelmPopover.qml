pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The launcher's popover: in-scene or a popup window of its own as the platform prefers for
// its surface, fading and scaling in and out when in-scene.
Popup {
    id: root

    // Closed once its window hides or its view leaves.
    readonly property PopupSightRule _sightRule: PopupSightRule { popup: root }

    property string surface: "popover"
    property bool nativeWindow: !Platform.preferItemPopup(surface)
    property bool nativeAnimationEnabled: true
    property bool itemAnimationEnabled: true
    property real animationAnchorX: 0.5
    property real animationAnchorY: 0.5
    property real backgroundOpacity: isNativeWindow ? Config.popupOpacity : 1
    property real frostedOpacity: 0.85
    readonly property alias popupMaterial: material
    readonly property bool isNativeWindow: popupType === Popup.Window
    readonly property bool hasNativeAnimation: nativeAnimationEnabled && isNativeWindow && popupMaterial.macImpl !== null

    property Transition _itemEnter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
            NumberAnimation { property: "scale"; from: 0.95; to: 1; duration: 150; easing.type: Easing.OutCubic }
        }
    }
    property Transition _itemExit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100; easing.type: Easing.InCubic }
            NumberAnimation { property: "scale"; from: 1; to: 0.95; duration: 100; easing.type: Easing.InCubic }
        }
    }
    // A native panel animates itself; the window stays while it does.
    property Transition _holdExit: Transition {
        PauseAnimation { duration: 110 }
    }

    popupType: nativeWindow ? Popup.Window : Popup.Item
    padding: 1
    enter: isNativeWindow || !itemAnimationEnabled ? null : _itemEnter
    exit: hasNativeAnimation ? _holdExit : (isNativeWindow || !itemAnimationEnabled ? null : _itemExit)

    onAboutToShow: {
        if (material.macImpl)
            material.macImpl.animateIn(animationAnchorX, animationAnchorY);
    }
    onAboutToHide: {
        if (material.macImpl)
            material.macImpl.animateOut(animationAnchorX, animationAnchorY);
    }

    background: PopoverBackground {
        popup: root
        surfaceComponent: material.style.backgroundComponent
        backgroundOpacity: root.backgroundOpacity
        frostedOpacity: root.frostedOpacity

        PopupMaterial {
            id: material
        }
    }
}
