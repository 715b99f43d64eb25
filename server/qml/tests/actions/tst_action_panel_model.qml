import QtQuick
import QtTest
import Orvanta
import OrvantaTest

TestCase {
    id: testCase

    name: "ActionPanelModel"
    when: windowShown
    visible: true
    width: 300
    height: 400

    Component {
        id: listComponent

        ListView {
            width: 300
            height: 400

            delegate: Item {
                id: row

                required property var model
                readonly property string rowType: model.itemType
                readonly property string rowTitle: model.title ?? ""
                readonly property string rowIcon: model.iconSource ?? ""
                readonly property int tokenCount: model.shortcutTokens ? model.shortcutTokens.length : -1
                readonly property bool submenu: model.isSubmenu === true
                readonly property bool primary: model.isPrimary === true
                readonly property bool danger: model.isDanger === true

                width: ListView.view.width
                height: 20
            }
        }
    }

    function createList() {
        const model = ActionPanelFixture.createModel();
        verify(model);
        ActionPanelFixture.clearEvents();
        const list = createTemporaryObject(listComponent, testCase, { model: model });
        verify(list);
        return list;
    }

    function rowAt(list, index) {
        list.positionViewAtIndex(index, ListView.Contain);
        return list.itemAtIndex(index);
    }

    function test_rolesReadByName() {
        const list = createList();
        compare(list.model.title, "Fixture");
        compare(list.count, 6);
        const types = [];
        const titles = [];
        for (let i = 0; i < list.count; ++i) {
            types.push(rowAt(list, i).rowType);
            titles.push(rowAt(list, i).rowTitle);
        }
        compare(types, ["section", "action", "action", "divider", "action", "action"]);
        compare(titles, ["Item", "Open", "Copy", "", "Open with", "Remove"]);

        const open = rowAt(list, 1);
        verify(open.rowIcon.startsWith("icon://"), open.rowIcon);
        compare(open.tokenCount, 1); // Return
        verify(open.primary);
        verify(!open.danger);
        compare(rowAt(list, 2).tokenCount, 2); // Shift, Return
        compare(rowAt(list, 2).rowIcon, "");
        verify(rowAt(list, 4).submenu);
        compare(rowAt(list, 4).tokenCount, 0);
        verify(rowAt(list, 5).danger);
        compare(rowAt(list, 3).tokenCount, -1); // a divider has no tokens at all
    }

    function test_filterAndActivate() {
        const list = createList();
        list.model.setFilter("remove");
        compare(list.count, 1);
        compare(rowAt(list, 0).rowTitle, "Remove");
        list.model.activate(0);
        compare(ActionPanelFixture.events, ["filter remove", "executed Remove", "close"]);

        ActionPanelFixture.clearEvents();
        list.model.setFilter("open");
        compare(list.count, 4); // header, Open, divider, Open with
        compare(list.model.nextSelectableIndex(1, 1), 3);
        list.model.activate(3);
        list.model.activate(2); // the divider
        compare(ActionPanelFixture.events, ["filter open", "submenu Open with"]);
    }
}
