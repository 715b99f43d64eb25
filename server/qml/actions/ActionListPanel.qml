pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The action panel's page for a list of actions: rows grouped into sections and divided by
// lines, above a filter field. The model decides what activation does; the panel only moves the
// selection, forwards the filter and asks the model to activate the current row. The launcher's
// key routing calls its moves and activation; the filter field only types. While any action has
// an icon, every row keeps an icon's place, so the titles stand in one column.
Item {
    id: root

    KeyTarget.role: KeyTarget.Panel
    KeyTarget.panel: root.controller
    KeyTarget.onSettle: root.settleTyped()
    KeyTarget.onMoveUp: root.moveUp()
    KeyTarget.onMoveDown: root.moveDown()
    KeyTarget.onMoveSectionUp: root.moveSectionUp()
    KeyTarget.onMoveSectionDown: root.moveSectionDown()
    KeyTarget.onActivate: root.activateCurrent()

    property PopupMaterialStyle popupStyle: null
    required property ActionPanelModel model
    // The controller looks modified shortcuts up here, by this name.
    property var boundActions: model
    property ActionPanelController controller: Launcher?.actionPanel ?? null
    readonly property int listPadding: 6
    readonly property int emptyPadding: 32
    readonly property bool _empty: list.count === 0

    function sectionScrollTarget(index, direction) {
        if (!model || typeof model.scrollTargetIndex !== "function")
            return index;
        return model.scrollTargetIndex(index, direction);
    }

    function _reveal(index) {
        if (index >= 0)
            list.positionViewAtIndex(index, ListView.Contain);
    }

    function _select(index) {
        list.currentIndex = index;
        // Moving onto a section's first action in either direction also shows its header.
        _reveal(sectionScrollTarget(index, -1));
    }

    function revealCurrentSectionHeaderIfHidden() {
        const current = list.currentIndex;
        if (current < 0)
            return false;
        const target = sectionScrollTarget(current, -1);
        if (target === current)
            return false;
        const before = list.contentY;
        _reveal(target);
        return Math.abs(list.contentY - before) > 0.5;
    }

    function _move(next) {
        if (next !== list.currentIndex)
            _select(next);
    }

    function moveUp() {
        if (!model || revealCurrentSectionHeaderIfHidden())
            return;
        _move(model.nextSelectableIndex(list.currentIndex, -1));
    }

    function moveDown() {
        if (!model)
            return;
        _move(model.nextSelectableIndex(list.currentIndex, 1));
    }

    function moveSectionUp() {
        if (!model || typeof model.nextSectionIndex !== "function") {
            moveUp();
            return;
        }
        if (revealCurrentSectionHeaderIfHidden())
            return;
        _move(model.nextSectionIndex(list.currentIndex, -1));
    }

    function moveSectionDown() {
        if (!model || typeof model.nextSectionIndex !== "function") {
            moveDown();
            return;
        }
        _move(model.nextSectionIndex(list.currentIndex, 1));
    }

    function activateCurrent() {
        if (model && list.currentIndex >= 0)
            model.activate(list.currentIndex);
    }

    // A key that acts (Return, a move, a shortcut) acts on what was typed: the key routing calls
    // this first, so Return typed ahead never runs the row the old filter showed.
    function settleTyped() {
        if (!filterTimer.running)
            return;
        filterTimer.stop();
        if (model)
            model.setFilter(filterField.text);
    }

    function focusFilter() {
        filterField.forceActiveFocus();
    }

    function _selectFirst() {
        // Rows laid out now, not at the next frame, so the first height is already the right one.
        list.forceLayout();
        const first = model ? model.nextSelectableIndex(-1, 1) : -1;
        list.currentIndex = first >= 0 ? first : -1;
        if (first >= 0)
            list.positionViewAtBeginning();
    }

    implicitHeight: (_empty ? emptyText.implicitHeight + 2 * emptyPadding : list.contentHeight + 2 * listPadding)
                    + 36 + 1

    Component.onCompleted: _selectFirst()

    Connections {
        target: root.model
        function onModelReset() { root._selectFirst(); }
    }

    HoverResetOnModelChange {
        target: root.model
    }

    HoverResetOnShow {
        target: root
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Text {
            id: emptyText
            objectName: "emptyText"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: root.emptyPadding
            Layout.bottomMargin: root.emptyPadding
            visible: root._empty
            text: "No matching actions"
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        ListView {
            id: list
            objectName: "list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !root._empty
            model: root.model
            topMargin: root.listPadding
            bottomMargin: root.listPadding
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            currentIndex: -1
            keyNavigationEnabled: false

            ScrollBar.vertical: VelmScrollBar {
                policy: list.contentHeight + list.topMargin + list.bottomMargin > list.height
                        ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            delegate: Loader {
                id: row

                required property int index
                required property var model
                readonly property string itemType: model.itemType ?? ""

                width: ListView.view.width
                sourceComponent: itemType === "section" ? headerRow : itemType === "divider" ? dividerRow : actionRow

                Component {
                    id: headerRow
                    SectionHeader {
                        text: row.model.title ?? ""
                    }
                }

                Component {
                    id: dividerRow
                    Item {
                        height: 9
                        Rectangle {
                            anchors.centerIn: parent
                            width: row.width - 24
                            height: 1
                            color: Config.withAlpha(Theme.divider, 0.5)
                        }
                    }
                }

                Component {
                    id: actionRow
                    ActionItemDelegate {
                        width: row.width
                        popupStyle: root.popupStyle
                        title: row.model.title ?? ""
                        iconSource: row.model.iconSource ?? ""
                        iconSlot: root.model?.hasIcons ?? false
                        shortcutTokens: row.model.shortcutTokens ?? []
                        shortcutKept: row.model.shortcutKept ?? false
                        isSubmenu: row.model.isSubmenu ?? false
                        isDanger: row.model.isDanger ?? false
                        selected: list.currentIndex === row.index
                        onClicked: {
                            list.currentIndex = row.index;
                            root.model.activate(row.index);
                        }
                    }
                }
            }
        }

        VelmWheelHandler {
            target: list
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Config.withAlpha(Theme.divider, 0.5)
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 36

            VelmImage {
                id: filterIcon
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                opacity: 0.5
                source: Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground)
            }

            TextInput {
                id: filterField
                objectName: "filterField"
                anchors.left: filterIcon.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                verticalAlignment: TextInput.AlignVCenter
                font.family: Theme.fontFamily
                font.pointSize: Theme.smallerFontSize
                color: Theme.foreground
                selectionColor: Theme.textSelectionBg
                selectedTextColor: Theme.textSelectionFg
                clip: true

                onTextEdited: filterTimer.restart()

                Text {
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: filterField.text === ""
                    text: "Filter actions..."
                    textFormat: Text.PlainText
                    color: Theme.textPlaceholder
                    font: filterField.font
                }
            }

            // Edits closer together than this give one filter call.
            Timer {
                id: filterTimer
                interval: 16
                onTriggered: {
                    if (root.model)
                        root.model.setFilter(filterField.text);
                }
            }
        }
    }
}
