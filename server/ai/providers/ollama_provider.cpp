/*
 * Builds the model list of an Ollama server in three dependent steps: handshake, list of local
 * models, details of each. fetchModels starts the chain and hands a copy of the native client to
 * listModelsWithCapabilities, which sends the detail requests together and joins their answers.
 * capabilitiesOf and iconOf then turn names into bits and an icon. A failure in the first two
 * steps fails the fetch, while a failed detail request costs one model.
 */
#include "server/ai/providers/ollama_provider.h"

#include "server/ai/ai_logging.h"
#include "server/ai/providers/ollama_records.h"

#include <QList>
#include <QUrl>

#include <array>
#include <string_view>
#include <utility>

namespace AI {

namespace {

using ModelsResult = OpenAICompatibleProvider::ModelsResult;
using ShowResult = http::Result<ollama::ModelShowResponse>;

// Wraps an error in a finished future, so that early exits have the same return type as the paths
// that still wait for the network.
QFuture<ModelsResult> failedWith(const QString &error) {
  return QtFuture::makeReadyValueFuture(ModelsResult(std::unexpected(error.toStdString())));
}

// Lists the server's models with their details. The details requests go out together; the list
// is made once all have answered, in the order of "tags".
// An entry of "tags" that cannot be read costs only itself.
QFuture<ModelsResult> listModelsWithCapabilities(const http::Client &client, const std::string &providerId) {
  // The continuation itself returns a future, so the chain ends in unwrap() to give one flat
  // future. It captures the client and id by value, as this function has returned by the time the
  // reply arrives.
  return client.getList<ollama::ListedModel>(QStringLiteral("tags"), "models")
      .then(QtFuture::Launch::Sync,
            [client, providerId](const http::Result<http::ListEntries<ollama::ListedModel>> &tags) -> QFuture<ModelsResult> {
              if (!tags)
                return failedWith(tags.error());
              OllamaProvider::warnUnreadableModels(providerId, tags->unreadable);
              // A server without models is a success with an empty list, and no detail request is
              // made.
              if (tags->entries.empty())
                return QtFuture::makeReadyValueFuture(ModelsResult(std::vector<Model>{}));
              // One request is appended per entry, in list order, so position i in this list
              // belongs to entry i.
              QList<QFuture<ShowResult>> details;
              details.reserve(qsizetype(tags->entries.size()));
              for (const ollama::ListedModel &listed : tags->entries)
                details.append(client.post<ollama::ModelShowResponse>(QStringLiteral("show"),
                                                                       ollama::ModelShowRequest{.model = listed.model}));
              // whenAll keeps the order of its input whichever answer comes first, which is what
              // makes pairing by index valid. The entries are copied into the continuation because
              // the tags reference does not outlive this lambda.
              return QtFuture::whenAll(details.begin(), details.end())
                  .then(QtFuture::Launch::Sync,
                        [listed = tags->entries](const QList<QFuture<ShowResult>> &answers) -> ModelsResult {
                          std::vector<Model> models;
                          models.reserve(listed.size());
                          for (std::size_t i = 0; i < listed.size(); ++i) {
                            const QFuture<ShowResult> &answer = answers[qsizetype(i)];
                            // A cancelled future holds no result, and result() must not be asked
                            // for one. Such a model is skipped without a warning.
                            if (answer.isCanceled() || answer.resultCount() == 0)
                              continue;
                            const ShowResult shown = answer.result();
                            if (!shown) {
                              qCWarning(lcAi) << "Failed to fetch model info for"
                                              << QString::fromStdString(listed[i].model) << ":" << shown.error();
                              continue;
                            }
                            // A model whose details name no known capability is still listed, with
                            // bits 0.
                            models.push_back({.id = listed[i].model,
                                              .name = listed[i].name,
                                              .icon = OllamaProvider::iconOf(listed[i].name, listed[i].details.family),
                                              .capabilities = OllamaProvider::capabilitiesOf(shown->capabilities)});
                          }
                          return models;
                        });
            })
      .unwrap();
}

} // namespace

OllamaProvider::OllamaProvider(std::string id, std::string_view type, QObject *parent)
    : OpenAICompatibleProvider(std::move(id), type, OllamaFields{}.url, parent) {}

OllamaProvider::~OllamaProvider() = default;

QString OllamaProvider::apiRoot(const QString &baseUrl) const { return baseUrl + QStringLiteral("/v1"); }

std::uint32_t OllamaProvider::capabilitiesOf(const std::vector<std::string> &names) {
  // Matched by whole name, not by substring: {"completion", "tools", "insert"} gives kCompletion |
  // kTools.
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 5> kBits{{
      {"completion", kCompletion},
      {"vision", kVision},
      {"thinking", kThinking},
      {"tools", kTools},
      {"embedding", kEmbedding},
  }};
  std::uint32_t bits = 0;
  for (const std::string &name : names)
    for (const auto &[known, bit] : kBits)
      if (name == known)
        bits |= bit;
  return bits;
}

ImageURL OllamaProvider::iconOf(const std::string &name, const std::string &family) {
  // The first match wins, so order matters: "llava-mistral" gets the Mistral icon. Name tests come
  // before the family, so "deepseek-r1" of family "qwen2" gets the Deepseek icon and not Qwen's.
  if (name.contains("mistral"))
    return ImageURL::builtin(BuiltinIcon::Mistral);
  if (name.contains("llava"))
    return ImageURL::builtin(BuiltinIcon::Llava);
  if (name.contains("deepseek"))
    return ImageURL::builtin(BuiltinIcon::Deepseek);
  if (name.contains("gemma"))
    return ImageURL::builtin(BuiltinIcon::Google);
  if (family.starts_with("qwen"))
    return ImageURL::builtin(BuiltinIcon::Qwen);
  return ImageURL::builtin(BuiltinIcon::Ollama);
}

QFuture<OpenAICompatibleProvider::ModelsResult> OllamaProvider::fetchModels() {
  // Set anew on every fetch, so a changed server URL takes effect with the next one.
  m_nativeClient.baseUrl = baseUrl() + QStringLiteral("/api/");
  // The fetch keeps its own client and URL: a settings change meanwhile does not reach it.
  const http::Client native = m_nativeClient;
  // This form of the URL is for the log line only; a password in the URL is removed from it.
  const QString shownUrl = QUrl(baseUrl(), QUrl::TolerantMode).toString(QUrl::RemovePassword);
  // With this as context, the continuation runs in the provider's thread, and not at all once the
  // provider is destroyed.
  return native.get<ollama::VersionResponse>(QStringLiteral("version"))
      .then(this,
            [native, shownUrl, providerId = id()](const http::Result<ollama::VersionResponse> &version) -> QFuture<ModelsResult> {
              // Without a version answer the list is never asked for, and the handshake error
              // becomes the result of the fetch.
              if (!version) {
                qCWarning(lcAi) << "handshake with ollama failed" << version.error();
                return failedWith(version.error());
              }
              qCInfo(lcAi).nospace() << "Connected to ollama instance " << shownUrl
                                     << " (version=" << QString::fromStdString(version->version) << ")";
              return listModelsWithCapabilities(native, providerId);
            })
      .unwrap();
}

} // namespace AI
