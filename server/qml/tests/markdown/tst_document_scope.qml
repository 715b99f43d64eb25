import QtQuick
import QtTest
import Orvanta
import "../data"

TestCase {
    id: testCase

    name: "DocumentScope"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: controllerComponent

        DocumentController {}
    }

    Component {
        id: treeComponent

        Item {
            id: outer

            property alias middle: middle
            property alias inner: inner
            property alias leaf: leaf
            property alias text: text

            width: 200
            height: 200

            Item {
                id: middle

                Item {
                    id: inner

                    Item {
                        id: leaf

                        TextEdit {
                            id: text

                            property alias selection: selection

                            width: 100
                            text: "abc"
                            readOnly: true

                            DocumentTextSelection {
                                id: selection
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: listModelComponent

        ListModel {}
    }

    function test_documentInheritance() {
        const first = createTemporaryObject(controllerComponent, testCase);
        const second = createTemporaryObject(controllerComponent, testCase);
        const tree = createTemporaryObject(treeComponent, testCase);
        tree.DocumentScope.document = first;
        compare(tree.leaf.DocumentScope.document, first);
        compare(tree.text.selection.document, first);

        // An explicit document wins over the inherited one, for everything below.
        tree.inner.DocumentScope.document = second;
        compare(tree.middle.DocumentScope.document, first);
        compare(tree.leaf.DocumentScope.document, second);
        compare(tree.text.selection.document, second);

        // Reset: inherited again.
        tree.inner.DocumentScope.document = undefined;
        compare(tree.leaf.DocumentScope.document, first);
        compare(tree.text.selection.document, first);

        // The outer one changing reaches everything without its own value.
        tree.DocumentScope.document = second;
        compare(tree.leaf.DocumentScope.document, second);
    }

    function test_aDestroyedControllerEmptiesTheScope() {
        const controller = controllerComponent.createObject(testCase);
        const tree = createTemporaryObject(treeComponent, testCase);
        tree.inner.DocumentScope.document = controller;
        compare(tree.text.selection.document, controller);
        compare(documentFixture.registeredCount(controller), 1);
        controller.destroy();
        tryVerify(() => tree.inner.DocumentScope.document === null);
        compare(tree.leaf.DocumentScope.document, null);
        compare(tree.text.selection.document, null);
    }

    function test_rowsReachItemsBelow() {
        const controller = createTemporaryObject(controllerComponent, testCase);
        const tree = createTemporaryObject(treeComponent, testCase);
        tree.DocumentScope.document = controller;
        compare(tree.leaf.DocumentScope.row, -1);
        tree.middle.DocumentScope.row = 7;
        compare(tree.leaf.DocumentScope.row, 7);
        compare(tree.text.DocumentScope.row, 7);
        tree.inner.DocumentScope.row = 3;
        tree.middle.DocumentScope.row = 8;
        compare(tree.leaf.DocumentScope.row, 3);
        tree.inner.DocumentScope.row = undefined;
        compare(tree.leaf.DocumentScope.row, 8);
        // A reparented item takes its new parent's values.
        const other = createTemporaryObject(treeComponent, testCase);
        other.DocumentScope.row = 12;
        tree.leaf.parent = other.inner;
        compare(tree.leaf.DocumentScope.row, 12);
        compare(tree.text.selection.document, null);
    }

    function test_registrationFollowsEnabledAndVisible() {
        const controller = createTemporaryObject(controllerComponent, testCase);
        const tree = createTemporaryObject(treeComponent, testCase);
        tree.DocumentScope.document = controller;
        const selection = tree.text.selection;
        compare(documentFixture.registeredCount(controller), 1);
        controller.selectAll();
        compare(selection.selectionEnd, 3);
        verify(selection.hasSelection);
        compare(tree.text.selectedText, "abc");

        selection.enabled = false;
        compare(documentFixture.registeredCount(controller), 0);
        verify(!selection.hasSelection);
        compare(tree.text.selectedText, "");
        selection.enabled = true;
        compare(documentFixture.registeredCount(controller), 1);

        tree.leaf.visible = false;
        compare(documentFixture.registeredCount(controller), 0);
        tree.leaf.visible = true;
        compare(documentFixture.registeredCount(controller), 1);

        tree.text.destroy();
        tryVerify(() => documentFixture.registeredCount(controller) === 0);
    }

    Component {
        id: measuredDelegate

        Rectangle {
            id: row

            required property int index

            width: 100
            height: 30
            DocumentScope.row: index

            // A scope with a document of its own still learns that it is measured.
            Item {
                id: ownDocument

                DocumentScope.document: testCase.otherController
            }

            Text {
                id: label

                text: "row"

                DocumentSelection {
                    id: selection
                }

                Component.onCompleted: {
                    testCase.seen.push({
                        measuring: label.DocumentScope.measuring,
                        ownMeasuring: ownDocument.DocumentScope.measuring,
                        document: selection.document
                    });
                }
            }
        }
    }

    property var seen: []
    property DocumentController otherController: DocumentController {}

    function test_measuringDelegatesNeverRegister() {
        seen = [];
        const model = createTemporaryObject(listModelComponent, testCase);
        for (let i = 0; i < 40; ++i)
            model.append({ size: 30 });
        const view = createTemporaryObject(Qt.createComponent("../data/DocumentTestView.qml"), testCase,
                                           { model: model, delegate: measuredDelegate });
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
        const measured = seen.filter(s => s.measuring);
        const shown = seen.filter(s => !s.measuring);
        verify(measured.length > 0, "some rows were made only to be measured");
        verify(shown.length > 0);
        for (const s of measured) {
            // Also where a scope below sets its own document.
            verify(s.ownMeasuring);
            compare(s.document, null);
        }
        for (const s of shown)
            compare(s.document, view.controller);
        compare(documentFixture.registeredCount(view.controller), view.layout.delegateCount());
    }
}
