/*
 * Lists the models of a llama.cpp server and gives each a readable name. fetchModels asks for the
 * list, takes vision from the entry's input modalities and the name from nameOf, while the id
 * stays as the server sent it.
 */
#include "server/ai/providers/llamacpp_provider.h"

#include "server/ai/providers/llamacpp_records.h"

#include <algorithm>
#include <utility>

namespace AI {

LlamaCppProvider::LlamaCppProvider(std::string id, std::string_view type, QObject *parent)
    : OpenAICompatibleProvider(std::move(id), type, LlamaCppFields{}.url, parent) {}

LlamaCppProvider::~LlamaCppProvider() = default;

QString LlamaCppProvider::apiRoot(const QString &baseUrl) const { return baseUrl + QStringLiteral("/v1"); }

std::string LlamaCppProvider::nameOf(std::string_view id) {
  constexpr std::string_view kSuffix = ".gguf";
  // "models/tiny.gguf" becomes "tiny.gguf" and then "tiny". An id without a separator is kept
  // whole up to the suffix step.
  std::string_view name = id;
  if (const std::size_t slash = id.find_last_of("/\\"); slash != std::string_view::npos)
    name = id.substr(slash + 1);
  if (name.ends_with(kSuffix))
    name.remove_suffix(kSuffix.size());
  // "models/" and ".gguf" both leave an empty name, so the id itself is shown.
  return std::string(name.empty() ? id : name);
}

QFuture<OpenAICompatibleProvider::ModelsResult> LlamaCppProvider::fetchModels() {
  return client()
      .getList<llamacpp::ListedModel>(QStringLiteral("models"), "data")
      .then(QtFuture::Launch::Sync, [id = id()](const http::Result<http::ListEntries<llamacpp::ListedModel>> &list) -> ModelsResult {
        if (!list)
          return std::unexpected(list.error().toStdString());
        // An entry that could not be read costs only itself.
        warnUnreadableModels(id, list->unreadable);
        std::vector<Model> models;
        // No entry is filtered out below, so the number of entries is the exact size.
        models.reserve(list->entries.size());
        for (const llamacpp::ListedModel &listed : list->entries) {
          // The optional is tested first; an entry without "architecture" is listed too, just
          // without vision.
          const bool seesImages =
              listed.architecture && std::ranges::contains(listed.architecture->input_modalities, "image");
          models.push_back({.id = listed.id,
                            .name = nameOf(listed.id),
                            .icon = ImageURL::builtin(BuiltinIcon::LlamaCpp),
                            .capabilities = seesImages ? kCompletion | kVision | kTools : kCompletion | kTools});
        }
        return models;
      });
}

} // namespace AI
