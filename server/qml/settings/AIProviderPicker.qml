pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The searchable list of provider types that can be added, grouped by category. Arrow keys move
// a selection that stops at both ends, Return picks it; a type that cannot run here is shown
// dimmed with its reason and cannot be picked. The list is a snapshot taken at each opening.
VelmModal {
    id: root

    required property AISettingsModel model
    property var _items: []
    property string query: ""
    property int selectedIndex: 0
    readonly property var filtered: _filter(_items, query)
    readonly property var sections: filtered.sections
    readonly property var items: filtered.items
    readonly property alias searchInput: searchInput
    readonly property alias list: list

    signal chosen(string type, string label, var icon, bool allowMultiple, bool needsSetup)

    function _filter(all, text) {
        const q = text.trim().toLowerCase();
        const sectionList = [];
        const byCategory = {};
        for (const item of all) {
            if (q !== "" && !(String(item.label).toLowerCase().includes(q)
                              || String(item.description).toLowerCase().includes(q)
                              || String(item.category).toLowerCase().includes(q)))
                continue;
            let section = byCategory[item.category];
            if (!section) {
                section = { category: item.category, items: [] };
                byCategory[item.category] = section;
                sectionList.push(section);
            }
            section.items.push(item);
        }
        const shown = [];
        for (const section of sectionList)
            section.items = section.items.map(item => {
                const copy = Object.assign({}, item);
                copy.index = shown.length;
                shown.push(copy);
                return copy;
            });
        return { sections: sectionList, items: shown };
    }

    function openPicker() {
        _items = model.pickerTypes();
        searchInput.text = "";
        query = "";
        selectedIndex = 0;
        open();
    }

    function pick(item) {
        if (!item || (item.missing ?? "") !== "")
            return;
        close();
        chosen(item.type, item.label, item.icon, item.allowMultiple, item.needsSetup);
    }

    function pickSelected() {
        if (selectedIndex >= 0 && selectedIndex < items.length)
            pick(items[selectedIndex]);
    }

    function moveSelection(delta) {
        if (items.length === 0)
            return;
        HoverActivation.reset();
        selectedIndex = Math.max(0, Math.min(items.length - 1, selectedIndex + delta));
    }

    parent: Overlay.overlay
    width: Math.min((parent ? parent.width : 620) - 40, 580)
    height: Math.min((parent ? parent.height : 600) - 80, 520)
    padding: 0

    onQueryChanged: {
        HoverActivation.reset();
        selectedIndex = 0;
    }
    onOpened: searchInput.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 52

            TextInput {
                id: searchInput

                objectName: "pickerSearch"
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                verticalAlignment: TextInput.AlignVCenter
                font.family: Theme.fontFamily
                font.pointSize: Theme.regularFontSize * 1.2
                color: Theme.foreground
                selectionColor: Theme.textSelectionBg
                selectedTextColor: Theme.textSelectionFg
                selectByMouse: true
                clip: true
                onTextChanged: root.query = text
                Keys.onUpPressed: root.moveSelection(-1)
                Keys.onDownPressed: root.moveSelection(1)
                Keys.onReturnPressed: root.pickSelected()
                Keys.onEnterPressed: root.pickSelected()

                Text {
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: searchInput.displayText === ""
                    text: qsTr("Search providers…")
                    color: Theme.textPlaceholder
                    font: searchInput.font
                    textFormat: Text.PlainText
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: Qt.IBeamCursor
                }
            }
        }

        VelmDivider {
            Layout.fillWidth: true
        }

        Flickable {
            id: list

            objectName: "pickerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: listColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            function ensureVisible(row) {
                const y = row.mapToItem(listColumn, 0, 0).y;
                if (y < contentY)
                    contentY = y;
                else if (y + row.height > contentY + height)
                    contentY = y + row.height - height;
            }

            VelmWheelHandler {
                target: list
            }

            ScrollBar.vertical: VelmScrollBar {
                policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: listColumn

                width: list.width
                spacing: 0

                Text {
                    objectName: "pickerEmpty"
                    Layout.fillWidth: true
                    Layout.margins: 16
                    visible: root.sections.length === 0
                    text: qsTr("No providers match.")
                    color: Theme.textMuted
                    font.pointSize: Theme.smallerFontSize
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }

                Repeater {
                    model: root.sections

                    delegate: ColumnLayout {
                        id: sectionBlock

                        required property var modelData

                        Layout.fillWidth: true
                        spacing: 0

                        SettingsSectionLabel {
                            objectName: "pickerHeading"
                            Layout.leftMargin: 20
                            Layout.topMargin: 12
                            Layout.bottomMargin: 4
                            text: sectionBlock.modelData.category
                        }

                        Repeater {
                            model: sectionBlock.modelData.items

                            delegate: Rectangle {
                                id: row

                                required property var modelData
                                readonly property bool selected: root.selectedIndex === modelData.index
                                readonly property bool hovered: pointer.hovered && HoverActivation.active
                                readonly property bool missing: (modelData.missing ?? "") !== ""
                                readonly property color _fg: selected ? Theme.listItemSelectionFg : Theme.foreground

                                objectName: "pickerRow_" + modelData.type
                                Layout.fillWidth: true
                                Layout.leftMargin: 8
                                Layout.rightMargin: 8
                                Layout.preferredHeight: 50
                                radius: 8
                                color: selected ? Theme.listItemSelectionBg
                                                : hovered ? Theme.listItemHoverBg : "transparent"

                                onSelectedChanged: {
                                    if (selected)
                                        list.ensureVisible(row);
                                }

                                HoverHandler {
                                    id: pointer

                                    cursorShape: row.missing ? Qt.ArrowCursor : Qt.PointingHandCursor
                                }

                                TapHandler {
                                    onTapped: root.pick(row.modelData)
                                }

                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 12
                                    anchors.rightMargin: 12
                                    spacing: 12
                                    opacity: row.missing ? 0.5 : 1

                                    VelmImage {
                                        Layout.preferredWidth: 22
                                        Layout.preferredHeight: 22
                                        sourceSize: Qt.size(22, 22)
                                        source: row.modelData.icon ? row.modelData.icon.withFillColor(row._fg) : ""
                                    }

                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 0
                                        spacing: 2

                                        Text {
                                            objectName: "pickerLabel"
                                            Layout.fillWidth: true
                                            text: row.modelData.label
                                            color: row._fg
                                            font.pointSize: Theme.regularFontSize
                                            elide: Text.ElideRight
                                            textFormat: Text.PlainText
                                        }

                                        Text {
                                            id: descriptionText

                                            objectName: "pickerDescription"
                                            Layout.fillWidth: true
                                            text: row.modelData.description
                                            color: row.selected ? Theme.listItemSelectionFg : Theme.textMuted
                                            opacity: row.selected ? 0.8 : 1
                                            font.pointSize: Theme.smallerFontSize
                                            elide: Text.ElideRight
                                            textFormat: Text.PlainText

                                            HoverHandler {
                                                id: descriptionHover
                                            }

                                            VelmToolTip {
                                                visible: descriptionHover.hovered && descriptionText.truncated
                                                text: row.modelData.description
                                            }
                                        }
                                    }

                                    Text {
                                        objectName: "pickerHint"
                                        visible: row.missing || row.modelData.configured
                                        text: row.missing ? row.modelData.missing : qsTr("Add another")
                                        color: row.selected ? Theme.listItemSelectionFg : Theme.textPlaceholder
                                        font.pointSize: Theme.smallerFontSize
                                        textFormat: Text.PlainText
                                    }

                                    VelmImage {
                                        Layout.preferredWidth: 14
                                        Layout.preferredHeight: 14
                                        sourceSize: Qt.size(14, 14)
                                        visible: !row.missing
                                        source: Img.icon(BuiltinIcon.ChevronRightSmall)
                                                    .withFillColor(row.selected ? Theme.listItemSelectionFg : Theme.textMuted)
                                    }
                                }
                            }
                        }
                    }
                }

                Item {
                    Layout.preferredHeight: 8
                }
            }
        }
    }
}
