import QtQuick
import QtTest
import Orvanta

// Entries of tens of megabytes in the snippet, saved-link and dictation lists over their real
// hosts, and a script that floods its output view: each view shows a bounded start of the text
// with a note, and stays usable (artefacts/qml/huge_*.png).
TestCase {
    id: testCase

    name: "HugeEntries"
    visible: true
    when: windowShown

    property Window window: null

    Component {
        id: windowComponent

        Window {
            property Item view: null

            width: 750
            height: 475
            visible: true
            color: Theme.background

            // A grab draws items only, not the window's clear colour.
            Rectangle {
                anchors.fill: parent
                color: Theme.background
            }
        }
    }

    Component {
        id: listView
        DetailListView {}
    }

    Component {
        id: scriptView
        ScriptExecutorView {}
    }

    function init() {
        verify(pixels.setTheme("orvanta-dark"));
    }

    function cleanup() {
        if (testCase.window) {
            if (testCase.window.view)
                testCase.window.view.destroy();
            testCase.window.destroy();
            testCase.window = null;
            wait(0);
        }
        Launcher.leaving.popToRoot();
        wait(0);
    }

    function show(component, host) {
        testCase.window = windowComponent.createObject(testCase);
        const window = testCase.window;
        window.view = component.createObject(window.contentItem, { host: host, width: window.width, height: window.height });
        verify(window.view);
        return window.view;
    }

    function picture(name) {
        wait(100);
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, name));
    }

    // The detail pane's text as laid out, once the host has a detail.
    function detailText(view, host) {
        tryVerify(() => host.hasDetail, 30000);
        let text = null;
        tryVerify(() => (text = findChild(view, "detailText") || findChild(view, "detailMarkdown")) !== null, 30000);
        return text;
    }

    function test_hugeSnippet() {
        const host = formViews.openManageSnippets("Contract draft " + "N".repeat(5000), "clause ".repeat(4300000));
        verify(host);
        const view = show(listView, host);
        tryVerify(() => view.listView.count >= 1, 30000);
        const text = detailText(view, host);
        compare(host.detailContent.length, 16384);
        verify(host.detailNote.endsWith("of 30,100,000 characters.")
               || host.detailNote.endsWith("of 30100000 characters."), host.detailNote);
        verify(text.textItem.lineCount > 10);
        picture("huge_snippet");
        // The note stands under the text, apart from it.
        verify(text.textItem.text.indexOf("characters.") < 0, "the note is no part of the text");
        const note = findChild(text, "textNote");
        verify(note && note.visible);
        compare(note.text, host.detailNote);
        text.scrollTo(text.maximumY);
        picture("huge_snippet_end");
    }

    function test_hugeLink() {
        const host = formViews.openManageShortcuts("Query " + "N".repeat(5000),
                                                   "https://example.org/?q=" + "u".repeat(30000000));
        verify(host);
        const view = show(listView, host);
        tryVerify(() => view.listView.count >= 1, 30000);
        detailText(view, host);
        verify(host.detailContent.length < 16384 + 200, "preview length " + host.detailContent.length);
        verify(host.detailContent.startsWith("https://example.org/?q=uuu"));
        picture("huge_link");
    }

    function test_hugeDictation() {
        dictationFixture.addDictation("Meeting notes " + "and then we talked ".repeat(1600000), 1.7e9, 4200);
        const host = dictationFixture.open("history");
        verify(host);
        const view = show(listView, host);
        tryVerify(() => view.listView.count >= 1, 30000);
        view.listView.currentIndex = 0;
        detailText(view, host);
        verify(host.detailContent.length < 2 * 16384, "preview length " + host.detailContent.length);
        picture("huge_dictation");
    }

    // One line of 1.1 MB, then lines well past what the view keeps: the view holds the newest
    // output and its first line says that earlier output was dropped.
    function test_floodedScriptOutput() {
        const host = utilityViews.runScript(
            "head -c 1100000 /dev/zero | tr '\\0' a; echo\n"
            + "for ((i = 0; i < 20000; i++)); do printf 'line %06d of the flood\\n' $i; done");
        const view = show(scriptView, host);
        tryVerify(() => !host.running, 60000);
        tryVerify(() => view.textArea.text.indexOf("line 019999") >= 0, 30000);
        verify(host.outputHtml.indexOf("Earlier output was dropped") >= 0);
        verify(host.outputHtml.length < 3 * 131072, "html length " + host.outputHtml.length);
        picture("huge_script_output_end");
        view.resetPosition();
        picture("huge_script_output_top");
    }

    // One line of 1.1 MB: broken for display into lines the text area lays out piece by piece,
    // and the view follows the end.
    function test_oneLongLineOfOutput() {
        const host = utilityViews.runScript("sleep 0.3; head -c 1100000 /dev/zero | tr '\\0' a; echo; echo 'long line printed'; sleep 5");
        const view = show(scriptView, host);
        tryVerify(() => view.textArea.text.indexOf("long line printed") >= 0, 30000);
        verify(view.textArea.lineCount > 100, "lines " + view.textArea.lineCount);
        tryVerify(() => view.flick.contentY > 0);
        picture("huge_script_output_line");
    }
}
