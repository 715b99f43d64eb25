import QtQuick

// A search accessory that is not a dropdown.
Rectangle {
    implicitWidth: 120
    implicitHeight: 24
    color: "transparent"
}
