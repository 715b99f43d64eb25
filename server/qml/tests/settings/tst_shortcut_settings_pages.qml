import QtQuick
import QtQuick.Window
import QtTest
import Orvanta

// The General and Keybindings pages over the real settings object of the test profile: what
// recording a keybind answers and stores, the launcher hot key with and without global shortcut
// support, and the toggles and the language list of the General page.
TestCase {
    id: testCase

    name: "ShortcutSettingsPages"
    when: windowShown
    width: 980
    height: 680

    Component {
        id: generalComponent
        GeneralSettingsPage {}
    }

    Component {
        id: keybindsComponent
        ShortcutsSettingsPage {}
    }

    readonly property Item stage: Window.contentItem

    function initTestCase() {
        verify(settingsFixture.prepare() !== null);
    }

    function cleanup() {
        recorderFixture.removeService();
        launcherFixture.setKeybind("", "");
        verify(configFixture.writeUserConfig("{}"));
    }

    function page(component) {
        const created = createTemporaryObject(component, stage, { width: 739, height: 636 });
        pixels.frame(created);
        return created;
    }

    function keybindRows(page) {
        const rows = [];
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i];
                if (child.objectName === "keybindRow")
                    rows.push(child);
                else
                    walk(child);
            }
        };
        walk(page.contentItem);
        return rows;
    }

    function rowNamed(page, name) {
        return keybindRows(page).find(row => row.name === name) ?? null;
    }

    // Opens the shared recorder at the row and records the keys.
    function record(page, name, key, mods) {
        const row = rowNamed(page, name);
        verify(row !== null, name);
        page.contentY = Math.max(-44, Math.min(row.mapToItem(page.contentItem, 0, 0).y - 100,
                                                page.contentHeight - page.height));
        pixels.frame(page);
        mouseClick(findChild(row, "keybindRowArea"));
        tryVerify(() => page.recorder.opened);
        compare(page._recordingRow, row.index);
        verify(findChild(row, "recordingHighlight").visible);
        const area = findChild(row, "keybindRowArea");
        compare(area.mapToItem(null, 0, 0).x + page.recorder.x + 125, area.mapToItem(null, 0, 0).x + area.width / 2,
                "centred on the row");
        page.recorder.capture.handleKey(key, mods, true);
        return page.recorder.capture._statusText;
    }

    function closeRecorder(page) {
        page.recorder.close();
        tryCompare(page, "_recordingRow", -1);
        tryVerify(() => !page.recorder._justClosed, 1000);
    }

    function test_keybindRows() {
        const keybinds = page(keybindsComponent);
        const rows = keybindRows(keybinds);
        compare(rows.length, 19);
        // The names a person reads: what the key does, not the role's name in the code.
        compare(rows.map(row => row.name),
                ["Toggle action panel", "Open Search Filter", "Open settings window", "Open", "Copy", "Copy Name",
                 "Copy Path", "Save", "Duplicate", "Create New", "Pin", "Remove", "Remove Permanently",
                 "Run as Administrator", "Edit", "Edit Details", "Move Up", "Move Down", "Refresh"]);
        for (let i = 0; i < rows.length; ++i)
            compare(findChild(rows[i], "keybindDivider").visible, i < rows.length - 1, rows[i].name);
        compare(findChild(keybinds, "keybindsGroup").width, 739 - 32);
    }

    function test_recordingConflicts_data() {
        return [
            { tag: "a keybind's shortcut", key: Qt.Key_B, mods: Qt.ControlModifier,
              status: "Already bound to \"Toggle action panel\"" },
            { tag: "the launcher hot key", key: Qt.Key_Space, mods: Qt.AltModifier,
              status: "Already bound to \"Toggle Orvanta\"" },
            { tag: "a bare letter", key: Qt.Key_O, mods: Qt.NoModifier, status: "Modifier required" },
            { tag: "an unknown key", key: 0x1ffffff, mods: Qt.ControlModifier, status: "unsupported or invalid trigger" },
        ];
    }

    function test_recordingConflicts(data) {
        recorderFixture.installService();
        const keybinds = page(keybindsComponent);
        const before = rowNamed(keybinds, "Open").shortcutTokens;
        compare(record(keybinds, "Open", data.key, data.mods), data.status);
        compare(keybinds.recorder.capture._statusColor, Theme.danger);
        verify(keybinds.recorder.opened, "stays open");
        compare(settingsFixture.storedValue("keybinds"), undefined, "nothing stored");
        compare(rowNamed(keybinds, "Open").shortcutTokens, before);
        closeRecorder(keybinds);
    }

    function test_recordingStoresTheKeybind() {
        const keybinds = page(keybindsComponent);
        compare(record(keybinds, "Open", Qt.Key_O, Qt.ControlModifier | Qt.ShiftModifier),
                "Keybind updated");
        compare(settingsFixture.storedValue("keybinds")["action.open"], "control+shift+O");
        compare(rowNamed(keybinds, "Open").shortcutTokens.length, 3);
        verify(keybinds.recorder.closeTimer.running);
        keybinds.recorder.closeTimer.triggered();
        tryCompare(keybinds, "_recordingRow", -1);
    }

    // The rows are Tab stops, each shown focused; Return or Space records the focused one, and
    // the keyboard is back on that row once the recorder has gone.
    function test_keybindRowsFromTheKeyboard_data() {
        return [
            { tag: "Return", key: Qt.Key_Return },
            { tag: "Space", key: Qt.Key_Space },
        ];
    }

    function test_keybindRowsFromTheKeyboard(data) {
        const keybinds = page(keybindsComponent);
        const rows = keybindRows(keybinds);
        const first = findChild(rows[0], "keybindRowArea");
        const second = findChild(rows[1], "keybindRowArea");
        first.forceActiveFocus();
        verify(findChild(rows[0], "keybindFocusRing").visible);
        keyClick(Qt.Key_Tab);
        verify(second.activeFocus, "Tab goes to the next row");
        verify(!findChild(rows[0], "keybindFocusRing").visible);
        verify(findChild(rows[1], "keybindFocusRing").visible);
        keyClick(data.key);
        tryVerify(() => keybinds.recorder.opened);
        compare(keybinds._recordingRow, rows[1].index);
        keyClick(Qt.Key_O, Qt.ControlModifier | Qt.ShiftModifier);
        const stored = settingsFixture.storedValue("keybinds");
        compare(Object.values(stored ?? {}), ["control+shift+O"], JSON.stringify(stored));
        compare(rows[1].shortcutTokens.length, 3);
        keyClick(Qt.Key_Escape);
        tryCompare(keybinds, "_recordingRow", -1);
        tryVerify(() => second.activeFocus, 1000, "the keyboard is back on the row");
    }

    function test_recordingTheRowsOwnShortcutAgain() {
        const keybinds = page(keybindsComponent);
        compare(record(keybinds, "Toggle action panel", Qt.Key_B, Qt.ControlModifier), "Keybind updated");
        closeRecorder(keybinds);
    }

    function test_recordHintWithoutAShortcut() {
        launcherFixture.setKeybind("action.open", "");
        const keybinds = page(keybindsComponent);
        const row = rowNamed(keybinds, "Open");
        verify(findChild(row, "recordHint").visible);
        verify(!findChild(row, "keybindKeycaps").visible);
        verify(!findChild(rowNamed(keybinds, "Toggle action panel"), "recordHint").visible);
        mouseClick(findChild(row, "keybindRowArea"));
        tryVerify(() => keybinds.recorder.opened);
        verify(!findChild(row, "recordHint").visible, "hidden while its row records");
        closeRecorder(keybinds);
        verify(findChild(row, "recordHint").visible);
    }

    function test_secondRowClickClosesFirst() {
        const keybinds = page(keybindsComponent);
        const first = rowNamed(keybinds, "Toggle action panel");
        const second = keybindRows(keybinds)[1];
        mouseClick(findChild(first, "keybindRowArea"));
        tryVerify(() => keybinds.recorder.opened);
        // At its left end, which the popover centred on the first row leaves free.
        const secondArea = findChild(second, "keybindRowArea");
        mouseClick(secondArea, 20, secondArea.height / 2);
        tryCompare(keybinds, "_recordingRow", -1);
        verify(!keybinds.recorder.visible, "the click that closed it opens nothing");
        tryVerify(() => !keybinds.recorder._justClosed, 1000);
        mouseClick(secondArea, 20, secondArea.height / 2);
        tryVerify(() => keybinds.recorder.opened);
        compare(keybinds._recordingRow, second.index);
        closeRecorder(keybinds);
    }

    function test_generalRowsByPlatform_data() {
        return [
            { tag: "windows", os: "windows", focusLoss: false },
            { tag: "another system", os: "linux", focusLoss: true },
        ];
    }

    function test_generalRowsByPlatform(data) {
        recorderFixture.installService();
        const general = createTemporaryObject(generalComponent, stage, { width: 739, height: 636, platformOs: data.os });
        compare(general.contentY, -44);
        compare(findChild(general, "focusLossRow").visible, data.focusLoss,
                "the launcher on Windows always closes on focus loss");
        verify(findChild(general, "hotkeyRow").visible);
        const toggle = findChild(general, "focusLossToggle");
        toggle.toggled(!toggle.checked);
        compare(settingsFixture.storedValue("close_on_focus_loss"), toggle.checked);
    }

    function test_noHotkeyRowWithoutBackend() {
        verify(!findChild(page(generalComponent), "hotkeyRow").visible, "no global shortcut backend, no hot key row");
    }

    function test_hotkeyRowFollowsSupport() {
        recorderFixture.installService();
        verify(findChild(page(generalComponent), "hotkeyRow").visible);
        recorderFixture.setAvailable(false);
        verify(!findChild(page(generalComponent), "hotkeyRow").visible);
    }

    function test_hotkeyFieldStoresAndClears() {
        recorderFixture.installService();
        const general = page(generalComponent);
        const field = findChild(general, "hotkeyField");
        compare(field.shortcut, "alt+space");
        compare(field._tokens.length, 2);
        compare(field.shortcutId, "@toggle-launcher");
        mouseClick(field.trigger);
        tryVerify(() => field._recorder && field._recorder.opened);
        const capture = field._recorder.capture;
        // On Windows the keys come from the hook while the recorder captures.
        recorderFixture.captureKey(0x1ffffff, Qt.ControlModifier, true);
        compare(capture._statusText, "unsupported or invalid trigger");
        compare(settingsFixture.storedValue("global_shortcuts.toggle"), undefined, "nothing stored");
        capture.handleKey(Qt.Key_Space, Qt.AltModifier, true);
        compare(capture._statusText, "Keybind updated", "the hot key itself is no conflict");
        compare(settingsFixture.storedValue("global_shortcuts.toggle"), "alt+SPACE");
        // A recorded key ends the recording: the next key is the page's again.
        tryVerify(() => !recorderFixture.capturing());
        verify(!capture.activeFocus, "the page has the keyboard back");
        recorderFixture.captureKey(Qt.Key_Tab, Qt.NoModifier, true);
        compare(capture._statusText, "Keybind updated");
        compare(settingsFixture.storedValue("global_shortcuts.toggle"), "alt+SPACE");
        // Recorded anew from the field.
        field._recorder.close();
        tryVerify(() => !field._recorder._justClosed);
        mouseClick(field.trigger);
        tryVerify(() => recorderFixture.capturing());
        recorderFixture.captureKey(Qt.Key_K, Qt.MetaModifier | Qt.AltModifier, true);
        compare(settingsFixture.storedValue("global_shortcuts.toggle"), "super+alt+K");
        compare(field.shortcut, "super+alt+K");
        tryVerify(() => !recorderFixture.capturing());
        field._recorder.close();
        compare(recorderFixture.registeredIds(), ["@toggle-launcher"]);
        mouseClick(findChild(field, "shortcutClear"));
        compare(settingsFixture.storedValue("global_shortcuts.toggle"), "");
        compare(field.shortcut, "");
        verify(findChild(field, "shortcutPlaceholder").visible);
        compare(recorderFixture.registeredIds(), [], "no launcher hot key is bound");
    }

    function test_closeOnEscape_data() {
        return [
            { tag: "close_window", stored: "close_window", checked: true },
            { tag: "navigate_back", stored: "navigate_back", checked: false },
            { tag: "empty", stored: "", checked: false },
        ];
    }

    function test_closeOnEscape(data) {
        verify(configFixture.writeUserConfig(JSON.stringify({ escape_key_behavior: data.stored })));
        const toggle = findChild(page(generalComponent), "closeOnEscapeToggle");
        compare(toggle.checked, data.checked);
        toggle.toggled(!data.checked);
        compare(settingsFixture.storedValue("escape_key_behavior"), data.checked ? "" : "close_window");
        compare(toggle.checked, !data.checked);
    }

    function test_popToRootAndTelemetry_data() {
        return [
            { tag: "pop to root", name: "popToRootToggle", key: "pop_to_root_on_close" },
            { tag: "usage statistics", name: "telemetryToggle", key: "telemetry.system_info" },
        ];
    }

    function test_popToRootAndTelemetry(data) {
        const toggle = findChild(page(generalComponent), data.name);
        const before = toggle.checked;
        toggle.toggled(!before);
        compare(settingsFixture.storedValue(data.key), !before);
        compare(toggle.checked, !before);
    }

    function test_languageSystemDefault() {
        verify(configFixture.writeUserConfig(JSON.stringify({ language: "de" })));
        const dropdown = findChild(page(generalComponent), "languageDropdown");
        dropdown.activated({ id: "system", displayName: "System default" });
        compare(settingsFixture.storedValue("language"), "system");
        compare(dropdown.currentItem.id, "system");
        compare(dropdown.currentItem.displayName, "System default");
    }

    function test_contentBand_data() {
        return [
            { tag: "narrow", width: 700, column: 668 },
            { tag: "wide", width: 900, column: 720 },
        ];
    }

    function test_contentBand(data) {
        const general = createTemporaryObject(generalComponent, stage, { width: data.width, height: 636 });
        const column = findChild(general, "contentColumn");
        compare(column.width, data.column);
        compare(column.x, (data.width - data.column) / 2);
    }
}
