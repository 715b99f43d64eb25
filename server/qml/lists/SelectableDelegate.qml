import QtQuick
import Orvanta

// The base of every selectable list row: the row's background for the normal, hovered and
// selected states, its pointer input, and whether its quick-access badge is showing. Rows never
// select themselves; they report clicks and the view sets its current row. Items declared inside
// go into the content item, above the background.
Item {
    id: root

    property bool selected: false
    property bool draggable: false
    property int quickAccessIndex: -1
    readonly property LauncherAppearance fallbackAppearance: LauncherAppearance {}
    readonly property LauncherAppearance appearance: Window.window instanceof LauncherWindowBase && Window.window.appearance
        ? Window.window.appearance : fallbackAppearance
    // A row that slides under a resting pointer is not hovered until the pointer moves.
    readonly property bool hovered: mouseArea.containsMouse && HoverActivation.active
    readonly property bool quickAccessActive: quickAccessIndex >= 0 && !!Launcher && Launcher.commandHeld
        && !(Launcher.quickAccessClaims & (1 << quickAccessIndex))
        && !Launcher.alertModel.visible && !Launcher.actionPanel.open && !Launcher.footerMenu.panel.open
        && !Launcher.overlay.active
    readonly property alias mouseArea: mouseArea
    readonly property alias contentItem: contentItem
    default property alias contentData: contentItem.data

    signal clicked()
    signal activated()
    signal dragRequested(var source)

    DraggableMouseArea {
        id: mouseArea

        anchors.fill: parent
        hoverEnabled: true
        draggable: root.draggable

        onItemClicked: {
            root.clicked();
            if (Config.activateOnSingleClick)
                root.activated();
        }
        // With single-click activation the first click of a double click has already run the
        // primary action; running it again would launch twice or toggle a state back.
        onItemActivated: {
            if (!Config.activateOnSingleClick)
                root.activated();
        }
        onDragRequested: root.dragRequested(root)
    }

    SourceBlendRect {
        id: background
        objectName: "background"

        anchors.fill: parent
        anchors.leftMargin: root.appearance.rowInset
        anchors.rightMargin: root.appearance.rowInset
        radius: root.appearance.rowRadius
        backgroundColor: root.appearance.delegateBackdrop
        color: root.selected ? root.appearance.selectionFill
                             : root.hovered ? root.appearance.hoverFill : root.appearance.delegateBackdrop
    }

    Item {
        id: contentItem

        anchors.fill: parent
    }
}
