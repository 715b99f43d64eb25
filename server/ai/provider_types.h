// The provider type table: the one static catalogue of the AI provider types the program knows,
// with each type's display name, icon, description, how many entries a user may add, the
// category it is listed under, and the settings schema of its fields; each row of its list
// (provider_type_list.inc) also names the class of the type's providers, which the start-up
// makes a configured entry of. The AI service creates providers and computes their settings from
// it; the settings window lists and edits entries by it. Eleven rows are presets of known agent
// programs.
//
// A schema is declared from a fields record (its member names are the field keys, its member
// defaults the field defaults). Password fields are never written to the configuration: their
// values live in local storage under the provider's namespace (AI::providerKey).
#pragma once

#include "server/commands/preference.h"
#include "server/commands/preference_schema.h"
#include "server/images/image_url.h"

#include <QString>

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace AI {

struct ProviderTypeInfo {
  enum class Instances : std::uint8_t {
    BuiltIn = 0, // never added by the user, never created from configuration
    One = 1, // at most one entry of this type
    Many = 2,
  };
  enum class Category : std::uint8_t { BuiltIn = 0, CloudApi = 1, SelfHosted = 2, Agent = 3 };

  std::string_view id;
  std::string_view name;
  std::string_view iconName; // of the built-in icon set
  std::string_view description;
  Instances instances = Instances::Many;
  Category category = Category::SelfHosted;
  // The settings schema with the type's defaults.
  std::vector<Preference> (*schema)() = nullptr;

  ImageURL icon() const { return ImageURL::fromIconName(QString::fromUtf8(iconName.data(), qsizetype(iconName.size()))); }
  bool isBuiltIn() const { return instances == Instances::BuiltIn; }
};

// The 22 rows in their fixed order.
std::span<const ProviderTypeInfo> providerTypes();
// Exact id; null when no row has it.
const ProviderTypeInfo *findProviderType(std::string_view id);

// --- fields records ---

enum class KeepLoaded : std::uint8_t { Immediately, OneMinute, FiveMinutes, FifteenMinutes, Always };
enum class LocalDevice : std::uint8_t { Gpu, Cpu };

struct LocalFields {
  KeepLoaded keepLoaded = KeepLoaded::OneMinute;
  LocalDevice device = LocalDevice::Gpu;
  static PreferenceSchema<LocalFields> preferenceSchema();
};

struct OllamaFields {
  QString name;
  QString url = QStringLiteral("http://localhost:11434");
  static PreferenceSchema<OllamaFields> preferenceSchema();
};

struct OpenAIFields {
  QString apiKey;
  static PreferenceSchema<OpenAIFields> preferenceSchema();
};

struct GroqFields {
  QString apiKey;
  static PreferenceSchema<GroqFields> preferenceSchema();
};

struct OpenRouterFields {
  QString apiKey;
  static PreferenceSchema<OpenRouterFields> preferenceSchema();
};

struct MistralFields {
  QString apiKey;
  static PreferenceSchema<MistralFields> preferenceSchema();
};

// The agent presets: the command is found by the agent provider when left empty.
struct AgentFields {
  QString command;
  static PreferenceSchema<AgentFields> preferenceSchema();
};

struct CustomAgentFields {
  QString name;
  QString command;
  static PreferenceSchema<CustomAgentFields> preferenceSchema();
};

struct LlamaCppFields {
  QString name;
  QString url = QStringLiteral("http://localhost:8080");
  QString apiKey;
  static PreferenceSchema<LlamaCppFields> preferenceSchema();
};

struct LemonadeFields {
  QString name;
  QString url = QStringLiteral("http://localhost:13305");
  QString apiKey;
  static PreferenceSchema<LemonadeFields> preferenceSchema();
};

struct AudioCppFields {
  QString name;
  QString url = QStringLiteral("http://localhost:8080");
  static PreferenceSchema<AudioCppFields> preferenceSchema();
};

// No default URL: the placeholder only suggests the local address.
struct OpenAICompatibleFields {
  QString name;
  QString url;
  QString apiKey;
  static PreferenceSchema<OpenAICompatibleFields> preferenceSchema();
};

} // namespace AI

template <> struct PreferenceEnumNames<AI::KeepLoaded> {
  static constexpr std::pair<std::string_view, AI::KeepLoaded> names[] = {
      {"0", AI::KeepLoaded::Immediately},
      {"60", AI::KeepLoaded::OneMinute},
      {"300", AI::KeepLoaded::FiveMinutes},
      {"900", AI::KeepLoaded::FifteenMinutes},
      {"always", AI::KeepLoaded::Always}};
};

template <> struct PreferenceEnumNames<AI::LocalDevice> {
  static constexpr std::pair<std::string_view, AI::LocalDevice> names[] = {{"gpu", AI::LocalDevice::Gpu},
                                                                            {"cpu", AI::LocalDevice::Cpu}};
};
