import QtQuick
import QtTest
import Orvanta

TestCase {
    id: testCase

    name: "CompletionModel"
    when: windowShown
    visible: true
    width: 300
    height: 400

    CompletionModel {
        id: completions
    }

    Column {
        Repeater {
            id: repeater

            model: completions

            delegate: Item {
                required property string itemType
                required property string title
                required property var itemData

                width: 300
                height: 20
            }
        }
    }

    function rows() {
        const result = [];
        for (let i = 0; i < repeater.count; ++i) {
            const row = repeater.itemAt(i);
            result.push(row.itemType === "section" ? "# " + row.title : row.title);
        }
        return result;
    }

    function test_sectionsAndFilterByRoleName() {
        let counts = 0;
        const onCount = () => ++counts;
        completions.countChanged.connect(onCount);

        completions.setSections([
            { title: "Fruit", items: [{ id: "a", title: "Apple" }, { id: "b", displayName: "Banana", iconSource: "icon://x" }] },
            { title: "Vegetables", items: [{ id: "c", title: "Carrot", extra: 3 }] }
        ]);
        compare(completions.count, 5);
        compare(completions.sectionCount, 2);
        compare(rows(), ["# Fruit", "Apple", "Banana", "# Vegetables", "Carrot"]);
        compare(repeater.itemAt(4).itemData.extra, 3);
        compare(completions.itemDataAt(2).iconSource, "icon://x");

        completions.setFilter("carr");
        compare(rows(), ["# Vegetables", "Carrot"]);
        compare(completions.indexOfItemId("a"), -1);
        compare(completions.itemDataById("a").title, "Apple");
        compare(counts, 2);

        completions.countChanged.disconnect(onCount);
    }
}
