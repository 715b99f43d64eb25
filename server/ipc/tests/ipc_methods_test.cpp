// File query, MCP relay and AI methods end to end: an IpcCommandServer whose context holds test
// doubles of the file index, the MCP server and the AI service, and bare local-socket clients.
// What is checked is what reaches the doubles and the exact frames on the wire, in order.
#include "server/ipc/tests/ipc_test_client.h"

#include "server/files/file_service.h"
#include "server/ipc/ipc_ai.h"
#include "server/ipc/ipc_command_server.h"
#include "server/ipc/ipc_file_search.h"
#include "server/ipc/ipc_mcp.h"
#include "tests/support/root/fake_file_indexer.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <format>
#include <map>
#include <memory>
#include <string>
#include <vector>

using ipctest::errorReply;
using ipctest::kName;
using ipctest::RawClient;
using ipctest::text;

namespace {

// `result` is put in as it is, so it must already be JSON: "null", "[]" or a whole object. The
// outer doubled braces are std::format's escape.
std::string okReply(int id, std::string_view result) {
  return std::format(R"({{"id":{},"jsonrpc":"2.0","result":{}}})", id, result);
}

// --- Doubles ---------------------------------------------------------------------------------------

// Canned hits, finished on a thread of the pool as an index would; or a search that ends without.
struct FileIndex {
  std::vector<IpcFileHit> hits;
  bool endWithoutList = false;
  std::vector<IpcFileQuery> queries;

  // Records the query on the caller's side before any work starts, so a test can read `queries` as
  // soon as the reply has arrived.
  QFuture<std::vector<IpcFileHit>> search(const IpcFileQuery &query) {
    queries.push_back(query);
    if (endWithoutList) {
      // Builds a future that is finished but holds no result. Whoever reads it has to check for a
      // result first, since there is no list to take.
      QPromise<std::vector<IpcFileHit>> promise;
      promise.start();
      promise.future().cancel();
      promise.finish();
      return promise.future();
    }
    // The hits are copied into the lambda, so the pool's thread does not touch the member while
    // the test may be changing it.
    return QtConcurrent::run([hits = hits] { return hits; });
  }
};

// Answers "initialize" at once, ignores what is not JSON.
class InitializingMcpServer : public AbstractIpcMcpServer {
public:
  // Counts constructions through a reference to the fixture's counter, which tells a test how many
  // connections have been given a server.
  InitializingMcpServer(QObject *parent, int &made) : AbstractIpcMcpServer(parent) { ++made; }
  // The answer is emitted before this method returns. The test of the message order relies on it:
  // the answer is on its way before the server can reply to the request that brought the message.
  void handleMessage(const std::string &message) override {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(message));
    if (!document.isObject())
      return;
    const QJsonObject request = document.object();
    if (request.value("method").toString() == "initialize")
      emit messageReady(std::format(R"({{"jsonrpc":"2.0","id":{},"result":{{"protocolVersion":"2025-06-18"}}}})",
                                    request.value("id").toInt()));
  }
};

// What a stream does once started.
struct StreamScript {
  // When set, start() returns false and emits no signal, so the caller learns of the failure from
  // the return value alone.
  bool refuseStart = false;
  std::vector<std::string> chunks{};
  std::optional<std::string> error{}; // reported before the end, as real streams do
  bool runOnStart = true;           // else it waits for the test
};

// Plays back a StreamScript. Unless told to wait, it emits everything from inside start(), so a
// caller has to connect its signals before starting it and be ready for the end before start()
// returns.
class ScriptedStream : public AbstractIpcChatStream {
public:
  explicit ScriptedStream(StreamScript script) : m_script(std::move(script)) {}
  bool start() override {
    // Set before the refusal is decided, so it says that start() was called, not that it
    // succeeded.
    started = true;
    if (m_script.refuseStart)
      return false;
    if (m_script.runOnStart)
      run();
    return true;
  }
  // Emits the chunks, then the error if there is one, then the end. finished() comes after an
  // error as well, so the relay must not report a second end for the same completion.
  void run() {
    for (const std::string &chunk : m_script.chunks)
      emit dataAdded(chunk);
    if (m_script.error)
      emit errorOccurred(*m_script.error);
    emit finished();
  }
  bool started = false;

private:
  StreamScript m_script;
};

// The AI service as the server sees it. The upper members are what a test sets, the lower ones
// what the server asked for.
class FakeAi : public AbstractIpcAi {
public:
  std::vector<IpcAiModel> models;
  std::optional<IpcModelRef> defaultRef;
  std::map<std::string, ipc::Result<IpcAttachment>> files; // by path; others fail "No such file"
  StreamScript script;
  bool giveNoStream = false;

  std::vector<std::uint32_t> listedMasks;
  std::vector<std::pair<IpcModelRef, IpcChatPayload>> created;
  // Weak, so that the double doesn't keep the stream alive. It expires when the server lets go of
  // the stream, which is how the tests see the release.
  std::weak_ptr<ScriptedStream> lastStream;

  std::vector<IpcAiModel> listModels(std::uint32_t mask) const override {
    // The interface makes this method const, but the call still has to be recorded. The cast is
    // valid because the fixture's object is not itself const.
    const_cast<FakeAi *>(this)->listedMasks.push_back(mask);
    std::vector<IpcAiModel> result;
    // One shared bit is enough. With the mask kCompletion, a model with completion and tools is
    // listed and one with transcription alone is not.
    for (const IpcAiModel &model : models)
      if (model.capabilities & mask)
        result.push_back(model);
    return result;
  }
  // The reference must match as a whole, provider and model, and the model must share a bit with
  // the mask. A known model without the capability therefore counts as unavailable.
  bool isModelAvailable(const IpcModelRef &ref, std::uint32_t mask) const override {
    for (const IpcAiModel &model : models)
      if (model.ref == ref && (model.capabilities & mask))
        return true;
    return false;
  }
  std::optional<IpcModelRef> defaultModel() const override { return defaultRef; }
  std::shared_ptr<AbstractIpcChatStream> createChatCompletion(const IpcModelRef &ref,
                                                              const IpcChatPayload &payload) override {
    // Recorded before the early return, so an attempt that gets no stream is counted in `created`
    // too.
    created.emplace_back(ref, payload);
    if (giveNoStream)
      return nullptr;
    auto stream = std::make_shared<ScriptedStream>(script);
    lastStream = stream;
    return stream;
  }
  // A path without an entry fails like a missing file. An entry can itself hold an error, which
  // lets a test give a path its own reason.
  ipc::Result<IpcAttachment> loadAttachment(const std::string &path) const override {
    const auto found = files.find(path);
    return found != files.end() ? found->second : std::unexpected(std::string("No such file"));
  }
};

class IpcMethods : public ::testing::Test {
protected:
  // Wires the doubles into the context through references to the fixture's members, so a test can
  // still change them after the server has started.
  void SetUp() override {
    IpcContext context;
    context.fileSearch = [this](const IpcFileQuery &query) { return index.search(query); };
    // Not owned: the fixture keeps it.
    context.ai = std::shared_ptr<AbstractIpcAi>(&ai, [](AbstractIpcAi *) {});
    // The new object is handed its parent, and Qt's parent ownership deletes it; the fixture keeps
    // nothing but the count.
    context.createMcpServer = [this](QObject *parent) { return new InitializingMcpServer(parent, mcpServersMade); };
    server = std::make_unique<IpcCommandServer>(std::move(context));
    ASSERT_TRUE(server->listen(kName));
    // Three kinds of model: completion without images, completion with images, and one that can't
    // complete at all. The tests use the last one as a model that exists but is not usable for
    // asking.
    ai.models = {{{"ollama", "llama3:8b"}, "Llama 3", AI::kCompletion | AI::kTools},
                 {{"openai", "gpt-4o"}, "GPT-4o", AI::kCompletion | AI::kVision},
                 {{"openai", "whisper"}, "Whisper", AI::kTranscription}};
  }

  // Returns once the server has accepted the client as well, so that the connection counts other
  // helpers compare are up to date.
  std::unique_ptr<RawClient> connectClient() {
    const qsizetype before = server->connections().size();
    auto client = std::make_unique<RawClient>(server->fullServerName());
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->connections().size() > before; }, ipctest::kWaitMs));
    return client;
  }

  // Closes the client and waits until the server has let go of its connection.
  void closeAndWait(RawClient &client) {
    // Taken before the disconnect, so the wait is for one connection fewer, whatever number of
    // clients is open.
    const qsizetype before = server->connections().size();
    client.disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->connections().size() < before; }, ipctest::kWaitMs));
  }

  // Nothing more came before the reply to a ping sent now.
  static void expectNothingMore(RawClient &client) {
    // Frames arrive in order, so an unexpected one would be read here in place of the ping's
    // reply. The first 10 characters, up to the quote after the comma, are enough to recognise id
    // 99, which the tests don't use elsewhere.
    EXPECT_EQ(text(client.call("Ipc/ping", "{}", 99)).substr(0, 10), R"({"id":99,")");
  }

  // The server is declared last and so destroyed first. Its context points to `index`, `ai` and
  // `mcpServersMade`, and its socket lies in the profile's folder, so these must outlive it.
  FileIndex index;
  FakeAi ai;
  int mcpServersMade = 0;
  testsupport::TempProfile profile;
  std::unique_ptr<IpcCommandServer> server;
};

// --- Failures --------------------------------------------------------------------------------------

// Each refusal leaves with the code of its kind, chosen where the request failed: this endpoint
// runs without a launcher and a browser registry, as a test's or a server still starting does.
TEST_F(IpcMethods, EachRefusalCarriesTheCodeOfItsKind) {
  using enum ipc::IpcErrorCode;
  // The rows also fix the order of the checks. An empty URL is reported as invalid although there
  // is no launcher either, so the argument is looked at first. "openai:whisper" is well formed but
  // can't complete and is Unavailable, while "whisper" without a provider is an invalid parameter.
  const struct {
    const char *method;
    std::string params;
    ipc::IpcErrorCode kind;
    std::string message;
  } rows[] = {
      {"Ipc/deeplink", R"({"req":{"url":""}})", InvalidParameters, "Not a valid URL"},
      {"Ipc/deeplink", R"({"req":{"url":"orvanta://toggle"}})", Unavailable, "The launcher is not available"},
      {"Ipc/launchCommand", R"({"req":{"entrypoint":"a:b"}})", Unavailable, "The launcher is not available"},
      {"Ipc/launchApp", R"({"req":{"appId":"x"}})", Unavailable, "The launcher is not available"},
      {"Ipc/dmenu", R"({"req":{"rawContent":"a"}})", Unavailable, "The launcher is not available"},
      {"Ipc/browserInit", R"({"req":{"id":"c"}})", Unavailable, "Browser integration is not available"},
      {"Ipc/browserTabsChanged", R"({"tabs":[]})", NotAllowed, "Only browser extensions can do this"},
      {"Ipc/fsQuery", R"({"q":"x","params":{"category":"none"}})", InvalidParameters,
       "Unknown file category: none"},
      {"Ipc/aiAsk", R"({"req":{"prompt":"hi","model":"openai:whisper"}})", Unavailable,
       "Model openai:whisper is not available, run `orvanta ai models` to list the usable ones"},
      {"Ipc/aiAsk", R"({"req":{"prompt":"hi","model":"whisper"}})", InvalidParameters,
       "whisper is not a valid model id, expected <provider>:<model>"},
      {"Ipc/ping", "[]", InvalidParameters, "expected_brace"},
      {"Ipc/nothing", "{}", MethodNotFound, "Method not found: Ipc/nothing"},
  };
  auto client = connectClient();
  int id = 1;
  // One client sends them all with rising ids, so a refusal must leave the connection usable, and
  // a reply to an earlier row can't pass for a later one.
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.method) + " " + row.params);
    EXPECT_EQ(text(client->call(row.method, row.params, id)), errorReply(id, row.message, row.kind));
    ++id;
  }
  expectNothingMore(*client);
}

// --- Ipc/fsQuery -------------------------------------------------------------------------------------

TEST_F(IpcMethods, FileQueryNamesCategoriesBothWays) {
  // Categories come from the index as numbers and leave as names. 2 becomes "image", while 42,
  // which has no name, becomes "other". The backslashes check the escaping, and a hit without a
  // MIME type leaves that key out.
  index.hits = {{"C:\\Users\\ada\\cat.png", 90, 2, "image/png"},
                {"/home/ada/notes", 80, 1, std::nullopt},
                {"/home/ada/odd", 70, 42, "application/x-odd"},
                {"/home/ada/app", 60, 7, std::nullopt}};
  auto client = connectClient();

  EXPECT_EQ(text(client->call("Ipc/fsQuery", R"({"q":"ada","params":{"limit":-5}})", 1)),
            okReply(1, R"([{"path":"C:\\Users\\ada\\cat.png","score":90,"category":"image","mimeType":"image/png"},)"
                       R"({"path":"/home/ada/notes","score":80,"category":"directory"},)"
                       R"({"path":"/home/ada/odd","score":70,"category":"other","mimeType":"application/x-odd"},)"
                       R"({"path":"/home/ada/app","score":60,"category":"application"}])"));
  ASSERT_EQ(index.queries.size(), 1u);
  EXPECT_EQ(index.queries[0].text, "ada");
  // The negative limit reaches the index unchanged: the method does not correct it. A category
  // that was not given arrives as no value, which differs from "other", whose value is 0.
  EXPECT_EQ(index.queries[0].limit, -5);
  EXPECT_EQ(index.queries[0].category, std::nullopt);

  // The opposite direction, from name to number, for the eight names the method knows.
  const struct {
    const char *category;
    std::optional<std::int32_t> value;
  } named[] = {{"other", 0}, {"directory", 1}, {"image", 2}, {"video", 3}, {"audio", 4}, {"document", 5},
               {"archive", 6}, {"application", 7}};
  for (const auto &c : named) {
    SCOPED_TRACE(c.category);
    // Emptied before each call, so that entry 0 is this call's query.
    index.queries.clear();
    (void)client->call("Ipc/fsQuery", std::format(R"({{"q":"x","params":{{"limit":3,"category":"{}"}}}})", c.category),
                       2);
    ASSERT_EQ(index.queries.size(), 1u);
    EXPECT_EQ(index.queries[0].category, c.value);
    EXPECT_EQ(index.queries[0].limit, 3);
  }

  index.queries.clear();
  // Names must match exactly: neither a capital letter nor a plural is accepted. An empty category
  // is an error too and does not mean "no category".
  for (const char *wrong : {"Image", "images", ""}) {
    EXPECT_EQ(text(client->call("Ipc/fsQuery", std::format(R"({{"q":"x","params":{{"category":"{}"}}}})", wrong), 3)),
              errorReply(3, std::string("Unknown file category: ") + wrong, ipc::IpcErrorCode::InvalidParameters));
  }
  EXPECT_TRUE(index.queries.empty());
}

TEST_F(IpcMethods, AFileQueryEndingWithoutAListIsAnswered) {
  // The future ends without a result. The client must still get an answer, as it would otherwise
  // wait for id 4 in vain.
  index.endWithoutList = true;
  auto client = connectClient();
  EXPECT_EQ(text(client->call("Ipc/fsQuery", R"({"q":"ada","params":{}})", 4)), errorReply(4, "File search failed"));
}

// The start-up's own wiring: a file service over a scripted indexer behind the method.
TEST(IpcFileService, AFileQueryIsAnsweredByTheFileService) {
  auto owned = std::make_unique<testsupport::FakeFileIndexer>();
  // The service takes ownership in the next statement; the plain pointer stays for setting results
  // and reading queries, and is valid as long as `files` lives.
  testsupport::FakeFileIndexer *indexer = owned.get();
  FileService files(std::move(owned), std::make_unique<testsupport::FakeRecentFilesProvider>());
  // Scores are whole numbers on the wire: 12.6 is rounded to 13, and -3 is raised to 0. The
  // directory is returned although "document" was asked for, so the method passes on what the
  // indexer gives and does no filtering of its own.
  indexer->results["rep"] = {{"/home/ada/report.pdf", 12.6, FileCategory::Document, "application/pdf"},
                             {"/home/ada/repo", -3, FileCategory::Directory, std::nullopt}};
  IpcContext context;
  context.fileSearch = fileSearchThrough(files);
  // Declared after `files` and therefore destroyed before it, since the search function in its
  // context refers to the service.
  IpcCommandServer server(std::move(context));
  ASSERT_TRUE(server.listen(kName));
  RawClient client(server.fullServerName());
  ASSERT_TRUE(client.isConnected());

  EXPECT_EQ(text(client.call("Ipc/fsQuery", R"({"q":"rep","params":{"limit":20,"category":"document"}})", 1)),
            okReply(1, R"([{"path":"/home/ada/report.pdf","score":13,"category":"document","mimeType":"application/pdf"},)"
                       R"({"path":"/home/ada/repo","score":0,"category":"directory"}])"));
  ASSERT_EQ(indexer->queries.size(), 1u);
  EXPECT_EQ(indexer->queries[0].text, "rep");
  EXPECT_EQ(indexer->queries[0].params.limit, 20);
  EXPECT_EQ(indexer->queries[0].params.category, FileCategory::Document);

  // The indexer has nothing for this text, and a search that ran without a match is a success with
  // an empty list.
  EXPECT_EQ(text(client.call("Ipc/fsQuery", R"({"q":"none","params":{"limit":5}})", 2)), okReply(2, "[]"));
  EXPECT_FALSE(indexer->queries[1].params.category);
}

// With no index to ask the query is refused with the reason and what to do, never answered with
// an empty list that reads as no match; the index is not asked.
TEST(IpcFileService, AFileQueryWithoutAnIndexIsRefusedWithTheReason) {
  auto owned = std::make_unique<testsupport::FakeFileIndexer>();
  testsupport::FakeFileIndexer *indexer = owned.get();
  // Set before the service is built, so the index is unavailable from the start.
  indexer->available = false;
  FileService files(std::move(owned), std::make_unique<testsupport::FakeRecentFilesProvider>());
  IpcContext context;
  context.fileSearch = fileSearchThrough(files);
  IpcCommandServer server(std::move(context));
  ASSERT_TRUE(server.listen(kName));
  RawClient client(server.fullServerName());
  ASSERT_TRUE(client.isConnected());

  // Put together from the service's own texts, so the test checks how they are joined and stays
  // valid when their wording changes.
  const QString reason = QStringLiteral("Failed to search files: ") + FileService::unavailableReason() +
                         QStringLiteral(". ") + FileService::unavailableAdvice();
  EXPECT_EQ(text(client.call("Ipc/fsQuery", R"({"q":"notepad","params":{"limit":20}})", 1)),
            errorReply(1, reason.toStdString(), ipc::IpcErrorCode::Unavailable));
  EXPECT_TRUE(indexer->queries.empty());

  // The same server and service answer now, so availability is asked for on each query and not
  // remembered from the wiring.
  indexer->available = true;
  EXPECT_EQ(text(client.call("Ipc/fsQuery", R"({"q":"notepad","params":{"limit":20}})", 2)), okReply(2, "[]"));
}

// --- Ipc/mcpSend -------------------------------------------------------------------------------------

TEST_F(IpcMethods, McpAnswersTravelAheadOfTheNullReply) {
  auto client = connectClient();
  // The MCP message is a string within the params, hence the escaped quotes. Its inner id 1
  // belongs to MCP and has nothing to do with the request's id 5.
  client->sendMessage(
      R"({"jsonrpc":"2.0","method":"Ipc/mcpSend","id":5,"params":)"
      R"({"message":"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\"}"}})");
  EXPECT_EQ(text(client->nextFrame()),
            R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{\"jsonrpc\":\"2.0\",\"id\":1,)"
            R"(\"result\":{\"protocolVersion\":\"2025-06-18\"}}"}})");
  // The null reply says that the message was handed over. The MCP answer itself travels as the
  // notification read before it.
  EXPECT_EQ(text(client->nextFrame()), okReply(5, "null"));
  EXPECT_EQ(mcpServersMade, 1);

  // The MCP server ignores this text and yet the request succeeds, because the endpoint does not
  // judge the content. The count stays at 1: the connection keeps the MCP server it has.
  EXPECT_EQ(text(client->call("Ipc/mcpSend", R"({"message":"not json"})", 6)), okReply(6, "null"));
  expectNothingMore(*client);
  EXPECT_EQ(mcpServersMade, 1);

  auto second = connectClient();
  // A second connection gets an MCP server of its own, so no MCP state is shared between clients.
  EXPECT_EQ(text(second->call("Ipc/mcpSend", R"({"message":"{}"})", 1)), okReply(1, "null"));
  EXPECT_EQ(mcpServersMade, 2);
}

// --- Ipc/aiListModels and Ipc/aiAsk -----------------------------------------------------------------

TEST(AiCapabilities, NamesInBitOrder) {
  EXPECT_EQ(AI::capabilityNames(0), std::vector<std::string>{});
  // The order in which the bits are combined makes no difference; the names follow the bit
  // positions.
  EXPECT_EQ(AI::capabilityNames(AI::kVision | AI::kCompletion), (std::vector<std::string>{"completion", "vision"}));
  // 63 is the six lowest bits, one for each name. Bit 64 and the top bit have no name and are left
  // out without an error.
  EXPECT_EQ(AI::capabilityNames(63 | 64 | 0x80000000u),
            (std::vector<std::string>{"completion", "vision", "thinking", "tools", "embedding", "transcription"}));
}

TEST_F(IpcMethods, ModelsThatCanAnswerAreListed) {
  auto client = connectClient();
  // An id is the provider and the model joined by a colon, and the model may contain colons
  // itself, as in "ollama:llama3:8b". The transcription model is missing from the list.
  EXPECT_EQ(text(client->call("Ipc/aiListModels", "{}", 1)),
            okReply(1, R"({"models":[{"id":"ollama:llama3:8b","name":"Llama 3","capabilities":["completion","tools"]},)"
                       R"({"id":"openai:gpt-4o","name":"GPT-4o","capabilities":["completion","vision"]}]})"));
  // The filter is passed to the service as a mask, in a single call.
  EXPECT_EQ(ai.listedMasks, std::vector<std::uint32_t>{AI::kCompletion});
}

TEST_F(IpcMethods, AskChoosesItsModelAndNumbersOnlyCompletionsWithAStream) {
  struct Case {
    const char *name;
    std::string params;
    std::optional<IpcModelRef> defaultRef;
    bool giveNoStream;
    std::string reply; // {} stands for the request id
  };
  // The order of the cases matters. The first success takes completion-0, the failures in between
  // take no number, not even the one where the service was asked and gave no stream, and so the
  // last case gets completion-1. The model id is split at its first colon: "ollama:llama3:8b" is
  // provider "ollama", model "llama3:8b". An empty model is an error and does not fall back to the
  // default.
  const Case cases[] = {
      {"model with colons", R"({"req":{"prompt":"hi","model":"ollama:llama3:8b"}})", std::nullopt, false,
       R"({"id":{},"jsonrpc":"2.0","result":{"completionId":"completion-0","model":"ollama:llama3:8b"}})"},
      {"no colon", R"({"req":{"prompt":"hi","model":"gpt-4o"}})", std::nullopt, false,
       R"({"jsonrpc":"2.0","method":"","id":{},"error":{"code":-32602,"message":"gpt-4o is not a valid model id, )"
       R"(expected <provider>:<model>"}})"},
      {"empty", R"({"req":{"prompt":"hi","model":""}})", IpcModelRef{"openai", "gpt-4o"}, false,
       R"({"jsonrpc":"2.0","method":"","id":{},"error":{"code":-32602,"message":" is not a valid model id, expected <provider>:<model>"}})"},
      {"unavailable", R"({"req":{"prompt":"hi","model":"openai:whisper"}})", std::nullopt, false,
       R"({"jsonrpc":"2.0","method":"","id":{},"error":{"code":-32006,"message":"Model openai:whisper is not available, )"
       R"(run `orvanta ai models` to list the usable ones"}})"},
      {"no default", R"({"req":{"prompt":"hi"}})", std::nullopt, false,
       R"({"jsonrpc":"2.0","method":"","id":{},"error":{"code":-32006,"message":"No default AI model is selected, pick one in the AI settings )"
       R"(or pass --model"}})"},
      {"default not usable", R"({"req":{"prompt":"hi"}})", IpcModelRef{"openai", "whisper"}, false,
       R"({"jsonrpc":"2.0","method":"","id":{},"error":{"code":-32006,"message":"No default AI model is selected, pick one in the AI settings )"
       R"(or pass --model"}})"},
      {"no stream", R"({"req":{"prompt":"hi"}})", IpcModelRef{"openai", "gpt-4o"}, true,
       R"({"jsonrpc":"2.0","method":"","id":{},"error":{"code":-32006,"message":"Model openai:gpt-4o is not available"}})"},
      {"default", R"({"req":{"prompt":"hi"}})", IpcModelRef{"openai", "gpt-4o"}, false,
       R"({"id":{},"jsonrpc":"2.0","result":{"completionId":"completion-1","model":"openai:gpt-4o"}})"},
  };
  // Streams stay silent after their start, so no data notification gets between the replies
  // compared below.
  ai.script.runOnStart = false;
  auto client = connectClient();
  int id = 10;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ai.defaultRef = c.defaultRef;
    ai.giveNoStream = c.giveNoStream;
    std::string expected = c.reply;
    // Replaces the first "{}", which is the id's place. std::format is not used here because the
    // JSON's own braces would all have to be doubled.
    expected.replace(expected.find("{}"), 2, std::to_string(id));
    EXPECT_EQ(text(client->call("Ipc/aiAsk", c.params, id)), expected);
    ++id;
  }
  // Three attempts reached the service: the model with colons, the one without a stream and the
  // default. The other five cases were refused before that.
  ASSERT_EQ(ai.created.size(), 3u);
  EXPECT_EQ(ai.created[0].first, (IpcModelRef{"ollama", "llama3:8b"}));
  EXPECT_EQ(ai.created[1].first, (IpcModelRef{"openai", "gpt-4o"}));

  // Another connection counts from 0 again.
  auto other = connectClient();
  ai.giveNoStream = false;
  // The default model is still the one the last case set.
  EXPECT_EQ(text(other->call("Ipc/aiAsk", R"({"req":{"prompt":"hi"}})", 1)),
            okReply(1, R"({"completionId":"completion-0","model":"openai:gpt-4o"})"));
}

TEST_F(IpcMethods, AskBuildsItsPayloadFromTheRequestAndAttachments) {
  ai.defaultRef = IpcModelRef{"openai", "gpt-4o"};
  ai.script.runOnStart = false;
  // One attachment has text and the other has image bytes. Which of the two is filled decides how
  // it is turned into message parts.
  ai.files["/docs/notes.txt"] = IpcAttachment{.name = "notes.txt", .text = "line one\nline two"};
  ai.files["/pics/cat.png"] = IpcAttachment{.name = "cat.png", .imageMimeType = "image/png", .imageBytes = "PNG"};
  auto client = connectClient();

  ASSERT_EQ(text(client->call("Ipc/aiAsk",
                              R"({"req":{"prompt":"Sum up","context":"From the clipboard","system":"Be brief",)"
                              R"("attachments":["/docs/notes.txt","/pics/cat.png"]}})",
                              1)),
            okReply(1, R"({"completionId":"completion-0","model":"openai:gpt-4o"})"));
  ASSERT_EQ(ai.created.size(), 1u);
  const auto part = [](std::string text) { return IpcChatPart{.text = std::move(text)}; };
  // The system text is a message of its own. The user message holds the context, then the prompt,
  // then the attachments in the order given. A text file becomes one part, headed by its name and
  // a blank line; an image becomes two, a caption with the name and the image itself.
  const std::vector<IpcChatMessage> expected = {
      {IpcChatMessage::Role::System, {part("Be brief")}},
      {IpcChatMessage::Role::User,
       {part("From the clipboard"), part("Sum up"), part("Attached text file: notes.txt\n\nline one\nline two"),
        part("Image: cat.png"), IpcChatPart{.imageMimeType = "image/png", .imageBytes = "PNG"}}},
  };
  EXPECT_EQ(ai.created[0].second.messages, expected);

  // Without system and context: one user message, the prompt first.
  ai.created.clear();
  (void)client->call("Ipc/aiAsk", R"({"req":{"prompt":"Only this"}})", 2);
  // `created` was emptied before this request, so entry 0 belongs to it and not to the first.
  ASSERT_EQ(ai.created.size(), 1u);
  EXPECT_EQ(ai.created[0].second.messages,
            (std::vector<IpcChatMessage>{{IpcChatMessage::Role::User, {part("Only this")}}}));
}

TEST_F(IpcMethods, AskFailsBeforeAnyStreamForAttachmentsAndImages) {
  ai.files["/docs/notes.txt"] = IpcAttachment{.name = "notes.txt", .text = "hello"};
  ai.files["/pics/cat.png"] = IpcAttachment{.name = "cat.png", .imageMimeType = "image/png", .imageBytes = "PNG"};
  ai.files["/bin/tool"] = std::unexpected(std::string("Only images and UTF-8 text files are supported."));
  auto client = connectClient();
  // The readable file comes first and doesn't help: one failing attachment refuses the request.
  // "/bin/tool" would fail as well, but the reply names the first failure, with the path as the
  // client wrote it.
  EXPECT_EQ(text(client->call(
                "Ipc/aiAsk",
                R"({"req":{"prompt":"x","model":"openai:gpt-4o",)"
                R"("attachments":["/docs/notes.txt","gone.txt","/bin/tool"]}})",
                1)),
            errorReply(1, "gone.txt: No such file"));
  // The attachment loads, but this model has no vision capability. The request is refused instead
  // of being sent without the image.
  EXPECT_EQ(text(client->call("Ipc/aiAsk",
                              R"({"req":{"prompt":"x","model":"ollama:llama3:8b","attachments":["/pics/cat.png"]}})",
                              2)),
            errorReply(2, "Model ollama:llama3:8b does not support images", ipc::IpcErrorCode::InvalidParameters));
  EXPECT_TRUE(ai.created.empty());
}

TEST_F(IpcMethods, AStreamIsRelayedUntilItEnds) {
  ai.defaultRef = IpcModelRef{"openai", "gpt-4o"};
  // The common start of the data notifications, left open so that each case can add its own "data"
  // and "done".
  const std::string data = R"({"jsonrpc":"2.0","method":"Ipc/aiData","params":{"completionId":"completion-0",)";
  // A normal end is one more notification with empty data and "done" true. A failure is an
  // Ipc/aiFailed in its place: the double emits finished() after its error, and that must not add
  // a "done".
  const struct {
    const char *name;
    StreamScript script;
    std::vector<std::string> notifications;
  } cases[] = {
      {"three chunks",
       {.chunks = {"Hel", "lo", "!"}},
       {data + R"("data":"Hel","done":false}})", data + R"("data":"lo","done":false}})",
        data + R"("data":"!","done":false}})", data + R"("data":"","done":true}})"}},
      {"error",
       {.chunks = {"Hel"}, .error = "rate limited"},
       {data + R"("data":"Hel","done":false}})",
        R"({"jsonrpc":"2.0","method":"Ipc/aiFailed","params":)"
        R"({"completionId":"completion-0","error":"rate limited"}})"}},
      // The failure follows the reply that names the id.
      {"refused start",
       {.refuseStart = true},
       {R"({"jsonrpc":"2.0","method":"Ipc/aiFailed","params":{"completionId":"completion-0",)"
        R"("error":"Could not start a completion with openai:gpt-4o"}})"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ai.script = c.script;
    auto client = connectClient();
    client->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/aiAsk","id":1,"params":{"req":{"prompt":"hi"}}})");
    // The double emits everything from inside start(), so the reply can only come first if the
    // stream is started after it was sent. The client thus knows the completion id before it sees
    // data for it.
    EXPECT_EQ(text(client->nextFrame()), okReply(1, R"({"completionId":"completion-0","model":"openai:gpt-4o"})"));
    for (const std::string &notification : c.notifications)
      EXPECT_EQ(text(client->nextFrame()), notification);
    expectNothingMore(*client);
    // The stream is released when it ends or is refused, while the connection is still open.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ai.lastStream.expired(); }));
    // The next case connects anew, and its numbering starts again at completion-0, which the
    // expected notifications contain.
    closeAndWait(*client);
  }
}

// One event of the model's larger than a frame: it arrives whole, in pieces that each fit a
// frame, cut between characters.
TEST_F(IpcMethods, AnAnswerLargerThanAFrameArrivesInPieces) {
  ai.defaultRef = IpcModelRef{"openai", "gpt-4o"};
  // The text is chosen to be awkward to cut. The quote, the backslash and the newline take more
  // room once escaped in JSON, so the raw size of a piece does not tell its size in a frame, and
  // the "ï" takes two bytes.
  std::string answer;
  while (answer.size() < ipc::kMaxFrameSize)
    answer += "na\"ï\\ve\n";
  ai.script = {.chunks = {answer}};
  auto client = connectClient();
  client->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/aiAsk","id":1,"params":{"req":{"prompt":"hi"}}})");
  EXPECT_EQ(text(client->nextFrame()), okReply(1, R"({"completionId":"completion-0","model":"openai:gpt-4o"})"));
  std::string received;
  int pieces = 0;
  for (;;) {
    const auto frame = client->nextFrame();
    ASSERT_TRUE(frame);
    // Decoded in two steps: first the message, whose params are kept as JSON text, then the params
    // as the type that belongs to the method.
    const auto params = ipc_gen::fromJson<ipc_gen::RpcMessage>(*frame);
    ASSERT_TRUE(params);
    const auto data = ipc_gen::fromJson<ipc_gen::Ipc_aiData_Params>(params->params);
    ASSERT_TRUE(data) << frame->substr(0, 200);
    // The closing notification carries no text of the answer, so it isn't counted as a piece.
    if (data->done)
      break;
    // QString replaces broken UTF-8 with a substitute character, so a piece that begins or ends
    // inside a character does not survive the round trip unchanged.
    EXPECT_TRUE(QString::fromStdString(data->data).toStdString() == data->data) << "cut inside a character";
    received += data->data;
    ++pieces;
  }
  EXPECT_GT(pieces, 1);
  // Compared before the content because a difference in size is readable in the output. The
  // content goes through EXPECT_TRUE so that a failure does not print both long strings.
  EXPECT_EQ(received.size(), answer.size());
  EXPECT_TRUE(received == answer);
  expectNothingMore(*client);
}

// A failure whose reason is larger than a frame still ends the completion, with the start of it:
// the client would otherwise wait for an end that never comes.
TEST_F(IpcMethods, AFailureLargerThanAFrameStillEndsTheCompletion) {
  ai.defaultRef = IpcModelRef{"openai", "gpt-4o"};
  std::string reason = "Event stream line too long: ";
  // Mostly two-byte characters, so a cut at a fixed byte count could easily land inside one.
  while (reason.size() < ipc::kMaxFrameSize)
    reason += "d\u00e9j\u00e0 ";
  // An error without chunks: the failure is the first thing to follow the reply.
  ai.script = {.error = reason};
  auto client = connectClient();
  client->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/aiAsk","id":1,"params":{"req":{"prompt":"hi"}}})");
  EXPECT_EQ(text(client->nextFrame()), okReply(1, R"({"completionId":"completion-0","model":"openai:gpt-4o"})"));
  const auto frame = client->nextFrame();
  ASSERT_TRUE(frame);
  const auto message = ipc_gen::fromJson<ipc_gen::RpcMessage>(*frame);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->method.value_or(""), "Ipc/aiFailed");
  const auto failed = ipc_gen::fromJson<ipc_gen::Ipc_aiFailed_Params>(message->params);
  ASSERT_TRUE(failed) << frame->substr(0, 200);
  EXPECT_EQ(failed->completionId, "completion-0");
  // The reason is cut to well below its full length, and the checks after this one expect its
  // beginning to be kept and an ellipsis to mark the cut.
  EXPECT_LT(failed->error.size(), 128u * 1024u);
  EXPECT_TRUE(failed->error.starts_with("Event stream line too long: d\u00e9j\u00e0 "));
  EXPECT_TRUE(failed->error.ends_with("\u2026"));
  EXPECT_TRUE(QString::fromStdString(failed->error).toStdString() == failed->error) << "cut inside a character";
  // The double's finished() follows the error here too, and adds no further notification.
  expectNothingMore(*client);
}

TEST_F(IpcMethods, ClosingTheConnectionEndsItsCompletions) {
  ai.defaultRef = IpcModelRef{"openai", "gpt-4o"};
  // The stream starts but never ends by itself, so its release can only be due to the closed
  // connection.
  ai.script.runOnStart = false;
  auto client = connectClient();
  EXPECT_EQ(text(client->call("Ipc/aiAsk", R"({"req":{"prompt":"hi"}})", 1)),
            okReply(1, R"({"completionId":"completion-0","model":"openai:gpt-4o"})"));
  // The reply may arrive before the stream is started, so the test waits for the start. The locked
  // pointer lives inside the lambda and is gone after each check; held longer, it would keep the
  // stream alive and spoil the check at the end.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const auto stream = ai.lastStream.lock();
    return stream && stream->started;
  }));
  closeAndWait(*client);
  // Released with the connection's service: nothing is left to relay.
  EXPECT_TRUE(ai.lastStream.expired());
}

} // namespace
