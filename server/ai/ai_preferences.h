// The few functions over the AI preferences, the preferences of the built-in AI extension (provider
// id "ai") kept under providers.ai.preferences of the configuration: reading any of them, the
// default model, and the options of its dropdown.
#pragma once

#include "server/ai/ai_types.h"
#include "server/commands/builtin_preferences.h"
#include "server/commands/preference.h"

#include <glaze/json/generic_fwd.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace config {
class Manager;
struct ConfigValue;
}

namespace AI {

class Service;

inline constexpr std::string_view kAiProviderId = "ai";

// The value stored under providers.ai.preferences.<key> in the current configuration; none when
// the entry, its preferences or the key is missing.
std::optional<glz::generic> preferenceValue(const config::Manager &config, std::string_view key);

// The configured provider entries of the AI preferences ("providers"), read as the AI extension
// reads them; empty when none are configured.
AiProviders configuredProviders(const config::ConfigValue &config);

// "defaultModel" split at its first colon; none when it is missing, not a text, or has no colon
// (the default "none" among them).
std::optional<ModelRef> defaultModel(const config::Manager &config);
// Stores the reference's text form as "defaultModel" in the user file; false when writing failed.
bool setDefaultModel(config::Manager &config, const ModelRef &ref);

// "None" (value "none") in an untitled section, then one section per provider of models able to
// complete text.
std::vector<Preference::DropdownData::Section> defaultModelOptions(const Service &service);

// The service's models and providers in the terms of the preference declarations.
std::vector<AiModelInfo> modelInfos(const Service &service, std::uint32_t capabilityMask);
std::optional<AiProviderInfo> providerInfo(const Service &service, const QString &providerId);

} // namespace AI
