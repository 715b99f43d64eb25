// The built-in local provider; see the header.
#include "server/ai/local/local_provider.h"

#include "server/ai/model_download.h"

#include <QCoreApplication>
#include <QPromise>

namespace AI {

namespace {

// A null text and an empty one both give an empty string without asking the translator, so a
// catalogue row may leave its text out.
QString translatedCatalogueText(const char *text) {
  return text && *text ? QCoreApplication::translate("LocalModelCatalogue", text) : QString();
}

// Always has no length in seconds: it leaves the switch and ends at the 0 below, which the runtime
// would take as release after the last request. Test for Always before calling this, as
// configure() does.
std::chrono::seconds secondsOf(KeepLoaded keepLoaded) {
  switch (keepLoaded) {
  case KeepLoaded::Immediately:
    return std::chrono::seconds(0);
  case KeepLoaded::OneMinute:
    return std::chrono::seconds(60);
  case KeepLoaded::FiveMinutes:
    return std::chrono::seconds(300);
  case KeepLoaded::FifteenMinutes:
    return std::chrono::seconds(900);
  case KeepLoaded::Always:
    break;
  }
  return std::chrono::seconds(0);
}

// A future that is finished before the caller gets it, so a refusal is handled like any other
// transcription result. finish() has to come before the promise is destroyed at the return; a
// QPromise destroyed unfinished cancels its future, and the error would not arrive as a normal
// result.
QFuture<std::expected<TranscriptionResponse, std::string>> failedTranscription(std::string error) {
  QPromise<std::expected<TranscriptionResponse, std::string>> promise;
  promise.start();
  promise.addResult(std::unexpected(std::move(error)));
  promise.finish();
  return promise.future();
}

} // namespace

// Callers pass the vendor number of the catalogue row. A number other than 0 and 1 still gets an
// icon, the microphone without a tint.
ImageURL localModelIcon(std::uint8_t family) {
  switch (family) {
  case 0:
    return ImageURL::builtin(BuiltinIcon::Openai).setBackgroundTint(QColor(Qt::white)).setFill(QColor(Qt::black));
  case 1:
    return ImageURL::builtin(BuiltinIcon::Microphone)
        .setBackgroundTint(QColor(118, 185, 0))
        .setFill(QColor(Qt::white));
  default:
    return ImageURL::builtin(BuiltinIcon::Microphone);
  }
}

// The description is translated here once and kept, because description() hands out a view that
// needs a string living as long as the provider. displayName() translates anew on each call.
LocalProvider::LocalProvider(LocalModelRegistry &registry, InferenceRuntime::HelperLocator locator, QObject *parent)
    : AbstractProvider(parent), m_registry(registry),
      m_description(QCoreApplication::translate("AI::LocalProvider", "Orvanta-managed models, mostly for dictation purposes.")
                        .toStdString()),
      m_runtime(nullptr, std::move(locator)) {
  // Single shot: after firing, the timer rests until the next progress report starts it again, so
  // no signals go out when nothing is downloading.
  m_changeTimer.setSingleShot(true);
  m_changeTimer.setInterval(kChangeIntervalMs);
  connect(&m_changeTimer, &QTimer::timeout, this, &AbstractProvider::managedModelsChanged);
}

LocalProvider::~LocalProvider() = default;

std::string LocalProvider::displayName() const {
  return QCoreApplication::translate("AI::LocalProvider", "Built-in").toStdString();
}

ImageURL LocalProvider::icon() const { return ImageURL::local(":/icons/orvanta.png"); }

// The runtime takes an empty optional as "keep the child", so Always is turned into that here and
// does not reach secondsOf(). FiveMinutes, for example, arrives as 300 s. A device other than Gpu
// switches the GPU off.
void LocalProvider::configure(const PreferenceValues &settings) {
  const LocalFields fields = parsePreferences<LocalFields>(settings);
  m_runtime.setUseGpu(fields.device == LocalDevice::Gpu);
  m_runtime.setKeepLoaded(fields.keepLoaded == KeepLoaded::Always ? std::optional<std::chrono::seconds>()
                                                                  : std::optional(secondsOf(fields.keepLoaded)));
}

// Until the first call, changes in the registry raise no signal of this provider. Later calls
// return early; without the flag each refresh would add another set of connections, and one change
// would be announced several times.
void LocalProvider::refreshModels() {
  if (m_connected)
    return;
  m_connected = true;
  // One registry change concerns two lists, the usable models and the managed rows, so it is
  // passed on as two signals.
  connect(&m_registry, &LocalModelRegistry::modelsChanged, this, &AbstractProvider::modelsUpdated);
  connect(&m_registry, &LocalModelRegistry::modelsChanged, this, &AbstractProvider::managedModelsChanged);
  // Progress comes many times a second: the settings hear of it once per interval.
  connect(&m_registry, &LocalModelRegistry::downloadProgress, this, [this] {
    // A running timer is left alone. Restarting it on each report would push the signal back for
    // as long as reports come faster than the interval. Reports at 0, 40 and 80 ms thus give one
    // signal at about 150 ms.
    if (!m_changeTimer.isActive())
      m_changeTimer.start();
  });
}

Model LocalProvider::modelOf(const LocalModelSpec &spec) const {
  return Model{.id = std::string(spec.id),
               .name = std::string(spec.name),
               .description = translatedCatalogueText(spec.description).toStdString(),
               .icon = localModelIcon(spec.vendor),
               .capabilities = spec.capabilities};
}

// Builds the rows afresh from the registry on each call, with no filter, so models that are not
// installed are listed too and can be offered for download.
std::vector<ManagedModel> LocalProvider::managedModels() const {
  std::vector<ManagedModel> rows;
  for (const LocalModelEntry &entry : m_registry.models()) {
    const LocalModelSpec &spec = *entry.spec;
    ManagedModel row{.id = std::string(spec.id),
                     .name = std::string(spec.name),
                     .description = translatedCatalogueText(spec.description).toStdString(),
                     .icon = localModelIcon(spec.vendor),
                     .capabilities = spec.capabilities,
                     .sizeBytes = std::uint64_t(spec.size),
                     .quantisation = std::string(spec.quantization),
                     .languages = translatedCatalogueText(spec.languages).toStdString(),
                     .state = entry.installed ? ManagedModel::State::Installed : ManagedModel::State::NotInstalled};
    // A running download overrides the state taken from the installed flag above.
    if (const ModelDownload *download = m_registry.activeDownload(spec.id)) {
      row.state = ManagedModel::State::Downloading;
      // While the total is 0 the row keeps its default progress, which also avoids a division by
      // zero. The conversion to double comes before the division: 50 of 200 bytes gives 0.25,
      // where whole numbers would give 0.
      if (download->total() > 0)
        row.progress = double(download->received()) / double(download->total());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Success means that the registry accepted the request, not that the model is there. How the
// download goes on is seen through managedModels().
std::expected<void, std::string> LocalProvider::downloadModel(const std::string &modelId) {
  if (auto started = m_registry.install(modelId); !started)
    return std::unexpected(started.error().toStdString());
  return {};
}

void LocalProvider::cancelDownload(const std::string &modelId) { m_registry.cancel(modelId); }

std::expected<void, std::string> LocalProvider::removeModel(const std::string &modelId) {
  if (auto removed = m_registry.remove(modelId); !removed)
    return std::unexpected(removed.error().toStdString());
  return {};
}

// The registry filters by capability, and this keeps the installed ones of what it returns, in the
// same order.
std::vector<Model> LocalProvider::models(std::optional<std::uint32_t> capabilities) const {
  std::vector<Model> result;
  for (const LocalModelEntry &entry : m_registry.models(capabilities))
    if (entry.installed)
      result.push_back(modelOf(*entry.spec));
  return result;
}

std::optional<Model> LocalProvider::suggestModel(std::uint32_t capabilities, int purpose) const {
  // No local model writes titles or short answers.
  if (purpose == 1)
    return std::nullopt;
  // The installed flag is not looked at, so the suggestion can be a model that preload() ignores
  // and transcribe() refuses until it has been downloaded.
  const std::vector<LocalModelEntry> rows = m_registry.models(capabilities);
  if (rows.empty())
    return std::nullopt;
  return modelOf(*rows.front().spec);
}

// An unknown or uninstalled model is passed over silently, as a preload has nobody to report to.
// The transcription that follows returns the error.
void LocalProvider::preload(const std::string &modelId) {
  const std::optional<LocalModelEntry> entry = m_registry.findModel(modelId);
  if (!entry || !entry->installed)
    return;
  m_runtime.preload(entry->spec->engine, m_registry.modelPath(*entry->spec));
}

void LocalProvider::release() { m_runtime.cancelPreload(); }

QFuture<std::expected<TranscriptionResponse, std::string>> LocalProvider::transcribe(Audio::Recording recording,
                                                                                     const TranscriptionOptions &options) {
  if (!options.model)
    return failedTranscription("No model was specified");
  const std::optional<LocalModelEntry> entry = m_registry.findModel(*options.model);
  // An unknown id and a model that is not installed get the same error. The entry is tested first
  // because the code below dereferences it.
  if (!entry || !entry->installed)
    return failedTranscription("Model could not be found");
  LocalTranscriptionRequest request{.engine = entry->spec->engine,
                                    .modelPath = m_registry.modelPath(*entry->spec),
                                    .language = options.language};
  // Whisper's decoder can be primed with the words to expect; Parakeet takes no prompt.
  if (request.engine == LocalEngine::Whisper && !options.vocabulary.empty()) {
    std::string prompt;
    for (const std::string_view term : options.vocabulary) {
      // The separator goes in front of a term once the prompt holds text, so none is left at
      // either end: "GPU" and "Vulkan" become "GPU, Vulkan".
      if (!prompt.empty())
        prompt += ", ";
      prompt += term;
    }
    request.initialPrompt = std::move(prompt);
  }
  return m_runtime.transcribe(recording, request);
}

} // namespace AI
