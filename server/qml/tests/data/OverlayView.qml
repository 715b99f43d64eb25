import QtQuick

// An overlay's content: keeps the host it was made with and takes the focus it is given.
Rectangle {
    property QtObject host
    objectName: "overlayView"
    color: "#334455"
}
