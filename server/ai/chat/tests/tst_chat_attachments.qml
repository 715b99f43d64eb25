import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

Item {
    id: root
    width: 480
    height: 240

    AttachmentModel {
        id: attachmentModel
    }

    TextField {
        id: field
        width: 300
    }

    AttachmentPasteHandler {
        id: handler
        model: attachmentModel
        target: field
    }

    Column {
        y: 50
        Repeater {
            id: cards
            model: attachmentModel.items
            delegate: Text {
                required property var modelData
                readonly property var content: modelData.content
                text: modelData.name + (content.valid ? " · " + content.revealLabel : " …")
            }
        }
    }

    ListView {
        id: rows
        y: 120
        width: 480
        height: 100
        model: chatFixture.conversation()
        delegate: Text {
            required property string query
            required property string response
            required property string error
            required property bool pending
            required property var attachments
            text: query + " → " + response
        }
    }

    TestCase {
        name: "ChatAttachments"
        when: windowShown

        function test_a_paste_of_text_reaches_the_field_and_one_of_files_the_model() {
            field.forceActiveFocus()
            chatFixture.setClipboardText("plain words")
            keySequence(StandardKey.Paste)
            compare(field.text, "plain words")
            compare(attachmentModel.count, 0)

            field.text = ""
            const path = chatFixture.writeFile("notes.txt", "hello")
            chatFixture.setClipboardFiles([path])
            keySequence(StandardKey.Paste)
            compare(field.text, "", "the field receives nothing")
            compare(attachmentModel.count, 1)
            tryCompare(attachmentModel, "ready", true)

            handler.enabled = false
            keySequence(StandardKey.Paste)
            compare(attachmentModel.count, 1, "a disabled handler lets the paste through")
            handler.enabled = true
        }

        function test_the_attachment_content_in_a_delegate() {
            tryCompare(attachmentModel, "ready", true)
            compare(cards.count, 1)
            const content = cards.itemAt(0).content
            verify(content.valid)
            verify(!content.image)
            verify(content.hasFile)
            verify(content.canOpen)
            verify(content.canCopyContents)
            verify(!content.hasLink)
            compare(content.revealLabel, "Show in File Explorer")
            verify(!content.imageSource().valid)
            compare(cards.itemAt(0).text, "notes.txt · Show in File Explorer")
        }

        function test_the_conversation_roles_by_name() {
            compare(rows.count, 1)
            const row = rows.itemAtIndex(0)
            compare(row.query, "What is in the file?")
            compare(row.response, "A list of names.")
            compare(row.error, "")
            compare(row.pending, false)
            compare(row.attachments.length, 1)
            compare(row.attachments[0].name, "notes.txt")

            const image = grabImage(root)
            image.save(chatFixture.artefactPath("chat_attachments.png"))
        }
    }
}
