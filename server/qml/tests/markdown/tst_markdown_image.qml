import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

TestCase {
    id: testCase

    name: "MarkdownImage"
    width: 700
    height: 600
    visible: true
    when: windowShown

    Component {
        id: imageComponent

        MdImage {}
    }

    Component {
        id: modelComponent

        MarkdownModel {}
    }

    Component {
        id: menuComponent

        MarkdownImageMenu {
            source: ""
            link: ""
            actions: null
        }
    }

    Component {
        id: previewComponent

        MarkdownImagePreview {}
    }

    Component {
        id: textComponent

        MarkdownText {
            width: 600
            height: 400
        }
    }

    Component {
        id: windowComponent

        Window {
            width: 400
            height: 300
            visible: true

            property alias preview: preview

            MarkdownImagePreview {
                id: preview

                actions: null
            }
        }
    }

    Item {
        id: row

        width: 600
        height: 600
    }

    // The block data the model makes of one image's markdown.
    function imageData(markdown) {
        const model = createTemporaryObject(modelComponent, testCase);
        model.setMarkdown(markdown);
        compare(model.rowCount(), 1);
        return model.data(model.index(0, 0), 258);
    }

    function image(blockData, properties) {
        const props = properties ?? {};
        props.blockData = blockData;
        const item = createTemporaryObject(imageComponent, row, props);
        verify(item);
        return item;
    }

    function readyImage(url, properties) {
        const item = image(imageData("![](" + url + ")"), properties);
        tryVerify(() => item.ready, 10000);
        return item;
    }

    function menuTexts(menu) {
        const texts = [];
        for (let i = 0; i < menu.count; ++i)
            texts.push(menu.itemAt(i).text);
        return texts;
    }

    // ---- size

    function test_aPictureIsFittedToRowHintsAndLimit_data() {
        return [
            { tag: "limit", w: 0, h: 0, frame: [400, 200] },
            { tag: "width hint", w: 300, h: 0, frame: [300, 150] },
            { tag: "height hint", w: 0, h: 100, frame: [200, 100] },
            { tag: "both, height bounds", w: 500, h: 100, frame: [200, 100] },
            { tag: "both, width bounds", w: 100, h: 100, frame: [100, 50] },
        ];
    }

    function test_aPictureIsFittedToRowHintsAndLimit(data) {
        const url = http.servePicture("/fit.png", 800, 400);
        const blockData = imageData("![](" + url + ")");
        if (data.w)
            blockData.width = data.w;
        if (data.h)
            blockData.height = data.h;
        const item = image(blockData, { maxImageHeight: 200 });
        tryVerify(() => item.ready, 10000);
        compare(item.frame.width, data.frame[0]);
        compare(item.frame.height, data.frame[1]);
        compare(item.frame.x, (600 - data.frame[0]) / 2);
        compare(item.implicitHeight, data.frame[1]);
    }

    function test_anSvgIsDrawnToFitTheBox() {
        const item = readyImage(http.serveSvg("/wide.svg", 100, 20), { maxImageHeight: 200 });
        compare(item.frame.width, 600);
        compare(item.frame.height, 120);
    }

    function test_whileLoadingTheFrameFollowsRowAndLimit_data() {
        return [{ tag: "200", limit: 200, frame: [600, 200] }, { tag: "100", limit: 100, frame: [300, 100] }];
    }

    function test_whileLoadingTheFrameFollowsRowAndLimit(data) {
        const item = image(imageData("![](" + http.serveNothing("/slow.png") + ")"), { maxImageHeight: data.limit });
        tryCompare(item.picture, "status", VelmImage.Loading);
        compare(item.frame.width, data.frame[0]);
        compare(item.frame.height, data.frame[1]);
        verify(!item.ready);
    }

    function test_aMissingPictureSaysSo() {
        const item = image(imageData("![](" + http.baseUrl() + "/missing.png)"), { maxImageHeight: 200 });
        tryCompare(item.picture, "status", VelmImage.Error, 10000);
        compare(item.frame.width, 600);
        compare(item.frame.height, 72);
        verify(item.errorText.visible);
        compare(item.errorText.text, "Image unavailable");
        compare(item.errorText.horizontalAlignment, Text.AlignHCenter);
        item.openPreview();
        const spy = createTemporaryObject(spyComponent, testCase, { target: item, signalName: "previewRequested" });
        item.openPreview();
        compare(spy.count, 0);
        compare(menuTexts(item.menu), []);
    }

    function test_aLimitOfZeroLeavesRowAndHints() {
        const url = http.servePicture("/tall.png", 300, 500);
        const free = readyImage(url, { maxImageHeight: 0 });
        compare(free.frame.width, 300);
        compare(free.frame.height, 500);
        compare(free.picture.sourceSize, Qt.size(600, 600));
        const data = imageData("![](" + url + ")");
        data.height = 250;
        const hinted = image(data, { maxImageHeight: 0 });
        tryVerify(() => hinted.ready, 10000);
        compare(hinted.frame.height, 250);
        compare(hinted.frame.width, 150);
    }

    function test_emptyDataIsAPlaceholder() {
        const item = image({}, { maxImageHeight: 200 });
        compare(item.frame.width, 600);
        compare(item.frame.height, 200);
        compare(item.picture.status, VelmImage.Null);
        const low = image({}, { maxImageHeight: 120 });
        compare(low.frame.height, 120);
    }

    // A name that climbs out of the extension's assets names nothing: no empty frame, only the
    // alt text, or nothing at all.
    function test_aPictureNamedOutOfTheAssetsIsItsAltTextAlone_data() {
        return [{ tag: "with alt", alt: "Secret" }, { tag: "without", alt: "" }];
    }

    function test_aPictureNamedOutOfTheAssetsIsItsAltTextAlone(data) {
        const blockData = imageData("![" + data.alt + "](../secret.png)");
        compare(blockData.src, "");
        const item = image(blockData, { maxImageHeight: 200 });
        verify(item.unnamed);
        compare(item.frame.height, 0);
        verify(!item.frame.visible);
        compare(item.caption.visible, data.alt !== "");
        compare(item.implicitHeight, data.alt !== "" ? item.caption.implicitHeight : 0);
        compare(item.caption.y, 0);
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }

    // ---- use

    function test_theExpandBadgeNeedsRoomAndHoverOrFocus_data() {
        return [
            { tag: "63 wide", w: 63, h: 64, shown: false },
            { tag: "63 high", w: 64, h: 63, shown: false },
            { tag: "64 square", w: 64, h: 64, shown: true },
        ];
    }

    function test_theExpandBadgeNeedsRoomAndHoverOrFocus(data) {
        const item = readyImage(http.servePicture("/badge" + data.w + "x" + data.h + ".png", data.w, data.h));
        compare(item.frame.width, data.w);
        compare(item.frame.height, data.h);
        verify(!item.badge.visible);
        mouseMove(item.frame, data.w / 2, data.h / 2);
        tryCompare(item.badge, "visible", data.shown);
        mouseMove(row, 599, 599);
        tryCompare(item.badge, "visible", false);
        item.frame.forceActiveFocus();
        compare(item.badge.visible, data.shown);
    }

    function test_anEmptyAltIsNamedImage() {
        const item = image(imageData("![](" + http.servePicture("/plain.png", 100, 50) + ")"));
        verify(!item.caption.visible);
        compare(item.selection.selectedText, "Image");
        compare(item.frame.Accessible.name, "Image");
        tryVerify(() => item.ready, 10000);
        compare(item.implicitHeight, item.frame.height);

        const named = image(imageData("![A cat](" + http.servePicture("/cat.png", 100, 50) + ")"));
        tryVerify(() => named.ready, 10000);
        verify(named.caption.visible);
        compare(named.selection.selectedText, "A cat");
        compare(named.caption.y, named.frame.height + 8);
        compare(named.implicitHeight, named.frame.height + 8 + named.caption.implicitHeight);
    }

    function test_accessibilityFollowsThePicture_data() {
        return [
            { tag: "ready", path: "/spoken.png", serve: true, fetch: true, status: VelmImage.Ready,
              role: Accessible.Button, description: "Preview image", tab: true },
            { tag: "missing", path: "/unspoken.png", serve: false, fetch: true, status: VelmImage.Error,
              role: Accessible.StaticText, description: "", tab: false },
            { tag: "held", path: "/asked.png", serve: true, fetch: false, status: VelmImage.Null,
              role: Accessible.Button, description: "Load image from ", tab: true },
        ];
    }

    function test_accessibilityFollowsThePicture(data) {
        const url = data.serve ? http.servePicture(data.path, 100, 50) : http.baseUrl() + data.path;
        const item = image(imageData("![A cat](" + url + ")"), { fetchRemote: data.fetch });
        tryVerify(() => item.picture.status === data.status, 10000);
        compare(item.frame.Accessible.role, data.role);
        compare(item.frame.Accessible.name, "A cat");
        compare(item.frame.Accessible.description, data.description + (data.fetch ? "" : item.address));
        verify(!item.frame.Accessible.ignored);
        compare(item.frame.activeFocusOnTab, data.tab);
        if (!data.fetch) {
            compare(item.address, url);
            verify(item.held);
            item.loadHeld();
            tryVerify(() => item.ready, 10000);
            compare(item.frame.Accessible.description, "Preview image");
        }
    }

    function test_whileMeasuredTheBlockIsNotThere() {
        const box = createTemporaryQmlObject("import QtQuick; Item { width: 600; height: 600 }", row);
        documentFixture.setMeasuring(box, true);
        const item = createTemporaryObject(imageComponent, box,
                                           { blockData: imageData("![A cat](" + http.servePicture("/measured.png", 100, 50) + ")") });
        verify(item);
        verify(item.frame.Accessible.ignored);
        verify(!item.frame.activeFocusOnTab);
        wait(100);
        compare(item.picture.status, VelmImage.Null);
    }

    function test_theToolTipShowsOnlyOverAReadyPictureWithoutItsMenu() {
        const item = readyImage(http.servePicture("/tip.png", 200, 100));
        compare(item.toolTip.text, "Preview image");
        compare(item.toolTip.delay, 600);
        mouseMove(item.frame, 100, 50);
        tryCompare(item.toolTip, "opened", true);
        item.menu.popup();
        tryCompare(item.toolTip, "visible", false);
        item.menu.close();
        tryCompare(item.menu, "visible", false);
        tryCompare(item.toolTip, "opened", true);
        mouseMove(row, 599, 599);
        tryCompare(item.toolTip, "visible", false);

        const missing = image(imageData("![](" + http.baseUrl() + "/tipless.png)"));
        tryCompare(missing.picture, "status", VelmImage.Error, 10000);
        mouseMove(missing.frame, 100, 30);
        compare(missing.toolTip.visible, false);
    }

    function test_onlyAPlainClickOnAReadyPictureOpensThePreview_data() {
        return [
            { tag: "ctrl", modifiers: Qt.ControlModifier, drag: false, opens: false },
            { tag: "shift", modifiers: Qt.ShiftModifier, drag: false, opens: false },
            { tag: "drag", modifiers: Qt.NoModifier, drag: true, opens: false },
            { tag: "plain", modifiers: Qt.NoModifier, drag: false, opens: true },
        ];
    }

    function test_onlyAPlainClickOnAReadyPictureOpensThePreview(data) {
        const blockData = imageData("[![](" + http.servePicture("/click.png", 200, 100) + ")](https://example.com/x)");
        const item = image(blockData);
        tryVerify(() => item.ready, 10000);
        const spy = createTemporaryObject(spyComponent, testCase, { target: item, signalName: "previewRequested" });
        if (data.drag) {
            mousePress(item.frame, 20, 20);
            mouseMove(item.frame, 40, 30);
            mouseMove(item.frame, 120, 60);
            mouseRelease(item.frame, 120, 60);
        } else {
            mouseClick(item.frame, 50, 50, Qt.LeftButton, data.modifiers);
        }
        compare(spy.count, data.opens ? 1 : 0);
        if (data.opens) {
            compare(spy.signalArguments[0][0], item.source);
            compare(spy.signalArguments[0][1], "https://example.com/x");
        }
    }

    function test_returnAndSpaceOpenThePreviewWhenReady() {
        const item = readyImage(http.servePicture("/keys.png", 100, 100));
        const spy = createTemporaryObject(spyComponent, testCase, { target: item, signalName: "previewRequested" });
        item.frame.forceActiveFocus();
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Space);
        compare(spy.count, 2);
    }

    function test_aMeasuringInstanceMakesNoRequest() {
        const paragraphs = [];
        for (let i = 0; i < 120; ++i)
            paragraphs.push("Paragraph " + i + " with a few words.");
        const url = http.servePicture("/far.png", 100, 50);
        const text = createTemporaryObject(textComponent, testCase, { markdown: paragraphs.join("\n\n") });
        const view = text.view.documentView;
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
        // Appended far below the reader, the block is only measured.
        text.markdown = paragraphs.join("\n\n") + "\n\n![](" + url + ")";
        tryCompare(view, "count", 121);
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
        verify(view.layout.rowHeight(120) > 0, "the image row was measured");
        compare(view.layout.itemAt(120), null);
        wait(200);
        compare(http.requestCountFor("/far.png"), 0);
        // The block that is shown loads its picture.
        view.scrollToEnd();
        tryVerify(() => http.requestCountFor("/far.png") > 0, 10000);
    }

    // ---- menu and preview

    function test_menuEntries_data() {
        return [
            { tag: "no link", actions: true, source: "x", link: "", previewable: true,
              texts: ["Preview Image", "Copy Image"] },
            { tag: "no actions", actions: false, source: "x", link: "https://a", previewable: true,
              texts: ["Preview Image"] },
            { tag: "nothing", actions: false, source: "x", link: "https://a", previewable: false, texts: [] },
            { tag: "all", actions: true, source: "x", link: "https://a", previewable: true,
              texts: ["Preview Image", "Copy Image", "Open Link"] },
            { tag: "no source", actions: true, source: "", link: "https://a", previewable: false,
              texts: ["Open Link"] },
        ];
    }

    function test_menuEntries(data) {
        const model = createTemporaryObject(modelComponent, testCase);
        const menu = createTemporaryObject(menuComponent, testCase, {
            actions: data.actions ? model : null, source: data.source, link: data.link, previewable: data.previewable
        });
        compare(menuTexts(menu), data.texts);
    }

    function test_menuEntriesFollowTheirConditions() {
        const model = createTemporaryObject(modelComponent, testCase);
        const menu = createTemporaryObject(menuComponent, testCase, { actions: model, source: "x", previewable: false });
        compare(menuTexts(menu), ["Copy Image"]);
        menu.link = "https://example.com";
        compare(menuTexts(menu), ["Copy Image", "Open Link"]);
        menu.previewable = true;
        compare(menuTexts(menu), ["Preview Image", "Copy Image", "Open Link"]);
        menu.link = "";
        compare(menuTexts(menu), ["Preview Image", "Copy Image"]);
        const spy = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "previewRequested" });
        menu.itemAt(0).triggered();
        compare(spy.count, 1);
    }

    Component {
        id: fakeActionsComponent

        QtObject {
            property var calls: []

            function copyImage(source) {
                calls = calls.concat(["copy " + source]);
            }

            function openLink(link) {
                calls = calls.concat(["open " + link]);
            }
        }
    }

    function test_menuEntriesCallTheirActions() {
        const actions = createTemporaryObject(fakeActionsComponent, testCase);
        const blockData = imageData("[![](" + http.servePicture("/act.png", 40, 20) + ")](https://example.com/a)");
        const item = image(blockData, { actions: actions });
        tryVerify(() => item.ready, 10000);
        compare(menuTexts(item.menu), ["Preview Image", "Copy Image", "Open Link"]);
        item.menu.itemAt(1).triggered();
        item.menu.itemAt(2).triggered();
        compare(actions.calls, ["copy " + item.source, "open https://example.com/a"]);
    }

    function test_aRightClickOpensTheMenu() {
        const item = readyImage(http.servePicture("/menu.png", 100, 100));
        mouseClick(item.frame, 50, 50, Qt.RightButton);
        tryCompare(item.menu, "opened", true);
        item.menu.close();
        tryCompare(item.menu, "visible", false);
    }

    function test_theViewerReusesItselfAndDropsPreview() {
        const host = createTemporaryObject(windowComponent, testCase);
        const model = createTemporaryObject(modelComponent, testCase);
        const preview = host.preview;
        preview.actions = model;
        compare(preview.item, null);
        const first = http.servePicture("/first.png", 50, 50);
        const second = http.servePicture("/second.png", 60, 60);
        preview.show(first, "https://one.example");
        tryVerify(() => preview.item && preview.item.opened, 5000);
        const viewer = preview.item;
        compare(viewer.sources, [first]);
        compare(menuTexts(viewer.contextMenu), ["Copy Image", "Open Link"]);
        preview.show(second, "");
        verify(preview.item === viewer, "the open viewer is reused");
        compare(viewer.sources, [second]);
        compare(viewer.contextMenu.source, second);
        compare(menuTexts(viewer.contextMenu), ["Copy Image"]);

        host.visible = false;
        tryCompare(preview, "active", false, 5000);
        compare(preview.item, null);
        host.visible = true;
        preview.show(first, "");
        tryVerify(() => preview.item && preview.item.opened, 5000);
        verify(preview.item !== viewer);
        preview.item.close();
        tryCompare(preview, "active", false, 5000);
    }
}
