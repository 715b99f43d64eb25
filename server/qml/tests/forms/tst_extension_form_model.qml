import QtQuick
import QtTest
import Orvanta
import OrvantaTest

TestCase {
    id: testCase

    name: "ExtensionFormModel"
    when: windowShown
    visible: true
    width: 300
    height: 400

    Column {
        Repeater {
            id: rows

            delegate: Item {
                required property string type
                required property string fieldId
                required property string label
                required property var value
                required property var fieldData
                required property var dropdownModel
                required property var currentDropdownItem

                width: 300
                height: 20
            }
        }
    }

    readonly property string fruit: '{"$t":"dropdown-field","id":"fruit","value":"b","onChange":"pick",'
        + '"children":[{"$t":"dropdown-item","title":"Apple","value":"a"},'
        + '{"$t":"dropdown-section","title":"More","children":[{"$t":"dropdown-item","title":"Banana","value":"b"}]}]}'

    function formOf(children) {
        const model = FormModelFixture.createModel();
        verify(FormModelFixture.render(model, children));
        rows.model = model;
        return model;
    }

    function init() {
        FormModelFixture.clearSent();
    }

    function cleanup() {
        rows.model = null;
    }

    function test_rowsByRoleName() {
        formOf('{"$t":"text-field","id":"name","title":"Name"},'
               + '{"$t":"checkbox-field","id":"agree","label":"I agree"},' + fruit + ','
               + '{"$t":"date-picker-field","id":"when","type":"dateTime"},'
               + '{"$t":"form-description","text":"Fine print"},{"$t":"separator"}');
        compare(rows.count, 6);
        const types = [];
        for (let i = 0; i < rows.count; ++i)
            types.push(rows.itemAt(i).type);
        compare(types, ["text", "checkbox", "dropdown", "datepicker", "description", "separator"]);

        compare(rows.itemAt(0).label, "Name");
        compare(rows.itemAt(0).value, null);
        compare(rows.itemAt(0).dropdownModel, null);
        compare(rows.itemAt(0).currentDropdownItem, undefined);
        compare(rows.itemAt(1).fieldData.label, "I agree");
        compare(rows.itemAt(2).fieldData.hasRemoteSearch, false);
        compare(rows.itemAt(2).fieldData.filtering, true);
        compare(rows.itemAt(3).fieldData.includeTime, true);
        compare(rows.itemAt(4).fieldData.text, "Fine print");

        // The dropdown's own model lists both sections.
        compare(rows.itemAt(2).dropdownModel.sectionCount, 1);
        compare(rows.itemAt(2).dropdownModel.count, 3);
        compare(rows.itemAt(2).currentDropdownItem.displayName, "Banana");
    }

    function test_choicesReachTheDelegateAndTheExtension() {
        const model = formOf(fruit + ',{"$t":"file-picker-field","id":"files","onChange":"files"},'
                             + '{"$t":"checkbox-field","id":"agree","onChange":"agree"}');
        model.setFieldValue(0, "a");
        compare(rows.itemAt(0).value, "a");
        compare(rows.itemAt(0).currentDropdownItem.displayName, "Apple");
        model.setFieldValue(0, "nothing like it");
        compare(rows.itemAt(0).currentDropdownItem, undefined);

        // A list of paths from the file dialog goes as one argument.
        model.setFilePaths(1, ["/home/a.txt", "/home/b.txt"]);
        compare(rows.itemAt(1).value, ["/home/a.txt", "/home/b.txt"]);
        // Values keep their JavaScript types on the way to the extension.
        model.setFieldValue(2, true);
        compare(rows.itemAt(2).value, true);
        model.setFieldValue(2, { on: [1, "two"] });
        compare(FormModelFixture.sent, ['pick ["a",1]', 'pick ["nothing like it",2]',
                                        'files [["/home/a.txt","/home/b.txt"]]',
                                        'agree [true,1]', 'agree [{"on":[1,"two"]},2]']);
    }

    function test_rerenderKeepsDelegates() {
        const model = formOf('{"$t":"text-field","id":"name","title":"Name"}');
        const delegate = rows.itemAt(0);
        model.setFieldValue(0, "typed");
        verify(FormModelFixture.render(model, '{"$t":"text-field","id":"name","title":"Full name"}'));
        compare(rows.itemAt(0), delegate);
        compare(delegate.label, "Full name");
        compare(delegate.value, "typed");
    }

    function test_qmlCannotCreateIt() {
        let message = "";
        try {
            Qt.createQmlObject('import Orvanta; ExtensionFormModel {}', testCase);
        } catch (e) {
            message = e.qmlErrors[0].message;
        }
        compare(message, "made by the program");
    }
}
