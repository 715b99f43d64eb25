import QtQuick
import Orvanta

// Rows that change under a still pointer must not look hovered until the pointer moves: every
// structural change of the target model resets the hover activation.
Connections {
    ignoreUnknownSignals: true

    function onModelReset() { HoverActivation.reset(); }
    function onRowsInserted() { HoverActivation.reset(); }
    function onRowsRemoved() { HoverActivation.reset(); }
    function onRowsMoved() { HoverActivation.reset(); }
    function onLayoutChanged() { HoverActivation.reset(); }
    function onSelectionRestarted() { HoverActivation.reset(); }
}
