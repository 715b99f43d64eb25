import QtQuick
import QtTest
import Orvanta

// ArgCompleter on its own: the width caps, which arguments get fields, pushed values, validation
// and focus, dropdown options, and the keys a field keeps or that the launcher's key routing
// takes from it.
TestCase {
    id: testCase

    name: "ArgCompleter"
    when: windowShown
    visible: true
    width: 600
    height: 80

    // The command view's side of the moves: a list offers the vertical ones.
    Item {
        id: listView
        property int ups: 0
        property int downs: 0
        KeyTarget.onMoveUp: ++ups
        KeyTarget.onMoveDown: ++downs
    }

    // The search text that Tab in the last field goes back to.
    TextInput {
        id: searchStandIn
        x: 60
        width: 50
        height: 20
    }

    TextInput {
        id: elsewhere
        width: 50
        height: 20
    }

    Component {
        id: completerComponent
        ArgCompleter {
            property var edits: []
            width: 500
            height: 40
            commandView: listView
            searchInput: searchStandIn
            icon: ""
            onValueChanged: (index, value) => edits.push([index, value])
        }
    }

    readonly property var colours: [{ title: "Red", value: "r" }, { title: "Green", value: "g" }]

    function text(name, extra) {
        return Object.assign({ name: name, type: "text", placeholder: name, required: false }, extra ?? {});
    }

    function completer(args, props) {
        return createTemporaryObject(completerComponent, testCase, Object.assign({ args: args }, props ?? {}));
    }

    function initTestCase() {
        Launcher.routeKeysOf(testCase.Window.window);
    }

    function init() {
        listView.ups = 0;
        listView.downs = 0;
    }

    function test_fieldWidthCap_data() {
        return [
            { tag: "one of 500", width: 500, n: 1, cap: 500 - 25 - 8 },
            { tag: "three of 500", width: 500, n: 3, cap: (500 - 25 - 16) / 3 },
            { tag: "two of 200", width: 200, n: 2, cap: (200 - 25 - 12) / 2 },
            { tag: "one of 80", width: 80, n: 1, cap: 60 },
            { tag: "three of 200", width: 200, n: 3, cap: 60 },
        ];
    }

    function test_fieldWidthCap(data) {
        const args = [];
        for (let i = 0; i < data.n; ++i)
            args.push(text("a" + i));
        const c = completer(args, { width: data.width });
        compare(c.maxArgWidth, data.cap);
        // A long value grows the field up to the cap and no further.
        c.setValues([{ name: "a0", value: "x".repeat(200) }]);
        waitForItemPolished(c);
        compare(c.field(0).width, data.cap);
        compare(c.field(0).implicitWidth, data.cap);
    }

    function test_anEmptyTextFieldIsAsWideAsItsPlaceholder() {
        const c = completer([text("query", { placeholder: "Query" }), text("key", { type: "password", placeholder: "API key" })]);
        const metrics = Qt.createQmlObject("import QtQuick; TextMetrics {}", testCase);
        metrics.font = c.field(1).input.font;
        metrics.text = "API key";
        // A password field hides its placeholder and still takes its width.
        compare(c.field(1).implicitWidth, metrics.advanceWidth + 16);
        verify(!findChild(c.field(1), "argPlaceholder").visible);
        verify(findChild(c.field(0), "argPlaceholder").visible);
        metrics.destroy();
    }

    function test_whichArgumentsGetFields_data() {
        return [
            { tag: "null", args: null, fields: 0 },
            { tag: "undefined", args: undefined, fields: 0 },
            { tag: "none", args: [], fields: 0 },
            { tag: "two", args: [text("a"), text("b")], fields: 2 },
            { tag: "four", args: [text("a"), text("b"), text("c"), text("d")], fields: 3 },
        ];
    }

    function test_whichArgumentsGetFields(data) {
        const c = completer(data.args);
        compare(c.visibleArgs.length, data.fields);
        let loaded = 0;
        for (let i = 0; i < 4; ++i)
            if (c.field(i))
                ++loaded;
        compare(loaded, data.fields);
        // The icon keeps its place whatever the fields.
        const icon = findChild(c, "commandIcon");
        compare(icon.width, 25);
        compare(icon.height, 25);
    }

    function test_setValuesFillsFieldsByPosition_data() {
        return [
            { tag: "fewer values", values: ["1"], shown: ["1", "", ""] },
            { tag: "more values", values: ["1", "2", "3", "4"], shown: ["1", "2", "3"] },
        ];
    }

    function test_setValuesFillsFieldsByPosition(data) {
        const c = completer([text("a"), text("b"), text("c"), text("d")]);
        c.setValues(data.values.map((v, i) => ({ name: "x" + i, value: v })));
        for (let i = 0; i < 3; ++i) {
            compare(c.field(i).currentValue, data.shown[i]);
            compare(c.field(i).input.text, data.shown[i]);
        }
        // Pushed values are not edits.
        compare(c.edits.length, 0);
    }

    function test_typingEmitsTheWholeText() {
        const c = completer([text("a"), text("b")]);
        c.field(1).forceActiveFocus();
        keyClick(Qt.Key_H);
        keyClick(Qt.Key_I);
        compare(c.edits, [[1, "h"], [1, "hi"]]);
    }

    function test_validateMarksEmptyRequiredFieldsAndFocusesTheFirst() {
        const c = completer([text("a", { required: true }), text("b", { required: true }), text("c", { required: true })]);
        c.setValues([{ value: "  " }, { value: "" }, { value: "" }]);
        c.field(2).forceActiveFocus();
        c.validate();
        // Spaces pass; the first failing field takes the focus from the one that had it.
        verify(!c.field(0).showError);
        verify(c.field(1).showError);
        verify(c.field(2).showError);
        verify(c.field(1).input.activeFocus);
        // A mark stays when a value is pushed, and goes with the user's next edit.
        c.setValues([{ value: "  " }, { value: "filled" }, { value: "" }]);
        verify(c.field(1).showError);
        keyClick(Qt.Key_X);
        verify(!c.field(1).showError);
        verify(c.field(2).showError);
    }

    function test_validateWithoutRequiredFieldsKeepsTheFocus() {
        const c = completer([text("a"), text("b")]);
        elsewhere.forceActiveFocus();
        c.validate();
        verify(elsewhere.activeFocus);
        verify(!c.field(0).showError);
    }

    function test_focusFirst() {
        const none = completer(null);
        elsewhere.forceActiveFocus();
        none.focusFirst();
        verify(elsewhere.activeFocus);
        const c = completer([{ name: "colour", type: "dropdown", data: colours }, text("b")]);
        c.focusFirst();
        verify(c.field(0).dropdown.activeFocus);
    }

    function test_dropdownOptionsAndPushedValues() {
        const c = completer([{ name: "colour", type: "dropdown", placeholder: "Colour", required: true, data: colours },
                             { name: "empty", type: "dropdown" }]);
        const f = c.field(0);
        compare(f.dropdown.items.length, 1);
        compare(f.dropdown.items[0].title, "");
        compare(f.dropdown.items[0].items, [{ id: "r", displayName: "Red", iconSource: "" },
                                            { id: "g", displayName: "Green", iconSource: "" }]);
        compare(f.currentItem, null);
        c.setValues([{ value: "g" }, { value: "anything" }]);
        compare(f.currentItem.displayName, "Green");
        // An unmatched value is held, and the option shown stays.
        c.setValues([{ value: "blue" }, { value: "" }]);
        compare(f.currentValue, "blue");
        compare(f.currentItem.displayName, "Green");
        // Without options nothing is shown whatever the value.
        compare(c.field(1).dropdown.items[0].items.length, 0);
        compare(c.field(1).currentItem, null);
    }

    function test_anEmptyRequiredDropdownIsMarkedUntilAPick() {
        const c = completer([{ name: "colour", type: "dropdown", required: true, data: colours }]);
        const f = c.field(0);
        c.validate();
        verify(f.showError);
        verify(f.dropdown.hasError);
        f.dropdown.activated({ id: "r", displayName: "Red", iconSource: "" });
        verify(!f.showError);
        compare(f.currentValue, "r");
        compare(f.currentItem.displayName, "Red");
        compare(c.edits, [[0, "r"]]);
    }

    function test_keysInATextField_data() {
        return [
            { tag: "Up", key: Qt.Key_Up, ups: 1, downs: 0 },
            { tag: "Down", key: Qt.Key_Down, ups: 0, downs: 1 },
            { tag: "Tab in the last field", key: Qt.Key_Tab, field: 1, searchFocus: 1 },
            { tag: "Tab in another field", key: Qt.Key_Tab, field: 0, nextFocus: 1 },
            { tag: "a letter", key: Qt.Key_Q, typed: "q" },
            { tag: "Left", key: Qt.Key_Left },
        ];
    }

    function test_keysInATextField(data) {
        const c = completer([text("a"), text("b")]);
        const start = data.field ?? 0;
        c.field(start).forceActiveFocus();
        keyClick(data.key);
        compare(listView.ups, data.ups ?? 0);
        compare(listView.downs, data.downs ?? 0);
        compare(searchStandIn.activeFocus, (data.searchFocus ?? 0) === 1);
        if (data.nextFocus !== undefined)
            verify(c.field(data.nextFocus).input.activeFocus);
        compare(c.field(start).input.text, data.typed ?? "");
    }

    function test_keysInADropdownField() {
        const c = completer([{ name: "colour", type: "dropdown", data: colours }, text("b")]);
        c.field(0).forceActiveFocus();
        // Down and Up move nothing: the selection, and so the command, stays.
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Up);
        compare(listView.downs, 0);
        compare(listView.ups, 0);
        verify(!c.field(0).dropdown._open);
        verify(c.field(0).dropdown.activeFocus);
        keyClick(Qt.Key_Tab);
        verify(c.field(1).input.activeFocus);
        keyClick(Qt.Key_Tab);
        verify(searchStandIn.activeFocus);
    }

    // A dropdown as the last argument, driven as a person does: Return opens the choices, Down and
    // Return pick one, and Tab then hands the keyboard back to the search text.
    function test_aPickInTheLastDropdownThenTabReturnsToTheSearch() {
        const c = completer([{ name: "colour", type: "dropdown", data: colours }]);
        const f = c.field(0);
        f.forceActiveFocus();
        keyClick(Qt.Key_Return);
        tryVerify(() => f.dropdown._open);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Return);
        tryCompare(f, "currentValue", "g");
        tryVerify(() => !f.dropdown._open);
        verify(f.dropdown.activeFocus, "the picked dropdown keeps the keyboard");
        keyClick(Qt.Key_Tab);
        verify(searchStandIn.activeFocus);
    }

    // Return opens the choices only while none is shown; after a pick (or a pushed value that
    // matches one) it goes to the launcher, which runs the command. Space always opens them.
    function test_returnAfterAPickGoesToTheLauncher_data() {
        return [
            { tag: "picked", pick: f => f.dropdown.activated({ id: "g", displayName: "Green", iconSource: "" }) },
            { tag: "pushed", pick: (f, c) => c.setValues([{ name: "colour", value: "r" }]) },
        ];
    }

    function test_returnAfterAPickGoesToTheLauncher(data) {
        const c = completer([{ name: "colour", type: "dropdown", data: colours }]);
        const f = c.field(0);
        f.forceActiveFocus();
        data.pick(f, c);
        verify(f.currentItem !== null);
        keyClick(Qt.Key_Return);
        verify(!f.dropdown._open, "Return left the choices closed");
        keyClick(Qt.Key_Space);
        tryVerify(() => f.dropdown._open);
    }
}
