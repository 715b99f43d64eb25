/*
 * Asks a Lemonade server for its model list and turns each usable entry into a Model whose id is
 * also its shown name. fetchModels sends the request through the base's client and filters the
 * reply; capabilitiesOf translates an entry's labels into the bits that decide whether it stays.
 */
#include "server/ai/providers/lemonade_provider.h"

#include "server/ai/providers/lemonade_records.h"

#include <array>
#include <string_view>
#include <utility>

namespace AI {

LemonadeProvider::LemonadeProvider(std::string id, std::string_view type, QObject *parent)
    : OpenAICompatibleProvider(std::move(id), type, LemonadeFields{}.url, parent) {}

LemonadeProvider::~LemonadeProvider() = default;

QString LemonadeProvider::apiRoot(const QString &baseUrl) const { return baseUrl + QStringLiteral("/v1"); }

std::uint32_t LemonadeProvider::capabilitiesOf(const std::vector<std::string> &labels) {
  // Two spellings, "embeddings" and "embedding", share one bit, so either is enough.
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 7> kBits{{
      {"chat", kCompletion},
      {"vision", kVision},
      {"reasoning", kThinking},
      {"tool-calling", kTools},
      {"embeddings", kEmbedding},
      {"embedding", kEmbedding},
      {"transcription", kTranscription},
  }};
  // Bits are or-ed together, so neither order nor duplicates matter: {"vision", "chat", "custom"}
  // gives kCompletion | kVision.
  std::uint32_t bits = 0;
  for (const std::string &label : labels)
    for (const auto &[known, bit] : kBits)
      if (label == known)
        bits |= bit;
  return bits;
}

QFuture<OpenAICompatibleProvider::ModelsResult> LemonadeProvider::fetchModels() {
  // The continuation captures a copy of the id and not the provider, so it touches no member when
  // the reply comes in.
  return client()
      .getList<lemonade::ListedModel>(QStringLiteral("models"), "data")
      .then(QtFuture::Launch::Sync, [id = id()](const http::Result<http::ListEntries<lemonade::ListedModel>> &list) -> ModelsResult {
        // Without a readable list the whole fetch fails with the client's error text; an empty
        // list is a success with no models.
        if (!list)
          return std::unexpected(list.error().toStdString());
        // An entry that could not be read costs only itself.
        warnUnreadableModels(id, list->unreadable);
        std::vector<Model> models;
        for (const lemonade::ListedModel &listed : list->entries) {
          if (!listed.downloaded)
            continue;
          const std::uint32_t bits = capabilitiesOf(listed.labels);
          if (bits == 0)
            continue;
          models.push_back({.id = listed.id,
                            .name = listed.id,
                            .icon = ImageURL::builtin(BuiltinIcon::Lemonade),
                            .capabilities = bits});
        }
        return models;
      });
}

} // namespace AI
