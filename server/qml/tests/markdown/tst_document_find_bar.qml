import QtQuick
import QtTest
import Orvanta
import "../data"

TestCase {
    id: testCase

    name: "DocumentFindBar"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: markdownComponent

        MarkdownModel {}
    }

    // A view with the bar over its top right corner, as a host places it.
    Component {
        id: hostComponent

        Item {
            id: host

            property alias view: view
            property alias bar: bar
            property alias escapeShortcuts: escapeSpy
            required property MarkdownModel model

            width: 400
            height: 300

            DocumentView {
                id: view

                anchors.fill: parent
                documentModel: host.model
                delegate: DocumentBlockPicker {}
                topInset: bar.visible ? bar.height + 8 : 0
            }

            DocumentFindBar {
                id: bar

                x: parent.width - width - 8
                y: 8
                width: implicitWidth
                height: implicitHeight
                search: view.document.search
            }

            Connections {
                target: view.document.search

                function onRevealRequested(row, part, position, length) {
                    view.revealPosition(row, part, position, length);
                }
            }

            Shortcut {
                id: shortcut

                sequence: "Escape"
                context: Qt.WindowShortcut
            }

            SignalSpy {
                id: escapeSpy

                target: shortcut
                signalName: "activated"
            }
        }
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }

    function makeHost(markdown) {
        const model = createTemporaryObject(markdownComponent, testCase);
        model.setMarkdown(markdown);
        const host = createTemporaryObject(hostComponent, testCase, { model: model });
        verify(host);
        host.view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(host.view.layout), 20000);
        return host;
    }

    function buttonNamed(item, name) {
        for (const child of item.children) {
            if (child.accessibleName === name)
                return child;
            const found = buttonNamed(child, name);
            if (found)
                return found;
        }
        return null;
    }

    readonly property string fruit: "A kiwi here.\n\nA kiwi there, and kale.\n\nOne more kiwi."

    function test_theBarStartsClosedWithItsLook() {
        const host = makeHost(fruit);
        const bar = host.bar;
        compare(bar.visible, false);
        compare(bar.implicitWidth, 360);
        compare(bar.implicitHeight, 42);
        compare(bar.radius, 8);
        verify(Qt.colorEqual(bar.color, Theme.secondaryBackground), String(bar.color));
        verify(Qt.colorEqual(bar.border.color, Theme.divider), String(bar.border.color));
        compare(bar.placeholder, "Find in document…");
        compare(bar.field.placeholderText, "Find in document…");
        compare(bar.counterText, "");
        for (const name of ["Previous match", "Next match", "Close find"]) {
            const button = buttonNamed(bar, name);
            verify(button, name);
            compare(button.implicitWidth, 26);
            compare(button.implicitHeight, 28);
            compare(button.activeFocusOnTab, true);
        }
    }

    function test_theFirstCharacterShowsProgressThenTheCount_data() {
        return [
            { tag: "matches", key: Qt.Key_K, counter: "1 / 4" },
            { tag: "none", key: Qt.Key_Z, counter: "No matches" },
        ];
    }

    function test_theFirstCharacterShowsProgressThenTheCount(data) {
        const host = makeHost(fruit);
        host.bar.open();
        verify(host.bar.visible);
        verify(host.bar.field.activeFocus);
        keyClick(data.key);
        compare(host.bar.counterText, "…");
        tryCompare(host.bar, "counterText", data.counter, 5000);
    }

    function test_aLongerQueryKeepsTheOldCounterUntilItsResults() {
        const host = makeHost(fruit);
        const search = host.view.document.search;
        host.bar.open();
        keyClick(Qt.Key_K);
        tryCompare(host.bar, "counterText", "1 / 4", 5000);
        keyClick(Qt.Key_I);
        compare(search.query, "ki");
        verify(search.busy);
        compare(host.bar.counterText, "1 / 4");
        tryCompare(host.bar, "counterText", "1 / 3", 5000);
        // Clearing the field shows nothing.
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Backspace);
        compare(search.query, "");
        tryCompare(host.bar, "counterText", "");
    }

    function test_withoutMatchesBothArrowsAreDisabled() {
        const host = makeHost(fruit);
        const search = host.view.document.search;
        const previous = buttonNamed(host.bar, "Previous match");
        const next = buttonNamed(host.bar, "Next match");
        host.bar.open();
        keyClick(Qt.Key_Q);
        tryCompare(host.bar, "counterText", "No matches", 5000);
        compare(previous.enabled, false);
        compare(next.enabled, false);
        compare(buttonNamed(host.bar, "Close find").enabled, true);
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Enter, Qt.ShiftModifier);
        compare(search.currentIndex, -1);
        compare(host.bar.counterText, "No matches");
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_M);
        tryCompare(host.bar, "counterText", "1 / 1", 5000);
        compare(previous.enabled, true);
        compare(next.enabled, true);
    }

    function test_returnAndTheArrowsStepWithWrapAround() {
        const host = makeHost(fruit);
        host.bar.open();
        keyClick(Qt.Key_K);
        keyClick(Qt.Key_I);
        tryCompare(host.bar, "counterText", "1 / 3", 5000);
        keyClick(Qt.Key_Return, Qt.ShiftModifier);
        compare(host.bar.counterText, "3 / 3");
        keyClick(Qt.Key_Return);
        compare(host.bar.counterText, "1 / 3");
        keyClick(Qt.Key_Enter);
        compare(host.bar.counterText, "2 / 3");
        mouseClick(buttonNamed(host.bar, "Next match"));
        compare(host.bar.counterText, "3 / 3");
        mouseClick(buttonNamed(host.bar, "Previous match"));
        compare(host.bar.counterText, "2 / 3");
    }

    function test_escapeEmptiesTheQueryAndClosesOnce() {
        const host = makeHost(fruit);
        const search = host.view.document.search;
        const closed = createTemporaryObject(spyComponent, testCase, { target: host.bar, signalName: "closed" });
        host.bar.open();
        keyClick(Qt.Key_K);
        tryCompare(host.bar, "counterText", "1 / 4", 5000);
        const marked = () => host.view.layout.itemAt(0).content.children.filter(child => child.z === -1).length;
        tryVerify(() => marked() > 0);
        keyClick(Qt.Key_Escape);
        compare(closed.count, 1);
        compare(host.escapeShortcuts.count, 0, "the bar claims Escape");
        compare(host.bar.visible, false);
        compare(search.query, "");
        compare(host.bar.field.text, "");
        tryVerify(() => marked() === 0);
        compare(closed.count, 1);
    }

    function test_openingAgainKeepsTheQuerySelected() {
        const host = makeHost(fruit);
        const search = host.view.document.search;
        host.bar.open();
        keyClick(Qt.Key_K);
        host.bar.open();
        compare(host.bar.field.selectedText, "k");
        keyClick(Qt.Key_O);
        compare(search.query, "o");
        // Text put in by the program is no edit.
        host.bar.field.text = "kale";
        compare(search.query, "o");
        mouseClick(buttonNamed(host.bar, "Close find"));
        compare(host.bar.visible, false);
        compare(search.query, "");
    }

    function test_aGrowingDocumentUpdatesTheCounterWithoutScrolling() {
        const model = createTemporaryObject(markdownComponent, testCase);
        let text = "";
        for (let i = 0; i < 30; ++i)
            text += "Line " + i + (i === 2 || i === 25 ? " with a kiwi" : "") + ".\n\n";
        model.setMarkdown(text);
        const host = createTemporaryObject(hostComponent, testCase, { model: model });
        host.view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(host.view.layout), 20000);
        host.bar.open();
        keyClick(Qt.Key_K);
        keyClick(Qt.Key_I);
        tryCompare(host.bar, "counterText", "1 / 2", 5000);
        const y = host.view.contentY;
        for (let i = 30; i < 33; ++i) {
            text += "Line " + i + " with a kiwi.\n\n";
            model.setMarkdown(text);
            tryCompare(host.bar, "counterText", "1 / " + (i - 27), 5000);
            compare(host.view.contentY, y);
        }
    }
}
