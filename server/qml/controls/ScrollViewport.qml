pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvanta

// Wraps a Flickable so that its content scrolls under the launcher's header overlay and floating
// status bar, while reveals and paging only count the part of the view that nothing covers. Items
// declared inside go on the scrolling surface, which reaches up behind the header.
Item {
    id: root

    required property Flickable flickable
    property T.ScrollBar verticalScrollBar: flickable ? flickable.ScrollBar.vertical : null
    default property alias content: surface.data
    property real topPadding: 0
    property real bottomPadding: 0
    property bool resetOnInitialization: true
    property bool _positioned: false
    readonly property bool _isScrollViewport: true
    property real topInset: _pageTopInset()
    property real bottomInset: statusBarInset.value
    readonly property real usableHeight: flickable ? Math.max(0, flickable.height - topInset - bottomInset) : 0
    readonly property real minimumY: flickable ? flickable.originY - flickable.topMargin : 0
    readonly property real maximumY: flickable
        ? Math.max(minimumY, flickable.originY + flickable.contentHeight - flickable.height + flickable.bottomMargin) : 0
    readonly property bool scrollable: flickable ? flickable.contentHeight > flickable.height - topInset : false
    // One line of the text inside; a text of another font or size sets its own.
    property real lineHeight: lineMetrics.lineSpacing
    // What Page Down and Page Up move: the uncovered height less a line, so that the line at the
    // edge stays in sight on the next page.
    readonly property real pageStep: Math.max(lineHeight, usableHeight - lineHeight)

    signal initialized()

    function scrollTo(y) {
        root._positioned = true;
        root.flickable.contentY = Math.max(root.minimumY, Math.min(root.maximumY, y));
    }

    // A page down (1) or up (-1) from where the view stands, stopped by the content's ends; any
    // fling under way ends, so the page is measured from where the view is.
    function scrollPage(direction) {
        root.flickable.cancelFlick();
        root.scrollTo(root.flickable.contentY + direction * root.pageStep);
    }

    function resetPosition() {
        root.scrollTo(root.minimumY);
    }

    // Scrolls as little as needed to bring content [top, bottom] into the uncovered area; a range
    // taller than that area ends up aligned to its bottom.
    function revealRect(top, bottom, gap) {
        const g = gap ?? 0;
        const f = root.flickable;
        if (top < f.contentY + root.topInset)
            root.scrollTo(top - root.topInset - Math.max(root.topPadding, g));
        if (bottom > f.contentY + f.height - root.bottomInset)
            root.scrollTo(bottom - f.height + root.bottomInset + Math.max(root.bottomPadding, g));
    }

    // Only a viewport whose top edge is the top of a launcher page's view runs behind the page's
    // header; nested scrollers keep their own bounds.
    function _pageTopInset() {
        let offset = 0;
        for (let item = root; item; item = item.parent) {
            if (item instanceof LauncherPage)
                return Math.abs(offset - item.topInset) < 0.5 ? item.topInset : 0;
            if (item !== root && (item instanceof Flickable || item._isScrollViewport === true))
                return 0;
            offset += item.y;
        }
        return 0;
    }

    function _initialize() {
        if (!root._positioned && root.resetOnInitialization)
            root.resetPosition();
        root.initialized();
    }

    Item {
        id: surface

        y: -root.topInset
        width: root.width
        height: root.height + root.topInset
    }

    FontMetrics {
        id: lineMetrics

        font.family: Theme.fontFamily
        font.pointSize: Theme.regularFontSize
    }

    StatusBarInset {
        id: statusBarInset
        target: surface
    }

    Binding {
        target: root.flickable
        property: "topMargin"
        value: root.topInset + root.topPadding
        when: root.flickable !== null
    }
    Binding {
        target: root.flickable
        property: "bottomMargin"
        value: root.bottomInset + root.bottomPadding
        when: root.flickable !== null
    }
    Binding {
        target: root.verticalScrollBar
        property: "topPadding"
        value: root.topInset
        when: root.verticalScrollBar !== null
    }

    Component.onCompleted: Qt.callLater(root._initialize)
}
