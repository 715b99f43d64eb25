import QtQuick
import QtTest
import Orvanta

// The file picker and the application selector as controlled inputs: what each reports for a
// chooser's answer or a removal, and what they show for the lists their owner hands back.
TestCase {
    id: testCase

    name: "FormPickers"
    when: windowShown
    visible: true
    width: 400
    height: 400

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName });
    }

    function cleanup() {
        if (FileChooser.active)
            FileChooser.notifyFallbackDone();
    }

    Component {
        id: pickerComponent
        FormFilePicker { width: 360 }
    }

    function picker(props) {
        const p = createTemporaryObject(pickerComponent, testCase, props);
        verify(p);
        return p;
    }

    function test_singleEmptyPath() {
        const p = picker({ selectedPaths: [""] });
        const reported = spy(p, "pathsChanged");
        compare(findChild(p, "pathText").text, "No file selected");
        const remove = findChild(p, "singleRemove");
        verify(remove.visible);
        mouseClick(remove);
        compare(reported.count, 1);
        compare(reported.signalArguments[0][0], []);
        // The button only removes; the frame's tap would open the chooser.
        verify(!FileChooser.active);
        // Nothing is shown that the owner did not hand back.
        compare(p.selectedPaths, [""]);
        p.canChooseFiles = false;
        p.canChooseDirectories = true;
        compare(findChild(p, "pathText").text, "No directory selected");
    }

    function test_results_data() {
        return [
            { tag: "list: a duplicate leaves the list unchanged", multiple: true, selected: ["/a", "/b"],
              returned: ["/b"], reported: ["/a", "/b"] },
            { tag: "list: new paths appended, duplicates among them dropped", multiple: true, selected: ["/a"],
              returned: ["/c", "/a", "/c"], reported: ["/a", "/c"] },
            { tag: "list: compared case-sensitively", multiple: true, selected: ["/a"], returned: ["/A"],
              reported: ["/a", "/A"] },
            { tag: "list: a locked path is added as selected", multiple: true, selected: [], locked: ["/l"],
              returned: ["/l"], reported: ["/l"] },
            { tag: "list: no list at all: the result as returned", multiple: true, selected: undefined,
              returned: ["/c", "/c"], reported: ["/c", "/c"] },
            { tag: "list: null: the result as returned", multiple: true, selected: null,
              returned: ["/c", "/c"], reported: ["/c", "/c"] },
            { tag: "single: replaced", multiple: false, selected: ["/a"], returned: ["/b"], reported: ["/b"] },
        ];
    }

    function test_results(data) {
        const p = picker({ multiple: data.multiple, lockedPaths: data.locked ?? [] });
        p.selectedPaths = data.selected;
        const reported = spy(p, "pathsChanged");
        p.dialog.accepted(data.returned);
        compare(reported.count, 1);
        compare(reported.signalArguments[0][0], data.reported);
    }

    function test_listRows() {
        const p = picker({ multiple: true, lockedPaths: ["/locked"], selectedPaths: ["/x", "/y", "/x"] });
        const reported = spy(p, "pathsChanged");
        pixels.frame(p);
        compare(p.implicitHeight, 5 * 32 + 4 * 6);
        compare(findChild(p, "addButton").text, "+ Add file\u2026");
        // The second "/x" is removed, the first stays.
        const rows = [];
        for (const child of findChild(p, "list").children) {
            if (child.objectName === "pathRow")
                rows.push(child);
        }
        compare(rows.length, 3);
        mouseClick(findChild(rows[2], "rowRemove"));
        compare(reported.signalArguments[0][0], ["/x", "/y"]);
        // Read-only with nothing to show takes no room and opens nothing.
        p.readOnly = true;
        p.selectedPaths = [];
        p.lockedPaths = [];
        tryCompare(p, "implicitHeight", 0);
        p.forceActiveFocus();
        keyClick(Qt.Key_Return);
        verify(!FileChooser.active);
    }

    function test_lockedPathsOnlyInListMode() {
        const p = picker({ lockedPaths: ["/locked"], selectedPaths: ["/x"] });
        compare(p.implicitHeight, 36);
        compare(findChild(p, "pathText").text, "/x");
        verify(!findChild(p, "list").visible);
    }

    CompletionModel {
        id: apps
        Component.onCompleted: setItems([
            { id: "notepad", displayName: "Notepad", iconSource: Img.icon(BuiltinIcon.AppWindow).toString() },
            { id: "terminal", displayName: "Terminal" },
        ])
    }

    Component {
        id: selectorComponent
        FormAppSelector { width: 360; appsModel: apps }
    }

    function rowsOf(selector) {
        const rows = [];
        for (const child of selector.children) {
            if (child.objectName === "appRow")
                rows.push(child);
        }
        return rows;
    }

    function test_appSelector() {
        const s = createTemporaryObject(selectorComponent, testCase, { model: ["notepad"] });
        const changed = spy(s, "changed");
        // Adding a present id emits nothing.
        s.add("notepad");
        compare(changed.count, 0);
        s.add("terminal");
        compare(changed.count, 1);
        compare(changed.signalArguments[0][0], ["notepad", "terminal"]);
        // Removing an absent id still reports the list.
        s.remove("absent");
        compare(changed.count, 2);
        compare(changed.signalArguments[1][0], ["notepad", "terminal"]);
        // Every occurrence goes at once.
        s.model = ["terminal", "notepad", "terminal"];
        s.remove("terminal");
        compare(changed.signalArguments[2][0], ["notepad"]);
        // The dropdown adds what it activates.
        s.dropdown.activated({ id: "terminal", displayName: "Terminal" });
        compare(changed.signalArguments[3][0], ["notepad", "terminal"]);
    }

    function test_appRows() {
        const s = createTemporaryObject(selectorComponent, testCase, { model: ["notepad", "com.example.unknown"] });
        pixels.frame(s);
        const rows = rowsOf(s);
        compare(rows.length, 2);
        compare(findChild(rows[0], "appName").text, "Notepad");
        verify(findChild(rows[0], "appIcon").visible);
        // An id the model does not know shows raw and without an icon.
        compare(findChild(rows[1], "appName").text, "com.example.unknown");
        verify(!findChild(rows[1], "appIcon").visible);
        verify(!findChild(s, "emptyText").visible);
        // Read-only: no remove buttons, the rows themselves not dimmed.
        s.readOnly = true;
        verify(!findChild(rows[0], "appRemove").visible);
        compare(rows[0].opacity, 1);
        s.model = [];
        verify(findChild(s, "emptyText").visible);
        compare(findChild(s, "emptyText").text, "All applications");
        s.emptyText = "";
        verify(!findChild(s, "emptyText").visible);
    }

    function test_nullAppsModel() {
        const s = createTemporaryObject(selectorComponent, testCase, { appsModel: null, model: ["notepad"] });
        compare(findChild(rowsOf(s)[0], "appName").text, "notepad");
    }
}
