import QtQuick

// A host's own detail component: something that fills the content area and can be found.
Rectangle {
    objectName: "customDetail"
    anchors.fill: parent
    color: "teal"
}
