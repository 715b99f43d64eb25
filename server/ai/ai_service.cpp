/*
 * Keeps a map of provider objects in step with the configured entries and routes model, chat and
 * transcription requests by provider id. An entry without an object goes through the factory, then
 * into the map with its signals forwarded. Settings are computed afresh from entries, local
 * storage and the type's schema whenever a provider is configured. Types marked built in never
 * come from the factory here: their objects enter through addProvider and survive the loss of
 * their entry.
 */
#include "server/ai/ai_service.h"

#include "server/ai/ai_json.h"
#include "server/ai/ai_logging.h"
#include "server/ai/provider_types.h"
#include "server/core/json_convert.h"
#include "server/core/local_storage_service.h"

#include <glaze/json/generic.hpp>

#include <format>
#include <utility>

namespace AI {

namespace {

// A type missing from the table counts as not built in, so its entry still reaches the factory
// and, without a creator, ends in the logged warning.
bool isBuiltInType(std::string_view type) {
  const ProviderTypeInfo *row = findProviderType(type);
  return row && row->isBuiltIn();
}

} // namespace

QString providerKey(std::string_view providerId) {
  return QStringLiteral("ai:%1").arg(QString::fromUtf8(providerId.data(), qsizetype(providerId.size())));
}

std::unique_ptr<AbstractProvider> ProviderFactory::create(const std::string &id, std::string_view type) const {
  const auto found = m_creators.find(type);
  // An empty creator is checked too, because calling an empty std::function throws.
  if (found == m_creators.end() || !found->second)
    return nullptr;
  return found->second(id, type);
}

Service::Service(LocalStorageService *localStorage, ProviderFactory factory, QObject *parent)
    : QObject(parent), m_localStorage(localStorage), m_factory(std::move(factory)) {}

Service::~Service() = default;

// `provider` must not be null. Its id is copied first, as the pointer is empty after the move into
// the map. The replaced object dies when `old` leaves scope, so a lookup made during its
// destruction finds the new one.
void Service::keep(std::unique_ptr<AbstractProvider> provider) {
  connect(provider.get(), &AbstractProvider::modelsUpdated, this, &Service::modelsChanged);
  connect(provider.get(), &AbstractProvider::managedModelsChanged, this, &Service::managedModelsChanged);
  std::string id = provider->id();
  // The new object is in place before the old one goes.
  std::unique_ptr<AbstractProvider> old = std::exchange(m_providers[std::move(id)], std::move(provider));
}

void Service::remove(const std::string &id) {
  const auto found = m_providers.find(id);
  if (found == m_providers.end())
    return;
  // Taken out of the map before it is destroyed, so a lookup made during destruction no longer
  // finds it.
  std::unique_ptr<AbstractProvider> removed = std::move(found->second);
  m_providers.erase(found);
}

void Service::addProvider(std::unique_ptr<AbstractProvider> provider) {
  if (!provider)
    return;
  AbstractProvider *added = provider.get();
  // Runs before keep connects the signals, so a signal emitted within these two calls is not
  // forwarded. addConfiguredProvider keeps first, and there such signals are forwarded.
  added->configure(providerSettings(*added));
  added->refreshModels();
  keep(std::move(provider));
}

void Service::addConfiguredProvider(const std::string &id, const std::string &type) {
  std::unique_ptr<AbstractProvider> provider = m_factory.create(id, type);
  if (!provider) {
    qCWarning(lcAi) << "Unknown AI provider type" << QString::fromStdString(type) << "for provider"
                    << QString::fromStdString(id);
    return;
  }
  // The raw pointer stays valid after the move, as the map then owns the same object.
  AbstractProvider *added = provider.get();
  keep(std::move(provider));
  added->configure(providerSettings(*added));
  added->refreshModels();
}

void Service::setProviderEntries(ProviderEntries entries) {
  // The new entries must be in place before any configure call below, because providerSettings
  // reads m_entries. The old ones are held for the comparison.
  const ProviderEntries previous = std::exchange(m_entries, std::move(entries));

  // Ids are collected first because remove erases from the map this loop walks.
  std::vector<std::string> gone;
  for (const auto &[id, provider] : m_providers)
    if (!m_entries.contains(id) && !isBuiltInType(provider->type()))
      gone.push_back(id);
  for (const std::string &id : gone)
    remove(id);

  for (const auto &[id, entry] : m_entries) {
    const auto existing = m_providers.find(id);
    if (existing == m_providers.end()) {
      // A built-in type without an object is skipped; its entry supplies settings once addProvider
      // brings the object.
      if (!isBuiltInType(entry.type))
        addConfiguredProvider(id, entry.type);
      continue;
    }
    AbstractProvider *provider = existing->second.get();
    // An object of another type would run with this entry's settings: it is replaced. A
    // built-in provider is never replaced by configuration.
    if (provider->type() != entry.type && !isBuiltInType(provider->type())) {
      // `provider` and `existing` dangle after this call, hence the `continue` below. `id` stays
      // valid, being a key of m_entries.
      remove(id);
      if (!isBuiltInType(entry.type))
        addConfiguredProvider(id, entry.type);
      continue;
    }
    const auto before = previous.find(id);
    // Entries are compared by their JSON text: a field going from "a" to "b" triggers configure,
    // while an identical entry leaves the provider alone. An entry that is new for an existing
    // object also configures it.
    if (before == previous.end() || providerEntryJson(before->second) != providerEntryJson(entry))
      provider->configure(providerSettings(*provider));
  }
  emit modelsChanged();
}

void Service::reconfigureProvider(const std::string &providerId) {
  if (AbstractProvider *provider = findProvider(providerId))
    provider->configure(providerSettings(*provider));
}

// The pointer is borrowed and ends with the provider's replacement or removal, so look it up again
// after entries change.
AbstractProvider *Service::findProvider(std::string_view providerId) const {
  const auto found = m_providers.find(providerId);
  return found == m_providers.end() ? nullptr : found->second.get();
}

std::vector<AbstractProvider *> Service::providers() const {
  std::vector<AbstractProvider *> result;
  result.reserve(m_providers.size());
  for (const auto &[id, provider] : m_providers)
    result.push_back(provider.get());
  return result;
}

std::vector<ProviderModel> Service::listModels(std::optional<std::uint32_t> capabilities) const {
  std::vector<ProviderModel> rows;
  rows.reserve(m_providers.size() * 50);
  for (const auto &[id, provider] : m_providers)
    for (Model &model : provider->models()) {
      // Any shared bit will do: a vision-or-tools filter keeps a model with only one of them.
      if (capabilities && !(model.capabilities & *capabilities))
        continue;
      // The reference copies the id before the model is moved; in the other order it would read a
      // moved-from string.
      ModelRef ref{id, model.id};
      rows.push_back({std::move(model), std::move(ref)});
    }
  return rows;
}

// Follows listModels' shared-bit rule: with two bits asked, true does not prove the model has
// both.
bool Service::isModelAvailable(const ModelRef &ref, std::uint32_t capabilities) const {
  for (const ProviderModel &row : listModels(capabilities))
    if (row.ref == ref)
      return true;
  return false;
}

std::shared_ptr<AbstractChatCompletionStream> Service::createChatCompletion(const std::optional<ModelRef> &ref,
                                                                           const ChatCompletionPayload &payload) {
  if (!ref)
    return nullptr;
  AbstractProvider *provider = findProvider(ref->provider);
  if (!provider)
    return nullptr;
  std::shared_ptr<AbstractChatCompletionStream> stream = provider->createChatCompletion(ref->model, payload);
  if (stream)
    qCInfo(lcAi) << "created chat completion for model" << QString::fromStdString(stream->model().id);
  return stream;
}

QFuture<std::expected<TranscriptionResponse, std::string>> Service::transcribe(const ModelRef &ref,
                                                                              Audio::Recording recording,
                                                                              TranscriptionOptions options) {
  AbstractProvider *provider = findProvider(ref.provider);
  // Failure comes as a finished future, so callers handle it the same way as a provider's own
  // error.
  if (!provider)
    return QtFuture::makeReadyValueFuture(std::expected<TranscriptionResponse, std::string>(
        std::unexpected(std::format("Unknown AI provider '{}'", ref.provider))));
  // `options` is this call's own copy, so a model the caller set is overwritten without changing
  // the caller's object.
  options.model = ref.model;
  return provider->transcribe(std::move(recording), options);
}

// Later steps depend on this order: a stored secret replaces an entry's value of the same name,
// and defaults fill only what remains. A field absent from both with default "x" becomes "x";
// without a default it becomes null. Entry fields outside the schema pass through unchanged.
PreferenceValues Service::providerSettings(const AbstractProvider &provider) const {
  const ProviderTypeInfo *row = findProviderType(provider.type());
  if (!row)
    return {};
  const std::string id = provider.id();
  PreferenceValues settings;
  if (const auto entry = m_entries.find(id); entry != m_entries.end())
    settings = entry->second.fields;
  const QString secrets = providerKey(id);
  for (const Preference &field : row->schema()) {
    const std::string name = field.name.toStdString();
    if (m_localStorage && std::holds_alternative<Preference::PasswordData>(field.data)) {
      const QJsonValue stored = m_localStorage->getItem(secrets, field.name);
      // A null or undefined item counts as not stored, leaving the entry's value or the default to
      // apply.
      if (!stored.isNull() && !stored.isUndefined())
        settings[name] = core::fromQJsonValue(stored);
    }
    if (settings.find(name) == settings.end())
      settings[name] = field.defaultValue ? *field.defaultValue : glz::generic(nullptr);
  }
  return settings;
}

} // namespace AI
