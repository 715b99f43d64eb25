/*
 * Reads and writes the AI preferences held in the configuration and shapes the service's models
 * into dropdown options. Reads share one lookup that gives null when the entry or its preferences
 * are absent, which callers turn into an empty result. Reads use the manager's current value or a
 * value passed in, while the write edits the user's partial configuration.
 */
#include "server/ai/ai_preferences.h"

#include "server/ai/ai_service.h"
#include "server/config/config_manager.h"

#include <QCoreApplication>

#include <glaze/json/generic.hpp>

namespace AI {

namespace {

// The result points into `config`, so it must not outlive it or a change to its providers; callers
// here return copies.
const config::PreferenceValues *aiPreferences(const config::ConfigValue &config) {
  const auto &providers = config.providers;
  const auto ai = providers.find(std::string(kAiProviderId));
  if (ai == providers.end() || !ai->second.preferences)
    return nullptr;
  return &*ai->second.preferences;
}

} // namespace

std::optional<glz::generic> preferenceValue(const config::Manager &config, std::string_view key) {
  const config::PreferenceValues *preferences = aiPreferences(config.value());
  if (!preferences)
    return std::nullopt;
  const auto found = preferences->find(std::string(key));
  if (found == preferences->end())
    return std::nullopt;
  return found->second;
}

AiProviders configuredProviders(const config::ConfigValue &config) {
  const config::PreferenceValues *preferences = aiPreferences(config);
  if (!preferences)
    return {};
  return parsePreferences<AiPreferences>(*preferences).providers;
}

std::optional<ModelRef> defaultModel(const config::Manager &config) {
  const std::optional<glz::generic> value = preferenceValue(config, "defaultModel");
  const std::string *text = value ? value->get_if<std::string>() : nullptr;
  if (!text)
    return std::nullopt;
  // With the split at the first colon, "a:b:c" gives provider "a" and model "b:c".
  return ModelRef::fromString(*text);
}

bool setDefaultModel(config::Manager &config, const ModelRef &ref) {
  const std::string text = ref.toString();
  // `text` is captured by reference, so the callback must run before updateUser returns.
  return config.updateUser([&text](config::PartialConfig &user) {
    // Each optional level is created only when absent: emplace on a filled one would discard the
    // user's other providers or preferences.
    auto &providers = user.providers ? *user.providers : user.providers.emplace();
    auto &ai = providers[std::string(kAiProviderId)];
    auto &preferences = ai.preferences ? *ai.preferences : ai.preferences.emplace();
    preferences["defaultModel"] = text;
  });
}

std::vector<AiModelInfo> modelInfos(const Service &service, std::uint32_t capabilityMask) {
  std::vector<AiModelInfo> infos;
  // A mask of 0 gives an empty list, since it still counts as a filter and no model shares a bit
  // with it.
  for (const ProviderModel &row : service.listModels(capabilityMask))
    infos.push_back({QString::fromStdString(row.ref.provider), QString::fromStdString(row.model.id),
                     QString::fromStdString(row.model.name), row.model.icon, row.model.capabilities});
  return infos;
}

std::optional<AiProviderInfo> providerInfo(const Service &service, const QString &providerId) {
  const AbstractProvider *provider = service.findProvider(providerId.toStdString());
  if (!provider)
    return std::nullopt;
  return AiProviderInfo{providerId, QString::fromStdString(provider->displayName()), provider->icon()};
}

std::vector<Preference::DropdownData::Section> defaultModelOptions(const Service &service) {
  return aiModelSections(
      modelInfos(service, kCompletion),
      [&service](const QString &providerId) { return providerInfo(service, providerId); }, kCompletion,
      {QCoreApplication::translate("AiPreferences", "None"), QStringLiteral("none"), {}});
}

} // namespace AI
