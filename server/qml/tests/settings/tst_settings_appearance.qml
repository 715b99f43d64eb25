import QtQuick
import QtQuick.Window
import QtTest
import Orvanta

// The Appearance page over the real settings object of the test profile, on the simulated
// Windows build (Windows 11 22H2 by default; the ".windows10" run simulates Windows 10): which
// rows each card shows and which draw a divider, what typing into a number field stores, the
// opacity shown without a stored value, the material, the text rendering switch and the theme
// of the current colour scheme.
TestCase {
    id: testCase

    name: "SettingsAppearance"
    when: windowShown
    width: 980
    height: 680

    Component {
        id: pageComponent
        AppearanceSettingsPage {}
    }

    readonly property Item stage: Window.contentItem
    readonly property bool acrylic: Platform.supports("windowMaterial")

    function initTestCase() {
        verify(settingsFixture.prepare() !== null);
    }

    function cleanup() {
        configFixture.setColorScheme("");
        verify(configFixture.writeUserConfig("{}"));
    }

    function makePage(width) {
        const page = createTemporaryObject(pageComponent, stage, { width: width ?? 739, height: 636 });
        pixels.frame(page);
        return page;
    }

    function rowsOf(group) {
        const rows = [];
        for (let i = 0; i < group.children.length; ++i) {
            const walk = item => {
                if (item._hPadding !== undefined && item.label !== undefined) {
                    rows.push(item);
                    return;
                }
                for (let j = 0; j < item.children.length; ++j)
                    walk(item.children[j]);
            };
            walk(group.children[i]);
        }
        return rows;
    }

    function visibleLabels(page, groupName) {
        return rowsOf(findChild(page, groupName)).filter(r => r.visible).map(r => r.label);
    }

    function rowWithLabel(page, label) {
        for (const group of ["themeGroup", "windowGroup"])
            for (const row of rowsOf(findChild(page, group)))
                if (row.label === label)
                    return row;
        return null;
    }

    // Types `text` into a number field and ends the edit with Return or Tab.
    function enter(page, name, text, key) {
        const input = findChild(page, name);
        verify(input, name);
        input.editor.forceActiveFocus();
        input.editor.selectAll();
        if (text === "")
            keyClick(Qt.Key_Delete);
        for (const c of text)
            keyClick(c);
        keyClick(key ?? Qt.Key_Return);
        return input;
    }

    function test_rowsOnThisWindowsBuild() {
        const page = makePage();
        compare(page.contentY, -44);
        compare(visibleLabels(page, "themeGroup"), ["Theme", "Font", "Font size"]);
        if (acrylic)
            compare(visibleLabels(page, "windowGroup"),
                    ["Window material", "Window opacity", "Compact mode", "Floating status bar", "Native font rendering"]);
        else
            compare(visibleLabels(page, "windowGroup"),
                    ["Window opacity", "Compact mode", "Floating status bar", "Corner rounding", "Native font rendering"]);
        if (!acrylic) {
            const rounding = rowWithLabel(page, "Corner rounding");
            verify(rounding.enabled);
            compare(rounding.opacity, 1);
        }
        // The last shown row of each card has no divider; the others have one.
        for (const group of ["themeGroup", "windowGroup"]) {
            const shown = rowsOf(findChild(page, group)).filter(r => r.visible);
            for (let i = 0; i < shown.length; ++i)
                compare(shown[i].showSeparator, i < shown.length - 1, group + " " + shown[i].label);
        }
    }

    function test_numberFields_data() {
        const rows = [
            { tag: "font size", name: "fontSizeInput", key: "font.normal.size", text: "10.75", stored: 10.75, shown: "10.75" },
            { tag: "a comma", name: "fontSizeInput", key: "font.normal.size", text: "10,5", stored: undefined },
            { tag: "letters", name: "fontSizeInput", key: "font.normal.size", text: "abc", stored: undefined },
            { tag: "opacity by Tab", name: "windowOpacityInput", key: "launcher_window.opacity", text: "0.5",
              stored: 0.5, shown: "0.5", leave: Qt.Key_Tab },
            { tag: "opacity cleared", name: "windowOpacityInput", key: "launcher_window.opacity", text: "",
              stored: undefined, leave: Qt.Key_Tab },
        ];
        if (!Platform.supports("windowMaterial"))
            rows.push({ tag: "rounding not an integer", name: "roundingInput", key: "launcher_window.rounding",
                        text: "12.5", stored: undefined },
                      { tag: "rounding", name: "roundingInput", key: "launcher_window.rounding",
                        text: "12", stored: 12, shown: "12" });
        return rows;
    }

    function test_numberFields(data) {
        const page = makePage();
        const input = enter(page, data.name, data.text, data.leave);
        compare(settingsFixture.storedValue(data.key), data.stored);
        if (data.shown !== undefined)
            compare(input.text, data.shown);
    }

    function test_opacityWithoutAStoredValue() {
        const page = makePage();
        const input = findChild(page, "windowOpacityInput");
        compare(input.text, acrylic ? "0.9" : "1");
        if (!acrylic)
            return;
        const material = findChild(page, "windowMaterialDropdown");
        material.activated({ id: "none", displayName: "None" });
        compare(settingsFixture.storedValue("launcher_window.material"), "none");
        compare(input.text, "1");
    }

    function test_blurredIsStoredEvenFromAuto() {
        if (!acrylic)
            skip("no window material before Windows 11 22H2");
        verify(configFixture.writeUserConfig(JSON.stringify({ launcher_window: { material: "auto" } })));
        const page = makePage();
        const material = findChild(page, "windowMaterialDropdown");
        compare(material.currentItem.displayName, "Blurred");
        material.activated({ id: "blur", displayName: "Blurred" });
        compare(settingsFixture.storedValue("launcher_window.material"), "blur");
    }

    function test_nativeTextRendering_data() {
        return [
            { tag: "absent", config: {}, checked: false },
            { tag: "qt", config: { font: { rendering: "qt" } }, checked: false },
            { tag: "native", config: { font: { rendering: "native" } }, checked: true },
        ];
    }

    function test_nativeTextRendering(data) {
        verify(configFixture.writeUserConfig(JSON.stringify(data.config)));
        const page = makePage();
        const toggle = findChild(page, "nativeTextRenderingToggle");
        compare(toggle.checked, data.checked);
        toggle.toggled(!data.checked);
        compare(settingsFixture.storedValue("font.rendering"), data.checked ? "qt" : "native");
        compare(toggle.checked, !data.checked);
    }

    function test_switchesWriteTheirKey_data() {
        return [
            { tag: "compact", name: "compactModeToggle", key: "launcher_window.compact_mode.enabled" },
            { tag: "floating", name: "floatingStatusBarToggle", key: "launcher_window.floating_status_bar" },
        ];
    }

    function test_switchesWriteTheirKey(data) {
        const page = makePage();
        const toggle = findChild(page, data.name);
        const before = toggle.checked;
        mouseClick(toggle);
        compare(settingsFixture.storedValue(data.key), !before);
        compare(toggle.checked, !before);
    }

    function test_aThemeUnderALightSchemeWritesOnlyTheLightEntry() {
        configFixture.setColorScheme("light");
        verify(configFixture.writeUserConfig(JSON.stringify({ theme: { dark: { name: "orvanta-dark" } } })));
        const page = makePage();
        const dropdown = findChild(page, "themeDropdown");
        dropdown.activated({ id: "orvanta-light", displayName: "Orvanta Light" });
        compare(settingsFixture.storedValue("theme.light.name"), "orvanta-light");
        compare(settingsFixture.storedValue("theme.dark.name"), "orvanta-dark");
        compare(dropdown.currentItem.id, "orvanta-light");
    }

    function test_contentColumn_data() {
        return [
            { tag: "narrow", width: 700, column: 668 },
            { tag: "wide", width: 900, column: 720 },
        ];
    }

    function test_contentColumn(data) {
        const page = makePage(data.width);
        const column = findChild(page, "contentColumn");
        compare(column.width, data.column);
        compare(column.x, (data.width - data.column) / 2);
    }
}
