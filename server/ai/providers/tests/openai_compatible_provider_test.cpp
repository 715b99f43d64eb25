// AI::OpenAICompatibleProvider against a local server: where its requests go and with which
// key, how its model list is kept and retried (delays read from the armed timer, which the test
// fires), the chat requests it writes byte for byte, and the transcription uploads it makes.
#include "server/ai/providers/openai_compatible_provider.h"
#include "server/ai/providers/openai_codec.h"

#include "server/core/directories.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QTimer>
#include <QtEndian>

#include <glaze/json/generic.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Both optional arguments become empty strings in the map rather than absent entries, so a later
// call that omits the key replaces an earlier key with an empty one instead of keeping it.
PreferenceValues settingsOf(const QString &url, const QString &apiKey = {}, const QString &name = {}) {
  PreferenceValues values;
  values["url"] = url.toStdString();
  values["apiKey"] = apiKey.toStdString();
  values["name"] = name.toStdString();
  return values;
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
std::size_t countContaining(const std::vector<std::string> &lines, std::string_view text) {
  return std::size_t(std::ranges::count_if(lines, [&](const std::string &line) { return line.contains(text); }));
}

// Models whose id names whisper transcribe; the rest complete.
class SpeechProvider : public AI::OpenAICompatibleProvider {
public:
  using OpenAICompatibleProvider::OpenAICompatibleProvider;
  // Gives one provider both kinds of model at once: of "chat" and "whisper-1", the first only
  // completes and the second only transcribes, so a transcription without a chosen model has
  // exactly one candidate.
  std::uint32_t modelCapabilities(std::string_view modelId) const override {
    return modelId.contains("whisper") ? AI::kTranscription : AI::kCompletion;
  }
};

// Members are built in the order they are declared, so the temporary profile and the server stand
// before the provider is made, and they outlive it on the way down. The provider starts without
// settings; each test configures it itself.
class ProviderTest : public ::testing::Test {
protected:
  ProviderTest() {
    std::filesystem::create_directories(core::cacheDir());
    // The extra field "x" belongs to the fixture on purpose: an unknown field must not cost the
    // entry, so this answer yields two models.
    server.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"a","x":1},{"id":"b"}]})", "application/json"});
    // The handler reads the list while the signal is being sent, so each recorded count shows that
    // the list had already changed by then.
    QObject::connect(&provider, &AI::AbstractProvider::modelsUpdated,
                     [this] { updates.push_back(provider.models().size()); });
  }

  QString v1() const { return server.baseUrl().toString() + "/v1"; }
  qsizetype modelRequests() const { return server.requestCount("/v1/models"); }
  // The timer is reached by its object name as a child of the provider, so renaming it or giving
  // it another parent breaks these tests.
  QTimer *retryTimer() { return provider.findChild<QTimer *>("retryTimer"); }
  // Waits for the fetch in flight to be answered.
  bool fetched(std::size_t updatesBefore) {
    // A success shows as a new update and a failure as an armed timer. An armed timer left from an
    // earlier failure ends the wait at once, so it has to be stopped before the next fetch is
    // awaited.
    return testsupport::waitUntil([&] { return updates.size() > updatesBefore || retryTimer()->isActive(); });
  }

  testsupport::TempProfile profile;
  testsupport::LocalHttpServer server;
  AI::OpenAICompatibleProvider provider{"mock", "openai-compatible", QString()};
  std::vector<std::size_t> updates; // the model count at each modelsUpdated
};

TEST_F(ProviderTest, TargetsItsServerAndListsItsModels) {
  testsupport::LogCapture log;
  // The trailing slashes are cut before paths are added, which is why the request below goes to
  // /v1/models. Configuring twice with equal settings must log the target once.
  provider.configure(settingsOf(v1() + "///"));
  provider.configure(settingsOf(v1() + "///"));
  EXPECT_EQ(countContaining(log.texts(QtInfoMsg), "now targets"), 1u);
  EXPECT_EQ(modelRequests(), 0) << "configuring alone sends nothing";
  // The settings held an empty name, so the provider falls back to a default for its type.
  EXPECT_EQ(provider.displayName(), "OpenAI-compatible");
  EXPECT_EQ(provider.type(), "openai-compatible");

  provider.refreshModels();
  ASSERT_TRUE(fetched(0));
  EXPECT_EQ(server.requests(), QList<QString>{"/v1/models"});
  // Without a key the header is left out altogether, not sent with an empty bearer value.
  EXPECT_FALSE(server.received()[0].hasHeader("authorization"));
  // The server gives ids only, so the id doubles as the name, and the base class takes each of
  // these models to complete.
  const std::vector<AI::Model> expected{{.id = "a", .name = "a", .capabilities = AI::kCompletion},
                                        {.id = "b", .name = "b", .capabilities = AI::kCompletion}};
  EXPECT_EQ(provider.models(), expected);
  EXPECT_EQ(provider.models(AI::kVision), std::vector<AI::Model>{});
  EXPECT_EQ(provider.suggestModel(AI::kCompletion, 0), expected[0]);
  // The second argument is not an index into the list: two models complete here, and 1 still
  // yields nothing.
  EXPECT_EQ(provider.suggestModel(AI::kCompletion, 1), std::nullopt);
  EXPECT_EQ(provider.suggestModel(AI::kVision, 0), std::nullopt);

  // A new name alone: shown at once, nothing logged or fetched.
  provider.configure(settingsOf(v1(), {}, "Mine"));
  // The URL came without its slashes this time and still counts as the same target, so the
  // comparison is made after they are cut.
  EXPECT_EQ(provider.displayName(), "Mine");
  EXPECT_EQ(countContaining(log.texts(QtInfoMsg), "now targets"), 1u);
  // A request sent by mistake would need a moment to arrive; counting straight away would pass
  // even if one were on its way.
  testsupport::settle(std::chrono::milliseconds(30));
  EXPECT_EQ(modelRequests(), 1);

  // A new key: the list empties at once and is fetched again, now with the key.
  provider.configure(settingsOf(v1(), "k"));
  // The 2 comes from the first fetch and the 0 from the emptying, which is signalled inside
  // configure. The new name in between added no entry.
  EXPECT_EQ(updates, (std::vector<std::size_t>{2, 0}));
  EXPECT_TRUE(provider.models().empty());
  // Two updates are already recorded, so the wait has to be for a third; waiting past one would
  // return before the answer came.
  ASSERT_TRUE(fetched(2));
  EXPECT_EQ(updates.back(), 2u);
  ASSERT_EQ(server.received().size(), 2);
  EXPECT_EQ(server.received()[1].header("authorization"), "Bearer k");
  // A changed key counts as a new target although the URL is the same, so the log gains a second
  // line.
  EXPECT_EQ(countContaining(log.texts(QtInfoMsg), "now targets"), 2u);

  // A password typed into the URL is not logged; neither is the key.
  QUrl withPassword(v1());
  withPassword.setUserName("me");
  withPassword.setPassword("hunter2");
  // QUrl's plain toString keeps the password, so the provider really receives it and the checks
  // below test what it logs. The changed URL also starts a fetch by itself, as a changed key does.
  provider.configure(settingsOf(withPassword.toString(), "k"));
  EXPECT_EQ(countContaining(log.texts(QtInfoMsg), "now targets"), 3u);
  for (const testsupport::LogLine &line : log.lines) {
    EXPECT_FALSE(line.text.contains("hunter2")) << line.text;
    EXPECT_FALSE(line.text.contains("Bearer")) << line.text;
  }
  // The user name stays readable in the log; only the password is taken out.
  EXPECT_EQ(countContaining(log.texts(QtInfoMsg), "me@127.0.0.1"), 2u) << "the GET line and the target line";
}

TEST_F(ProviderTest, SettingsOfTheWrongTypeAreSkipped) {
  testsupport::LogCapture log;
  PreferenceValues values = settingsOf(v1());
  // A number where text is expected. The warning concerns this one entry: the name falls back to
  // the default while the URL beside it still takes effect, as the fetch below shows.
  values["name"] = 5.0;
  provider.configure(values);
  EXPECT_EQ(provider.displayName(), "OpenAI-compatible");
  EXPECT_EQ(countContaining(log.texts(QtWarningMsg), "Ignoring preference"), 1u);
  provider.refreshModels();
  ASSERT_TRUE(fetched(0));
  EXPECT_EQ(provider.models().size(), 2u);

  // Without a URL the client has no base, and the fetch fails.
  AI::OpenAICompatibleProvider bare{"bare", "openai-compatible", QString()};
  bare.configure({});
  bare.refreshModels();
  // The missing base counts as an ordinary failed fetch, so a retry is armed just as after an
  // error from a server.
  EXPECT_TRUE(testsupport::waitUntil([&] { return bare.findChild<QTimer *>("retryTimer")->isActive(); }));
}

// One malformed entry costs that entry, not the whole list; a document that is no list at all
// is a failed fetch.
TEST_F(ProviderTest, MalformedModelEntriesAreLeftOutAndTheRestListed) {
  testsupport::LogCapture log;
  // Seven entries, of which only "a" and "b" can be read. The other five are counted in a single
  // warning instead of being logged one by one.
  server.setResponse("/v1/models",
                     {200, R"({"data":[{"id":"a"},{"id":5},"x",{},null,{"id":""},{"id":"b","created":1}]})",
                      "application/json"});
  provider.configure(settingsOf(v1()));
  provider.refreshModels();
  ASSERT_TRUE(fetched(0));
  const std::vector<AI::Model> expected{{.id = "a", .name = "a", .capabilities = AI::kCompletion},
                                        {.id = "b", .name = "b", .capabilities = AI::kCompletion}};
  EXPECT_EQ(provider.models(), expected);
  EXPECT_EQ(countContaining(log.texts(QtWarningMsg), "AI provider mock listed 5 models that could not be read"), 1u);

  // Three ways to be no list: "data" of the wrong type, an array where the object should be, and
  // JSON that breaks off before its end.
  for (const char *body : {R"({"data":5})", R"([{"id":"a"}])", R"({"data":[{"id":"a"})"}) {
    SCOPED_TRACE(body);
    server.setResponse("/v1/models", {200, body, "application/json"});
    // From the second round on the timer is still armed by the round before, and the wait below
    // would end before the new answer was read.
    retryTimer()->stop();
    provider.refreshModels();
    // Waits for the timer alone, since fetched would also accept an update of the list and so let
    // a success through.
    ASSERT_TRUE(testsupport::waitUntil([&] { return retryTimer()->isActive(); }));
    EXPECT_EQ(provider.models(), expected) << "a failure leaves the list as it is";
  }
}

TEST_F(ProviderTest, FailedFetchesAreRetriedLaterAndLaterUntilOneSucceeds) {
  testsupport::LogCapture log;
  server.setResponse("/v1/models", {500, "down", "text/plain"});
  provider.configure(settingsOf(v1()));
  provider.refreshModels();
  std::vector<int> delays;
  // The delay starts at 15 s and doubles with each failure up to a ceiling of 300 s: 15, 30, 60,
  // 120, 240, then 300 where doubling would give 480. The seventh round shows that it stays there.
  for (int attempt = 0; attempt < 7; ++attempt) {
    ASSERT_TRUE(testsupport::waitUntil([&] { return retryTimer()->isActive(); }));
    EXPECT_TRUE(retryTimer()->isSingleShot());
    delays.push_back(retryTimer()->interval() / 1000);
    // Firing by hand does not disarm a timer as its own expiry would. Left running, it would still
    // look active in the next round and the same delay would be read twice.
    retryTimer()->stop();
    // The timeout signal of QTimer is private and cannot be emitted from outside, so it is invoked
    // by name. That starts the next fetch without waiting out the delay.
    ASSERT_TRUE(QMetaObject::invokeMethod(retryTimer(), "timeout"));
  }
  EXPECT_EQ(delays, (std::vector<int>{15, 30, 60, 120, 240, 300, 300}));
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  ASSERT_FALSE(warnings.empty());
  EXPECT_TRUE(warnings[0].starts_with("Failed to fetch models for AI provider mock: ")) << warnings[0];
  // The body of the reply goes on a line of its own at the end of the warning, so the server's
  // reason can be read in the log.
  EXPECT_TRUE(warnings[0].ends_with("\ndown")) << warnings[0];
  // The first failure tells its reason once, as the status of a provider without models; the
  // list stays as it is, and the failures after it tell nothing new.
  EXPECT_EQ(updates, std::vector<std::size_t>{0}) << "failures leave the list as it is";
  ASSERT_TRUE(provider.status());
  EXPECT_EQ(provider.status()->kind, 1);
  // The status keeps to one line: the same reason follows a colon, with the base URL in brackets
  // after it.
  EXPECT_TRUE(provider.status()->message.ends_with(": down (" + v1().toStdString() + ")")) << provider.status()->message;

  // The eighth attempt (fired above) succeeds; the next failure waits 15 s again.
  server.setResponse("/v1/models", {200, R"({"data":[{"id":"a"}]})", "application/json"});
  // One update was already recorded at the first failure, so only a second one means that the list
  // has arrived.
  ASSERT_TRUE(testsupport::waitUntil([&] { return updates.size() > 1; }));
  EXPECT_EQ(provider.models().size(), 1u);
  EXPECT_FALSE(provider.status()) << "the list is there";
  EXPECT_FALSE(retryTimer()->isActive());
  server.setResponse("/v1/models", {500, "down", "text/plain"});
  provider.refreshModels();
  ASSERT_TRUE(testsupport::waitUntil([&] { return retryTimer()->isActive(); }));
  // The success in between cleared the count of failures; without that the wait would still be 300
  // s.
  EXPECT_EQ(retryTimer()->interval(), 15'000);
  EXPECT_EQ(provider.models().size(), 1u);

  // A new key starts over at 15 s too.
  retryTimer()->stop();
  QMetaObject::invokeMethod(retryTimer(), "timeout");
  ASSERT_TRUE(testsupport::waitUntil([&] { return retryTimer()->isActive(); }));
  // Second failure in a row, so the delay has doubled. This sets up the next check, which would
  // read 60 s if the count survived a change of key.
  EXPECT_EQ(retryTimer()->interval(), 30'000);
  provider.configure(settingsOf(v1(), "other"));
  // configure drops the pending retry at once and fetches by itself, so the timer becomes active
  // again only when that new fetch has failed.
  EXPECT_FALSE(retryTimer()->isActive());
  ASSERT_TRUE(testsupport::waitUntil([&] { return retryTimer()->isActive(); }));
  EXPECT_EQ(retryTimer()->interval(), 15'000);
}

// --- chat requests ---

std::string requestJson(const AI::OpenAICompatibleProvider &provider, const AI::ChatCompletionPayload &payload) {
  // The empty model stands for an id that is not listed, so the text depends on the payload alone.
  // If writing fails, the check reports it and the empty result makes the caller's comparison fail
  // too.
  const auto json = AI::openai::writeRequest(provider.makeChatRequest("m1", {}, payload));
  EXPECT_TRUE(json);
  return json.value_or("");
}

AI::ChatMessage messageOf(AI::ChatRole role, std::vector<AI::ChatPart> parts) { return {role, std::move(parts)}; }

// A tool that offers no schema of its own. The request must still describe its parameters, so an
// object without properties is written in its place.
class EmptySchemaTool : public testsupport::FakeTool {
public:
  using FakeTool::FakeTool;
  std::string schema() const override { return ""; }
};

TEST_F(ProviderTest, ChatRequestsAreWrittenByteForByte) {
  // The two images differ only in their path. Where an image is written as text, the path names it
  // if there is one, and otherwise the MIME type does.
  const AI::ImagePart image{.mimeType = "image/png", .data = "AAAA", .path = {}};
  const AI::ImagePart stored{.mimeType = "image/png", .data = "AAAA", .path = "att-7"};
  const AI::ResourcePart resource{.id = "r", .name = "notes.txt", .path = "/home/me/notes.txt"};
  struct Row {
    const char *name;
    AI::ChatMessage message;
    std::string expected; // the message as written
  };
  // Content is a list of parts only when a user's message holds an image; otherwise it is one
  // string. Images of other roles become a text line, as does a resource, which shows its name and
  // path but not what the file holds. Two texts are joined by a blank line. A message of tool
  // calls alone has no content field, whereas an empty message keeps an empty one. Tool arguments
  // are JSON inside a string, hence the escaped quotes.
  const Row rows[] = {
      {"a user's text and image", messageOf(AI::ChatRole::User, {std::string("look"), image}),
       R"({"role":"user","content":[{"type":"text","text":"look"},{"type":"image_url","image_url":{"url":"data:image/png;base64,AAAA"}}]})"},
      {"an assistant's image", messageOf(AI::ChatRole::Assistant, {std::string("here"), stored}),
       R"({"role":"assistant","content":"here\n(image: att-7)\n"})"},
      {"an image without a stored original", messageOf(AI::ChatRole::System, {image}),
       R"({"role":"system","content":"\n(image: image/png)\n"})"},
      {"a tool call alone", messageOf(AI::ChatRole::Assistant, {AI::ToolCallPart{"c1", "find", R"({"q":1})"}}),
       R"({"role":"assistant","tool_calls":[{"id":"c1","type":"function","function":{"name":"find","arguments":"{\"q\":1}"}}]})"},
      {"text and a tool call", messageOf(AI::ChatRole::Assistant, {std::string("hm"), AI::ToolCallPart{"c1", "f", "{}"}}),
       R"({"role":"assistant","content":"hm","tool_calls":[{"id":"c1","type":"function","function":{"name":"f","arguments":"{}"}}]})"},
      {"a tool result", messageOf(AI::ChatRole::Tool, {AI::ToolResultPart{"c1", "found it"}}),
       R"({"role":"tool","content":"found it","tool_call_id":"c1"})"},
      {"a prompt and an attached file",
       messageOf(AI::ChatRole::User, {std::string("sum up"), std::string("Attached text file: a.txt\n\nbody")}),
       R"({"role":"user","content":"sum up\n\nAttached text file: a.txt\n\nbody"})"},
      {"a resource", messageOf(AI::ChatRole::User, {std::string("read"), resource}),
       R"({"role":"user","content":"read\n(attachment: notes.txt — /home/me/notes.txt)\n"})"},
      {"an empty message", messageOf(AI::ChatRole::User, {}), R"({"role":"user","content":""})"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    AI::ChatCompletionPayload payload;
    payload.messages = {row.message};
    // Each row gives only its message; the frame around it is the same for all. Fields the payload
    // leaves unset, such as tools and the token limit, are not written at all.
    EXPECT_EQ(requestJson(provider, payload), R"({"model":"m1","messages":[)" + row.expected + R"(],"stream":true})");
  }

  testsupport::FakeTool find("find");
  EmptySchemaTool bare("bare");
  AI::ChatCompletionPayload payload;
  // The thinking level, the reasoning effort and the ephemeral flag are set to show that they
  // leave no trace in this provider's request. Of the options set here only the token limit and
  // the tools are written.
  payload.thinking = 3;
  payload.reasoningEffort = "high";
  payload.ephemeral = true;
  payload.maxTokens = 64;
  // The payload holds pointers, so both tools have to live until the request is written.
  payload.tools = {&find, &bare};
  EXPECT_EQ(requestJson(provider, payload),
            R"({"model":"m1","messages":[],"tools":[)"
            R"({"type":"function","function":{"name":"find","description":"A test tool.","parameters":{"type":"object"}}},)"
            R"({"type":"function","function":{"name":"bare","description":"A test tool.","parameters":{"type":"object","properties":{}}}}],)"
            R"("max_tokens":64,"stream":true})");
}

TEST_F(ProviderTest, ChatsAreStreamedFromTheServer) {
  server.setResponse("/v1/chat/completions",
                     {200, "data: {\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\ndata: [DONE]\n\n", "text/event-stream"});
  provider.configure(settingsOf(v1(), "k"));

  // An id the list does not hold is still asked for, under an empty model.
  AI::ChatCompletionPayload payload;
  payload.messages = {AI::ChatMessage::fromText(AI::ChatRole::User, "hello")};
  // No list was ever fetched in this test, so any id would be unlisted. The model object is then
  // empty, but the id itself still goes into the request body below.
  const std::shared_ptr<AI::AbstractChatCompletionStream> stream = provider.createChatCompletion("not-listed", payload);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->model(), AI::Model{});
  testsupport::settle(std::chrono::milliseconds(30));
  EXPECT_TRUE(server.received().empty()) << "nothing goes before start";

  std::string text;
  bool finished = false;
  // Connected between creation and start, so no piece of the answer can be missed.
  QObject::connect(stream.get(), &AI::AbstractChatCompletionStream::dataAdded, [&](const std::string &piece) { text += piece; });
  QObject::connect(stream.get(), &AI::AbstractChatCompletionStream::finished, [&] { finished = true; });
  ASSERT_TRUE(stream->start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
  // The closing [DONE] event ends the stream and is not passed on as text.
  EXPECT_EQ(text, "Hi");
  ASSERT_EQ(server.received().size(), 1);
  EXPECT_EQ(server.received()[0].header("authorization"), "Bearer k");
  EXPECT_EQ(server.received()[0].body,
            R"({"model":"not-listed","messages":[{"role":"user","content":"hello"}],"stream":true})");

  // Streams keep their copy of the client: a later key does not reach them.
  const auto second = provider.createChatCompletion("a", payload);
  provider.configure(settingsOf(v1(), "changed"));
  // Both streams report to the same flag; left true from the first, it would end the wait before
  // the second had run.
  finished = false;
  QObject::connect(second.get(), &AI::AbstractChatCompletionStream::finished, [&] { finished = true; });
  ASSERT_TRUE(second->start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
  EXPECT_EQ(server.received().back().header("authorization"), "Bearer k");
}

// --- transcription ---

Audio::Recording recordingOf(std::vector<float> samples) {
  return {.channels = 1, .sampleRate = 16000, .samples = std::move(samples)};
}

TEST(AudioRecording, WavFilesHaveTheirHeaderAndLittleEndianSamples) {
  // 0x1234 / 32767 lies just above 0x1234, so truncation gives it back.
  const Audio::Recording stereo{
      .channels = 2, .sampleRate = 44100, .samples = {1.5f / 32767, -2.5f / 32767, 4660.5f / 32767, -1.0f}};
  const QByteArray wav = stereo.toWav();
  // The header takes 44 bytes and the four samples two bytes each, which makes 52 in all.
  ASSERT_EQ(wav.size(), 44 + 8);
  const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
  const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
  EXPECT_EQ(wav.left(4), "RIFF");
  // The RIFF size leaves out the first eight bytes of the file: 52 - 8 = 44, the 8 bytes of
  // samples plus the 36 of header that follow this field.
  EXPECT_EQ(u32(4), 8u + 36u);
  EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1u);
  EXPECT_EQ(u16(22), 2u);
  EXPECT_EQ(u32(24), 44100u);
  // Bytes per second: 44100 frames of two channels at two bytes each, 176400. The next field is
  // the size of one such frame, 4.
  EXPECT_EQ(u32(28), 44100u * 2 * 2);
  EXPECT_EQ(u16(32), 4u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(wav.mid(36, 4), "data");
  EXPECT_EQ(u32(40), 8u);
  // Samples are scaled by 32767 and cut towards zero: 1.5 gives 1, -2.5 gives -2 (fe ff), and -1.0
  // gives -32767 (01 80), not -32768. The length is passed because the literal contains a zero
  // byte, at which it would otherwise end.
  EXPECT_EQ(wav.mid(44), QByteArray("\x01\x00\xfe\xff\x34\x12\x01\x80", 8));
}

TEST(TranscriptionPrompt, KeepsTheNewestTermsThatFit) {
  const std::string t300a(300, 'a'), t300b(300, 'b'), t300c(300, 'c');
  const std::string t200a(200, 'a'), t200b(200, 'b');
  const std::string long599(599, 'x'), fits598(598, 'y');
  struct Row {
    const char *name;
    // These are views into the strings above, which therefore have to outlive the rows.
    std::vector<std::string_view> terms;
    std::string prompt;
  };
  // Terms are taken from the end and keep their order, and the separator counts: 300 + 2 + 300
  // bytes is too long, 200 + 2 + 200 fits. Taking stops at the first term that does not fit, so a
  // last term of 599 bytes leaves the prompt empty although "short" would have fitted.
  const Row rows[] = {
      {"three of 300 bytes", {t300a, t300b, t300c}, t300c},
      {"two of 200 bytes", {t200a, t200b}, t200a + ", " + t200b},
      {"a last term of 599 bytes", {"short", long599}, ""},
      {"a last term of 598 bytes", {"short", fits598}, fits598},
      {"small terms", {"Orvanta", "Tallix", "Qt"}, "Orvanta, Tallix, Qt"},
      {"none", {}, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string prompt = AI::OpenAICompatibleProvider::vocabularyPrompt(row.terms);
    EXPECT_EQ(prompt, row.prompt);
    EXPECT_LE(prompt.size(), AI::OpenAICompatibleProvider::kPromptBytes);
  }
}

class TranscriptionTest : public ProviderTest {
protected:
  // Replaces the list the base fixture set up, for both providers. Only the speech provider is
  // configured and fetched here; the inherited one stays untouched until a test needs it.
  TranscriptionTest() {
    server.setResponse("/v1/models", {200, R"({"data":[{"id":"chat"},{"id":"whisper-1"}]})", "application/json"});
    speech.configure(settingsOf(v1(), "k"));
    speech.refreshModels();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !speech.models().empty(); }));
  }

  std::expected<AI::TranscriptionResponse, std::string> transcribed(const AI::TranscriptionOptions &options) {
    auto future = speech.transcribe(recordingOf({0.25f, 0.5f, 1.0f}), options);
    // result would block until the future is finished, so the waiting is done first.
    EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
    return future.result();
  }

  SpeechProvider speech{"speech", "openai-compatible", QString()};
};

TEST_F(TranscriptionTest, TheUploadCarriesTheFieldsInOrder) {
  server.setResponse("/v1/audio/transcriptions", {200, R"({"text":"hallo","language":"de"})", "application/json"});
  const std::string term(300, 't');
  // No model is named, so the provider picks "whisper-1", the one listed model that transcribes.
  // Of the terms only the last fits, since two of 300 bytes need 602; "older" is not taken after
  // that, though it is short.
  const auto heard = transcribed({.language = "de", .vocabulary = {"older", term, term}});
  ASSERT_TRUE(heard) << heard.error();
  EXPECT_EQ(heard->text, "hallo");
  EXPECT_EQ(heard->language, "de");

  const testsupport::ReceivedRequest &request = server.received().back();
  EXPECT_EQ(request.target, "/v1/audio/transcriptions");
  EXPECT_EQ(request.header("authorization"), "Bearer k");
  const auto parts = testsupport::parseMultipart(request.header("content-type"), request.body);
  ASSERT_TRUE(parts);
  std::vector<std::pair<QByteArray, QByteArray>> fields;
  // The file part is recorded by its file name, which keeps the comparison readable; its bytes are
  // checked separately at the end. The vector compares order too, with the file last.
  for (const testsupport::FormPart &part : *parts)
    fields.emplace_back(part.name, part.fileName ? *part.fileName : part.body);
  const QByteArray prompt = QByteArray::fromStdString(term);
  EXPECT_EQ(fields, (std::vector<std::pair<QByteArray, QByteArray>>{
                        {"model", "whisper-1"}, {"language", "de"}, {"prompt", prompt}, {"file", "audio.wav"}}));
  EXPECT_EQ(parts->back().contentType, "audio/wav");
  EXPECT_EQ(parts->back().body, recordingOf({0.25f, 0.5f, 1.0f}).toWav());
}

TEST_F(TranscriptionTest, ModelsAnswersAndFailures) {
  server.setResponse("/v1/audio/transcriptions", {200, R"({"text":"plain"})", "application/json"});
  // The chosen model is not in the list and is used as given.
  const auto chosen = transcribed({.model = "chosen-model", .vocabulary = {}});
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_EQ(chosen->text, "plain");
  EXPECT_FALSE(chosen->language);
  const auto parts = testsupport::parseMultipart(server.received().back().header("content-type"), server.received().back().body);
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 2) << "no language and no vocabulary: the model and the file";
  EXPECT_EQ((*parts)[0].body, "chosen-model");

  server.setResponse("/v1/audio/transcriptions", {400, "no audio", "text/plain"});
  const auto refused = transcribed({});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Transcription failed: ")) << refused.error();
  EXPECT_TRUE(refused.error().ends_with("\nno audio")) << refused.error();

  // A provider whose models only complete sends nothing.
  provider.configure(settingsOf(v1()));
  provider.refreshModels();
  // Nothing has been recorded for this provider yet, because the fixture fetched only through the
  // other one. Here even "whisper-1" counts as completing, so no model is left to transcribe.
  ASSERT_TRUE(fetched(0));
  // Taken after the fetch, so that the request for the list is not counted.
  const qsizetype before = server.received().size();
  auto none = provider.transcribe(recordingOf({0.5f}), {});
  // The refusal is there as soon as transcribe returns, with no waiting in between.
  ASSERT_TRUE(none.isFinished());
  EXPECT_EQ(none.result(), std::unexpected(std::string("This provider has no transcription model")));
  testsupport::settle(std::chrono::milliseconds(30));
  EXPECT_EQ(server.received().size(), before);
}

} // namespace
