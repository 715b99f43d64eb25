import QtQuick
import QtTest
import Orvanta

// The date input's rewrite when it loses the focus. It runs once more east of UTC, where a date
// typed in local time must keep its calendar day.
TestCase {
    id: testCase

    name: "FormDateInput"
    when: windowShown
    visible: true
    width: 400
    height: 200

    Component {
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: sheet
        Column {
            property alias date: date
            property alias other: other
            width: 300
            FormDateInput { id: date; width: 300 }
            TextInput { id: other; width: 300; height: 20 }
        }
    }

    function blurWith(text, includeTime) {
        const s = createTemporaryObject(sheet, testCase);
        s.date.includeTime = includeTime;
        const edits = createTemporaryObject(spyComponent, testCase, { target: s.date, signalName: "textEdited" });
        s.date.forceActiveFocus();
        verify(s.date.field.activeFocus);
        s.date.text = text;
        compare(edits.count, 0);
        s.other.forceActiveFocus();
        return { text: s.date.text, edits: edits.count };
    }

    function test_rewrite_data() {
        return [
            { tag: "an ISO date stays as typed", text: "2024-03-10", time: false, after: "2024-03-10", edits: 1 },
            { tag: "with time: seconds dropped", text: "2024-03-10T09:05:42", time: true, after: "2024-03-10 09:05",
              edits: 1 },
            { tag: "with time: a date alone gets its local midnight", text: "2024-03-10T00:00", time: true,
              after: "2024-03-10 00:00", edits: 1 },
            { tag: "with time: a bare date is its local midnight", text: "2024-03-10", time: true,
              after: "2024-03-10 00:00", edits: 1 },
            { tag: "a local moment keeps its local day", text: "2024-03-10T00:30", time: false, after: "2024-03-10",
              edits: 1 },
            { tag: "late in the day too", text: "2024-03-10T23:30", time: false, after: "2024-03-10", edits: 1 },
            { tag: "unparseable: kept, nothing reported", text: "next tuesday", time: false, after: "next tuesday",
              edits: 0 },
            { tag: "empty: nothing reported", text: "", time: false, after: "", edits: 0 },
        ];
    }

    function test_rewrite(data) {
        const result = blurWith(data.text, data.time);
        compare(result.text, data.after);
        compare(result.edits, data.edits);
    }

    // A moment typed in local time whose UTC date is another day: east of UTC, midnight-thirty.
    function test_eastOfUtcKeepsTheTypedDay() {
        const moment = new Date("2024-03-10T00:30");
        const result = blurWith("2024-03-10T00:30", false);
        compare(result.text, "2024-03-10");
        if (moment.getTimezoneOffset() < 0)
            verify(moment.toISOString().substring(0, 10) !== result.text, "the UTC date differs here");
    }

    function test_typingReportsEachEdit() {
        const s = createTemporaryObject(sheet, testCase);
        const edits = createTemporaryObject(spyComponent, testCase, { target: s.date, signalName: "textEdited" });
        s.date.forceActiveFocus();
        keyClick("2");
        keyClick("0");
        compare(edits.count, 2);
        compare(s.date.text, "20");
    }

    function test_placeholderFollowsIncludeTime() {
        const s = createTemporaryObject(sheet, testCase);
        const placeholder = findChild(s.date, "placeholder");
        compare(placeholder.text, "YYYY-MM-DD");
        verify(placeholder.visible);
        s.date.includeTime = true;
        compare(placeholder.text, "YYYY-MM-DD HH:mm");
    }
}
