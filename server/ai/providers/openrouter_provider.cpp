#include "server/ai/providers/openrouter_provider.h"

#include "server/ai/providers/openrouter_records.h"

#include "build_info.h"

#include <algorithm>
#include <utility>

namespace AI {

namespace {

bool listsValue(const std::vector<std::string> &list, std::string_view value) { return std::ranges::contains(list, value); }

std::uint32_t openRouterCapabilities(const openrouter::ListedModel &listed) {
  const openrouter::Architecture &architecture = listed.architecture;
  std::uint32_t bits = 0;
  if (listsValue(architecture.output_modalities, "text")) {
    bits |= kCompletion;
    if (listsValue(architecture.input_modalities, "image"))
      bits |= kVision;
    if (listsValue(listed.supported_parameters, "tools"))
      bits |= kTools;
    if (listsValue(listed.supported_parameters, "reasoning"))
      bits |= kThinking;
  }
  if (listsValue(architecture.output_modalities, "transcription"))
    bits |= kTranscription;
  return bits;
}

} // namespace

OpenRouterProvider::OpenRouterProvider(std::string id, std::string_view type, QObject *parent)
    : OpenAICompatibleProvider(std::move(id), type, QString::fromUtf8(build_info::openrouterApiUrl), parent) {
  setExtraHeader("HTTP-Referer", build_info::websiteUrl);
  setExtraHeader("X-Title", "Orvanta");
}

OpenRouterProvider::~OpenRouterProvider() = default;

std::string OpenRouterProvider::shortName(std::string_view name) {
  constexpr std::string_view kSeparator = ": ";
  const std::size_t at = name.find(kSeparator);
  return std::string(at == std::string_view::npos ? name : name.substr(at + kSeparator.size()));
}

QFuture<OpenAICompatibleProvider::ModelsResult> OpenRouterProvider::fetchModels() {
  return client()
      .getList<openrouter::ListedModel>(QStringLiteral("models?output_modalities=all"), "data")
      .then(QtFuture::Launch::Sync, [id = id()](const http::Result<http::ListEntries<openrouter::ListedModel>> &list) -> ModelsResult {
        if (!list)
          return std::unexpected(list.error().toStdString());
        // An entry that could not be read costs only itself.
        warnUnreadableModels(id, list->unreadable);
        std::vector<Model> models;
        models.reserve(list->entries.size());
        for (const openrouter::ListedModel &listed : list->entries) {
          const std::uint32_t bits = openRouterCapabilities(listed);
          if (bits == 0)
            continue;
          models.push_back({.id = listed.id,
                            .name = shortName(listed.name),
                            .description = listed.description,
                            .capabilities = bits});
        }
        return models;
      });
}

} // namespace AI
