import QtQuick
import QtTest
import Orvanta

// FooterToast against the real launcher controller, with toasts raised through its toast service:
// the indicator for each style, the title and the message, and which of them gives way.
TestCase {
    id: testCase

    name: "FooterToast"
    when: windowShown
    visible: true
    width: 600
    height: 40

    Component {
        id: toastComponent
        FooterToast {
            width: 400
            height: 24
        }
    }

    function toast(props) {
        return createTemporaryObject(toastComponent, testCase, props ?? {});
    }

    function cleanup() {
        launcherFixture.clearToast();
    }

    function test_indicatorFollowsTheStyle_data() {
        return [
            { tag: "success", style: 0, dot: true, color: Theme.toastSuccess },
            { tag: "info", style: 1, dot: true, color: Theme.toastInfo },
            { tag: "warning", style: 2, dot: true, color: Theme.toastWarning },
            { tag: "danger", style: 3, dot: true, color: Theme.toastDanger },
            { tag: "dynamic", style: 4, dot: false },
        ];
    }

    function test_indicatorFollowsTheStyle(data) {
        const t = toast();
        launcherFixture.showToast("Copied", "", data.style);
        compare(Launcher.toast.style, data.style);
        const dot = findChild(t, "dot");
        const spinner = findChild(t, "spinner");
        compare(dot.visible, data.dot);
        compare(spinner.visible, !data.dot);
        if (data.dot)
            verify(Qt.colorEqual(dot.color, data.color), dot.color + " != " + data.color);
        else
            verify(Qt.colorEqual(spinner.color, Config.withAlpha(Theme.textMuted, Config.windowOpacity)));
    }

    function test_anUnknownStyleIsDrawnAsInfo() {
        const t = toast();
        const dot = findChild(t, "dot");
        // The service raises only the five styles; the code path is the same for any other value.
        verify(Qt.colorEqual(t._dotColor(9), Theme.toastInfo));
        verify(Qt.colorEqual(t._dotColor(-1), Theme.toastInfo));
        verify(dot !== null);
    }

    function test_withoutMessageOnlyIndicatorAndTitleShow() {
        const t = toast();
        launcherFixture.showToast("Saved", "", 0);
        const message = findChild(t, "message");
        const title = findChild(t, "title");
        verify(!message.visible);
        compare(title.text, "Saved");
        verify(findChild(t, "dot").visible);
        compare(message.width, 0);
    }

    function test_aShortMessageIsShownWhole() {
        const t = toast();
        launcherFixture.showToast("Copied to clipboard", "3 items", 0);
        pixels.frame(t);
        const message = findChild(t, "message");
        verify(message.visible);
        verify(!message.truncated);
        verify(message.width >= message.implicitWidth);
    }

    function test_aLongMessageElidesBeforeTheTitle() {
        const t = toast({ width: 240 });
        launcherFixture.showToast("Failed to fetch the rates", "The server answered with an error that takes a lot of room", 3);
        pixels.frame(t);
        const title = findChild(t, "title");
        const message = findChild(t, "message");
        compare(title.width, Math.ceil(title.implicitWidth));
        verify(message.visible);
        verify(message.width < message.implicitWidth);
        verify(message.truncated);
        compare(message.lineCount, 1);
        // A title wider than the row: the message gives way completely and the title is elided
        // to the row, whether it is a sentence or an extension's megabyte.
        for (const text of ["A title far longer than the whole footer row could ever hold", "t".repeat(1 << 20)]) {
            launcherFixture.showToast(text, "message", 1);
            pixels.frame(t);
            compare(message.width, 0);
            verify(title.truncated, `${title.width} ${title.implicitWidth} ${t.width}`);
            verify(title.text.length <= 1024, title.text.length);
            verify(title.x + title.width <= t.width, `${title.x} + ${title.width} > ${t.width}`);
            verify(title.width >= t.width - 30, title.width);
        }
    }

    // What the row cuts (a broken file's line and reason) is there whole under the pointer; what
    // it shows whole needs no tip.
    function test_theWholeTextShowsUnderThePointerWhenCut() {
        const t = toast({ width: 300 });
        const tip = findChild(t, "wholeText");
        launcherFixture.showToast("Failed to load theme broken.toml",
                                  "line 2, column 15: literal string: control characters other than tab are not permitted", 3);
        pixels.frame(t);
        mouseMove(t, 20, t.height / 2);
        tryVerify(() => tip.visible);
        compare(tip.text, "Failed to load theme broken.toml\nline 2, column 15: literal string: control characters other than tab are not permitted");
        mouseMove(testCase, testCase.width - 5, 5);
        tryVerify(() => !tip.visible);
        launcherFixture.showToast("Copied", "3 items", 0);
        pixels.frame(t);
        verify(!findChild(t, "title").truncated && !findChild(t, "message").truncated);
        mouseMove(t, 20, t.height / 2);
        verify(!tip.visible);
        mouseMove(testCase, testCase.width - 5, 5);
        // The controller keeps the last message; the next test's toast starts without one.
        launcherFixture.showToast("Done", "", 0);
    }

    function test_aNewToastReplacesTheShownOne() {
        const t = toast();
        launcherFixture.showToast("Copied", "to the clipboard", 0);
        launcherFixture.showToast("Downloading", "2 of 5", 4);
        compare(findChild(t, "title").text, "Downloading");
        compare(findChild(t, "message").text, "2 of 5");
        verify(!findChild(t, "dot").visible);
        verify(findChild(t, "spinner").visible);
        verify(Launcher.toast.active);
    }
}
