import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import QtTest
import Orvanta

// The building blocks of settings pages: a row's paddings, icon place and text column, its
// divider and the accessible name it hands its control; a switch that only asks its owner, with
// its keys, focus and track colours; the section label and title.
TestCase {
    id: testCase

    name: "SettingsBlocks"
    when: windowShown
    width: 700
    height: 400

    Component {
        id: rowComponent

        ColumnLayout {
            property alias row: row
            width: 600
            spacing: 0

            SettingsRow {
                id: row
                label: "Label"
            }
        }
    }

    Component {
        id: controlComponent

        Rectangle {
            property string accessibleLabel: "own name"
            implicitWidth: 120
            implicitHeight: 40
        }
    }

    Component {
        id: toggleComponent

        Item {
            property alias toggle: toggle
            property alias before: before
            width: 200
            height: 60

            TextInput {
                id: before
                width: 50
                height: 20
            }

            SettingsToggle {
                id: toggle
                y: 30
            }
        }
    }

    Component {
        id: labelsComponent

        ColumnLayout {
            property alias label: label
            property alias title: title
            width: 120

            SettingsSectionLabel {
                id: label
                text: "A section label far longer than the width it is given"
            }

            SettingsSectionTitle {
                id: title
                text: "Provider Models"
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    // The test case itself is never visible; what is clicked and measured lives beside it.
    readonly property Item stage: Window.contentItem

    function makeRow(properties, withControl) {
        const holder = createTemporaryObject(rowComponent, stage);
        for (const key in properties)
            holder.row[key] = properties[key];
        let control = null;
        if (withControl)
            control = createTemporaryObject(controlComponent, findChild(holder.row, "controlSlot"));
        pixels.frame(holder);
        return { row: holder.row, control: control };
    }

    function labelHeight(row) {
        return findChild(row, "rowLabel").implicitHeight;
    }

    function test_rowHeightFollowsTheDescription() {
        const plain = makeRow({}, true);
        const control = plain.control;
        compare(plain.row._vPadding, 11);
        compare(plain.row.height, 11 + Math.max(labelHeight(plain.row), control.implicitHeight) + 11 + 1);

        const described = makeRow({ description: "d" }, false);
        compare(described.row._vPadding, 13);
        const description = findChild(described.row, "rowDescription");
        verify(description.visible);
        compare(description.y - findChild(described.row, "rowLabel").height, 3);
        compare(described.row.height, 13 + labelHeight(described.row) + 3 + description.implicitHeight + 13 + 1);
        compare(findChild(described.row, "rowLine").y, 13);
    }

    function test_rowWithoutControlHasAnEmptySlot() {
        const made = makeRow({}, false);
        const slot = findChild(made.row, "controlSlot");
        compare(slot.implicitHeight, 0);
        compare(slot.width, 200);
        compare(made.row.height, 11 + labelHeight(made.row) + 11 + 1);
    }

    function test_iconPlace_data() {
        return [
            { tag: "undefined keeps no place", icon: undefined, shown: false, textX: 16 },
            { tag: "null keeps an empty 20 x 20 place", icon: null, shown: true, textX: 16 + 20 + 20 },
        ];
    }

    function test_iconPlace(data) {
        const made = makeRow(data.icon === null ? { iconSource: null } : {}, false);
        const icon = findChild(made.row, "rowIcon");
        compare(icon.visible, data.shown);
        if (data.shown) {
            compare(icon.width, 20);
            compare(icon.height, 20);
        }
        const texts = findChild(made.row, "rowTexts");
        compare(texts.x + findChild(made.row, "rowLine").x, data.textX);
    }

    function test_textColumnLeavesRoomForTheSlot() {
        const made = makeRow({ label: "A label long enough to want more room than the column has to give" }, true);
        compare(made.row.width, 600);
        compare(findChild(made.row, "rowTexts").width, made.row.width - 32 - 20 - 200);
        compare(findChild(made.row, "controlSlot").width, 200);
        // A label longer than the column wraps inside it, whole, not past the row's end.
        const wide = makeRow({ label: "word ".repeat(300) }, true);
        const label = findChild(wide.row, "rowLabel");
        verify(!label.truncated);
        verify(label.lineCount > 1);
        verify(label.contentWidth <= label.width);
    }

    function test_separator() {
        const shown = makeRow({}, false);
        const line = findChild(shown.row, "rowDivider");
        verify(line.visible);
        compare(line.height, 1);
        compare(line.width, shown.row.width - 32);

        const hidden = makeRow({ showSeparator: false }, false);
        verify(!findChild(hidden.row, "rowDivider").visible);
        compare(hidden.row.height, 11 + labelHeight(hidden.row) + 11);
    }

    function test_longDescriptionWrapsAndTheRowGrows() {
        const brief = makeRow({ description: "Short." }, false);
        const lengthy = makeRow({ description: "A description that keeps going well past the end of the text column, "
                                            + "so that it needs several lines to be read in full, word after word." }, false);
        verify(findChild(lengthy.row, "rowDescription").lineCount > 1);
        verify(lengthy.row.height > brief.row.height);
    }

    function test_rowNamesItsControl() {
        const made = makeRow({ label: "Tray icon" }, true);
        compare(made.control.accessibleLabel, "Tray icon");
        made.row.label = "Renamed";
        compare(made.control.accessibleLabel, "Renamed");
    }

    function test_toggleOnlyAsks() {
        const holder = createTemporaryObject(toggleComponent, stage);
        const toggle = holder.toggle;
        const spy = createTemporaryObject(spyComponent, testCase, { target: toggle, signalName: "toggled" });
        pixels.frame(holder);
        compare(toggle.implicitWidth, 34);
        compare(toggle.implicitHeight, 18);

        // An owner that stores nothing: the switch stays and asks the same again.
        mouseClick(toggle);
        mouseClick(toggle);
        compare(spy.count, 2);
        compare(spy.signalArguments[0][0], true);
        compare(spy.signalArguments[1][0], true);
        verify(!toggle.checked);
        // A click gives no keyboard focus.
        verify(!toggle.activeFocus);
        compare(findChild(toggle, "track").border.width, 0);

        toggle.checked = true;
        mouseClick(toggle);
        compare(spy.signalArguments[2][0], false);
    }

    function test_toggleKeysAndFocus() {
        const holder = createTemporaryObject(toggleComponent, stage);
        const toggle = holder.toggle;
        const spy = createTemporaryObject(spyComponent, testCase, { target: toggle, signalName: "toggled" });
        holder.before.forceActiveFocus();
        keyClick(Qt.Key_Tab);
        verify(toggle.activeFocus);
        compare(findChild(toggle, "track").border.width, 1);

        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Space);
        compare(spy.count, 2);
        // The keypad's Enter is not a toggle key.
        keyClick(Qt.Key_Enter, Qt.KeypadModifier);
        compare(spy.count, 2);
    }

    function test_knobFollowsChecked() {
        const holder = createTemporaryObject(toggleComponent, stage);
        const toggle = holder.toggle;
        const knob = findChild(toggle, "knob");
        compare(knob.width, Style.switchKnobWidth);
        compare(knob.height, 14);
        compare(knob.x, 2);
        toggle.checked = true;
        tryCompare(knob, "x", 34 - 14 - 2);
        toggle.checked = false;
        tryCompare(knob, "x", 2);
    }

    function test_shiftedColours_data() {
        return [
            { tag: "grey takes hue 0", colour: Qt.rgba(0.5, 0.5, 0.5, 1), dh: 0.025, ds: -0.03, dl: 0.06,
              h: 0.025, s: 0, l: 0.56 },
            { tag: "black keeps lightness at 0", colour: Qt.rgba(0, 0, 0, 0.2), dh: -0.015, ds: 0.04, dl: -0.04,
              h: 0.985, s: 0.04, l: 0 },
            { tag: "white keeps lightness at 1", colour: Qt.rgba(1, 1, 1, 1), dh: 0.025, ds: -0.03, dl: 0.06,
              h: 0.025, s: 0, l: 1 },
        ];
    }

    function test_shiftedColours(data) {
        const holder = createTemporaryObject(toggleComponent, stage);
        const shifted = holder.toggle._shifted(data.colour, data.dh, data.ds, data.dl);
        fuzzyCompare(shifted.hslLightness, data.l, 0.01);
        fuzzyCompare(shifted.hslSaturation, data.s, 0.01);
        fuzzyCompare(shifted.a, data.colour.a, 0.01);
        // Qt reports no hue (-1) for a colour without saturation.
        if (data.s > 0 && data.l > 0 && data.l < 1)
            fuzzyCompare(shifted.hslHue, data.h, 0.01);
    }

    function test_sectionLabelAndTitle() {
        const holder = createTemporaryObject(labelsComponent, stage);
        pixels.frame(holder);
        // A heading longer than its column wraps rather than being cut.
        verify(!holder.label.truncated);
        compare(holder.label.wrapMode, Text.Wrap);
        verify(holder.label.lineCount > 1);
        compare(holder.title.font.capitalization, Font.AllUppercase);
        compare(holder.title.opacity, 0.6);
        compare(holder.title.text, "Provider Models");
        verify(holder.title.font.bold);
    }
}
