import QtQuick
import Orvanta

// The live output of a full-output script command. It follows the end of the output while the
// reader stays within 60 px of it; a reader who scrolled further up keeps the place while output
// arrives, and follows again once back at the end.
ScriptOutputText {
    id: root

    required property ScriptExecutorViewHost host

    // The content height before the latest change. The host renders once per turn of the event
    // loop, so one change may bring many lines at once; measured against the end before the
    // change, a reader at the end keeps following however large the burst.
    property real _previousContentHeight: 0

    text: root.host ? root.host.outputHtml : ""

    // Decided on the sizes right after the change; the scroll itself waits until the viewport's
    // bounds have caught up with the new content.
    onContentHeightChanged: {
        const f = root.flick;
        if (!f)
            return;
        const end = Math.min(root._previousContentHeight, f.contentHeight);
        root._previousContentHeight = f.contentHeight;
        if (f.contentY >= end - f.height - 60)
            Qt.callLater(root.scrollToBottom);
    }

    // The search field takes no text here: the output has the keyboard whenever the page does.
    function restoreFocus() {
        root.focusText();
    }

    Component.onCompleted: Qt.callLater(root.focusText)
}
