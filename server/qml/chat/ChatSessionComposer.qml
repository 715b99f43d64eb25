import QtQuick
import Orvanta

// The chat composer bound to one session: it shows the session's draft, model and reasoning
// choices, attachments, problems and waiting tool call, and turns every request into a call on
// the session. The text and the draft follow each other both ways; a send the session refuses
// leaves both as they are.
ChatComposer {
    id: root

    required property ChatSession session

    signal messageSent()

    function _takeDraft() {
        if (root.session && root.text !== root.session.draft)
            root.text = root.session.draft;
    }

    busy: session ? session.streaming : false
    attachments: session ? session.attachments : null
    submissionEnabled: session ? session.canSend : false
    message: session ? session.attachmentMessage : ""
    modelItems: session ? session.modelSelectorItems : []
    currentModel: session ? session.modelSelectorCurrentItem : null
    reasoningItems: session ? session.reasoningItems : []
    currentReasoning: session ? session.currentReasoning : null
    toolApproval: session ? session.toolApproval : null

    onSessionChanged: _takeDraft()
    Component.onCompleted: _takeDraft()
    onTextChanged: {
        // Writing the value the draft already holds changes nothing, so this does not loop.
        if (root.session)
            root.session.draft = root.text;
    }

    Connections {
        target: root.session

        function onDraftChanged() {
            root._takeDraft();
        }
    }

    onSubmitted: text => {
        if (!root.session.send(text))
            return;
        root.text = "";
        root.messageSent();
    }
    onCancelled: root.session.cancel()
    onModelActivated: item => root.session.selectModel(item.id)
    onReasoningActivated: item => root.session.selectReasoning(item.id)
    onToolApproved: always => root.session.approveTool(always)
    onToolDeclined: root.session.declineTool()
}
