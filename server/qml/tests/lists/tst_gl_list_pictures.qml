pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Orvanta

// Pictures of the generic list view for a person to look at: a list of two sections with a
// selected and a hovered row, an alias, shortcuts and accessories; the same with the quick-access
// overlay shown; and the empty state (artefacts/qml/generic_list.png,
// generic_list_quick_access.png, generic_list_empty.png).
TestCase {
    id: testCase

    name: "GenericListPictures"
    when: windowShown
    visible: true
    width: 520
    height: 640

    Component {
        id: viewComponent
        GenericListView {
            id: view
            width: 300
            height: 300
            model: listModel
            autoWireModel: true
            // Counted here: the first may come while the view is made.
            property int ends: 0
            onEndReached: ends++
            delegate: Loader {
                id: rowLoader

                required property int index
                required property bool isSection
                required property string sectionName
                required property string title
                required property string subtitle
                required property string iconSource
                required property var itemAccessory
                required property var shortcutTokens
                required property int quickAccessIndex
                required property bool isDraggable

                width: ListView.view.width
                sourceComponent: isSection ? headerRow : itemRow

                Component {
                    id: headerRow
                    SectionHeader { text: rowLoader.sectionName }
                }
                Component {
                    id: itemRow
                    ListItemDelegate {
                        itemTitle: rowLoader.title
                        itemSubtitle: rowLoader.subtitle
                        itemIconSource: rowLoader.iconSource
                        itemAlias: rowLoader.title === "Calculator" ? "calc" : ""
                        itemIsActive: false
                        itemAccessory: rowLoader.itemAccessory
                        itemShortcutTokens: rowLoader.shortcutTokens
                        quickAccessIndex: rowLoader.quickAccessIndex
                        draggable: rowLoader.isDraggable
                        selected: rowLoader.ListView.isCurrentItem
                        onClicked: view.currentIndex = rowLoader.index
                        onActivated: {
                            view.currentIndex = rowLoader.index;
                            view.itemActivated(rowLoader.index);
                        }
                    }
                }
            }
        }
    }

    Component {
        id: sheetComponent
        Rectangle {
            width: 420
            height: 360
            color: Theme.background
        }
    }

    function test_pictures() {
        const sheet = createTemporaryObject(sheetComponent, testCase);
        const sections = [
            { title: "Results", items: [
                { title: "Calculator", subtitle: "Application", icon: "calculator", shortcut: "Ctrl+Alt+C",
                  accessories: [{ text: "Running", color: "#3aa55d", tag: true }, { text: "Update" }] },
                { title: "Clipboard History", subtitle: "Command", icon: "copy-clipboard", accessories: [{ text: "Pinned", tag: true }] },
                { title: "Search Files", subtitle: "Command", icon: "magnifying-glass" } ] },
            { title: "Commands", items: [
                { title: "Open Settings", subtitle: "Orvanta", icon: "cog", shortcut: "Ctrl+," },
                { title: "Toggle Theme", subtitle: "Appearance", icon: "sun", accessories: [{ text: "Dark" }] },
                { title: "Emoji Picker", subtitle: "Command", icon: "emoji" } ] },
        ];
        const model = launcherFixture.createListModel(sections);
        const view = createTemporaryObject(viewComponent, sheet, { listModel: model, width: 420, height: 360 });
        view.listView.forceLayout();
        pixels.frame(view);
        view.currentIndex = 2;
        // Hover the fourth item (row 5).
        const hovered = view.listView.itemAtIndex(5).item;
        mouseMove(hovered, 100, 10);
        mouseMove(hovered, 101, 11);
        tryVerify(() => hovered.hovered);
        pixels.frame(view);
        verify(pixels.grab(sheet, "generic_list"));

        launcherFixture.pressControl();
        tryCompare(Launcher, "commandHeld", true);
        const overlay = findChild(view, "quickAccessOverlay");
        tryCompare(overlay, "opacity", 1);
        tryCompare(findChild(view.listView.itemAtIndex(1).item, "accessoryRow"), "opacity", 0);
        pixels.frame(view);
        verify(pixels.grab(sheet, "generic_list_quick_access"));
        launcherFixture.releaseControl();

        launcherFixture.setSections(model, []);
        pixels.frame(view);
        verify(findChild(view, "emptyLoader").active);
        verify(pixels.grab(sheet, "generic_list_empty"));
    }
}
