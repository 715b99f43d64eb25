import QtQuick
import QtTest
import Orvanta

// SearchBar against the real launcher controller and its key routing: forwarding with its
// debounce, mirroring the controller's text, redaction, the completer's place and wiring, the
// "Ask AI" hint and what Tab does beside the completer, the search accessory and the focus rules.
// What reaches Launcher.search.forwardText is counted on its way to the real launcher.
TestCase {
    id: testCase

    name: "SearchBar"
    when: windowShown
    visible: true
    width: 760
    height: 120

    Item {
        id: listView
        property int ups: 0
        property int downs: 0
        KeyTarget.onMoveUp: ++ups
        KeyTarget.onMoveDown: ++downs
    }

    TextInput {
        id: elsewhere
        y: 100
        width: 50
        height: 20
    }

    Component {
        id: barComponent
        SearchBar {
            property var sent: []
            width: 700
            height: 60
            commandView: listView
            property var events: []
            _forwardSearchText: text => {
                sent.push(text);
                events.push("text " + text);
                Launcher.search.forwardText(text);
            }
        }
    }

    readonly property var threeArgs: [
        { name: "to", type: "text", placeholder: "To", required: true },
        { name: "subject", type: "text", placeholder: "Subject" },
        { name: "colour", type: "dropdown", placeholder: "Colour", data: [{ title: "Red", value: "r" }] },
    ]

    function bar() {
        const b = createTemporaryObject(barComponent, testCase);
        b.focusInput();
        return b;
    }

    function input(b) { return findChild(b, "searchInput"); }
    function debounce(b) { return findChild(b, "searchDebounce"); }

    function typeText(text) {
        for (const c of text)
            keyClick(c);
    }

    function initTestCase() {
        launcherFixture.ensureRoot();
        Launcher.routeKeysOf(testCase.Window.window);
    }

    function init() {
        listView.ups = 0;
        listView.downs = 0;
    }

    function cleanup() {
        launcherFixture.setAskAIAvailable(false);
        launcherFixture.destroyCompleter();
        launcherFixture.setSearchRedacted(false);
        launcherFixture.setSearchInteractive(true);
        launcherFixture.leaveToRoot();
        configFixture.writeUserConfig("{}");
    }

    function test_aBurstOfTypingIsForwardedOnce() {
        const b = bar();
        // Key clicks are delivered at once, without the event loop in between: one burst.
        typeText("abc");
        compare(debounce(b).interval, 16);
        verify(debounce(b).running);
        compare(b.sent.length, 0);
        tryCompare(b.sent, "length", 1);
        compare(b.sent[0], "abc");
        compare(launcherFixture.searchText(), "abc");
        verify(!debounce(b).running);
    }

    // A paste of a megabyte goes in cut to what the search holds, and says so and to how much; the
    // keys after it type and delete as ever, and a paste into a full search is refused, said too.
    function test_aLongPasteIsCutAndSaidAndTheKeysGoOn() {
        const b = bar();
        launcherFixture.clearToast();
        documentFixture.setClipboardText("q".repeat(1 << 20));
        keyClick(Qt.Key_V, Qt.ControlModifier);
        compare(input(b).text.length, 16384);
        compare(input(b).cursorPosition, 16384);
        compare(Launcher.toast.title, "Pasted text cut to 16,384 characters");
        compare(Launcher.toast.message, "The clipboard held 1,048,576.");
        tryCompare(b.sent, "length", 1);
        compare(b.sent[0].length, 16384);
        keyClick("z");
        compare(input(b).text, "q".repeat(16384) + "z");
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Backspace);
        compare(input(b).text.length, 16383);
        tryCompare(b.sent, "length", 2);
        compare(launcherFixture.searchText().length, 16383);

        keyClick(Qt.Key_Z);
        launcherFixture.clearToast();
        keyClick(Qt.Key_V, Qt.ControlModifier);
        compare(input(b).text.length, 16384, "nothing pasted");
        compare(Launcher.toast.title, "Failed to paste");
        // Over a selection the paste replaces it; line breaks become blanks.
        documentFixture.setClipboardText("two\nlines");
        keyClick(Qt.Key_A, Qt.ControlModifier);
        keyClick(Qt.Key_V, Qt.ControlModifier);
        compare(input(b).text, "two lines");
        tryVerify(() => launcherFixture.searchText() === "two lines");
    }

    // Return or a move within the debounce acts on the typed text, not on the list before it;
    // typing and editing keep the burst together.
    function test_aKeyThatActsActsOnWhatWasTyped_data() {
        return [
            { tag: "return", key: Qt.Key_Return, text: "abc", running: false, events: ["text abc"], downs: 0 },
            { tag: "down", key: Qt.Key_Down, text: "abc", running: false, events: ["text abc"], downs: 1 },
            { tag: "typing", key: Qt.Key_D, text: "abcd", running: true, events: [], downs: 0 },
            { tag: "backspace", key: Qt.Key_Backspace, text: "ab", running: true, events: [], downs: 0 },
        ];
    }

    function test_aKeyThatActsActsOnWhatWasTyped(data) {
        const b = bar();
        typeText("abc");
        verify(debounce(b).running);
        b.events = [];
        keyClick(data.key);
        compare(debounce(b).running, data.running);
        compare(b.events, data.events);
        compare(listView.downs, data.downs);
        tryCompare(b.sent, "length", 1);
        compare(b.sent[0], data.text);
    }

    function test_mirroredTextIsSentBackOnlyWithPreedit_data() {
        return [
            { tag: "preedit off", config: "{}", sent: 0 },
            { tag: "preedit on", config: '{"consider_preedit": true}', sent: 1 },
        ];
    }

    function test_mirroredTextIsSentBackOnlyWithPreedit(data) {
        verify(configFixture.writeUserConfig(data.config));
        const b = bar();
        launcherFixture.setSearchText("hello");
        compare(input(b).text, "hello");
        compare(debounce(b).running, data.sent === 1);
        if (data.sent)
            tryCompare(b.sent, "length", 1);
        compare(b.sent.length, data.sent);
        if (data.sent)
            compare(b.sent[0], "hello");
    }

    function test_aCompositionIsForwardedOnlyWithPreedit_data() {
        return [
            { tag: "preedit off", config: "{}", whileComposing: [] },
            { tag: "preedit on", config: '{"consider_preedit": true}', whileComposing: ["ab"] },
        ];
    }

    function test_aCompositionIsForwardedOnlyWithPreedit(data) {
        verify(configFixture.writeUserConfig(data.config));
        const b = bar();
        const placeholder = findChild(b, "searchPlaceholder");
        launcherFixture.compose(b.Window.window, "ab", "");
        // The placeholder goes as soon as a composition starts, whatever the setting.
        verify(!placeholder.visible);
        compare(input(b).text, "");
        tryCompare(debounce(b), "running", false);
        compare(b.sent, data.whileComposing);
        launcherFixture.compose(b.Window.window, "", "AB");
        compare(input(b).text, "AB");
        tryCompare(b.sent, "length", data.whileComposing.length + 1);
        compare(b.sent[b.sent.length - 1], "AB");
    }

    function test_mirroringAnEqualTextKeepsCursorAndSelection() {
        const b = bar();
        launcherFixture.setSearchText("hello world");
        input(b).select(6, 9);
        launcherFixture.setSearchText("hello world");
        compare(input(b).selectionStart, 6);
        compare(input(b).selectionEnd, 9);
        compare(input(b).cursorPosition, 9);
        launcherFixture.setSearchText("hello");
        compare(input(b).selectedText, "");
    }

    function test_aRedactedInputMasksAndForwardsWhatWasTyped_data() {
        return [
            { tag: "preedit off", config: "{}" },
            { tag: "preedit on", config: '{"consider_preedit": true}', composing: true },
        ];
    }

    function test_aRedactedInputMasksAndForwardsWhatWasTyped(data) {
        verify(configFixture.writeUserConfig(data.config));
        launcherFixture.pushView({ placeholder: "Password" });
        launcherFixture.setSearchRedacted(true);
        const b = bar();
        const placeholder = findChild(b, "searchPlaceholder");
        verify(placeholder.visible);
        compare(placeholder.text, "Password");
        typeText("pw1");
        compare(input(b).echoMode, TextInput.Password);
        verify(input(b).displayText !== "pw1");
        compare(input(b).displayText.length, 3);
        verify(!placeholder.visible);
        tryCompare(b.sent, "length", 1);
        compare(b.sent[0], "pw1");
        if (!data.composing)
            return;
        // With a composition the committed text and the composition go, never the mask.
        launcherFixture.compose(b.Window.window, "x", "");
        tryCompare(b.sent, "length", 2);
        compare(b.sent[1], "pw1x");
    }

    function test_theCompleterTakesWhatTheInputLeaves() {
        const b = bar();
        const container = findChild(b, "searchInputContainer");
        const completer = findChild(b, "argCompleter");
        const placeholder = findChild(b, "searchPlaceholder");
        verify(!completer.visible);
        launcherFixture.createCompleter(threeArgs);
        verify(completer.visible);
        compare(completer.visibleArgs.length, 3);
        compare(placeholder.text, "...");
        const metrics = Qt.createQmlObject("import QtQuick; TextMetrics {}", testCase);
        metrics.font = input(b).font;
        // Nothing typed: the input is as wide as its placeholder, drawn whole, never cut to a ".".
        metrics.text = "...";
        tryCompare(container, "width", Math.ceil(metrics.advanceWidth));
        verify(placeholder.visible);
        verify(placeholder.contentWidth <= input(b).width, `${placeholder.contentWidth} > ${input(b).width}`);
        const emptyCompleterWidth = completer.width;
        typeText("mail");
        metrics.text = "mail";
        tryCompare(container, "width", Math.ceil(metrics.advanceWidth));
        verify(completer.width < emptyCompleterWidth);
        metrics.destroy();
        // Without a completer the input fills the row again.
        launcherFixture.destroyCompleter();
        tryVerify(() => container.width > 400);
    }

    function test_completerWiring() {
        const b = bar();
        const completer = findChild(b, "argCompleter");
        // Values pushed while no completer is shown change nothing.
        Launcher.arguments.valuesChanged();
        launcherFixture.createCompleter(threeArgs);
        launcherFixture.setCompleterValues(["bob", "", ""]);
        compare(completer.field(0).currentValue, "bob");
        // A new completer does not take the focus; asking does.
        verify(input(b).activeFocus);
        Launcher.arguments.focusRequested();
        verify(completer.field(0).input.activeFocus);
        // Edits reach the launcher's values.
        keyClick(Qt.Key_Z);
        compare(launcherFixture.completerValues(), ["bobz", "", ""]);
        // Tab in the last field comes back to the search input.
        completer.field(2).forceActiveFocus();
        keyClick(Qt.Key_Tab);
        verify(input(b).activeFocus);
        // Tab in the search input, left alone by the launcher, travels the focus chain into the fields.
        keyClick(Qt.Key_Tab);
        verify(completer.field(0).input.activeFocus);
        // A refused run marks the empty required field.
        launcherFixture.setCompleterValues(["", "", ""]);
        Launcher.arguments.validationFailed();
        verify(completer.field(0).showError);
        verify(completer.field(0).input.activeFocus);
        // When the completer goes, the input takes the focus back.
        launcherFixture.destroyCompleter();
        verify(input(b).activeFocus);
    }

    function test_aNonInteractiveSearchCannotBeEdited() {
        const b = bar();
        launcherFixture.setSearchInteractive(false);
        const placeholder = findChild(b, "searchPlaceholder");
        verify(input(b).readOnly);
        verify(!placeholder.visible);
        keyClick(Qt.Key_A);
        compare(input(b).text, "");
        elsewhere.forceActiveFocus();
        b.focusInput();
        verify(elsewhere.activeFocus);
        // Interactive again: the input takes the focus.
        launcherFixture.setSearchInteractive(true);
        verify(input(b).activeFocus);
        verify(placeholder.visible);
    }

    function test_noAskAIHintWhileItCannotAsk() {
        const b = bar();
        typeText("what is");
        tryCompare(b.sent, "length", 1);
        compare(Launcher.askAI.offered, false);
        verify(!findChild(b, "tabHint").visible);
        // Tab is left to the focus chain: nothing here takes it from the field.
        keyClick(Qt.Key_Tab);
        compare(input(b).text, "what is");
    }

    // With a model to ask, a selection's arguments still take Tab: the hint and its Tab come back
    // only once the selection has none.
    function test_argumentsTakeTabFromAskAI() {
        launcherFixture.setAskAIAvailable(true);
        const b = bar();
        const completer = findChild(b, "argCompleter");
        typeText("greet");
        tryCompare(Launcher.askAI, "offered", true);
        verify(findChild(b, "tabHint").visible);
        launcherFixture.createCompleter(threeArgs);
        compare(Launcher.askAI.offered, false);
        verify(!findChild(b, "tabHint").visible);
        keyClick(Qt.Key_Tab);
        verify(completer.field(0).input.activeFocus);
        input(b).forceActiveFocus();
        launcherFixture.destroyCompleter();
        compare(Launcher.askAI.offered, true);
        verify(findChild(b, "tabHint").visible);
    }

    function test_accessorySlot_data() {
        return [
            { tag: "plain", url: Qt.resolvedUrl("../data/PlainAccessory.qml"), width: 200, loaded: true, dropdown: false },
            { tag: "dropdown", url: Qt.resolvedUrl("../data/DropdownAccessory.qml"), width: 200, loaded: true, dropdown: true },
            { tag: "flat dropdown", url: Qt.resolvedUrl("../data/DropdownAccessory.qml"), flat: true, loaded: true, dropdown: true },
            { tag: "missing", url: Qt.resolvedUrl("../data/NoSuchAccessory.qml"), width: 200, loaded: false },
        ];
    }

    function test_accessorySlot(data) {
        if (!data.loaded)
            ignoreWarning(new RegExp("NoSuchAccessory.qml"));
        launcherFixture.pushView({ accessory: data.url });
        const b = bar();
        b.flatAccessories = data.flat ?? false;
        const loader = findChild(b, "accessoryLoader");
        verify(loader.visible);
        compare(loader.item !== null, data.loaded);
        if (data.flat) {
            verify(loader.item.flat);
            verify(loader.item.preferredWidth < 200);
            tryCompare(loader, "width", Math.min(200, loader.item.preferredWidth));
        } else {
            tryCompare(loader, "width", data.width);
        }
        if (!data.loaded)
            return;
        keyClick(Qt.Key_P, Qt.ControlModifier);
        if (data.dropdown) {
            tryVerify(() => loader.item.popup.opened);
            loader.item.popup.close();
            // The closed list hands the keyboard back to the search input.
            tryVerify(() => input(b).activeFocus);
        } else {
            verify(input(b).activeFocus);
        }
        // The key never reaches the input.
        compare(input(b).text, "");
        // An accessory that goes empties the slot, and the key opens nothing.
        launcherFixture.setAccessoryUrl("");
        verify(!loader.visible);
        keyClick(Qt.Key_P, Qt.ControlModifier);
        compare(input(b).text, "");
    }

    // The dropdown beside the field is no stop of Tab, flat or not: Tab and Shift+Tab from the
    // field leave it out, where typing and Down on it reached nothing. Its key opens it, and once
    // it closes the field has the keyboard again.
    function test_theDropdownAccessoryIsNoStopOfTab_data() {
        return [
            { tag: "plain", flat: false },
            { tag: "flat", flat: true },
        ];
    }

    function test_theDropdownAccessoryIsNoStopOfTab(data) {
        launcherFixture.pushView({ accessory: Qt.resolvedUrl("../data/DropdownAccessory.qml") });
        const b = bar();
        b.flatAccessories = data.flat;
        const loader = findChild(b, "accessoryLoader");
        tryVerify(() => loader.item !== null);
        const dropdown = loader.item;
        verify(!dropdown.activeFocusOnTab);
        verify(input(b).activeFocus);
        keyClick(Qt.Key_Tab);
        verify(!dropdown.activeFocus, "Tab reached the dropdown");
        input(b).forceActiveFocus();
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        verify(!dropdown.activeFocus, "Shift+Tab reached the dropdown");

        dropdown.open();
        tryVerify(() => dropdown.popup.opened);
        dropdown.popup.close();
        tryVerify(() => input(b).activeFocus);
        compare(input(b).text, "");
    }

    function test_theBackButtonGoesBackAndTheInputSelectsItsText() {
        launcherFixture.pushView({ placeholder: "Filter" });
        const b = bar();
        const back = findChild(b, "backButton");
        verify(back.visible);
        typeText("some");
        tryCompare(b.sent, "length", 1);
        elsewhere.forceActiveFocus();
        launcherFixture.pushView();
        launcherFixture.setSearchText("deeper");
        mouseClick(back);
        compare(Launcher.showBackButton, true);
        verify(input(b).activeFocus);
        compare(input(b).text, "some");
        compare(input(b).selectedText, "some");
        mouseClick(back);
        verify(!back.visible);
    }
}
