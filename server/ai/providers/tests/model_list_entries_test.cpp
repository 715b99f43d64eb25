// Every provider's model list against one local server: an entry that cannot be read (a value
// of the wrong type, null, a number out of range) is left out and counted in one warning, and the
// entries around it are listed as usual.
#include "server/ai/providers/audiocpp_provider.h"
#include "server/ai/providers/groq_provider.h"
#include "server/ai/providers/lemonade_provider.h"
#include "server/ai/providers/llamacpp_provider.h"
#include "server/ai/providers/mistral_provider.h"
#include "server/ai/providers/ollama_provider.h"
#include "server/ai/providers/openai_provider.h"
#include "server/ai/providers/openrouter_provider.h"
#include "server/ai/providers/tests/vendor_test_support.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vendortest::json;
using vendortest::ModelsResult;

// A provider of type `type`, which is also its id.
template <class P> ModelsResult fetchOnce(const char *type, const QString &url) {
  // The provider lives only for this call, so no state passes from one case to the next; the
  // result is returned by value and outlives it.
  vendortest::Fetching<P> provider{type, type};
  provider.configure(vendortest::entrySettings(url, "k"));
  return provider.fetched();
}

// One row of the table: how to reach a provider's list, what the server answers, and what must
// come of it.
struct ListCase {
  const char *provider; // its type id, which is its id too
  // An instance of fetchOnce. The plain function pointer hides the provider's class, so rows for
  // different classes fit into one vector.
  ModelsResult (*fetch)(const char *type, const QString &url);
  // Appended to the server's address to make the configured URL. It differs by provider, since
  // some expect "/v1" in the URL and others add it themselves.
  const char *urlPath;
  // The path at which the server holds the answer, including the query if the provider sends one,
  // as OpenRouter's does.
  const char *listPath;
  const char *body;
  // The ids expected, in the order of the answer.
  std::vector<std::string> listed;
  // How many entries the warning must report. It has to be at least 1, since the test demands a
  // warning for each row.
  std::size_t unreadable;
};

class ModelListEntriesTest : public vendortest::VendorTest {
protected:
  // These two answers serve the Ollama row, whose provider shakes hands before asking for the list
  // and then fetches the details of each model. Without details "a" and "b" would be left out with
  // warnings of their own.
  ModelListEntriesTest() {
    server.setResponse("/api/version", json(R"({"version":"0.5.7"})"));
    server.setResponse("/api/show", json(R"({"capabilities":["completion"]})"));
  }
};

TEST_F(ModelListEntriesTest, AnUnreadableEntryCostsOnlyItselfWithEveryProvider) {
  // In each body the bad entries stand between good ones, so a reader that stopped at the first
  // bad one would lose the last id. The good entries carry what their provider's filter needs,
  // such as completion_chat or "downloaded"; otherwise they would vanish without being unreadable.
  // Mistral's six are a null description, a null flag, capabilities as an array, a length of -1, a
  // length of 4294967296, which is one more than 32 unsigned bits hold, and a null id.
  const std::vector<ListCase> cases = {
      {"openai", fetchOnce<AI::OpenAIProvider>, "/v1", "/v1/models",
       R"({"data":[{"id":"gpt-4o"},{"id":5},null,"gpt-4",{"id":"gpt-4.1"}]})", {"gpt-4o", "gpt-4.1"}, 3},
      {"groq", fetchOnce<AI::GroqProvider>, "/v1", "/v1/models",
       R"({"data":[{"id":"llama-3.3-70b-versatile"},{"id":[]},{"id":"qwen/qwen3-32b"}]})",
       {"llama-3.3-70b-versatile", "qwen/qwen3-32b"}, 1},
      {"mistral", fetchOnce<AI::MistralProvider>, "/v1", "/v1/models",
       R"({"data":[{"id":"a","name":"a","capabilities":{"completion_chat":true}},)"
       R"({"id":"x1","name":"x1","description":null,"capabilities":{"completion_chat":true}},)"
       R"({"id":"x2","name":"x2","capabilities":{"completion_chat":null}},)"
       R"({"id":"x3","name":"x3","capabilities":[]},)"
       R"({"id":"x4","name":"x4","max_context_length":-1},)"
       R"({"id":"x5","name":"x5","max_context_length":4294967296},)"
       R"({"id":null,"name":"x6"},)"
       R"({"id":"b","name":"b","capabilities":{"completion_chat":true}}]})",
       {"a", "b"}, 6},
      {"llama-cpp", fetchOnce<AI::LlamaCppProvider>, "", "/v1/models",
       R"({"data":[{"id":"a"},{"id":"x1","architecture":{"input_modalities":null}},{"id":"x2","architecture":[]},{"id":"b"}]})",
       {"a", "b"}, 2},
      {"lemonade", fetchOnce<AI::LemonadeProvider>, "/", "/v1/models",
       R"({"data":[{"id":"a","labels":["chat"],"downloaded":true},)"
       R"({"id":"x1","labels":["chat"],"downloaded":"yes"},{"id":"x2","labels":null,"downloaded":true},)"
       R"({"id":"x3","labels":["chat"],"downloaded":1},{"id":"b","labels":["chat"],"downloaded":true}]})",
       {"a", "b"}, 3},
      {"audio-cpp", fetchOnce<AI::AudioCppProvider>, "", "/v1/models",
       R"({"data":[{"id":"a"},{"id":5},{"id":"b","owned_by":"x"}]})", {"a", "b"}, 1},
      {"openrouter", fetchOnce<AI::OpenRouterProvider>, "/api/v1", "/api/v1/models?output_modalities=all",
       R"({"data":[{"id":"a","name":"a","architecture":{"output_modalities":["text"]}},)"
       R"({"id":"x1","name":"x1","architecture":null},)"
       R"({"id":"x2","name":"x2","architecture":{"output_modalities":["text"]},"supported_parameters":null},)"
       R"({"id":"x3","architecture":{"input_modalities":null}},)"
       R"({"id":"b","name":"b","architecture":{"output_modalities":["text"]}}]})",
       {"a", "b"}, 3},
      {"ollama", fetchOnce<AI::OllamaProvider>, "", "/api/tags",
       R"({"models":[{"name":"a","model":"a"},{"name":"x1","model":"x1","size":-1},{"name":"x2","details":[]},)"
       R"({"name":"b","model":"b"}]})",
       {"a", "b"}, 2},
  };
  // The rows share one server, and several use "/v1/models", so each sets its own answer just
  // before its fetch.
  for (const ListCase &c : cases) {
    // Names the provider in the message of a failed check, which would otherwise not tell the rows
    // apart.
    SCOPED_TRACE(c.provider);
    server.setResponse(QString::fromLatin1(c.listPath), json(QByteArray(c.body)));
    // Created anew for each row and before the fetch, so that it holds the warnings of this
    // provider alone.
    testsupport::LogCapture log;
    const ModelsResult models = c.fetch(c.provider, serverUrl(QString::fromLatin1(c.urlPath)));
    // Bad entries must not turn the fetch into an error. A failure here ends the whole test, so
    // the rows after it do not run.
    ASSERT_TRUE(models) << models.error();
    // Only the ids are compared; names, icons and capabilities are left to each provider's own
    // tests.
    std::vector<std::string> ids;
    for (const AI::Model &model : *models)
      ids.push_back(model.id);
    EXPECT_EQ(ids, c.listed);
    // The wording does not change with the number: the Groq row expects "listed 1 models that
    // could not be read".
    const std::string warning = "listed " + std::to_string(c.unreadable) + " models that could not be read";
    const std::vector<std::string> warnings = log.texts(QtWarningMsg);
    // One warning for the whole list, even where six entries are bad. The check also guards the
    // index below.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(warning), std::string::npos) << warnings[0];

  }
}

} // namespace
