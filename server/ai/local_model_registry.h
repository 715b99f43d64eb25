// The speech models that can run on this machine: a fixed catalogue of Whisper and Parakeet model
// files for the local speech-to-text service, which of them lie in the "models" folder of the data
// directory, and the downloads that bring them there from the model hub (HF_ENDPOINT, with the
// bearer token HF_TOKEN, both read once when the registry is made; the token is never logged or
// stored).
//
// A model counts as installed when its file exists with exactly the catalogue's size; this is read
// from the disk on every query. Rows that carry a SHA-256 digest are also checked for it when a
// download ends.
//
// One instance, owned by the service registry. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ModelDownload;

// Which engine of the speech service loads a model file.
enum class LocalEngine : std::uint8_t { Whisper = 0, Parakeet = 1 };

struct LocalModelSpec {
  std::string_view id;
  std::string_view name;
  const char *description; // source text of the translation context "LocalModelCatalogue"
  const char *languages;   // the same
  LocalEngine engine;
  std::uint8_t vendor; // 0 Whisper, 1 Parakeet: picks the row's icon
  std::uint32_t capabilities;
  std::string_view repository; // "<owner>/<name>" on the hub
  std::string_view revision;
  std::string_view fileName; // in the repository and in the models folder
  std::string_view quantization;
  std::int64_t size; // bytes, exact
  std::string_view sha256; // empty until the digest is known: then only the size is checked
};

struct LocalModelEntry {
  const LocalModelSpec *spec = nullptr;
  bool installed = false;
};

// The seven rows, in the order they are offered.
const std::vector<LocalModelSpec> &localModelCatalogue();

class LocalModelRegistry : public QObject {
  Q_OBJECT

public:
  // The hub used when HF_ENDPOINT is not set.
  static constexpr std::string_view kDefaultHubEndpoint = "https://huggingface.co";

  explicit LocalModelRegistry(QObject *parent = nullptr);
  ~LocalModelRegistry() override;

  // In catalogue order; with a mask, the rows sharing at least one capability bit with it.
  std::vector<LocalModelEntry> models(std::optional<std::uint32_t> capabilities = std::nullopt) const;
  std::optional<LocalModelEntry> findModel(std::string_view id) const;
  std::filesystem::path modelPath(const LocalModelSpec &spec) const;
  bool isInstalled(const LocalModelSpec &spec) const;
  QUrl downloadUrl(const LocalModelSpec &spec) const;

  // The download serving this id: a running one is joined, else a new one is started. Refused for
  // an unknown id or an installed model.
  std::expected<ModelDownload *, QString> install(std::string_view id);
  ModelDownload *activeDownload(std::string_view id) const;
  void cancel(std::string_view id);
  // Cancels a running download, deletes the partial and the model file.
  std::expected<void, QString> remove(std::string_view id);

  const std::filesystem::path &modelsDirectory() const { return m_modelsDirectory; }
  const QString &hubEndpoint() const { return m_hubEndpoint; }

signals:
  void modelsChanged();
  void downloadProgress(const QString &id, qint64 received, qint64 total);

private:
  const LocalModelSpec *spec(std::string_view id) const;
  void ended(const std::string &id);

  std::filesystem::path m_modelsDirectory;
  QString m_hubEndpoint;
  std::optional<QString> m_hubToken;
  std::unordered_map<std::string, ModelDownload *> m_downloads;
};
