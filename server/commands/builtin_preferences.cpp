// The schemas of the built-in settings records and the option lists they show. Every option
// callable reads its inputs when a declaration list is built, never earlier: providers, backends
// and the paste support can change while the server runs.
#include "server/commands/builtin_preferences.h"

#include "server/commands/speech_languages.h"
#include "server/emoji/emoji.h"

#include <QCoreApplication>
#include <QLocale>

#include <map>

namespace {

using Option = Preference::DropdownData::Option;
using Section = Preference::DropdownData::Section;

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// --- inputs: an input that is not connected offers nothing ---

std::vector<Section> aiModelSectionsFromService(std::uint32_t mask, Option front) {
  const PreferenceSources &sources = preferenceSources();
  const std::vector<AiModelInfo> models = sources.aiModels ? sources.aiModels(mask) : std::vector<AiModelInfo>{};
  return aiModelSections(models, sources.aiProvider, mask, std::move(front));
}

bool supportsPaste() {
  const PreferenceSources &sources = preferenceSources();
  return sources.supportsPaste && sources.supportsPaste();
}

QString systemLocaleName() {
  const PreferenceSources &sources = preferenceSources();
  return sources.systemLocaleName ? sources.systemLocaleName() : QLocale::system().name();
}

} // namespace

// --- option lists ---

std::vector<Section> aiModelSections(const std::vector<AiModelInfo> &models,
                                     const std::function<std::optional<AiProviderInfo>(const QString &)> &findProvider,
                                     std::uint32_t capabilityMask, Option front) {
  // Keyed by the id's UTF-8 bytes, which is the order the sections take; each provider's models
  // keep the order the service gave them.
  std::map<QByteArray, std::vector<const AiModelInfo *>> byProvider;
  for (const AiModelInfo &model : models)
    if (model.capabilities & capabilityMask)
      byProvider[model.providerId.toUtf8()].push_back(&model);

  std::vector<Section> sections;
  sections.reserve(byProvider.size() + 1);
  sections.push_back(Section{.title = {}, .items = {std::move(front)}});
  for (const auto &[key, providerModels] : byProvider) {
    const QString &providerId = providerModels.front()->providerId;
    const std::optional<AiProviderInfo> provider = findProvider ? findProvider(providerId) : std::nullopt;
    Section section;
    if (provider)
      section.title = provider->displayName;
    else if (!providerId.isEmpty())
      section.title = providerId.front().toUpper() + providerId.mid(1);
    section.items.reserve(providerModels.size());
    for (const AiModelInfo *model : providerModels) {
      Option option{.title = model->name, .value = providerId + QLatin1Char(':') + model->id, .icon = model->icon};
      if (!option.icon && provider)
        option.icon = provider->icon;
      section.items.push_back(std::move(option));
    }
    sections.push_back(std::move(section));
  }
  return sections;
}

std::vector<Section> dictationLanguageSections(const QString &localeName) {
  const auto option = [](const SpeechLanguage &language) {
    return Option{.title = speechLanguageName(language), .value = QString::fromLatin1(language.code), .icon = {}};
  };
  Section suggested{.title = {}, .items = {{QCoreApplication::translate("DictationPreferences", "Auto-detect"),
                                           QStringLiteral("auto"), {}}}};
  if (const SpeechLanguage *system = speechLanguageForLocale(localeName))
    suggested.items.push_back(option(*system));

  Section all{.title = QCoreApplication::translate("DictationPreferences", "All languages"), .items = {}};
  all.items.reserve(speechLanguages().size());
  for (const SpeechLanguage &language : speechLanguages())
    all.items.push_back(option(language));
  sortOptionsByTitle(all.items);
  return {std::move(suggested), std::move(all)};
}

std::vector<Option> dictationActionOptions(bool supportsPaste) {
  std::vector<Option> options;
  if (supportsPaste)
    options.push_back(
        {QCoreApplication::translate("DictationPreferences", "Paste to active window"), QStringLiteral("paste"), {}});
  options.push_back(
      {QCoreApplication::translate("DictationPreferences", "Copy to clipboard"), QStringLiteral("copy"), {}});
  return options;
}

std::vector<Option> pasteOrCopyOptions(const char *context, bool supportsPaste) {
  std::vector<Option> options;
  if (supportsPaste)
    options.push_back({QCoreApplication::translate(context, "Paste"), QStringLiteral("paste"), {}});
  options.push_back({QCoreApplication::translate(context, "Copy"), QStringLiteral("copy"), {}});
  return options;
}

std::vector<Option> skinToneOptions() {
  static constexpr std::string_view kThumbsUp = "\xF0\x9F\x91\x8D"; // U+1F44D
  std::vector<Option> options;
  for (const emoji::SkinToneInfo &tone : emoji::skinTones()) {
    const QString thumbsUp = QString::fromStdString(emoji::applySkinTone(kThumbsUp, tone.tone));
    const QString name = QCoreApplication::translate("EmojiPreferences", std::string(tone.displayName).c_str());
    options.push_back({QStringLiteral("%1 %2").arg(thumbsUp, name), fromUtf8(tone.id), {}});
  }
  return options;
}

bool canPauseMedia(const MediaBackends &backends) {
  const QLatin1String placeholder("dummy");
  return (backends.mediaControlId != placeholder && backends.mediaControlUsable) ||
         backends.audioControlId != placeholder;
}

std::optional<std::int64_t> evictionThresholdSeconds(ClipboardEvictionThreshold threshold) {
  switch (threshold) {
  case ClipboardEvictionThreshold::Never:
    return std::nullopt;
  case ClipboardEvictionThreshold::FifteenMinutes:
    return 900;
  case ClipboardEvictionThreshold::OneHour:
    return 3600;
  case ClipboardEvictionThreshold::OneDay:
    return 86400;
  case ClipboardEvictionThreshold::OneWeek:
    return 604800;
  case ClipboardEvictionThreshold::OneMonth:
    return 2592000;
  case ClipboardEvictionThreshold::OneYear:
    return 31536000;
  }
  return std::nullopt;
}

// --- extension records ---

PreferenceSchema<AiPreferences> AiPreferences::preferenceSchema() {
  return {
      {&AiPreferences::providers, "providers",
       {.title = QCoreApplication::translate("AiPreferences", "Providers"),
        .description = QCoreApplication::translate(
            "AiPreferences", "Local and cloud AI providers. Their models power dictation and Quick AI."),
        .component = QStringLiteral("AISettingsPage"),
        .widget = PreferenceWidget::Custom,
        .required = true}},
      {&AiPreferences::defaultModel, "defaultModel",
       {.title = QCoreApplication::translate("AiPreferences", "Default model"),
        .description = QCoreApplication::translate(
            "AiPreferences", "The model new conversations start with in AI Chat and Quick AI, also used by extensions "
                             "that don't ask for a specific one."),
        .required = false,
        .sections =
            [] {
              return aiModelSectionsFromService(
                  AI::kCompletion,
                  {QCoreApplication::translate("AiPreferences", "None"), QStringLiteral("none"), {}});
            }}},
      {&AiPreferences::instructions, "instructions",
       {.title = QCoreApplication::translate("AiPreferences", "Custom instructions"),
        .description = QCoreApplication::translate(
            "AiPreferences", "Tell the AI how to respond in Quick AI and AI Chat: your language, tone, how long "
                             "answers should be, or anything it should know about you."),
        .placeholder = QCoreApplication::translate(
            "AiPreferences", "Answer in French. Keep answers short unless I ask for details."),
        .widget = PreferenceWidget::LongText,
        .required = false}},
      {&AiPreferences::enableTools, "enableTools",
       {.title = QCoreApplication::translate("AiPreferences", "Enable tools"),
        .description =
            QCoreApplication::translate("AiPreferences", "Allow AI models to use tools from enabled extensions."),
        .required = true}},
  };
}

PreferenceSchema<CalculatorPreferences> CalculatorPreferences::preferenceSchema() {
  return {
      {&CalculatorPreferences::backend, "backend",
       {.title = QCoreApplication::translate("CalculatorPreferences", "Calculator Backend"),
        .description =
            QCoreApplication::translate("CalculatorPreferences", "Which backend to use to perform calculations"),
        .required = true,
        .options =
            [] {
              const PreferenceSources &sources = preferenceSources();
              std::vector<Option> options;
              if (sources.calculatorBackends)
                for (const CalculatorBackendInfo &backend : sources.calculatorBackends())
                  options.push_back({backend.displayName, backend.id, {}});
              return options;
            }}},
  };
}

PreferenceSchema<DictationPreferences> DictationPreferences::preferenceSchema() {
  return {
      {&DictationPreferences::model, "model",
       {.title = QCoreApplication::translate("DictationPreferences", "Transcription model"),
        .description = QCoreApplication::translate(
            "DictationPreferences", "Model used to turn your voice into text. You can configure cloud options, or "
                                    "Orvanta can download and run local transcription models for you."),
        .required = false,
        .sections =
            [] {
              return aiModelSectionsFromService(AI::kTranscription,
                                                {QCoreApplication::translate("DictationPreferences", "None"),
                                                 QStringLiteral("none"), ImageURL(BuiltinIcon::MicrophoneDisabled)});
            }}},
      {&DictationPreferences::language, "language",
       {.title = QCoreApplication::translate("DictationPreferences", "Language"),
        .description = QCoreApplication::translate(
            "DictationPreferences",
            "Language you dictate in. Some models can auto-detect it, others need it set explicitly."),
        .required = false,
        .sections = [] { return dictationLanguageSections(systemLocaleName()); }}},
      {&DictationPreferences::sound, "sound",
       {.title = QCoreApplication::translate("DictationPreferences", "Sound Effects"),
        .description = QCoreApplication::translate(
            "DictationPreferences", "Whether to play a sound effect when starting or stopping dictation."),
        .required = true}},
      {&DictationPreferences::pauseMedia, "pauseMedia",
       {.title = QCoreApplication::translate("DictationPreferences", "Pause media"),
        .description = QCoreApplication::translate(
            "DictationPreferences", "Pause media players when recording and resume them after. The audio output is "
                                    "muted instead when players cannot be controlled."),
        .required = true,
        .visible =
            [] {
              const PreferenceSources &sources = preferenceSources();
              return canPauseMedia(sources.mediaBackends ? sources.mediaBackends() : MediaBackends{});
            }}},
      {&DictationPreferences::dictationAction, "dictationAction",
       {.title = QCoreApplication::translate("DictationPreferences", "Dictation Action"),
        .description = QCoreApplication::translate("DictationPreferences", "What to do after dictation"),
        .required = true,
        .options = [] { return dictationActionOptions(supportsPaste()); }}},
  };
}

PreferenceSchema<FilePreferences> FilePreferences::preferenceSchema() {
  return {
      {&FilePreferences::searchBackend, "searchBackend",
       {.title = QCoreApplication::translate("FilePreferences", "Search backend"),
        .description = QCoreApplication::translate(
            "FilePreferences",
            "Automatic uses Everything when it is running and falls back to Windows Search otherwise."),
        .required = true,
        .options =
            [] {
              return std::vector<Option>{
                  {QCoreApplication::translate("FilePreferences", "Automatic"), QStringLiteral("auto"), {}},
                  {QCoreApplication::translate("FilePreferences", "Windows Search"), QStringLiteral("windows-search"),
                   {}},
                  {QCoreApplication::translate("FilePreferences", "Everything"), QStringLiteral("everything"), {}}};
            }}},
      {&FilePreferences::everythingInstance, "everythingInstance",
       {.title = QCoreApplication::translate("FilePreferences", "Everything instance"),
        .description = QCoreApplication::translate(
            "FilePreferences", "Name of the Everything instance to connect to. Leave empty for the default instance, "
                               "the Everything 1.5 alpha runs as \"1.5a\"."),
        .required = false}},
  };
}

PreferenceSchema<SnippetPreferences> SnippetPreferences::preferenceSchema() {
  return {
      {&SnippetPreferences::enabled, "enabled",
       {.title = QCoreApplication::translate("SnippetPreferences", "Expansion"),
        .description = QCoreApplication::translate("SnippetPreferences",
                                                   "Enable automatic snippet expansion when triggers are typed"),
        .required = true}},
      {&SnippetPreferences::undo, "undo",
       {.title = QCoreApplication::translate("SnippetPreferences", "Undo"),
        .description = QCoreApplication::translate(
            "SnippetPreferences", "Press backspace immediately after expansion to undo and restore the trigger text"),
        .required = true}},
  };
}

PreferenceSchema<ClipboardPreferences> ClipboardPreferences::preferenceSchema() {
  return {
      {&ClipboardPreferences::monitoring, "monitoring",
       {.title = QCoreApplication::translate("ClipboardPreferences", "Clipboard monitoring"),
        .description = QCoreApplication::translate("ClipboardPreferences",
                                                   "Whether new clipboard selections are appended to the history"),
        .required = true}},
      {&ClipboardPreferences::ignorePasswords, "ignorePasswords",
       {.title = QCoreApplication::translate("ClipboardPreferences", "Ignore Passwords"),
        .description = QCoreApplication::translate(
            "ClipboardPreferences",
            "Ignore selections that can be identified as a password. May not work with all apps."),
        .required = true}},
      {&ClipboardPreferences::preserveTagged, "preserveTagged",
       {.title = QCoreApplication::translate("ClipboardPreferences", "Preserve tagged"),
        .description = QCoreApplication::translate(
            "ClipboardPreferences",
            "Never evict or mass delete selections that have been explicitly tagged (pinned, custom keyword)"),
        .required = true}},
      {&ClipboardPreferences::ignoredApps, "ignoredApps",
       {.title = QCoreApplication::translate("ClipboardPreferences", "Excluded apps"),
        .description = QCoreApplication::translate("ClipboardPreferences",
                                                   "Never add selections copied from these apps to the history"),
        .widget = PreferenceWidget::Apps,
        .required = false}},
      {&ClipboardPreferences::evictionThreshold, "evictionThreshold",
       {.title = QCoreApplication::translate("ClipboardPreferences", "Eviction threshold"),
        .description = QCoreApplication::translate("ClipboardPreferences",
                                                   "Automatically delete selections older than this threshold"),
        .required = true,
        .options =
            [] {
              return std::vector<Option>{
                  {QCoreApplication::translate("ClipboardPreferences", "Never"), QStringLiteral("never"), {}},
                  {QCoreApplication::translate("ClipboardPreferences", "15 minutes"), QStringLiteral("900"), {}},
                  {QCoreApplication::translate("ClipboardPreferences", "1 hour"), QStringLiteral("3600"), {}},
                  {QCoreApplication::translate("ClipboardPreferences", "1 day"), QStringLiteral("86400"), {}},
                  {QCoreApplication::translate("ClipboardPreferences", "1 week"), QStringLiteral("604800"), {}},
                  {QCoreApplication::translate("ClipboardPreferences", "1 month"), QStringLiteral("2592000"), {}},
                  {QCoreApplication::translate("ClipboardPreferences", "1 year"), QStringLiteral("31536000"), {}}};
            }}},
      {&ClipboardPreferences::eraseOnStartup, "eraseOnStartup",
       {.title = QCoreApplication::translate("ClipboardPreferences", "Erase on startup"),
        .description = QCoreApplication::translate(
            "ClipboardPreferences", "Erase clipboard history every time the Orvanta server is started"),
        .required = true}},
  };
}

// --- command records ---

PreferenceSchema<StoreIntroPreferences> StoreIntroPreferences::preferenceSchema() {
  return {
      {&StoreIntroPreferences::alwaysShowIntro, "alwaysShowIntro",
       {.title = QCoreApplication::translate("StoreIntroPreferences", "Always show intro"), .required = true}},
  };
}

PowerCommandPreferences PowerCommandPreferences::defaultsFor(PowerCommandKind kind) {
  return {.confirm = kind != PowerCommandKind::Lock};
}

PreferenceSchema<PowerCommandPreferences> PowerCommandPreferences::preferenceSchema() {
  return {
      {&PowerCommandPreferences::confirm, "confirm",
       {.title = QCoreApplication::translate("PowerCommandPreferences", "Ask for confirmation"), .required = true}},
  };
}

PreferenceSchema<ClipboardHistoryPreferences> ClipboardHistoryPreferences::preferenceSchema() {
  return {
      {&ClipboardHistoryPreferences::defaultAction, "defaultAction",
       {.title = QCoreApplication::translate("ClipboardHistoryPreferences", "Default Action"),
        .description = QCoreApplication::translate(
            "ClipboardHistoryPreferences", "The default action to perform on pressing return. Paste is only available "
                                           "if your environment supports it."),
        .required = true,
        .options = [] { return pasteOrCopyOptions("ClipboardHistoryPreferences", supportsPaste()); }}},
  };
}

PreferenceSchema<EmojiPreferences> EmojiPreferences::preferenceSchema() {
  return {
      {&EmojiPreferences::defaultAction, "defaultAction",
       {.title = QCoreApplication::translate("EmojiPreferences", "Default Action"),
        .description = QCoreApplication::translate(
            "EmojiPreferences", "The default action to perform on pressing return. Paste is only available if your "
                                "environment supports it."),
        .required = true,
        .options = [] { return pasteOrCopyOptions("EmojiPreferences", supportsPaste()); }}},
      {&EmojiPreferences::skinTone, "skinTone",
       {.title = QCoreApplication::translate("EmojiPreferences", "Skin tone"),
        .description = QCoreApplication::translate("EmojiPreferences", "Skin tone to use for relevant emojis."),
        .required = true,
        .options = [] { return skinToneOptions(); }}},
  };
}

// --- root provider records ---

PreferenceSchema<ScriptPreferences> ScriptPreferences::preferenceSchema() {
  return {
      {&ScriptPreferences::customDirs, "customDirs",
       {.title = QCoreApplication::translate("ScriptPreferences", "Custom directories"),
        .description = QCoreApplication::translate(
            "ScriptPreferences", "Additional list of directories to source scripts from. These directories always take "
                                 "precedence over the default system ones"),
        .widget = PreferenceWidget::Directories,
        .required = true}},
  };
}

// --- read without a declaration: every field hidden, every field read ---

PreferenceSchema<BrowseAppsPreferences> BrowseAppsPreferences::preferenceSchema() {
  const auto undeclared = [] { return false; };
  return {
      {&BrowseAppsPreferences::sortAlphabetically, "sortAlphabetically", {.visible = undeclared}},
      {&BrowseAppsPreferences::showHidden, "showHidden", {.visible = undeclared}},
  };
}

PreferenceSchema<SystemRunPreferences> SystemRunPreferences::preferenceSchema() {
  return {
      {&SystemRunPreferences::defaultAction, "defaultAction",
       {.name = QStringLiteral("default-action"), .visible = [] { return false; }}},
  };
}
