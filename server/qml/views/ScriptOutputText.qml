pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// A script's output as read-only, selectable rich text that wraps and scrolls vertically. The
// text brings its own font, size and wrapping in its markup, so the area sets none of its own.
// Every move goes through the viewport, which keeps the position inside the content.
//
// The keyboard goes to the viewport, never to the text edit, which would take every key. The
// launcher's key routing leaves it select-all, copy and the scroll keys; Return, Backspace and
// the shortcuts go where they go in every other view.
ScrollViewport {
    id: root

    KeyTarget.role: KeyTarget.Viewer

    property alias text: area.text
    readonly property Flickable flick: scrollView.contentItem as Flickable
    readonly property real contentHeight: root.flick ? root.flick.contentHeight : 0
    readonly property alias textArea: area
    readonly property alias scrollView: scrollView

    readonly property bool _mirrored: LayoutMirroring.enabled

    flickable: root.flick
    verticalScrollBar: scrollBar

    KeyTarget.onMoveUp: root.moveUp()
    KeyTarget.onMoveDown: root.moveDown()
    KeyTarget.onMoveSectionUp: root.moveSectionUp()
    KeyTarget.onMoveSectionDown: root.moveSectionDown()

    function moveUp() {
        root.scrollTo(root.flick.contentY - 40);
        return true;
    }

    function moveDown() {
        root.scrollTo(root.flick.contentY + 40);
        return true;
    }

    function moveSectionUp() { return root.moveUp(); }
    function moveSectionDown() { return root.moveDown(); }

    function focusText() {
        root.forceActiveFocus();
    }

    Keys.onPressed: event => {
        if (event.matches(StandardKey.SelectAll))
            area.selectAll();
        else if (event.matches(StandardKey.Copy))
            area.copy();
        else if (event.key === Qt.Key_Up && event.modifiers === Qt.NoModifier)
            root.moveUp();
        else if (event.key === Qt.Key_Down && event.modifiers === Qt.NoModifier)
            root.moveDown();
        else if (event.key === Qt.Key_PageUp)
            root.scrollPage(-1);
        else if (event.key === Qt.Key_PageDown)
            root.scrollPage(1);
        else if (event.key === Qt.Key_Home && (event.modifiers & Qt.ControlModifier))
            root.resetPosition();
        else if (event.key === Qt.Key_End && (event.modifiers & Qt.ControlModifier))
            root.scrollToBottom();
        else
            event.accepted = false;
    }

    function scrollToBottom() {
        root.scrollTo(root.maximumY);
    }

    // A large text edit draws only the stretch of its text around where it last drew, and a
    // move of the viewport right after its text changed (following the end of a script's output)
    // can leave it drawing nothing: the view stays blank until more text comes. So once the text
    // and the position have settled, it is made to draw again where the viewport is: setting its
    // colour does that, and the binding comes back in the same step, so nothing flickers.
    function redrawText() {
        area.color = "transparent";
        area.color = Qt.binding(() => Theme.foreground);
    }

    Timer {
        id: redrawTimer
        interval: 50
        onTriggered: root.redrawText()
    }

    Connections {
        target: root.flick
        function onContentYChanged() { redrawTimer.restart(); }
        function onContentHeightChanged() { redrawTimer.restart(); }
    }

    ScrollView {
        id: scrollView
        objectName: "outputScrollView"

        anchors.fill: parent
        contentWidth: width - leftPadding - rightPadding
        contentHeight: area.implicitHeight

        ScrollBar.vertical: VelmScrollBar {
            id: scrollBar
            objectName: "outputScrollBar"

            parent: scrollView
            x: root._mirrored ? 0 : scrollView.width - width
            y: scrollView.topPadding
            height: scrollView.availableHeight
        }

        // A plain text edit: a text area would scroll its flickable to the cursor whenever the
        // text is replaced, and so throw away the reader's place with every chunk of output.
        TextEdit {
            id: area
            objectName: "outputText"

            width: scrollView.availableWidth
            textFormat: TextEdit.RichText
            color: Theme.foreground
            readOnly: true
            selectByMouse: true
            // A click selects or opens a link; the keyboard stays with the view (above).
            activeFocusOnPress: false
            persistentSelection: true
            selectionColor: Theme.accent
            selectedTextColor: Theme.foreground
            // At word boundaries; a word longer than the line breaks anywhere.
            wrapMode: TextEdit.Wrap
            topPadding: 12
            bottomPadding: 12
            leftPadding: 15
            rightPadding: 15

            onLinkActivated: link => LinkOpener.open(link)

            HoverHandler {
                cursorShape: area.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
            }
        }

        // No overshoot past either end.
        Component.onCompleted: (scrollView.contentItem as Flickable).boundsBehavior = Flickable.StopAtBounds
    }

    VelmWheelHandler {
        objectName: "outputWheelHandler"
        target: root.flick
    }
}
