import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// The image viewer: arrows and counter by the number of sources and the index, keys that step
// without wrapping, a failed image, clicks beside a tall image and near the edge, the context
// menu; and a picture of the viewer with its counter (artefacts/qml/image_viewer.png).
TestCase {
    id: testCase

    name: "ImageViewer"
    when: windowShown
    visible: true
    width: 400
    height: 300

    property var wideImage: null
    property var tallImage: null

    function initTestCase() {
        wideImage = Img.local(pixels.writeTestImage(320, 180));
        tallImage = Img.local(pixels.writeTestImage(40, 400));
    }

    Component {
        id: windowComponent
        Window {
            width: 400
            height: 300
            visible: true
            color: "#3a8fe0"
        }
    }

    Component {
        id: viewerComponent
        ImageViewer {}
    }

    Component {
        id: menuComponent
        VelmMenu {
            popupType: Popup.Item
            VelmMenuItem { text: "Copy Image" }
        }
    }

    function child(item, name) {
        if (item.objectName === name)
            return item;
        for (const c of item.children) {
            const found = child(c, name);
            if (found)
                return found;
        }
        return null;
    }

    function showViewer(index, sources) {
        const window = createTemporaryObject(windowComponent, testCase);
        window.requestActivate();
        tryVerify(() => window.active);
        pixels.frame(window.contentItem);
        const viewer = createTemporaryObject(viewerComponent, window.contentItem);
        viewer.showImage(index, sources);
        tryCompare(viewer, "opened", true);
        tryVerify(() => viewer.contentItem.activeFocus);
        return viewer;
    }

    function test_buttonsAndCounter_data() {
        return [
            { tag: "one source", count: 1, index: 0, previous: false, next: false, counter: "" },
            { tag: "three at the first", count: 3, index: 0, previous: false, next: true, counter: "1 / 3" },
            { tag: "three in the middle", count: 3, index: 1, previous: true, next: true, counter: "2 / 3" },
            { tag: "three at the last", count: 3, index: 2, previous: true, next: false, counter: "3 / 3" },
            { tag: "index past the list", count: 2, index: 5, previous: true, next: false, counter: "6 / 2" },
        ];
    }

    function test_buttonsAndCounter(data) {
        const sources = [];
        for (let i = 0; i < data.count; ++i)
            sources.push(wideImage);
        const viewer = showViewer(data.index, sources);
        const content = viewer.contentItem;
        compare(viewer.width, 400);
        compare(viewer.height, 300);
        compare(child(content, "previous").visible, data.previous);
        compare(child(content, "next").visible, data.next);
        compare(child(content, "counter").visible, data.counter !== "");
        if (data.counter !== "")
            compare(child(content, "counterText").text, data.counter);
        if (data.index >= data.count)
            compare(child(content, "image").source, "");
    }

    function test_keys_data() {
        return [
            { tag: "one source, Left", count: 1, index: 0, key: Qt.Key_Left, after: 0 },
            { tag: "one source, Right", count: 1, index: 0, key: Qt.Key_Right, after: 0 },
            { tag: "three at the last, Right", count: 3, index: 2, key: Qt.Key_Right, after: 2 },
            { tag: "three at the first, Left", count: 3, index: 0, key: Qt.Key_Left, after: 0 },
            { tag: "two from the first, Right", count: 2, index: 0, key: Qt.Key_Right, after: 1 },
            { tag: "two from the last, Left", count: 2, index: 1, key: Qt.Key_Left, after: 0 },
        ];
    }

    function test_keys(data) {
        const sources = [];
        for (let i = 0; i < data.count; ++i)
            sources.push(wideImage);
        const viewer = showViewer(data.index, sources);
        keyClick(data.key);
        compare(viewer.currentIndex, data.after);
        verify(viewer.opened);
        // At an end the key is let go, so it travels on.
        compare(viewer._handleKey(data.key), false);
    }

    function test_failedImage() {
        const viewer = showViewer(0, [Img.local("/nonexistent/missing.png")]);
        const content = viewer.contentItem;
        tryCompare(child(content, "image"), "status", VelmImage.Error);
        verify(child(content, "unavailable").visible);
        compare(child(content, "unavailable").text, "Image unavailable");
        verify(!child(content, "busy").visible);
    }

    function test_clicks_data() {
        return [
            // The tall image, fitted, is 27 wide in the middle: x = 60 is in the empty band.
            { tag: "band beside a tall image", x: 60, y: 150, closes: false },
            { tag: "on the image", x: 200, y: 150, closes: false },
            { tag: "within 24 px of the left edge", x: 12, y: 60, closes: true },
            { tag: "within 24 px of the bottom", x: 200, y: 290, closes: true },
        ];
    }

    function test_clicks(data) {
        const viewer = showViewer(0, [tallImage]);
        tryCompare(child(viewer.contentItem, "image"), "status", VelmImage.Ready);
        mouseClick(viewer.contentItem, data.x, data.y);
        if (data.closes)
            tryCompare(viewer, "visible", false);
        else {
            wait(0);
            verify(viewer.opened);
        }
    }

    function test_closeButton() {
        const viewer = showViewer(0, [wideImage]);
        const close = child(viewer.contentItem, "close");
        compare(close.x, 400 - 8 - 24);
        compare(close.y, 8);
        mouseClick(close);
        tryCompare(viewer, "visible", false);
        // The list stays set until the next showImage.
        compare(viewer.sources.length, 1);
    }

    function test_contextMenu() {
        const viewer = showViewer(0, [wideImage]);
        mouseClick(viewer.contentItem, 200, 150, Qt.RightButton);
        verify(viewer.opened);
        const menu = createTemporaryObject(menuComponent, viewer.contentItem);
        viewer.contextMenu = menu;
        mouseClick(viewer.contentItem, 200, 150, Qt.RightButton);
        tryCompare(menu, "opened", true);
        menu.close();
    }

    function test_picture() {
        const viewer = showViewer(1, [tallImage, wideImage, wideImage]);
        tryCompare(viewer, "opacity", 1);
        tryCompare(child(viewer.contentItem, "image"), "status", VelmImage.Ready);
        pixels.frame(viewer.contentItem);
        verify(pixels.grab(viewer.parent.parent, "image_viewer"));
    }
}
