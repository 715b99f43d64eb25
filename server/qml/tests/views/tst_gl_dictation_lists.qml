import QtQuick
import QtTest
import Orvanta

// Pictures of the dictation lists over their real hosts (artefacts/qml/): the dictation history
// with a rewritten dictation's detail, and the vocabulary with its header and dates.
TestCase {
    id: testCase

    name: "DictationLists"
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

    function show(host) {
        testCase.window = windowComponent.createObject(testCase);
        const window = testCase.window;
        window.view = listView.createObject(window.contentItem, { host: host, width: window.width, height: window.height });
        verify(window.view);
        return window.view;
    }

    function picture(name) {
        wait(100);
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, name));
    }

    function test_history() {
        dictationFixture.addDictation("Remind me to call the dentist tomorrow at nine.", 1.7e9, 4200);
        dictationFixture.addDictation("Hi team, the *release* moves to Thursday; # 2 on the list is the_installer.",
                                      1.7e9 + 3600, 65000, "en", "Work", "hi team the release moves to thursday");
        const host = dictationFixture.open("history");
        verify(host);
        const view = show(host);
        tryVerify(() => view.listView.count >= 2);
        // The history's section has no header: the first row is the newest dictation.
        view.listView.currentIndex = 0;
        tryVerify(() => host.hasDetail);
        // The newest comes first: the rewritten one, shown literally.
        compare(host.detailContent, "Hi team, the \\*release\\* moves to Thursday; \\# 2 on the list is the\\_installer\\.");
        picture("dictation_history");
    }

    function test_vocabulary() {
        verify(dictationFixture.addWord("Orvanta", "the launcher, one word"));
        verify(dictationFixture.addWord("Kubernetes"));
        verify(dictationFixture.addWord("GIF", "said like jif"));
        const host = dictationFixture.open("vocab");
        verify(host);
        const view = show(host);
        tryVerify(() => view.listView.count >= 3);
        verify(!host.hasDetail);
        picture("dictation_vocabulary");
    }
}
