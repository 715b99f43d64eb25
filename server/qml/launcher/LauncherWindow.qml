import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Orvanta

// The launcher's main window: background, header band (the search bar or the view's own
// header), loading bar, the page stack and the status bar (or the view's own footer).
LauncherWindowBase {
    id: window

    property int cornerRadius: Config.borderRounding
    property bool blurEnabled: Config.blurEnabled
    property Component searchBarComponent: SearchBar {
        commandView: window.commandView
    }
    property Component statusBarComponent: LauncherStatusBar {
        backdrop: window.popupBackdrop
        windowRadius: window.cornerRadius
        windowHeight: window.layoutHeight
        windowWidth: window.layoutWidth
        inset: window.appearance.contentInset
    }
    readonly property Item commandView: commandStack.currentItem instanceof LauncherPage
                                        ? commandStack.currentItem.view : null
    // The keys' moves go to the current view wherever the focus is.
    KeyTarget.view: window.commandView
    readonly property Item pageHeader: commandView instanceof LauncherView ? commandView.header : null
    readonly property Item pageFooter: commandView instanceof LauncherView ? commandView.footer : null
    readonly property QtObject _pageHost: commandStack.currentItem instanceof LauncherPage
                                          ? commandStack.currentItem.viewHost : null
    // Requested or configured, already kept to what the screen and the renderer take.
    readonly property int _w: Launcher.size.width
    readonly property int _h: Launcher.size.height
    readonly property int _contentH: Launcher.compact.active
                                     ? appearance.searchBarHeight + 2 * appearance.contentInset : _h
    readonly property int expandedHeight: _h + 2 * shadowPadding
    // What the content is laid out in: the size the window has, which a manager that ignores the
    // size hints (a tiling one, or a person's resize) may have made other than the one asked for.
    // In compact mode the window may be cut to the header band, and the page keeps its full height.
    readonly property int layoutWidth: Math.max(0, width - 2 * shadowPadding)
    readonly property int layoutHeight: Launcher.compact.active ? _h : Math.max(0, height - 2 * shadowPadding)
    readonly property bool _statusSlotShown: !Launcher.compact.active && !Launcher.overlay.active
                                             && (pageFooter !== null || Launcher.statusBarVisible)

    signal aboutToShow()
    signal shown()

    title: qsTr("Orvanta Launcher")
    color: "transparent"
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    visible: false

    width: _w + 2 * shadowPadding
    minimumWidth: _w + 2 * shadowPadding
    maximumWidth: _w + 2 * shadowPadding
    height: expandedHeight
    minimumHeight: expandedHeight
    maximumHeight: expandedHeight

    headerVisible: pageHeader !== null || Launcher.search.visible
    headerHeight: pageHeader ? pageHeader.implicitHeight : appearance.searchBarHeight
    statusBarOverlap: _statusSlotShown && appearance.floatingStatusBar
                      ? Math.round(statusBarSlot.height - appearance.contentInset) : 0
    statusBarTop: shadowPadding + statusBarSlot.y
    popupBackdrop: contentArea

    // Moves a view's own header or footer into a slot and gives it back its parent and width
    // when it leaves.
    component SlotHolder: QtObject {
        required property Item slot
        property Item held: null
        property Item _parent: null
        property real _width: 0

        function take(item) {
            if (held === item)
                return;
            if (held) {
                held.parent = _parent;
                held.width = _width;
            }
            held = item;
            if (item) {
                _parent = item.parent;
                _width = item.width;
                item.parent = slot;
                item.width = Qt.binding(() => slot.width);
            }
        }
    }

    SlotHolder {
        id: headerHolder

        slot: searchBar
    }

    SlotHolder {
        id: footerHolder

        slot: statusBarSlot
    }

    // Placement, the window drag and its snap guides. The controller moves the window during a
    // drag and snaps it on release; the window itself only centres on its own screen when made
    // and when its size changes. The rules use expandedHeight, so compact mode never moves it.
    function _centredX(): int {
        return screen.virtualX + Math.floor((screen.width - width) / 2);
    }
    function _thirdDownY(): int {
        return screen.virtualY + Math.floor((screen.height - expandedHeight) / 3);
    }

    onWidthChanged: {
        if (Launcher.placement.canPositionWindow && screen)
            x = _centredX();
    }
    onExpandedHeightChanged: {
        if (Launcher.placement.canPositionWindow && screen)
            y = _thirdDownY();
    }

    QtObject {
        Component.onCompleted: {
            if (!Launcher.placement.canPositionWindow || !window.screen)
                return;
            window.x = window._centredX();
            window.y = window._thirdDownY();
            // The controller does not know this window yet: the move to the pointer's screen
            // happens at the first show.
            Launcher.placement.positionOnCursorScreen();
        }
    }

    // Above everything of the content, the alert scrim too. Presses it does not take reach the
    // items beneath as if it were not there.
    MouseArea {
        id: dragArea

        property int topGrabHeight: 12

        objectName: "dragArea"
        parent: content
        anchors.fill: parent
        z: 300
        enabled: Launcher.placement.canPositionWindow
        acceptedButtons: Qt.LeftButton
        onPressed: mouse => {
            if (!(mouse.modifiers & Qt.ControlModifier) && mouse.y >= topGrabHeight) {
                mouse.accepted = false;
                return;
            }
            Launcher.placement.beginDrag();
        }
        onPositionChanged: Launcher.placement.updateDrag()
        onReleased: Launcher.placement.endDrag()
        onCanceled: Launcher.placement.endDrag()
    }

    component GuideLine: Shape {
        id: line

        property bool active: false
        property bool vertical: false

        ShapePath {
            strokeWidth: 2
            strokeStyle: ShapePath.DashLine
            dashPattern: [3, 3]
            fillColor: "transparent"
            strokeColor: line.active ? Theme.accent : Config.withAlpha(Theme.foreground, 0.45)
            startX: 0
            startY: 0

            PathLine {
                x: line.vertical ? 0 : line.width
                y: line.vertical ? line.height : 0
            }
        }
    }

    // Covers the drag's screen and lets every click through.
    Window {
        id: anchorOverlay

        readonly property var activeAnchor: Launcher.placement.activeAnchor >= 0
                                            ? Launcher.placement.anchors[Launcher.placement.activeAnchor] : null

        objectName: "anchorOverlay"
        flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowTransparentForInput
               | Qt.WindowDoesNotAcceptFocus
        color: "transparent"
        visible: Launcher.placement.dragging
        x: Launcher.placement.overlayGeometry.x
        y: Launcher.placement.overlayGeometry.y
        width: Launcher.placement.overlayGeometry.width
        height: Launcher.placement.overlayGeometry.height

        Component.onCompleted: Launcher.placement.registerGuideWindow(anchorOverlay)

        Repeater {
            model: Launcher.placement.guideXs

            GuideLine {
                required property int modelData

                objectName: "verticalGuide"
                x: modelData
                width: 0
                height: anchorOverlay.height
                vertical: true
                active: anchorOverlay.activeAnchor !== null && anchorOverlay.activeAnchor.x === modelData
            }
        }

        Repeater {
            model: Launcher.placement.guideYs

            GuideLine {
                required property int modelData

                objectName: "horizontalGuide"
                y: modelData
                width: anchorOverlay.width
                height: 0
                active: anchorOverlay.activeAnchor !== null && anchorOverlay.activeAnchor.y === modelData
            }
        }
    }

    // A view asked for room for a number of list rows (a dmenu picker's lines): the window is as
    // tall as what it spends around the view's rows plus those rows, which the controller keeps
    // to the screen. Measured once the view is laid out at the current height, never from a
    // height still on its way, so a second pass finds the same height and stops: layouts that
    // wait for the next frame to arrange themselves (a hidden window draws none) are brought up
    // to date first, or a view whose list still had the earlier size would be measured without
    // the status bar that covers it.
    function _fitRows() {
        const view = window.commandView;
        if (Launcher.size.requestedRows <= 0 || !view || view.rowMargins === undefined)
            return;
        _polishTree(pageColumn);
        if (view.height <= 0)
            return;
        const rows = Launcher.size.requestedRows * appearance.rowHeight
            + Launcher.size.requestedHeaderRows * appearance.sectionHeaderHeight;
        Launcher.size.fitRows(Math.round(layoutHeight - view.height + view.rowMargins + rows));
    }

    function _polishTree(item) {
        item.ensurePolished();
        const children = item.children;
        for (let i = 0; i < children.length; ++i)
            _polishTree(children[i]);
    }

    onCommandViewChanged: Qt.callLater(_fitRows)

    Connections {
        target: window.commandView
        ignoreUnknownSignals: true

        function onHeightChanged() {
            Qt.callLater(window._fitRows);
        }
        function onRowMarginsChanged() {
            Qt.callLater(window._fitRows);
        }
    }

    Connections {
        target: Launcher.size

        function onRequestChanged() {
            Qt.callLater(window._fitRows);
        }
    }

    onPageHeaderChanged: headerHolder.take(pageHeader)
    onPageFooterChanged: footerHolder.take(pageFooter)

    Connections {
        target: Launcher

        function onCommandViewPushed(componentUrl, properties) {
            commandStack.push(pageComponent, { viewUrl: componentUrl, viewProperties: properties,
                                               viewHost: Launcher.commandViewHost }, StackView.Immediate);
        }
        function onCommandViewReplaced(componentUrl, properties) {
            const props = { viewUrl: componentUrl, viewProperties: properties, viewHost: Launcher.commandViewHost };
            if (commandStack.depth === 0)
                commandStack.push(pageComponent, props, StackView.Immediate);
            else
                commandStack.replace(commandStack.currentItem, pageComponent, props, StackView.Immediate);
        }
        function onCommandViewPopped() {
            if (commandStack.depth > 1)
                commandStack.pop(StackView.Immediate);
        }
    }

    Component {
        id: pageComponent

        LauncherPage {
            headerInset: window.headerOverlap
        }
    }

    Item {
        id: content

        objectName: "content"
        x: window.shadowPadding
        y: window.shadowPadding
        width: window.layoutWidth
        height: window.layoutHeight

        Rectangle {
            objectName: "compactBackground"
            width: content.width
            height: window.appearance.searchBarHeight + 2 * window.appearance.contentInset
            radius: window.cornerRadius
            color: window.appearance.windowBackground
            visible: Launcher.compact.active
        }

        Rectangle {
            objectName: "background"
            width: content.width
            height: content.height
            radius: window.cornerRadius
            color: window.appearance.windowBackground
            visible: !Launcher.compact.active
        }

        ColumnLayout {
            id: pageColumn

            objectName: "pageColumn"
            anchors.fill: parent
            anchors.margins: window.appearance.contentInset
            spacing: 0
            visible: !Launcher.overlay.active

            Item {
                objectName: "headerSpacer"
                Layout.fillWidth: true
                Layout.preferredHeight: window.headerOverlap > 0 ? 0 : window.headerHeight
                visible: window.headerVisible
            }

            HorizontalLoadingBar {
                objectName: "loadingBar"
                Layout.fillWidth: true
                implicitHeight: Launcher.search.visible ? 1 : 0
                visible: Launcher.search.visible && !Launcher.compact.active
                loading: Launcher.isLoading
                dividerVisible: window.appearance.searchDividerVisible
            }

            Item {
                id: contentViewport

                objectName: "contentViewport"
                Layout.fillWidth: true
                Layout.fillHeight: true

                Item {
                    id: pageClip

                    objectName: "pageClip"
                    width: parent.width
                    height: parent.height - (statusBarSlot.visible
                                             ? statusBarSlot.height - window.appearance.contentInset : 0)
                    clip: true

                    Item {
                        id: contentArea

                        objectName: "contentArea"
                        width: contentViewport.width
                        height: window.appearance.floatingStatusBar ? contentViewport.height : pageClip.height

                        StackView {
                            id: commandStack

                            objectName: "commandStack"
                            anchors.fill: parent
                            visible: !Launcher.compact.active
                        }
                    }
                }
            }
        }

        Loader {
            id: searchBar

            objectName: "headerSlot"
            x: window.appearance.contentInset
            y: window.appearance.contentInset
            width: content.width - 2 * window.appearance.contentInset
            height: window.headerHeight
            visible: window.headerVisible && !Launcher.overlay.active
            enabled: !Launcher.alertModel.visible
            active: window.pageHeader === null
            sourceComponent: window.searchBarComponent
            // A page's own header stands here, and its focus is that page's view's.
            KeyTarget.host: window.pageHeader !== null ? window._pageHost : null

            // A search field that takes no text (a form's, a detail's) leaves the keyboard to the page.
            function focusInput() {
                if (Launcher.search.visible && Launcher.search.interactive) {
                    if (searchBar.item && typeof searchBar.item.focusInput === "function")
                        searchBar.item.focusInput();
                } else if (commandStack.currentItem instanceof LauncherPage) {
                    commandStack.currentItem.restoreFocus();
                }
            }
        }

        Loader {
            id: statusBarSlot

            objectName: "statusBarSlot"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: window._statusSlotShown
            height: !visible ? 0
                    : window.pageFooter ? window.pageFooter.implicitHeight
                    : item ? item.implicitHeight : 0
            active: Launcher.statusBarVisible && window.pageFooter === null
            sourceComponent: window.statusBarComponent
            KeyTarget.host: window.pageFooter !== null ? window._pageHost : null
        }
    }

    // --- Showing, window-wide keys, the action panel pop-ups and the overlay ---

    // The controller shows, raises and activates the platform window too (after this handler, with
    // the input Windows needs before it lets a program take the foreground); doing it here as well
    // keeps the order that places the window before it appears and focuses it on the same turn.
    // Closed for another window of ours, the window stays until that one has the keyboard: the
    // controller hides it then.
    Connections {
        target: Launcher.nav

        function onWindowVisiblityChanged(visible) {
            if (!visible) {
                if (!Launcher.staysForHandOver())
                    window.visible = false;
                return;
            }
            window.aboutToShow();
            // The rows' height before the first frame, not after it.
            window._fitRows();
            if (!Launcher.placement.restoreWindowPosition())
                Launcher.placement.positionOnCursorScreen();
            window.visible = true;
            window.raise();
            window.requestActivate();
            if (!window._focusOverlay())
                searchBar.focusInput();
            window.shown();
        }
    }

    Connections {
        target: Launcher.search

        function onVisibleChanged() {
            // The page's view takes the focus once the header band has gone.
            if (!Launcher.search.visible)
                Qt.callLater(searchBar.focusInput);
        }
    }

    Connections {
        target: Launcher.overlay

        function onFocusRequested() {
            window._focusOverlay();
        }
        function onChanged() {
            if (Launcher.overlay.active) {
                // A new host gets a new item even when it shows the same component.
                overlayLoader.source = "";
                overlayLoader.setSource(Launcher.overlay.url, { host: Launcher.overlay.host });
            } else {
                overlayLoader.source = "";
                searchBar.focusInput();
            }
        }
    }

    // The window's keys (Escape, Shift+Escape, the action panel's key and the rest) are the
    // launcher's key routing, which sees each press before the focused item.
    Component.onCompleted: Launcher.routeKeysOf(window)

    readonly property Item _popupAnchor: statusBarSlot.item instanceof LauncherStatusBar
                                         ? statusBarSlot.item.popupAnchor : statusBarSlot
    readonly property int _popupMaxHeight: Math.round(0.55 * layoutHeight)

    // A closed pop-up hands the keyboard back to the search field (or the page), however it
    // closed; an alert or overlay that the action opened keeps it.
    function _resumeInput() {
        if (Launcher.alertModel.visible || Launcher.overlay.active || Launcher.actionPanel.open
                || Launcher.footerMenu.panel.open)
            return;
        if (Launcher.search.visible && Launcher.search.interactive && searchBar.item
                && typeof searchBar.item.resumeInput === "function")
            searchBar.item.resumeInput();
        else if (commandStack.currentItem instanceof LauncherPage)
            commandStack.currentItem.restoreFocus();
    }

    ActionPanelPopover {
        id: actionPanelPopover

        objectName: "actionPanelPopover"
        parent: window._popupAnchor
        controller: Launcher.actionPanel
        maxHeight: window._popupMaxHeight
        onClosed: window._resumeInput()
    }

    ActionPanelPopover {
        id: footerMenuPopover

        objectName: "footerMenuPopover"
        parent: window._popupAnchor
        controller: Launcher.footerMenu.panel
        alignLeft: true
        maxHeight: window._popupMaxHeight
        onClosed: window._resumeInput()
    }

    // A component that fails to load leaves the layer empty; the page stays hidden until the
    // overlay ends.
    Loader {
        id: overlayLoader

        objectName: "overlayLoader"
        parent: content
        anchors.fill: parent
        anchors.margins: window.appearance.contentInset
        visible: Launcher.overlay.active
        onLoaded: window._focusOverlay()
    }

    // The overlay keeps the keyboard while it shows: a page that becomes current under it, or the
    // search field, does not take it away.
    function _focusOverlay() {
        if (!Launcher.overlay.active || !overlayLoader.item)
            return false;
        overlayLoader.item.forceActiveFocus();
        return true;
    }
    onActiveFocusItemChanged: {
        if (Launcher.overlay.active && !Launcher.alertModel.visible && overlayLoader.item && activeFocusItem
                && !overlayLoader.item.activeFocus)
            Qt.callLater(window._focusOverlay);
    }

    // The alert dialog over a dimming scrim that catches all input while the alert is up and
    // none while it fades out; and the save dialog the file chooser falls back to.
    Connections {
        target: Launcher.alertModel

        function onVisibleChanged() {
            if (Launcher.alertModel.visible) {
                alertDialog.open();
            } else {
                if (alertDialog.visible)
                    alertDialog.close();
                searchBar.focusInput();
            }
        }
    }

    MouseArea {
        id: modalScrim

        objectName: "modalScrim"
        parent: content
        anchors.fill: parent
        z: 200
        enabled: Launcher.alertModel.visible
        visible: dim.opacity > 0
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
        onClicked: alertDialog.close()

        Rectangle {
            id: dim

            objectName: "dim"
            anchors.fill: parent
            radius: Config.borderRounding
            color: Config.withAlpha(Theme.background, 0.5)
            opacity: Launcher.alertModel.visible ? 1 : 0
            readonly property NumberAnimation fade: dimFade

            Behavior on opacity {
                NumberAnimation {
                    id: dimFade

                    duration: 150
                    easing.type: Easing.OutCubic
                }
            }
        }
    }

    AlertDialog {
        id: alertDialog

        objectName: "alertDialog"
        parent: content
    }

    SaveFileFallback {
        id: saveFileFallback

        objectName: "saveFileFallback"
    }
}
