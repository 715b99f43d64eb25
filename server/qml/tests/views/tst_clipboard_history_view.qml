import QtQuick
import QtTest
import Orvanta

// The clipboard history view over the real history host and service: the rows' marks and icons,
// the count, the preview each kind of entry gets, search highlighting and the monitoring switch.
TestCase {
    id: testCase

    name: "ClipboardHistoryView"
    when: windowShown
    visible: true
    width: 800
    height: 500

    property Item view: null

    Component {
        id: viewComponent

        ClipboardHistoryView {
            width: 750
            height: 450
        }
    }

    // A host with the view's members only, for the preview order that real data cannot all reach.
    Component {
        id: stubHost

        QtObject {
            property string itemCountText: "1 Item"
            property string clipboardStatusText: ""
            property string clipboardStatusIcon: ""
            property bool canToggleMonitoring: false
            property var listModel: null
            property bool hasDetail: true
            property bool hasDetailError: false
            property string detailErrorTitle: "Data unavailable"
            property string detailErrorDescription: "The data for this selection could not be found on disk."
            property string detailImageSource: ""
            property string detailTextContent: ""
            property string detailType: "Text"
            property string detailEncryptionIcon: ""
            property string detailSize: "3 bytes"
            property string detailCopiedAt: "now"
            property string detailMd5: "d41d8cd98f00b204e9800998ecf8427e"
            property var searchTerms: []
        }
    }

    function open() {
        const host = listDetail.openClipboard();
        verify(host);
        // A kind chosen by an earlier case is remembered: start from all of them.
        host.setKindFilter(0);
        testCase.view = viewComponent.createObject(testCase, { host: host });
        verify(testCase.view);
        tryVerify(() => host.itemCountText !== "Loading...");
        pixels.frame(testCase.view);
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

    function list() {
        return findChild(testCase.view, "clipboardList");
    }

    // The loaded row item of list row `index`.
    function row(index) {
        const loader = list().listView.itemAtIndex(index);
        return loader ? loader.item : null;
    }

    function rowOf(title) {
        const l = list();
        for (let i = 0; i < l.count; ++i) {
            const r = row(i);
            if (r && findChild(r, "entryTitle").text === title)
                return i;
        }
        return -1;
    }

    // Selects each row in turn until the host's detail satisfies `wanted`.
    function selectWhere(wanted) {
        const l = list();
        for (let i = 0; i < l.count; ++i) {
            l.currentIndex = i;
            for (let t = 0; t < 40 && !wanted(); ++t)
                wait(25);
            if (wanted())
                return true;
        }
        return false;
    }

    function pane() {
        return findChild(testCase.view, "detailPanel");
    }

    function activePreview() {
        for (const name of ["errorPreview", "imagePreview", "textPreview", "noPreview"]) {
            const loader = findChild(pane(), name);
            if (loader && loader.active)
                return name;
        }
        return "";
    }

    function metadataValue(label) {
        for (const entry of pane().metadata)
            if (entry.label === label)
                return entry.value;
        return undefined;
    }

    function test_a_marksCountAndKinds() {
        const pinned = listDetail.copy("text/plain;charset=utf-8", "pinned and tagged");
        verify(pinned !== "");
        verify(listDetail.pin(pinned));
        verify(listDetail.setKeywords(pinned, "sig"));
        const tagged = listDetail.copy("text/plain;charset=utf-8", "tagged only");
        verify(listDetail.setKeywords(tagged, "addr"));
        const host = open();
        tryCompare(host, "itemCountText", "2 Items");

        const first = row(rowOf("pinned and tagged"));
        verify(findChild(first, "pinMark").visible);
        verify(!findChild(first, "tagMark").visible, "the pin wins over the tag");
        const second = row(rowOf("tagged only"));
        verify(!findChild(second, "pinMark").visible);
        verify(findChild(second, "tagMark").visible);
        compare(first.height, 50);
        verify(findChild(first, "entryIcon").visible);
        compare(findChild(testCase.view, "header").height, 41);
        compare(findChild(testCase.view, "itemCount").text, "2 Items");
    }

    function test_b_aSearchNarrowsTheCount() {
        // The history of the earlier case is still there: a search narrows it to one. The English
        // catalogue's singular is the program's, which this runner does not load.
        const host = open();
        launcherFixture.setSearchText("pinned");
        tryVerify(() => host.itemCountText.startsWith("1 Item"));
    }

    function test_c_previewsByKind() {
        const pdf = listDetail.copyFiles([listDetail.writeText("doc.pdf", "%PDF-1.4\n%%EOF\n")]);
        const uris = listDetail.copyFiles([listDetail.writeText("a.txt", "a"), listDetail.writeText("b.txt", "b")]);
        const image = listDetail.copyImage(64, 48);
        verify(pdf !== "" && uris !== "" && image !== "");
        const host = open();

        host.setKindFilter(2);
        tryVerify(() => host.hasDetail && host.detailType === "Image");
        compare(activePreview(), "imagePreview");
        compare(metadataValue("Type"), "Image");
        compare(metadataValue("MD5").length, 32);
        verify(!findChild(pane(), "imagePreview").item.cache, "a changed file at the same path shows anew");

        // Several files are their URI list as text; one PDF file is its system icon and "File".
        host.setKindFilter(4);
        tryVerify(() => list().count === 2);
        verify(selectWhere(() => host.detailTextContent.indexOf("b.txt") > 0));
        compare(activePreview(), "textPreview");
        verify(host.detailTextContent.indexOf("file://") === 0);
        verify(selectWhere(() => host.detailType === "File" && host.detailTextContent === ""));
        compare(activePreview(), "imagePreview");
        verify(host.detailImageSource !== "");
        host.setKindFilter(0);
    }

    function test_d_searchWordsAreHighlighted() {
        listDetail.copy("text/plain;charset=utf-8", "alpha beta gamma\nthe beta line and ALPHA again");
        const host = open();
        launcherFixture.setSearchText("alpha  beta");
        tryCompare(host, "searchTerms", ["alpha", "beta"]);
        tryVerify(() => list().count === 1 && activePreview() === "textPreview");
        const edit = findChild(findChild(pane(), "textPreview").item, "textEdit");
        tryVerify(() => detailLists.highlightMask(edit.textDocument)
                  === "^^^^^.^^^^......
....^^^^..........^^^^^......");
        launcherFixture.setSearchText("");
        tryVerify(() => detailLists.highlightMask(edit.textDocument).indexOf("^") < 0);
    }

    function test_e_theSwitchFollowsTheService() {
        const host = open();
        compare(host.clipboardStatusText, "Pause clipboard");
        const area = findChild(testCase.view, "monitoringArea");
        verify(area.enabled);
        compare(findChild(testCase.view, "monitoringIcon").opacity, 0.6);
        mouseMove(area, 10, 10);
        tryCompare(findChild(testCase.view, "monitoringIcon"), "opacity", 1.0);
        mouseClick(area);
        tryCompare(host, "clipboardStatusText", "Resume clipboard");
        verify(host.clipboardStatusIcon.indexOf("play-filled") >= 0);
        listDetail.setMonitoring(true);
        tryCompare(host, "clipboardStatusText", "Pause clipboard");
    }

    function test_f_errorBeatsImageBeatsText() {
        const host = stubHost.createObject(testCase, {
            detailImageSource: "icon://builtin/image",
            detailTextContent: "text",
            hasDetailError: true,
        });
        testCase.view = viewComponent.createObject(testCase, { host: host });
        verify(testCase.view);
        // No list model: the pane is reached through the list's detail loader.
        tryVerify(() => pane() !== null);
        compare(activePreview(), "errorPreview");
        const error = findChild(pane(), "errorPreview").item;
        compare(findChild(error, "titleText").text, "Data unavailable");
        host.hasDetailError = false;
        compare(activePreview(), "imagePreview");
        host.detailImageSource = "";
        compare(activePreview(), "textPreview");
        host.detailTextContent = "";
        compare(activePreview(), "noPreview");
        // An entry of a kind nobody knows: the no-preview state is titled with its type.
        host.detailType = "Unknown";
        const none = findChild(pane(), "noPreview").item;
        compare(findChild(none, "titleText").text, "Unknown");
        compare(findChild(none, "descriptionText").text, "Preview not available for this content type");
        testCase.view.destroy();
        testCase.view = null;
        host.destroy();
    }
}
