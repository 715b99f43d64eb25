import QtQuick
import QtTest
import Orvanta

// The dictation waveform: the sampled history behind the bars, the bar heights from it, the
// clearing on every change of state, and the waiting wave. Sampling ticks are the component's own
// timer fired by the test; the wave's phase is set by the test with its animation paused.
TestCase {
    id: testCase

    name: "AudioWaveform"
    when: windowShown
    visible: true
    width: 200
    height: 100

    Component {
        id: waveComponent
        AudioWaveform {}
    }

    function bars(wave) {
        const found = [];
        for (let i = 0; i < wave.children.length; ++i)
            if (wave.children[i] instanceof Rectangle)
                found.push(wave.children[i]);
        return found.sort((a, b) => a.index - b.index);
    }

    function ticks(wave, count) {
        for (let i = 0; i < count; ++i)
            wave.sampler.triggered();
    }

    function heights(wave) {
        return bars(wave).map(b => Math.round(b.height * 100) / 100);
    }

    function test_defaultsAndLayout() {
        const wave = createTemporaryObject(waveComponent, testCase);
        compare(wave.barCount, 9);
        compare(wave.levels, [0, 0, 0, 0, 0, 0, 0, 0, 0]);
        tryCompare(wave, "width", 60);
        compare(wave.height, 18);
        compare(wave.sampler.interval, 50);
        verify(wave.sampler.running);
        verify(!wave.waveAnimation.running);
        for (const bar of bars(wave)) {
            compare(bar.width, 4);
            compare(bar.radius, 2);
            compare(bar.height, 3);
            fuzzyCompare(bar.y + bar.height / 2, 9, 0.5, "centred");
            verify(Qt.colorEqual(bar.color, Theme.accent));
            compare(bar.opacity, 1);
        }
    }

    function test_constantLevel_data() {
        return [
            { tag: "1", level: 1, height: 18, value: 1 },
            { tag: "1.7 is clamped to 1", level: 1.7, height: 18, value: 1 },
            { tag: "a negative level is clamped to 0", level: -0.4, height: 3, value: 0 },
            { tag: "0.25 is lifted", level: 0.25, height: 3 + 15 * Math.pow(0.25, 0.7), value: 0.25 },
        ];
    }

    function test_constantLevel(data) {
        const wave = createTemporaryObject(waveComponent, testCase, { level: data.level });
        ticks(wave, 8);
        compare(wave.levels[0], 0, "eight ticks leave the oldest bar at silence");
        ticks(wave, 1);
        for (const value of wave.levels)
            fuzzyCompare(value, data.value, 1e-9);
        for (const bar of bars(wave))
            tryVerify(() => Math.abs(bar.height - data.height) < 0.01, 1000, "bar " + bar.index + " reaches " + data.height);
    }

    function test_newestEntersAtTheRight() {
        const wave = createTemporaryObject(waveComponent, testCase, { barCount: 3 });
        wave.level = 0.2;
        ticks(wave, 1);
        wave.level = 0.6;
        ticks(wave, 1);
        compare(wave.levels.map(v => Math.round(v * 10) / 10), [0, 0.2, 0.6]);
        wave.level = 1;
        ticks(wave, 1);
        compare(wave.levels.map(v => Math.round(v * 10) / 10), [0.2, 0.6, 1]);
    }

    function test_jumpBetweenTicksIsNotSeen() {
        const wave = createTemporaryObject(waveComponent, testCase);
        wave.level = 1;
        wave.level = 0;
        ticks(wave, 1);
        compare(wave.levels, [0, 0, 0, 0, 0, 0, 0, 0, 0]);
    }

    function test_barCountChangeClearsAndNarrows() {
        const wave = createTemporaryObject(waveComponent, testCase, { level: 1 });
        ticks(wave, 9);
        wave.barCount = 5;
        compare(wave.levels, [0, 0, 0, 0, 0]);
        compare(bars(wave).length, 5);
        compare(heights(wave), [3, 3, 3, 3, 3]);
        tryCompare(wave, "width", 32);
        ticks(wave, 1);
        compare(wave.levels, [0, 0, 0, 0, 1], "it fills again from the right");
    }

    function test_inactiveStopsAndClears_data() {
        return [{ tag: "live", ready: true }, { tag: "waiting", ready: false }];
    }

    function test_inactiveStopsAndClears(data) {
        const wave = createTemporaryObject(waveComponent, testCase, { level: 0.8, ready: data.ready });
        verify(wave.sampler.running === data.ready);
        verify(wave.waveAnimation.running === !data.ready);
        wave.levels = [1, 1, 1, 1, 1, 1, 1, 1, 1];
        wave.active = false;
        verify(!wave.sampler.running);
        verify(!wave.waveAnimation.running);
        compare(wave.levels, [0, 0, 0, 0, 0, 0, 0, 0, 0]);
        const phase = wave.armingPhase;
        wait(60);
        compare(wave.armingPhase, phase, "the wave stands still");
        compare(wave.levels, [0, 0, 0, 0, 0, 0, 0, 0, 0]);
    }

    function test_readyClearsTheHistory() {
        const wave = createTemporaryObject(waveComponent, testCase, { level: 1, ready: false });
        wave.levels = [1, 1, 1, 1, 1, 1, 1, 1, 1];
        wave.ready = true;
        compare(wave.levels, [0, 0, 0, 0, 0, 0, 0, 0, 0], "the first level starts from the floor");
        verify(wave.sampler.running);
        verify(!wave.waveAnimation.running);
    }

    function crest(wave) {
        const h = bars(wave).map(b => b.height);
        return h.indexOf(Math.max(...h));
    }

    function test_waitingWave() {
        const wave = createTemporaryObject(waveComponent, testCase, { ready: false });
        const animation = wave.waveAnimation;
        verify(animation.running);
        verify(!wave.sampler.running);
        compare(animation.from, 0);
        fuzzyCompare(animation.to, 2 * Math.PI, 1e-9);
        compare(animation.duration, 900);
        verify(animation.loops < 0, "repeats without end");
        compare(animation.easing.type, Easing.Linear);
        animation.pause();

        wave.armingPhase = Math.PI / 2;
        compare(crest(wave), 0, "the leftmost bar peaks at phase π/2");
        fuzzyCompare(bars(wave)[0].height, 7, 1e-9);
        // A quarter of the 900 ms cycle later.
        wave.armingPhase = Math.PI / 2 + 2 * Math.PI * 225 / animation.duration;
        compare(crest(wave), 3, "the crest moved about three bars to the right");
        for (const bar of bars(wave))
            verify(bar.height >= 3 - 1e-9 && bar.height <= 7 + 1e-9);
        for (const bar of bars(wave)) {
            tryVerify(() => Qt.colorEqual(bar.color, Theme.textMuted), 1000);
            tryCompare(bar, "opacity", 0.5, 1000);
        }
    }
}
