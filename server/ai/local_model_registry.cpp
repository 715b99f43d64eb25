/*
 * Offers a fixed table of speech model files, tells which of them are on disk, and downloads or
 * deletes them. Nothing about installed files is cached: each query goes from a table row to its
 * path and looks at the file there. install() turns a row into a download and keeps it in
 * m_downloads under the model's id; when it finishes, fails or is cancelled, ended() announces the
 * change and drops it a turn of the event loop later. That delay means the map can hold downloads
 * that are already over, so lookups also ask whether an entry is active.
 */
#include "server/ai/local_model_registry.h"

#include "server/ai/ai_logging.h"
#include "server/ai/model_download.h"
#include "server/commands/ai_tool.h"
#include "server/core/directories.h"
#include "server/core/text_utils.h"

#include <QTimer>
#include <QtGlobal>

#include <format>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The whisper.cpp model files and the Parakeet conversions. Neither repository's revision is pinned
// to a commit yet, and no digest is recorded: until they are, the branch head is fetched and a
// download is checked by its exact size only.
constexpr std::string_view kWhisperRepository = "ggerganov/whisper.cpp";
constexpr std::string_view kWhisperRevision = "main";
constexpr std::string_view kParakeetRepository = "ggml-org/parakeet-GGUF";
constexpr std::string_view kParakeetRevision = "main";

// QT_TRANSLATE_NOOP only marks the text for the translation tools and leaves it as it is, so the
// catalogue holds source text that has to be translated where it is shown.
constexpr const char *kManyLanguages = QT_TRANSLATE_NOOP("LocalModelCatalogue", "About 100 languages");
constexpr const char *kEuropeanLanguages =
    QT_TRANSLATE_NOOP("LocalModelCatalogue", "English and 24 European languages");

// Fills in what all Whisper rows share. The values are matched to LocalModelSpec by position, so a
// field added or moved there has to be added or moved here and in parakeet() too.
LocalModelSpec whisper(std::string_view id, std::string_view name, const char *description, const char *languages,
                       std::string_view fileName, std::string_view quantization, std::int64_t size) {
  return {id,          name, description, languages, LocalEngine::Whisper, 0, AI::kTranscription, kWhisperRepository,
          kWhisperRevision, fileName, quantization, size, {}};
}

LocalModelSpec parakeet(std::string_view id, std::string_view name, const char *description, std::string_view fileName,
                        std::string_view quantization, std::int64_t size) {
  return {id,          name, description, kEuropeanLanguages, LocalEngine::Parakeet, 1, AI::kTranscription,
          kParakeetRepository, kParakeetRevision, fileName, quantization, size, {}};
}

QString hubEndpointSetting() {
  QString endpoint = qEnvironmentVariableIsSet("HF_ENDPOINT") ? qEnvironmentVariable("HF_ENDPOINT")
                                                              : QString::fromUtf8(LocalModelRegistry::kDefaultHubEndpoint);
  endpoint = endpoint.trimmed();
  // downloadUrl() puts its own slash after the endpoint, so "host/path//" is cut down to
  // "host/path" to avoid a doubled one.
  while (endpoint.endsWith(u'/'))
    endpoint.chop(1);
  return endpoint;
}

// An unset variable, an empty one and one with only white space all give no token. Trimming also
// removes a line break that came along with the value.
std::optional<QString> hubTokenSetting() {
  const QString token = qEnvironmentVariable("HF_TOKEN").trimmed();
  if (token.isEmpty())
    return std::nullopt;
  return token;
}

QString unknownModel(std::string_view id) { return QString::fromStdString(std::format("Unknown local model '{}'", id)); }

} // namespace

const std::vector<LocalModelSpec> &localModelCatalogue() {
  // Built once, on first use, and never changed afterwards. Callers keep pointers to these rows,
  // as LocalModelEntry does, and the pointers stay valid because the vector never grows. The
  // position of a row matters: it is the order in which models() returns them.
  static const std::vector<LocalModelSpec> catalogue{
      whisper("whisper-large-v3-turbo-q5_0", "Whisper Large v3 Turbo (compact)",
              QT_TRANSLATE_NOOP("LocalModelCatalogue", "Recommended. Near large-v3 accuracy in every language, "
                                                       "several times faster. Needs a GPU for comfortable dictation."),
              kManyLanguages, "ggml-large-v3-turbo-q5_0.bin", "q5_0", 574041195),
      whisper("whisper-large-v3-turbo", "Whisper Large v3 Turbo",
              QT_TRANSLATE_NOOP("LocalModelCatalogue",
                                "Full precision turbo. Marginally better than the compact file at three times the size."),
              kManyLanguages, "ggml-large-v3-turbo.bin", "f16", 1624555275),
      whisper("whisper-large-v3-q5_0", "Whisper Large v3",
              QT_TRANSLATE_NOOP("LocalModelCatalogue",
                                "Best accuracy outside English. Slower than turbo, GPU strongly recommended."),
              kManyLanguages, "ggml-large-v3-q5_0.bin", "q5_0", 1081140203),
      whisper("whisper-small-q5_1", "Whisper Small",
              QT_TRANSLATE_NOOP("LocalModelCatalogue",
                                "Lightweight multilingual model. Usable on CPU-only machines with a good microphone."),
              kManyLanguages, "ggml-small-q5_1.bin", "q5_1", 190085487),
      whisper("whisper-small.en-q5_1", "Whisper Small (English)",
              QT_TRANSLATE_NOOP("LocalModelCatalogue", "Lightweight English-only model. Slightly more accurate than "
                                                       "the multilingual small model for English."),
              QT_TRANSLATE_NOOP("LocalModelCatalogue", "English"), "ggml-small.en-q5_1.bin", "q5_1", 190098681),
      parakeet("parakeet-tdt-0.6b-v3-q8_0", "Parakeet v3",
               QT_TRANSLATE_NOOP("LocalModelCatalogue", "Very fast, comfortable on CPU. English and 24 other European "
                                                        "languages, detected automatically."),
               "ggml-parakeet-tdt-0.6b-v3-q8_0.bin", "q8_0", 668757119),
      parakeet("parakeet-tdt-0.6b-v3-f16", "Parakeet v3 (full precision)",
               QT_TRANSLATE_NOOP("LocalModelCatalogue",
                                 "Full precision Parakeet. Same languages, twice the size of the compact file."),
               "ggml-parakeet-tdt-0.6b-v3-f16.bin", "f16", 1255897319),
  };
  return catalogue;
}

LocalModelRegistry::LocalModelRegistry(QObject *parent)
    : QObject(parent), m_modelsDirectory(core::dataDir() / "models"), m_hubEndpoint(hubEndpointSetting()),
      m_hubToken(hubTokenSetting()) {
  // A folder that already exists is no error. If it cannot be made, the registry still works: the
  // size queries fail and every model reads as not installed.
  std::error_code error;
  fs::create_directories(m_modelsDirectory, error);
  if (error)
    qCWarning(lcAi).noquote() << "Could not create models directory" << core::pathText(m_modelsDirectory)
                              << QString::fromStdString(error.message());
}

// Deleted here rather than later: at shut-down no event loop would run to delete them, and a
// download still running would leave its request behind.
LocalModelRegistry::~LocalModelRegistry() {
  for (auto &[id, download] : m_downloads)
    delete download;
}

// Gives a pointer into the static catalogue, or null for an unknown id; callers turn null into
// their own error.
const LocalModelSpec *LocalModelRegistry::spec(std::string_view id) const {
  for (const LocalModelSpec &row : localModelCatalogue())
    if (row.id == id)
      return &row;
  return nullptr;
}

std::vector<LocalModelEntry> LocalModelRegistry::models(std::optional<std::uint32_t> capabilities) const {
  std::vector<LocalModelEntry> entries;
  for (const LocalModelSpec &row : localModelCatalogue()) {
    // No mask and a mask of 0 are opposites: without a mask every row is returned, while 0 shares
    // no bit with any row and returns none.
    if (capabilities && (row.capabilities & *capabilities) == 0)
      continue;
    entries.push_back({&row, isInstalled(row)});
  }
  return entries;
}

// Empty only for an id outside the catalogue. A known model that is not on disk still gives an
// entry, with `installed` false.
std::optional<LocalModelEntry> LocalModelRegistry::findModel(std::string_view id) const {
  const LocalModelSpec *row = spec(id);
  if (!row)
    return std::nullopt;
  return LocalModelEntry{row, isInstalled(*row)};
}

fs::path LocalModelRegistry::modelPath(const LocalModelSpec &spec) const {
  return m_modelsDirectory / fs::path(spec.fileName);
}

bool LocalModelRegistry::isInstalled(const LocalModelSpec &spec) const {
  std::error_code error;
  // The overload with an error code makes a missing file a plain "no" instead of an exception. For
  // "whisper-small-q5_1" the file must have 190085487 bytes; one byte more or less and it does not
  // count.
  const std::uintmax_t size = fs::file_size(modelPath(spec), error);
  return !error && std::int64_t(size) == spec.size;
}

// For "whisper-small-q5_1" this gives the endpoint followed by
// /ggerganov/whisper.cpp/resolve/main/ggml-small-q5_1.bin. All four values go into one arg() call,
// so a percent sign followed by a digit inside a value is not taken for a placeholder.
QUrl LocalModelRegistry::downloadUrl(const LocalModelSpec &spec) const {
  return QUrl(QStringLiteral("%1/%2/resolve/%3/%4")
                  .arg(m_hubEndpoint, QString::fromUtf8(spec.repository), QString::fromUtf8(spec.revision),
                       QString::fromUtf8(spec.fileName)));
}

ModelDownload *LocalModelRegistry::activeDownload(std::string_view id) const {
  const auto found = m_downloads.find(std::string(id));
  if (found == m_downloads.end() || !found->second->isActive())
    return nullptr;
  return found->second;
}

// The returned download belongs to the registry, which deletes it soon after it ends, so callers
// must not hold the pointer beyond that. A running download is looked for first, so a second
// request for the same id gets the same object instead of a second transfer to the same path.
std::expected<ModelDownload *, QString> LocalModelRegistry::install(std::string_view id) {
  const LocalModelSpec *row = spec(id);
  if (!row)
    return std::unexpected(unknownModel(id));
  if (ModelDownload *running = activeDownload(id))
    return running;
  if (isInstalled(*row))
    return std::unexpected(QString::fromStdString(std::format("Local model '{}' is already installed", id)));

  // Made without a parent: m_downloads is its only owner, and the destructor deletes what is still
  // in there.
  auto *download = new ModelDownload(
      {downloadUrl(*row), modelPath(*row), std::string(row->sha256), row->size, m_hubToken});
  const std::string key(id);
  connect(download, &ModelDownload::progress, this, [this, name = QString::fromStdString(key)](qint64 received, qint64 total) {
    emit downloadProgress(name, received, total);
  });
  // All three ways to end lead to the same clean-up. The key is captured by value because the `id`
  // view may be gone by then.
  connect(download, &ModelDownload::cancelled, this, [this, key] { ended(key); });
  connect(download, &ModelDownload::finished, this, [this, key] { ended(key); });
  connect(download, &ModelDownload::failed, this, [this, key] { ended(key); });

  // An ended download can still be in the map when a retry comes before its clean-up has run. It
  // is deleted later, not here, because the retry may come from a handler of that download's own
  // signal.
  if (auto old = m_downloads.find(key); old != m_downloads.end())
    old->second->deleteLater();
  // Entered before start(), so that whatever start() emits meets a registry that already knows
  // this download.
  m_downloads[key] = download;
  download->start();
  emit modelsChanged();
  return download;
}

void LocalModelRegistry::ended(const std::string &id) {
  emit modelsChanged();
  // Not from inside the download's own signal: it is dropped on the next turn of the loop.
  QTimer::singleShot(0, this, [this, id] {
    // The id is looked up afresh because things may have moved on since the signal. If a retry has
    // put a new, active download under the id, it is left alone; if an earlier timer already
    // removed the entry, there is nothing to do.
    const auto found = m_downloads.find(id);
    if (found == m_downloads.end() || found->second->isActive())
      return;
    found->second->deleteLater();
    m_downloads.erase(found);
  });
}

// Does nothing when no download is active. The map entry is not touched here: it goes when the
// download's cancelled signal reaches ended().
void LocalModelRegistry::cancel(std::string_view id) {
  if (ModelDownload *download = activeDownload(id))
    download->cancel();
}

std::expected<void, QString> LocalModelRegistry::remove(std::string_view id) {
  const LocalModelSpec *row = spec(id);
  if (!row)
    return std::unexpected(unknownModel(id));
  // Cancelled before the files are deleted, so that a running download does not go on writing to
  // them.
  cancel(id);
  const fs::path path = modelPath(*row);
  fs::path partial = path;
  // Appends to the file name itself, giving "ggml-small-q5_1.bin.part"; the / operator would make
  // a path below the model file instead.
  partial += ".part";
  std::error_code ignored;
  fs::remove(partial, ignored);
  std::error_code error;
  // A file that is not there is no error for fs::remove, so removing a model that was never
  // installed succeeds. A real failure returns before the signal below, while a leftover partial
  // file that cannot be deleted is ignored.
  fs::remove(path, error);
  if (error)
    return std::unexpected(
        QString::fromStdString(std::format("Could not remove {}: {}", path.string(), error.message())));
  emit modelsChanged();
  return {};
}
