// The AI service: the one owner of every AI provider. It turns the configured provider entries
// (a type and field values each) into provider objects through a fixed factory, hands each its
// settings (configured values, secrets from local storage, schema defaults), keeps them in step
// with configuration changes, and answers the rest of the program: which models exist with which
// capabilities, which provider has an id, and a chat stream for a model.
//
// Secrets: a password field of provider X lives in local storage in the namespace "ai:X" under the
// field's name; it never enters the configuration, and no setting ever reaches the log.
//
// One instance, owned by the service registry. GUI thread only.
#pragma once

#include "server/ai/abstract_provider.h"
#include "server/ai/ai_types.h"
#include "server/commands/builtin_preferences.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LocalStorageService;

namespace AI {

// One configured provider: its type id and its fields (password fields excluded).
using ProviderEntry = AiProviderEntry;
// Provider id to entry, ordered by id.
using ProviderEntries = AiProviders;

// One row of the model list.
struct ProviderModel {
  Model model;
  ModelRef ref;
};

// The local storage namespace of a provider's secrets: "ai:<provider id>".
QString providerKey(std::string_view providerId);

// Makes the provider object of a configured entry: one creator per type id. Types without a
// creator ("local" among them: the built-in provider is added ready-made) make nothing.
class ProviderFactory {
public:
  using Creator = std::function<std::unique_ptr<AbstractProvider>(const std::string &id, std::string_view type)>;

  void add(std::string type, Creator creator) { m_creators.insert_or_assign(std::move(type), std::move(creator)); }
  // Null for a type without a creator, or when the creator makes nothing.
  std::unique_ptr<AbstractProvider> create(const std::string &id, std::string_view type) const;

private:
  std::map<std::string, Creator, std::less<>> m_creators;
};

class Service : public QObject {
  Q_OBJECT

public:
  // `localStorage` may be null (no main database): secrets are then neither read nor applied.
  Service(LocalStorageService *localStorage, ProviderFactory factory, QObject *parent = nullptr);
  ~Service() override;

  // A provider the program builds itself (the built-in local provider): configured, asked to
  // refresh its models, and kept under its id, replacing any object of that id.
  void addProvider(std::unique_ptr<AbstractProvider> provider);
  // Replaces the configured entries: providers without an entry go (built-in ones stay), new
  // entries get a provider, a provider whose entry changed is configured anew (a changed type
  // makes a new object). Emits modelsChanged.
  void setProviderEntries(ProviderEntries entries);
  // Recomputes and applies one provider's settings (after a secret was saved); nothing for an
  // unknown id.
  void reconfigureProvider(const std::string &providerId);

  const ProviderEntries &providerEntries() const { return m_entries; }
  AbstractProvider *findProvider(std::string_view providerId) const;
  // In id order.
  std::vector<AbstractProvider *> providers() const;

  // Every provider's models, providers in id order; with bits, only models sharing at least one.
  std::vector<ProviderModel> listModels(std::optional<std::uint32_t> capabilities = std::nullopt) const;
  bool isModelAvailable(const ModelRef &ref, std::uint32_t capabilities) const;
  // A stream not yet started; empty without a reference or without a provider of its id.
  std::shared_ptr<AbstractChatCompletionStream> createChatCompletion(const std::optional<ModelRef> &ref,
                                                                    const ChatCompletionPayload &payload);
  // Sends the recording to the reference's provider with the options' model set to its model id;
  // an unknown provider gives a finished future holding "Unknown AI provider '<id>'".
  QFuture<std::expected<TranscriptionResponse, std::string>> transcribe(const ModelRef &ref, Audio::Recording recording,
                                                                        TranscriptionOptions options);

  // The settings the provider receives: its entry's fields, stored secrets over them, then every
  // schema field still missing with its default (or null). Empty for a type the table lacks.
  PreferenceValues providerSettings(const AbstractProvider &provider) const;

signals:
  // A provider's model list changed, or the entries were replaced.
  void modelsChanged();
  void managedModelsChanged();

private:
  void addConfiguredProvider(const std::string &id, const std::string &type);
  // Connects its signals and keeps it, destroying an object of the same id.
  void keep(std::unique_ptr<AbstractProvider> provider);
  void remove(const std::string &id);

  LocalStorageService *m_localStorage;
  ProviderFactory m_factory;
  ProviderEntries m_entries;
  std::map<std::string, std::unique_ptr<AbstractProvider>, std::less<>> m_providers;
};

} // namespace AI
