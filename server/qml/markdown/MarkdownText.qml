import QtQuick
import Orvanta

// A markdown string shown as a scrollable document, with a parse state of its own. While a long
// text or one with math is parsed on the worker, a loading bar sweeps along the top edge.
Item {
    id: root

    property string markdown: ""
    property int contentPadding: 12
    property int topPadding: contentPadding
    property string fontFamily: ""
    // Code blocks wrap their long lines instead of scrolling them sideways.
    property bool wrapCode: false
    readonly property real contentHeight: view.contentHeight
    readonly property alias view: view
    readonly property alias markdownModel: markdownModel
    readonly property alias loadingBar: loadingBar

    function scrollUp() {
        view.scrollUp();
    }

    function scrollDown() {
        view.scrollDown();
    }

    function scrollPageUp() {
        view.scrollPageUp();
    }

    function scrollPageDown() {
        view.scrollPageDown();
    }

    function scrollToStart() {
        view.scrollToStart();
    }

    function scrollToEnd() {
        view.scrollToEnd();
    }

    // The string last handed to the model. Handing the same one again would count as an
    // append of nothing and arm the view's follow-the-end, which then jumps to the bottom as
    // the rows are measured.
    property string _passed: ""

    function _pass() {
        if (root.markdown === root._passed)
            return;
        root._passed = root.markdown;
        markdownModel.setMarkdown(root.markdown);
    }

    implicitHeight: contentHeight
    onMarkdownChanged: _pass()
    // A value given at creation may signal no change.
    Component.onCompleted: _pass()

    MarkdownModel {
        id: markdownModel
    }

    MarkdownView {
        id: view

        anchors.fill: parent
        model: markdownModel
        contentPadding: root.contentPadding
        topPadding: root.topPadding
        fontFamily: root.fontFamily
        wrapCode: root.wrapCode
    }

    HorizontalLoadingBar {
        id: loadingBar

        width: parent.width
        height: 2
        dividerVisible: false
        loading: markdownModel.loading
    }
}
