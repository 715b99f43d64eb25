/*
 * Lists Mistral's models by the capability flags the server reports and fills in the extra form
 * fields of a transcription. fetchModels passes an entry's flags through mistralCapabilities and
 * drops aliases and entries without a usable bit. addTranscriptionFields only appends to a form
 * that its caller owns.
 */
#include "server/ai/providers/mistral_provider.h"

#include "server/ai/providers/mistral_records.h"
#include "server/net/form_data.h"

#include "build_info.h"

#include <utility>

namespace AI {

namespace {

std::uint32_t mistralCapabilities(const mistral::ModelCapabilities &flags) {
  // Flags without a bit here are ignored: a model with only moderation set ends at 0 and is not
  // offered, while completion_chat and vision give kCompletion | kVision.
  std::uint32_t bits = 0;
  if (flags.completion_chat)
    bits |= kCompletion;
  if (flags.vision)
    bits |= kVision;
  if (flags.function_calling)
    bits |= kTools;
  if (flags.audio_transcription)
    bits |= kTranscription;
  return bits;
}

} // namespace

MistralProvider::MistralProvider(std::string id, std::string_view type, QObject *parent)
    : OpenAICompatibleProvider(std::move(id), type, QString::fromUtf8(build_info::mistralApiUrl), parent) {}

MistralProvider::~MistralProvider() = default;

QFuture<OpenAICompatibleProvider::ModelsResult> MistralProvider::fetchModels() {
  return client()
      .getList<mistral::ListedModel>(QStringLiteral("models"), "data")
      .then(QtFuture::Launch::Sync, [id = id()](const http::Result<http::ListEntries<mistral::ListedModel>> &list) -> ModelsResult {
        // A failed request ends the fetch with its error, before the list is touched.
        if (!list)
          return std::unexpected(list.error().toStdString());
        // An entry that could not be read costs only itself.
        warnUnreadableModels(id, list->unreadable);
        std::vector<Model> models;
        for (const mistral::ListedModel &listed : list->entries) {
          const std::uint32_t bits = mistralCapabilities(listed.capabilities);
          // Aliases come as entries of their own, whose id is not the model's name.
          if (listed.id != listed.name || bits == 0)
            continue;
          // No icon is named here, so the Model keeps its default one.
          models.push_back(
              {.id = listed.id, .name = listed.name, .description = listed.description, .capabilities = bits});
        }
        return models;
      });
}

void MistralProvider::addTranscriptionFields(http::FormData &form, const std::string &,
                                             const TranscriptionOptions &options) const {
  // An unset language adds no field at all, rather than an empty one.
  if (options.language)
    form.addField(QStringLiteral("language"), QByteArray::fromStdString(*options.language));
  // The field name repeats, one field per term, and an empty vocabulary adds none. The length is
  // passed along because a string_view need not end in a null character.
  for (const std::string_view term : newestTerms(options.vocabulary))
    form.addField(QStringLiteral("context_bias"), QByteArray(term.data(), qsizetype(term.size())));
}

} // namespace AI
