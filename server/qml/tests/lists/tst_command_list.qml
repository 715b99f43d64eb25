import QtQuick
import QtTest
import Orvanta
import OrvantaTest

// The standard command list: its empty state, from the model where the model offers one; rows
// as headers or list items by the section flag alone; drags, which select the dragged row first.
TestCase {
    id: testCase

    name: "CommandList"
    when: windowShown
    visible: true
    width: 700
    height: 500

    Component {
        id: listComponent
        CommandListView {
            width: 600
            height: 450
        }
    }

    readonly property string magnifyingGlass: Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground).toString()

    function innerList(view) {
        const list = view.listView;
        verify(list, "the inner list");
        list.forceLayout();
        return list;
    }

    function test_emptyState_data() {
        const folder = Img.icon(BuiltinIcon.Folder).toString();
        return [
            { tag: "no model", model: null, title: "No results", description: "", icon: magnifyingGlass },
            { tag: "a model without an empty state", sections: [], title: "No results", description: "", icon: magnifyingGlass },
            { tag: "the model's own", emptyState: ["No bookmarks", "Add one in the browser", folder],
              title: "No bookmarks", description: "Add one in the browser", icon: folder },
            { tag: "empty title, invalid icon", emptyState: ["", "", ""],
              title: "No results", description: "", icon: magnifyingGlass },
        ];
    }

    function test_emptyState(data) {
        let model = null;
        if (data.emptyState)
            model = ListModelFixture.createModelWithEmptyState([], data.emptyState[0], data.emptyState[1], data.emptyState[2]);
        else if (data.sections)
            model = ListModelFixture.createModel(data.sections);
        const view = createTemporaryObject(listComponent, testCase, { cmdModel: model });
        compare(view.count, 0);
        compare(view.emptyTitle, data.title);
        compare(view.emptyDescription, data.description);
        compare(view.emptyIcon.toString(), data.icon);
        // What a person sees.
        const empty = findChild(view, "emptyLoader");
        verify(empty, "the empty state shows");
        compare(empty.item.title, data.title);
    }

    function sections() {
        return [
            { title: "Bookmarks", items: [{ title: "Docs", subtitle: "docs.example" },
                                          { title: "Mail", draggable: true },
                                          { title: "News" }] },
        ];
    }

    function test_rowsByTheSectionFlag() {
        const model = ListModelFixture.createModel(sections());
        const view = createTemporaryObject(listComponent, testCase, { cmdModel: model });
        const list = innerList(view);
        verify(list.itemAtIndex(0).item instanceof SectionHeader);
        compare(list.itemAtIndex(0).item.text, "Bookmarks");
        const docs = list.itemAtIndex(1).item;
        verify(docs instanceof ListItemDelegate);
        compare(docs.itemTitle, "Docs");
        compare(docs.itemSubtitle, "docs.example");
        compare(docs.itemAlias, "");
        compare(docs.itemIsActive, false);
        compare(docs.width, list.width);
        tryCompare(view, "currentIndex", 1);
        verify(docs.selected);
    }

    function dragRow(item, whileHeld) {
        mousePress(item, 20, 10);
        for (let step = 1; step <= 6; ++step)
            mouseMove(item, 20 + step * 10, 10 + step * 3, -1, Qt.LeftButton);
        if (whileHeld)
            whileHeld();
        mouseRelease(item, 80, 28);
    }

    function test_drags() {
        const model = ListModelFixture.createModel(sections());
        const view = createTemporaryObject(listComponent, testCase, { cmdModel: model });
        const list = innerList(view);
        tryCompare(view, "currentIndex", 1);
        // A row that cannot be dragged never starts one; the gesture is a click.
        const news = list.itemAtIndex(3).item;
        verify(!news.draggable);
        dragRow(news);
        compare(model.drags, 0);
        compare(view.currentIndex, 3);
        // Dragging an unselected draggable row selects it first, so the actions follow it. The
        // drag starts from the row while the button is held (once its icon is rendered).
        const mail = list.itemAtIndex(2).item;
        verify(mail.draggable);
        drags.reset();
        dragRow(mail, () => tryCompare(drags, "started", 1));
        compare(drags.lastSource, mail);
        compare(model.drags, 1);
        compare(view.currentIndex, 2);
        compare(model.selectedIndex, 2);
        compare(model.activations, 0);
    }
}
