import QtQuick
import QtTest
import Orvanta

// A window surface drawn the way the windows draw theirs: the theme's background with the
// configured opacity as its alpha, over a white backdrop.
TestCase {
    id: testCase

    name: "Config"
    when: windowShown
    visible: true
    width: 240
    height: 120

    Rectangle {
        id: backdrop

        width: 240
        height: 120
        color: "white"

        Rectangle {
            id: surface

            readonly property real windowOpacity: Config.windowOpacity

            anchors.fill: parent
            anchors.margins: 20
            color: Config.withAlpha(Theme.background, Config.windowOpacity)
            radius: Config.borderRounding
            border.width: Config.borderWidth
            border.color: Theme.mainWindowBorder
        }
    }

    function cleanup() {
        verify(configFixture.writeUserConfig("{}"));
    }

    // The surface's middle pixel: the background blended over white at `alpha`.
    function compareBlend(image, alpha) {
        const pixel = image.pixel(backdrop.width / 2, backdrop.height / 2);
        const background = Theme.background;
        fuzzyCompare(pixel.r, background.r * alpha + (1 - alpha), 0.02);
        fuzzyCompare(pixel.g, background.g * alpha + (1 - alpha), 0.02);
        fuzzyCompare(pixel.b, background.b * alpha + (1 - alpha), 0.02);
    }

    function test_surfaceFollowsTheConfiguredOpacity() {
        // The defaults on a system with acrylic: the "blur" material at 0.9.
        compare(Config.windowMaterial, "blur");
        fuzzyCompare(surface.windowOpacity, 0.9, 1e-6);
        fuzzyCompare(surface.color.a, 0.9, 0.005);
        fuzzyCompare(surface.color.r, Theme.background.r, 0.005);
        compare(surface.radius, 8);
        let image = grabImage(backdrop);
        image.save(configFixture.artefactPath("config-default.png"));
        compareBlend(image, 0.9);

        verify(configFixture.writeUserConfig('{"launcher_window": {"opacity": 0.5}}'));
        fuzzyCompare(surface.windowOpacity, 0.5, 1e-6);
        fuzzyCompare(surface.color.a, 0.5, 0.005);
        fuzzyCompare(surface.color.g, Theme.background.g, 0.005);
        image = grabImage(backdrop);
        image.save(configFixture.artefactPath("config-opacity-0.5.png"));
        compareBlend(image, 0.5);

        verify(configFixture.writeUserConfig('{"launcher_window": {"material": "none"}}'));
        compare(Config.windowMaterial, "none");
        compare(Config.blurEnabled, false);
        compare(surface.windowOpacity, 1);
        compare(surface.color.a, 1);
    }

    function test_withAlphaReplacesTheColoursAlpha() {
        const color = Config.withAlpha(Qt.rgba(0.2, 0.4, 0.6, 0.5), 0.25);
        fuzzyCompare(color.a, 0.25, 0.005);
        fuzzyCompare(color.r, 0.2, 0.005);
        fuzzyCompare(color.b, 0.6, 0.005);
    }
}
