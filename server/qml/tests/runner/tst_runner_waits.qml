import QtQuick
import QtTest

// The runner's waits: a tryVerify or tryCompare that names no limit waits past Qt's five seconds,
// as a busy machine may need for focus, layout or a frame, and still returns as soon as what it
// waits for holds.
TestCase {
    id: testCase

    name: "RunnerWaits"

    QtObject {
        id: late

        property int value: 0
    }

    Timer {
        id: later

        interval: 5600
        onTriggered: late.value += 1
    }

    function test_aWaitWithoutALimitOutlastsQtsFiveSeconds_data() {
        return [{ tag: "tryVerify" }, { tag: "tryCompare" }];
    }

    function test_aWaitWithoutALimitOutlastsQtsFiveSeconds(data) {
        const before = late.value;
        const started = Date.now();
        later.restart();
        if (data.tag === "tryVerify")
            tryVerify(() => late.value === before + 1);
        else
            tryCompare(late, "value", before + 1);
        verify(Date.now() - started >= later.interval, "the wait ended before what it waited for");
    }
}
