import QtQuick
import QtTest

// The session's properties as a view binds to them.
TestCase {
    name: "ChatSessionProperties"

    function test_a_new_chat_then_a_sent_message() {
        compare(chatSession.title, "New chat")
        compare(chatSession.conversationId, "")
        verify(!chatSession.loading)
        verify(chatSession.canSend)
        verify(!chatSession.needsModel)
        verify(!chatSession.streaming)
        compare(chatSession.attachmentMessage, "")
        compare(chatSession.attachments.count, 0)
        compare(chatSession.toolApproval, undefined)
        compare(chatSession.modelSelectorItems.length, 1)
        compare(chatSession.modelSelectorItems[0].title, "Test AI")
        compare(chatSession.modelSelectorCurrentItem.id, "test:m1")
        compare(chatSession.modelSelectorCurrentItem.displayName, "Model one")
        compare(chatSession.reasoningItems.length, 0)

        chatSession.draft = "Half a thought"
        compare(chatSession.draft, "Half a thought")

        verify(chatSession.send("What is 2+2?"))
        compare(chatSession.title, "What is 2+2?")
        verify(chatSession.conversationId.length > 0)
        verify(chatSession.streaming)
        verify(chatSession.awaitingResponse)
        verify(!chatSession.thinking)
        verify(!chatSession.canSend)
        compare(chatSession.draft, "Half a thought", "the composer clears its own text")
    }
}
