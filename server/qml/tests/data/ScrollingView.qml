import QtQuick

// A page's view that counts its focus requests and scrolls a tall column.
Item {
    id: view

    property string label
    property int focusRequests: 0
    property alias flick: flick

    function restoreFocus() {
        focusRequests += 1;
    }

    Flickable {
        id: flick

        anchors.fill: parent
        contentHeight: 2000

        Column {
            Repeater {
                model: 40
                Rectangle {
                    required property int index
                    width: view.width
                    height: 50
                    color: index % 2 ? "#303a4a" : "#3a4a5a"
                }
            }
        }
    }
}
