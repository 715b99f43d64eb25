pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// Shows an action panel controller's stack of panels as a stack of pages, above its anchor (the
// popover's parent). It owns no actions: the controller decides when it is open and what each
// page is, and the launcher's key routing what its keys do; the popover wires new pages to the
// controller and closes the controller again when it closes or loses focus.
VelmPopover {
    id: root

    required property ActionPanelController controller
    property bool alignLeft: false
    property int maxHeight: 400
    readonly property int _gap: 6
    readonly property real _animAnchorX: alignLeft ? 0.0 : 1.0
    readonly property Item _page: stack.currentItem

    function _has(page, name) {
        return page !== null && page !== undefined && typeof page[name] === "function";
    }

    function _call(page, name) {
        if (_has(page, name))
            page[name]();
    }

    function _push(componentUrl, properties) {
        const page = stack.push(componentUrl, properties, StackView.Immediate);
        if (!page)
            return;
        page.controller = controller;
        controller.onPanelPushed(page);
        _call(page, "focusFilter");
    }

    function _pop() {
        stack.pop(StackView.Immediate);
        const top = stack.currentItem;
        controller.onPanelPopped(top);
        if (top)
            _call(top, "focusFilter");
    }

    focus: true
    closePolicy: Popup.CloseOnPressOutside
    itemAnimationEnabled: false
    animationAnchorX: _animAnchorX
    animationAnchorY: 0.0
    width: 400
    height: Math.min(_page ? _page.implicitHeight + 2 * padding : 300, maxHeight)
    x: parent ? (alignLeft ? _gap : parent.width - width - _gap) : 0
    y: -height - _gap

    onClosed: {
        stack.clear(StackView.Immediate);
        if (controller && controller.open)
            controller.close();
    }

    Connections {
        target: root.controller
        function onOpenChanged() {
            if (root.controller.open)
                root.open();
            else
                root.close();
        }
        function onPanelPushRequested(componentUrl, properties) { root._push(componentUrl, properties); }
        function onPanelPopRequested() { root._pop(); }
    }

    // A page that has the keyboard to itself (the shortcut recorder) asks to go back on its own.
    Connections {
        target: root._page
        ignoreUnknownSignals: true
        function onNavigateBack() { root.controller.pop(); }
    }

    Binding {
        target: root._page
        property: "popupStyle"
        value: root.popupMaterial.style
        when: root._page instanceof ActionListPanel
    }

    contentItem: FocusScope {
        id: scope
        // The launcher's key routing gives this panel's controller the keys pressed in it.
        KeyTarget.role: KeyTarget.Panel
        KeyTarget.panel: root.controller
        KeyTarget.page: root._page
        focus: true

        onActiveFocusChanged: {
            if (!activeFocus && root.controller && root.controller.open)
                Qt.callLater(root._checkFocus);
        }

        // Takes no button but every wheel turn, so nothing behind the popover scrolls.
        MouseArea {
            objectName: "wheelGuard"
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: wheel => wheel.accepted = true

            StackView {
                id: stack
                objectName: "pages"
                anchors.fill: parent
                clip: true
                pushEnter: null
                pushExit: null
                popEnter: null
                popExit: null
                replaceEnter: null
                replaceExit: null
            }
        }
    }

    // Losing active focus while the controller is open closes it; a focus hand-over inside the
    // popover (a page pushed, a filter focused) is not a loss.
    function _checkFocus() {
        if (controller && controller.open && !scope.activeFocus)
            controller.close();
    }
}
