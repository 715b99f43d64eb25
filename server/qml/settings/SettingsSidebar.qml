pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The settings window's left column: a search field over the list of everything that can be
// opened. Browsing (empty field), the selected row is the current page and the arrows open the
// neighbouring page. Searching, the list holds results and the arrows only move a highlight
// until Return or a tap opens it. The field keeps the keyboard focus throughout.
Item {
    id: root

    property real topInset: 0
    readonly property real _searchZoneHeight: topInset + 46
    readonly property real _edgeInset: Style.sidebarContentInset
    property string _selectedKey: ""
    readonly property bool _searching: extSearchField.text !== ""
    readonly property string _activeKey: _searching ? _selectedKey : Settings.currentPage
    readonly property var _model: Settings.sidebarModel
    readonly property alias searchField: extSearchField
    readonly property alias list: navList

    function _textChanged(text) {
        HoverActivation.reset();
        root._model.setQuery(text);
        root._selectedKey = text !== "" ? root._model.keyAt(root._model.firstSelectableRow()) : "";
    }

    function _move(delta) {
        const next = root._model.stepRow(root._model.indexOfKey(root._activeKey), delta);
        if (next < 0)
            return;
        const key = root._model.keyAt(next);
        if (root._searching)
            root._selectedKey = key;
        else
            Settings.currentPage = key;
        navList.positionViewAtIndex(next, ListView.Contain);
    }

    function _activate(key) {
        const idx = root._model.indexOfKey(key);
        if (idx < 0)
            return;
        const wasSearching = root._searching;
        const kind = root._model.kindAt(idx);
        if (kind === "command")
            Settings.selectExtension(key);
        else if (kind === "tool")
            Settings.selectTool(root._model.pageAt(idx), key);
        else
            Settings.currentPage = root._model.pageAt(idx);
        extSearchField.text = "";
        if (wasSearching)
            Qt.callLater(root._revealCurrentPage);
    }

    function _revealCurrentPage() {
        const i = root._model.indexOfKey(Settings.currentPage);
        if (i >= 0)
            navList.positionViewAtIndex(i, ListView.Beginning);
    }

    ListView {
        id: navList

        objectName: "navList"
        anchors.fill: parent
        anchors.topMargin: root._searchZoneHeight
        clip: true
        topMargin: 2
        bottomMargin: 8
        boundsBehavior: Flickable.StopAtBounds
        model: root._model
        interactive: contentHeight > height

        ScrollBar.vertical: VelmScrollBar {
            bottomPadding: 16
            policy: navList.contentHeight > navList.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        VelmWheelHandler {
            target: navList
        }

        delegate: Item {
            id: row

            required property int index
            required property string key
            required property string kind
            required property string label
            required property var icon
            required property string iconSource
            required property var model
            // Not a required property: it would hide the item's own `enabled`.
            readonly property bool providerEnabled: model.enabled !== false
            readonly property bool selected: root._activeKey === key && kind !== "divider"
            readonly property bool hovered: rowHover.hovered && HoverActivation.active

            objectName: "navRow_" + (key !== "" ? key : "divider" + index)
            width: navList.width
            height: kind === "divider" ? 18 : 32

            Accessible.role: Accessible.ListItem
            Accessible.name: label ?? ""
            Accessible.selectable: true
            Accessible.selected: selected
            Accessible.ignored: kind === "divider"

            VelmDivider {
                visible: row.kind === "divider"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
            }

            SourceBlendRect {
                objectName: "rowBackground"
                visible: row.kind !== "divider"
                anchors.fill: parent
                anchors.leftMargin: root._edgeInset
                anchors.rightMargin: root._edgeInset
                anchors.topMargin: 1
                anchors.bottomMargin: 1
                radius: 8
                backgroundColor: Theme.background
                color: row.selected ? Theme.listItemSelectionBg
                       : row.hovered ? Config.withAlpha(Theme.listItemHoverBg, 1) : Theme.background

                HoverHandler {
                    id: rowHover
                    enabled: row.kind !== "divider"
                }

                TapHandler {
                    enabled: row.kind !== "divider"
                    onTapped: root._activate(row.key)
                }

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: row.kind === "command" || row.kind === "tool" ? 16 : 8
                    anchors.rightMargin: 8
                    spacing: 10
                    opacity: row.providerEnabled ? 1 : 0.5

                    VelmImage {
                        objectName: "rowIcon"
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        source: row.kind === "core"
                                ? Img.icon(row.icon).withFillColor(row.selected ? Theme.listItemSelectionFg : Theme.textMuted)
                                : row.iconSource
                    }

                    Text {
                        objectName: "rowLabel"
                        width: parent.width - 28
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.label ?? ""
                        textFormat: Text.PlainText
                        color: row.selected ? Theme.listItemSelectionFg : Theme.foreground
                        font.pointSize: Theme.regularFontSize
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    Item {
        objectName: "searchZone"
        z: 1
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: root._searchZoneHeight

        SourceBlendRect {
            objectName: "searchBox"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: root._edgeInset
            anchors.rightMargin: root._edgeInset
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            height: 34
            radius: 10
            color: Theme.secondaryBackground
            backgroundColor: Theme.background

            Row {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6

                VelmImage {
                    width: 14
                    height: 14
                    sourceSize: Qt.size(14, 14)
                    anchors.verticalCenter: parent.verticalCenter
                    source: Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.textMuted)
                }

                TextInput {
                    id: extSearchField

                    objectName: "extSearchField"
                    width: parent.width - 20
                    height: parent.height
                    verticalAlignment: TextInput.AlignVCenter
                    color: Theme.foreground
                    font.pointSize: Theme.regularFontSize
                    clip: true
                    focus: true
                    activeFocusOnTab: true
                    selectByMouse: true
                    onTextChanged: root._textChanged(text)

                    Keys.onPressed: event => {
                        switch (event.key) {
                        case Qt.Key_Up:
                            root._move(-1);
                            event.accepted = true;
                            break;
                        case Qt.Key_Down:
                            root._move(1);
                            event.accepted = true;
                            break;
                        case Qt.Key_Return:
                        case Qt.Key_Enter:
                            root._activate(root._activeKey);
                            event.accepted = true;
                            break;
                        case Qt.Key_Escape:
                            if (extSearchField.text !== "") {
                                extSearchField.text = "";
                                event.accepted = true;
                            }
                            break;
                        }
                    }

                    Text {
                        objectName: "searchPlaceholder"
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        text: qsTr("Search...")
                        color: Theme.textPlaceholder
                        font: extSearchField.font
                        visible: extSearchField.text === ""
                    }
                }
            }
        }
    }
}
