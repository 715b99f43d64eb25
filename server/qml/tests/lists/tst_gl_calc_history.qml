import QtQuick
import QtTest
import Orvanta

// The calculation history over its real host and service, as typed search texts and the entries'
// actions change it: the date groups, the live answer above them, pinning and deleting. Pictures
// go to artefacts/qml/.
TestCase {
    id: testCase

    name: "CalcHistory"
    visible: true
    when: windowShown

    property Window window: null

    Component {
        id: windowComponent

        Window {
            property Item view: null

            width: 750
            height: 475
            visible: true
            color: Theme.background

            // A grab draws items only, not the window's clear colour.
            Rectangle {
                anchors.fill: parent
                color: Theme.background
            }
        }
    }

    Component {
        id: historyComponent
        CalcHistoryListView {}
    }

    function init() {
        verify(pixels.setTheme("orvanta-dark"));
        calcHistory.setHistory([
            // Written in the same second, the later row is listed first.
            { question: "6*7", answer: "42", type: 0, daysAgo: 0 },
            { question: "12 km to mi", answer: "7.46 mi", type: 1, daysAgo: 0 },
            { question: "sqrt(2)", answer: "1.41421", type: 0, daysAgo: 800 },
        ]);
    }

    function cleanup() {
        if (testCase.window) {
            if (testCase.window.view)
                testCase.window.view.destroy();
            testCase.window.destroy();
            testCase.window = null;
            wait(0);
        }
        launcherFixture.setSearchText("");
        Launcher.leaving.popToRoot();
        wait(0);
    }

    function show() {
        const host = calcHistory.open();
        verify(host, "the calculator's history command");
        testCase.window = windowComponent.createObject(testCase);
        const window = testCase.window;
        window.view = historyComponent.createObject(window.contentItem,
                                                    { cmdModel: host.listModel, width: window.width, height: window.height });
        verify(window.view);
        return window.view;
    }

    // What each row shows: "# header", "= question = answer" for the live answer, else the
    // entry's question and its answer accessory.
    function rows(view) {
        const list = view.listView;
        list.forceLayout();
        const shown = [];
        for (let i = 0; i < list.count; ++i) {
            const item = list.itemAtIndex(i) ? list.itemAtIndex(i).item : null;
            if (!item)
                shown.push("?");
            else if (item instanceof SectionHeader)
                shown.push("# " + item.text);
            else if (item instanceof CalculatorResultDelegate)
                shown.push("= " + item.calcQuestion + " = " + item.calcAnswer);
            else
                shown.push(item.itemTitle + " | " + (item.itemAccessory.length > 0 ? item.itemAccessory[0].text : ""));
        }
        return shown;
    }

    function picture(name) {
        wait(100);
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, name));
    }

    function test_groupsThenTheLiveAnswer() {
        const view = show();
        tryCompare(view.listView, "count", 5);
        compare(rows(view), ["# Today", "12 km to mi | 7.46 mi", "6*7 | 42", "# A few years ago", "sqrt(2) | 1.41421"]);
        picture("calc_history");

        // The search filters the entries and is answered above them, whose row is selected.
        launcherFixture.setSearchText("6*7");
        tryCompare(view.listView, "count", 4);
        compare(rows(view), ["# Calculator", "= 6*7 = 42", "# Today", "6*7 | 42"]);
        tryCompare(view, "currentIndex", 1);
        picture("calc_history_live");

        // Two characters filter without an answer.
        launcherFixture.setSearchText("km");
        tryCompare(view.listView, "count", 2);
        compare(rows(view), ["# Today", "12 km to mi | 7.46 mi"]);
    }

    function test_pinThenDelete() {
        const view = show();
        tryCompare(view.listView, "count", 5);
        verify(calcHistory.run("6*7", "Pin entry"));
        compare(calcHistory.toast(), "Entry pinned");
        tryCompare(view.listView, "count", 6);
        compare(rows(view), ["# Pinned", "6*7 | 42", "# Today", "12 km to mi | 7.46 mi", "# A few years ago", "sqrt(2) | 1.41421"]);
        picture("calc_history_pinned");

        // Deleting asks first.
        verify(calcHistory.run("6*7", "Delete entry"));
        tryCompare(Launcher.alertModel, "visible", true);
        compare(view.listView.count, 6);
        Launcher.alertModel.confirm();
        compare(calcHistory.toast(), "Entry removed");
        tryCompare(view.listView, "count", 4);
        compare(rows(view), ["# Today", "12 km to mi | 7.46 mi", "# A few years ago", "sqrt(2) | 1.41421"]);
    }
}
