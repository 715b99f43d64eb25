import QtQuick
import QtTest
import Orvanta

// ExtensionView, ExtensionGridView and the two search-bar accessories over real extension view
// hosts pushed on the real launcher and fed render payloads: the navigation calls per content,
// list rows, the empty view and its suppression, drags, paging, grid cells by colour and fit, and
// which accessory shows with what it opens. Writes artefacts/extension-view/*.png.
TestCase {
    id: testCase

    name: "ExtensionView"
    when: windowShown
    visible: true
    width: 760
    height: 480

    Component {
        id: pageComponent
        Rectangle {
            property alias view: view
            property ExtensionViewHost host: null
            width: 700
            height: 400
            color: Theme.background
            ExtensionView {
                id: view
                anchors.fill: parent
                host: parent.host
            }
        }
    }

    Component {
        id: barComponent
        Rectangle {
            property alias bar: bar
            width: 700
            height: 60
            color: Theme.background
            Item { id: noView }
            SearchBar {
                id: bar
                anchors.fill: parent
                commandView: noView
            }
        }
    }

    Component {
        id: linkComponent
        FormLinkAccessory {}
    }

    Component {
        id: dropdownComponent
        ExtensionDropdownAccessory {}
    }

    readonly property string sectionedList: JSON.stringify({
        "$t": "list",
        children: [
            { "$t": "list-section", title: "Fruit", children: [
                { "$t": "list-item", id: "a", title: "Apple", subtitle: "red", icon: "star", active: true,
                  accessories: [{ tag: { value: "new", color: { raw: "red" } } }, { text: "2 KB" }] },
                { "$t": "list-item", id: "b", title: "Banana", subtitle: "yellow", dragContent: { text: "banana" } }] },
            { "$t": "list-item", id: "c", title: "Cherry" }
        ]
    })

    function host() {
        return viewHosts.pushExtensionHost();
    }

    function page(h) {
        const p = createTemporaryObject(pageComponent, testCase, { host: h });
        verify(p);
        return p;
    }

    function cleanup() {
        launcherFixture.leaveToRoot();
        viewHosts.clearSent();
    }

    function listOf(p) {
        return findChild(p.view, "extensionList");
    }

    // What the search bar's moves reach, through the view, in the content shown: the rows, the
    // grid's cells, the document's lines or nothing.
    function test_navigationFollowsTheContent_data() {
        return [
            { tag: "loading", root: "", moves: [false, false, false, false, false, false, false, false] },
            { tag: "detail", root: '{"$t":"detail","markdown":"m"}',
              moves: [true, true, true, true, false, false, true, true] },
            { tag: "form", root: '{"$t":"form","children":[{"$t":"text-field","id":"a"}]}',
              moves: [false, false, false, false, false, false, false, false] },
            { tag: "list", root: '{"$t":"list","children":[{"$t":"list-item","title":"a"},{"$t":"list-item","title":"b"}]}',
              moves: [true, true, true, true, false, false, true, true] },
            { tag: "grid", root: '{"$t":"grid","children":[{"$t":"grid-item","id":"g","content":{"color":{"raw":"red"}}}]}',
              moves: [true, true, true, true, true, true, true, true] },
        ];
    }

    function test_navigationFollowsTheContent(data) {
        const h = host();
        if (data.root !== "")
            viewHosts.render(h, data.root);
        const p = page(h);
        p.view.restoreFocus();
        const moves = [KeyTarget.MoveUp, KeyTarget.MoveDown, KeyTarget.MoveSectionUp, KeyTarget.MoveSectionDown,
                       KeyTarget.MoveLeft, KeyTarget.MoveRight, KeyTarget.MovePageDown, KeyTarget.MoveLast];
        compare(moves.map(move => launcherFixture.runMove(p.view, move)), data.moves);
        compare(p.view.content === null, data.tag === "loading");
    }

    function test_listRowsShowHeadersAndActiveItems() {
        const h = host();
        viewHosts.render(h, sectionedList);
        const p = page(h);
        const list = listOf(p).listView;
        list.forceLayout();
        compare(list.itemAtIndex(0).isSection, true);
        compare(list.itemAtIndex(0).item.text, "Fruit");
        compare(list.itemAtIndex(1).isActive, true);
        compare(findChild(list.itemAtIndex(1).item, "activeDot").visible, true);
        compare(list.itemAtIndex(2).isActive, false);
        compare(list.itemAtIndex(3).title, "Cherry");
        tryCompare(list, "currentIndex", 1);
        pixels.frame(p);
        verify(pixels.grab(p, "sectioned_list", "extension-view"));
    }

    // A date shows how long before the list's clock it was, with the full time as its tool tip
    // unless the extension gave one, and moves on when the list reads its times again
    // (artefacts/extension-view/date_accessories*.png).
    function test_datesShowHowLongAgoWithTheFullTimeAsTheirToolTip() {
        const h = host();
        viewHosts.render(h, JSON.stringify({ "$t": "list", children: [
            { "$t": "list-item", id: "g", title: "Groceries", accessories: [{ date: "2026-03-01T09:00:00.000Z" }] },
            { "$t": "list-item", id: "s", title: "Standup", accessories: [{ tag: "work" },
                { date: { value: "2026-03-01T11:55:00Z", color: { raw: "green" } }, tooltip: "Edited by Ada" }] },
            { "$t": "list-item", id: "t", title: "Taxes", accessories: [{ date: "2025-02-01T12:00:00Z" }] }
        ] }));
        viewHosts.setListClock(h, "2026-03-01T12:00:00Z");
        const p = page(h);
        const list = listOf(p).listView;
        list.forceLayout();
        const accessories = row => {
            const found = [];
            const collect = it => {
                if (it.objectName === "accessory")
                    found.push(it);
                for (let i = 0; i < it.children.length; ++i)
                    collect(it.children[i]);
            };
            collect(list.itemAtIndex(row).item);
            return found;
        };
        const groceries = accessories(0);
        compare(groceries.length, 1);
        compare(findChild(groceries[0], "label").text, "3h");
        verify(groceries[0].tooltip.indexOf("2026") >= 0, groceries[0].tooltip);
        // A row's accessories after the first come with the next frames.
        tryVerify(() => accessories(1).length === 2);
        const standup = accessories(1);
        compare(standup.map(a => findChild(a, "label").text), ["work", "5m"]);
        compare(standup[1].tooltip, "Edited by Ada");
        verify(standup[1].accentColor !== "", "the date's colour");
        compare(findChild(accessories(2)[0], "label").text, "1y");

        pixels.frame(p);
        verify(pixels.grab(p, "date_accessories", "extension-view"));

        // The tool tip on hover.
        const area = findChild(groceries[0], "hoverArea");
        verify(area.hoverEnabled);
        mouseMove(groceries[0], 2, 2);
        HoverActivation.reset();
        mouseMove(groceries[0], 4, 4);
        const tip = findChild(area, "toolTip");
        tryVerify(() => tip.visible);
        tryCompare(tip, "opacity", 1);
        verify(pixels.grab(testCase.Window.window.contentItem, "date_accessories_tooltip", "extension-view"));

        // A minute on, the shown rows read their times again.
        viewHosts.setListClock(h, "2026-03-01T12:01:00Z");
        viewHosts.refreshListTimes(h);
        tryCompare(findChild(accessories(1)[1], "label"), "text", "6m");
        compare(findChild(accessories(0)[0], "label").text, "3h");
    }

    // An extension that answers a pick by showing a detail in place of its list: the list lets
    // its model go in the middle of a selection, and says nothing of it.
    function test_aListReplacedByADetailLeavesQuietly() {
        failOnWarning(/TypeError|of null/);
        const h = host();
        viewHosts.render(h, sectionedList);
        const p = page(h);
        const list = listOf(p).listView;
        tryCompare(list, "currentIndex", 1);
        viewHosts.render(h, '{"$t":"detail","markdown":"# Apple"}');
        tryVerify(() => findChild(p.view, "extensionDetail") !== null);
        viewHosts.render(h, sectionedList);
        tryVerify(() => listOf(p) !== null && listOf(p).listView.currentIndex === 1);
        viewHosts.render(h, '{"$t":"detail","markdown":"# Apple"}');
        tryVerify(() => findChild(p.view, "extensionDetail") !== null);
        pixels.frame(p);
    }

    function test_theEmptyViewFallsBackToTheLaunchersOwn() {
        const h = host();
        viewHosts.render(h, '{"$t":"list","children":[{"$t":"empty-view","title":"","description":"Nothing yet"}]}');
        const p = page(h);
        const empty = findChild(listOf(p), "emptyLoader");
        tryVerify(() => empty.item !== null);
        compare(empty.item.title, "No results");
        compare(empty.item.description, "Nothing yet");
        compare(empty.item.icon.toString(), Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground).toString());
        pixels.frame(p);
        verify(pixels.grab(p, "empty_view", "extension-view"));
    }

    function test_loadingHidesTheEmptyViewUntilTheUserTypes() {
        const h = host();
        viewHosts.render(h, '{"$t":"list","isLoading":true}');
        const p = page(h);
        const empty = findChild(listOf(p), "emptyLoader");
        compare(h.suppressEmptyView, true);
        compare(empty.active, false);
        launcherFixture.setSearchText("abc");
        compare(h.suppressEmptyView, false);
        tryCompare(empty, "active", true);
    }

    function test_draggingARowMakesItCurrentFirst() {
        drags.reset();
        const h = host();
        viewHosts.render(h, sectionedList);
        const p = page(h);
        const list = listOf(p).listView;
        list.forceLayout();
        tryCompare(list, "currentIndex", 1);
        const banana = list.itemAtIndex(2).item;
        verify(banana.draggable);
        // The drag starts from the row while the button is held.
        mousePress(banana, 20, 10);
        for (let step = 1; step <= 6; ++step)
            mouseMove(banana, 20 + step * 10, 10 + step * 3, -1, Qt.LeftButton);
        tryCompare(drags, "started", 1);
        mouseRelease(banana, 80, 28);
        compare(list.currentIndex, 2);
        compare(drags.lastSource, banana);
    }

    function test_moreIsAskedForOnlyWhileThereIsMore_data() {
        return [
            { tag: "more", hasMore: true, sent: ["more []"] },
            { tag: "no more", hasMore: false, sent: [] },
        ];
    }

    function test_moreIsAskedForOnlyWhileThereIsMore(data) {
        const h = host();
        viewHosts.render(h, JSON.stringify({ "$t": "list", paginationOnLoadMore: "more", paginationHasMore: data.hasMore,
                                             children: [{ "$t": "list-item", title: "a" }] }));
        const p = page(h);
        pixels.frame(p);
        if (data.hasMore) {
            tryCompare(viewHosts, "sent", data.sent);
        } else {
            wait(50);
            compare(viewHosts.sent, data.sent);
        }
    }

    function gridCells(grid) {
        const cells = [];
        const collect = item => {
            if (item.objectName === "extensionCell")
                cells.push(item);
            for (let i = 0; i < item.children.length; ++i)
                collect(item.children[i]);
        };
        collect(grid);
        return cells;
    }

    // The texts of the visible text items under `item`.
    function shownTexts(item) {
        const texts = [];
        const collect = it => {
            if (it.visible && it.text !== undefined && typeof it.text === "string" && it.text !== "")
                texts.push(it.text);
            for (let i = 0; i < it.children.length; ++i)
                collect(it.children[i]);
        };
        collect(item);
        return texts;
    }

    function test_gridCellsShowAColourOrAnImage() {
        const h = host();
        const image = pixels.writeTestImage(240, 120);
        const cell = (id, content) => ({ "$t": "grid-item", id: id, title: id, subtitle: "cell", content: content });
        viewHosts.render(h, JSON.stringify({
            "$t": "grid", columns: 4, children: [
                { "$t": "grid-section", title: "Swatches", subtitle: "3 colours", children: [
                    cell("red", { color: { raw: "#d03030" } }),
                    cell("blue", { color: { raw: "#3050d0" } }),
                    cell("green", { color: { raw: "green" } })] },
                { "$t": "grid-section", title: "Pictures", children: [cell("picture", { value: image })] },
            ]
        }));
        const p = page(h);
        const grid = findChild(p.view, "extensionGrid");
        compare(grid.columns, 4);
        tryVerify(() => gridCells(grid).length === 4);
        // A section's subtitle follows its title in the header, as in a list.
        tryVerify(() => shownTexts(grid).includes("Swatches \u00b7 3 colours"), 5000, shownTexts(grid).join(" | "));
        verify(shownTexts(grid).includes("Pictures"));
        for (const c of gridCells(grid)) {
            const isPicture = c.cellHost.cell.title === "picture";
            compare(findChild(c, "swatch").visible, !isPicture, c.cellHost.cell.title);
            compare(findChild(c, "image").visible, isPicture, c.cellHost.cell.title);
        }
        pixels.frame(p);
        verify(pixels.grab(p, "grid_swatches", "extension-view"));
    }

    Component {
        id: gridCellComponent
        GridCell {
            width: 80
            height: 80
            cellWidth: 80
            cellHeight: 80
        }
    }

    // A record with both shows the swatch alone; one with neither an empty image layer.
    function test_aColourWinsOverAnImage_data() {
        return [
            { tag: "both", cell: { color: "#d03030", icon: "qrc:/icons/star.svg" }, swatch: true, source: "" },
            { tag: "neither", cell: {}, swatch: false, source: "" },
        ];
    }

    function test_aColourWinsOverAnImage(data) {
        const g = createTemporaryObject(Qt.createComponent("qrc:/qt/qml/Orvanta/extensions/ExtensionGridView.qml"), testCase,
                                        { width: 400, height: 300 });
        const gridCell = createTemporaryObject(gridCellComponent, testCase, { cell: data.cell });
        const content = g.cellDelegate.createObject(gridCell);
        verify(content);
        compare(content.cellHost, gridCell);
        compare(findChild(content, "swatch").visible, data.swatch);
        compare(findChild(content, "image").visible, !data.swatch);
        compare(String(findChild(content, "image").source), data.source);
        content.destroy();
    }

    function test_theImageFollowsTheGridsFit_data() {
        return [
            { tag: "fill", fit: "fill", mode: VelmImage.PreserveAspectCrop },
            { tag: "stretch", fit: "stretch", mode: VelmImage.Stretch },
            { tag: "contain", fit: "contain", mode: VelmImage.PreserveAspectFit },
        ];
    }

    function test_theImageFollowsTheGridsFit(data) {
        const h = host();
        const image = pixels.writeTestImage(240, 120);
        viewHosts.render(h, JSON.stringify({ "$t": "grid", columns: 3, fit: data.fit, children: [
            { "$t": "grid-item", id: "p", title: data.tag, content: { value: image } }] }));
        const p = page(h);
        const grid = findChild(p.view, "extensionGrid");
        tryVerify(() => findChild(grid, "extensionCell") !== null);
        const cellImage = findChild(findChild(grid, "extensionCell"), "image");
        compare(cellImage.fillMode, data.mode);
        pixels.frame(p);
        verify(pixels.grab(p, "grid_fit_" + data.tag, "extension-view"));
    }

    function test_aGridWithoutModelHasTheDefaults() {
        const g = createTemporaryObject(Qt.createComponent("qrc:/qt/qml/Orvanta/extensions/ExtensionGridView.qml"), testCase,
                                        { width: 400, height: 300 });
        verify(g);
        compare(g.columns, 8);
        compare(g.aspectRatio, 1.0);
        compare(g.emptyTitle, "No results");
        compare(g.emptyIcon.toString(), Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground).toString());
    }

    function test_accessoriesOfAnotherKindOfViewShowNothing() {
        launcherFixture.pushView();
        const link = createTemporaryObject(linkComponent, testCase);
        const dropdown = createTemporaryObject(dropdownComponent, testCase);
        compare(link.host, null);
        compare(findChild(link, "label").text, "");
        mouseClick(findChild(link, "linkArea"));
        compare(viewHosts.openedTargets(), []);
        compare(dropdown.model, null);
        compare(dropdown.currentItem, null);
        compare(dropdown.placeholder, "");
        dropdown.activated({ id: "x" });
        compare(viewHosts.sent, []);
    }

    function test_theSearchBarShowsTheDropdownOverTheLink() {
        const h = host();
        const link = '{"$t":"link-accessory","text":"Docs","target":"https://docs.test/"}';
        viewHosts.render(h, '{"$t":"form","children":[' + link + ']}');
        viewHosts.render(h, '{"$t":"list","children":[{"$t":"dropdown","onChange":"kind","children":[]}]}');
        compare(String(Launcher.search.accessoryUrl), "qrc:/qt/qml/Orvanta/extensions/FormLinkAccessory.qml");
        const bar = createTemporaryObject(barComponent, testCase);
        const loader = findChild(bar.bar, "accessoryLoader");
        tryVerify(() => loader.item !== null);
        compare(findChild(loader.item, "label").text, "Docs");
        pixels.frame(bar);
        verify(pixels.grab(bar, "search_bar_link", "extension-view"));

        viewHosts.render(h, '{"$t":"list","children":[{"$t":"dropdown","onChange":"kind","placeholder":"Kind","children":['
                         + '{"$t":"dropdown-item","title":"All","value":"all"},{"$t":"dropdown-item","title":"Docs","value":"docs"}]}]}');
        compare(String(Launcher.search.accessoryUrl), "qrc:/qt/qml/Orvanta/extensions/ExtensionDropdownAccessory.qml");
        tryVerify(() => loader.item !== null && loader.item.host === h && loader.item.model !== null);
        compare(loader.item.currentItem.id, "all");
        pixels.frame(bar);
        verify(pixels.grab(bar, "search_bar_dropdown", "extension-view"));

        // Accepting the current item again reports it again.
        viewHosts.clearSent();
        loader.item.activated(h.dropdownCurrentItem);
        loader.item.activated(h.dropdownCurrentItem);
        compare(viewHosts.sent, ['kind ["all"]', 'kind ["all"]']);
    }

    // The search bar's dropdown of an extension that files its choices under one titled section:
    // the title heads them, as in a form's dropdown, and a choice is found by its keywords.
    // Picture: artefacts/extension-view/search_bar_dropdown_section.png.
    function test_theSearchBarDropdownShowsItsSectionAndFindsByKeywords() {
        const h = host();
        viewHosts.render(h, JSON.stringify({ "$t": "list", children: [{ "$t": "dropdown", onChange: "lang", children: [
            { "$t": "dropdown-section", title: "Languages", children: [
                { "$t": "dropdown-item", title: "English", value: "en" },
                { "$t": "dropdown-item", title: "German", value: "de", keywords: ["deutsch"] }] }] }] }));
        const bar = createTemporaryObject(barComponent, testCase);
        const loader = findChild(bar.bar, "accessoryLoader");
        tryVerify(() => loader.item !== null && loader.item.host === h && loader.item.model !== null);
        const dropdown = loader.item;
        dropdown.open();
        tryVerify(() => dropdown.popup.opened && dropdown.popup._filterField.activeFocus);
        const rows = dropdown.popup._list;
        tryVerify(() => rows.count === 3 && rows.itemAtIndex(0) !== null);
        compare(rows.itemAtIndex(0).isSection, true);
        compare(rows.itemAtIndex(0).title, "Languages");
        compare(dropdown.popup._highlightedIndex, 1);
        pixels.frame(testCase.Window.window.contentItem);
        verify(pixels.grab(testCase.Window.window.contentItem, "search_bar_dropdown_section", "extension-view"));

        keyClick("d");
        keyClick("e");
        keyClick("u");
        keyClick("t");
        keyClick("s");
        keyClick("c");
        keyClick("h");
        tryVerify(() => rows.count === 2 && dropdown.model.itemDataAt(1).id === "de");
        viewHosts.clearSent();
        keyClick(Qt.Key_Return);
        tryVerify(() => !dropdown.popup.visible);
        compare(viewHosts.sent, ['lang ["de"]']);
    }

    // An extension's texts of a megabyte in a list, its detail's metadata, the search bar's link
    // and dropdown: each is cut to a line's worth before it reaches its text item, and drawn
    // elided in its own place, so the title, the values and the bar keep their room. Pictures:
    // artefacts/extension-view/huge_list_metadata.png, huge_search_link.png and huge_dropdown.png.
    function test_hugeTextsKeepToTheirPlaces() {
        // As long as one text may be, room left for the few characters put before it.
        const huge = "q".repeat((1 << 20) - 8);
        const labels = [];
        for (let i = 0; i < 10; ++i)
            labels.push({ "$t": "metadata-label", title: i + huge, text: huge });
        labels.push({ "$t": "tag-list", title: huge, children: [{ text: huge }, { text: "short" }] });
        const h = host();
        viewHosts.render(h, JSON.stringify({
            "$t": "list", isShowingDetail: true,
            children: [{ "$t": "list-item", id: "a", title: "Title " + huge, subtitle: huge,
                         accessories: [{ text: huge }, { tag: { value: huge } }],
                         children: [{ "$t": "list-item-detail", children: [{ "$t": "metadata", children: labels }] }] },
                       { "$t": "list-item", id: "b", title: "Next" }]
        }));
        const p = page(h);
        const list = listOf(p).listView;
        tryVerify(() => list.currentIndex === 0);
        let pane = null;
        tryVerify(() => (pane = findChild(p.view, "extensionDetailPanel")) !== null);
        const bar = pane.bar;
        tryVerify(() => bar.width > 0);
        for (let i = 0; i < 10; ++i) {
            const row = findChild(bar, "metadataRow_" + i).item;
            const label = findChild(row, "label");
            verify(label.text.length <= 1024, label.text.length);
            verify(label.truncated, i);
            verify(label.x + label.width <= bar.width, `${label.x} + ${label.width}`);
        }
        const chip = findChild(findChild(bar, "metadataRow_10").item, "tagText");
        verify(chip.text.length <= 1024);
        verify(chip.width <= bar.width * 0.65, chip.width);
        for (const accessory of ["label"]) {
            const shown = findChild(list.itemAtIndex(0), accessory);
            verify(shown === null || shown.width <= 240, shown ? shown.width : -1);
        }
        pixels.frame(p);
        verify(pixels.grab(p, "huge_list_metadata", "extension-view"));

        viewHosts.render(h, JSON.stringify({ "$t": "form", children: [
            { "$t": "link-accessory", text: huge, target: "https://docs.test/" }] }));
        const searchBar = createTemporaryObject(barComponent, testCase);
        const loader = findChild(searchBar.bar, "accessoryLoader");
        tryVerify(() => loader.item !== null);
        const link = findChild(loader.item, "label");
        verify(link.text.length <= 1024);
        verify(link.truncated);
        verify(loader.item.width <= searchBar.width / 2, loader.item.width);
        pixels.frame(searchBar);
        verify(pixels.grab(searchBar, "huge_search_link", "extension-view"));

        viewHosts.render(h, JSON.stringify({ "$t": "list", children: [{ "$t": "dropdown", onChange: "kind",
            placeholder: huge, children: [{ "$t": "dropdown-item", title: huge, value: "all" },
                                          { "$t": "dropdown-item", title: "Docs", value: "docs" }] }] }));
        tryVerify(() => loader.item !== null && loader.item.host === h && loader.item.model !== null);
        compare(loader.item.currentItem.id, "all");
        verify(loader.item.currentItem.displayName.length <= 1024);
        verify(loader.item.width <= searchBar.width, loader.item.width);
        loader.item.open();
        tryVerify(() => loader.item.popup.opened);
        pixels.frame(searchBar);
        verify(pixels.grab(searchBar.Window.window.contentItem, "huge_dropdown", "extension-view"));
        keyClick(Qt.Key_Escape);
        tryVerify(() => !loader.item.popup.visible);
    }

    // The items below `item` whose objectName is `name`, at any depth.
    function childrenNamed(item, name) {
        const found = [];
        const walk = parent => {
            for (let i = 0; i < parent.children.length; ++i) {
                const child = parent.children[i];
                if (child.objectName === name)
                    found.push(child);
                walk(child);
            }
        };
        walk(item);
        return found;
    }

    // A hundred rows of 64 accessories of 2,000 characters each: every accessory gets the start of
    // its text that its 240 pixels can show, and a row makes no more of them than its width
    // shows, so a screenful of rows lays out a few short ones each. Picture:
    // artefacts/extension-view/long_accessories.png.
    function test_longAccessoriesReachTheirRowsCut() {
        const text = "A long accessory ".repeat(118);
        const items = [];
        for (let i = 0; i < 100; ++i) {
            const accessories = [];
            for (let j = 0; j < 64; ++j)
                accessories.push(j % 2 === 0 ? { text: text } : { tag: { value: text, color: { raw: "#40a0ff" } } });
            items.push({ "$t": "list-item", id: "i" + i, title: "Item " + i, accessories: accessories });
        }
        const h = host();
        viewHosts.render(h, JSON.stringify({ "$t": "list", children: items }));
        const p = page(h);
        const list = listOf(p).listView;
        tryVerify(() => list.currentIndex === 0 && list.itemAtIndex(0) !== null);
        const row = list.itemAtIndex(0);
        const accessoryRow = findChild(row, "accessoryRow");
        tryVerify(() => accessoryRow && !accessoryRow._pending);
        pixels.frame(p);
        const shown = childrenNamed(row, "accessory");
        verify(shown.length >= 1 && shown.length * 246 <= row.width + 2 * 246, "made " + shown.length);
        verify(accessoryRow.implicitWidth >= row.width, "they fill the row");
        for (const accessory of shown) {
            const label = findChild(accessory, "label");
            verify(label.text.length <= 128, label.text.length);
            verify(label.text.startsWith("A long accessory A long"), label.text);
            verify(label.truncated);
            compare(label.width, 240);
        }
        verify(pixels.grab(p, "long_accessories", "extension-view"));
    }

    // A detail at every bound at once: 256 metadata rows, 32 of them tag lists of 256 tags (all
    // the tags a render may hold), the others labels of a megabyte. The pane makes the rows it
    // shows, each row of tags the chips of its line and the count of the others. Picture:
    // artefacts/extension-view/detail_at_every_bound.png.
    function test_aDetailAtEveryBoundLaysOutWhatItShows() {
        const huge = "m".repeat((1 << 20) - 8);
        const rows = [];
        for (let i = 0; i < 256; ++i) {
            if (i % 8 === 0) {
                const tags = [];
                for (let j = 0; j < 256; ++j)
                    tags.push({ text: "tag " + j, color: { raw: j % 2 ? "#e05050" : "#50a050" } });
                rows.push({ "$t": "tag-list", title: "Tags " + i, children: tags });
            } else if (i < 8) {
                rows.push({ "$t": "metadata-label", title: "Label " + i, text: huge });
            } else {
                rows.push({ "$t": "metadata-label", title: "Label " + i, text: "value " + i });
            }
        }
        const h = host();
        viewHosts.render(h, JSON.stringify({ "$t": "detail", markdown: "# At every bound",
                                             children: [{ "$t": "metadata", children: rows }] }));
        const p = page(h);
        let detail = null;
        tryVerify(() => (detail = findChild(p.view, "extensionDetail")) !== null);
        const bar = detail.metadataBar;
        tryVerify(() => bar.width > 0 && findChild(bar, "metadataRow_0") !== null);
        pixels.frame(p);
        const made = childrenNamed(bar, "metadataRows")[0].contentItem.children.filter(
            item => item.objectName.startsWith("metadataRow_"));
        verify(made.length > 4 && made.length < 64, made.length);
        const tagsRow = findChild(bar, "metadataRow_0").item;
        const chips = findChild(tagsRow, "tagRepeater").count;
        verify(chips > 0 && chips < 20, chips);
        compare(findChild(tagsRow, "tagCount").text, "+" + (256 - chips));
        const label = findChild(findChild(bar, "metadataRow_1").item, "value");
        verify(label.text.length <= 1024, label.text.length);
        verify(pixels.grab(p, "detail_at_every_bound", "extension-view"));
    }

    function test_theLinkOpensOnlyWebMailAndDeepLinks_data() {
        return [
            { tag: "https", target: "https://docs.test/page", opened: true },
            { tag: "file", target: "file:///etc/passwd", opened: false },
            { tag: "unc path", target: "\\\\server\\share\\x.exe", opened: false },
            { tag: "empty", target: "", opened: false },
        ];
    }

    function test_theLinkOpensOnlyWebMailAndDeepLinks(data) {
        const h = host();
        viewHosts.offerOpener(data.target);
        if (data.target !== "" && !data.opened)
            ignoreWarning(/refusing to open link/);
        viewHosts.render(h, JSON.stringify({ "$t": "form", children: [
            { "$t": "link-accessory", text: "Open", target: data.target }] }));
        const link = createTemporaryObject(linkComponent, testCase);
        compare(link.host, h);
        mouseClick(findChild(link, "linkArea"));
        compare(viewHosts.openedTargets(), data.opened ? ["launch browser [" + data.target + "]"] : []);
    }
}
