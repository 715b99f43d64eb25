/*
 * Fits the shared OpenAI-style provider to a speech server: requests go below a version path,
 * uploads gain an optional language field, and the model list becomes transcription models.
 */
#include "server/ai/providers/audiocpp_provider.h"

#include "server/ai/providers/audiocpp_records.h"
#include "server/net/form_data.h"

#include <utility>

namespace AI {

// The default URL is read from a temporary fields record, so the settings and the provider share
// one value.
AudioCppProvider::AudioCppProvider(std::string id, std::string_view type, QObject *parent)
    : OpenAICompatibleProvider(std::move(id), type, AudioCppFields{}.url, parent) {}

AudioCppProvider::~AudioCppProvider() = default;

QString AudioCppProvider::apiRoot(const QString &baseUrl) const { return baseUrl + QStringLiteral("/v1"); }

void AudioCppProvider::addTranscriptionFields(http::FormData &form, const std::string &,
                                              const TranscriptionOptions &options) const {
  if (options.language)
    form.addField(QStringLiteral("language"), QByteArray::fromStdString(*options.language));
}

QFuture<OpenAICompatibleProvider::ModelsResult> AudioCppProvider::fetchModels() {
  // The continuation captures a copy of the id and not the provider, so it does not depend on the
  // provider still existing when the reply comes.
  return client()
      .getList<audiocpp::ListedModel>(QStringLiteral("models"), "data")
      .then(QtFuture::Launch::Sync, [id = id()](const http::Result<http::ListEntries<audiocpp::ListedModel>> &list) -> ModelsResult {
        if (!list)
          return std::unexpected(list.error().toStdString());
        // An entry that could not be read costs only itself.
        warnUnreadableModels(id, list->unreadable);
        std::vector<Model> models;
        models.reserve(list->entries.size());
        // An entry carries nothing but its id, which therefore serves as the display name too.
        for (const audiocpp::ListedModel &listed : list->entries)
          models.push_back({.id = listed.id,
                            .name = listed.id,
                            .icon = ImageURL::builtin(BuiltinIcon::Waveform),
                            .capabilities = kTranscription});
        return models;
      });
}

} // namespace AI
