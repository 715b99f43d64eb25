import QtQuick
import QtTest
import Orvanta

// The settings window as the settings controller opens it: a real settings object over the
// test profile with its own engine and window. The header of built-in and provider pages, the
// provider toggle, page instances, the close keys and what a reopened window starts with; the
// sidebar's browsing, searching and history buttons, driven by keys into the window. Pictures
// go to artefacts/qml/settings_*.png in the light and the dark theme.
TestCase {
    id: testCase

    name: "SettingsWindow"
    when: windowShown

    function initTestCase() {
        verify(settingsFixture.prepare() !== null);
    }

    function cleanup() {
        recorderFixture.removeService();
        if (settingsFixture.opened) {
            const closes = settingsFixture.closes;
            settingsFixture.opened.close();
            tryCompare(settingsFixture, "closes", closes + 1);
        }
        verify(pixels.setTheme("orvanta-dark"));
    }

    function openWindow() {
        const w = settingsFixture.open();
        tryVerify(() => w.visible && w.active);
        tryVerify(() => find(w, "extSearchField").activeFocus);
        return w;
    }

    function find(w, name) {
        const item = findChild(w.contentItem, name);
        verify(item !== null, name);
        return item;
    }

    function settingsOf() {
        return settingsFixture.opened;
    }

    function sidebarModel() {
        return settingsOf().sidebarModel;
    }

    function kinds() {
        const model = sidebarModel();
        const list = [];
        for (let i = 0; i < model.rowCount(); ++i)
            list.push(model.kindAt(i));
        return list;
    }

    function typeText(text) {
        for (const c of text)
            keyClick(c);
    }

    function savePicture(w, name) {
        for (const theme of ["orvanta-light", "orvanta-dark"]) {
            verify(pixels.setTheme(theme));
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, name + "_" + theme.split("-")[1]));
        }
    }

    // --- the window ------------------------------------------------------------------------

    function test_newWindowShowsGeneral() {
        const w = openWindow();
        compare(w.title, "Orvanta Settings");
        compare(w.width, 980);
        compare(w.height, 680);
        compare(w.minimumWidth, 980);
        compare(w.maximumWidth, 980);
        compare(w.minimumHeight, 600);
        compare(settingsOf().currentPage, "general");
        compare(find(w, "headerTitle").text, "General");
        verify(find(w, "headerAccessoryLoader").visible);
        verify(!find(w, "headerIcon").visible);
        verify(!find(w, "provenanceIcon").visible);
        const holder = find(w, "headerToggleHolder");
        verify(!holder.visible);
        compare(holder.width, 0);
        // The history buttons sit at the left of the header, left of the title.
        verify(find(w, "headerAccessoryLoader").x < find(w, "headerTitle").x);
    }

    // A manager that ignores the size hints gives the window 640 x 460: General's labels wrap in
    // the room they have, none is cut short (artefacts/qml/settings_640x460_dark.png).
    function test_labelsWrapInANarrowWindow() {
        const w = openWindow();
        w.width = 640;
        w.height = 460;
        tryCompare(w.contentItem, "width", 640);
        tryCompare(w.contentItem, "height", 460);
        let labels = [];
        tryVerify(() => {
            labels = findLabels(w.contentItem, []);
            return labels.some(label => label.text.startsWith("Close on focus"));
        });
        for (const label of labels) {
            if (!label.visible || label.width <= 0)
                continue;
            verify(!label.truncated, "\"" + label.text + "\" is cut");
            verify(label.mapToItem(w.contentItem, label.width, 0).x <= 640, "\"" + label.text + "\" ends inside");
        }
        savePicture(w, "settings_640x460");
    }

    function findLabels(item, found) {
        // A settings row's label; the sidebar's entries are one line each.
        if (item.objectName === "rowLabel" && item.parent && item.parent.objectName === "rowTexts")
            found.push(item);
        for (const child of item.children)
            findLabels(child, found);
        return found;
    }

    function test_importedProviderHeader() {
        const w = openWindow();
        settingsOf().currentPage = "@noteworthy/quick-notes";
        const title = find(w, "headerTitle");
        tryCompare(title, "text", "Quick Notes");
        const icon = find(w, "headerIcon");
        verify(icon.visible);
        tryCompare(icon, "width", 22);
        compare(icon.height, 22);
        const provenance = find(w, "provenanceIcon");
        verify(provenance.visible);
        compare(provenance.width, 16);
        pixels.frame(w.contentItem);
        // Drawn in the danger colour of the theme.
        verify(pixels.grab(provenance, "settings_provenance_probe"));
        let tinted = false;
        for (let x = 0; x < 16 && !tinted; ++x)
            for (let y = 0; y < 16 && !tinted; ++y) {
                const p = pixels.pixel("settings_provenance_probe", x, y);
                tinted = p.a > 0.9 && Math.abs(p.r - Theme.toastDanger.r) < 0.05
                         && Math.abs(p.g - Theme.toastDanger.g) < 0.05 && Math.abs(p.b - Theme.toastDanger.b) < 0.05;
            }
        verify(tinted, "no pixel in Theme.toastDanger");
        const tip = findChild(provenance, "provenanceToolTip");
        verify(!tip.visible);
        mouseMove(provenance, 8, 8);
        tryVerify(() => tip.visible);
        compare(tip.text, "Imported from Raycast");
        const toggle = find(w, "headerToggle");
        verify(toggle.visible);
        verify(toggle.checked);
        savePicture(w, "settings_provider_header");
        mouseMove(find(w, "sidebar"), 100, 300);
        tryVerify(() => !tip.visible);
    }

    function test_builtinProviderHasNoProvenance() {
        const w = openWindow();
        settingsOf().currentPage = "notebook";
        tryCompare(find(w, "headerTitle"), "text", "Notebook");
        compare(settingsOf().extensionModel.selectedProvenance, "Built-in");
        verify(!find(w, "provenanceIcon").visible);
        verify(find(w, "headerToggle").visible);
    }

    function test_toggleFollowsTheModel() {
        const w = openWindow();
        settingsOf().currentPage = "notebook";
        const model = settingsOf().extensionModel;
        const toggle = find(w, "headerToggle");
        tryVerify(() => toggle.visible);
        tryCompare(toggle, "width", 34);
        pixels.frame(w.contentItem);
        verify(model.selectedEnabled);
        verify(toggle.checked);
        const spy = createTemporaryObject(spyComponent, testCase, { target: model, signalName: "selectedChanged" });

        mouseClick(toggle);
        verify(spy.count > 0);
        verify(!model.selectedEnabled);
        verify(!toggle.checked);
        // The model changed from elsewhere: the switch follows it.
        model.setEnabled(model.selectedRow, true);
        verify(toggle.checked);
    }

    function test_commandRowHasNoToggle() {
        const w = openWindow();
        settingsOf().currentPage = "notebook";
        const model = settingsOf().extensionModel;
        tryVerify(() => model.selectedIsProvider);
        const holder = find(w, "headerToggleHolder");
        verify(holder.visible);
        const providerRow = model.selectedRow;
        model.select(providerRow + 1);
        verify(!model.selectedIsProvider);
        verify(!holder.visible);
        compare(holder.width, 0);
        compare(holder.height, 0);
    }

    function test_longTitleIsElided() {
        const w = openWindow();
        settingsOf().currentPage = "long-named";
        const title = find(w, "headerTitle");
        tryVerify(() => title.text.startsWith("A provider whose name"));
        pixels.frame(w.contentItem);
        compare(title.width, w.width / 2);
        verify(title.truncated);
    }

    function test_pageInstances() {
        const w = openWindow();
        const loader = find(w, "pageLoader");
        settingsOf().currentPage = "notebook";
        const first = loader.item;
        verify(first !== null);
        settingsOf().currentSubpage = "providers";
        compare(loader.item, first);
        settingsOf().currentPage = "long-named";
        verify(loader.item !== first);
        settingsOf().currentPage = "about";
        verify(findChild(loader.item, "versionLine") !== null);
        // The tagline under the name, a sentence of the build (artefacts/qml/settings_about_*.png).
        compare(findChild(loader.item, "headline").text, settingsOf().headline);
        savePicture(w, "settings_about");
    }

    // Each built-in page, also when a provider's page or another built-in one was shown before
    // it, is its own component under the title its sidebar row shows.
    function test_builtinPages() {
        const pages = [
            { key: "general", title: "General", type: "GeneralSettingsPage" },
            { key: "appearance", title: "Appearance", type: "AppearanceSettingsPage" },
            { key: "keybindings", title: "Keybindings", type: "ShortcutsSettingsPage" },
            { key: "advanced", title: "Advanced", type: "AdvancedSettingsPage" },
            { key: "about", title: "About", type: "AboutSettingsPage" }
        ];
        const w = openWindow();
        const loader = find(w, "pageLoader");
        const model = sidebarModel();
        for (const page of pages) {
            const other = page.key === "general" ? "about" : "general";
            for (const before of ["notebook", other]) {
                settingsOf().currentPage = before;
                settingsOf().currentPage = page.key;
                const where = before + " then " + page.key;
                compare(find(w, "headerTitle").text, page.title, where);
                compare(model.data(model.index(model.indexOfKey(page.key), 0), Qt.UserRole + 3), page.title, where);
                verify(String(loader.item).startsWith(page.type), where + ": " + String(loader.item));
            }
        }
    }

    function test_closeKeys_data() {
        return [
            { tag: "Escape on the empty search", key: Qt.Key_Escape, modifiers: Qt.NoModifier },
            { tag: "Ctrl+W", key: Qt.Key_W, modifiers: Qt.ControlModifier },
            { tag: "Ctrl+F4", key: Qt.Key_F4, modifiers: Qt.ControlModifier },
        ];
    }

    function test_closeKeys(data) {
        openWindow();
        settingsOf().currentPage = "advanced";
        verify(settingsOf().canGoBack);
        const closes = settingsFixture.closes;
        keyClick(data.key, data.modifiers);
        tryCompare(settingsFixture, "closes", closes + 1);
        compare(settingsFixture.opened, null);

        const w = openWindow();
        compare(settingsOf().currentPage, "general");
        verify(!settingsOf().canGoBack);
        compare(find(w, "headerTitle").text, "General");
        compare(find(w, "backChevron").opacity, 0.35);
    }

    // --- the keyboard on the pages ---------------------------------------------------------

    // Whether `name1` and `name2`, two pictures of one item, differ anywhere.
    function picturesDiffer(name1, name2) {
        const width = pixels.width(name1);
        for (let y = 0; pixels.pixel(name1, 0, y).valid; ++y) {
            for (let x = 0; x < width; ++x) {
                const a = pixels.pixel(name1, x, y);
                const b = pixels.pixel(name2, x, y);
                if (Math.abs(a.r - b.r) + Math.abs(a.g - b.g) + Math.abs(a.b - b.b) + Math.abs(a.a - b.a) > 0.1)
                    return true;
            }
        }
        return false;
    }

    function inPage(w, item) {
        const loader = find(w, "pageLoader");
        for (let p = item; p; p = p.parent) {
            if (p === loader)
                return true;
        }
        return false;
    }

    // From the sidebar's search, Tab runs through every control of the page and comes back: each
    // one it stops at is in sight below the header strip and looks different focused, and
    // Escape on the last one closes the window.
    function test_everyPageFromTheKeyboard_data() {
        return [
            { tag: "general", page: "general", controls: 6 },
            { tag: "appearance", page: "appearance", controls: 8 },
            { tag: "keybindings", page: "keybindings", controls: 19 },
            { tag: "advanced", page: "advanced", controls: 10 },
            { tag: "about", page: "about", controls: 3 },
            { tag: "a provider", page: "notebook", controls: 0 },
        ];
    }

    function test_everyPageFromTheKeyboard(data) {
        // The launcher's hot key row shows where global shortcuts work.
        recorderFixture.installService();
        const w = openWindow();
        settingsOf().currentPage = data.page;
        const field = find(w, "extSearchField");
        pixels.frame(w.contentItem);
        const header = find(w, "contentHeader");
        const stops = [];
        for (let i = 0; i < 100; ++i) {
            keyClick(Qt.Key_Tab);
            const item = w.activeFocusItem;
            if (item === field)
                break;
            verify(item !== null && item !== w.contentItem, "Tab " + (i + 1) + " left the keyboard with nobody");
            stops.push(item);
            if (!inPage(w, item))
                continue;
            // Scrolled into sight on the next turn.
            tryVerify(() => {
                const top = item.mapToItem(w.contentItem, 0, 0).y;
                return top >= header.height && top + item.height <= w.height;
            }, 2000, "Tab " + (i + 1) + " in sight: " + item);
            const holder = item.parent;
            pixels.frame(w.contentItem);
            verify(pixels.grab(holder, "settings_focus_on"));
            field.forceActiveFocus();
            pixels.frame(w.contentItem);
            verify(pixels.grab(holder, "settings_focus_off"));
            verify(picturesDiffer("settings_focus_on", "settings_focus_off"), "Tab " + (i + 1) + " shows no focus: " + item);
            item.forceActiveFocus();
        }
        verify(w.activeFocusItem === field, "Tab comes back to the search");
        const inThePage = stops.filter(item => inPage(w, item));
        if (data.controls > 0)
            compare(inThePage.length, data.controls, stops.map(String).join(", "));
        else
            verify(inThePage.length > 0);

        // Escape on a control of the page (once more where a field's editing takes the first).
        inThePage[inThePage.length - 1].forceActiveFocus();
        const closes = settingsFixture.closes;
        keyClick(Qt.Key_Escape);
        if (settingsFixture.closes === closes)
            keyClick(Qt.Key_Escape);
        tryCompare(settingsFixture, "closes", closes + 1);
    }

    // A window that is left with no focused item, as when it maps before its field took the
    // keyboard or a pop-up closed, gives it to the search, where Escape closes it.
    function test_aKeyboardWithNobodyGoesToTheSearch() {
        const w = openWindow();
        // An item that takes the keyboard and goes away with it.
        const holder = focusHolder.createObject(w.contentItem);
        holder.forceActiveFocus();
        verify(holder.activeFocus);
        holder.destroy();
        tryVerify(() => find(w, "extSearchField").activeFocus, 2000);
        const closes = settingsFixture.closes;
        keyClick(Qt.Key_Escape);
        tryCompare(settingsFixture, "closes", closes + 1);
    }

    // --- the sidebar -----------------------------------------------------------------------

    function test_fullList() {
        openWindow();
        const list = kinds();
        compare(list.slice(0, 6), ["core", "core", "core", "core", "core", "divider"]);
        const model = sidebarModel();
        compare([0, 1, 2, 3, 4].map(i => model.keyAt(i)), ["general", "appearance", "keybindings", "advanced", "about"]);
        // Built-in groups, then a second divider before the extension providers.
        const second = list.lastIndexOf("divider");
        verify(second > 6);
        verify(list.slice(6, second).every(k => k === "group"));
        verify(list.slice(second + 1).every(k => k === "ext"));
        compare(model.keyAt(second + 1), "@noteworthy/quick-notes");
    }

    function test_browsingWithArrows() {
        const w = openWindow();
        const model = sidebarModel();
        keyClick(Qt.Key_Up);
        compare(settingsOf().currentPage, "general");
        verify(!settingsOf().canGoBack);
        settingsOf().currentPage = "about";
        keyClick(Qt.Key_Down);
        // The divider is skipped.
        compare(settingsOf().currentPage, model.keyAt(6));
        compare(model.kindAt(5), "divider");
        const last = model.keyAt(model.rowCount() - 1);
        settingsOf().currentPage = last;
        keyClick(Qt.Key_Down);
        compare(settingsOf().currentPage, last);
        // The selected row follows the page, from wherever it was opened.
        const navList = find(w, "navList");
        const row = findChild(navList, "navRow_" + last);
        verify(row !== null && row.selected);
    }

    function test_searchingMovesAHighlightUntilReturn() {
        const w = openWindow();
        const sidebar = find(w, "sidebar");
        const field = find(w, "extSearchField");
        const model = sidebarModel();
        typeText("journal");
        compare(field.text, "journal");
        compare(sidebar._selectedKey, model.keyAt(model.firstSelectableRow()));
        compare(settingsOf().currentPage, "general");
        savePicture(w, "settings_sidebar_search");

        keyClick(Qt.Key_Down);
        const second = model.keyAt(model.stepRow(model.firstSelectableRow(), 1));
        compare(sidebar._selectedKey, second);
        compare(settingsOf().currentPage, "general");
        compare(model.kindAt(model.indexOfKey(second)), "command");

        keyClick(Qt.Key_Return);
        compare(field.text, "");
        compare(sidebar._selectedKey, "");
        // A command opens its provider's page, which takes the jump to the command.
        compare(settingsOf().currentPage, "notebook");
        compare(settingsOf().pendingCommandId, "");
        compare(find(w, "pageLoader").item._focusedCommandId, second);
        // The provider's row comes to the top of the list.
        const navList = find(w, "navList");
        const index = model.indexOfKey("notebook");
        tryVerify(() => {
            const item = navList.itemAtIndex(index);
            return item !== null && Math.abs(item.y - navList.contentY) <= navList.topMargin;
        });
        verify(navList.contentY > 0);
    }

    function test_toolResultSelectsTheTool() {
        const w = openWindow();
        const model = sidebarModel();
        typeText("summarize");
        let toolRow = -1;
        for (let i = 0; i < model.rowCount(); ++i)
            if (model.kindAt(i) === "tool")
                toolRow = i;
        verify(toolRow >= 0);
        const key = model.keyAt(toolRow);
        const page = model.pageAt(toolRow);
        while (find(w, "sidebar")._selectedKey !== key)
            keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Enter, Qt.KeypadModifier);
        compare(settingsOf().currentPage, page);
        // The provider's page takes the jump and highlights the tool.
        compare(settingsOf().pendingToolKey, "");
        compare(find(w, "pageLoader").item._focusedToolKey, key);
    }

    function test_noMatch() {
        const w = openWindow();
        const sidebar = find(w, "sidebar");
        typeText("zqxv");
        compare(sidebarModel().rowCount(), 0);
        compare(sidebar._selectedKey, "");
        for (const key of [Qt.Key_Up, Qt.Key_Down, Qt.Key_Return])
            keyClick(key);
        keyClick(Qt.Key_Enter, Qt.KeypadModifier);
        compare(settingsOf().currentPage, "general");
        compare(find(w, "extSearchField").text, "zqxv");
        verify(!settingsOf().canGoBack);
    }

    function test_escapeWithTextOnlyClears() {
        const w = openWindow();
        settingsOf().currentPage = "advanced";
        typeText("app");
        keyClick(Qt.Key_Escape);
        compare(find(w, "extSearchField").text, "");
        verify(settingsFixture.opened !== null);
        verify(w.visible);
        compare(settingsOf().currentPage, "advanced");
        compare(find(w, "sidebar")._selectedKey, "");
    }

    function test_historyButtons() {
        const w = openWindow();
        const back = find(w, "backButton");
        compare(find(w, "backChevron").opacity, 0.35);
        compare(find(w, "forwardChevron").opacity, 0.35);
        mouseMove(back, 10, 10);
        mouseClick(back);
        compare(settingsOf().currentPage, "general");
        verify(!find(w, "backHighlight").visible);
        compare(find(w, "navSeparator").opacity, 1);

        settingsOf().currentPage = "about";
        compare(find(w, "backChevron").opacity, 1);
        mouseMove(back, 12, 12);
        tryVerify(() => find(w, "backHighlight").visible);
        compare(find(w, "navSeparator").opacity, 0);
        mouseClick(back);
        compare(settingsOf().currentPage, "general");
        compare(find(w, "forwardChevron").opacity, 1);
        mouseClick(find(w, "forwardButton"));
        compare(settingsOf().currentPage, "about");
    }

    function test_pictures() {
        const w = openWindow();
        settingsOf().currentPage = "advanced";
        savePicture(w, "settings_advanced");
        settingsOf().currentPage = "about";
        savePicture(w, "settings_about");
    }

    // Scrolled content passes under the header strip: the strip's title stays on the plain
    // background, with nothing of the page showing through it.
    function test_scrolledContentStaysBelowTheHeader() {
        const w = openWindow();
        settingsOf().currentPage = "appearance";
        let page = null;
        tryVerify(() => (page = find(w, "pageLoader").item) !== null && page.contentHeight > page.height,
                  5000, "a page taller than the window");
        // The font row's field lies at the strip's height, at its right end.
        page.contentY = 120;
        const header = find(w, "contentHeader");
        const origin = header.mapToItem(w.contentItem, 0, 0);
        // From past the title to the strip's right end: nothing but the strip's own colour.
        const left = Math.round(origin.x + 300);
        const right = Math.round(origin.x + header.width - w.titlebarRightInset - 8);
        for (const theme of ["orvanta-light", "orvanta-dark"]) {
            verify(pixels.setTheme(theme));
            pixels.frame(w.contentItem);
            const name = "settings_scrolled_" + theme.split("-")[1];
            verify(pixels.grab(w.contentItem, name));
            let stray = 0;
            for (let y = origin.y + 2; y < origin.y + header.height - 2; y += 3) {
                for (let x = left; x < right; x += 3) {
                    const c = pixels.pixel(name, x, y);
                    if (Math.abs(c.r - Theme.background.r) > 0.02 || Math.abs(c.g - Theme.background.g) > 0.02
                            || Math.abs(c.b - Theme.background.b) > 0.02)
                        ++stray;
                }
            }
            compare(stray, 0, "pixels of the page showing through the header in " + theme);
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: focusHolder
        Item {
            activeFocusOnTab: true
        }
    }
}
