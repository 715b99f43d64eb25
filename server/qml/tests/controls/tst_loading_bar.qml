import QtQuick
import QtTest
import Orvanta

// HorizontalLoadingBar: the show and hide delays, read from its debounce timer and waited for as
// events, and the sweep's duration at one pixel per millisecond.
TestCase {
    id: testCase

    name: "HorizontalLoadingBar"
    when: windowShown
    visible: true
    width: 700
    height: 40

    Component {
        id: barComponent
        HorizontalLoadingBar {
            width: 600
            height: 2
        }
    }

    SignalSpy {
        id: activeSpy
        signalName: "_activeChanged"
    }

    function bar(props) {
        const b = createTemporaryObject(barComponent, testCase, props ?? {});
        activeSpy.clear();
        activeSpy.target = b;
        return b;
    }

    function test_shortLoadNeverShowsTheSweep() {
        const b = bar();
        b.loading = true;
        compare(b._debounce.interval, 250);
        verify(b._debounce.running);
        // Turned off before the show delay ran out: the wait starts over with the hide delay.
        b.loading = false;
        compare(b._debounce.interval, 100);
        verify(b._debounce.running);
        tryCompare(b._debounce, "running", false);
        compare(activeSpy.count, 0);
        verify(!b._block.visible);
        verify(!b._sweep.running);
    }

    function test_longLoadShowsAfterTheDelayAndHidesAfterTheLinger() {
        const b = bar();
        b.loading = true;
        compare(b._debounce.interval, 250);
        verify(!b._block.visible);
        tryCompare(b, "_active", true);
        verify(b._block.visible);
        verify(b._sweep.running);
        b.loading = false;
        compare(b._debounce.interval, 100);
        // Still sweeping until the linger has passed.
        verify(b._block.visible);
        tryCompare(b, "_active", false);
        verify(!b._block.visible);
        verify(!b._sweep.running);
        compare(activeSpy.count, 2);
    }

    function test_aFlickerWhileSweepingKeepsItRunning() {
        const b = bar();
        b.loading = true;
        tryCompare(b, "_active", true);
        b.loading = false;
        b.loading = true;
        compare(b._debounce.interval, 250);
        tryCompare(b._debounce, "running", false);
        verify(b._active);
        compare(activeSpy.count, 1);
    }

    function test_onePassTravelsTheWidthAtOnePixelPerMillisecond_data() {
        return [
            { tag: "600 px", width: 600, duration: 650 },
            { tag: "150 px", width: 150, duration: 200 },
            { tag: "0 px", width: 0, duration: 50 },
        ];
    }

    function test_onePassTravelsTheWidthAtOnePixelPerMillisecond(data) {
        const b = bar({ width: data.width });
        compare(b._sweep.from, -50);
        compare(b._sweep.to, data.width);
        compare(b._sweep.duration, data.duration);
    }

    function test_durationFollowsResizes() {
        const b = bar();
        compare(b._sweep.duration, 650);
        b.width = 300;
        compare(b._sweep.duration, 350);
    }

    function test_withoutDividerAndLoadNothingIsShown() {
        const b = bar({ dividerVisible: false });
        for (let i = 0; i < b.children.length; ++i)
            verify(!b.children[i].visible, "child " + i);
    }
}
