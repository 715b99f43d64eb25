// The chat session against a real conversation store, with a provider whose answers the test
// emits: sending and its refusals, message parts, the save points, tool approvals, titles,
// loading a stored conversation and the model and reasoning pickers.
#include "server/ai/chat/chat_session.h"

#include "server/ai/chat/chat_prompts.h"
#include "server/ai/chat/model_picker.h"
#include "server/ai/chat/tests/chat_world.h"
#include "server/core/write_retry.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_images.h"

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <glaze/json/generic.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using chattest::ChatWorld;
using testsupport::FakeChatStream;

// Writes the bytes under the world's profile root and returns the full path, in the form
// addFiles() takes. The file closes when the function returns, so the bytes are out before a
// session reads them. Opening it write-only truncates it, so a second call with the same name
// replaces the content.
QString writeProfileFile(const ChatWorld &world, const QString &name, const QByteArray &bytes) {
  const QString path = world.profile.root() + u'/' + name;
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return path;
}

// Gives the raw bytes of the user's settings file, so that a test can compare them before and
// after an action and see that nothing was written. A file that cannot be opened counts as empty,
// so a world without settings still compares equal to itself.
QByteArray settingsText(const ChatWorld &world) {
  QFile file(QString::fromStdString(world.registry.config()->userConfigPath().string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds files to the composer and waits until they are read.
void attach(ChatSession &session, const QStringList &paths) {
  // addFiles() returns before the files are read. A send() straight after it would race with the
  // reading, so the helper holds the test until ready().
  session.attachments()->addFiles(paths);
  testsupport::waitUntil([&] { return session.attachments()->ready(); });
}

// Reads a turn's status from the store, not from the session, so it shows what was really saved. A
// missing conversation or a turn index past the end gives "(none)", which fails a comparison with
// a readable value instead of indexing out of range.
std::string statusOf(ChatWorld &world, const ChatSession &session, std::size_t turn = 0) {
  const auto stored = world.stored(session.conversationId().toStdString());
  if (!stored || stored->turns.size() <= turn)
    return "(none)";
  return stored->turns[turn].status;
}

// Gives the first part that holds a string, skipping pictures and tool calls before it. A message
// of "Compare", "Image: a.png" and a picture gives "Compare"; a message with no text gives an
// empty string.
std::string firstText(const AI::ChatMessage &message) {
  for (const AI::ChatPart &part : message.parts)
    if (const auto *text = std::get_if<std::string>(&part))
      return *text;
  return {};
}

// Answers the running turn's first stream and waits for the turn's end.
void answer(ChatWorld &world, ChatSession &session, std::size_t stream, std::vector<std::string> chunks) {
  // `stream` counts the streams of the whole world in the order they were asked for, title
  // requests included, so callers must work out which number their turn got. A missing stream ends
  // this helper but not the calling test, because a fatal assertion returns from its own function
  // only.
  std::shared_ptr<FakeChatStream> running = world.provider->stream(stream);
  ASSERT_TRUE(running);
  running->answer(chunks);
  testsupport::waitUntil([&] { return !session.streaming(); });
}

// --- sending ---

TEST(ChatSessionSend, RefusalsChangeNothing) {
  ChatWorld world;
  auto session = world.session();
  QSignalSpy changed(session.get(), &ChatSession::conversationChanged);
  ASSERT_TRUE(session->canSend());

  // White space alone is refused because nothing is attached. The same kind of text with a file is
  // accepted, as the first case of ProvisionalTitles shows. The refusal leaves the title and the
  // empty id as they were.
  EXPECT_FALSE(session->send(QStringLiteral(" \n\t ")));
  EXPECT_EQ(session->title(), "New chat");
  EXPECT_TRUE(session->conversationId().isEmpty());
  EXPECT_EQ(changed.count(), 0);

  // This send is accepted and gives the session its conversation id. The turn stays open until its
  // stream is answered, which is what makes the next send a refusal.
  ASSERT_TRUE(session->send(QStringLiteral("First")));
  EXPECT_FALSE(session->send(QStringLiteral("While running"))) << "a turn is running";
  answer(world, *session, 0, {"Done"});
  ASSERT_TRUE(session->send(QStringLiteral("Second")));
  answer(world, *session, 2, {"Done"}); // stream 1 is the title request
  EXPECT_EQ(changed.count(), 1) << "only the first send makes a conversation";

  const std::string id = session->conversationId().toStdString();
  // The conversation is removed through the store and not through the session. The session has to
  // learn of it by itself, then refuse further messages and give the reason in
  // attachmentMessage().
  auto removal = world.store().remove(id);
  testsupport::waitUntil([&] { return removal.isFinished(); });
  EXPECT_FALSE(session->canSend());
  EXPECT_EQ(session->attachmentMessage(), "This conversation was deleted.");
  EXPECT_FALSE(session->send(QStringLiteral("After deletion")));

  // No event is handled between load() and the two checks, so the session is still loading, even
  // though the id was deleted and the load cannot succeed. Sending is blocked from the moment
  // load() is called.
  auto loading = world.session();
  loading->load(id);
  EXPECT_TRUE(loading->loading());
  EXPECT_FALSE(loading->send(QStringLiteral("While loading")));
}

// The title a conversation has before a model suggests one comes from the first message: runs of
// white space become one space and the result is cut at 100 characters. The stored query is
// trimmed at its ends but keeps its inner white space. With blank text the file's name becomes the
// title and the query is empty.
TEST(ChatSessionSend, ProvisionalTitles) {
  struct Case {
    const char *name;
    QString text;
    bool withFile;
    QString query;
    QString title;
  };
  // The raw text is 60 + 4 + 88 = 152 characters. With the break collapsed to one space it is 149,
  // and the cut at 100 leaves 60 a's, the space and 39 b's.
  const QString longText = QString(60, u'a') + QStringLiteral("\n\n  ") + QString(88, u'b');
  const Case cases[] = {
      {"blank text with a file", QStringLiteral("   "), true, QString(), QStringLiteral("notes.txt")},
      {"150 characters over lines", longText, false, longText,
       (QString(60, u'a') + u' ' + QString(88, u'b')).left(100)},
      {"runs of white space", QStringLiteral(" What\tis \n\n 2+2? "), false, QStringLiteral("What\tis \n\n 2+2?"),
       QStringLiteral("What is 2+2?")},
  };
  // A new world for each case makes each message the first of its conversation, the one that sets
  // the title.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChatWorld world;
    auto session = world.session();
    if (c.withFile)
      attach(*session, {writeProfileFile(world, QStringLiteral("notes.txt"), "abc")});
    ASSERT_TRUE(session->send(c.text));
    EXPECT_EQ(session->title(), c.title);
    EXPECT_LE(session->title().size(), 100);
    // No stream has been answered yet, so this record was written by the send itself. That is why
    // its status is still "running".
    const auto stored = world.stored(session->conversationId().toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->info.title, c.title.toStdString());
    ASSERT_EQ(stored->turns.size(), 1u);
    EXPECT_EQ(QString::fromStdString(stored->turns[0].query), c.query);
    EXPECT_EQ(stored->turns[0].status, "running");
  }
}

TEST(ChatSessionSend, ARefusedAgentSendStoresNothing) {
  ChatWorld world;
  auto session = world.session();
  ASSERT_TRUE(session->send(QStringLiteral("First")));
  // The first turn must have reached the provider before it is cancelled, or the test would not
  // exercise a turn that ends.
  ASSERT_TRUE(world.provider->stream(0));
  // A view that sends again as soon as streaming ends reaches the agent while it still finishes;
  // the agent refuses that message.
  std::optional<bool> followUp;
  std::optional<bool> couldSend;
  // The signal comes when streaming starts as well as when it ends, so the handler ignores the
  // start. The check on followUp lets it send once: without it, the end of the "Now" turn below
  // would send the follow-up again.
  QObject::connect(session.get(), &ChatSession::streamingChanged, session.get(), [&] {
    if (session->streaming() || followUp)
      return;
    couldSend = session->canSend();
    followUp = session->send(QStringLiteral("Follow-up"));
  });
  // cancel() ends the streaming before it returns, so the handler above has already run when
  // followUp is checked on the next line.
  session->cancel();
  ASSERT_TRUE(followUp);
  // canSend() is true here and send() still fails. Callers must therefore look at what send()
  // returns and not rely on canSend() alone.
  EXPECT_EQ(couldSend, true);
  EXPECT_FALSE(*followUp);
  EXPECT_EQ(session->conversationModel()->rowCount(), 1);
  const auto stored = world.stored(session->conversationId().toStdString());
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->turns.size(), 1u) << "no turn is stored for the refused message";
  EXPECT_EQ(stored->turns[0].status, "cancelled") << "the turn that ended keeps its own record";

  ASSERT_TRUE(session->send(QStringLiteral("Now")));
  // This is stream 1, straight after the cancelled turn's stream 0: the refused message opened no
  // stream, and a cancelled first turn asks for no title.
  answer(world, *session, 1, {"Fine"});
  const auto after = world.stored(session->conversationId().toStdString());
  ASSERT_EQ(after->turns.size(), 2u);
  EXPECT_EQ(after->turns[1].position, 1) << "the refused message used no position";
  EXPECT_EQ(after->turns[1].status, "completed");
}

TEST(ChatSessionMessage, PartsAnnounceEachFile) {
  const auto image = [](const char *name, const char *data) {
    FileAttachment file;
    file.name = name;
    file.content = AttachmentImage{"image/png", data, 3};
    return file;
  };
  const FileAttachment a = image("a.png", "QUFB");
  const FileAttachment b = image("b.png", "QkJC");
  // The message starts with the text, then has a line naming each file right before that file's
  // picture. The model can so tell which name belongs to which picture, and the order of the files
  // must be kept.
  const AI::ChatMessage both = ChatSession::userMessage(QStringLiteral("Compare"), {&a, &b});
  EXPECT_EQ(both.role, AI::ChatRole::User);
  const std::vector<AI::ChatPart> expected{std::string("Compare"), std::string("Image: a.png"),
                                           AI::ImagePart{"image/png", "QUFB", {}}, std::string("Image: b.png"),
                                           AI::ImagePart{"image/png", "QkJC", {}}};
  EXPECT_EQ(both.parts, expected);

  FileAttachment notes;
  notes.name = "notes.txt";
  notes.content = QByteArray("abc");
  // An empty text adds no part at all. A text file is sent as one string: a line with its name, a
  // blank line, then its content.
  const AI::ChatMessage alone = ChatSession::userMessage(QString(), {&notes});
  EXPECT_EQ(alone.parts, std::vector<AI::ChatPart>{std::string("Attached text file: notes.txt\n\nabc")});
}

TEST(ChatSessionMessage, AttachmentAndResourceMaps) {
  // Stored in the order a produced picture, then the user's file: only the file is listed, and
  // keeps its index.
  AI::ConversationAttachment picture;
  picture.id = "p";
  picture.name = "image.png";
  picture.content = AI::AttachmentImage{"image/png", "AAAA", 3};
  picture.fromUser = false;
  AI::ConversationAttachment notes;
  notes.id = "n";
  notes.name = "notes.txt";
  // 1536 bytes are 1.5 times 1024, which the list shows as "1.50 KiB".
  notes.content = std::string(1536, 'a');
  notes.originalPath = "/stored/notes.txt";
  const QVariantList maps = ChatSession::attachmentList(nullptr, {picture, notes});
  ASSERT_EQ(maps.size(), 1);
  const QVariantMap map = maps[0].toMap();
  // The id is the position in the full stored list, where the picture has 0 and the file 1.
  // Numbering the filtered list instead would give 0 and point back at the picture.
  EXPECT_EQ(map.value("id").toInt(), 1);
  EXPECT_EQ(map.value("name").toString(), "notes.txt");
  EXPECT_EQ(map.value("detail").toString(), "1.50 KiB");
  EXPECT_FALSE(map.value("loading").toBool());
  EXPECT_TRUE(map.value("error").toString().isEmpty());
  const auto content = map.value("content").value<AttachmentContent>();
  EXPECT_EQ(content.path(), QStringLiteral("/stored/notes.txt"));
  ASSERT_TRUE(content.file());
  // The content carries the path of the stored copy and no bytes, so listing a conversation's
  // files does not put their data into the maps.
  EXPECT_TRUE(content.file()->data.isEmpty()) << "the view acts on the stored copy";

  ChatWorld world;
  auto session = world.session();
  ASSERT_TRUE(session->send(QStringLiteral("Report, please")));
  std::shared_ptr<FakeChatStream> stream = world.provider->stream(0);
  ASSERT_TRUE(stream);
  struct Case {
    const char *name;
    AI::ResourcePart resource;
    QString title;
    QString detail;
  };
  // The detail line depends on what the resource holds. 2048 bytes give the type and "2.00 KiB".
  // In the second case the status decides, so its ten bytes are not shown as a size. Without data
  // there is nothing to open, and without a name the title falls back to "Attachment".
  const Case cases[] = {
      {"data kept by the store", {.id = "r1", .name = "report.pdf", .data = QByteArray(2048, 'x')},
       "report.pdf", QString::fromUtf8("PDF · 2.00 KiB")},
      {"reported without a preview", {.id = "r2", .name = "plan.pdf", .data = QByteArray(10, 'x'), .status = 2},
       "plan.pdf", "Preview unavailable"},
      {"nothing to open", {.id = "r3"}, "Attachment", "File unavailable"},
  };
  for (const Case &c : cases)
    emit stream->resourceAdded(c.resource);
  // Resources that arrive one after another are gathered into a single content entry, so three
  // signals leave one ResourceList with three maps and not three entries.
  const auto &contents = session->conversationModel()->exchanges()[0].contents;
  ASSERT_EQ(contents.size(), 1u);
  const QVariantList resources = std::get<ChatConversationModel::ResourceList>(contents[0]).resources;
  ASSERT_EQ(resources.size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].name);
    const QVariantMap resource = resources[i].toMap();
    EXPECT_EQ(resource.value("name").toString(), cases[i].title);
    EXPECT_EQ(resource.value("detail").toString(), cases[i].detail);
    // A QVariantMap sorts its keys, so the list can be compared as it stands. The same four keys
    // are there in each case, even when a value has nothing to say; a view that read a missing key
    // would get undefined.
    EXPECT_EQ(resource.keys(), (QStringList{"content", "detail", "name", "preview"}));
  }
  const auto stored = world.stored(session->conversationId().toStdString());
  ASSERT_TRUE(stored);
  // The two messages are the user's and the answer so far. The stream has not finished, so the
  // resources alone caused the save.
  ASSERT_EQ(stored->turns[0].messages.size(), 2u) << "each resource is a save point";

  // No model chosen: nothing to say about pictures yet.
  ChatWorld bare(false);
  auto unchosen = bare.session();
  unchosen->attachments()->addFiles({writeProfileFile(bare, QStringLiteral("red.png"), testsupport::pngBytes(4))});
  testsupport::waitUntil([&] { return unchosen->attachments()->ready(); });
  EXPECT_TRUE(unchosen->attachments()->hasImages());
  EXPECT_TRUE(unchosen->attachmentMessage().isEmpty());
  // The picture is already attached when the model is chosen, so the check has to run again on
  // each change of model: "text" blocks sending with a message, and "m1" clears it without the
  // file being added again.
  unchosen->selectModel(QStringLiteral("test:text"));
  EXPECT_EQ(unchosen->attachmentMessage(), "Choose a model that supports images for this conversation.");
  EXPECT_FALSE(unchosen->canSend());
  unchosen->selectModel(QStringLiteral("test:m1"));
  EXPECT_TRUE(unchosen->attachmentMessage().isEmpty());
  EXPECT_TRUE(unchosen->canSend());
}

// --- save points ---

TEST(ChatSessionSave, TurnsAreStoredAtTheirSavePoints) {
  ChatWorld world;
  auto session = world.session();
  attach(*session, {writeProfileFile(world, QStringLiteral("notes.txt"), "abc")});
  ASSERT_TRUE(session->send(QStringLiteral("Draw it")));
  const std::string id = session->conversationId().toStdString();
  {
    const auto stored = world.stored(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->turns[0].status, "running");
    EXPECT_EQ(stored->turns[0].messages.size(), 1u) << "the user's message";
  }

  std::shared_ptr<FakeChatStream> stream = world.provider->stream(0);
  ASSERT_TRUE(stream);
  // Text alone causes no save. It reaches the store with the next event that does, here the
  // picture below.
  emit stream->dataAdded("Here is ");
  {
    const auto stored = world.stored(id);
    EXPECT_EQ(stored->turns[0].messages.size(), 1u) << "streamed text waits for the next save point";
  }
  const QByteArray png = testsupport::pngBytes(4);
  // The picture arrives as base64, while the store keeps decoded bytes in a file, which is why the
  // saved file is compared with the raw PNG. The same save takes along the text streamed before
  // it.
  emit stream->imageAdded(AI::ImagePart{"image/png", png.toBase64().toStdString(), {}});
  {
    const auto stored = world.stored(id);
    ASSERT_TRUE(stored);
    const auto &attachments = stored->turns[0].attachments;
    // The user's file comes first and the produced picture after it. fromUser tells them apart,
    // and it is what keeps the picture out of the query's attachment list further down.
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0].name, "notes.txt");
    EXPECT_TRUE(attachments[0].fromUser);
    EXPECT_EQ(attachments[1].name, "image.png");
    EXPECT_FALSE(attachments[1].fromUser);
    QFile saved(QString::fromStdString(attachments[1].originalPath));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), png);
    ASSERT_EQ(stored->turns[0].messages.size(), 2u);
    EXPECT_EQ(firstText(stored->turns[0].messages[1].message), "Here is ");
  }
  // The picture switches to the stored file once the save is done.
  const auto &contents = session->conversationModel()->exchanges()[0].contents;
  // `contents` refers to the live model, so the loop sees it change. The kind of the entry is
  // checked before std::get, which would throw on another kind. The source stays empty until the
  // picture has a file to point to.
  testsupport::waitUntil([&] {
    return contents.size() > 1 && std::holds_alternative<ChatConversationModel::ImageContent>(contents[1]) &&
           !std::get<ChatConversationModel::ImageContent>(contents[1]).source.isEmpty();
  });
  ASSERT_GT(contents.size(), 1u);
  EXPECT_TRUE(std::get<ChatConversationModel::ImageContent>(contents[1]).source.endsWith("image.png"));
  EXPECT_EQ(session->conversationModel()->data(session->conversationModel()->index(0),
                                                ChatConversationModel::AttachmentsRole)
                .toList()
                .size(),
            1)
      << "the produced picture is not one of the query's attachments";

  // The stream finishes with a tool call outstanding, so the turn does not end: it waits for the
  // user's decision. The call has to be in the store by then, or a program that stopped now would
  // lose it.
  emit stream->toolCallRequested(AI::ToolCallPart{"c1", "notes_write", "{}"});
  emit stream->finished();
  testsupport::waitUntil([&] { return session->toolApproval().isValid(); });
  {
    const auto stored = world.stored(id);
    ASSERT_EQ(stored->turns[0].toolCalls.size(), 1u) << "the call is stored while it waits";
    EXPECT_EQ(stored->turns[0].toolCalls[0].name, "notes_write");
  }
  session->declineTool();
  // After the refusal the agent goes back to the model, and that request is stream 1. No title has
  // been asked for yet because the first turn is still open.
  answer(world, *session, 1, {"Declined, then."});
  const auto stored = world.stored(id);
  EXPECT_EQ(stored->turns[0].status, "completed");
  EXPECT_EQ(stored->turns[0].toolCalls[0].status, AI::ToolCallStatus::Declined);
  EXPECT_EQ(stored->turns[0].modelLabel, "Model one");
  EXPECT_EQ(session->modelLabel(), "Model one");
}

// A turn the store could not save is marked so on its row, with why, while the answer goes on;
// once the store's folder can be written the turn is saved by itself, whole, and the mark goes.
TEST(ChatSessionSave, ATurnNotSavedIsMarkedUntilTheStoreSavesIt) {
  ChatWorld world;
  auto session = world.session();
  ASSERT_TRUE(session->send(QStringLiteral("First")));
  answer(world, *session, 0, {"One."});
  const std::string id = session->conversationId().toStdString();
  // The store opens on its first use and makes its folders then: the folder is blocked after.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const auto stored = world.stored(id);
    return stored && stored->turns.size() == 1 && stored->turns[0].status == "completed";
  }));
  const fs::path attachments = world.store().directory() / "attachments";
  // A plain file takes the place of the attachments folder, so nothing can be written below it.
  // The database itself is left alone, and the first turn stays readable.
  fs::remove_all(attachments);
  std::ofstream(attachments) << "no folder";

  // The second message carries a file, which gives its save something to put into the blocked
  // folder.
  attach(*session, {writeProfileFile(world, QStringLiteral("notes.txt"), "abc")});
  ASSERT_TRUE(session->send(QStringLiteral("Second")));
  ChatConversationModel &model = *session->conversationModel();
  // Gives the text of a row's mark; an empty string means the turn has no unsaved state to show.
  const auto mark = [&](int row) { return model.data(model.index(row), ChatConversationModel::UnsavedRole).toString(); };
  ASSERT_TRUE(testsupport::waitUntil([&] { return !mark(1).isEmpty(); }));
  EXPECT_EQ(mark(0), "") << "the first turn was saved";
  // The newest stream is the second turn's (a title may have asked in between).
  ASSERT_TRUE(testsupport::waitUntil([&] { return session->streaming(); }));
  // The stream is taken from the end of the list because its number is not fixed: the first turn's
  // title request may lie between the two answers.
  answer(world, *session, world.provider->streams.size() - 1, {"Two."});
  ASSERT_FALSE(session->streaming());

  fs::remove(attachments);
  // What the store's retry would bring after its delay, brought now.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    // The retry is asked for on each round of the wait, not once, so the test does not depend on
    // the save succeeding at the first try.
    core::WriteRetry::tryWaitingNow();
    return mark(1).isEmpty();
  }));
  const auto stored = world.stored(id);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->turns.size(), 2u);
  // The answer came while the folder was blocked, so the retry must write the turn as it is now
  // and not as it was when the save first failed.
  EXPECT_EQ(stored->turns[1].status, "completed");
  EXPECT_EQ(stored->turns[1].query, "Second");
}

// As a person met it: one turn stored, the disk then filled to its last byte (a real tmpfs); four
// times the chat opened on the conversation, a question answered, the chat closed; then opened
// once more with three follow-ups. Each opening shows the turns kept so far, marked in the stores'
// words, and asks after them; once there is room every turn is stored, in the order asked.
TEST(ChatSessionSave, TurnsKeptWhileTheDiskIsFullAreAllStoredThroughChatsClosedAndOpenedAgain) {
  ChatWorld world;
  // The small file system of 16 MiB covers the store's directory before the first conversation is
  // stored, so the database itself lies on the disk that is filled later.
  testsupport::FullDisk disk(world.store().directory(), 16 << 20);
  ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
  // The stream that asks `question` (a title's may come between).
  const auto streamOf = [&](const QString &question) -> std::optional<std::size_t> {
    // Searches from the newest request back. The test comes before the decrement, so the unsigned
    // counter stops after 0 and does not wrap. A title request does not match, because its last
    // message is a transcript starting with "User: " and not the bare question.
    for (std::size_t n = world.provider->payloads.size(); n-- > 0;) {
      const auto &messages = world.provider->payloads[n].messages;
      if (!messages.empty() && messages.back().role == AI::ChatRole::User &&
          firstText(messages.back()) == question.toStdString())
        return n;
    }
    return std::nullopt;
  };
  // Asks one question and sees it through to the end. The request may be opened only after send()
  // returns, so the helper waits for it to appear before looking up its stream number.
  const auto ask = [&](ChatSession &session, const QString &question) {
    ASSERT_TRUE(session.send(question));
    ASSERT_TRUE(testsupport::waitUntil([&] { return streamOf(question).has_value(); }));
    answer(world, session, *streamOf(question), {"Answer to " + question.toStdString()});
    ASSERT_FALSE(session.streaming());
  };
  // Opens the stored conversation in a new session, as a reopened chat would. The spy is made
  // before load() so that the signal cannot be missed. The check is EXPECT and not ASSERT because
  // the lambda returns a value.
  const auto open = [&](const std::string &id) {
    auto session = world.session();
    QSignalSpy loaded(session.get(), &ChatSession::conversationLoaded);
    session->load(id);
    EXPECT_TRUE(loaded.wait());
    return session;
  };
  // Collects the marks of the rows from top to bottom, with an empty string for a saved turn, so a
  // whole chat can be compared at once.
  const auto marks = [](ChatSession &session) {
    ChatConversationModel &model = *session.conversationModel();
    std::vector<std::string> found;
    for (int row = 0; row < model.rowCount(); ++row)
      found.push_back(model.data(model.index(row), ChatConversationModel::UnsavedRole).toString().toStdString());
    return found;
  };
  const std::string notSaved = "Not saved: Database or disk is full. Saved as soon as it can be written.";

  std::string id;
  {
    // The session lives in its own block, so this chat is closed before the disk is filled.
    auto session = world.session();
    ask(*session, QStringLiteral("First"));
    id = session->conversationId().toStdString();
  }
  // The first turn must be on the disk as completed before the disk is filled. Otherwise it would
  // count among the unsaved ones and the numbers below would not hold.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const auto stored = world.stored(id);
    return stored && stored->turns.size() == 1 && stored->turns[0].status == "completed";
  }));
  ASSERT_TRUE(disk.fill());

  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    auto session = open(id);
    // On round i the chat shows "First" and the i - 1 questions of the earlier rounds. Those are
    // not on the disk, and the sessions that asked them are gone, so it is the store that keeps
    // them and gives them to a new session.
    ASSERT_EQ(session->conversationModel()->rowCount(), i) << "the turns kept so far are shown";
    ask(*session, QStringLiteral("Between %1").arg(i));
    // The mark is awaited before the round ends and closes the chat, so the failed save has been
    // noticed while its session still exists.
    ASSERT_TRUE(testsupport::waitUntil([&] { return marks(*session).back() == notSaved; })) << marks(*session).back();
  }
  auto session = open(id);
  // Five rows: the first turn, which reached the disk, and the four asked since.
  std::vector<std::string> expected{"", notSaved, notSaved, notSaved, notSaved};
  EXPECT_EQ(marks(*session), expected);
  for (int i = 1; i <= 3; ++i)
    ask(*session, QStringLiteral("Follow-up %1").arg(i));
  // Four turns from the closed chats and three from this one make seven. Each turn counts once,
  // although it is saved at more than one point while it runs.
  ASSERT_TRUE(testsupport::waitUntil([&] { return world.store().database().unsavedCount() == 7; }))
      << world.store().database().unsavedCount();

  disk.makeRoom();
  // Nothing asks for a retry here, unlike in the test above: the store has to try again by itself,
  // which is why the wait may take up to 30 seconds.
  ASSERT_TRUE(testsupport::waitUntil([&] { return world.store().database().unsavedCount() == 0; }, std::chrono::seconds(30)))
      << "what was kept lands once there is room by itself";
  // The open chat has eight rows, one saved early and seven saved now. The marks go without the
  // conversation being loaded again, even on rows asked in chats that were closed.
  EXPECT_EQ(marks(*session), std::vector<std::string>(8, ""));
  session.reset();
  // A second store on the same directory reads what is on the disk. The world's own store could
  // answer from what it still holds in memory.
  AI::ConversationStore fresh(world.store().directory());
  QFuture<AI::StoreResult<AI::Conversation>> loaded = fresh.load(id);
  ASSERT_TRUE(testsupport::waitUntil([&] { return loaded.isFinished(); }));
  const AI::StoreResult<AI::Conversation> conversation = loaded.result();
  ASSERT_TRUE(conversation);
  std::vector<std::string> queries;
  for (const AI::ConversationTurn &turn : conversation->turns)
    queries.push_back(turn.query + " " + turn.status);
  EXPECT_EQ(queries, (std::vector<std::string>{"First completed", "Between 1 completed", "Between 2 completed",
                                               "Between 3 completed", "Between 4 completed", "Follow-up 1 completed",
                                               "Follow-up 2 completed", "Follow-up 3 completed"}));
}

TEST(ChatSessionSave, ASessionDestroyedMidTurnStoresItCancelled) {
  ChatWorld world;
  auto session = world.session();
  ASSERT_TRUE(session->send(QStringLiteral("Long question")));
  ASSERT_TRUE(world.provider->stream(0));
  const std::string id = session->conversationId().toStdString();
  // Destroying the session has to end its turn and store it, since no one is left to do so later.
  // Without this the record would stay "running".
  session.reset();
  const auto stored = world.stored(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->turns[0].status, "cancelled");
  EXPECT_TRUE(world.titleAgents.empty()) << "a cancelled first turn asks for no title";
}

// --- approvals ---

TEST(ChatSessionApproval, AlwaysAllowStoresThePolicyOfARegisteredToolAndApprovesAnAgentToolOnce) {
  ChatWorld world;
  auto session = world.session();
  ASSERT_TRUE(session->send(QStringLiteral("Write it down")));
  std::shared_ptr<FakeChatStream> stream = world.provider->stream(0);
  ASSERT_TRUE(stream);
  emit stream->toolCallRequested(AI::ToolCallPart{"c1", "notes_write", "{}"});
  emit stream->finished();
  ASSERT_TRUE(testsupport::waitUntil([&] { return session->toolApproval().isValid(); }));
  EXPECT_EQ(world.registry.toolRegistry()->policy("notes", "write"), AI::ToolPolicy::Ask);

  // The argument asks for the choice to be kept. The call name "notes_write" stands for the tool
  // "write" of "notes", whose policy changes from Ask to Allow, and the waiting call runs as well.
  session->approveTool(true);
  EXPECT_EQ(world.registry.toolRegistry()->policy("notes", "write"), AI::ToolPolicy::Allow);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !world.toolLog->runs.empty(); }));
  EXPECT_FALSE(session->toolApproval().isValid());

  // A tool the agent program runs itself: the call is approved, no policy is written.
  std::shared_ptr<FakeChatStream> next = world.provider->stream(1);
  ASSERT_TRUE(next);
  // The agent program first reports the call with its id and name, and the request for approval
  // then refers to it by id alone. The order matters: the session needs the activity to know what
  // it is asking about.
  emit next->toolActivityChanged(AI::ToolActivity{.callId = "b1", .name = "shell", .arguments = "{}"});
  emit next->approvalRequested("b1");
  ASSERT_TRUE(session->toolApproval().isValid());
  // Taken after the first approval has changed a policy, so a difference later could come only
  // from the second approval.
  const QByteArray before = settingsText(world);
  session->approveTool(true);
  ASSERT_EQ(next->approvals.size(), 1u);
  EXPECT_EQ(next->approvals[0].callId, "b1");
  EXPECT_TRUE(next->approvals[0].approve);
  EXPECT_FALSE(next->approvals[0].always) << "no policy records it, so the agent is told this call only";
  EXPECT_EQ(settingsText(world), before);
}

TEST(ChatSessionApproval, CancelWhileWaitingEndsTheTurnCancelled) {
  ChatWorld world;
  auto session = world.session();
  ASSERT_TRUE(session->send(QStringLiteral("Write it down")));
  std::shared_ptr<FakeChatStream> stream = world.provider->stream(0);
  ASSERT_TRUE(stream);
  emit stream->toolCallRequested(AI::ToolCallPart{"c1", "notes_write", "{}"});
  emit stream->finished();
  ASSERT_TRUE(testsupport::waitUntil([&] { return session->toolApproval().isValid(); }));
  // The spy starts after the request for approval has appeared, so what it counts comes from
  // cancel().
  QSignalSpy approval(session.get(), &ChatSession::toolApprovalChanged);

  // The checks below follow without a wait: cancel() withdraws the approval, ends the turn and
  // stores it before it returns. The waiting call is recorded as cancelled too and the tool does
  // not run.
  session->cancel();
  EXPECT_FALSE(session->toolApproval().isValid());
  EXPECT_GE(approval.count(), 1);
  EXPECT_FALSE(session->streaming());
  const auto stored = world.stored(session->conversationId().toStdString());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->turns[0].status, "cancelled");
  EXPECT_EQ(stored->turns[0].toolCalls[0].status, AI::ToolCallStatus::Cancelled);
  EXPECT_TRUE(world.toolLog->runs.empty());
}

// --- titles ---

TEST(ChatSessionTitle, AnAcceptedAnswerRenamesTheConversation) {
  struct Case {
    const char *name;
    std::string answer;
    std::optional<std::string> title; // none: the provisional one stays
  };
  // The answer is trimmed first, so the line break at the end of the second case does not make it
  // two lines. What then has a line break, is empty or is longer than 100 characters is dropped
  // and not shortened, unlike the provisional title, which is cut.
  const Case cases[] = {
      {"one line", "Simple arithmetic", "Simple arithmetic"},
      {"blanks trimmed", "  \tSimple arithmetic \n", "Simple arithmetic"},
      {"two lines", "Simple\narithmetic", std::nullopt},
      {"101 characters", std::string(101, 'x'), std::nullopt},
      {"100 characters", std::string(100, 'x'), std::string(100, 'x')},
      {"empty", "   ", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChatWorld world;
    // With a lightweight model set, the title request goes to "light" while the answer still comes
    // from "m1", as the list of requested models shows.
    world.provider->lightweight = AI::Model{.id = "light", .name = "Light", .capabilities = AI::kCompletion};
    auto session = world.session();
    QSignalSpy changed(session.get(), &ChatSession::conversationChanged);
    ASSERT_TRUE(session->send(QStringLiteral("What is 2+2?")));
    answer(world, *session, 0, {"It is ", "4."});
    std::shared_ptr<FakeChatStream> title = world.provider->stream(1);
    ASSERT_TRUE(title);
    ASSERT_EQ(world.provider->requestedModels, (std::vector<std::string>{"m1", "light"}));
    // The title request is separate from the conversation: it has no tools, a limit on its answer,
    // and two messages, the instruction and a transcript in which the two chunks are joined to "It
    // is 4."
    const AI::ChatCompletionPayload &payload = world.provider->payloads[1];
    EXPECT_EQ(payload.maxTokens, 512);
    EXPECT_TRUE(payload.ephemeral);
    EXPECT_TRUE(payload.tools.empty());
    ASSERT_EQ(payload.messages.size(), 2u);
    EXPECT_EQ(firstText(payload.messages[0]), ChatPrompts::kTitleInstruction);
    EXPECT_EQ(firstText(payload.messages[1]), "User: What is 2+2?\n\nAssistant: It is 4.");
    ASSERT_EQ(world.titleAgents.size(), 1u);

    title->answer({c.answer});
    const auto id = session->conversationId().toStdString();
    // The end of the title agent is the sign that its answer was handled. The refused cases need
    // it: a title that was turned down looks the same as one that has not been looked at yet.
    testsupport::waitUntil([&] { return world.titleAgents[0].isNull(); });
    EXPECT_TRUE(world.titleAgents[0].isNull()) << "the title agent is deleted once handled";
    const auto stored = world.stored(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->info.title, c.title.value_or("What is 2+2?"));
    if (c.title) {
      // The store has the new title before the session is sure to have heard of it, so the
      // session's title is awaited on its own.
      testsupport::waitUntil([&] { return session->title() == QString::fromStdString(*c.title); });
      EXPECT_EQ(session->title(), QString::fromStdString(*c.title));
    }
  }
}

TEST(ChatSessionTitle, OnlyACompletedFirstTurnAsks) {
  ChatWorld world;
  auto session = world.session();
  ASSERT_TRUE(session->send(QStringLiteral("First")));
  std::shared_ptr<FakeChatStream> failing = world.provider->stream(0);
  ASSERT_TRUE(failing);
  // The error alone is not the end: finished() follows it, and the turn is then stored as failed.
  emit failing->errorOccurred("The server is down");
  emit failing->finished();
  testsupport::waitUntil([&] { return !session->streaming(); });
  EXPECT_EQ(statusOf(world, *session), "failed");
  EXPECT_TRUE(world.titleAgents.empty()) << "a failed first turn gets no title";

  ASSERT_TRUE(session->send(QStringLiteral("Second")));
  // The failed turn opened no title stream, so the second question gets stream 1. The two requests
  // counted at the end are the two questions.
  answer(world, *session, 1, {"Fine"});
  EXPECT_EQ(statusOf(world, *session, 1), "completed");
  EXPECT_TRUE(world.titleAgents.empty()) << "later turns never ask";
  EXPECT_EQ(world.provider->requestedModels.size(), 2u);
}

TEST(ChatSessionTitle, TheTitleArrivesAfterTheSessionIsGoneAndADeadlineCancelsIt) {
  ChatWorld world;
  auto session = world.session();
  ASSERT_TRUE(session->send(QStringLiteral("What is 2+2?")));
  answer(world, *session, 0, {"4"});
  const std::string id = session->conversationId().toStdString();
  std::shared_ptr<FakeChatStream> title = world.provider->stream(1);
  ASSERT_TRUE(title);
  // The title agent must not belong to the session, or it would die here and the answer on the
  // next line would reach no one.
  session.reset();
  title->answer({"Simple arithmetic"});
  testsupport::waitUntil([&] { return world.titleAgents[0].isNull(); });
  EXPECT_EQ(world.stored(id)->info.title, "Simple arithmetic");

  // A request that outlives its deadline changes nothing.
  auto second = world.session();
  ASSERT_TRUE(second->send(QStringLiteral("Another question")));
  // The streams so far are 0 for the first answer, 1 for its title, 2 for this answer and 3 for
  // the second title.
  answer(world, *second, 2, {"Answer"});
  ASSERT_EQ(world.titleAgents.size(), 2u);
  ASSERT_TRUE(world.provider->stream(3));
  // Cancelling the agent takes the place of waiting for its deadline. The agent then asks to be
  // deleted later, and sending the deferred-delete events by hand does that without running an
  // event loop.
  world.titleAgents[1]->cancel();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(world.titleAgents[1].isNull());
  EXPECT_EQ(world.stored(second->conversationId().toStdString())->info.title, "Another question");
}

TEST(ChatSessionPrompt, TheContextBlockNamesDateZoneAndDesktop) {
  ChatWorld world;
  // Date, time zone and language are passed in, so the expected text does not depend on the
  // machine or the day the test runs.
  const std::string prompt =
      ChatPrompts::systemPrompt(*world.registry.config(), QDate(2026, 3, 5), QTimeZone("Europe/Berlin"),
                                QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_TRUE(prompt.starts_with("You are the AI assistant built into Orvanta"));
  EXPECT_TRUE(prompt.contains("\n\nContext:\n- Today is Thursday 5 March 2026 (Europe/Berlin).\n")) << prompt;
  EXPECT_TRUE(prompt.contains(", desktop environment: Explorer.\n")) << prompt;
  EXPECT_TRUE(prompt.contains("- The user's language: English (en-US).\n")) << prompt;
  // No instructions are set yet, so their section must be missing. The check is for the bare word,
  // so the fixed part of the prompt cannot contain it either.
  EXPECT_FALSE(prompt.contains("instructions")) << prompt;

  world.registry.config()->updateUser([](config::PartialConfig &user) {
    // The levels of the user's settings are optional and may be absent. Each one is used if it is
    // there and created if not, so that settings already present are kept.
    auto &providers = user.providers ? *user.providers : user.providers.emplace();
    auto &ai = providers["ai"];
    auto &preferences = ai.preferences ? *ai.preferences : ai.preferences.emplace();
    preferences["instructions"] = std::string("Answer in rhymes.");
  });
  const std::string instructed = ChatPrompts::systemPrompt(*world.registry.config(), QDate(2026, 3, 5),
                                                           QTimeZone("Europe/Berlin"));
  EXPECT_TRUE(instructed.ends_with("\n\nThe user gave these instructions for how to respond:\nAnswer in rhymes."));
  // A German default locale still writes English names.
  const std::string german = ChatPrompts::systemPrompt(*world.registry.config(), QDate(2026, 3, 5),
                                                       QTimeZone("Europe/Berlin"), QLocale(QLocale::German));
  EXPECT_TRUE(german.contains("- Today is Thursday 5 March 2026 (Europe/Berlin).")) << german;
}

TEST(ChatSessionPrompt, TheTitleTranscriptCutsEachSide) {
  AI::ConversationTurn turn;
  turn.query = std::string(3990, 'q');
  AI::ConversationAttachment a;
  a.name = "a.txt";
  AI::ConversationAttachment b;
  b.name = "bbbbbbbbbb.txt";
  turn.attachments = {a, b};
  // The second message holds a tool call between two texts. The texts are joined with nothing in
  // between and the call leaves no trace. The earlier answer does not appear in the transcript.
  std::vector<AI::AgentMessage> history{
      {1, AI::ChatMessage::fromText(AI::ChatRole::Assistant, "old answer")},
      {2, AI::ChatMessage{AI::ChatRole::Assistant, {std::string(3000, 'x'), AI::ToolCallPart{}, std::string(3000, 'y')}}},
  };
  const std::string transcript = ChatPrompts::titleTranscript(turn, history);
  // The attachment lines are cut with the query at 4000 characters; the answer stops at 4000 too.
  const std::string query = std::string(3990, 'q') + "\nAttachmen";
  // Compared inside EXPECT_TRUE, so a failure does not print two strings of some 8000 characters.
  EXPECT_TRUE(transcript == "User: " + query + "\n\nAssistant: " + std::string(3000, 'x') + std::string(1000, 'y'));
  // "User: " has 6 characters and the blank line with "Assistant: " has 13, which makes 8019 with
  // one full side and 4000 - 4 more at most; here both sides are full.
  EXPECT_EQ(transcript.size(), 6 + 4000 + 13 + 4000);
}

// --- loading ---

TEST(ChatSessionLoad, AnInterruptedConversationReplaysTurnByTurnAndContinues) {
  ChatWorld world;
  std::string id;
  {
    auto first = world.session();
    ASSERT_TRUE(first->send(QStringLiteral("One")));
    answer(world, *first, 0, {"Answer one"});
    ASSERT_TRUE(first->send(QStringLiteral("Two")));
    answer(world, *first, 2, {"Answer two"});
    id = first->conversationId().toStdString();
  }
  // The program ended while a third turn was running: the next start finds it interrupted.
  AI::ConversationInfo info = world.stored(id)->info;
  // The third turn is written straight into the store, with a question and part of an answer,
  // because a session that was closed properly would have stored it as cancelled. Positions count
  // from 0, so the third turn has 2.
  AI::ConversationTurn running;
  running.id = "third-turn";
  running.position = 2;
  running.query = "Three";
  running.options.model = AI::ModelRef{"test", "m1"};
  running.modelLabel = "Model one";
  running.messages = {{1, AI::ChatMessage::fromText(AI::ChatRole::User, "Three")},
                      {2, AI::ChatMessage::fromText(AI::ChatRole::Assistant, "Partial")}};
  world.store().save(info, running);
  // A new store on the same directory plays the part of the next program start, where turns left
  // running are turned into interrupted ones.
  world.registry.setConversationStore(std::make_unique<AI::ConversationStore>(world.store().directory()));
  ASSERT_EQ(world.stored(id)->turns.back().status, "interrupted");

  auto session = world.session();
  ChatConversationModel *model = session->conversationModel();
  // Rows come one per event-loop pass: a call posted when a row appears runs before the next one.
  std::vector<int> rowsSeen;
  QObject::connect(model, &QAbstractItemModel::rowsInserted, model, [&] {
    QMetaObject::invokeMethod(model, [&] { rowsSeen.push_back(model->rowCount()); }, Qt::QueuedConnection);
  });
  QSignalSpy loaded(session.get(), &ChatSession::conversationLoaded);
  session->load(id);
  ASSERT_TRUE(loaded.wait());
  EXPECT_FALSE(session->loading());
  ASSERT_EQ(model->rowCount(), 3);
  ASSERT_FALSE(rowsSeen.empty());
  // Had the three rows been inserted in one pass, the first posted call would have found 3 rows
  // and not 1.
  EXPECT_EQ(rowsSeen.front(), 1);
  EXPECT_EQ(model->exchanges()[2].error, "This response was interrupted.");
  EXPECT_TRUE(model->exchanges()[0].error.isEmpty());
  EXPECT_EQ(session->title(), "One");
  EXPECT_EQ(session->modelLabel(), "Model one");

  ASSERT_TRUE(session->send(QStringLiteral("Four")));
  // Streams 0 to 2 were used by the first session for two answers and a title, so this request is
  // number 3.
  std::shared_ptr<FakeChatStream> stream = world.provider->stream(3);
  ASSERT_TRUE(stream);
  // The whole restored history goes with the next request.
  const AI::ChatCompletionPayload &payload = world.provider->payloads[3];
  // Only the user's messages are compared, which shows that the interrupted question is sent along
  // too and that the new one comes last.
  std::vector<std::string> users;
  for (const AI::ChatMessage &message : payload.messages)
    if (message.role == AI::ChatRole::User)
      users.push_back(firstText(message));
  EXPECT_EQ(users, (std::vector<std::string>{"One", "Two", "Three", "Four"}));
  stream->answer({"Four it is"});
  testsupport::waitUntil([&] { return !session->streaming(); });
  const auto stored = world.stored(id);
  ASSERT_EQ(stored->turns.size(), 4u);
  EXPECT_EQ(stored->turns[3].position, 3);
  EXPECT_EQ(stored->turns[3].status, "completed");
}

TEST(ChatSessionLoad, FailuresAndDeletion) {
  ChatWorld world;
  auto unknown = world.session();
  QSignalSpy failed(unknown.get(), &ChatSession::loadFailed);
  unknown->load("no-such-conversation");
  ASSERT_TRUE(failed.wait());
  // The first index picks the emission and the second its argument, so this is the text given with
  // the first loadFailed.
  EXPECT_EQ(failed[0][0].toString(), "Could not open conversation.");
  EXPECT_FALSE(unknown->loading());
  EXPECT_EQ(unknown->title(), "New chat");

  auto writer = world.session();
  ASSERT_TRUE(writer->send(QStringLiteral("Keep me")));
  answer(world, *writer, 0, {"Kept"});
  const std::string id = writer->conversationId().toStdString();
  auto shown = world.session();
  QSignalSpy loaded(shown.get(), &ChatSession::conversationLoaded);
  shown->load(id);
  ASSERT_TRUE(loaded.wait());
  EXPECT_TRUE(shown->canSend());
  // This session only shows the conversation and did not write it. The removal has to reach it
  // through the store, and the spy starts after loading so that it counts what the removal causes.
  QSignalSpy state(shown.get(), &ChatSession::attachmentStateChanged);
  auto removal = world.store().remove(id);
  testsupport::waitUntil([&] { return removal.isFinished(); });
  EXPECT_GE(state.count(), 1);
  EXPECT_FALSE(shown->canSend());
  EXPECT_EQ(shown->attachmentMessage(), "This conversation was deleted.");
}

// Restored answers parse on the worker pool; the conversation counts as loaded only once they
// have landed, so the view can scroll to the end of a laid-out transcript.
TEST(ChatSessionLoad, TheConversationIsLoadedOnlyOnceItsAnswersAreParsed) {
  ChatWorld world;
  auto writer = world.session();
  ASSERT_TRUE(writer->send(QStringLiteral("Area of a circle?")));
  answer(world, *writer, 0, {"It is $\\pi r^2$."});
  const std::string id = writer->conversationId().toStdString();

  auto session = world.session();
  ChatDocumentModel *document = session->documentModel();
  // QML reads the model through the property, which has the base type. It must be the same object
  // as the one the C++ getter gives.
  EXPECT_EQ(session->property("documentModel").value<DocumentModel *>(), document);
  QSignalSpy replayed(session.get(), &ChatSession::modelChanged);
  QSignalSpy loaded(session.get(), &ChatSession::conversationLoaded);
  std::vector<QString> kindsWhenLoaded;
  // Starts as true, so the check below also fails if the handler does not run.
  bool parsingWhenLoaded = true;
  QObject::connect(session.get(), &ChatSession::conversationLoaded, session.get(), [&] {
    parsingWhenLoaded = document->isLoading();
    for (int row = 0; row < document->rowCount(); ++row)
      kindsWhenLoaded.push_back(document->data(document->index(row), ChatDocumentModel::KindRole).toString());
  });

  // Every worker of the pool is held, so the parse cannot land before the replay ends.
  QThreadPool *pool = QThreadPool::globalInstance();
  QSemaphore release;
  QSemaphore started;
  // One blocking job for each thread of the pool. Waiting until all of them have started matters:
  // a thread still free could take the parse and finish it early.
  const int workers = pool->maxThreadCount();
  for (int i = 0; i < workers; ++i)
    pool->start([&] {
      started.release();
      release.acquire();
    });
  started.acquire(workers);

  session->load(id);
  // The state is copied into locals and the workers are released before the first ASSERT. An
  // assertion that returned earlier would destroy the semaphores while the pool's threads still
  // wait on them.
  const bool ended = replayed.wait();
  const bool parsingAtEnd = document->isLoading();
  const int loadedAtEnd = int(loaded.count());
  const bool loadingAtEnd = session->loading();
  release.release(workers);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(parsingAtEnd);
  EXPECT_EQ(loadedAtEnd, 0);
  EXPECT_TRUE(loadingAtEnd);

  // The count is looked at first because wait() waits for a new signal and would time out if the
  // signal had already come.
  ASSERT_TRUE(loaded.count() == 1 || loaded.wait());
  EXPECT_FALSE(parsingWhenLoaded);
  EXPECT_EQ(kindsWhenLoaded, (std::vector<QString>{"query", "markdown", "tail"}));
  EXPECT_FALSE(session->loading());
  EXPECT_TRUE(session->canSend());
  // Lets remaining events run, to show that the signal does not come a second time.
  testsupport::settle();
  EXPECT_EQ(loaded.count(), 1);
}

// --- pickers ---

TEST(ChatSessionPicker, SectionsFollowTheByteOrderOfProviderIds) {
  ChatWorld world;
  // Added in neither the expected order nor its reverse. In byte order capitals come before small
  // letters, so the result is Beta, alpha, test, zeta; "test" is the world's own provider, shown
  // as "Test AI".
  for (const char *id : {"zeta", "Beta", "alpha"}) {
    auto provider = std::make_unique<chattest::ChatProvider>(id, "test");
    provider->setModels({{.id = std::string(id) + "-model", .name = "Model", .capabilities = AI::kCompletion}});
    if (std::string(id) == "alpha")
      provider->providerIcon = ImageURL::builtin(BuiltinIcon::Bolt);
    world.registry.ai()->addProvider(std::move(provider));
  }
  const QVariantList sections = AI::modelPickerSections(*world.registry.ai(), AI::kCompletion);
  QStringList titles;
  for (const QVariant &section : sections)
    titles.push_back(section.toMap().value("title").toString());
  EXPECT_EQ(titles, (QStringList{"Recording Beta", "Recording alpha", "Test AI", "Recording zeta"}));
  const QVariantMap alphaItem = sections[1].toMap().value("items").toList()[0].toMap();
  // An item's id is the provider's id, a colon and the model's id, the form that selectModel()
  // takes.
  EXPECT_EQ(alphaItem.value("id").toString(), "alpha:alpha-model");
  EXPECT_TRUE(alphaItem.contains("iconSource")) << "the provider's icon stands in for the model's";
  EXPECT_FALSE(sections[0].toMap().value("items").toList()[0].toMap().contains("iconSource"));
  EXPECT_EQ(sections[2].toMap().value("items").toList().size(), 3);
  // A provider with no model for the wanted capability gets no section, not an empty one.
  EXPECT_TRUE(AI::modelPickerSections(*world.registry.ai(), AI::kTranscription).isEmpty());
}

// Two servers of one type, neither named: each section says which one it is by its id, as the
// errors do; a provider with a name of its own keeps it.
TEST(ChatSessionPicker, AProviderNamedOnlyByItsTypeIsToldByItsId) {
  ChatWorld world;
  for (const auto &[id, name] : {std::pair{"lab", "OpenAI-compatible"}, std::pair{"mock", "OpenAI-compatible"},
                                 std::pair{"studio", "LM Studio"}}) {
    auto provider = std::make_unique<chattest::ChatProvider>(id, "openai-compatible");
    provider->name = name;
    provider->setModels({{.id = "tiny", .name = "tiny", .capabilities = AI::kCompletion}});
    world.registry.ai()->addProvider(std::move(provider));
  }
  QStringList titles;
  for (const QVariant &section : AI::modelPickerSections(*world.registry.ai(), AI::kCompletion))
    titles.push_back(section.toMap().value("title").toString());
  // The list also has the world's own provider, so the titles are looked up one by one instead of
  // comparing the whole list.
  EXPECT_TRUE(titles.contains("OpenAI-compatible (lab)")) << titles.join(", ").toStdString();
  EXPECT_TRUE(titles.contains("OpenAI-compatible (mock)")) << titles.join(", ").toStdString();
  EXPECT_TRUE(titles.contains("LM Studio")) << titles.join(", ").toStdString();
}

TEST(ChatSessionPicker, SelectingModels) {
  ChatWorld world(false);
  world.provider->setModels({{.id = "m1", .name = "Model one", .capabilities = chattest::kAll},
                             {.id = "a:b", .name = "Colons", .capabilities = AI::kCompletion}});
  auto session = world.session();
  EXPECT_FALSE(session->selectedModel());
  EXPECT_TRUE(session->needsModel());
  EXPECT_TRUE(session->modelSelectorCurrentItem().isEmpty());

  QSignalSpy current(session.get(), &ChatSession::modelSelectorCurrentItemChanged);
  // Neither string has a colon to part provider from model, so they change nothing and do not
  // become the default.
  for (const char *bad : {"", "no colon"})
    session->selectModel(QString::fromLatin1(bad));
  EXPECT_EQ(current.count(), 0);
  EXPECT_FALSE(AI::defaultModel(*world.registry.config()));

  // The id is split at its first colon: "test" is the provider and "a:b" the model. Splitting at
  // the last one would look for a provider "test:a".
  session->selectModel(QStringLiteral("test:a:b"));
  EXPECT_EQ(session->selectedModel(), (AI::ModelRef{"test", "a:b"}));
  EXPECT_EQ(session->modelSelectorCurrentItem().value("displayName").toString(), "Colons");
  EXPECT_EQ(AI::defaultModel(*world.registry.config()), (AI::ModelRef{"test", "a:b"})) << "the first choice is kept";
  session->selectModel(QStringLiteral("test:m1"));
  EXPECT_EQ(AI::defaultModel(*world.registry.config()), (AI::ModelRef{"test", "a:b"})) << "and not overwritten";
  EXPECT_FALSE(session->needsModel());

  // Open conversation: the stored model follows at once.
  ASSERT_TRUE(session->send(QStringLiteral("Hello")));
  // The model may be changed while a turn runs, unlike the reasoning effort in the next test.
  // Conversation and store take it at once, without waiting for the turn to end.
  session->selectModel(QStringLiteral("test:a:b"));
  EXPECT_EQ(session->conversation()->model, (AI::ModelRef{"test", "a:b"}));
  EXPECT_EQ(world.stored(session->conversationId().toStdString())->info.model, (AI::ModelRef{"test", "a:b"}));

  // A model that is no longer listed: no current item, still selected.
  world.provider->setModels({{.id = "m1", .name = "Model one", .capabilities = chattest::kAll}});
  EXPECT_TRUE(session->modelSelectorCurrentItem().isEmpty());
  // The choice is not cleared when its model leaves the list. needsModel() reports that it cannot
  // be used, so callers must not take a selected model for an available one.
  EXPECT_EQ(session->selectedModel(), (AI::ModelRef{"test", "a:b"}));
  EXPECT_TRUE(session->needsModel());
}

TEST(ChatSessionPicker, ReasoningEffort) {
  ChatWorld world;
  const AI::ReasoningOptions levels{
      .optionId = "effort", .options = {{"low", "Low"}, {"high", "High"}}, .defaultValue = "low"};
  world.provider->reasoning["m1"] = levels;
  // This model has other options and no default, which the switch at the end of the test relies
  // on.
  world.provider->reasoning["text"] = AI::ReasoningOptions{.optionId = "effort", .options = {{"low", "Low"}, {"max", "Max"}}};
  auto session = world.session();
  ASSERT_EQ(session->reasoningItems().size(), 1);
  EXPECT_EQ(session->reasoningItems()[0].toMap().value("title").toString(), "Reasoning effort");
  EXPECT_EQ(session->currentReasoning().value("id").toString(), "low");
  EXPECT_FALSE(world.provider->prepared.empty());

  QSignalSpy reasoning(session.get(), &ChatSession::reasoningChanged);
  session->selectReasoning(QStringLiteral("extreme"));
  EXPECT_EQ(reasoning.count(), 0) << "not offered";
  session->selectReasoning(QStringLiteral("high"));
  EXPECT_EQ(session->currentReasoning().value("id").toString(), "high");

  ASSERT_TRUE(session->send(QStringLiteral("Think")));
  EXPECT_EQ(world.provider->stream(0) != nullptr, true);
  // The chosen effort goes with the request, and further down it is found in the turn's stored
  // options as well.
  EXPECT_EQ(world.provider->payloads[0].reasoningEffort, "high");
  // The spy is emptied so that the zero below speaks for the refused change alone.
  reasoning.clear();
  session->selectReasoning(QStringLiteral("low"));
  EXPECT_EQ(reasoning.count(), 0) << "not during a turn";
  EXPECT_EQ(session->currentReasoning().value("id").toString(), "high");
  answer(world, *session, 0, {"Done"});
  EXPECT_EQ(world.stored(session->conversationId().toStdString())->turns[0].options.reasoningEffort, "high");

  // Another model resets the effort: no default there, so its first option.
  session->selectModel(QStringLiteral("test:text"));
  EXPECT_EQ(session->currentReasoning().value("id").toString(), "low");
  // This model has no reasoning options, so both the picker and the current value are empty, and
  // the effort chosen for an earlier model does not linger.
  session->selectModel(QStringLiteral("test:light"));
  EXPECT_TRUE(session->reasoningItems().isEmpty());
  EXPECT_TRUE(session->currentReasoning().isEmpty());
}

} // namespace
