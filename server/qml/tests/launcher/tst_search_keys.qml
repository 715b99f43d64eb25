import QtQuick
import QtTest
import Orvanta

// The search input's keys through the launcher's key routing, against the real controller: moves
// in list and grid views, the keys the input keeps, the navigation schemes, Backspace back, emacs
// editing and the compacted window.
TestCase {
    id: testCase

    name: "SearchKeys"
    when: windowShown
    visible: true
    width: 760
    height: 100

    // The move operations of a view; a list offers the vertical ones, a grid all of them.
    component ViewMoves: Item {
        property bool grid: false
        property var calls: []
        KeyTarget.onMoveUp: calls.push("up")
        KeyTarget.onMoveDown: calls.push("down")
        KeyTarget.onMoveSectionUp: calls.push("sectionUp")
        KeyTarget.onMoveSectionDown: calls.push("sectionDown")
    }

    ViewMoves {
        id: listView
    }

    ViewMoves {
        id: gridView
        grid: true
        KeyTarget.onMoveLeft: calls.push("left")
        KeyTarget.onMoveRight: calls.push("right")
    }

    // A grid at its left and right edges: nothing moves, and the key is still the grid's.
    ViewMoves {
        id: edgeGridView
        grid: true
        KeyTarget.onMoveLeft: calls.push("left")
        KeyTarget.onMoveRight: calls.push("right")
    }

    // A list with the long moves too, and a view that only names it, as the views that hold a
    // list do.
    ViewMoves {
        id: longList
        KeyTarget.onMovePageUp: calls.push("pageUp")
        KeyTarget.onMovePageDown: calls.push("pageDown")
        KeyTarget.onMoveFirst: calls.push("first")
        KeyTarget.onMoveLast: calls.push("last")
    }

    Item {
        id: holdingView
        KeyTarget.moveTarget: longList
    }

    // A view without moves in one direction: Ctrl+Up has no section move to call.
    Item {
        id: plainListView
        property var calls: []
        KeyTarget.onMoveUp: calls.push("up")
    }

    Component {
        id: barComponent
        SearchBar {
            property var sent: []
            width: 700
            height: 60
            _forwardSearchText: text => {
                sent.push(text);
                Launcher.search.forwardText(text);
            }
        }
    }

    function bar(view, text) {
        const b = createTemporaryObject(barComponent, testCase, { commandView: view ?? listView });
        b.focusInput();
        if (text) {
            launcherFixture.setSearchText(text);
            input(b).cursorPosition = text.length;
        }
        return b;
    }

    function input(b) { return findChild(b, "searchInput"); }

    function typeText(text) {
        for (const c of text)
            keyClick(c);
    }

    function initTestCase() {
        launcherFixture.ensureRoot();
        Launcher.routeKeysOf(testCase.Window.window);
    }

    function init() {
        listView.calls = [];
        gridView.calls = [];
        edgeGridView.calls = [];
        longList.calls = [];
        plainListView.calls = [];
    }

    function cleanup() {
        launcherFixture.leaveToRoot();
        configFixture.writeUserConfig("{}");
    }

    function test_leftInAListMovesTheCursor() {
        const b = bar(listView, "abc");
        keyClick(Qt.Key_Left);
        compare(input(b).cursorPosition, 2);
        compare(listView.calls, []);
    }

    function test_arrows_data() {
        return [
            { tag: "Left in a grid", view: "grid", key: Qt.Key_Left, calls: ["left"] },
            { tag: "Right in a grid", view: "grid", key: Qt.Key_Right, calls: ["right"] },
            { tag: "Left at a grid's edge", view: "edge", key: Qt.Key_Left, calls: ["left"] },
            { tag: "Up", key: Qt.Key_Up, calls: ["up"] },
            { tag: "Down", key: Qt.Key_Down, calls: ["down"] },
            { tag: "keypad Down", key: Qt.Key_Down, modifiers: Qt.KeypadModifier, calls: ["down"] },
            { tag: "keypad Left in a grid", view: "grid", key: Qt.Key_Left, modifiers: Qt.KeypadModifier, calls: ["left"] },
            { tag: "Ctrl+Up", key: Qt.Key_Up, modifiers: Qt.ControlModifier, calls: ["sectionUp"] },
            { tag: "Ctrl+Down", key: Qt.Key_Down, modifiers: Qt.ControlModifier, calls: ["sectionDown"] },
            { tag: "Shift+Up", key: Qt.Key_Up, modifiers: Qt.ShiftModifier, calls: [] },
            { tag: "Ctrl+Up without section moves", view: "plain", key: Qt.Key_Up, modifiers: Qt.ControlModifier, calls: [] },
            { tag: "Up without a view", view: "none", key: Qt.Key_Up, calls: [] },
        ];
    }

    function test_arrows(data) {
        const views = { grid: gridView, edge: edgeGridView, plain: plainListView, none: null };
        const view = data.view === undefined ? listView : views[data.view];
        const b = createTemporaryObject(barComponent, testCase, { commandView: view });
        b.focusInput();
        keyClick(data.key, data.modifiers ?? Qt.NoModifier);
        compare(view ? view.calls : [], data.calls);
    }

    // Page Up and Page Down are the list's; so are Home and End while the field is empty, and the
    // caret's once it holds text; Ctrl+Home and Ctrl+End are the list's whatever the field holds.
    // Every move reaches the list through the view that names it.
    function test_longMoves_data() {
        return [
            { tag: "Page Down", key: Qt.Key_PageDown, calls: ["pageDown"] },
            { tag: "Page Up with text", text: "abc", at: 1, key: Qt.Key_PageUp, calls: ["pageUp"], cursor: 1 },
            { tag: "Home", key: Qt.Key_Home, calls: ["first"] },
            { tag: "End", key: Qt.Key_End, calls: ["last"] },
            { tag: "keypad End", key: Qt.Key_End, modifiers: Qt.KeypadModifier, calls: ["last"] },
            // The field's, once it holds text.
            { tag: "Home with text", text: "abc", at: 2, key: Qt.Key_Home, calls: [], cursor: 0 },
            { tag: "End with text", text: "abc", at: 1, key: Qt.Key_End, calls: [], cursor: 3 },
            { tag: "Ctrl+Home with text", text: "abc", at: 2, key: Qt.Key_Home, modifiers: Qt.ControlModifier,
              calls: ["first"], cursor: 2 },
            { tag: "Ctrl+End with text", text: "abc", at: 1, key: Qt.Key_End, modifiers: Qt.ControlModifier,
              calls: ["last"], cursor: 1 },
            { tag: "Shift+Home selects the text", text: "abc", at: 3, key: Qt.Key_Home, modifiers: Qt.ShiftModifier,
              calls: [], cursor: 0, selected: "abc" },
            { tag: "Shift+Page Down", key: Qt.Key_PageDown, modifiers: Qt.ShiftModifier, calls: [] },
            { tag: "Page Down in a view without it", view: "short", key: Qt.Key_PageDown, calls: [] },
        ];
    }

    function test_longMoves(data) {
        const view = data.view === "short" ? listView : holdingView;
        const b = bar(view, data.text);
        if (data.at !== undefined)
            input(b).cursorPosition = data.at;
        keyClick(data.key, data.modifiers ?? Qt.NoModifier);
        compare(longList.calls, data.calls);
        compare(listView.calls, []);
        compare(input(b).text, data.text ?? "");
        if (data.cursor !== undefined)
            compare(input(b).cursorPosition, data.cursor);
        compare(input(b).selectedText, data.selected ?? "");
    }

    function test_navigationKeysFollowTheScheme_data() {
        return [
            { tag: "default Ctrl+J", scheme: "default", key: Qt.Key_J, modifiers: Qt.ControlModifier, calls: ["down"] },
            { tag: "vim Ctrl+J", scheme: "vim", key: Qt.Key_J, modifiers: Qt.ControlModifier, calls: ["down"] },
            { tag: "vim Ctrl+K", scheme: "vim", key: Qt.Key_K, modifiers: Qt.ControlModifier, calls: ["up"] },
            { tag: "emacs Ctrl+J", scheme: "emacs", key: Qt.Key_J, modifiers: Qt.ControlModifier, calls: [] },
            { tag: "emacs Ctrl+N", scheme: "emacs", key: Qt.Key_N, modifiers: Qt.ControlModifier, calls: ["down"] },
            { tag: "emacs Ctrl+Alt+F in a grid", scheme: "emacs", view: gridView, key: Qt.Key_F,
              modifiers: Qt.ControlModifier | Qt.AltModifier, calls: ["right"] },
            // A navigation key is consumed even where the view cannot move that way.
            { tag: "Ctrl+H in a list", scheme: "default", key: Qt.Key_H, modifiers: Qt.ControlModifier, calls: [] },
        ];
    }

    function test_navigationKeysFollowTheScheme(data) {
        verify(configFixture.writeUserConfig(JSON.stringify({ keybinding: data.scheme })));
        const view = data.view ?? listView;
        const b = bar(view, "ab");
        keyClick(data.key, data.modifiers);
        compare(view.calls, data.calls);
        compare(input(b).text, "ab");
    }

    function test_backspaceGoesBackOnlyOnAFreshPress_data() {
        return [
            { tag: "Backspace", modifiers: Qt.NoModifier },
            { tag: "Ctrl+Backspace", modifiers: Qt.ControlModifier },
        ];
    }

    function test_backspaceGoesBackOnlyOnAFreshPress(data) {
        launcherFixture.pushView();
        const b = bar(listView);
        typeText("ab");
        const window = b.Window.window;
        // Held down: the text goes character by character and the repeats stop at the empty input.
        for (let i = 0; i < 4; ++i)
            launcherFixture.sendKey(window, Qt.Key_Backspace, Qt.NoModifier, "\b", true);
        compare(input(b).text, "");
        verify(Launcher.showBackButton);
        // Let go, then pressed anew.
        launcherFixture.releaseKey(window, Qt.Key_Backspace, Qt.NoModifier);
        launcherFixture.sendKey(window, Qt.Key_Backspace, data.modifiers, "\b", false);
        verify(!Launcher.showBackButton);
    }

    function test_backspaceAtTheRootGoesNowhere() {
        const b = bar(listView);
        keyClick(Qt.Key_Backspace);
        verify(Launcher.atRoot);
        compare(input(b).text, "");
        verify(input(b).activeFocus);
    }

    function test_popOnBackspaceOffKeepsTheView() {
        verify(configFixture.writeUserConfig('{"pop_on_backspace": false}'));
        launcherFixture.pushView();
        bar(listView);
        keyClick(Qt.Key_Backspace);
        verify(Launcher.showBackButton);
    }

    function test_emacsEditing_data() {
        return [
            { tag: "Ctrl+A", text: "abc", at: 2, key: Qt.Key_A, modifiers: Qt.ControlModifier, after: "abc", cursor: 0 },
            { tag: "Ctrl+E", text: "abc", at: 0, key: Qt.Key_E, modifiers: Qt.ControlModifier, after: "abc", cursor: 3 },
            // The action panel's key comes first: Ctrl+B moves nothing while it is bound there.
            { tag: "Ctrl+B", text: "abc", at: 2, key: Qt.Key_B, modifiers: Qt.ControlModifier, after: "abc", cursor: 2 },
            { tag: "Ctrl+F", text: "abc", at: 1, key: Qt.Key_F, modifiers: Qt.ControlModifier, after: "abc", cursor: 2 },
            { tag: "Ctrl+F at the end", text: "abc", at: 3, key: Qt.Key_F, modifiers: Qt.ControlModifier, after: "abc", cursor: 3 },
            { tag: "Ctrl+K", text: "abcd", at: 1, key: Qt.Key_K, modifiers: Qt.ControlModifier, after: "a", cursor: 1, sent: "a" },
            { tag: "Ctrl+U", text: "abcd", at: 3, key: Qt.Key_U, modifiers: Qt.ControlModifier, after: "d", cursor: 0, sent: "d" },
            { tag: "Alt+F", text: "ab cd", at: 1, key: Qt.Key_F, modifiers: Qt.AltModifier, after: "ab cd", cursor: 3 },
            { tag: "Alt+F in the last word", text: "ab cd", at: 4, key: Qt.Key_F, modifiers: Qt.AltModifier, after: "ab cd", cursor: 5 },
            { tag: "Alt+B", text: "ab cd", at: 4, key: Qt.Key_B, modifiers: Qt.AltModifier, after: "ab cd", cursor: 3 },
            { tag: "Alt+B at a word start", text: "ab cd", at: 3, key: Qt.Key_B, modifiers: Qt.AltModifier, after: "ab cd", cursor: 0 },
            { tag: "Alt+D at 0", text: "ab cd", at: 0, key: Qt.Key_D, modifiers: Qt.AltModifier, after: "cd", cursor: 0, sent: "cd" },
            { tag: "Alt+Backspace", text: "ab cd", at: 5, key: Qt.Key_Backspace, modifiers: Qt.AltModifier, after: "ab ", cursor: 3,
              sent: "ab " },
            { tag: "Alt+Backspace after spaces", text: "ab  ", at: 4, key: Qt.Key_Backspace, modifiers: Qt.AltModifier, after: "",
              cursor: 0, sent: "" },
        ];
    }

    function test_emacsEditing(data) {
        verify(configFixture.writeUserConfig('{"keybinding": "emacs"}'));
        const b = bar(listView, data.text);
        input(b).cursorPosition = data.at;
        keyClick(data.key, data.modifiers);
        compare(input(b).text, data.after);
        compare(input(b).cursorPosition, data.cursor);
        compare(input(b).selectedText, "");
        // Deletions go out at once.
        compare(b.sent, data.sent === undefined ? [] : [data.sent]);
    }

    function test_emacsEditingNeedsEmacsAndNoShift() {
        const b = bar(listView, "abc");
        input(b).cursorPosition = 3;
        // Outside the scheme Ctrl+A selects everything, as text fields do.
        keyClick(Qt.Key_A, Qt.ControlModifier);
        compare(input(b).selectedText, "abc");
        verify(configFixture.writeUserConfig('{"keybinding": "emacs"}'));
        input(b).cursorPosition = 3;
        keyClick(Qt.Key_A, Qt.ControlModifier | Qt.ShiftModifier);
        compare(input(b).cursorPosition, 3);
        compare(input(b).text, "abc");
    }

    function test_emacsAltBackspaceOnAnEmptyInputDoesNotGoBack() {
        verify(configFixture.writeUserConfig('{"keybinding": "emacs"}'));
        launcherFixture.pushView();
        bar(listView);
        keyClick(Qt.Key_Backspace, Qt.AltModifier);
        verify(Launcher.showBackButton);
    }

    function test_compactedWindow_data() {
        return [
            { tag: "a letter types", key: Qt.Key_X, compacted: true, text: "x", calls: [] },
            { tag: "an arrow expands", key: Qt.Key_Down, compacted: false, text: "", calls: [] },
            { tag: "Left expands", key: Qt.Key_Left, compacted: false, text: "", calls: [] },
            { tag: "a navigation key expands", key: Qt.Key_J, modifiers: Qt.ControlModifier, compacted: false, text: "", calls: [] },
            { tag: "Page Down expands", key: Qt.Key_PageDown, long: true, compacted: false, text: "", calls: [] },
            { tag: "End expands", key: Qt.Key_End, long: true, compacted: false, text: "", calls: [] },
        ];
    }

    function test_compactedWindow(data) {
        verify(configFixture.writeUserConfig('{"launcher_window": {"compact_mode": {"enabled": true}}}'));
        const view = data.long ? holdingView : listView;
        const b = bar(view);
        verify(Launcher.compact.active);
        keyClick(data.key, data.modifiers ?? Qt.NoModifier);
        compare(Launcher.compact.active, data.compacted);
        compare(input(b).text, data.text);
        compare(listView.calls, data.calls);
        compare(longList.calls, data.calls);
        Launcher.compact.expand();
    }
}
