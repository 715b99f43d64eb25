pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// A list of applications, as ids: one row per application and a searchable dropdown that adds
// one. Every change is reported as the complete new list through `changed`.
ColumnLayout {
    id: root

    property var model: []
    property CompletionModel appsModel: null
    property bool filled: false
    property bool readOnly: false
    property string placeholder: qsTr("+ Restrict to app\u2026")
    property string emptyText: qsTr("All applications")
    readonly property var _ids: model ? Array.from(model) : []
    readonly property alias dropdown: dropdown

    signal changed(var apps)

    function add(id) {
        if (root._ids.includes(id))
            return;
        const next = root._ids.concat([id]);
        root.model = next;
        root.changed(next);
    }

    function remove(id) {
        const next = root._ids.filter(entry => entry !== id);
        root.model = next;
        root.changed(next);
    }

    // What a row shows: the application the model knows by that id, or the id itself.
    function _entry(id) {
        const item = root.appsModel ? root.appsModel.itemDataById(id) : null;
        if (item && item.id !== undefined)
            return item;
        return { displayName: id, iconSource: "" };
    }

    Layout.fillWidth: true
    spacing: 6

    Text {
        objectName: "emptyText"
        Layout.fillWidth: true
        visible: root._ids.length === 0 && root.emptyText !== ""
        text: root.emptyText
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.italic: true
        font.pointSize: Theme.smallerFontSize
    }

    Repeater {
        model: root._ids
        delegate: Item {
            id: appRow
            required property string modelData
            readonly property var entry: root._entry(modelData, root.appsModel)
            objectName: "appRow"
            Layout.fillWidth: true
            implicitHeight: 32

            FormInputBackground { anchors.fill: parent; radius: 6; filled: root.filled }
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: "transparent"
                border.width: 1
                border.color: Config.withAlpha(Theme.inputBorder, Config.surfaceOpacity)
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 6
                spacing: 6

                VelmImage {
                    objectName: "appIcon"
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    Layout.alignment: Qt.AlignVCenter
                    visible: !!appRow.entry.iconSource
                    source: visible ? appRow.entry.iconSource : ""
                }
                Text {
                    objectName: "appName"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    verticalAlignment: Text.AlignVCenter
                    text: appRow.entry.displayName ? String(appRow.entry.displayName) : appRow.modelData
                    textFormat: Text.PlainText
                    color: Theme.foreground
                    font.pointSize: Theme.regularFontSize
                    elide: Text.ElideRight
                }
                VelmButton {
                    objectName: "appRemove"
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    Layout.alignment: Qt.AlignVCenter
                    radius: 4
                    variant: "ghost"
                    iconSource: Img.icon(BuiltinIcon.Xmark)
                    iconSize: 10
                    accessibleName: qsTr("Remove")
                    activeFocusOnTab: false
                    visible: !root.readOnly
                    onClicked: root.remove(appRow.modelData)
                }
            }
        }
    }

    SearchableDropdown {
        id: dropdown
        objectName: "addDropdown"
        Layout.fillWidth: true
        placeholder: root.placeholder
        model: root.appsModel
        currentItem: null
        filled: root.filled
        readOnly: root.readOnly
        onActivated: item => root.add(String(item.id))
    }
}
