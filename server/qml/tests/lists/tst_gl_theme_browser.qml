import QtQuick
import QtTest
import Orvanta
import OrvantaTest

// The theme browser on the real launcher: both sections with each row's own palette, a light
// theme previewed on the whole sheet as the selection reaches it, and Escape restoring the
// configured dark theme. Writes artefacts/qml/theme_browser_light_preview.png.
TestCase {
    id: testCase

    name: "ThemeBrowserDrawn"
    when: windowShown
    visible: true
    width: 640
    height: 560

    Component {
        id: browserSheet
        Rectangle {
            property alias view: view
            property var model: null
            width: 600
            height: 520
            color: Theme.background
            ThemeListView {
                id: view
                anchors.fill: parent
                cmdModel: parent.model
            }
        }
    }

    function rowOf(model, list, title) {
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i);
            if (row && !row.isSection && row.title === title)
                return i;
        }
        return -1;
    }

    function test_lightPreviewAndRestore() {
        verify(configFixture.writeUserConfig(
            '{"theme": {"light": {"name": "orvanta-dark"}, "dark": {"name": "orvanta-dark"}}}'));
        verify(themeBrowser.addThemeFiles(), "the theme folder lies in the test profile");
        verify(pixels.setTheme("orvanta-dark"));
        const darkBackground = Theme.background;

        const model = themeBrowser.open();
        const sheet = createTemporaryObject(browserSheet, testCase, { model: model });
        const list = sheet.view.listView;
        list.forceLayout();
        compare(list.itemAtIndex(0).sectionName, "Current Theme");
        compare(list.itemAtIndex(1).title, "Orvanta Inkwell");
        compare(list.itemAtIndex(2).sectionName, "Available Themes");
        // The first row, the configured theme, is selected: nothing changes yet.
        tryCompare(model, "selectedIndex", 1);
        verify(Theme.isDark);

        const paper = rowOf(model, list, "Paper Light");
        verify(paper > 2);
        compare(list.itemAtIndex(paper).paletteColor0, Qt.color("#c0392b"));
        const harbour = rowOf(model, list, "Harbour Night");
        compare(list.itemAtIndex(harbour).paletteColor1, Qt.color("#61afef"));

        sheet.view.currentIndex = paper;
        tryCompare(model, "selectedIndex", paper);
        compare(themeBrowser.currentThemeId(), "paper");
        verify(!Theme.isDark);
        compare(Theme.background, Qt.color("#fbf8f1"));
        compare(sheet.color, Qt.color("#fbf8f1"));
        // The dark row keeps its own palette under the light preview.
        compare(list.itemAtIndex(harbour).paletteColor1, Qt.color("#61afef"));

        pixels.frame(sheet);
        verify(pixels.grab(sheet, "theme_browser_light_preview"));
        const corner = pixels.pixel("theme_browser_light_preview", 590, 510);
        fuzzyCompare(corner.r, Qt.color("#fbf8f1").r, 0.02);

        themeBrowser.escape();
        compare(themeBrowser.currentThemeId(), "orvanta-dark");
        compare(Theme.background, darkBackground);
    }
}
