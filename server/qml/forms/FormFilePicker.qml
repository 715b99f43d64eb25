pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// Chooses one file or folder (single mode) or a list of them (list mode). A controlled input: it
// shows only what the owner hands back through `selectedPaths` and reports every change as the
// complete new list through `pathsChanged`. Locked paths show above the selected ones in list
// mode and are never reported.
FocusScope {
    id: root

    property bool multiple: false
    property bool canChooseFiles: true
    property bool canChooseDirectories: false
    property bool readOnly: false
    property bool hasError: false
    property bool filled: false
    property var selectedPaths: []
    property var lockedPaths: []
    readonly property bool _directoriesOnly: canChooseDirectories && !canChooseFiles
    readonly property var _selected: selectedPaths ? Array.from(selectedPaths) : []
    readonly property var _locked: lockedPaths ? Array.from(lockedPaths) : []
    readonly property string _emptyText: _directoriesOnly ? qsTr("No directory selected") : qsTr("No file selected")
    readonly property alias dialog: dialog

    signal pathsChanged(var paths)

    function forceActiveFocus(reason) {
        keys.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason);
    }

    function open() {
        if (!root.readOnly)
            dialog.open();
    }

    function applyResult(paths) {
        const returned = Array.from(paths ?? []);
        const hasList = root.selectedPaths !== null && root.selectedPaths !== undefined;
        if (!root.multiple || !hasList) {
            root.pathsChanged(returned);
            return;
        }
        const next = Array.from(root.selectedPaths);
        for (const path of returned) {
            if (!next.includes(path))
                next.push(path);
        }
        root.pathsChanged(next);
    }

    function removeAt(index) {
        if (!root.multiple) {
            root.pathsChanged([]);
            return;
        }
        root.pathsChanged(root._selected.filter((_, i) => i !== index));
    }

    implicitHeight: multiple ? list.implicitHeight : 36
    Layout.fillWidth: true
    activeFocusOnTab: !readOnly

    Accessible.role: Accessible.Button
    Accessible.name: _selected.length > 0 ? _selected.join(", ") : _emptyText
    Accessible.onPressAction: root.open()

    onActiveFocusChanged: {
        if (activeFocus && !keys.activeFocus && !addButton.activeFocus)
            keys.forceActiveFocus();
    }

    Item {
        id: keys
        objectName: "keyReceiver"
        focus: true
        width: 0
        height: 0
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                root.open();
                event.accepted = true;
            }
        }
    }

    FilePickerDialog {
        id: dialog
        multiple: root.multiple
        canChooseFiles: root.canChooseFiles
        canChooseDirectories: root.canChooseDirectories
        onAccepted: paths => root.applyResult(paths)
    }

    // Single mode.
    Item {
        objectName: "single"
        anchors.fill: parent
        visible: !root.multiple

        FormInputBackground {
            anchors.fill: parent
            radius: 8
            filled: root.filled
            opacity: root.readOnly ? 0.5 : 1
        }

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "transparent"
            opacity: root.readOnly ? 0.5 : 1
            border.width: 1
            border.color: Config.withAlpha(root.hasError ? Theme.inputBorderError
                                           : keys.activeFocus ? Theme.inputBorderFocus : Theme.inputBorder,
                                           Config.surfaceOpacity)

            TapHandler {
                onTapped: {
                    if (root.readOnly)
                        return;
                    keys.forceActiveFocus();
                    root.open();
                }
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6

                Text {
                    readonly property bool _empty: root._selected.length === 0 || root._selected[0] === ""
                    objectName: "pathText"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    verticalAlignment: Text.AlignVCenter
                    text: _empty ? root._emptyText : root._selected[0]
                    textFormat: Text.PlainText
                    color: _empty ? Theme.textPlaceholder : Theme.foreground
                    font.pointSize: Theme.regularFontSize
                    elide: Text.ElideMiddle
                }

                VelmButton {
                    objectName: "singleRemove"
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    Layout.alignment: Qt.AlignVCenter
                    radius: 4
                    variant: "ghost"
                    iconSource: Img.icon(BuiltinIcon.Xmark)
                    iconSize: 10
                    accessibleName: qsTr("Remove")
                    activeFocusOnTab: false
                    visible: !root.readOnly && root._selected.length > 0
                    onClicked: root.removeAt(0)
                }
            }
        }
    }

    // List mode.
    ColumnLayout {
        id: list
        objectName: "list"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: root.multiple
        spacing: 6
        opacity: root.readOnly ? 0.5 : 1

        Repeater {
            model: root.multiple ? root._locked : []
            delegate: Item {
                id: lockedRow
                required property string modelData
                objectName: "lockedRow"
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
                    anchors.rightMargin: 10
                    spacing: 6
                    Text {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        verticalAlignment: Text.AlignVCenter
                        text: lockedRow.modelData
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pointSize: Theme.regularFontSize
                        elide: Text.ElideMiddle
                    }
                    VelmImage {
                        Layout.preferredWidth: 12
                        Layout.preferredHeight: 12
                        Layout.alignment: Qt.AlignVCenter
                        source: Img.icon(BuiltinIcon.Lock).withFillColor(Theme.textMuted)
                    }
                }
            }
        }

        Repeater {
            model: root._selected
            delegate: Item {
                id: pathRow
                required property string modelData
                required property int index
                objectName: "pathRow"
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
                    Text {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        verticalAlignment: Text.AlignVCenter
                        text: pathRow.modelData
                        textFormat: Text.PlainText
                        color: Theme.foreground
                        font.pointSize: Theme.regularFontSize
                        elide: Text.ElideMiddle
                    }
                    VelmButton {
                        objectName: "rowRemove"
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
                        onClicked: root.removeAt(pathRow.index)
                    }
                }
            }
        }

        Item {
            objectName: "addRow"
            Layout.fillWidth: true
            implicitHeight: 32
            visible: !root.readOnly

            FormInputBackground { anchors.fill: parent; radius: 6; filled: root.filled }
            VelmButton {
                id: addButton
                objectName: "addButton"
                anchors.fill: parent
                radius: 6
                text: root._directoriesOnly ? qsTr("+ Add folder\u2026") : qsTr("+ Add file\u2026")
                foreground: Theme.textMuted
                variant: "ghost"
                bordered: true
                activeFocusOnTab: !root.readOnly
                onClicked: {
                    addButton.forceActiveFocus();
                    root.open();
                }
            }
        }
    }
}
