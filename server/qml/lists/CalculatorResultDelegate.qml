import QtQuick
import Orvanta

// One calculator result as a tall row: the question with its operators muted on the left, an
// arrow, the answer on the right, each with its unit in a badge underneath. The root search
// list and the calculator history draw their calculator row with it.
SelectableDelegate {
    id: root

    required property string calcQuestion
    required property string calcQuestionUnit
    required property string calcAnswer
    required property string calcAnswerUnit

    readonly property color _textColor: selected ? Theme.listItemSelectionFg : Theme.foreground
    readonly property real _contentWidth: width - 32
    readonly property real _columnWidth: _contentWidth / 2 - 22

    // The question as styled text: escaped first, so that typed markup stays text, then every
    // operator and connecting word wrapped in the muted colour, in the case it was typed.
    function highlight(text) {
        const escaped = String(text ?? "").replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
        const muted = String(Theme.textMuted);
        // \b is bounded by ASCII letters, digits and underscore, which is what makes a word here;
        // the entities of the escape hold no token.
        return escaped.replace(/\b(?:to|in|as|of|mod|and|or|xor)\b|[+\-*\/^%()=,]/gi,
                               token => "<font color=\"" + muted + "\">" + token + "</font>");
    }

    height: 110

    Accessible.role: Accessible.ListItem
    Accessible.name: calcQuestion
    Accessible.description: calcAnswerUnit !== "" ? calcAnswer + " " + calcAnswerUnit : calcAnswer
    Accessible.selectable: true
    Accessible.selected: selected

    Item {
        id: content

        x: 16
        width: root._contentWidth
        height: root.height

        VelmImage {
            id: arrow

            width: 20
            height: 20
            anchors.centerIn: parent
            source: Img.icon(BuiltinIcon.ArrowRight).withFillColor(Theme.textMuted)
        }

        Rectangle {
            objectName: "upperDivider"
            visible: root.selected
            x: arrow.x + arrow.width / 2 - 0.5
            y: 0
            width: 1
            height: arrow.y - 4
            color: Theme.divider
        }

        Rectangle {
            objectName: "lowerDivider"
            visible: root.selected
            x: arrow.x + arrow.width / 2 - 0.5
            y: arrow.y + arrow.height + 4
            width: 1
            height: content.height - y
            color: Theme.divider
        }

        Item {
            id: questionColumn

            width: root._columnWidth
            height: parent.height

            Text {
                objectName: "question"
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -10
                horizontalAlignment: Text.AlignHCenter
                text: root.highlight(root.calcQuestion)
                textFormat: Text.StyledText
                color: root._textColor
                font.pointSize: Theme.regularFontSize * 1.5
                font.weight: Font.Medium
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            TextBadge {
                objectName: "questionUnit"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                width: Math.min(implicitWidth, parent.width)
                text: root.calcQuestionUnit !== "" ? root.calcQuestionUnit : qsTr("Expression")
                contentColor: root._textColor
            }
        }

        Item {
            id: answerColumn

            x: arrow.x + arrow.width + 12
            width: root._columnWidth
            height: parent.height

            Text {
                objectName: "answer"
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -10
                horizontalAlignment: Text.AlignHCenter
                text: root.calcAnswer
                // Answers carry the question's text back (units, names); never read as markup.
                textFormat: Text.PlainText
                color: root._textColor
                font.pointSize: Theme.regularFontSize * 1.5
                font.weight: Font.DemiBold
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            TextBadge {
                objectName: "answerUnit"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                width: Math.min(implicitWidth, parent.width)
                text: root.calcAnswerUnit !== "" ? root.calcAnswerUnit : qsTr("Result")
                contentColor: root._textColor
            }
        }
    }
}
