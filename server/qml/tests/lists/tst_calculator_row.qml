import QtQuick
import QtTest
import Orvanta
import OrvantaTest

// The calculator row: operator highlighting of the question, which never lets typed markup
// through; the unit badges and their fallbacks; what it tells assistive tools; the dividers.
// And the calculator history list that places it.
TestCase {
    id: testCase

    name: "CalculatorRow"
    when: windowShown
    visible: true
    width: 700
    height: 500

    Component {
        id: rowComponent
        CalculatorResultDelegate {
            width: 600
            calcQuestion: ""
            calcQuestionUnit: ""
            calcAnswer: ""
            calcAnswerUnit: ""
        }
    }

    Component {
        id: historyComponent
        CalcHistoryListView {
            width: 600
            height: 450
        }
    }

    Component {
        id: measureComponent
        Text {
            textFormat: Text.PlainText
            font.pointSize: Theme.regularFontSize * 1.5
            font.weight: Font.Medium
        }
    }

    function row(props) {
        const r = createTemporaryObject(rowComponent, testCase, props ?? {});
        verify(r);
        return r;
    }

    function muted(token) {
        return "<font color=\"" + String(Theme.textMuted) + "\">" + token + "</font>";
    }

    function test_highlight_data() {
        return [
            { tag: "to between units", question: "10 kg to lb", expected: "10 kg " + muted("to") + " lb" },
            { tag: "MOD keeps its capitals", question: "5 MOD 3", expected: "5 " + muted("MOD") + " 3" },
            { tag: "only the lone in", question: "tomato in 2in", expected: "tomato " + muted("in") + " 2in" },
            { tag: "into is no token", question: "into", expected: "into" },
            { tag: "brackets, plus and star each",
              question: "(1+2)*3", expected: muted("(") + "1" + muted("+") + "2" + muted(")") + muted("*") + "3" },
            { tag: "two stars, two tokens", question: "2**3", expected: "2" + muted("*") + muted("*") + "3" },
            { tag: "Or and xor", question: "1 Or 2 xor 3", expected: "1 " + muted("Or") + " 2 " + muted("xor") + " 3" },
            { tag: "the rest of the operators", question: "a-b/c^d%e=f,g",
              expected: "a" + muted("-") + "b" + muted("/") + "c" + muted("^") + "d" + muted("%") + "e" + muted("=") + "f" + muted(",") + "g" },
            { tag: "markup escaped, ampersand first", question: "1<2&3>0", expected: "1&lt;2&amp;3&gt;0" },
            { tag: "a typed entity stays text", question: "&lt; to", expected: "&amp;lt; " + muted("to") },
            { tag: "empty", question: "", expected: "" },
        ];
    }

    function test_highlight(data) {
        compare(row().highlight(data.question), data.expected);
    }

    function test_markupInTheQuestionIsShownAsTyped() {
        const r = row({ calcQuestion: "1<2&3>0 <b>x</b>" });
        const question = findChild(r, "question");
        compare(question.textFormat, Text.StyledText);
        const plain = createTemporaryObject(measureComponent, testCase, { text: "1<2&3>0 <b>x</b>" });
        // Drawn as the plain text would be: no bold, nothing swallowed.
        fuzzyCompare(question.implicitWidth, plain.implicitWidth, 1);
    }

    function test_answerIsPlainText() {
        const r = row({ calcAnswer: "<b>x</b>" });
        const answer = findChild(r, "answer");
        compare(answer.textFormat, Text.PlainText);
        compare(answer.text, "<b>x</b>");
        const plain = createTemporaryObject(measureComponent, testCase, { text: "<b>x</b>", "font.weight": Font.DemiBold });
        fuzzyCompare(answer.implicitWidth, plain.implicitWidth, 1);
    }

    function test_badgesAndAccessibility_data() {
        return [
            { tag: "no units", answer: "5", questionUnit: "", answerUnit: "",
              questionBadge: "Expression", answerBadge: "Result", description: "5" },
            { tag: "units", answer: "5", questionUnit: "kg", answerUnit: "lb",
              questionBadge: "kg", answerBadge: "lb", description: "5 lb" },
        ];
    }

    function test_badgesAndAccessibility(data) {
        const r = row({ calcQuestion: "2.27 kg to lb", calcAnswer: data.answer,
                        calcQuestionUnit: data.questionUnit, calcAnswerUnit: data.answerUnit });
        compare(findChild(r, "questionUnit").text, data.questionBadge);
        compare(findChild(r, "answerUnit").text, data.answerBadge);
        compare(r.Accessible.name, "2.27 kg to lb");
        compare(r.Accessible.description, data.description);
        compare(r.Accessible.role, Accessible.ListItem);
    }

    function test_layout() {
        const r = row({ calcQuestion: "1+1", calcAnswer: "2" });
        compare(r.height, 110);
        // Columns of half the content width less 22, on either side of the 20-pixel arrow.
        const question = findChild(r, "question");
        const answer = findChild(r, "answer");
        compare(question.width, (600 - 32) / 2 - 22);
        compare(answer.width, question.width);
        const badge = findChild(r, "questionUnit");
        compare(badge.mapToItem(r, 0, 0).y, 74);
        // A unit wider than its column gives a badge as wide as the column.
        r.calcQuestionUnit = "a unit name far too long to fit in its column by any means at all";
        compare(badge.width, question.width);
    }

    function test_dividersAndColoursFollowTheSelection() {
        const r = row({ calcQuestion: "1+1", calcAnswer: "2" });
        const upper = findChild(r, "upperDivider");
        const lower = findChild(r, "lowerDivider");
        verify(!upper.visible);
        verify(!lower.visible);
        compare(findChild(r, "answer").color, Theme.foreground);
        r.selected = true;
        verify(upper.visible);
        verify(lower.visible);
        compare(upper.y, 0);
        compare(upper.height, 41);
        compare(lower.y, 69);
        compare(lower.y + lower.height, 110);
        compare(upper.mapToItem(r, 0, 0).x + 0.5, 300);
        compare(findChild(r, "answer").color, Theme.listItemSelectionFg);
        compare(findChild(r, "answerUnit").contentColor, Theme.listItemSelectionFg);
    }

    function historySections() {
        return [
            { title: "Calculator", items: [{ isCalculator: true, calcQuestion: "2+2", calcAnswer: "4", title: "2+2" }] },
            { title: "Today", items: [{ title: "1+1", subtitle: "2", draggable: true }, { title: "3*3", subtitle: "9" }] },
        ];
    }

    function test_historyRows() {
        const model = ListModelFixture.createModel(historySections());
        const view = createTemporaryObject(historyComponent, testCase, { cmdModel: model });
        const list = view.listView;
        verify(list, "the inner list");
        list.forceLayout();
        verify(list.itemAtIndex(0).item instanceof SectionHeader);
        verify(list.itemAtIndex(1).item instanceof CalculatorResultDelegate);
        const item = list.itemAtIndex(3).item;
        verify(item instanceof ListItemDelegate);
        // History rows are never dragged and show no shortcut.
        verify(!item.draggable);
        compare(item.itemShortcutTokens.length, 0);
        // The first selectable row, the live result, is selected.
        tryCompare(view, "currentIndex", 1);
        verify(list.itemAtIndex(1).item.selected);
        mouseClick(item, 20, 10);
        compare(view.currentIndex, 3);
        verify(item.selected);
        verify(!list.itemAtIndex(1).item.selected);
    }

    function test_aHeaderStaysAHeader() {
        const model = ListModelFixture.createModel([{ title: "Calculator", items: [{ isCalculator: true, calcQuestion: "1", calcAnswer: "1" }] }]);
        const view = createTemporaryObject(historyComponent, testCase, { cmdModel: model });
        const list = view.listView;
        list.forceLayout();
        // The header row reads isCalculator false from the model; force the clash through a row
        // whose section flag and calculator flag are both set.
        const loader = list.itemAtIndex(0);
        loader.isCalculator = true;
        verify(loader.item instanceof SectionHeader);
        compare(loader.item.text, "Calculator");
    }

    function test_historyWithoutAModelShowsTheEmptyState() {
        const view = createTemporaryObject(historyComponent, testCase);
        compare(view.emptyTitle, "No results");
        compare(view.emptyDescription, "");
        verify(view.emptyIcon.valid);
        compare(view.emptyIcon.toString(), Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground).toString());
    }
}
