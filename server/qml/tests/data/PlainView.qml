import QtQuick

// A view with nothing to focus.
Rectangle {
    property string label
    color: "#224433"
}
