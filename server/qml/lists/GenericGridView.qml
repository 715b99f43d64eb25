pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// A section grid model shown as rows: section headers and rows of cells, laid out to the view's
// width with each row's own column count, aspect ratio and inset. The model owns the selection
// and the keyboard moves; the view draws the cells, reveals the selected one, turns pointer input
// into model calls, asks for more at the end of the content and shows an empty state.
Item {
    id: root

    readonly property LauncherAppearance appearance: Window.window instanceof LauncherWindowBase
                                                     ? Window.window.appearance : _defaultAppearance
    property SectionGridModel cmdModel: null
    property Component cellDelegate: null
    // Only for cellSize and rowHeight below; rows take theirs from the model.
    property int columns: 8
    // Kept for users that match it to their model; the layout does not read it.
    property real aspectRatio: 1.0
    property real cellSpacing: 10
    property real horizontalPadding: 20
    property bool showCellTitle: false
    property bool showCellSubtitle: false
    property string emptyTitle: qsTr("No results")
    property string emptyDescription: ""
    property var emptyIcon: Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground)
    property Component emptyViewComponent: null
    property bool suppressEmpty: false
    property bool canLoadMore: false
    property real endReachedThreshold: height * 1.5
    readonly property real cellSize: Math.floor((width - 2 * horizontalPadding - cellSpacing * (columns - 1)) / columns)
    readonly property real cellTextHeight: !showCellTitle && !showCellSubtitle ? 0
        : _textGap + (showCellTitle ? _titleLineHeight : 0) + (showCellSubtitle ? _subtitleLineHeight : 0)
    readonly property real rowHeight: cellSize + cellTextHeight

    property bool _endArmed: true
    readonly property bool _empty: gridList.count === 0
    readonly property bool _awaitingData: cmdModel !== null && cmdModel.awaitingData
    readonly property real _textGap: 6
    readonly property real _titleLineHeight: titleMetrics.height
    readonly property real _subtitleLineHeight: subtitleMetrics.height
    readonly property LauncherAppearance _defaultAppearance: LauncherAppearance {}

    signal endReached()

    KeyTarget.onMoveUp: root.moveUp()
    KeyTarget.onMoveDown: root.moveDown()
    KeyTarget.onMoveLeft: root.moveLeft()
    KeyTarget.onMoveRight: root.moveRight()
    KeyTarget.onMoveSectionUp: root.moveSectionUp()
    KeyTarget.onMoveSectionDown: root.moveSectionDown()
    KeyTarget.onMovePageUp: root.movePageUp()
    KeyTarget.onMovePageDown: root.movePageDown()
    KeyTarget.onMoveFirst: root.moveFirst()
    KeyTarget.onMoveLast: root.moveLast()

    function moveUp() { if (cmdModel) cmdModel.navigateUp(); return true; }
    function moveDown() { if (cmdModel) cmdModel.navigateDown(); return true; }
    function moveLeft() { if (cmdModel) cmdModel.navigateLeft(); return true; }
    function moveRight() { if (cmdModel) cmdModel.navigateRight(); return true; }
    function moveSectionUp() { if (cmdModel) cmdModel.navigateSectionUp(); return true; }
    function moveSectionDown() { if (cmdModel) cmdModel.navigateSectionDown(); return true; }
    function movePageUp() { return _movePage(-1); }
    function movePageDown() { return _movePage(1); }
    // Home shows the grid from its very top, as it opened, not only the first row.
    function moveFirst() {
        if (cmdModel) {
            cmdModel.navigateFirst();
            viewport.resetPosition();
        }
        return true;
    }
    function moveLast() { if (cmdModel) cmdModel.navigateLast(); return true; }

    // A page is as many rows of cells as the uncovered part of the view shows, less one that stays
    // in sight; the model keeps the column and stops at either end.
    function _movePage(direction) {
        if (!cmdModel)
            return true;
        const row = gridList.itemAtIndex(cmdModel.flatRowForSelection());
        const pitch = (row && row.height > 0 ? row.height : rowHeight) + cellSpacing;
        const shown = gridList.height - viewport.topInset - viewport.bottomInset;
        cmdModel.navigateRows(direction * Math.max(1, Math.floor(shown / pitch) - 1));
        return true;
    }

    // The model names the rows; the view only picks how to scroll to them.
    function _revealSelection() {
        const cellRow = cmdModel ? cmdModel.flatRowForSelection() : -1;
        if (cellRow <= -1)
            return;
        const target = cmdModel.flatRowForSelection(viewport.topInset > 0);
        const mode = cmdModel.alignSelectionScrollToTop() && !viewport.isIndexVisible(target)
                     ? ListView.Beginning : ListView.Contain;
        viewport.revealIndex(target, mode, cellRow);
    }

    function _checkEnd() {
        if (!canLoadMore || !_endArmed)
            return;
        if (gridList.contentHeight <= 0)
            return;
        const underfilled = !viewport.scrollable;
        if (!underfilled && gridList.atYBeginning)
            return;
        if (gridList.contentY + gridList.height >= gridList.contentHeight - endReachedThreshold) {
            _endArmed = false;
            endReached();
        }
    }

    onCanLoadMoreChanged: {
        if (canLoadMore) {
            _endArmed = true;
            Qt.callLater(_checkEnd);
        }
    }

    // Line heights measured once per font, not per cell.
    TextMetrics {
        id: titleMetrics
        font.pointSize: Theme.smallerFontSize
        text: "Ag"
    }

    TextMetrics {
        id: subtitleMetrics
        font.pointSize: Theme.smallerFontSize - 1
        text: "Ag"
    }

    Connections {
        target: root.cmdModel
        function onSelectionChanged() { root._revealSelection(); }
        function onModelReset() {
            root._endArmed = true;
            gridList._lastContentHeight = 0;
            Qt.callLater(root._checkEnd);
        }
    }

    HoverResetOnModelChange {
        target: root.cmdModel
    }

    ListScrollViewport {
        id: viewport

        anchors.fill: parent
        list: gridList
        visible: !root._empty
        topPadding: root.cellSpacing
        bottomPadding: root.cellSpacing

        ListView {
            id: gridList

            property real _lastContentHeight: 0

            objectName: "gridList"
            anchors.fill: parent
            model: root.cmdModel
            spacing: root.cellSpacing
            clip: true
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            cacheBuffer: 200

            onContentYChanged: root._checkEnd()
            onContentHeightChanged: {
                if (contentHeight > _lastContentHeight)
                    root._endArmed = true;
                _lastContentHeight = contentHeight;
                root._checkEnd();
            }

            ScrollBar.vertical: VelmScrollBar {
                policy: viewport.scrollable ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            delegate: Loader {
                id: row

                required property bool isSection
                required property string sectionName
                required property int rowSectionIdx
                required property int rowStartItem
                required property int rowItemCount
                required property int rowColumns
                required property real rowAspectRatio
                required property real rowInset
                required property var rowCells

                width: ListView.view ? ListView.view.width : 0
                sourceComponent: isSection ? headerComponent : cellsComponent

                Component {
                    id: headerComponent

                    SectionHeader {
                        width: row.width
                        text: row.sectionName
                        leftPadding: root.horizontalPadding
                    }
                }

                Component {
                    id: cellsComponent

                    Item {
                        id: cellRow

                        objectName: "gridCellRow"
                        readonly property real cellWidth: Math.floor((row.width - 2 * root.horizontalPadding
                                                                      - root.cellSpacing * (row.rowColumns - 1)) / row.rowColumns)
                        readonly property real cellHeight: Math.floor(cellWidth / row.rowAspectRatio)
                        readonly property bool hasTitle: root.showCellTitle && (row.rowCells ?? []).some(c => !!c.title)
                        readonly property bool hasSubtitle: root.showCellSubtitle && (row.rowCells ?? []).some(c => !!c.subtitle)
                        readonly property real textBandHeight: !hasTitle && !hasSubtitle ? 0
                            : root._textGap + (hasTitle ? root._titleLineHeight : 0) + (hasSubtitle ? root._subtitleLineHeight : 0)

                        width: row.width
                        height: Math.max(0, cellHeight) + textBandHeight

                        Repeater {
                            model: row.rowItemCount

                            Item {
                                id: cell

                                required property int index
                                objectName: "gridCell"
                                readonly property var cellData: (row.rowCells ?? [])[index] ?? ({})
                                readonly property int item: row.rowStartItem + index
                                readonly property bool selected: root.cmdModel !== null
                                                                 && root.cmdModel.selectedSection === row.rowSectionIdx
                                                                 && root.cmdModel.selectedItem === item
                                readonly property bool hovered: pointer.containsMouse && HoverActivation.active
                                readonly property real inset: row.rowInset
                                readonly property bool effectLayer: inset <= 0 && root.appearance.gridContentEffect !== null

                                x: root.horizontalPadding + index * (cellRow.cellWidth + root.cellSpacing)
                                width: cellRow.cellWidth
                                height: cellRow.height
                                // A view too narrow for its columns gives cells with no room to draw in.
                                visible: cellRow.cellWidth > 0

                                Accessible.role: Accessible.Cell
                                Accessible.name: root.showCellTitle ? (cellData.title ?? "") : ""
                                Accessible.description: root.showCellSubtitle ? (cellData.subtitle ?? "") : ""
                                Accessible.selectable: true
                                Accessible.selected: selected

                                SourceBlendRect {
                                    objectName: "cellBackground"
                                    width: cellRow.cellWidth
                                    height: cellRow.cellHeight
                                    radius: 10
                                    backgroundColor: root.appearance.delegateBackdrop
                                    color: cell.selected ? root.appearance.gridSelectionFill
                                         : cell.hovered ? root.appearance.gridHoverFill : root.appearance.gridFill
                                }

                                GridCell {
                                    x: cellRow.cellWidth * cell.inset
                                    y: cellRow.cellHeight * cell.inset
                                    width: cellRow.cellWidth * (1 - 2 * cell.inset)
                                    height: cellRow.cellHeight * (1 - 2 * cell.inset)
                                    sourceComponent: root.cellDelegate
                                    cellSection: row.rowSectionIdx
                                    cellItem: cell.item
                                    cellSelected: cell.selected
                                    cellHovered: cell.hovered
                                    cellSize: cellRow.cellWidth
                                    cellWidth: cellRow.cellWidth
                                    cellHeight: cellRow.cellHeight
                                    cell: cell.cellData
                                    cmdModel: root.cmdModel
                                    layer.enabled: cell.effectLayer
                                    layer.effect: cell.effectLayer ? root.appearance.gridContentEffect : null
                                }

                                // Rounds edge-to-edge content where no effect does.
                                SourceBlendRect {
                                    width: cellRow.cellWidth
                                    height: cellRow.cellHeight
                                    radius: 10
                                    cornerMask: true
                                    backgroundColor: Config.withAlpha(Theme.background, Config.windowOpacity)
                                    visible: cell.inset <= 0 && root.appearance.gridContentEffect === null
                                }

                                SourceBlendRect {
                                    objectName: "cellOutline"
                                    width: cellRow.cellWidth
                                    height: cellRow.cellHeight
                                    radius: 10
                                    overlay: true
                                    color: "transparent"
                                    borderWidth: cell.selected ? root.appearance.gridSelectionBorderWidth
                                               : cell.hovered ? root.appearance.gridHoverBorderWidth : 0
                                    borderColor: cell.selected ? root.appearance.gridSelectionOutline
                                                               : root.appearance.gridHoverOutline
                                }

                                Text {
                                    objectName: "cellTitle"
                                    visible: cellRow.hasTitle
                                    y: cellRow.cellHeight + root._textGap
                                    width: cellRow.cellWidth
                                    height: root._titleLineHeight
                                    text: cell.cellData.title ?? ""
                                    // Cell titles are data (file and font names); never markup.
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    font.pointSize: Theme.smallerFontSize
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignHCenter
                                }

                                Text {
                                    objectName: "cellSubtitle"
                                    visible: cellRow.hasSubtitle
                                    y: cellRow.cellHeight + root._textGap + (cellRow.hasTitle ? root._titleLineHeight + root._textGap : 0)
                                    width: cellRow.cellWidth
                                    height: root._subtitleLineHeight
                                    text: cell.cellData.subtitle ?? ""
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    font.pointSize: Theme.smallerFontSize - 1
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignHCenter
                                    opacity: 0.7
                                }

                                DraggableMouseArea {
                                    id: pointer

                                    anchors.fill: parent
                                    hoverEnabled: true
                                    draggable: cell.cellData.draggable === true

                                    onItemClicked: {
                                        if (!root.cmdModel)
                                            return;
                                        root.cmdModel.select(row.rowSectionIdx, cell.item);
                                        if (Config.activateOnSingleClick)
                                            root.cmdModel.activateSelected();
                                    }
                                    onItemActivated: {
                                        if (!root.cmdModel)
                                            return;
                                        root.cmdModel.select(row.rowSectionIdx, cell.item);
                                        // With single-click activation the first click of the pair
                                        // has already run it; a second run would repeat the action.
                                        if (!Config.activateOnSingleClick)
                                            root.cmdModel.activateSelected();
                                    }
                                    onDragRequested: {
                                        if (!root.cmdModel)
                                            return;
                                        root.cmdModel.select(row.rowSectionIdx, cell.item);
                                        root.cmdModel.startDrag(row.rowSectionIdx, cell.item, cell);
                                    }
                                }

                                VelmToolTip {
                                    text: cell.cellData.tooltip ?? ""
                                    visible: cell.hovered && text !== ""
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    VelmWheelHandler {
        target: gridList
    }

    Loader {
        objectName: "gridEmptyState"
        anchors.fill: parent
        active: root._empty && !root.suppressEmpty && !root._awaitingData
        visible: active
        sourceComponent: root.emptyViewComponent ?? defaultEmptyView
    }

    Component {
        id: defaultEmptyView

        EmptyView {
            title: root.emptyTitle
            description: root.emptyDescription
            icon: root.emptyIcon
        }
    }
}
