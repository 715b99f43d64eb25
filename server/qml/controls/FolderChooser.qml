pragma ComponentBehavior: Bound
import QtCore
import QtQuick
import QtQuick.Controls
import Qt.labs.folderlistmodel
import Orvanta

// Asks for one folder, from the keyboard as well as with the pointer: a field holding the folder's
// path above the list of its subfolders. Typing a path shows its subfolders; Return chooses the
// subfolder selected in the list, else the folder the field names. Down and Up move through the
// list, Right (or a double click) goes into the selected subfolder. Select and Cancel take Return
// as they take Space. A choice emits `accepted` with the folder's URL, before the popup's own
// `closed` that every close emits. It opens over the window it is in, and gives the keyboard back to what had it.
VelmModal {
    id: root

    property string title: qsTr("Select a directory")
    // The folder the list shows first; the home folder when none is given.
    property url startFolder: StandardPaths.writableLocation(StandardPaths.HomeLocation)
    readonly property string typedPath: field.text
    readonly property string chosenPath: list.currentIndex >= 0 ? root._childPath(list.currentIndex)
                                                               : field.text.trim()
    readonly property bool canChoose: chosenPath !== "" && FileChooser.isFolder(chosenPath)
    readonly property alias pathField: field
    readonly property alias folderList: list
    readonly property alias selectButton: selectButton
    readonly property alias cancelButton: cancelButton

    signal accepted(url folder)

    function _childPath(index) {
        return FileChooser.toLocalPath(folders.get(index, "fileUrl"));
    }

    // Shows the subfolders of `path` and puts it in the field, the selection cleared.
    function browse(path) {
        field.text = path;
        list.currentIndex = -1;
        field.cursorPosition = field.text.length;
    }

    function goInto() {
        if (list.currentIndex < 0)
            return;
        root.browse(root._childPath(list.currentIndex));
    }

    function goUp() {
        const up = FileChooser.parentFolder(field.text);
        if (up !== "")
            root.browse(up);
    }

    function choose() {
        if (!root.canChoose)
            return;
        const folder = FileChooser.folderUrl(root.chosenPath);
        root.close();
        root.accepted(folder);
    }

    function moveSelection(delta) {
        if (list.count === 0)
            return;
        const next = list.currentIndex + delta;
        if (next < 0) {
            list.currentIndex = -1;
            return;
        }
        list.currentIndex = Math.min(next, list.count - 1);
        list.positionViewAtIndex(list.currentIndex, ListView.Contain);
    }

    parent: Overlay.overlay
    width: parent ? Math.min(560, parent.width - 40) : 560
    height: parent ? Math.min(440, parent.height - 40) : 440
    padding: 16

    // The item that asked takes the keyboard back, also where closing the popup gave it to the
    // window's first field (the settings' search, where Down would open another page).
    property Item _asker: null

    onAboutToShow: {
        const win = parent ? parent.Window.window : null;
        root._asker = win ? win.activeFocusItem : null;
        root.browse(FileChooser.toLocalPath(root.startFolder));
        field.selectAll();
        field.forceActiveFocus();
    }

    onClosed: {
        const asker = root._asker;
        root._asker = null;
        // After the popup's own hand-over of the keyboard, which follows this signal.
        Qt.callLater(() => {
            if (asker && asker.visible && asker.Window.window)
                asker.forceActiveFocus(Qt.OtherFocusReason);
        });
    }

    contentItem: Item {
        Text {
            id: heading
            objectName: "folderChooserTitle"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            text: root.title
            textFormat: Text.PlainText
            color: Theme.foreground
            font.pointSize: Theme.regularFontSize + 1
            font.bold: true
            elide: Text.ElideRight
        }

        Row {
            id: pathRow
            anchors.top: heading.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 6

            VelmButton {
                objectName: "folderChooserUp"
                width: 36
                height: 36
                radius: 8
                variant: "secondary"
                iconSource: Img.icon(BuiltinIcon.ArrowUp)
                accessibleName: qsTr("Enclosing folder")
                onClicked: root.goUp()
            }

            Rectangle {
                width: pathRow.width - 42
                height: 36
                radius: 8
                color: Config.withAlpha(Theme.foreground, 0.06)
                border.width: 1
                border.color: Config.withAlpha(field.activeFocus ? Theme.inputBorderFocus
                                               : FileChooser.isFolder(field.text) || field.text === ""
                                                 ? Theme.inputBorder : Theme.inputBorderError,
                                               Config.surfaceOpacity)

                TextInput {
                    id: field
                    objectName: "folderChooserPath"
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    verticalAlignment: TextInput.AlignVCenter
                    clip: true
                    color: Theme.foreground
                    selectionColor: Theme.textSelectionBg
                    selectedTextColor: Theme.textSelectionFg
                    font.pointSize: Theme.regularFontSize
                    selectByMouse: true
                    activeFocusOnTab: true
                    // A typed text names the folder to choose; the list follows it.
                    onTextEdited: list.currentIndex = -1
                    Accessible.name: qsTr("Folder")

                    Keys.onPressed: event => {
                        switch (event.key) {
                        case Qt.Key_Return:
                        case Qt.Key_Enter:
                            root.choose();
                            break;
                        case Qt.Key_Down:
                            root.moveSelection(1);
                            break;
                        case Qt.Key_Up:
                            root.moveSelection(-1);
                            break;
                        case Qt.Key_Right:
                            if (list.currentIndex < 0) {
                                event.accepted = false;
                                return;
                            }
                            root.goInto();
                            break;
                        default:
                            event.accepted = false;
                            return;
                        }
                        event.accepted = true;
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "folderChooserList"
            anchors.top: pathRow.bottom
            anchors.topMargin: 10
            anchors.bottom: buttons.top
            anchors.bottomMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            clip: true
            currentIndex: -1
            boundsBehavior: Flickable.StopAtBounds
            highlightMoveDuration: 0
            keyNavigationEnabled: false

            model: FolderListModel {
                id: folders
                folder: FileChooser.isFolder(field.text) ? FileChooser.folderUrl(field.text) : ""
                showFiles: false
                showDirs: true
                showDotAndDotDot: false
                showHidden: false
                sortCaseSensitive: false
            }

            ScrollBar.vertical: VelmScrollBar {
                policy: ScrollBar.AsNeeded
            }

            delegate: Rectangle {
                id: row
                required property int index
                required property string fileName
                width: list.width
                height: 30
                radius: 6
                color: list.currentIndex === row.index ? Theme.listItemSelectionBg
                       : rowMouse.containsMouse ? Config.withAlpha(Theme.foreground, 0.06) : "transparent"

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    spacing: 8

                    VelmImage {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        source: Img.icon(BuiltinIcon.Folder)
                                .withFillColor(list.currentIndex === row.index ? Theme.listItemSelectionFg : Theme.textMuted)
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: row.width - 44
                        text: row.fileName
                        textFormat: Text.PlainText
                        color: list.currentIndex === row.index ? Theme.listItemSelectionFg : Theme.foreground
                        font.pointSize: Theme.regularFontSize
                        elide: Text.ElideMiddle
                    }
                }

                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        list.currentIndex = row.index;
                        field.forceActiveFocus();
                    }
                    onDoubleClicked: {
                        list.currentIndex = row.index;
                        root.goInto();
                        field.forceActiveFocus();
                    }
                }
            }

            Text {
                anchors.centerIn: parent
                visible: list.count === 0
                text: FileChooser.isFolder(field.text) ? qsTr("No folders inside") : qsTr("No such folder")
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pointSize: Theme.smallerFontSize
            }
        }

        Text {
            objectName: "folderChooserHint"
            anchors.left: parent.left
            anchors.right: buttons.left
            anchors.rightMargin: 12
            anchors.verticalCenter: buttons.verticalCenter
            text: qsTr("Return chooses; Right opens the selected folder.")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pointSize: Theme.smallerFontSize
            elide: Text.ElideRight
        }

        Row {
            id: buttons
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            spacing: 8

            VelmButton {
                id: cancelButton
                objectName: "folderChooserCancel"
                height: 30
                radius: 6
                variant: "secondary"
                text: qsTr("Cancel")
                activeFocusOnTab: true
                onClicked: root.close()
            }

            VelmButton {
                id: selectButton
                objectName: "folderChooserSelect"
                height: 30
                radius: 6
                variant: "accent"
                text: qsTr("Select")
                activeFocusOnTab: true
                enabled: root.canChoose
                opacity: enabled ? 1 : 0.5
                onClicked: root.choose()
            }
        }
    }
}
