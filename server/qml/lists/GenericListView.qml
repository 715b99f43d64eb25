pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The list beneath every sectioned list of the launcher. A consumer sets `model` and `listModel`
// to the same model and supplies the row delegate; the key routing makes the moves. Row
// positions, header skipping, section jumps and wrap-around all come from the model: the view
// only moves its current row where the model says and scrolls so that the row (with its section
// header when it is a section's first item) shows in the uncovered part of the view.
Item {
    id: root

    required property SectionListModel listModel
    property alias model: list.model
    property alias delegate: list.delegate
    property alias currentIndex: list.currentIndex
    readonly property alias count: list.count
    readonly property alias listView: list
    readonly property alias viewport: viewport
    // What the list keeps free above and below its rows: its height minus this is what they get.
    readonly property real rowMargins: list.topMargin + list.bottomMargin
    property Component detailComponent: null
    property real detailRatio: 0.65
    property bool detailVisible: false
    property string emptyTitle: qsTr("No results")
    property string emptyDescription: ""
    property var emptyIcon: Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground)
    property Component emptyViewComponent: null
    property bool suppressEmpty: false
    property bool autoWireModel: false
    property bool selectFirstOnReset: true
    property bool canLoadMore: false
    property real endReachedThreshold: height * 1.5

    readonly property bool _showDetail: detailComponent !== null && detailVisible
    readonly property bool _empty: list.count === 0
    readonly property bool _awaitingData: !!listModel && listModel.awaitingData === true
    property bool _endArmed: true
    readonly property bool _wired: autoWireModel && !!listModel

    signal itemActivated(int index)
    signal itemSelected(int index)
    signal endReached()

    KeyTarget.onMoveDown: root.moveDown()
    KeyTarget.onMoveUp: root.moveUp()
    KeyTarget.onMoveSectionDown: root.moveSectionDown()
    KeyTarget.onMoveSectionUp: root.moveSectionUp()
    KeyTarget.onMovePageDown: root.movePageDown()
    KeyTarget.onMovePageUp: root.movePageUp()
    KeyTarget.onMoveFirst: root.moveFirst()
    KeyTarget.onMoveLast: root.moveLast()

    // Without a model every move is a no-op that still consumes the key.
    function moveDown() {
        if (!root.listModel)
            return true;
        return root._moveTo(root.listModel.nextSelectableIndex(list.currentIndex, 1));
    }

    function moveUp() {
        if (!root.listModel || root.revealCurrentSectionHeaderIfHidden())
            return true;
        return root._moveTo(root.listModel.nextSelectableIndex(list.currentIndex, -1));
    }

    function moveSectionDown() {
        if (!root.listModel)
            return true;
        if (typeof root.listModel.nextSectionIndex !== "function")
            return root.moveDown();
        return root._moveTo(root.listModel.nextSectionIndex(list.currentIndex, 1));
    }

    function moveSectionUp() {
        if (!root.listModel)
            return true;
        if (typeof root.listModel.nextSectionIndex !== "function")
            return root.moveUp();
        if (root.revealCurrentSectionHeaderIfHidden())
            return true;
        return root._moveTo(root.listModel.nextSectionIndex(list.currentIndex, -1));
    }

    // Page Up and Page Down: as many rows as the uncovered part of the view shows, stopping at
    // either end rather than wrapping around.
    function movePageDown() {
        return root._movePage(1);
    }

    function movePageUp() {
        return root._movePage(-1);
    }

    function _movePage(direction) {
        if (!root.listModel)
            return true;
        const rowHeight = list.currentItem && list.currentItem.height > 0 ? list.currentItem.height : 40;
        const visibleHeight = Math.max(list.height - viewport.topInset, rowHeight);
        const steps = Math.max(1, Math.floor(visibleHeight / rowHeight) - 1);
        let index = list.currentIndex;
        for (let i = 0; i < steps; ++i) {
            const next = root.listModel.nextSelectableIndex(index, direction);
            if (next < 0 || next === index || (direction > 0) !== (next > index))
                break;
            index = next;
        }
        return root._moveTo(index);
    }

    // Home and End: the first and the last selectable row.
    function moveFirst() {
        if (!root.listModel)
            return true;
        return root._moveToRow(root.listModel.nextSelectableIndex(-1, 1));
    }

    function moveLast() {
        if (!root.listModel)
            return true;
        return root._moveToRow(root.listModel.nextSelectableIndex(root._rowCount(), -1));
    }

    // The list may not have seen a reset yet; the model's own count is the new one.
    function _rowCount() {
        return typeof root.listModel.rowCount === "function" ? root.listModel.rowCount() : list.count;
    }

    // A list without selectable rows answers with where the walk started, which may be no row.
    function _moveToRow(index) {
        return index >= 0 && index < root._rowCount() ? root._moveTo(index) : true;
    }

    function selectFirst() {
        if (root.listModel)
            list.currentIndex = root.listModel.nextSelectableIndex(-1, 1);
        return true;
    }

    function sectionScrollTarget(index, direction) {
        if (root.listModel && typeof root.listModel.scrollTargetIndex === "function")
            return root.listModel.scrollTargetIndex(index, direction);
        return index;
    }

    // Up on a section's first item first brings a hidden header into view; true when it scrolled.
    function revealCurrentSectionHeaderIfHidden() {
        if (list.currentIndex < 0)
            return false;
        const target = root.sectionScrollTarget(list.currentIndex, -1);
        if (target === list.currentIndex)
            return false;
        const before = list.contentY;
        viewport.revealIndex(target);
        return Math.abs(list.contentY - before) > 0.5;
    }

    function _moveTo(next) {
        if (next === list.currentIndex)
            return true;
        list.currentIndex = next;
        // Direction -1 for both ways: the header above a section's first item comes along.
        viewport.revealIndex(root.sectionScrollTarget(next, -1), ListView.Contain, next);
        return true;
    }

    // Fires endReached at most once per growth of the content. A list that does not fill its view
    // fires even at its top, so a short first page pulls in the next.
    function _maybeFireEnd() {
        if (!root.canLoadMore || !root._endArmed)
            return;
        if (list.contentHeight <= 0)
            return;
        // Not the viewport's scrollable: its binding may lag behind this content height change.
        const scrollable = list.contentHeight > list.height - viewport.topInset;
        if (scrollable && list.atYBeginning)
            return;
        if (list.contentY + list.height >= list.contentHeight - root.endReachedThreshold) {
            root._endArmed = false;
            root.endReached();
        }
    }

    function _selectFirstIfNone() {
        if (root._wired && list.currentIndex < 0 && list.count > 0) {
            root.selectFirst();
            root._handBack();
        }
    }

    // The selection just made may have replaced the view, a list by a detail, and let the model go.
    function _handBack() {
        if (root.listModel)
            root.listModel.setSelectedIndex(list.currentIndex);
    }

    // Above the first selectable row there are only headers: with it current, the list shows
    // from its top. The list view itself only keeps the current row in view, so a selection that
    // comes back to the first row from further down (the model's, after a refresh) would leave the
    // header above it scrolled out, there to stay.
    function _showTopForFirstRow() {
        if (root._wired && list.currentIndex >= 0
                && list.currentIndex === root.listModel.nextSelectableIndex(-1, 1))
            viewport.resetPosition();
    }

    onListModelChanged: {
        if (root._wired && list.count > 0) {
            root.selectFirst();
            root._handBack();
        }
    }
    onCanLoadMoreChanged: {
        if (root.canLoadMore) {
            root._endArmed = true;
            Qt.callLater(root._maybeFireEnd);
        }
    }
    onItemSelected: index => {
        if (root._wired)
            root.listModel.setSelectedIndex(index);
    }
    onItemActivated: {
        if (root._wired)
            root.listModel.activateSelected();
    }

    Connections {
        target: root.listModel
        ignoreUnknownSignals: true

        function onModelReset() {
            if (root._wired) {
                const rows = root._rowCount();
                if (root.selectFirstOnReset || list.currentIndex < 0 || list.currentIndex >= rows) {
                    root.selectFirst();
                    // Keep the first row out from under the header overlay.
                    if (viewport.topInset > 0)
                        Qt.callLater(viewport.resetPosition);
                }
                // The model forgot its selection in the reset: hand the row back even unchanged.
                root._handBack();
            }
            root._endArmed = true;
            list._lastContentHeight = 0;
            Qt.callLater(root._maybeFireEnd);
        }

        // The rows changed in place for a new start: as after a reset, the first selectable row
        // at the top, handed back even when it is the row selected before.
        function onSelectionRestarted() {
            if (root._wired) {
                root.selectFirst();
                viewport.resetPosition();
                root._handBack();
            }
            root._endArmed = true;
            list._lastContentHeight = 0;
            Qt.callLater(root._maybeFireEnd);
        }

        function onSelectedIndexChanged() {
            if (root._wired && list.currentIndex !== root.listModel.selectedIndex)
                list.currentIndex = root.listModel.selectedIndex;
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        visible: !root._empty

        ListScrollViewport {
            id: viewport
            objectName: "viewport"

            Layout.fillWidth: true
            Layout.fillHeight: true
            list: list
            topPadding: 4
            bottomPadding: 4

            ListView {
                id: list
                objectName: "list"

                property real _lastContentHeight: 0

                anchors.fill: parent
                clip: true
                reuseItems: true
                cacheBuffer: 200
                interactive: false
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 0
                currentIndex: -1
                // As the viewport binds them, but from the start, so the list first rests at its top.
                topMargin: viewport.topInset + viewport.topPadding
                bottomMargin: viewport.bottomInset + viewport.bottomPadding

                onCurrentIndexChanged: {
                    root.itemSelected(currentIndex);
                    root._showTopForFirstRow();
                }
                // The list applies its own pending change to the current row after this signal, so
                // the first row is chosen once that is done.
                onCountChanged: {
                    if (root._wired && currentIndex < 0 && count > 0)
                        Qt.callLater(root._selectFirstIfNone);
                }
                onContentYChanged: root._maybeFireEnd()
                // The list grows its content height row by row while it lays out; the check waits
                // for the end of the pass, so a full first page is not taken for a short one.
                onContentHeightChanged: {
                    if (contentHeight > _lastContentHeight)
                        root._endArmed = true;
                    _lastContentHeight = contentHeight;
                    Qt.callLater(root._maybeFireEnd);
                }

                VelmWheelHandler {
                    target: list
                }

                ScrollBar.vertical: VelmScrollBar {
                    policy: viewport.scrollable ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                }
            }

            QuickAccessOverlay {
                objectName: "quickAccessOverlay"
                list: list
                topInset: viewport.topInset
                bottomInset: viewport.bottomInset
                active: !!Launcher && Launcher.commandHeld && !Launcher.alertModel.visible && !Launcher.actionPanel.open
                        && !Launcher.footerMenu.panel.open && !Launcher.overlay.active
            }
        }

        ContentDivider {
            objectName: "detailDivider"
            vertical: true
            visible: root._showDetail
            Layout.fillHeight: true
        }

        Loader {
            id: detailLoader
            objectName: "detailLoader"

            active: root._showDetail
            visible: active
            sourceComponent: root.detailComponent
            Layout.preferredWidth: root.width * root.detailRatio
            Layout.fillHeight: true
        }
    }

    Loader {
        id: emptyLoader
        objectName: "emptyLoader"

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

    HoverResetOnModelChange {
        target: root.listModel
    }
}
