import QtQuick
import QtTest
import Orvanta

// Pictures of the detail list view over a real host, light and dark, with a text detail, with
// markdown and tags, with icons and a link row, and with metadata only
// (artefacts/qml/detail_list_<kind>_<theme>.png); the fitted image preview; and a search that
// matches none of Manage Snippets' rows.
TestCase {
    id: testCase

    name: "DetailListSheet"
    visible: true
    when: windowShown

    property Window window: null

    Component {
        id: windowComponent

        Window {
            id: window

            property alias view: loader.item
            property var host: null

            width: 750
            height: 475
            visible: true
            color: Theme.background

            Rectangle {
                anchors.fill: parent
                color: Theme.background
            }

            Loader {
                id: loader
                anchors.fill: parent
                active: window.host !== null
                sourceComponent: DetailListView {
                    host: window.host
                }
            }
        }
    }

    Component {
        id: previewComponent

        ImagePreview {
            width: 300
            height: 200
        }
    }

    function cleanup() {
        if (testCase.window) {
            testCase.window.host = null;
            testCase.window.destroy();
            testCase.window = null;
            wait(0);
        }
        Launcher.leaving.popToRoot();
        wait(0);
    }

    function rows() {
        const apps = [];
        for (const [name, icon] of [["Notepad", BuiltinIcon.AppWindow], ["Terminal", BuiltinIcon.Terminal],
                                     ["Mail", BuiltinIcon.Envelope], ["Browser", BuiltinIcon.Globe01],
                                     ["Calendar", BuiltinIcon.Calendar], ["Music", BuiltinIcon.Music],
                                     ["Notes", BuiltinIcon.Snippets]])
            apps.push({ icon: Img.icon(icon).toString(), tooltip: name });
        return [
            { title: "Signature", subtitle: "!sig", icon: "snippets",
              content: "Best regards,\nAda Lovelace\nAnalytical Engines Ltd.\n\nThis message may contain a very long line of text that wraps inside the pane.",
              metadata: [{ label: "Keyword", value: "!sig" }, { label: "Created", value: "14 March 2026, 09:12" },
                         { label: "Expanded", value: "27 times" }] },
            { title: "Meeting notes", subtitle: "markdown", icon: "snippets", markdown: true,
              content: "# Weekly sync\n\n- **Ship** the detail pane\n- Review `TextViewer`\n\n> Keep it small.",
              metadata: [{ type: "tags", label: "Tags", tags: [{ text: "work", color: "#ff0000" },
                                                              { text: "weekly", color: "#2e7d32" },
                                                              { text: "notes" }, { text: "team", color: "#1565c0" }] },
                         { type: "separator" }, { label: "Words", value: "12" }] },
            { title: "Search docs", subtitle: "link", icon: "link",
              content: "Opens the documentation search in the browser.",
              metadata: [{ type: "icons", label: "Apps", icons: apps },
                         { type: "link", label: "URL", value: "https://docs.example.org/search?q={query}",
                           url: "https://docs.example.org/search" },
                         { label: "Kind", value: "Shortcut", icon: Img.icon(BuiltinIcon.Link).toString(), valueColor: "#e65100" }] },
            { title: "Dictation", subtitle: "metadata only", icon: "microphone",
              metadata: [{ label: "Language", value: "English" }, { label: "Duration", value: "00:42" },
                         { label: "Model", value: "whisper-small" }, { type: "separator" },
                         { label: "Words", value: "96" }] },
        ];
    }

    function test_pictures() {
        const host = detailLists.pushHost(rows());
        testCase.window = windowComponent.createObject(testCase, { host: host });
        const window = testCase.window;
        tryVerify(() => window.view !== null);
        const view = window.view;
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            for (const [index, kind] of [[0, "text"], [1, "markdown_tags"], [2, "icons_link"], [3, "metadata_only"]]) {
                view.listView.currentIndex = index;
                tryVerify(() => findChild(view, "detailPanel") !== null);
                if (kind === "markdown_tags") {
                    const markdown = findChild(view, "detailMarkdown");
                    tryVerify(() => markdown && markdown.contentHeight > 0, 10000);
                }
                wait(50);
                pixels.frame(window.contentItem);
                verify(pixels.grab(window.contentItem, "detail_list_" + kind + "_" + theme));
            }
        }
        verify(pixels.setTheme("orvanta-dark"));
    }

    // Manage Snippets over its real host: a search that matches none of the snippets says that
    // nothing matched, not that there are none (artefacts/qml/detail_list_no_match_dark.png); an
    // empty search gives the rows back.
    function test_aSearchThatMatchesNoSnippetSaysNothingMatched() {
        const host = formViews.openManageSnippets("Signature", "Best regards,\nAda");
        verify(host);
        testCase.window = windowComponent.createObject(testCase, { host: host });
        const window = testCase.window;
        tryVerify(() => window.view !== null && window.view.listView.count >= 1, 10000);
        const view = window.view;
        compare(host.emptyTitle, "No snippets");

        launcherFixture.setSearchText("zzqx");
        const empty = findChild(view, "emptyLoader");
        tryCompare(empty, "active", true);
        compare(findChild(empty.item, "titleText").text, "No results");
        verify(!findChild(empty.item, "descriptionText").visible);
        verify(findChild(empty.item, "image").visible);
        wait(50);
        pixels.frame(window.contentItem);
        verify(pixels.grab(window.contentItem, "detail_list_no_match_dark"));

        launcherFixture.setSearchText("");
        tryVerify(() => view.listView.count >= 1);
        compare(host.emptyTitle, "No snippets");
    }

    function opaque(name, x, y) {
        return pixels.pixel(name, x, y).a > 0.9;
    }

    function test_imagePreviewFitsAndDecodesAtItsSize() {
        const path = detailLists.writeImage("large.png", 4000, 3000, "#3366cc");
        const preview = createTemporaryObject(previewComponent, testCase, { source: Img.local(path) });
        const image = preview.image;
        compare(image.width, 280);
        compare(image.height, 180);
        compare(image.sourceSize, Qt.size(280, 180));
        compare(image.fillMode, Image.PreserveAspectFit);
        tryCompare(image, "status", VelmImage.Ready, 10000);
        pixels.frame(preview);
        verify(pixels.grab(preview, "image_preview_fit"));
        // 240 × 180 centred in the 280 × 180 inside the 10-pixel margin: x 30 to 270, y 10 to 190.
        for (const [x, y, drawn] of [[150, 100, true], [32, 100, true], [28, 100, false], [268, 100, true],
                                     [272, 100, false], [150, 12, true], [150, 8, false], [150, 188, true],
                                     [150, 192, false]])
            compare(opaque("image_preview_fit", x, y), drawn, `pixel ${x}, ${y}`);
    }

    function test_imagePreviewWithoutCacheShowsAChangedFile() {
        const path = detailLists.writeImage("changing.png", 64, 64, "#ff0000");
        const preview = createTemporaryObject(previewComponent, testCase, { source: Img.local(path), cache: false });
        compare(preview.image.cache, false);
        tryCompare(preview.image, "status", VelmImage.Ready, 10000);
        pixels.frame(preview);
        verify(pixels.grab(preview, "image_preview_before"));
        verify(Qt.colorEqual(pixels.pixel("image_preview_before", 150, 100), "#ff0000"));

        compare(detailLists.writeImage("changing.png", 64, 64, "#0000ff"), path);
        preview.source = "";
        preview.source = Img.local(path);
        tryCompare(preview.image, "status", VelmImage.Ready, 10000);
        tryVerify(() => {
            pixels.frame(preview);
            return pixels.grab(preview, "image_preview_after")
                && Qt.colorEqual(pixels.pixel("image_preview_after", 150, 100), "#0000ff");
        }, 10000);

        // A new preview of the same path, as when the entry is shown again.
        const again = createTemporaryObject(previewComponent, testCase, { source: Img.local(path), cache: false });
        tryCompare(again.image, "status", VelmImage.Ready, 10000);
        pixels.frame(again);
        verify(pixels.grab(again, "image_preview_again"));
        verify(Qt.colorEqual(pixels.pixel("image_preview_again", 150, 100), "#0000ff"));
    }
}
