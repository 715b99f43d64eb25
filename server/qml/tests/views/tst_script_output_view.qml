import QtQuick
import QtTest
import Orvanta

// The output view of a full-output script over its real host and a real bash script that echoes
// what the test writes to it: following the end of the output, keeping a place the reader
// scrolled to, links that open through the link opener, and wrapping.
TestCase {
    id: testCase

    name: "ScriptOutputView"
    when: windowShown
    visible: true
    width: 700
    height: 400

    readonly property string echoBody: "while IFS= read -r line; do printf '%s\\n' \"$line\"; done"
    property Item view: null
    property int written: 0

    Component {
        id: viewComponent

        ScriptExecutorView {
            width: 600
            height: 300
        }
    }

    // Stand-ins for the launcher window's own shortcuts: Escape goes back, Ctrl+B toggles the
    // action panel.
    Shortcut {
        id: escapeProbe

        property int count: 0

        sequence: "Escape"
        onActivated: ++count
    }

    Shortcut {
        id: panelProbe

        property int count: 0

        sequence: "Ctrl+B"
        onActivated: ++count
    }

    function cleanup() {
        if (testCase.view) {
            testCase.view.destroy();
            testCase.view = null;
            wait(0);
        }
        launcherFixture.leaveToRoot();
        wait(0);
    }

    function open(body) {
        const host = utilityViews.runScript(body ?? testCase.echoBody);
        verify(host);
        compare(utilityViews.componentOf(host), "qrc:/qt/qml/Orvanta/views/ScriptExecutorView.qml");
        testCase.view = viewComponent.createObject(testCase, { host: host });
        verify(testCase.view);
        testCase.written = 0;
        return host;
    }

    // Writes `count` numbered lines and waits until the view holds the last one.
    function lines(host, count) {
        let text = "";
        for (let i = 0; i < count; ++i)
            text += "line " + (++testCase.written) + "\n";
        utilityViews.writeToScript(host, text);
        const last = "line " + testCase.written + "\n";
        tryVerify(() => host.outputHtml.indexOf(last) >= 0, 5000, "the view shows " + last);
        tryVerify(() => testCase.view.textArea.text.indexOf("line " + testCase.written) >= 0);
        testCase.view.flick.returnToBounds();
        wait(0);
    }

    function atEnd() {
        return Math.abs(testCase.view.flick.contentY - testCase.view.maximumY) < 0.5;
    }

    // The last written line's bottom lies inside the visible part of the flickable.
    function lastLineVisible() {
        const area = testCase.view.textArea;
        const f = testCase.view.flick;
        const rect = area.positionToRectangle(area.length - 1);
        return rect.y + rect.height <= f.contentY + f.height + 0.5 && rect.y >= f.contentY - 0.5;
    }

    function test_takesTheFocusOnceShown() {
        open();
        tryVerify(() => testCase.view.activeFocus);
        verify(testCase.view.textArea.readOnly);
        compare(testCase.view.textArea.textFormat, TextEdit.RichText);
    }

    // The output has the keyboard, yet the window's shortcuts still fire: the view is left with
    // Escape and its actions open with the toggle. Select-all and copy still work on the text.
    function test_windowShortcutsFireWhileTheOutputHasTheKeyboard() {
        const host = open("printf 'alpha\\nbeta\\n'");
        tryVerify(() => !host.running, 5000);
        tryVerify(() => testCase.view.textArea.text.indexOf("beta") >= 0);
        tryVerify(() => testCase.view.activeFocus || testCase.view.textArea.activeFocus, 3000,
                  "the output has the keyboard");
        escapeProbe.count = 0;
        panelProbe.count = 0;
        keyClick(Qt.Key_Escape);
        compare(escapeProbe.count, 1, "Escape reaches the window");
        keyClick(Qt.Key_B, Qt.ControlModifier);
        compare(panelProbe.count, 1, "Ctrl+B reaches the window");
        keyClick(Qt.Key_A, Qt.ControlModifier);
        compare(testCase.view.textArea.selectedText.replace(/\u2029/g, "\n").trim(), "alpha\nbeta");
    }

    function test_shortOutputNeverScrolls() {
        const host = open();
        for (let i = 0; i < 4; ++i) {
            lines(host, 1);
            verify(testCase.view.contentHeight < testCase.view.flick.height);
            compare(testCase.view.flick.contentY, testCase.view.minimumY);
            compare(testCase.view.maximumY, testCase.view.minimumY);
        }
    }

    function test_followsTheEndLineByLine() {
        const host = open();
        lines(host, 40);
        verify(testCase.view.contentHeight > testCase.view.flick.height * 2);
        verify(atEnd(), "the first screenful already ends at the end");
        for (let i = 0; i < 5; ++i) {
            const before = testCase.view.maximumY;
            lines(host, 1);
            verify(testCase.view.maximumY > before);
            verify(atEnd());
            verify(lastLineVisible());
        }
    }

    // The host renders once per turn of the event loop: a fast script's lines arrive together.
    function test_burstAtTheEndStillFollows() {
        const host = open();
        lines(host, 30);
        verify(atEnd());
        lines(host, 25);
        verify(atEnd(), "25 lines at once are followed");
        verify(lastLineVisible());
    }

    function test_slackOfSixtyPixels_data() {
        return [
            { tag: "50 px above the end follows", above: 50, follows: true },
            { tag: "100 px above the end stays", above: 100, follows: false },
        ];
    }

    function test_slackOfSixtyPixels(data) {
        const host = open();
        lines(host, 40);
        const place = testCase.view.maximumY - data.above;
        testCase.view.scrollTo(place);
        lines(host, 1);
        if (data.follows) {
            verify(atEnd());
        } else {
            compare(testCase.view.flick.contentY, place);
            lines(host, 3);
            compare(testCase.view.flick.contentY, place, "later output does not move it either");
        }
    }

    function test_comingBackFollowsAgain_data() {
        return [{ tag: "wheel" }, { tag: "scroll bar" }, { tag: "moveDown" }];
    }

    function test_comingBackFollowsAgain(data) {
        const host = open();
        lines(host, 60);
        testCase.view.scrollTo(testCase.view.maximumY - 400);
        const place = testCase.view.flick.contentY;
        lines(host, 2);
        compare(testCase.view.flick.contentY, place);

        if (data.tag === "wheel") {
            // Each step at once: a glide still under way when output arrives would carry the
            // view back to the end it was heading for.
            const wheel = findChild(testCase.view, "outputWheelHandler");
            verify(wheel);
            wheel.smoothScroll = false;
            for (let i = 0; i < 20 && !atEnd(); ++i) {
                mouseWheel(testCase.view, 300, 150, 0, -240);
                wait(20);
            }
        } else if (data.tag === "scroll bar") {
            const bar = findChild(testCase.view, "outputScrollBar");
            verify(bar);
            bar.position = 1 - bar.size;
            testCase.view.flick.returnToBounds();
        } else {
            let steps = 0;
            while (!atEnd() && steps < 100) {
                const before = testCase.view.flick.contentY;
                verify(testCase.view.moveDown());
                const step = testCase.view.flick.contentY - before;
                verify(step > 0 && step <= 40.5, "a step of at most 40 px: " + step);
                ++steps;
            }
            verify(steps >= 10, "back from 400 px above takes ten steps: " + steps);
        }
        tryVerify(atEnd, 3000, "back at the end");
        lines(host, 1);
        // The follow scroll comes a turn after the text has grown.
        tryVerify(atEnd, 3000, "following again");
        tryVerify(lastLineVisible);
    }

    function test_runAgainStartsFromTheTop() {
        const host = open();
        lines(host, 40);
        verify(atEnd());
        utilityViews.closeScriptInput(host);
        tryVerify(() => !host.running, 5000, "the script ends with its input");
        host.rerun();
        verify(host.running);
        tryVerify(() => testCase.view.textArea.length === 0, 3000, "the output is emptied");
        wait(0);
        compare(testCase.view.flick.contentY, testCase.view.minimumY);
        testCase.written = 0;
        lines(host, 2);
        compare(testCase.view.flick.contentY, testCase.view.minimumY, "a short output again stays at the top");
        lines(host, 40);
        verify(atEnd(), "and following resumes");
    }

    function test_movesAreFortyPixelsAndClamped() {
        const host = open();
        lines(host, 40);
        testCase.view.scrollTo(testCase.view.minimumY + 100);
        verify(testCase.view.moveUp());
        compare(testCase.view.flick.contentY, testCase.view.minimumY + 60);
        verify(testCase.view.moveSectionUp());
        compare(testCase.view.flick.contentY, testCase.view.minimumY + 20);
        verify(testCase.view.moveUp());
        compare(testCase.view.flick.contentY, testCase.view.minimumY, "clamped at the top");
        verify(testCase.view.moveSectionDown());
        compare(testCase.view.flick.contentY, testCase.view.minimumY + 40);
        testCase.view.scrollToBottom();
        verify(testCase.view.moveDown());
        verify(atEnd(), "clamped at the end");
    }

    // The middle of the character a few places into the first `word` of the shown text.
    function pointAt(area, word) {
        const index = area.getText(0, area.length).indexOf(word);
        verify(index >= 0, word + " is shown");
        const rect = area.positionToRectangle(index + 4);
        return Qt.point(rect.x + 3, rect.y + rect.height / 2);
    }

    function test_webLinkOpensThroughTheLinkOpener() {
        linkFixture.reset();
        const host = open("printf 'see \\033[32mhttps://example.org/notes?a=1&b=2\\033[0m and file:///etc/passwd\\n'");
        tryVerify(() => host.outputHtml.indexOf("<a href=") >= 0, 5000);
        const area = testCase.view.textArea;
        tryVerify(() => area.text.indexOf("example.org") >= 0);
        pixels.frame(testCase.view);
        compare(linkFixture.opened(), []);

        // Only web addresses become links: a click on the file address opens nothing.
        const file = pointAt(area, "file:///");
        mouseClick(area, file.x, file.y);
        wait(50);
        compare(linkFixture.opened(), []);

        const web = pointAt(area, "https://");
        mouseClick(area, web.x, web.y);
        tryVerify(() => linkFixture.opened().length === 1, 3000);
        compare(linkFixture.opened(), ["https://example.org/notes?a=1&b=2"]);
    }

    function test_longWordWrapsInsideTheView() {
        const word = "x".repeat(600);
        const host = open("printf '%s\\n' " + word);
        tryVerify(() => testCase.view.textArea.text.indexOf("xxxxxxxxxx") >= 0, 5000);
        const area = testCase.view.textArea;
        verify(area.lineCount > 2, "lines: " + area.lineCount);
        verify(area.contentWidth <= area.width - area.leftPadding - area.rightPadding + 0.5);
        compare(area.width, testCase.view.scrollView.availableWidth);
        verify(testCase.view.flick.contentWidth <= testCase.view.width + 0.5, "nothing to scroll sideways");
    }
}
