import QtQuick
import QtQuick.Layouts
import QtTest
import Orvanta

// Section headers, shortcut and text badges and the dividers: their sizes by the rules of each
// component, what they take from a launcher window's appearance, texts from data shown as plain
// text (tool tips too), and a sheet of them in the light and the dark theme (artefacts/qml/badges_light.png,
// badges_dark.png).
TestCase {
    id: testCase

    name: "Badges"
    when: windowShown
    visible: true
    width: 420
    height: 320

    Component {
        id: shortcutComponent
        ShortcutBadge {}
    }
    Component {
        id: textBadgeComponent
        TextBadge { text: "" }
    }
    Component {
        id: headerComponent
        SectionHeader { width: 200; text: "" }
    }
    Component {
        id: labelComponent
        // A label as the badges draw theirs, to measure against.
        Text {
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize - 0.25
            font.weight: Font.Medium
        }
    }
    Component {
        id: launcherWindowComponent
        LauncherWindowBase {
            width: 300
            height: 200
            appearance: LauncherAppearance { sectionHeaderHeight: 44 }
        }
    }
    Component {
        id: customDividerComponent
        Rectangle {
            property bool vertical: false
            objectName: "customDivider"
            color: "red"
        }
    }

    function labelWidth(text) {
        const label = createTemporaryObject(labelComponent, testCase, { text: text });
        return label.implicitWidth;
    }

    function badge(props) {
        const b = createTemporaryObject(shortcutComponent, testCase, props);
        verify(b);
        return b;
    }

    function test_shortcutBadgeWidths_data() {
        const ctrl = labelWidth("Ctrl");
        const esc = labelWidth("Esc");
        const one = labelWidth("1");
        return [
            { tag: "icon", tokens: [{ icon: BuiltinIcon.MagnifyingGlass }], width: 21 },
            { tag: "first icon, number 0", tokens: [{ icon: 0 }], width: 21 },
            { tag: "one character", tokens: [{ text: "1" }], width: Math.max(20, one + 10) },
            { tag: "Ctrl", tokens: [{ text: "Ctrl" }], width: ctrl + 12 },
            { tag: "Esc may be narrower than a keycap", tokens: [{ text: "Esc" }], width: esc + 12 },
            { tag: "icon wins over text", tokens: [{ icon: 0, text: "Ctrl" }], width: 21 },
            { tag: "empty token", tokens: [{}], width: 20 },
            { tag: "two tokens, 4 apart", tokens: [{ text: "Ctrl" }, { text: "1" }], width: ctrl + 12 + 4 + Math.max(20, one + 10) },
            { tag: "keycap size 18: icon", tokens: [{ icon: 0 }], keycapSize: 18, width: 21, height: 18 },
            { tag: "keycap size 18: one character", tokens: [{ text: "1" }], keycapSize: 18, width: Math.max(18, one + 10), height: 18 },
            { tag: "bare labels, 3 apart", tokens: [{ text: "Ctrl" }, { icon: 0 }], keycaps: false, width: ctrl + 3 + 11 },
            { tag: "null", tokens: null, width: 0, height: 0 },
            { tag: "undefined", tokens: undefined, width: 0, height: 0 },
            { tag: "empty", tokens: [], width: 0, height: 0 },
        ];
    }

    function test_shortcutBadgeWidths(data) {
        const props = { tokens: data.tokens };
        if (data.keycapSize !== undefined)
            props.keycapSize = data.keycapSize;
        if (data.keycaps !== undefined)
            props.keycaps = data.keycaps;
        const b = badge(props);
        fuzzyCompare(b.implicitWidth, data.width, 0.01);
        compare(b.implicitHeight, data.height !== undefined ? data.height : 20);
        compare(b.width, b.implicitWidth);
    }

    function test_keyboardTokensMakeABadge() {
        const b = badge({ tokens: Keyboard.tokens(Qt.Key_K, Qt.ControlModifier) });
        verify(b.implicitWidth > 0);
        compare(b.implicitHeight, 20);
    }

    function test_textBadge() {
        const b = createTemporaryObject(textBadgeComponent, testCase, { text: "kg" });
        fuzzyCompare(b.implicitWidth, labelWidth("kg") + 12, 0.01);
        compare(b.implicitHeight, 20);
        compare(b.width, b.implicitWidth);
        // Narrowed, the text is elided inside the pill, 6 pixels clear on each side.
        const narrowed = createTemporaryObject(textBadgeComponent, testCase, { text: "a rather long alias" });
        narrowed.width = 40;
        const label = narrowed.children[1];
        compare(label.width, 28);
        verify(label.truncated);
    }

    function test_sectionHeaderTakesItsHeightFromTheLauncherWindow() {
        const plain = createTemporaryObject(headerComponent, testCase, { text: "Results" });
        compare(plain.height, 30);
        const window = createTemporaryObject(launcherWindowComponent, testCase);
        const inLauncher = createTemporaryObject(headerComponent, window.contentItem, { text: "Results" });
        compare(inLauncher.height, 44);
        // It follows the header into another window.
        inLauncher.parent = testCase;
        compare(inLauncher.height, 30);
        const empty = createTemporaryObject(headerComponent, testCase, { text: "" });
        compare(empty.height, 30);
        const longTitle = createTemporaryObject(headerComponent, testCase, { text: "A section title far too long for the header" });
        verify(longTitle.children[0].truncated);
    }

    function test_dividers() {
        const fixture = createTemporaryObject(dividerLayout, testCase);
        compare(fixture.horizontal.height, 1);
        compare(fixture.horizontal.width, 200);
        compare(fixture.vertical.width, 1);
        compare(fixture.vertical.height, 100);
        compare(fixture.horizontal.color, Config.withAlpha(Theme.divider, Config.windowOpacity));

        // Outside a launcher window the built-in divider in fallbackColor; vertical reaches it.
        const content = fixture.content;
        const loaded = content.children[0].item;
        verify(loaded instanceof VelmDivider);
        compare(loaded.color, content.fallbackColor);
        content.fallbackColor = Theme.divider;
        compare(loaded.color, Theme.divider);
        content.vertical = true;
        compare(loaded.vertical, true);
        compare(content.implicitWidth, 1);
    }

    function test_contentDividerUsesTheAppearancesDivider() {
        const window = createTemporaryObject(launcherWindowComponent, testCase);
        window.appearance.dividerComponent = customDividerComponent;
        const content = createTemporaryObject(contentDividerComponent, window.contentItem, { vertical: true });
        compare(content.children[0].item.objectName, "customDivider");
        compare(content.children[0].item.vertical, true);
    }

    Component {
        id: contentDividerComponent
        ContentDivider {}
    }

    Component {
        id: dividerLayout
        Item {
            property alias horizontal: horizontal
            property alias vertical: vertical
            property alias content: content
            width: 200
            height: 100
            ColumnLayout {
                width: 200
                spacing: 0
                VelmDivider { id: horizontal; Layout.fillWidth: true }
                ContentDivider { id: content; Layout.fillWidth: true }
            }
            RowLayout {
                height: 100
                VelmDivider { id: vertical; vertical: true; Layout.fillHeight: true }
            }
        }
    }

    // Titles come from browser tabs, clipboard entries and files: markup in them is shown as
    // written and fetches nothing.
    Component {
        id: dataTexts
        Column {
            property string markup
            SectionHeader { width: 300; text: parent.markup }
            TextBadge { text: parent.markup }
            ShortcutBadge { tokens: [{ text: parent.markup }] }
            Item {
                width: 40
                height: 20
                property alias tip: tip
                VelmToolTip { id: tip; text: parent.parent.markup }
            }
        }
    }
    Component {
        id: richControl
        Text { textFormat: Text.AutoText }
    }

    function test_markupInDataIsPlainText() {
        const markup = `<img src="${http.baseUrl()}/x.png">`;
        const texts = createTemporaryObject(dataTexts, testCase, { markup: markup });
        const plainWidth = labelWidth(markup);
        verify(plainWidth > 100);
        const badgeLabel = texts.children[1].children[1];
        fuzzyCompare(badgeLabel.implicitWidth, plainWidth, 0.01);
        verify(texts.children[0].children[0].implicitWidth > 100);
        const tip = texts.children[3].tip;
        tip.visible = true;
        tryVerify(() => tip.opened);
        verify(tip.contentItem.implicitWidth > 100);
        pixels.frame(texts);
        wait(300);
        compare(http.requestCount(), 0);
        // The same text read as markup does fetch: the server would have seen it.
        createTemporaryObject(richControl, testCase, { text: markup });
        tryVerify(() => http.requestCount() > 0);
    }

    Component {
        id: sheetComponent
        Rectangle {
            width: 400
            height: 300
            color: Theme.background
            Column {
                x: 10
                y: 0
                width: 380
                spacing: 8
                SectionHeader { width: parent.width; text: "Section header" }
                Row {
                    spacing: 10
                    ShortcutBadge { tokens: Keyboard.tokens(Qt.Key_K, Qt.ControlModifier | Qt.ShiftModifier) }
                    ShortcutBadge { tokens: [{ text: "Esc" }] }
                    ShortcutBadge { tokens: [{ icon: BuiltinIcon.MagnifyingGlass }, { text: "1" }] }
                    ShortcutBadge { tokens: [{ text: "Ctrl" }, { text: "0" }]; keycapSize: 18 }
                    ShortcutBadge { tokens: [{ text: "Alt" }, { text: "X" }]; keycaps: false }
                }
                Row {
                    spacing: 10
                    TextBadge { text: "alias" }
                    TextBadge { text: "kg" }
                    TextBadge { text: "a narrowed caption"; width: 70 }
                }
                VelmDivider { width: parent.width }
                Row {
                    height: 60
                    spacing: 20
                    VelmDivider { vertical: true; height: 60 }
                    ContentDivider { vertical: true; height: 60 }
                }
                ContentDivider { width: parent.width }
            }
        }
    }

    function test_sheet() {
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const sheet = createTemporaryObject(sheetComponent, testCase);
            pixels.frame(sheet);
            verify(pixels.grab(sheet, "badges_" + theme));
        }
        verify(pixels.setTheme("orvanta-dark"));
    }
}
