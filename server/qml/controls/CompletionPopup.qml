pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The pop-up list of the searchable dropdown and of the placeholder completer: entries of a
// CompletionModel, optionally under section headers and narrowed by a filter row, one row
// highlighted by the keyboard and the owner's current entry checked. It places itself below or
// above its anchor, on the side with room, estimating its height from row counts so that no
// layout pass is needed before it shows.
Popup {
    id: root

    // Closed once its window hides or its view leaves.
    readonly property PopupSightRule _sightRule: PopupSightRule { popup: root }

    property var items: []
    property var sections: []
    property CompletionModel model: null
    readonly property CompletionModel _model: model ? model : _ownModel
    property bool showFilter: false
    property string filterPlaceholder: qsTr("Filter...")
    property string currentItemId: ""
    property bool nativePanel: false
    property Item anchorItem: parent
    property int preferredEdge: Qt.BottomEdge
    property int anchorGap: 4
    property int maxListHeight: showFilter ? 300 : 200
    readonly property int itemRowHeight: 30
    readonly property int sectionRowHeight: 24
    readonly property int filterRowHeight: 28
    readonly property int filterRowMargin: 4
    readonly property int windowEdgeMargin: 8
    readonly property int count: _model ? _model.count : 0
    readonly property bool hasSelection: _highlightedIndex >= 0
    readonly property alias popupMaterial: material

    signal itemAccepted(var itemData)

    property int _highlightedIndex: -1
    property bool _above: false
    property real _anchorOffsetY: 0
    property real _listCap: maxListHeight
    readonly property real _chromeHeight: topPadding + bottomPadding + (showFilter ? filterRowHeight + filterRowMargin : 0)
    readonly property CompletionModel _ownModel: CompletionModel {}
    readonly property alias _filterField: field
    readonly property alias _filterTimer: filterTimer
    readonly property alias _list: list

    function filter(query) {
        _model.setFilter(query);
        _highlightedIndex = _model.nextSelectableIndex(-1, 1);
    }

    // A key that acts (Return, a move) acts on what was typed, not on the rows the filter showed
    // before its debounce ran.
    function _settleTyped(event) {
        if (!filterTimer.running)
            return;
        const typing = event.text !== "" && event.text >= " "
                && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier));
        if (typing || event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete)
            return;
        filterTimer.stop();
        filter(field.text);
    }

    function moveUp() {
        _highlightedIndex = _model.nextSelectableIndex(_highlightedIndex, -1);
    }

    function moveDown() {
        _highlightedIndex = _model.nextSelectableIndex(_highlightedIndex, 1);
    }

    function acceptHighlighted() {
        if (_highlightedIndex < 0)
            return;
        const data = _model.itemDataAt(_highlightedIndex);
        if (Object.keys(data).length === 0)
            return;
        itemAccepted(data);
        close();
    }

    function reposition() {
        if (visible)
            _updatePlacement();
    }

    function _updatePlacement() {
        _above = preferredEdge === Qt.TopEdge;
        _listCap = maxListHeight;
        const anchor = anchorItem;
        const win = anchor ? anchor.Window.window : null;
        if (!anchor || !win)
            return;
        _anchorOffsetY = anchor.mapToItem(root.parent, 0, 0).y;

        let bounds, pad;
        if (popupType === Popup.Window) {
            bounds = root.PopupPositioner.availableGeometry(anchor);
            pad = windowEdgeMargin;
        } else {
            const origin = anchor.mapFromItem(null, 0, 0);
            bounds = Qt.rect(origin.x, origin.y, win.width, win.height);
            // The launcher window draws its shadow inside its own rectangle.
            pad = windowEdgeMargin + (win instanceof LauncherWindowBase ? win.shadowPadding : 0);
        }

        const roomBelow = bounds.y + bounds.height - pad - anchor.height - anchorGap;
        const roomAbove = -bounds.y - anchorGap - pad;
        const headers = _model.sectionCount;
        const natural = headers * sectionRowHeight + (_model.count - headers) * itemRowHeight;
        const wanted = Math.min(natural, maxListHeight) + _chromeHeight;
        const preferredRoom = _above ? roomAbove : roomBelow;
        const otherRoom = _above ? roomBelow : roomAbove;
        if (wanted > preferredRoom && otherRoom > preferredRoom)
            _above = !_above;
        _listCap = Math.max(0, Math.min(maxListHeight, (_above ? roomAbove : roomBelow) - _chromeHeight));
    }

    function _closeWithoutFocus() {
        if (showFilter && visible && !activeFocus)
            close();
    }

    function _highlightCurrentOrFirst() {
        const current = currentItemId !== "" ? _model.indexOfItemId(currentItemId) : -1;
        _highlightedIndex = current >= 0 ? current : _model.nextSelectableIndex(-1, 1);
    }

    function _loadItems() {
        if (items && items.length > 0)
            _ownModel.setItems(items);
    }

    function _loadSections() {
        if (sections && sections.length > 0)
            _ownModel.setSections(sections);
    }

    onItemsChanged: _loadItems()
    onSectionsChanged: _loadSections()
    Component.onCompleted: {
        _loadItems();
        _loadSections();
    }

    on_HighlightedIndexChanged: {
        if (_highlightedIndex >= 0)
            list.positionViewAtIndex(_highlightedIndex, ListView.Contain);
    }
    onCountChanged: {
        if (_highlightedIndex >= count)
            _highlightedIndex = -1;
    }

    onAboutToShow: {
        if (showFilter) {
            field.text = "";
            _model.setFilter("");
        }
        _updatePlacement();
        HoverActivation.reset();
    }
    onOpened: {
        if (showFilter) {
            _highlightCurrentOrFirst();
            field.forceActiveFocus();
        }
    }
    // Closing takes the focus away before it ends, so the check waits for this turn to finish.
    onActiveFocusChanged: Qt.callLater(_closeWithoutFocus)

    popupType: nativePanel && Platform.supports("nativePanels") ? Popup.Window : Popup.Item
    padding: 4
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    y: _above ? _anchorOffsetY - height - anchorGap
              : (anchorItem ? _anchorOffsetY + anchorItem.height + anchorGap : _anchorOffsetY)

    background: PopoverBackground {
        popup: root
        surfaceComponent: material.style.backgroundComponent

        PopupMaterial {
            id: material
        }
    }

    contentItem: Item {
        implicitHeight: list.y + list.height

        Item {
            id: filterRow
            width: parent.width
            height: root.filterRowHeight + root.filterRowMargin
            visible: root.showFilter

            RowLayout {
                x: 8
                width: parent.width - 16
                height: root.filterRowHeight
                spacing: 6

                VelmImage {
                    Layout.preferredWidth: 12
                    Layout.preferredHeight: 12
                    opacity: 0.7
                    source: Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.textMuted)
                }

                TextInput {
                    id: field
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    font.pointSize: Theme.smallerFontSize
                    color: Theme.foreground
                    clip: true
                    activeFocusOnTab: false
                    onTextEdited: filterTimer.restart()

                    Keys.onPressed: event => {
                        root._settleTyped(event);
                        const chord = Keyboard.matchNavigation(event.key, event.modifiers);
                        if (event.key === Qt.Key_Return) {
                            root.acceptHighlighted();
                        } else if (event.key === Qt.Key_Escape) {
                            root.close();
                        } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                            // Swallowed: the focus stays in the field.
                        } else if (event.key === Qt.Key_Up || chord === 1) {
                            root.moveUp();
                        } else if (event.key === Qt.Key_Down || chord === 2) {
                            root.moveDown();
                        } else {
                            return;
                        }
                        event.accepted = true;
                    }

                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: field.text.length === 0
                        text: root.filterPlaceholder
                        textFormat: Text.PlainText
                        font: field.font
                        color: Theme.textPlaceholder
                        elide: Text.ElideRight
                    }
                }
            }
        }

        ListView {
            id: list
            y: root.showFilter ? root.filterRowHeight + root.filterRowMargin : 0
            width: parent.width
            height: Math.min(contentHeight, root._listCap)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root._model

            ScrollBar.vertical: VelmScrollBar {
                policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            HoverResetOnModelChange {
                target: root._model
            }

            VelmWheelHandler {
                target: list
            }

            delegate: Item {
                id: row

                required property int index
                required property string itemType
                required property string title
                required property string iconSource
                required property var itemData
                readonly property bool isSection: itemType === "section"
                readonly property bool highlighted: !isSection && index === root._highlightedIndex
                readonly property bool current: !isSection && root.currentItemId !== "" && itemData
                                                && itemData.id !== undefined && String(itemData.id) === root.currentItemId
                readonly property color textColor: highlighted ? rowBackground.selectedText : Theme.foreground

                width: ListView.view.width
                height: isSection ? root.sectionRowHeight : root.itemRowHeight

                Accessible.role: isSection ? Accessible.Heading : Accessible.ListItem
                Accessible.name: title
                Accessible.selectable: !isSection
                Accessible.selected: highlighted || current

                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    visible: row.isSection
                    verticalAlignment: Text.AlignVCenter
                    text: row.title
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pointSize: Theme.smallerFontSize
                    font.bold: true
                    elide: Text.ElideRight
                }

                PopupItemBackground {
                    id: rowBackground
                    x: 2
                    width: parent.width - 4
                    height: parent.height
                    visible: !row.isSection
                    radius: 6
                    selected: row.highlighted
                    hovered: mouse.containsMouse && HoverActivation.active
                    nativeWindow: root.popupType === Popup.Window
                    style: material.style
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 6
                    visible: !row.isSection

                    VelmImage {
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        visible: row.iconSource !== ""
                        source: row.iconSource
                    }

                    Text {
                        Layout.fillWidth: true
                        text: row.title
                        // Entry titles come from data; never read them as markup.
                        textFormat: Text.PlainText
                        color: row.textColor
                        font.pointSize: Theme.smallerFontSize
                        elide: Text.ElideRight
                    }

                    Text {
                        objectName: "checkMark"
                        visible: row.current
                        text: "✓"
                        color: row.textColor
                        font.pointSize: Theme.smallerFontSize
                    }
                }

                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    enabled: !row.isSection
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        root._highlightedIndex = row.index;
                        root.acceptHighlighted();
                    }
                }
            }
        }
    }

    Timer {
        id: filterTimer
        interval: 16
        onTriggered: root.filter(field.text)
    }
}
