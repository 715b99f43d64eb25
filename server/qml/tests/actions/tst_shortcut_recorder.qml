import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import Orvanta

// The shortcut recorders with the real "GlobalShortcuts" and "Keyboard": how the capture core
// turns presses and releases into a shortcut, the popover's close and reopen rules, the field's
// empty state, the action panel page, and the singleton with and without a global shortcut
// service (a scripted backend that feeds key events as the Windows hook does).
TestCase {
    id: testCase

    name: "ShortcutRecorder"
    when: windowShown
    width: 600
    height: 400

    readonly property Item stage: Window.contentItem
    readonly property int unknownKey: 0x1ffffff

    Component {
        id: captureComponent

        ShortcutRecorderCapture {
            width: 230
            height: 60
            shortcutDisplayProvider: (key, mods) => Keyboard.tokens(key, mods)
            validateShortcut: (key, mods) => GlobalShortcuts.validate(key, mods, "")
        }
    }

    Component {
        id: fieldComponent

        Item {
            property alias field: field
            property alias target: target
            property alias before: before
            anchors.fill: parent

            Rectangle {
                id: target

                objectName: "popoverTarget"
                x: 200
                y: 150
                width: 100
                height: 30
            }

            TextInput {
                id: before

                objectName: "before"
                x: 10
                y: 300
                width: 100
                height: 20
                activeFocusOnTab: true
            }

            ShortcutField {
                id: field

                x: 250
                y: 300
            }
        }
    }

    Component {
        id: recorderComponent

        ShortcutRecorderField {
            shortcutDisplayProvider: (key, mods) => Keyboard.tokens(key, mods)
        }
    }

    Component {
        id: panelHostComponent

        StackView {
            width: 400
            height: 171
        }
    }

    Component {
        id: panelComponent

        ShortcutRecorderPanel {}
    }

    SignalSpy {
        id: captured
        signalName: "shortcutCaptured"
    }

    SignalSpy {
        id: dismissed
        signalName: "dismissRequested"
    }

    function init() {
        captured.clear();
        dismissed.clear();
    }

    function cleanup() {
        recorderFixture.removeService();
        verify(configFixture.writeUserConfig("{}"));
    }

    function makeCapture() {
        const capture = createTemporaryObject(captureComponent, stage);
        captured.target = capture;
        dismissed.target = capture;
        return capture;
    }

    function press(capture, key, mods) { capture.handleKey(key, mods, true); }
    function release(capture, key, mods) { capture.handleKey(key, mods, false); }

    // --- the capture core ---

    function test_modifierChords_data() {
        return [
            { tag: "Ctrl alone", keys: [[Qt.Key_Control, true], [Qt.Key_Control, false]],
              key: Qt.Key_Control, mods: Qt.NoModifier },
            { tag: "Shift released first", keys: [[Qt.Key_Control, true], [Qt.Key_Shift, true],
                                                 [Qt.Key_Shift, false], [Qt.Key_Control, false]],
              key: Qt.Key_Control, mods: Qt.ShiftModifier },
            { tag: "Ctrl released first", keys: [[Qt.Key_Control, true], [Qt.Key_Shift, true],
                                                [Qt.Key_Control, false], [Qt.Key_Shift, false]],
              key: Qt.Key_Shift, mods: Qt.ControlModifier },
        ];
    }

    function test_modifierChords(data) {
        const capture = makeCapture();
        let held = 0;
        const flags = { [Qt.Key_Control]: Qt.ControlModifier, [Qt.Key_Shift]: Qt.ShiftModifier };
        for (const [key, down] of data.keys) {
            held = down ? (held | flags[key]) : (held & ~flags[key]);
            capture.handleKey(key, held, down);
            if (captured.count === 0)
                compare(capture._statusText, "Recording...");
        }
        compare(captured.count, 1);
        compare(captured.signalArguments[0][0], data.key);
        compare(captured.signalArguments[0][1], data.mods);
        compare(capture._statusText, "Keybind updated");
        compare(capture._statusColor, Theme.toastSuccess);
    }

    function test_keyWithHeldModifierRecordsAtThePress() {
        const capture = makeCapture();
        press(capture, Qt.Key_Control, Qt.ControlModifier);
        compare(capture._currentShortcutTokens.length, 1, "the keycaps grow with the modifier");
        press(capture, Qt.Key_K, Qt.ControlModifier);
        compare(captured.count, 1);
        compare(captured.signalArguments[0][0], Qt.Key_K);
        compare(captured.signalArguments[0][1], Qt.ControlModifier);
        release(capture, Qt.Key_K, Qt.ControlModifier);
        release(capture, Qt.Key_Control, Qt.NoModifier);
        compare(captured.count, 1, "the release of the chord records nothing more");
    }

    function test_dismissKeys_data() {
        return [
            { tag: "bare Escape", key: Qt.Key_Escape, mods: Qt.NoModifier, dismiss: true },
            { tag: "bare Backspace", key: Qt.Key_Backspace, mods: Qt.NoModifier, dismiss: true },
            { tag: "Shift+Escape", key: Qt.Key_Escape, mods: Qt.ShiftModifier, dismiss: false },
            { tag: "Ctrl+Backspace", key: Qt.Key_Backspace, mods: Qt.ControlModifier, dismiss: false },
        ];
    }

    function test_dismissKeys(data) {
        const capture = makeCapture();
        press(capture, data.key, data.mods);
        compare(dismissed.count, data.dismiss ? 1 : 0);
        compare(captured.count, data.dismiss ? 0 : 1);
        if (data.dismiss)
            compare(dismissed.signalArguments[0][0], data.key);
    }

    function test_validation_data() {
        return [
            { tag: "bare Delete", key: Qt.Key_Delete, mods: Qt.NoModifier, status: "Modifier required" },
            { tag: "bare letter", key: Qt.Key_K, mods: Qt.NoModifier, status: "Modifier required" },
            { tag: "bare F5", key: Qt.Key_F5, mods: Qt.NoModifier, status: "" },
            { tag: "Ctrl + unknown key", key: testCase.unknownKey, mods: Qt.ControlModifier,
              status: "unsupported or invalid trigger" },
            { tag: "taken keybind", key: Qt.Key_B, mods: Qt.ControlModifier,
              status: "Already bound to \"Toggle action panel\"" },
        ];
    }

    function test_validation(data) {
        const capture = makeCapture();
        press(capture, data.key, data.mods);
        if (data.status === "") {
            compare(captured.count, 1);
            return;
        }
        compare(captured.count, 0);
        compare(capture._statusText, data.status);
        compare(capture._statusColor, Theme.danger);
        verify(capture._currentShortcutTokens.length > 0, "the refused keys stay shown");
        // The next modifier starts over.
        press(capture, Qt.Key_Alt, Qt.AltModifier);
        compare(capture._statusText, "Recording...");
        compare(capture._statusColor, Theme.foreground);
    }

    function test_keyEventsReachTheCore() {
        const capture = makeCapture();
        capture.forceActiveFocus();
        keyClick(Qt.Key_K, Qt.ControlModifier);
        compare(captured.count, 1);
        compare(captured.signalArguments[0][0], Qt.Key_K);
        compare(captured.signalArguments[0][1] & ~Qt.KeypadModifier, Qt.ControlModifier);
    }

    function test_focusLossClearsTheChord() {
        const capture = makeCapture();
        capture.forceActiveFocus();
        press(capture, Qt.Key_Control, Qt.ControlModifier);
        compare(capture._heldMods, Qt.ControlModifier);
        capture.focus = false;
        testCase.forceActiveFocus();
        compare(capture._heldMods, 0);
        compare(capture._chordMods, 0);
        release(capture, Qt.Key_Control, Qt.NoModifier);
        compare(captured.count, 0, "a release after the focus went records nothing");
    }

    // --- the hook's keys and the singleton ---

    function test_hookKeysArriveOnlyWhileCapturing() {
        recorderFixture.installService();
        const capture = makeCapture();
        recorderFixture.captureKey(Qt.Key_K, Qt.ControlModifier, true);
        compare(captured.count, 0, "not capturing: the hook's keys are not ours");
        capture.capturing = true;
        verify(recorderFixture.capturing());
        recorderFixture.captureKey(Qt.Key_Control, Qt.ControlModifier, true);
        recorderFixture.captureKey(testCase.unknownKey, Qt.ControlModifier, true);
        compare(captured.count, 0);
        compare(capture._statusText, "unsupported or invalid trigger");
        recorderFixture.captureKey(Qt.Key_K, Qt.ControlModifier, true);
        compare(captured.count, 1);
        compare(captured.signalArguments[0][0], Qt.Key_K);
        capture.destroy();
        tryVerify(() => !recorderFixture.capturing(), 1000, "a destroyed core ends capture mode");
    }

    function test_singletonWithoutService() {
        verify(!recorderFixture.hasService());
        compare(GlobalShortcuts.toggleId, "@toggle-launcher");
        GlobalShortcuts.setCapturing(true);
        GlobalShortcuts.setCapturing(false);
        compare(GlobalShortcuts.validate(Qt.Key_Space, Qt.AltModifier, ""), "",
                "no service, so no global binding to conflict with");
        compare(GlobalShortcuts.validate(Qt.Key_Delete, 0, ""), "Modifier required");
        compare(GlobalShortcuts.validate(Qt.Key_B, Qt.ControlModifier, ""),
                "Already bound to \"Toggle action panel\"");
        compare(GlobalShortcuts.validate(Qt.Key_K, Qt.ControlModifier | Qt.ShiftModifier, ""), "");
    }

    function test_singletonSwitchesCaptureMode() {
        recorderFixture.installService();
        compare(recorderFixture.registeredIds(), ["@toggle-launcher"]);
        recorderFixture.clearCalls();
        GlobalShortcuts.setCapturing(true);
        compare(recorderFixture.registeredIds(), []);
        compare(recorderFixture.calls(), ["capturing on", "unregisterAll"]);
        GlobalShortcuts.setCapturing(true);
        compare(recorderFixture.calls().length, 2, "one switch: setting it again does nothing");
        recorderFixture.clearCalls();
        GlobalShortcuts.setCapturing(false);
        compare(recorderFixture.registeredIds(), ["@toggle-launcher"]);
        compare(recorderFixture.calls(), ["capturing off", "register @toggle-launcher alt+SPACE"]);
    }

    function test_singletonValidatesAgainstTheBackend() {
        recorderFixture.installService();
        recorderFixture.refuse("control+shift+K", "taken by another program");
        compare(GlobalShortcuts.validate(Qt.Key_Space, Qt.AltModifier, ""), "Already bound to \"Toggle Orvanta\"");
        compare(GlobalShortcuts.validate(Qt.Key_Space, Qt.AltModifier, GlobalShortcuts.toggleId), "",
                "its own binding is no conflict");
        compare(GlobalShortcuts.validate(Qt.Key_K, Qt.ControlModifier | Qt.ShiftModifier, ""), "",
                "outside capture mode nothing is tried");
        GlobalShortcuts.setCapturing(true);
        recorderFixture.clearCalls();
        compare(GlobalShortcuts.validate(Qt.Key_K, Qt.ControlModifier | Qt.ShiftModifier, ""),
                "taken by another program");
        compare(recorderFixture.calls(), ["register @probe control+shift+K", "unregister @probe"]);
        compare(GlobalShortcuts.validate(Qt.Key_J, Qt.ControlModifier | Qt.ShiftModifier, ""), "");
        GlobalShortcuts.setCapturing(false);
    }

    // --- the popover ---

    function test_popoverClosesAfterSuccessUnlessAKeyFollows() {
        const host = createTemporaryObject(fieldComponent, stage);
        const recorder = createTemporaryObject(recorderComponent, stage);
        verify(recorder.show(host.target, true));
        tryVerify(() => recorder.opened);
        verify(recorder.capture.activeFocus);
        compare(recorder.y, host.target.height + 10);
        recorder.capture.handleKey(Qt.Key_F5, 0, true);
        compare(recorder.capture._statusText, "Keybind updated");
        compare(recorder.closeTimer.interval, 2000);
        verify(recorder.closeTimer.running);
        recorder.capture.handleKey(Qt.Key_Shift, Qt.ShiftModifier, true);
        verify(!recorder.closeTimer.running, "a key press keeps it open");
        recorder.capture.handleKey(Qt.Key_F6, 0, true);
        verify(recorder.closeTimer.running, "a second success starts the close again");
        recorder.closeTimer.triggered();
        tryVerify(() => !recorder.visible);
        verify(!recorder.show(host.target, true), "refused while the reopen guard runs");
        tryVerify(() => !recorder._justClosed, 1000);
        verify(recorder.show(host.target, true));
        compare(recorder.capture._statusText, "Recording...", "shown afresh");
        recorder.close();
    }

    function test_popoverPlacement() {
        const host = createTemporaryObject(fieldComponent, stage);
        const recorder = createTemporaryObject(recorderComponent, stage);
        verify(recorder.show(host.target, true));
        compare(recorder.x, 50 - 125, "centred over the target");
        compare(recorder.y, host.target.height + 10);
        recorder.close();
        tryVerify(() => !recorder._justClosed, 1000);
        // 50 px above the bottom: no room below, so it goes above.
        host.target.y = host.height - 50 - host.target.height;
        host.target.x = 2;
        verify(recorder.show(host.target, true));
        compare(recorder.y, -90);
        compare(host.target.mapToItem(null, 0, 0).x + recorder.x, 8, "kept 8 px inside the window");
        recorder.close();
    }

    function test_fieldTriggerClickClosesWithoutReopening() {
        const host = createTemporaryObject(fieldComponent, stage);
        const field = host.field;
        compare(field._recorder, null, "no popover before the first click");
        mouseClick(field.trigger);
        const recorder = field._recorder;
        verify(recorder !== null);
        tryVerify(() => recorder.opened);
        compare(recorder.y, -90, "prefers the room above the field");
        mouseClick(field.trigger);
        tryVerify(() => !recorder.visible);
        wait(50);
        verify(!recorder.visible, "the click that closed it did not reopen it");
        tryVerify(() => !recorder._justClosed, 1000);
        mouseClick(field.trigger);
        tryVerify(() => recorder.opened);
        compare(field._recorder, recorder, "the popover is reused");
        recorder.close();
    }

    function test_fieldAcceptsTheTextForm() {
        const host = createTemporaryObject(fieldComponent, stage);
        const field = host.field;
        let texts = [];
        field.accepted.connect(text => texts.push(text));
        mouseClick(field.trigger);
        tryVerify(() => field._recorder && field._recorder.opened);
        field._recorder.capture.handleKey(Qt.Key_Delete, 0, true);
        compare(texts, [], "a refused shortcut is not handed on");
        field._recorder.capture.handleKey(testCase.unknownKey, Qt.ControlModifier, true);
        compare(field._recorder.capture._statusText, "unsupported or invalid trigger");
        compare(texts, [], "an unknown key is not stored");
        field._recorder.capture.handleKey(Qt.Key_K, Qt.ControlModifier | Qt.AltModifier, true);
        compare(texts, ["control+alt+K"]);
        field._recorder.close();
    }

    function test_fieldEmptyState_data() {
        return [
            { tag: "empty", shortcut: "", set: false },
            { tag: "unparsable", shortcut: "control+frobnicate", set: false },
            { tag: "set", shortcut: "control+shift+K", set: true },
        ];
    }

    function test_fieldEmptyState(data) {
        const host = createTemporaryObject(fieldComponent, stage);
        const field = host.field;
        field.shortcut = data.shortcut;
        compare(findChild(field, "shortcutPlaceholder").visible, !data.set);
        compare(findChild(field, "shortcutClear").visible, data.set);
        compare(findChild(field, "shortcutKeycaps").visible, data.set);
        compare(field.trigger.border.width, data.set ? 1 : 0);
        field.bordered = false;
        compare(field.trigger.border.width, 0, "borderless until hovered");
        mouseMove(host, 1, 1);
        mouseMove(field.trigger, field.trigger.width / 2, field.trigger.height / 2);
        tryCompare(field.trigger.border, "width", 1);
        mouseMove(host, 1, 1);
        tryCompare(field.trigger.border, "width", 0);
    }

    function test_fieldClearButton() {
        const host = createTemporaryObject(fieldComponent, stage);
        const field = host.field;
        field.shortcut = "alt+SPACE";
        let cleared = 0;
        field.cleared.connect(() => ++cleared);
        mouseClick(findChild(field, "shortcutClear"));
        compare(cleared, 1);
        compare(field.shortcut, "alt+SPACE", "the owner decides");
        compare(field._recorder, null, "the recorder is not involved");
    }

    // Tab reaches the trigger, which shows it; Return or Space records, and the keyboard is back
    // on the trigger once the popover has gone, whatever closed it.
    function test_fieldFromTheKeyboard_data() {
        return [
            { tag: "Return, closed by Escape", open: Qt.Key_Return, close: "escape" },
            { tag: "Space, closed by its timer", open: Qt.Key_Space, close: "timer" },
        ];
    }

    function test_fieldFromTheKeyboard(data) {
        const host = createTemporaryObject(fieldComponent, stage);
        const field = host.field;
        let texts = [];
        field.accepted.connect(text => texts.push(text));
        host.before.forceActiveFocus();
        keyClick(Qt.Key_Tab);
        verify(field.trigger.activeFocus, "Tab reaches the trigger");
        compare(field.trigger.border.width, 1, "the focused trigger is outlined");
        compare(Qt.rgba(field.trigger.border.color.r, field.trigger.border.color.g, field.trigger.border.color.b, 1),
                Qt.rgba(Theme.inputBorderFocus.r, Theme.inputBorderFocus.g, Theme.inputBorderFocus.b, 1));
        keyClick(data.open);
        const recorder = field._recorder;
        verify(recorder !== null);
        tryVerify(() => recorder.opened);
        verify(recorder.capture.activeFocus);
        keyClick(Qt.Key_K, Qt.ControlModifier | Qt.AltModifier);
        compare(texts, ["control+alt+K"]);
        if (data.close === "escape")
            keyClick(Qt.Key_Escape);
        else
            recorder.closeTimer.triggered();
        tryVerify(() => !recorder.visible);
        tryVerify(() => field.trigger.activeFocus, 1000, "the keyboard is back on the trigger");
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        verify(host.before.activeFocus, "and the Tab chain goes on from there");
    }

    function test_fieldClearKeys_data() {
        return [
            { tag: "Backspace", key: Qt.Key_Backspace, shortcut: "alt+SPACE", clearable: true, cleared: 1 },
            { tag: "Delete", key: Qt.Key_Delete, shortcut: "alt+SPACE", clearable: true, cleared: 1 },
            { tag: "nothing to clear", key: Qt.Key_Backspace, shortcut: "", clearable: true, cleared: 0 },
            { tag: "not clearable", key: Qt.Key_Delete, shortcut: "alt+SPACE", clearable: false, cleared: 0 },
        ];
    }

    function test_fieldClearKeys(data) {
        const host = createTemporaryObject(fieldComponent, stage);
        const field = host.field;
        field.shortcut = data.shortcut;
        field.clearable = data.clearable;
        let cleared = 0;
        field.cleared.connect(() => ++cleared);
        field.trigger.forceActiveFocus();
        keyClick(data.key);
        compare(cleared, data.cleared);
        compare(field._recorder, null, "the recorder is not involved");
        verify(field.trigger.activeFocus);
    }

    // A target that takes no focus of its own: the keyboard goes back to where it was.
    function test_popoverGivesTheKeyboardBack() {
        const host = createTemporaryObject(fieldComponent, stage);
        const recorder = createTemporaryObject(recorderComponent, stage);
        host.before.forceActiveFocus();
        verify(recorder.show(host.target, true));
        tryVerify(() => recorder.opened);
        verify(recorder.capture.activeFocus);
        keyClick(Qt.Key_Escape);
        tryVerify(() => !recorder.visible);
        tryVerify(() => host.before.activeFocus, 1000);
    }

    // --- the action panel page ---

    function makePanel(current) {
        const view = recorderFixture.createPanelView("zephyr:notes", current);
        const stack = createTemporaryObject(panelHostComponent, stage);
        const panel = stack.push(panelComponent, { view: view }, StackView.Immediate);
        panel.focusFilter();
        return panel;
    }

    function test_panelShowsTheCurrentShortcutAndCaptures() {
        const panel = makePanel("control+alt+Z");
        compare(panel.implicitHeight, 171);
        verify(panel.KeyTarget.capturesAllKeys);
        verify(panel.capture.capturing, "captures while it is the current page");
        compare(panel.capture._visibleTokens.length, 3);
        verify(findChild(panel, "removeHint").visible);
        compare(findChild(panel, "panelTitle").text, "Zephyr Notes");
        panel.capture.handleKey(Qt.Key_Y, Qt.ControlModifier | Qt.AltModifier, true);
        compare(recorderFixture.panelChanges(), ["control+alt+Y"]);
        compare(recorderFixture.panelCloseRequests(), 1);
    }

    function test_panelBackspace_data() {
        return [
            { tag: "with a shortcut", current: "control+alt+Z", changes: [""], closes: 1, back: 0 },
            { tag: "without one", current: "", changes: [], closes: 0, back: 1 },
        ];
    }

    function test_panelBackspace(data) {
        const panel = makePanel(data.current);
        let back = 0;
        panel.navigateBack.connect(() => ++back);
        compare(findChild(panel, "removeHint").visible, data.current !== "");
        keyClick(Qt.Key_Backspace);
        compare(recorderFixture.panelChanges(), data.changes);
        compare(recorderFixture.panelCloseRequests(), data.closes);
        compare(back, data.back);
        keyClick(Qt.Key_Escape);
        compare(back, data.back + 1, "Escape always goes back");
    }
}
