import QtQuick
import QtTest
import Orvanta

// What SourceBlendRect puts on screen, read back from the OpenGL scene graph. Each case draws
// into a 40 × 40 holder grabbed with a transparent background, so alpha shows as written.
TestCase {
    id: testCase

    name: "SourceBlendRectPixels"
    when: windowShown
    visible: true
    width: 400
    height: 200

    Component {
        id: holderComponent

        Item {
            property alias under: under
            property alias rect: rect
            width: 40
            height: 40

            Rectangle {
                id: under
                anchors.fill: parent
                color: "transparent"
            }
            SourceBlendRect {
                id: rect
                anchors.fill: parent
            }
        }
    }

    function holder(underColor, props) {
        const h = createTemporaryObject(holderComponent, testCase);
        verify(h);
        h.under.color = underColor;
        for (const key in props)
            h.rect[key] = props[key];
        return h;
    }

    // Channels in 0..255 with a tolerance of one step for the float-to-byte rounding.
    function expectPixel(name, x, y, r, g, b, a, what) {
        const c = pixels.pixel(name, x, y);
        const got = [Math.round(c.r * 255), Math.round(c.g * 255), Math.round(c.b * 255), Math.round(c.a * 255)];
        const want = [r, g, b, a];
        for (let i = 0; i < 4; ++i) {
            if (Math.abs(got[i] - want[i]) > 1)
                fail(`${what} at (${x}, ${y}) of ${name}: got rgba(${got}), want rgba(${want})`);
        }
    }

    function grabbed(h, name) {
        verify(pixels.grab(h, name), "grab " + name);
        compare(pixels.width(name), 40);
    }

    function test_fillOverOpaqueBackground() {
        const h = holder("transparent", { color: "#00ff00", radius: 10, backgroundColor: "#0000ff" });
        grabbed(h, "source_blend_fill_opaque_background");
        for (const [x, y] of [[0, 0], [39, 0], [0, 39], [39, 39]])
            expectPixel("source_blend_fill_opaque_background", x, y, 0, 0, 255, 255, "corner");
        expectPixel("source_blend_fill_opaque_background", 20, 20, 0, 255, 0, 255, "centre");
        expectPixel("source_blend_fill_opaque_background", 20, 0, 0, 255, 0, 255, "edge middle");
    }

    function test_translucentBackgroundReplacesWhatLiesBeneath() {
        const h = holder("#ff0000", { color: "#00ff00", radius: 10, backgroundColor: Qt.rgba(0, 0, 1, 0.5) });
        grabbed(h, "source_blend_translucent_background");
        // Source blending: the corner holds the background with its own alpha, no red mixed in.
        expectPixel("source_blend_translucent_background", 0, 0, 0, 0, 255, 128, "corner");
        expectPixel("source_blend_translucent_background", 39, 39, 0, 0, 255, 128, "corner");
        expectPixel("source_blend_translucent_background", 20, 20, 0, 255, 0, 255, "centre");
    }

    function test_fillWithoutBackgroundBlendsOver() {
        const h = holder("#ff0000", { color: Qt.rgba(0, 1, 0, 0.5), radius: 10 });
        grabbed(h, "source_blend_fill_blends");
        expectPixel("source_blend_fill_blends", 0, 0, 255, 0, 0, 255, "corner keeps what was there");
        expectPixel("source_blend_fill_blends", 20, 20, 128, 128, 0, 255, "centre blends half over red");
    }

    function test_innerBorder() {
        const h = holder("transparent", { color: "#00ff00", radius: 0, borderColor: "#0000ff", borderWidth: 3 });
        grabbed(h, "source_blend_border");
        expectPixel("source_blend_border", 20, 1, 0, 0, 255, 255, "border");
        expectPixel("source_blend_border", 38, 20, 0, 0, 255, 255, "border");
        expectPixel("source_blend_border", 20, 20, 0, 255, 0, 255, "inside");
    }

    function test_cornerMask_data() {
        return [
            { tag: "transparent background changes nothing", background: "transparent",
              corner: [255, 0, 0, 255] },
            { tag: "opaque background paints the corners only", background: "#0000ff",
              corner: [0, 0, 255, 255] },
        ];
    }

    function test_cornerMask(data) {
        const h = holder("#ff0000", { color: "#00ff00", radius: 10, cornerMask: true,
                                      backgroundColor: data.background });
        const name = "source_blend_corner_mask_" + (data.background === "transparent" ? "transparent" : "opaque");
        grabbed(h, name);
        expectPixel(name, 0, 0, ...data.corner, "corner");
        expectPixel(name, 39, 39, ...data.corner, "corner");
        expectPixel(name, 20, 20, 255, 0, 0, 255, "inside untouched");
        expectPixel(name, 20, 0, 255, 0, 0, 255, "edge middle untouched");
    }

    function test_overlay_data() {
        return [
            { tag: "both alphas 0 draw nothing", border: "transparent", outer: "transparent",
              ring: [255, 0, 0, 255], outerRing: [255, 0, 0, 255] },
            { tag: "border and outer ring", border: "#0000ff", outer: "#00ff00",
              ring: [0, 0, 255, 255], outerRing: [0, 255, 0, 255] },
        ];
    }

    function test_overlay(data) {
        const h = holder("#ff0000", { color: "#ffffff", overlay: true, backgroundColor: "#ffffff",
                                      borderColor: data.border, borderWidth: 3,
                                      outerBorderColor: data.outer, outerBorderWidth: 3 });
        const name = "source_blend_overlay_" + (data.border === "transparent" ? "invisible" : "rings");
        grabbed(h, name);
        expectPixel(name, 20, 1, ...data.outerRing, "outer ring");
        expectPixel(name, 20, 4, ...data.ring, "inner ring");
        // The fill and the background take no part in overlay mode.
        expectPixel(name, 20, 20, 255, 0, 0, 255, "inside");
    }

    function test_secondaryBand_data() {
        return [
            { tag: "transparent band is not drawn", secondary: "transparent", height: 10, band: [0, 255, 0, 255] },
            { tag: "zero height is not drawn", secondary: "#0000ff", height: 0, band: [0, 255, 0, 255] },
            { tag: "blue band fills the bottom rows", secondary: "#0000ff", height: 10, band: [0, 0, 255, 255] },
        ];
    }

    function test_secondaryBand(data) {
        const h = holder("transparent", { color: "#00ff00", secondaryColor: data.secondary,
                                          secondaryHeight: data.height });
        const name = "source_blend_band_" + data.tag.split(" ")[0] + "_" + data.height;
        grabbed(h, name);
        expectPixel(name, 20, 39, ...data.band, "bottom row");
        expectPixel(name, 20, 30, ...data.band, "tenth row from the bottom");
        expectPixel(name, 20, 29, 0, 255, 0, 255, "above the band");
    }
}
