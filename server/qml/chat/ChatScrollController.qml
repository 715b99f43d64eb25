import QtQuick
import Orvanta

// Decides when a chat transcript keeps the newest output in view. Following holds until the
// user moves away (wheel or keys toward the beginning, a drag, the scroll bar, a selection,
// Home, a reveal, a tool toggle); a move toward the end arms the end as it was at that moment,
// and reaching it, or the current end, follows again. Moves made by layout passes, or by the
// scroll bar while the document grows under it, never count as the user's.
QtObject {
    id: root

    required property DocumentView view
    property bool following: true
    property var scrollbar: null
    readonly property bool scrollbarPressed: scrollbar ? scrollbar.pressed : false
    readonly property bool paused: scrollbarPressed || (view && view.document ? view.document.selecting : false)
    readonly property bool atEnd: view ? view.atYEnd : false
    readonly property bool showJumpButton: !following && view !== null && view.maximumY - view.contentY > 40

    property var _resumePosition: null
    property real _scrollbarRange: 0

    function pauseFollowing() {
        root.following = false;
        root._resumePosition = null;
    }

    function scrollToBottom() {
        root._resumePosition = null;
        root.following = true;
        root.view.scrollToEnd();
    }

    function positionChanged() {
        if (root.following || root.paused || root.view.layoutChanging)
            return;
        if (root._resumePosition !== null && (root.atEnd || root.view.contentY >= root._resumePosition - 2))
            root.scrollToBottom();
    }

    function handleWheel(wheel) {
        if (wheel.modifiers & Qt.AltModifier)
            return;
        const delta = wheel.angleDelta.x !== 0 || wheel.angleDelta.y !== 0 ? wheel.angleDelta.y : wheel.pixelDelta.y;
        if (delta > 0) {
            root.pauseFollowing();
        } else if (delta < 0) {
            if (root.following && !root.paused) {
                wheel.accepted = true;
                root.view.scrollToEnd();
            } else {
                root._resumePosition = root.view.maximumY;
                root.positionChanged();
            }
        }
    }

    function scrollBy(distance) {
        root.pauseFollowing();
        if (distance > 0)
            root._resumePosition = root.view.maximumY;
        root.view.contentY = Math.max(root.view.minimumY, Math.min(root.view.maximumY, root.view.contentY + distance));
        root.positionChanged();
    }

    function scrollbarMoved() {
        if (!root.scrollbarPressed)
            return;
        const range = root.view.maximumY - root.view.minimumY;
        const rangeChanged = Math.abs(range - root._scrollbarRange) > 0.01;
        root._scrollbarRange = range;
        // While the range changes the bar moves its thumb before it resizes it: not the user's move.
        if (root.view.layoutChanging || rangeChanged)
            return;
        root.following = root.scrollbar.position + root.scrollbar.size >= 1 - 0.00001;
    }

    function selectionChanged() {
        const document = root.view.document;
        if (document.selecting || document.hasSelection)
            root.pauseFollowing();
        else if (root.atEnd)
            root.scrollToBottom();
    }

    onScrollbarPressedChanged: {
        if (root.scrollbarPressed) {
            root._scrollbarRange = root.view.maximumY - root.view.minimumY;
            root.pauseFollowing();
        } else if (root.following || root.atEnd) {
            root.scrollToBottom();
        }
    }

    property Connections _scrollbarConnections: Connections {
        target: root.scrollbar

        function onPositionChanged() {
            root.scrollbarMoved();
        }
    }

    property Connections _viewConnections: Connections {
        target: root.view

        function onContentYChanged() {
            root.positionChanged();
        }

        function onLayoutUpdated() {
            if (!root.following)
                root.positionChanged();
        }

        function onMovementStarted() {
            if (root.view.dragging || root.view.flicking) {
                root.pauseFollowing();
                root._resumePosition = root.view.maximumY;
            }
        }
    }

    property Connections _selectionConnections: Connections {
        target: root.view ? root.view.document : null

        function onSelectingChanged() {
            root.selectionChanged();
        }

        function onHasSelectionChanged() {
            root.selectionChanged();
        }
    }
}
