import QtQuick
import QtTest
import Orvanta

// The file search view and its file preview over the real file search host: a typed path lists
// that file, and its pane shows what the host describes (text, image, system icon or a notice)
// above its name, path, type and modification time.
TestCase {
    id: testCase

    name: "SearchFilesView"
    when: windowShown
    visible: true
    width: 800
    height: 500

    property Item view: null

    Component {
        id: viewComponent

        SearchFilesView {
            width: 750
            height: 450
        }
    }

    function open() {
        const host = listDetail.openSearchFiles();
        verify(host);
        testCase.view = viewComponent.createObject(testCase, { host: host });
        verify(testCase.view);
        return host;
    }

    function cleanup() {
        if (testCase.view) {
            testCase.view.destroy();
            testCase.view = null;
            wait(0);
        }
        launcherFixture.setSearchText("");
        Launcher.leaving.popToRoot();
        wait(0);
    }

    // Types the path and waits for its pane.
    function show(host, path) {
        launcherFixture.setSearchText(path);
        tryVerify(() => host.hasDetail && host.detailPath !== "" && pathMatches(host.detailPath, path));
        pixels.frame(testCase.view);
        return findChild(testCase.view, "detailPanel");
    }

    function pathMatches(shown, path) {
        return shown === path || shown.startsWith("~") && path.endsWith(shown.substring(1));
    }

    function preview() {
        const filePreview = findChild(testCase.view, "filePreview");
        for (const name of ["imagePreviewLoader", "textPreviewLoader", "noPreviewLoader"]) {
            const loader = findChild(filePreview, name);
            if (loader.active)
                return { kind: name, item: loader.item };
        }
        return { kind: "", item: null };
    }

    function metadata(panel) {
        return panel.metadata.map(entry => entry.label + "=" + entry.value);
    }

    function test_textSizesAndCuts_data() {
        return [
            { tag: "exactly 2 MiB is previewed", size: 2097152, tail: "", kind: "textPreviewLoader", length: 10240 },
            { tag: "one byte more is not", size: 2097153, tail: "", kind: "noPreviewLoader", length: 0 },
            { tag: "an empty text file is not", size: 0, tail: "", kind: "noPreviewLoader", length: 0 },
        ];
    }

    function test_textSizesAndCuts(data) {
        const host = open();
        const path = listDetail.writeSized("sized.txt", data.size, data.tail);
        show(host, path);
        const shown = preview();
        compare(shown.kind, data.kind);
        if (data.kind === "textPreviewLoader") {
            compare(shown.item.text.length, data.length);
            verify(shown.item.monospace);
        } else {
            compare(findChild(shown.item, "titleText").text, "text/plain");
            compare(findChild(shown.item, "descriptionText").text, "Preview not available for this file type");
        }
    }

    function test_aCharacterCutAtTheLimitIsReplaced() {
        const host = open();
        // "é" is two bytes: its first byte is the 10,240th.
        const cut = listDetail.writeText("cut2.txt", "a".repeat(10239) + "é" + "tail");
        show(host, cut);
        const shown = preview();
        compare(shown.kind, "textPreviewLoader");
        compare(shown.item.text.length, 10240);
        compare(shown.item.text.charCodeAt(10239), 0xFFFD);
    }

    function test_folderSvgAndSwitching() {
        const host = open();
        const folder = listDetail.makeFolder("a folder");
        let panel = show(host, folder);
        compare(host.detailMimeType, "inode/directory");
        let shown = preview();
        compare(shown.kind, "imagePreviewLoader");
        verify(host.detailImageSource.length > 0);

        const svg = listDetail.writeSvg("drawing.svg");
        show(host, svg);
        compare(host.detailMimeType, "image/svg+xml");
        shown = preview();
        compare(shown.kind, "imagePreviewLoader", "drawn, not its source text");
        const image = shown.item;

        const text = listDetail.writeText("notes.txt", "some notes");
        panel = show(host, text);
        shown = preview();
        compare(shown.kind, "textPreviewLoader");
        compare(shown.item.text, "some notes");
        tryVerify(() => !findChild(testCase.view, "filePreviewImage"), 5000, "the image preview is gone");
        const rows = metadata(panel);
        compare(rows.length, 4);
        compare(rows[0], "Name=notes.txt");
        compare(rows[2], "Type=text/plain");
        verify(rows[3].startsWith("Last modified=") && rows[3].length > "Last modified=".length);
    }

    function test_aHomePathShowsATilde() {
        const host = open();
        const path = listDetail.writeHomeText("in-home.txt", "home");
        const panel = show(host, path);
        compare(host.detailPath, "~/in-home.txt");
        compare(metadata(panel)[1], "Path=~/in-home.txt");
    }

    function test_noSelectionNoPane() {
        const host = open();
        verify(!host.hasDetail);
        verify(!findChild(testCase.view, "detailPanel"));
    }
}
