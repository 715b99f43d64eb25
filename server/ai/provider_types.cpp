/*
 * Describes the settings form of each AI provider type and holds the fixed table of those types.
 * Each fields struct has a preferenceSchema() that ties its members to a key, texts and input
 * rules, mostly through the small field builders at the top. The included list is expanded by a
 * macro into constant table rows, and each row keeps a pointer to schemaOf() for its struct, so a
 * form is built only when that pointer is called. Lookups hand out views of the table and copy
 * nothing.
 */
#include "server/ai/provider_types.h"

#include <QCoreApplication>

#include <array>

namespace AI {

namespace {

using Option = Preference::DropdownData::Option;
using Instances = ProviderTypeInfo::Instances;
using Category = ProviderTypeInfo::Category;

// Looks the text up at the time of the call, so a schema carries the language in force when it was
// built. The context passed in is the name of the fields struct.
QString translated(const char *context, const char *text) { return QCoreApplication::translate(context, text); }

// Placeholders of API keys: the vendors' key prefixes.
const QString kOpenAiKeyPlaceholder = QStringLiteral("sk-...");

// Builds the required "Name" field. Title and description are translated; the placeholder is an
// example name and is shown as it stands.
PreferenceFieldOptions nameField(const char *context, const char *description, const char *placeholder) {
  return {.title = translated(context, "Name"),
          .description = translated(context, description),
          .placeholder = QString::fromUtf8(placeholder),
          .required = true};
}

// Takes the placeholder as a QString, unlike nameField(), because most callers pass the default
// address of their own struct.
PreferenceFieldOptions urlField(const char *context, const char *description, QString placeholder) {
  return {.title = translated(context, "Server URL"),
          .description = translated(context, description),
          .placeholder = std::move(placeholder),
          .required = true};
}

// The password widget is used for every key, including optional ones. Callers choose whether a key
// is required: hosted services pass true, self-run servers pass false.
PreferenceFieldOptions apiKeyField(const char *context, const char *description, QString placeholder, bool required) {
  return {.title = translated(context, "API Key"),
          .description = translated(context, description),
          .placeholder = std::move(placeholder),
          .widget = PreferenceWidget::Password,
          .required = required};
}

// Gives each fields struct a plain function with the same signature, so that rows for different
// structs can store its address in one common type.
template <PreferenceRecord T> std::vector<Preference> schemaOf() { return declaredPreferences<T>(); }

// The rows of the list, each without its class, which only the start-up makes.
constexpr std::array kProviderTypes{
#define ORVANTA_PROVIDER_TYPE(id, name, icon, description, instances, category, Fields, Provider)                     \
  ProviderTypeInfo{id, name, icon, description, Instances::instances, Category::category, &schemaOf<Fields>},
#include "server/ai/provider_type_list.inc"
#undef ORVANTA_PROVIDER_TYPE
};

} // namespace

// The span points into a constant table with static lifetime, so it stays valid for the whole run
// and needs no owner.
std::span<const ProviderTypeInfo> providerTypes() { return kProviderTypes; }

// Compares ids exactly, including case, and returns the first match, or null for an unknown id,
// which callers have to test. The pointer refers to the table row itself, so it stays valid and
// must not be deleted.
const ProviderTypeInfo *findProviderType(std::string_view id) {
  for (const ProviderTypeInfo &row : kProviderTypes)
    if (row.id == id)
      return &row;
  return nullptr;
}

// Both settings are choices from a fixed list. The lists are lambdas, so their labels are
// translated when the options are asked for, not when the schema is built.
PreferenceSchema<LocalFields> LocalFields::preferenceSchema() {
  // Static storage lets the lambdas below use the name without a capture, even after this function
  // has returned.
  static constexpr const char *kContext = "LocalFields";
  return {
      {&LocalFields::keepLoaded, "keepLoaded",
       {.title = translated(kContext, "Keep models loaded"),
        .description = translated(kContext, "How long a model stays in memory after its last use."),
        .required = true,
        .options =
            [] {
              // The second item is the value behind the label: a number of seconds as text, so "5
              // minutes" is "300" and "15 minutes" is "900". "always" is the one value that is not
              // a number, and code that reads the setting has to handle it apart.
              return std::vector<Option>{{translated(kContext, "Unload immediately"), QStringLiteral("0"), {}},
                                         {translated(kContext, "1 minute"), QStringLiteral("60"), {}},
                                         {translated(kContext, "5 minutes"), QStringLiteral("300"), {}},
                                         {translated(kContext, "15 minutes"), QStringLiteral("900"), {}},
                                         {translated(kContext, "Until Orvanta quits"), QStringLiteral("always"), {}}};
            }}},
      {&LocalFields::device, "device",
       {.title = translated(kContext, "Run models on"),
        .description = translated(kContext, "Falls back to the CPU when no compatible GPU is available."),
        .required = true,
        .options =
            [] {
              // The values are lower-case words independent of the translated labels, so a change
              // of language does not alter the choice.
              return std::vector<Option>{{translated(kContext, "GPU"), QStringLiteral("gpu"), {}},
                                         {translated(kContext, "CPU"), QStringLiteral("cpu"), {}}};
            }}},
  };
}

// The placeholder comes from a default-constructed struct, so the hint follows the default address
// if that is changed. There is no key field here.
PreferenceSchema<OllamaFields> OllamaFields::preferenceSchema() {
  static constexpr const char *kContext = "OllamaFields";
  return {
      {&OllamaFields::name, "name", nameField(kContext, "How this instance is shown in model lists.", "Ollama")},
      {&OllamaFields::url, "url",
       urlField(kContext, "The address of your Ollama instance.", OllamaFields{}.url)},
  };
}

// The key is the only setting, and it is required; there is no name or address to fill in.
PreferenceSchema<OpenAIFields> OpenAIFields::preferenceSchema() {
  static constexpr const char *kContext = "OpenAIFields";
  return {
      {&OpenAIFields::apiKey, "apiKey",
       apiKeyField(kContext, "Your OpenAI API key. You can create one in the OpenAI platform dashboard.",
                   kOpenAiKeyPlaceholder, true)},
  };
}

// Same shape as the OpenAI form, with this service's own key prefix as the hint. The placeholder
// is only a hint: nothing here checks a typed key against it.
PreferenceSchema<GroqFields> GroqFields::preferenceSchema() {
  static constexpr const char *kContext = "GroqFields";
  return {
      {&GroqFields::apiKey, "apiKey",
       apiKeyField(kContext, "Your Groq API key. You can create one in the Groq console.", QStringLiteral("gsk_..."),
                   true)},
  };
}

// Has a longer hint than the shared "sk-..." one, so it is written out here.
PreferenceSchema<OpenRouterFields> OpenRouterFields::preferenceSchema() {
  static constexpr const char *kContext = "OpenRouterFields";
  return {
      {&OpenRouterFields::apiKey, "apiKey",
       apiKeyField(kContext, "Your OpenRouter API key. You can create one in your OpenRouter settings.",
                   QStringLiteral("sk-or-..."), true)},
  };
}

// Shares the OpenAI placeholder constant, so an edit to that constant changes this form too.
PreferenceSchema<MistralFields> MistralFields::preferenceSchema() {
  static constexpr const char *kContext = "MistralFields";
  return {
      {&MistralFields::apiKey, "apiKey",
       apiKeyField(kContext, "Your Mistral AI API key. You can find it in your Mistral dashboard.",
                   kOpenAiKeyPlaceholder, true)},
  };
}

// The command may stay empty, which the description explains as automatic search, so the field
// must not become required. It has no name field, unlike the custom agent form.
PreferenceSchema<AgentFields> AgentFields::preferenceSchema() {
  static constexpr const char *kContext = "AgentFields";
  return {
      {&AgentFields::command, "command",
       {.title = translated(kContext, "Command"),
        .description = translated(kContext, "Command that starts the agent in ACP mode. Leave empty to find it automatically."),
        .required = false}},
  };
}

// Here the command is required, since the form offers no automatic search for an agent of the
// user's own. The placeholder shows that arguments belong in the same text.
PreferenceSchema<CustomAgentFields> CustomAgentFields::preferenceSchema() {
  static constexpr const char *kContext = "CustomAgentFields";
  return {
      {&CustomAgentFields::name, "name", nameField(kContext, "How this agent is shown in model lists.", "My agent")},
      {&CustomAgentFields::command, "command",
       {.title = translated(kContext, "Command"),
        .description = translated(kContext, "Command that starts the agent in ACP mode, with its arguments."),
        .placeholder = QStringLiteral("my-agent --acp"),
        .required = true}},
  };
}

// Name and address are required, but the key is not, because a server may run without one. The
// empty braces give the key field an empty placeholder.
PreferenceSchema<LlamaCppFields> LlamaCppFields::preferenceSchema() {
  static constexpr const char *kContext = "LlamaCppFields";
  return {
      {&LlamaCppFields::name, "name", nameField(kContext, "How this server is shown in model lists.", "llama.cpp")},
      {&LlamaCppFields::url, "url",
       urlField(kContext, "The address of your llama-server instance.", LlamaCppFields{}.url)},
      {&LlamaCppFields::apiKey, "apiKey",
       apiKeyField(kContext, "Only needed if the llama-server was started with an API key.", {}, false)},
  };
}

// Follows the llama.cpp form: required name and address, optional key, and an address hint taken
// from the struct's default.
PreferenceSchema<LemonadeFields> LemonadeFields::preferenceSchema() {
  static constexpr const char *kContext = "LemonadeFields";
  return {
      {&LemonadeFields::name, "name", nameField(kContext, "How this server is shown in model lists.", "Lemonade")},
      {&LemonadeFields::url, "url", urlField(kContext, "The address of your Lemonade server.", LemonadeFields{}.url)},
      {&LemonadeFields::apiKey, "apiKey",
       apiKeyField(kContext, "Only needed if the server was started with an API key.", {}, false)},
  };
}

// Offers no key field, so only the name and the address can be set for this server.
PreferenceSchema<AudioCppFields> AudioCppFields::preferenceSchema() {
  static constexpr const char *kContext = "AudioCppFields";
  return {
      {&AudioCppFields::name, "name", nameField(kContext, "How this server is shown in model lists.", "audio.cpp")},
      {&AudioCppFields::url, "url", urlField(kContext, "The address of your audio.cpp server.", AudioCppFields{}.url)},
  };
}

// The address hint is a literal here, not the struct's default, so that it can show the version
// prefix at the end of the path, which the description asks for. The key is optional but still
// hints at the usual prefix.
PreferenceSchema<OpenAICompatibleFields> OpenAICompatibleFields::preferenceSchema() {
  static constexpr const char *kContext = "OpenAICompatibleFields";
  return {
      {&OpenAICompatibleFields::name, "name",
       nameField(kContext, "How this server is shown in model lists.", "My server")},
      {&OpenAICompatibleFields::url, "url",
       urlField(kContext,
                "Base URL of the OpenAI-compatible API, including the version prefix if the server has one.",
                QStringLiteral("http://localhost:8080/v1"))},
      {&OpenAICompatibleFields::apiKey, "apiKey",
       apiKeyField(kContext, "Leave empty if the server does not require one.", kOpenAiKeyPlaceholder, false)},
  };
}

} // namespace AI
