// A row of a plain list model: as high as its "size" role.
import QtQuick

Rectangle {
    required property int index
    required property real size

    width: parent ? parent.width : 0
    height: size
    color: index % 2 ? "#dde" : "#eed"
}
