import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// The launcher window's alert dialog and its dimming scrim against the real launcher controller:
// what the dialog lays out for an alert's texts, which ways out confirm and which cancel (each
// once), where the focus goes, an alert replaced while shown, and what the scrim lets through
// while the alert is up and while it fades out; and the window's save dialog, which answers the
// file chooser's requests. Picture: artefacts/qml/alert_over_dimmed_page.png.
TestCase {
    id: testCase

    name: "LauncherAlert"
    when: windowShown

    readonly property url scrollingView: Qt.resolvedUrl("../data/ScrollingView.qml")

    Component {
        id: windowComponent
        LauncherWindow {}
    }

    function launcherWindow() {
        const w = createTemporaryObject(windowComponent, testCase);
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active && find(w, "pageColumn").width > 0);
        return w;
    }

    function find(w, name) {
        return findChild(w.contentItem, name);
    }

    function dialog(w) {
        return find(w, "alertDialog") ?? findChild(w, "alertDialog");
    }

    // The dialog's parts are in the overlay, not below the content.
    function part(w, name) {
        return findChild(dialog(w).contentItem, name);
    }

    function showAlert(w, options) {
        dialogFixture.showAlert(options ?? {});
        const d = dialog(w);
        tryVerify(() => d.opened);
        tryVerify(() => part(w, "alertCancel").activeFocus);
        return d;
    }

    function waitClosed(w) {
        const d = dialog(w);
        tryVerify(() => !d.visible);
        // Gone once the dim layer is fully transparent.
        tryVerify(() => find(w, "dim").opacity === 0);
        verify(!find(w, "modalScrim").visible);
    }

    function initTestCase() {
        launcherFixture.ensureRoot();
    }

    function init() {
        dialogFixture.reset();
    }

    function cleanup() {
        Launcher.alertModel.cancel();
    }

    function test_layout_data() {
        return [
            { tag: "defaults", options: {}, badge: true, message: true },
            { tag: "empty message", options: { message: "" }, badge: true, message: false },
            { tag: "no icon", options: { icon: "" }, badge: false, message: true },
            { tag: "neither", options: { icon: "", message: "" }, badge: false, message: false },
        ];
    }

    function test_layout(data) {
        const w = launcherWindow();
        const d = showAlert(w, data.options);
        const badge = part(w, "alertIconBadge");
        const title = part(w, "alertTitle");
        const message = part(w, "alertMessageView");
        const buttons = part(w, "alertButtons");
        compare(badge.visible, data.badge);
        compare(message.visible, data.message);
        compare(title.text, "Are you sure?");
        compare(part(w, "alertCancel").text, "Cancel");
        compare(part(w, "alertConfirm").text, "Confirm");
        if (data.message) {
            compare(part(w, "alertMessage").text, "This action cannot be undone");
            compare(message.height, part(w, "alertMessage").implicitHeight);
        }
        // Nothing hidden keeps room: each shown part follows the last at the column's spacing.
        compare(title.y, data.badge ? badge.height + 15 : 0);
        compare(buttons.y, title.y + title.height + 15 + (data.message ? message.height + 15 : 0));
        compare(d.height, buttons.y + buttons.height + 2 * d.padding);
        // Centred in the content.
        compare(d.x, Math.round((770 - 400) / 2));
        compare(d.y, Math.round((480 - d.height) / 2));
        compare(part(w, "alertCancel").height, 32);
        compare(part(w, "alertCancel").width, part(w, "alertConfirm").width);
    }

    // Every way out but the confirm button cancels, once.
    function test_waysOut_data() {
        return [
            { tag: "Escape", way: "escape", confirmed: 0 },
            { tag: "scrim click", way: "scrim", confirmed: 0 },
            { tag: "scrim right click", way: "scrimRight", confirmed: 0 },
            { tag: "press outside", way: "press", confirmed: 0 },
            { tag: "cancel button click", way: "cancelClick", confirmed: 0 },
            { tag: "Return on cancel", way: "cancelReturn", confirmed: 0 },
            { tag: "focus taken away", way: "focus", confirmed: 0 },
            { tag: "confirm button click", way: "confirmClick", confirmed: 1 },
            { tag: "Return on confirm", way: "confirmReturn", confirmed: 1 },
            { tag: "Space on confirm", way: "confirmSpace", confirmed: 1 },
        ];
    }

    function test_waysOut(data) {
        const w = launcherWindow();
        showAlert(w);
        const content = find(w, "content");
        switch (data.way) {
        case "escape":
            keyClick(Qt.Key_Escape);
            break;
        case "scrim":
            mouseClick(content, 30, 100);
            break;
        case "scrimRight":
            mouseClick(content, 30, 100, Qt.RightButton);
            break;
        case "press":
            mousePress(content, 740, 450);
            tryVerify(() => !Launcher.alertModel.visible);
            mouseRelease(content, 740, 450);
            break;
        case "cancelClick":
            mouseClick(part(w, "alertCancel"));
            break;
        case "cancelReturn":
            keyClick(Qt.Key_Return);
            break;
        case "focus":
            find(w, "commandStack").forceActiveFocus();
            break;
        case "confirmClick":
            mouseClick(part(w, "alertConfirm"));
            break;
        case "confirmReturn":
            keyClick(Qt.Key_Right);
            keyClick(Qt.Key_Return);
            break;
        case "confirmSpace":
            keyClick(Qt.Key_Right);
            keyClick(Qt.Key_Space);
            break;
        }
        waitClosed(w);
        verify(!Launcher.alertModel.visible);
        compare(dialogFixture.confirmed, data.confirmed);
        compare(dialogFixture.cancelled, 1 - data.confirmed);
        // A late second close of the dialog answers nothing more.
        dialog(w).close();
        compare(dialogFixture.cancelled + dialogFixture.confirmed, 1);
    }

    function test_focusMovesBetweenTheButtons_data() {
        return [
            { tag: "arrows", right: [Qt.Key_Right, 0], left: [Qt.Key_Left, 0] },
            { tag: "navigation chords", right: [Qt.Key_L, Qt.ControlModifier], left: [Qt.Key_H, Qt.ControlModifier] },
            { tag: "focus chain", right: [Qt.Key_Tab, 0], left: [Qt.Key_Backtab, Qt.ShiftModifier], chain: true },
        ];
    }

    function test_focusMovesBetweenTheButtons(data) {
        const w = launcherWindow();
        const d = showAlert(w);
        const cancel = part(w, "alertCancel");
        const confirm = part(w, "alertConfirm");
        verify(cancel.showFocus);
        verify(!confirm.showFocus);
        keyClick(data.right[0], data.right[1]);
        verify(confirm.activeFocus);
        verify(confirm.showFocus);
        verify(!cancel.showFocus);
        if (!data.chain) {
            // Going right again stays on confirm.
            keyClick(data.right[0], data.right[1]);
            verify(confirm.activeFocus);
        }
        keyClick(data.left[0], data.left[1]);
        verify(cancel.activeFocus);
        verify(cancel.showFocus);
        verify(!confirm.showFocus);
        verify(d.opened);
        compare(dialogFixture.cancelled + dialogFixture.confirmed, 0);
    }

    function test_aSecondAlertReplacesTheTextsInPlace() {
        const w = launcherWindow();
        const d = showAlert(w, { title: "Delete the first?" });
        keyClick(Qt.Key_Right);
        const confirm = part(w, "alertConfirm");
        verify(confirm.activeFocus);
        const closedSpy = createTemporaryObject(spyComponent, testCase, { target: d, signalName: "closed" });
        const showSpy = createTemporaryObject(spyComponent, testCase, { target: d, signalName: "aboutToShow" });
        dialogFixture.showAlert({ title: "Delete the second?", message: "" });
        compare(dialogFixture.cancelled, 1);
        compare(part(w, "alertTitle").text, "Delete the second?");
        verify(!part(w, "alertMessage").visible);
        verify(d.opened);
        // Focus and state stay as they were.
        verify(confirm.activeFocus);
        wait(0);
        compare(closedSpy.count, 0);
        compare(showSpy.count, 0);
        // The answer goes to the second alert.
        keyClick(Qt.Key_Return);
        waitClosed(w);
        compare(dialogFixture.confirmed, 1);
        compare(dialogFixture.cancelled, 1);
    }

    // The model is free before the handler runs, so a handler may ask again at once: the new alert
    // stays up and is not taken for the answer to the old one.
    function test_aConfirmThatAsksAgain() {
        const w = launcherWindow();
        const d = showAlert(w, { title: "Empty the trash?", next: { title: "Really?" } });
        keyClick(Qt.Key_Right);
        keyClick(Qt.Key_Return);
        compare(dialogFixture.confirmed, 1);
        verify(Launcher.alertModel.visible);
        compare(part(w, "alertTitle").text, "Really?");
        tryVerify(() => d.opened);
        tryCompare(find(w, "dim"), "opacity", 1);
        tryVerify(() => part(w, "alertCancel").activeFocus);
        compare(dialogFixture.cancelled, 0);
        keyClick(Qt.Key_Escape);
        waitClosed(w);
        compare(dialogFixture.confirmed, 1);
        compare(dialogFixture.cancelled, 1);
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function test_alertEndsWithTheSearchBarFocusedAndUsable() {
        const w = launcherWindow();
        const slot = find(w, "headerSlot");
        verify(slot.enabled);
        showAlert(w);
        verify(!slot.enabled);
        keyClick(Qt.Key_Escape);
        waitClosed(w);
        verify(slot.enabled);
        tryVerify(() => findChild(slot.item, "searchInput").activeFocus);
    }

    // What a wheel turn over the content reaches: the page beneath, or the scrim alone.
    function test_scrimAndTheWheel_data() {
        return [
            { tag: "no alert", state: "none", scrim: false, scrolls: true },
            { tag: "alert shown", state: "shown", scrim: true, scrolls: false },
            { tag: "alert fading out", state: "fading", scrim: true, scrolls: true },
        ];
    }

    function test_scrimAndTheWheel(data) {
        const w = launcherWindow();
        Launcher.commandViewPushed(scrollingView, {});
        const stack = find(w, "commandStack");
        const flick = stack.currentItem.view.flick;
        const scrim = find(w, "modalScrim");
        const dim = find(w, "dim");
        const fade = dim.fade;
        verify(fade);
        if (data.state !== "none") {
            showAlert(w);
            tryCompare(dim, "opacity", 1);
        }
        if (data.state === "fading") {
            // A slow fade, so the test reads it mid-way without racing the clock. The window
            // and its slow fade go with the test.
            fade.duration = 60000;
            Launcher.alertModel.cancel();
            tryVerify(() => dim.opacity < 1);
            verify(dim.opacity > 0);
        }
        compare(scrim.visible, data.scrim);
        compare(scrim.enabled, data.state === "shown");
        mouseWheel(find(w, "content"), 40, 150, 0, -360);
        if (data.scrolls)
            tryVerify(() => flick.contentY > 0);
        else
            compare(flick.contentY, 0);
        if (data.state === "fading") {
            // A click there goes to the page too, and answers nothing more.
            mouseClick(find(w, "content"), 40, 150);
            compare(dialogFixture.cancelled, 1);
        }
        Launcher.commandViewPopped();
    }

    function test_picture_alertOverTheDimmedPage() {
        const w = launcherWindow();
        Launcher.commandViewPushed(scrollingView, {});
        pixels.frame(w.contentItem);
        verify(pixels.grab(w.contentItem, "alert_page_undimmed"));
        showAlert(w, { title: "Delete this entry?", message: "It is removed from the history for good." });
        tryCompare(find(w, "dim"), "opacity", 1);
        tryVerify(() => dialog(w).opacity === 1);
        pixels.frame(w.contentItem);
        verify(pixels.grab(w.contentItem, "alert_over_dimmed_page"));
        // The page outside the dialog is darker under the dim layer; the dialog is drawn.
        const before = pixels.pixel("alert_page_undimmed", 40, 150);
        const after = pixels.pixel("alert_over_dimmed_page", 40, 150);
        verify(after.r + after.g + after.b < before.r + before.g + before.b, `${before} -> ${after}`);
        Launcher.commandViewPopped();
    }

    // An extension's alert of megabytes: the model hands the dialog the start of each text; the
    // title stops at three lines, elided, the message scrolls in the room the window leaves, and
    // the buttons, their texts elided, stay inside the window and answer as ever.
    // Picture: artefacts/qml/alert_long_texts.png.
    function test_longTextsStayInsideTheWindow_data() {
        const word = "w".repeat(1 << 20);
        const words = "word ".repeat((1 << 20) / 5);
        return [
            { tag: "one word", text: word },
            { tag: "words", text: words },
        ];
    }

    function test_longTextsStayInsideTheWindow(data) {
        const w = launcherWindow();
        const d = showAlert(w, { title: data.text, message: data.text, confirmText: data.text,
                                 cancelText: data.text, icon: "" });
        const title = part(w, "alertTitle");
        const view = part(w, "alertMessageView");
        const message = part(w, "alertMessage");
        verify(title.text.length < 2048, title.text.length);
        verify(message.text.length < 8192, message.text.length);
        compare(title.lineCount, 3);
        verify(title.truncated);
        // The message is taller than its room and scrolls in it.
        verify(message.implicitHeight > view.height, `${message.implicitHeight} <= ${view.height}`);
        verify(view.height >= 60);
        verify(d.y >= 0 && d.y + d.height <= w.height, `${d.y} + ${d.height} > ${w.height}`);
        for (const name of ["alertCancel", "alertConfirm"]) {
            const button = part(w, name);
            const origin = button.mapToItem(w.contentItem, 0, 0);
            verify(origin.x >= 0 && origin.x + button.width <= w.width, name);
            verify(origin.y + button.height <= w.height, name);
            verify(button.width < 200, `${name} ${button.width}`);
        }
        if (data.tag === "words") {
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, "alert_long_texts"));
        }
        // The message's end says how long it was.
        view.contentY = view.contentHeight - view.height;
        verify(message.text.endsWith("characters; its first 4,095 are shown."), message.text.slice(-80));
        keyClick(Qt.Key_Right);
        keyClick(Qt.Key_Return);
        waitClosed(w);
        compare(dialogFixture.confirmed, 1);
    }

    function test_theWindowAnswersSaveRequests() {
        const w = launcherWindow();
        const save = findChild(w, "saveFileFallback");
        verify(save);
        dialogFixture.requestSave("clip.txt", "/tmp");
        verify(save.visible);
        compare(save.selectedFile.toString(), "file:///tmp/clip.txt");
        save.accept();
        compare(dialogFixture.saveAnswers, 1);
        compare(dialogFixture.savedPath, "/tmp/clip.txt");
    }
}
