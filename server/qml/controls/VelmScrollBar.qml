import QtQuick
import QtQuick.Controls
import Orvanta

// The one scroll bar: a thin rounded handle without a track that shows while the content moves
// (or the bar is active) and fades out shortly after. A vertical bar stops above the launcher's
// floating status bar.
ScrollBar {
    id: root

    property bool _recentlyScrolled: false
    property Timer scrollActivityTimer: Timer {
        interval: 400
        onTriggered: root._recentlyScrolled = false
    }
    readonly property bool _overflowing: size > 0 && size < 1

    function revealOnScroll() {
        if (root.size <= 0 || root.size >= 1)
            return;
        root._recentlyScrolled = true;
        root.scrollActivityTimer.restart();
    }

    bottomPadding: orientation === Qt.Vertical ? statusBarInset.value : 0
    onPositionChanged: revealOnScroll()
    // Reads size itself: the binding of _overflowing may not have caught up yet.
    onSizeChanged: {
        if (root.size <= 0 || root.size >= 1) {
            root._recentlyScrolled = false;
            root.scrollActivityTimer.stop();
        }
    }

    StatusBarInset {
        id: statusBarInset
        target: root
    }

    contentItem: Rectangle {
        readonly property alias fadeAnimation: fade

        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: Theme.scrollBarBackground
        visible: root.policy === ScrollBar.AlwaysOn || root._overflowing
        opacity: root.policy === ScrollBar.AlwaysOn || root.active || root._recentlyScrolled ? 1 : 0

        Behavior on opacity {
            NumberAnimation { id: fade; duration: 200 }
        }
    }

    background: Item {}
}
