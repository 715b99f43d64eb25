// AI::ConversationStore on a real, keyed database in a private profile. A second store object on
// the same folder stands for the next run of the program. Covered: a turn's round trip with the
// files it leaves and the ids it reads back with, what a second save keeps and takes, the repairs
// of an interrupted run, the failures (refused ids, missing parts, a lost image file, an orphan
// that cannot be deleted), the signals, and the shutdown with a save still queued.
#include "server/ai/conversation_store.h"

#include "server/core/database.h"
#include "server/core/directories.h"
#include "server/core/text_utils.h"
#include "server/core/write_retry.h"
#include "tests/support/full_disk.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/wait_until.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace AI {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to be in the namespace of
// ConversationInfo; in the unnamed namespace below it would not be found. Failures then show the
// id and title instead of raw bytes.
void PrintTo(const ConversationInfo &info, std::ostream *out) { *out << info.id << " \"" << info.title << '"'; }
} // namespace AI

namespace {

using AI::AgentMessage;
using AI::ChatMessage;
using AI::ChatRole;
using AI::ConversationAttachment;
using AI::ConversationInfo;
using AI::ConversationTurn;
using AI::ToolCallRecord;
using AI::ToolCallStatus;

// The same key on every call, so that a second store can open what the first one wrote. The bytes
// run 1, 8, 15 and so on, and the cast keeps the low eight bits should a value pass 255.
db::Key testKey() {
  db::Key key;
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = std::uint8_t(i * 7 + 1);
  return key;
}

// Waits for a store's answer and hands it over; most tests make their asynchronous calls one by
// one through this. A QFuture is a shared handle, so taking it by value still sees the caller's
// result.
template <typename T> T resultOf(QFuture<T> future) {
  EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
  return future.result();
}

QByteArray storedBytes(const fs::path &path) {
  QFile file(core::pathText(path));
  // A text rather than an empty array, so that a missing file does not pass for an empty one.
  if (!file.open(QIODevice::ReadOnly))
    return "<missing>";
  return file.readAll();
}

ConversationAttachment textAttachment(std::string id, std::string name, std::string text) {
  ConversationAttachment attachment;
  attachment.id = std::move(id);
  attachment.name = std::move(name);
  // Copied, not moved, because the next line still needs the text. The content is what the turn
  // holds, and the bytes are what the store writes to the original file.
  attachment.content = text;
  attachment.bytes = QByteArray::fromStdString(text);
  attachment.mimeType = "text/plain";
  return attachment;
}

ConversationAttachment imageAttachment(std::string id, std::string name, const QByteArray &png) {
  ConversationAttachment attachment;
  attachment.id = std::move(id);
  attachment.name = std::move(name);
  // The image is carried twice: as base64 in the content and raw in the bytes. The size given is
  // that of the raw bytes, not of the longer base64 text.
  attachment.content = AI::AttachmentImage{"image/png", png.toBase64().toStdString(), png.size()};
  attachment.bytes = png;
  attachment.mimeType = "image/png";
  return attachment;
}

// The name and arguments are fixed and equal to those of the tool call parts in firstTurn, to
// which a record belongs by its callId.
ToolCallRecord record(std::uint64_t id, std::string callId, ToolCallStatus status,
                      std::optional<AI::ToolOutput> result = std::nullopt) {
  ToolCallRecord call;
  call.id = id;
  call.callId = std::move(callId);
  call.name = "read_config";
  call.arguments = R"({"path":"a"})";
  call.status = status;
  call.result = std::move(result);
  return call;
}

// Each test gets a private profile, and the stores it makes share one folder and one key.
// Destroying a store and making another is how a test goes on to the next run.
class ConversationStoreTest : public ::testing::Test {
protected:
  // Worked out on each call and not kept in a member, so it follows the data folder that the
  // profile sets up.
  fs::path directory() const { return core::dataDir() / "conversations"; }
  fs::path database() const { return directory() / "conversations.db"; }
  // An empty removeAll leaves the store to its own way of deleting. Tests pass one to make a
  // deletion fail or to learn when it runs.
  std::unique_ptr<AI::ConversationStore> makeStore(AI::ConversationStore::RemoveAll removeAll = {}) const {
    return std::make_unique<AI::ConversationStore>(directory(), testKey(), std::move(removeAll));
  }

  // The title, model and creation time are the same for every conversation; the id and the update
  // time are what the tests vary.
  ConversationInfo info(std::string id = "c1", std::int64_t updatedAt = 2000) const {
    return {std::move(id), "First", AI::ModelRef{"lab", "m:1"}, 1000, updatedAt};
  }

  // A user message with an image, an assistant message with one tool call, the tool's result.
  ConversationTurn firstTurn() const {
    ConversationTurn turn;
    turn.id = "t1";
    turn.position = 0;
    turn.query = "look";
    turn.status = "completed";
    turn.options.model = AI::ModelRef{"lab", "m:1"};
    turn.options.toolNames = {"core-read_config", "core-read_themes"};
    turn.options.thinking = 3;
    turn.options.reasoningEffort = "high";
    turn.options.maxSteps = 8;
    turn.options.maxTokens = 100; // not kept
    turn.modelLabel = "Model one";
    turn.startedAt = 1500;
    turn.finishedAt = 1600;
    // The image's name has a folder in it, to show that only its last part becomes a file name.
    turn.attachments = {textAttachment("a-text", "notes.txt", "hello"), imageAttachment("a-image", "dir/pic.png", png)};
    // Message ids and tool call ids come from one sequence: 3 is left out here because the tool
    // call below has it. The image part has no id of its own; the store has to find an image
    // attachment for it.
    turn.messages = {
        {1, ChatMessage{ChatRole::User, {std::string("look"), AI::ImagePart{"image/png", png.toBase64().toStdString()}}}},
        {2, ChatMessage{ChatRole::Assistant, {std::string("Reading"), AI::ToolCallPart{"call-1", "read_config", R"({"path":"a"})"}}}},
        {4, ChatMessage{ChatRole::Tool, {AI::ToolResultPart{"call-1", "the settings"}}}},
    };
    // The call id ties three things together: the call part in message 2, this record and the
    // result part in message 4. The store refuses a turn where the record or its result is
    // missing.
    ToolCallRecord call = record(3, "call-1", ToolCallStatus::Succeeded,
                                 AI::ToolOutput{"the settings", "shown", "read", false});
    call.summary = "settings.json";
    call.durationMs = 42;
    turn.toolCalls = {call};
    return turn;
  }

  testsupport::TempProfile profile;
  // Twice as wide as the longest side of a preview, so that loading has to scale it down: 512 by
  // 128 becomes 256 by 64.
  const QByteArray png = testsupport::pngBytes(QSize(512, 128), Qt::blue);
};

TEST_F(ConversationStoreTest, ATurnComesBackWithItsFilesIdsAndPreview) {
  auto store = makeStore();
  QSignalSpy changed(store.get(), &AI::ConversationStore::changed);
  ASSERT_TRUE(resultOf(store->save(info(), firstTurn())));
  EXPECT_EQ(changed.count(), 1);

  ConversationTurn second;
  second.id = "t2";
  second.position = 1;
  second.query = "more";
  second.status = "completed";
  // The ids go on after 4, across the turns of the conversation. r1 brings its bytes and is stored
  // as a file; r2 merely names a path, so nothing is written for it.
  second.messages = {
      {5, ChatMessage::fromText(ChatRole::User, "more")},
      {6, ChatMessage{ChatRole::Assistant,
                      {AI::ResourcePart{.id = "r1", .name = "out/report.txt", .mimeType = "text/plain",
                                        .uri = "file:///x", .data = QByteArray("payload"), .status = 2},
                       AI::ResourcePart{.id = "r2", .name = {}, .path = core::pathToUtf8(core::dataDir() / "elsewhere.txt")}}}},
  };
  ASSERT_TRUE(resultOf(store->save(info("c1", 3000), second)));

  // The layout of the stored files.
  const fs::path attachments = directory() / "attachments" / "c1";
  EXPECT_EQ(storedBytes(attachments / "a-text" / "original" / "notes.txt"), "hello");
  EXPECT_EQ(storedBytes(attachments / "a-image" / "original" / "pic.png"), png);
  EXPECT_EQ(storedBytes(attachments / "a-image" / "image.png"), png);
  EXPECT_EQ(storedBytes(attachments / "r1" / "original" / "report.txt"), "payload");
  EXPECT_FALSE(fs::exists(attachments / "r2"));

  // Read back by the next run.
  store.reset();
  store = makeStore();
  const auto loaded = resultOf(store->load("c1"));
  ASSERT_TRUE(loaded) << core::describeFailure(loaded.error());
  // The second save moved the update time to 3000, while the title, the model and the creation
  // time are unchanged.
  EXPECT_EQ(loaded->info, info("c1", 3000));
  ASSERT_EQ(loaded->turns.size(), 2u);
  const ConversationTurn &turn = loaded->turns[0];
  EXPECT_EQ(turn.id, "t1");
  EXPECT_EQ(turn.query, "look");
  EXPECT_EQ(turn.status, "completed");
  EXPECT_EQ(turn.options.model, (AI::ModelRef{"lab", "m:1"}));
  EXPECT_EQ(turn.options.thinking, 3);
  EXPECT_EQ(turn.options.reasoningEffort, "high");
  EXPECT_EQ(turn.options.maxSteps, 8);
  // Set to 100 in firstTurn and lost on purpose: the other options of the turn come back, this one
  // does not.
  EXPECT_EQ(turn.options.maxTokens, std::nullopt);
  std::vector<std::string> tools = turn.options.toolNames;
  // Sorted because the order of the tool names is not something the store promises.
  std::ranges::sort(tools);
  EXPECT_EQ(tools, (std::vector<std::string>{"core-read_config", "core-read_themes"}));
  EXPECT_EQ(turn.modelLabel, "Model one");
  EXPECT_EQ(turn.startedAt, 1500);
  EXPECT_EQ(turn.finishedAt, 1600);
  EXPECT_EQ(turn.error, std::nullopt);

  // Messages 1, 2 and 4; the tool call between them is record 3.
  ASSERT_EQ(turn.messages.size(), 3u);
  EXPECT_EQ(turn.messages[0].id, 1u);
  EXPECT_EQ(turn.messages[1].id, 2u);
  EXPECT_EQ(turn.messages[2].id, 4u);
  const std::string imagePath = store->attachmentPath("c1", "a-image", "dir/pic.png");
  EXPECT_EQ(imagePath, core::pathToUtf8(attachments / "a-image" / "original" / "pic.png"));
  // The image part was saved without a path and comes back with the path of the stored original.
  // That is why this message is spelled out, while the next two are compared with what was saved.
  EXPECT_EQ(turn.messages[0].message,
            (ChatMessage{ChatRole::User, {std::string("look"), AI::ImagePart{"image/png", png.toBase64().toStdString(), imagePath}}}));
  EXPECT_EQ(turn.messages[1].message, firstTurn().messages[1].message);
  EXPECT_EQ(turn.messages[2].message, firstTurn().messages[2].message);
  ASSERT_EQ(turn.toolCalls.size(), 1u);
  ToolCallRecord expected = firstTurn().toolCalls[0];
  EXPECT_EQ(turn.toolCalls[0].id, 3u);
  EXPECT_EQ(turn.toolCalls[0].callId, expected.callId);
  EXPECT_EQ(turn.toolCalls[0].arguments, expected.arguments);
  EXPECT_EQ(turn.toolCalls[0].summary, expected.summary);
  EXPECT_EQ(turn.toolCalls[0].status, ToolCallStatus::Succeeded);
  EXPECT_EQ(turn.toolCalls[0].result, expected.result);
  EXPECT_EQ(turn.toolCalls[0].durationMs, 42u);

  ASSERT_EQ(turn.attachments.size(), 2u);
  const ConversationAttachment &text = turn.attachments[0];
  EXPECT_EQ(text.id, "a-text");
  EXPECT_EQ(text.name, "notes.txt");
  EXPECT_EQ(std::get<std::string>(text.content), "hello");
  // The raw bytes are input for a save and are not read back; a loaded attachment has the path of
  // its original file instead.
  EXPECT_TRUE(text.bytes.isEmpty());
  EXPECT_EQ(text.originalPath, store->attachmentPath("c1", "a-text", "notes.txt"));
  EXPECT_TRUE(text.fromUser);
  const ConversationAttachment &image = turn.attachments[1];
  EXPECT_EQ(std::get<AI::AttachmentImage>(image.content),
            (AI::AttachmentImage{"image/png", png.toBase64().toStdString(), png.size()}));
  EXPECT_EQ(image.originalPath, imagePath);
  EXPECT_TRUE(image.fromUser);
  const QString thumbnail = image.thumbnail.name();
  ASSERT_TRUE(thumbnail.startsWith("data:image/png;base64,")) << thumbnail.left(40).toStdString();
  // 22 is the length of the prefix "data:image/png;base64,"; the rest is the base64 text of the
  // preview.
  const QImage preview = QImage::fromData(QByteArray::fromBase64(thumbnail.mid(22).toLatin1()), "PNG");
  EXPECT_EQ(preview.size(), QSize(256, 64)) << "the long side at 256, the ratio kept";

  // The next turn's ids go on from 5.
  const ConversationTurn &next = loaded->turns[1];
  ASSERT_EQ(next.messages.size(), 2u);
  EXPECT_EQ(next.messages[0].id, 5u);
  EXPECT_EQ(next.messages[1].id, 6u);
  const auto &report = std::get<AI::ResourcePart>(next.messages[1].message.parts[0]);
  // After loading, the data is empty and the path leads to the stored copy. The name keeps its
  // folder, although the file itself is just report.txt.
  EXPECT_EQ(report, (AI::ResourcePart{.id = "r1", .name = "out/report.txt", .mimeType = "text/plain", .uri = "file:///x",
                                      .data = {}, .path = core::pathToUtf8(attachments / "r1" / "original" / "report.txt"),
                                      .status = 2}));
  const auto &elsewhere = std::get<AI::ResourcePart>(next.messages[1].message.parts[1]);
  // Both sides are normalized, so another spelling of the same path would still be accepted.
  EXPECT_EQ(fs::path(*elsewhere.path).lexically_normal(), (core::dataDir() / "elsewhere.txt").lexically_normal());
}

// Saving a known turn again treats its parts in three ways. What it started with (position, query,
// start time, options) stays; what it ended with (status, label, finish time, error, messages,
// tool calls) is replaced; tool names and attachments are added to those already there.
TEST_F(ConversationStoreTest, ASecondSaveKeepsTheTurnsStartAndTakesItsEnd) {
  auto store = makeStore();
  ASSERT_TRUE(resultOf(store->save(info(), firstTurn())));

  ConversationInfo renamed = info("c1", 5000);
  renamed.title = "Other title";
  renamed.model = AI::ModelRef{"lab", "m2"};
  ConversationTurn again = firstTurn();
  // Every value that must be kept is changed here, so a save that overwrote one of them would be
  // seen.
  again.position = 7;
  again.query = "changed";
  again.startedAt = 9;
  again.options.model = AI::ModelRef{"other", "x"};
  again.options.thinking = 1;
  again.options.maxSteps = 2;
  again.options.reasoningEffort = "low";
  again.options.toolNames = {"core-write_theme"};
  again.status = "failed";
  again.modelLabel = "Model two";
  again.finishedAt = 1700;
  again.error = "boom";
  // The image attachment comes again with other bytes; a new text attachment joins.
  again.attachments[1].bytes = "other";
  // The attachment is recognized by its id, not by its content, so these five bytes reach neither
  // the database nor the files.
  again.attachments[1].content = AI::AttachmentImage{"image/png", QByteArray("other").toBase64().toStdString(), 5};
  again.attachments.push_back(textAttachment("a-new", "new.txt", "new"));
  // One message instead of three and no tool call: the older rows have to go, not be mixed with
  // the new one.
  again.messages = {{1, ChatMessage::fromText(ChatRole::User, "changed")}};
  again.toolCalls.clear();
  ASSERT_TRUE(resultOf(store->save(renamed, again)));

  const auto loaded = resultOf(store->load("c1"));
  ASSERT_TRUE(loaded) << core::describeFailure(loaded.error());
  EXPECT_EQ(loaded->info.title, "First") << "a save never renames";
  EXPECT_EQ(loaded->info.model, (AI::ModelRef{"lab", "m2"}));
  EXPECT_EQ(loaded->info.updatedAt, 5000);
  EXPECT_EQ(loaded->info.createdAt, 1000);
  ASSERT_EQ(loaded->turns.size(), 1u);
  const ConversationTurn &turn = loaded->turns[0];
  EXPECT_EQ(turn.position, 0);
  EXPECT_EQ(turn.query, "look");
  EXPECT_EQ(turn.startedAt, 1500);
  EXPECT_EQ(turn.options.model, (AI::ModelRef{"lab", "m:1"}));
  EXPECT_EQ(turn.options.thinking, 3);
  EXPECT_EQ(turn.options.maxSteps, 8);
  EXPECT_EQ(turn.options.reasoningEffort, "high");
  EXPECT_EQ(turn.status, "failed");
  EXPECT_EQ(turn.modelLabel, "Model two");
  EXPECT_EQ(turn.finishedAt, 1700);
  EXPECT_EQ(turn.error, "boom");
  std::vector<std::string> tools = turn.options.toolNames;
  std::ranges::sort(tools);
  // The two names of the first save and the one of the second together, not the last list alone.
  EXPECT_EQ(tools, (std::vector<std::string>{"core-read_config", "core-read_themes", "core-write_theme"}));
  ASSERT_EQ(turn.attachments.size(), 3u);
  EXPECT_EQ(std::get<AI::AttachmentImage>(turn.attachments[1].content).data, png.toBase64().toStdString())
      << "a known attachment is ignored";
  EXPECT_EQ(turn.attachments[2].id, "a-new");
  ASSERT_EQ(turn.messages.size(), 1u);
  EXPECT_EQ(turn.messages[0].message, ChatMessage::fromText(ChatRole::User, "changed"));
  EXPECT_TRUE(turn.toolCalls.empty());

  const fs::path attachments = directory() / "attachments" / "c1";
  EXPECT_EQ(storedBytes(attachments / "a-image" / "original" / "pic.png"), png) << "stored files are never replaced";
  EXPECT_EQ(storedBytes(attachments / "a-image" / "image.png"), png);
  EXPECT_EQ(storedBytes(attachments / "a-new" / "original" / "new.txt"), "new");
}

TEST_F(ConversationStoreTest, TheNextRunRepairsWhatWasLeftRunning) {
  ConversationTurn turn;
  turn.id = "t1";
  turn.query = "go";
  turn.status = "running";
  // Message ids jump from 2 to 8 because the five tool calls below take 3 to 7. Two calls have
  // their answers in messages 8 and 9; c-run, c-queue and c-ask have none.
  turn.messages = {
      {1, ChatMessage::fromText(ChatRole::User, "go")},
      {2, ChatMessage{ChatRole::Assistant,
                      {AI::ToolCallPart{"c-run", "read_config", "{}"}, AI::ToolCallPart{"c-queue", "read_config", "{}"},
                       AI::ToolCallPart{"c-ask", "read_config", "{}"}, AI::ToolCallPart{"c-done", "read_config", "{}"},
                       AI::ToolCallPart{"c-no", "read_config", "{}"}}}},
      {8, ChatMessage{ChatRole::Tool, {AI::ToolResultPart{"c-done", "ok"}}}},
      {9, ChatMessage{ChatRole::Tool, {AI::ToolResultPart{"c-no", "declined"}}}},
  };
  // Three calls were cut off in different states and have no result. The other two were settled,
  // and the repair must leave them alone.
  turn.toolCalls = {record(3, "c-run", ToolCallStatus::Running), record(4, "c-queue", ToolCallStatus::Queued),
                    record(5, "c-ask", ToolCallStatus::AwaitingApproval),
                    record(6, "c-done", ToolCallStatus::Succeeded, AI::ToolOutput{"ok"}),
                    record(7, "c-no", ToolCallStatus::Declined, AI::ToolOutput{"declined", {}, {}, true})};
  {
    // The inner scope ends this store with the turn still marked "running", just as a run that
    // stopped in the middle would leave it.
    auto store = makeStore();
    ASSERT_TRUE(resultOf(store->save(info(), turn)));
  }
  // The repair stamps the turn with the current time. Taking the clock before the second store
  // exists and after its first answer gives the range this stamp must lie in.
  const std::int64_t before = QDateTime::currentMSecsSinceEpoch();
  auto store = makeStore();
  const auto loaded = resultOf(store->load("c1"));
  const std::int64_t after = QDateTime::currentMSecsSinceEpoch();
  ASSERT_TRUE(loaded) << core::describeFailure(loaded.error());
  const ConversationTurn &repaired = loaded->turns.at(0);
  EXPECT_EQ(repaired.status, "interrupted");
  ASSERT_TRUE(repaired.finishedAt);
  EXPECT_GE(*repaired.finishedAt, before);
  EXPECT_LE(*repaired.finishedAt, after);

  const AI::ToolOutput interrupted{"Tool execution was interrupted; no result was recorded.", {}, {}, true};
  ASSERT_EQ(repaired.toolCalls.size(), 5u);
  // Running, queued and awaiting approval all end the same way, as cancelled with one fixed
  // result.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(repaired.toolCalls[i].status, ToolCallStatus::Cancelled) << i;
    EXPECT_EQ(repaired.toolCalls[i].result, interrupted) << i;
  }
  EXPECT_EQ(repaired.toolCalls[3].status, ToolCallStatus::Succeeded);
  EXPECT_EQ(repaired.toolCalls[3].result, AI::ToolOutput{"ok"});
  EXPECT_EQ(repaired.toolCalls[4].status, ToolCallStatus::Declined);

  // One tool message per unanswered call, after the stored messages, ids going on.
  std::vector<std::uint64_t> ids;
  for (const AgentMessage &message : repaired.messages)
    ids.push_back(message.id);
  // 1, 2, 8 and 9 were stored; the three unanswered calls get 10, 11 and 12, past the highest id
  // in use.
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 8, 9, 10, 11, 12}));
  for (std::size_t i = 4; i < 7; ++i)
    EXPECT_EQ(repaired.messages[i].message,
              (ChatMessage{ChatRole::Tool, {AI::ToolResultPart{repaired.toolCalls[i - 4].callId, interrupted.content}}}));
}

// A turn the storage could not take (here its files have no folder to go to) is kept with why,
// said nowhere as a refusal, and saved by itself once the folder can be written; the newest state
// of the turn is the one saved, and nothing is unsaved after.
TEST_F(ConversationStoreTest, ATurnTheStorageCouldNotTakeIsSavedOnceItCan) {
  auto store = makeStore();
  // Saved while everything works, so the database is open and good; what fails later is the
  // attachment folder alone.
  ASSERT_TRUE(resultOf(store->save(info("keep"), ConversationTurn{.id = "t-keep", .position = 0, .query = "first"})));
  QSignalSpy errors(store.get(), &AI::ConversationStore::errorOccurred);
  QSignalSpy unsaved(store.get(), &AI::ConversationStore::unsavedChanged);
  const fs::path attachments = directory() / "attachments";
  fs::remove_all(attachments);
  // A regular file where the folder should be makes creating anything below it fail with "Not a
  // directory", also for a user whom permissions would not stop.
  std::ofstream(attachments) << "no folder";

  ConversationTurn turn = firstTurn();
  // The future reports the failure although the turn is kept: success means stored, not merely
  // remembered.
  ASSERT_FALSE(resultOf(store->save(info("c1"), turn)));
  ASSERT_TRUE(store->unsavedReason("c1", turn.id));
  EXPECT_EQ(store->unsavedReason("c1", turn.id), QStringLiteral("Not a directory")) << "the system's words, not the path";
  EXPECT_EQ(errors.count(), 0) << "kept, not refused";
  EXPECT_GE(unsaved.count(), 1);
  turn.status = "running";
  EXPECT_FALSE(resultOf(store->save(info("c1"), turn))) << "the next save point fails too";

  // The store's own try of the kept state comes while a newer one is on its way, and the room
  // is back meanwhile: it does not write the older state over the newer.
  turn.status = "completed";
  // Not waited for, so that it is still on its way when the retry starts. It may run before or
  // after the obstacle is removed, and the result has to be the same.
  const QFuture<AI::StoreResult<void>> newest = store->save(info("c1"), turn);
  fs::remove(attachments);
  core::WriteRetry::tryWaitingNow();
  ASSERT_TRUE(testsupport::waitUntil([&] {
    // What the retry's own delay would bring, brought now.
    core::WriteRetry::tryWaitingNow();
    // Both are needed: the save has answered, and nothing of the turn is left waiting, whichever
    // of the two attempts wrote it.
    return newest.isFinished() && !store->unsavedReason("c1", turn.id);
  }));
  const auto loaded = resultOf(store->load("c1"));
  ASSERT_TRUE(loaded) << core::describeFailure(loaded.error());
  ASSERT_EQ(loaded->turns.size(), 1u);
  EXPECT_EQ(loaded->turns[0].status, "completed") << "its newest state";
  // The files belong to the kept state too and are written with it, not just the database rows.
  EXPECT_EQ(storedBytes(directory() / "attachments" / "c1" / "a-text" / "original" / "notes.txt"), "hello");
}

// On a real full disk the reads show what is kept over what is stored: a new conversation whose
// only turn is kept is listed first under the title kept for it and loads with that turn, a
// conversation whose removal is kept is gone from both; once there is room all of it is stored.
TEST_F(ConversationStoreTest, ReadsShowWhatIsKeptUntilItIsStored) {
  // A file system of 16 MiB over the store's folder, so writes fail for real lack of space. The
  // store must be made after it, or it would open its files underneath.
  testsupport::FullDisk disk(directory(), 16 << 20);
  ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
  auto store = makeStore();
  // Stored while there is room, to have one conversation on disk beside the ones that are kept.
  ASSERT_TRUE(resultOf(store->save(info("earlier", 1500), ConversationTurn{.id = "t-early", .position = 0, .query = "hi"})));
  ASSERT_TRUE(disk.fill());

  // It has no attachments, so it is the database write itself that fails here.
  const ConversationTurn turn{.id = "t-new", .position = 0, .query = "new question", .status = "completed"};
  ASSERT_FALSE(resultOf(store->save(info("c1", 3000), turn))) << "kept";
  store->setTitle("c1", "Named while full");
  const auto shown = [&] {
    std::vector<std::string> titles;
    // A failed listing counts as an empty one and shows up as a mismatch. value_or returns its own
    // vector, which the loop keeps alive while it runs.
    for (const ConversationInfo &listed : resultOf(store->list()).value_or(std::vector<ConversationInfo>{}))
      titles.push_back(listed.id + ":" + listed.title);
    return titles;
  };
  // setTitle gives no future to wait for, so the test waits until the database has no work left.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !store->database().busy(); }));
  // c1 has the update time 3000 and "earlier" 1500, so the kept conversation is sorted in by its
  // time like a stored one.
  EXPECT_EQ(shown(), (std::vector<std::string>{"c1:Named while full", "earlier:First"}));
  const auto loaded = resultOf(store->load("c1"));
  ASSERT_TRUE(loaded) << core::describeFailure(loaded.error());
  EXPECT_EQ(loaded->info.title, "Named while full");
  ASSERT_EQ(loaded->turns.size(), 1u);
  EXPECT_EQ(loaded->turns[0].query, "new question");
  // Still waiting to be stored, so the title and the turn read above came from what is kept.
  EXPECT_TRUE(store->unsavedReason("c1", "t-new"));

  (void)store->remove("earlier");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !store->database().busy(); }));
  // A removal is small and may find room even on the full disk. The merged view is checked here
  // only if the removal really was kept.
  if (store->database().unsaved("earlier/removed")) {
    EXPECT_EQ(shown(), std::vector<std::string>{"c1:Named while full"});
    EXPECT_FALSE(resultOf(store->load("earlier")));
  }

  disk.makeRoom();
  // The retries come after their own delays, hence the longer limit.
  ASSERT_TRUE(testsupport::waitUntil([&] { return store->database().unsavedCount() == 0; }, std::chrono::seconds(30)));
  store.reset();
  // A new store has nothing kept in memory, so from here on the reads show what reached the disk.
  store = makeStore();
  EXPECT_EQ(shown(), std::vector<std::string>{"c1:Named while full"});
  const auto stored = resultOf(store->load("c1"));
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->turns.size(), 1u);
  EXPECT_EQ(stored->turns[0].id, "t-new");
}

// A regular file where the store's folder should be, from the start of a run: the listing says
// why, with the conversations saved before out of reach but not gone; a turn asked meanwhile is kept
// and marked, never refused; the folder back, the store opens by itself, says changed() for the
// views to list again, and the turn is there beside the earlier ones, without a restart.
TEST_F(ConversationStoreTest, AStoreThatCannotOpenKeepsTheTurnsAndTakesThemOnceItOpens) {
  {
    auto store = makeStore();
    ASSERT_TRUE(resultOf(store->save(info("earlier"), ConversationTurn{.id = "t-early", .position = 0, .query = "hi"})));
  }
  // Done once the first store is closed, so its database is complete and merely out of reach.
  testsupport::BlockedFolder blocked(directory());
  auto store = makeStore();
  QSignalSpy errors(store.get(), &AI::ConversationStore::errorOccurred);
  QSignalSpy changed(store.get(), &AI::ConversationStore::changed);

  const auto listed = resultOf(store->list());
  ASSERT_FALSE(listed);
  // The error names the step that failed, so a caller can tell a store that did not open from one
  // whose query failed.
  EXPECT_EQ(listed.error().step, core::WriteFailure::Step::OpenStore);
  EXPECT_EQ(core::failureReason(listed.error()), "Not a directory");

  ConversationTurn turn = firstTurn();
  ASSERT_FALSE(resultOf(store->save(info("c1"), turn)));
  EXPECT_EQ(store->unsavedReason("c1", turn.id), QStringLiteral("Not a directory"));
  // The same turn again with a newer status: it takes the place of the kept one, and it is the
  // state expected after the folder is back.
  turn.status = "running";
  ASSERT_FALSE(resultOf(store->save(info("c1"), turn)));
  EXPECT_EQ(errors.count(), 0) << "kept, not refused";
  // Its own tries while the folder stays blocked fail again and keep it.
  core::WriteRetry::tryWaitingNow();
  // Waits for the attempt just started to end; a check made earlier would see the turn as kept
  // before anything was tried.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !store->database().busy(); }));
  EXPECT_TRUE(store->unsavedReason("c1", turn.id));

  blocked.unblock();
  // Nothing is nudged this time: the store has to notice by its own retries that it can open.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !store->unsavedReason("c1", turn.id); },
                                     std::chrono::seconds(30)));
  EXPECT_GE(changed.count(), 1) << "the views list again";
  const auto reopened = resultOf(store->list());
  ASSERT_TRUE(reopened) << core::describeFailure(reopened.error());
  ASSERT_EQ(reopened->size(), 2u);
  const auto loaded = resultOf(store->load("c1"));
  ASSERT_TRUE(loaded) << core::describeFailure(loaded.error());
  ASSERT_EQ(loaded->turns.size(), 1u);
  // Opening a database marks turns left "running" as interrupted. This turn belongs to the present
  // run and was waiting during the opening, so that repair must not reach it.
  EXPECT_EQ(loaded->turns[0].status, "running") << "its newest state, not interrupted by the late first open";
  EXPECT_EQ(storedBytes(directory() / "attachments" / "c1" / "a-text" / "original" / "notes.txt"), "hello");
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(ConversationStoreTest, FailedOperationsNameTheirFaultAndChangeNothing) {
  auto store = makeStore();
  // A good conversation that must come through all the refusals below untouched.
  ASSERT_TRUE(resultOf(store->save(info("keep"), firstTurn())));
  QSignalSpy changed(store.get(), &AI::ConversationStore::changed);
  QSignalSpy errors(store.get(), &AI::ConversationStore::errorOccurred);

  // More image parts than image attachments: no row of the save is written.
  ConversationTurn twoImages = firstTurn();
  // The turn and its attachments get ids not used by "keep", so the surplus image is the one thing
  // wrong with this save.
  twoImages.id = "t-two";
  for (ConversationAttachment &attachment : twoImages.attachments)
    attachment.id += "-2";
  // Two image parts now stand against a single image attachment, so the second has no stored file
  // to refer to.
  twoImages.messages[1].message.parts.push_back(AI::ImagePart{"image/png", "AAAA"});
  const auto refused = resultOf(store->save(info("c2"), twoImages));
  ASSERT_FALSE(refused);
  EXPECT_EQ(core::failureReason(refused.error()), "Missing image attachment");
  // A retry could not help, since the same turn would be refused again. So it is reported through
  // errorOccurred rather than kept.
  EXPECT_FALSE(core::retryable(refused.error())) << "refused for what it holds";
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors[0][0].toString(), "Missing image attachment");
  EXPECT_EQ(changed.count(), 0);
  // Not even the conversation row of c2 is left: the save is undone as a whole.
  const auto listed = resultOf(store->list());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->at(0).id, "keep");

  struct Case {
    ConversationTurn turn;
    // An empty text accepts any reason and checks just that the save was refused.
    std::string error;
  };
  ConversationTurn noRecord = firstTurn();
  // Message 2 still contains the call part "call-1", but no record goes with it.
  noRecord.toolCalls.clear();
  ConversationTurn noOutput = firstTurn();
  // The record is there, but message 4 is a tool message whose record has no result.
  noOutput.toolCalls[0].result.reset();
  ConversationTurn system = firstTurn();
  // System messages are not part of a stored turn.
  system.messages.push_back({9, ChatMessage::fromText(ChatRole::System, "be brief")});
  ConversationTurn badAttachment = firstTurn();
  badAttachment.attachments[0].id = "../a";
  for (const auto &[turn, error] : std::vector<Case>{{noRecord, "Missing tool invocation"},
                                                    {noOutput, "Missing tool result"},
                                                    {system, ""},
                                                    {badAttachment, "Invalid id"}}) {
    const auto result = resultOf(store->save(info("c3"), turn));
    ASSERT_FALSE(result) << error;
    if (!error.empty()) {
      EXPECT_EQ(core::failureReason(result.error()), error);
    }
  }
  EXPECT_FALSE(resultOf(store->load("c3"))) << "none of them left a row";

  const auto unknown = resultOf(store->load("nobody"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(core::failureReason(unknown.error()), "Conversation no longer exists");

  // Ids are folder names: nothing outside a conversation's own folder is ever deleted.
  fs::create_directories(directory() / "x");
  std::ofstream(directory() / "x" / "kept.txt") << "x";
  const std::string tooLong(65, 'a');
  // A way upwards, an empty name, the folder itself, a nested path, and one character more than
  // the 64 allowed.
  for (const std::string &id : {std::string("../x"), std::string(), std::string("."), std::string("a/b"), tooLong}) {
    const auto removed = resultOf(store->remove(id));
    ASSERT_FALSE(removed) << id;
    EXPECT_EQ(core::failureReason(removed.error()), "Invalid id") << id;
    EXPECT_EQ(core::failureReason(resultOf(store->load(id)).error()), "Invalid id") << id;
  }
  EXPECT_TRUE(fs::exists(directory() / "x" / "kept.txt"));
  EXPECT_EQ(storedBytes(directory() / "attachments" / "keep" / "a-text" / "original" / "notes.txt"), "hello");
  EXPECT_TRUE(resultOf(store->load("keep")));
  // Removing an id that is valid but unknown succeeds, as there is nothing left to remove.
  EXPECT_TRUE(resultOf(store->remove(std::string(64, 'a')))) << "64 characters are still an id";
}

TEST_F(ConversationStoreTest, AnImageFileThatCannotBeReadIsReadAsAnOmittedImage) {
  {
    auto store = makeStore();
    ASSERT_TRUE(resultOf(store->save(info(), firstTurn())));
  }
  // The copy that is read for the content. The original beside it is left whole and does not take
  // its place.
  const fs::path image = directory() / "attachments" / "c1" / "a-image" / "image.png";
  struct Case {
    const char *name;
    std::function<void()> damage;
    const char *why;
  };
  const std::vector<Case> cases{
      {"missing", [&] { fs::remove(image); }, "cannot be opened"},
      // Never waited on, never read into memory whole.
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(image.c_str(), 0600), 0); }, "not a regular file"},
      {"too large", [&] { std::ofstream(image).flush(); fs::resize_file(image, 50 * 1024 * 1024 + 1); },
       "larger than 50 MiB"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // Clears what the last case left, since mkfifo fails on a name that exists.
    fs::remove(image);
    test.damage();
    testsupport::LogCapture log;
    // A new store for each case, so the file is read again and its warning falls into this case's
    // log.
    auto store = makeStore();
    const auto loaded = resultOf(store->load("c1"));
    ASSERT_TRUE(loaded) << core::describeFailure(loaded.error());
    const ConversationTurn &turn = loaded->turns.at(0);
    // The conversation still loads. The image becomes a text note in the message and in the
    // attachment alike, and the words of the user stay.
    EXPECT_EQ(turn.messages.at(0).message,
              (ChatMessage{ChatRole::User, {std::string("look"), std::string("[An image was attached here]")}}));
    EXPECT_EQ(std::get<std::string>(turn.attachments.at(1).content), "[An image was attached here]");
    const auto warnings = log.texts(QtWarningMsg);
    // Other warnings may appear beside it; what counts is that one names the attachment and the
    // reason.
    EXPECT_TRUE(std::ranges::any_of(warnings, [&](const std::string &line) {
      return line.starts_with("Conversation storage: the image of attachment a-image cannot be read") &&
             line.ends_with(test.why);
    })) << ::testing::PrintToString(warnings);

    // Saved again as it was read, it reads back the same.
    ASSERT_TRUE(resultOf(store->save(info(), turn)));
    const auto again = resultOf(store->load("c1"));
    ASSERT_TRUE(again) << core::describeFailure(again.error());
    EXPECT_EQ(again->turns.at(0).messages.at(0).message, turn.messages.at(0).message);
  }
}

TEST_F(ConversationStoreTest, OrphansGoAtTheFirstOperationAndOneThatStaysIsOnlyLogged) {
  {
    auto store = makeStore();
    ASSERT_TRUE(resultOf(store->save(info(), firstTurn())));
  }
  const fs::path attachments = directory() / "attachments";
  // Four kinds of leftovers: an unknown attachment in a living conversation, a folder of an
  // unknown conversation, one that refuses to be deleted, and a plain file among the folders.
  fs::create_directories(attachments / "c1" / "stray" / "original");
  std::ofstream(attachments / "c1" / "stray" / "original" / "f") << "x";
  fs::create_directories(attachments / "gone" / "old");
  fs::create_directories(attachments / "stuck" / "held");
  std::ofstream(attachments / "empty-file").flush();

  testsupport::LogCapture log;
  const fs::path held = attachments / "stuck" / "held";
  auto store = makeStore([held](const fs::path &path, std::error_code &error) -> std::uintmax_t {
    // Fails for this one path and really deletes the others, so the test sees whether the cleanup
    // goes on after a failure.
    if (path == held) {
      error = std::make_error_code(std::errc::device_or_resource_busy);
      return 0;
    }
    return fs::remove_all(path, error);
  });
  // Any first operation starts the cleanup. The listing succeeds although one orphan could not be
  // removed.
  const auto listed = resultOf(store->list());
  ASSERT_TRUE(listed) << core::describeFailure(listed.error());
  EXPECT_EQ(listed->size(), 1u);
  EXPECT_FALSE(fs::exists(attachments / "c1" / "stray"));
  EXPECT_TRUE(fs::exists(attachments / "c1" / "a-image" / "image.png"));
  EXPECT_FALSE(fs::exists(attachments / "gone")) << "a folder left empty goes too";
  EXPECT_FALSE(fs::exists(attachments / "empty-file"));
  EXPECT_TRUE(fs::exists(held));
  const auto warnings = log.texts(QtWarningMsg);
  // Exactly once: the failure is logged and not tried over and over within this run.
  EXPECT_EQ(std::ranges::count_if(warnings,
                                  [](const std::string &line) {
                                    return line.starts_with("Conversation storage: could not remove orphan") &&
                                           line.contains("stuck/held");
                                  }),
            1)
      << ::testing::PrintToString(warnings);
  EXPECT_TRUE(resultOf(store->load("c1")));
}

TEST_F(ConversationStoreTest, SignalsOfRemovalsTitlesAndModels) {
  auto store = makeStore();
  ASSERT_TRUE(resultOf(store->save(info("b", 10), firstTurn())));
  ConversationTurn other = firstTurn();
  // Turn and attachment ids must differ from those already saved under "b", so both conversations
  // can be stored side by side.
  other.id = "t-a";
  for (ConversationAttachment &attachment : other.attachments)
    attachment.id += "-a";
  ASSERT_TRUE(resultOf(store->save(info("a", 10), other)));
  ConversationTurn newest;
  newest.id = "t-c";
  ASSERT_TRUE(resultOf(store->save(info("c", 20), newest)));
  auto listed = resultOf(store->list());
  ASSERT_TRUE(listed);
  std::vector<std::string> ids;
  for (const ConversationInfo &conversation : *listed)
    ids.push_back(conversation.id);
  // "c" has the time 20; "a" and "b" share 10 and are sorted by id, although "b" was saved first.
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b"})) << "newest first, equal times by id";

  std::vector<std::string> events;
  QObject::connect(store.get(), &AI::ConversationStore::changed, [&] { events.push_back("changed"); });
  QObject::connect(store.get(), &AI::ConversationStore::aboutToRemove,
                   [&](const QString &id) { events.push_back("aboutToRemove " + id.toStdString()); });
  QObject::connect(store.get(), &AI::ConversationStore::removed,
                   [&](const QString &id) { events.push_back("removed " + id.toStdString()); });
  QObject::connect(store.get(), &AI::ConversationStore::titleChanged, [&](const QString &id, const QString &title) {
    events.push_back("titleChanged " + id.toStdString() + " " + title.toStdString());
  });

  // aboutToRemove is emitted inside the call itself, which gives listeners the chance to let go of
  // the conversation while it still exists.
  auto removal = store->remove("b");
  EXPECT_EQ(events, std::vector<std::string>{"aboutToRemove b"}) << "at once, before the removal runs";
  ASSERT_TRUE(resultOf(removal));
  // The other two signals follow once the removal is done, and in this order: first which one is
  // gone, then the call to list again.
  EXPECT_EQ(events, (std::vector<std::string>{"aboutToRemove b", "removed b", "changed"}));
  EXPECT_FALSE(fs::exists(directory() / "attachments" / "b"));
  EXPECT_TRUE(fs::exists(directory() / "attachments" / "a"));
  events.clear();
  ASSERT_TRUE(resultOf(store->remove("never-stored")));
  // Removing something that was never stored sends the same three signals, so listeners must cope
  // with ids they do not know.
  EXPECT_EQ(events, (std::vector<std::string>{"aboutToRemove never-stored", "removed never-stored", "changed"}));

  events.clear();
  testsupport::LogCapture log;
  // An unknown conversation is passed over in silence: no signal and no log line.
  store->setTitle("never-stored", "x");
  store->setTitle("a", "First"); // the same title still counts
  store->setModel("a", std::nullopt);
  // Three calls, two events: both come from the second, as setModel announces nothing.
  ASSERT_TRUE(testsupport::waitUntil([&] { return events.size() == 2; }));
  // Time for a surplus signal to arrive; without it, one that came late would go unnoticed.
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(events, (std::vector<std::string>{"titleChanged a First", "changed"}));
  EXPECT_TRUE(log.lines.empty());
  listed = resultOf(store->list());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  // Index 1 is "a", since "c" is newer. The last check of the test makes sure that clearing its
  // model left that of "c" alone.
  EXPECT_EQ(listed->at(1).model, std::nullopt);
  EXPECT_EQ(listed->at(1).updatedAt, 10) << "titles and models leave the time alone";
  EXPECT_TRUE(resultOf(store->list())->at(0).model.has_value());
}

TEST_F(ConversationStoreTest, DestroyedWithASaveQueuedTheSaveLandsInAKeyedFile) {
  auto store = makeStore();
  // The thread object is a child of the store and has its name before any job has run.
  const QThread *thread = store->findChild<QThread *>();
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->objectName(), "ConversationStore");
  store->save(info(), firstTurn());
  // The future above is dropped and nothing is waited for, so the destructor itself has to finish
  // the queued save before it returns.
  store.reset();

  // Read by hand: the key opens it, in write-ahead-log mode, and the save is there.
  auto keyed = db::openChecked(database(), testKey());
  ASSERT_TRUE(keyed) << core::describeFailure(keyed.error());
  {
    // The statements live in their own scope because they have to be finalized before the
    // connection is closed below.
    const db::Statement mode = db::prepare(keyed->get(), "PRAGMA journal_mode");
    ASSERT_EQ(sqlite3_step(mode.get()), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(mode.get(), 0)), "wal");
    const db::Statement count = db::prepare(keyed->get(), "SELECT count(*) FROM turn WHERE id='t1'");
    ASSERT_EQ(sqlite3_step(count.get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count.get(), 0), 1);
  }
  // A model text without a colon reads back as no model.
  ASSERT_TRUE(db::exec(keyed->get(), "UPDATE conversation SET model='nocolon'"));
  // Closed before the store opens the file again, so the two connections do not get in each
  // other's way.
  keyed->reset();

  // Without the key the file is no database to SQLite.
  auto plain = db::open(database());
  ASSERT_TRUE(plain);
  EXPECT_FALSE(db::exec(plain->get(), "SELECT count(*) FROM sqlite_master"));
  plain->reset();

  store = makeStore();
  const auto listed = resultOf(store->list());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->at(0).model, std::nullopt);

  // A store of another key cannot read it, and says so through its futures.
  auto wrong = std::make_unique<AI::ConversationStore>(directory(), db::Key{});
  // The constructor does not report the wrong key; the first answer does.
  EXPECT_FALSE(resultOf(wrong->list()));
}

// A caller attaches its continuation after the call returns; it must not run there and then, even
// when the worker is already done, or the caller sees its answer before its own state is set.
TEST_F(ConversationStoreTest, AnswersComeInALaterTurnHoweverSoonTheWorkerIsDone) {
  // Declared before the store, whose worker thread uses it, so it is destroyed after the worker
  // has ended.
  QSemaphore removing;
  auto store = makeStore([&](const fs::path &path, std::error_code &error) {
    // Released by the worker when it starts to delete the conversation's files, which tells the
    // test how far the queue has come.
    removing.release();
    return fs::remove_all(path, error);
  });
  ASSERT_TRUE(resultOf(store->save(info(), firstTurn())));

  auto listed = store->list();
  auto loaded = store->load("c1");
  auto removed = store->remove("c1");
  // Blocks the test's thread without running its event loop. The worker can finish jobs meanwhile,
  // but no answer can be delivered here.
  removing.acquire(); // jobs run in order: the listing and the load are done
  bool listedAnswered = false;
  bool loadedAnswered = false;
  // The continuation is bound to the store as its context, so it runs in the store's thread, which
  // is the one of this test. The event loop has to turn first, and that is what the two checks
  // below rely on.
  listed.then(store.get(), [&](const AI::StoreResult<std::vector<ConversationInfo>> &result) {
    listedAnswered = result && result->size() == 1;
  });
  loaded.then(store.get(), [&](const AI::StoreResult<AI::Conversation> &result) { loadedAnswered = bool(result); });
  EXPECT_FALSE(listedAnswered);
  EXPECT_FALSE(loadedAnswered);
  // Waiting runs the event loop, and both answers arrive.
  EXPECT_TRUE(testsupport::waitUntil([&] { return listedAnswered && loadedAnswered; }));
  EXPECT_TRUE(resultOf(removed));
}

// Most runs never open a chat: such a store starts no thread, touches no file and still goes
// cleanly (the sanitized build would report a worker left behind); a later first job still runs.
TEST_F(ConversationStoreTest, AStoreNeverAskedStartsNoThreadAndOpensNothing) {
  // Reads the names of this process's threads from /proc, so the test is tied to Linux.
  const auto threadNames = [] {
    QStringList names;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
      // A thread can end between the listing and this open; its entry is then skipped.
      if (comm.open(QIODevice::ReadOnly))
        names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    return names;
  };
  // A store of an earlier test has been waited for, but its thread may still be on its way out of
  // the task list, which a busy machine shows for a while.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !threadNames().contains(QStringLiteral("ConversationSto")); }));
  {
    auto idle = makeStore();
    EXPECT_FALSE(threadNames().contains(QStringLiteral("ConversationSto")));
    // The path is put together from the names alone, so asking for it neither starts the worker
    // nor opens the database.
    EXPECT_EQ(idle->attachmentPath("c", "a", "f.txt"), core::pathToUtf8(directory() / "attachments" / "c" / "a" / "original" / "f.txt"));
  }
  EXPECT_FALSE(fs::exists(database()));

  auto store = makeStore();
  ASSERT_TRUE(resultOf(store->save(info(), firstTurn())));
  // The first job starts the thread and creates the database, which shows that the checks above
  // can tell the difference.
  EXPECT_TRUE(threadNames().contains(QStringLiteral("ConversationSto")));
  EXPECT_TRUE(fs::exists(database()));
}

TEST_F(ConversationStoreTest, AnEmptyStoreListsNothingAndAttachmentPathsUseTheLastName) {
  auto store = makeStore();
  const auto listed = resultOf(store->list());
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  const fs::path original = directory() / "attachments" / "c" / "a" / "original";
  // Folders in an attachment's name are dropped. A name that leaves no usable last part, such as
  // ".." or an empty one, becomes "attachment", so the path stays inside the folder "original".
  EXPECT_EQ(store->attachmentPath("c", "a", "some/dir/file.txt"), core::pathToUtf8(original / "file.txt"));
  EXPECT_EQ(store->attachmentPath("c", "a", "file.txt"), core::pathToUtf8(original / "file.txt"));
  EXPECT_EQ(store->attachmentPath("c", "a", ".."), core::pathToUtf8(original / "attachment"));
  EXPECT_EQ(store->attachmentPath("c", "a", ""), core::pathToUtf8(original / "attachment"));
}

} // namespace
