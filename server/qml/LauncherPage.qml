import QtQuick

// One view of the launcher's page stack. `topInset` is the height of the header overlay over the
// page; the page places its view that far down, and scroll viewports that start exactly there
// let their content run up behind the header.
Item {
    property real topInset: 0
}
