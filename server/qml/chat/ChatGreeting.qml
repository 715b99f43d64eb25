import QtQuick
import Orvanta

// What an empty conversation shows: a greeting for the time of day and a line that invites the
// user to start or asks for a model first. The greeting is picked once, when the block is made,
// so it never changes under the reader; a new conversation makes a new block.
Column {
    id: root

    required property ChatSession session
    property bool compact: false
    readonly property string greeting: _greeting
    // Where the hour comes from; tests set their own.
    property var _clock: () => new Date()
    property string _greeting: ""
    readonly property alias greetingLabel: greetingLabel
    readonly property alias promptLabel: promptLabel

    function pickGreeting() {
        const hour = root._clock().getHours();
        if (hour < 5 || hour >= 22)
            return qsTr("Hello");
        if (hour < 12)
            return qsTr("Good morning");
        if (hour < 18)
            return qsTr("Good afternoon");
        return qsTr("Good evening");
    }

    spacing: compact ? 10 : 12
    // Assigned, not bound: the greeting must not follow the clock.
    Component.onCompleted: _greeting = pickGreeting()

    Text {
        id: greetingLabel

        width: root.width
        text: root.greeting
        textFormat: Text.PlainText
        color: Theme.foreground
        font.family: Theme.fontFamily
        font.weight: Font.Normal
        font.pointSize: Theme.regularFontSize + (root.compact ? 5 : 8)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    Text {
        id: promptLabel

        width: root.width
        visible: (root.session?.modelSelectorItems.length ?? 0) > 0
        text: root.session?.needsModel ? qsTr("Choose a model to start chatting.") : qsTr("What can I help with?")
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pointSize: Theme.regularFontSize
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}
