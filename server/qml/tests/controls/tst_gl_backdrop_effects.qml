import QtQuick
import QtTest
import Orvanta

// The frosted backdrop and the scroll fade on the OpenGL scene graph: plain and frosted looks,
// what is captured and at which size, and the fade mask's stops. The frosted panel over
// scrolled text is drawn to artefacts/qml/backdrop_frosted.png.
TestCase {
    id: testCase

    name: "BackdropEffects"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: sceneComponent

        Item {
            id: scene

            property alias text: text
            property alias surface: surface

            width: 320
            height: 200

            Rectangle {
                id: text

                width: 320
                height: 200
                color: "white"

                Column {
                    y: -20
                    Repeater {
                        model: 12
                        Text {
                            required property int index
                            text: "Scrolled line " + index + " of a long conversation"
                            color: index % 2 ? "#1a5fb4" : "#c01c28"
                            font.pixelSize: 16
                        }
                    }
                }
            }

            BackdropSurface {
                id: surface

                width: 320
                height: 44
                sourceItem: null
                color: "#2040a0"
            }
        }
    }

    Component {
        id: fadeComponent

        Item {
            width: 60
            height: 40

            Rectangle {
                anchors.fill: parent
                color: "red"
                layer.enabled: true
                layer.effect: ScrollFade {
                    topFade: 20
                }
            }
        }
    }

    Component {
        id: bareFadeComponent

        ScrollFade {
            width: 10
            height: 40
        }
    }

    function cleanup() {
        verify(configFixture.writeUserConfig("{}"));
    }

    function scene(props) {
        const s = createTemporaryObject(sceneComponent, testCase);
        verify(s);
        if (props)
            for (const key in props)
                s.surface[key] = props[key];
        return s;
    }

    function test_plainLooks_data() {
        return [
            { tag: "blur off with a source", blur: false, withSource: true },
            { tag: "blur on without a source", blur: true, withSource: false },
        ];
    }

    function test_plainLooks(data) {
        if (!data.blur)
            verify(configFixture.writeUserConfig('{"launcher_window": {"material": "none"}}'));
        compare(Config.blurEnabled, data.blur);
        const s = scene();
        if (data.withSource)
            s.surface.sourceItem = s.text;
        verify(!s.surface.frosted);
        verify(!s.surface.blur.visible);
        compare(s.surface.capture.sourceItem, null);
        compare(s.surface.tint.color.a, 1);
        verify(pixels.grab(s.surface, "backdrop_plain_probe"));
        const p = pixels.pixel("backdrop_plain_probe", 160, 22);
        compare(p.a, 1);
        fuzzyCompare(p.r, 0x20 / 255, 0.02);
        fuzzyCompare(p.b, 0xa0 / 255, 0.02);
    }

    function test_halfAlphaColourDrawsOpaqueWhenPlain() {
        const s = scene({ color: Qt.rgba(0, 0.5, 0, 0.5) });
        verify(!s.surface.frosted);
        compare(s.surface.tint.color.a, 1);
        verify(pixels.grab(s.surface, "backdrop_half_alpha_probe"));
        compare(pixels.pixel("backdrop_half_alpha_probe", 10, 10).a, 1);
    }

    function test_frostedCapture() {
        const s = scene();
        s.surface.sourceItem = s.text;
        verify(s.surface.frosted);
        verify(s.surface.blur.visible);
        compare(s.surface.capture.sourceItem, s.text);
        compare(s.surface.capture.textureSize, Qt.size(80, 11));
        fuzzyCompare(s.surface.tint.color.a, 0.94, 0.005);

        // A quarter of each side, rounded up, at least one pixel.
        s.surface.width = 10;
        s.surface.height = 3;
        compare(s.surface.capture.textureSize, Qt.size(3, 1));
        s.surface.sourceRect = Qt.rect(0, 0, 0, 0);
        compare(s.surface.capture.textureSize, Qt.size(1, 1));

        // Hidden, nothing is captured; shown again, capturing resumes.
        s.surface.visible = false;
        compare(s.surface.capture.sourceItem, null);
        s.surface.visible = true;
        compare(s.surface.capture.sourceItem, s.text);

        // Blur off in the configuration switches it plain at once.
        verify(configFixture.writeUserConfig('{"launcher_window": {"material": "none"}}'));
        verify(!s.surface.frosted);
        compare(s.surface.capture.sourceItem, null);
    }

    function test_frostedPicture() {
        const s = scene();
        s.surface.sourceItem = s.text;
        s.surface.y = 0;
        s.surface.color = Theme.background;
        wait(50);
        verify(pixels.grab(s, "backdrop_frosted"));
        // The blurred text shows faintly through the tint: not the tint's own colour alone.
        const plain = Theme.background;
        const p = pixels.pixel("backdrop_frosted", 160, 22);
        compare(p.a, 1);
        verify(Math.abs(p.r - plain.r) + Math.abs(p.g - plain.g) + Math.abs(p.b - plain.b) > 0.005,
               "the picture beneath shows through");
    }

    function stops(effect) {
        const g = effect.mask.gradient.stops;
        return [0, 1, 2, 3].map(i => ({ position: g[i].position, color: g[i].color }));
    }

    function test_fadeStops_data() {
        return [
            { tag: "no fades", top: 0, bottom: 0, height: 40, positions: [0, 0, 1, 1], ends: [1, 1] },
            { tag: "top 10", top: 10, bottom: 0, height: 40, positions: [0, 0.25, 1, 1], ends: [0, 1] },
            { tag: "top 30 caps at half", top: 30, bottom: 0, height: 40, positions: [0, 0.5, 1, 1], ends: [0, 1] },
            { tag: "bottom 30 caps at half", top: 0, bottom: 30, height: 40, positions: [0, 0, 0.5, 1], ends: [1, 0] },
            { tag: "both 12 on 120", top: 12, bottom: 12, height: 120, positions: [0, 0.1, 0.9, 1], ends: [0, 0] },
        ];
    }

    function test_fadeStops(data) {
        const effect = createTemporaryObject(bareFadeComponent, testCase,
                                             { topFade: data.top, bottomFade: data.bottom, height: data.height });
        verify(effect);
        const s = stops(effect);
        for (let i = 0; i < 4; ++i)
            fuzzyCompare(s[i].position, data.positions[i], 1e-9);
        compare(s[0].color.a, data.ends[0]);
        compare(s[1].color, Qt.color("white"));
        compare(s[2].color, Qt.color("white"));
        compare(s[3].color.a, data.ends[1]);
        compare(effect.mask.width, 1);
        compare(effect.mask.height, data.height);
        verify(!effect.mask.visible);
        verify(effect.mask.layer.enabled);
    }

    function test_zeroHeightUsesOnePixelMask() {
        const effect = createTemporaryObject(bareFadeComponent, testCase, { height: 0, topFade: 5 });
        verify(effect);
        compare(effect.mask.height, 1);
        // The ramp cannot pass half of the one pixel.
        compare(stops(effect)[1].position, 0.5);
    }

    function test_fadeDrawsTransparentEdges() {
        const item = createTemporaryObject(fadeComponent, testCase);
        verify(item);
        wait(50);
        verify(pixels.grab(item, "scroll_fade_probe"));
        verify(pixels.pixel("scroll_fade_probe", 30, 1).a < 0.5, "the top edge fades out");
        compare(pixels.pixel("scroll_fade_probe", 30, 32).a, 1);
    }
}
