#include "server/commands/builtin_preferences.h"
#include "server/commands/speech_languages.h"

#include "server/core/hook_guard.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

#include <QStringList>

#include <glaze/glaze.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Option = Preference::DropdownData::Option;
using Section = Preference::DropdownData::Section;

// Gives the declarations fixed inputs and takes them away again, so no test sees another's.
class SourcesGuard {
public:
  explicit SourcesGuard(PreferenceSources sources) { m_hooks.assign(preferenceSources(), std::move(sources)); }

private:
  core::HookGuard m_hooks;
};

PreferenceSources withLocale(const char *locale) {
  PreferenceSources sources;
  sources.systemLocaleName = [locale] { return QString::fromLatin1(locale); };
  return sources;
}

PreferenceValues preferencesOf(std::string_view json) {
  glz::generic value;
  EXPECT_FALSE(glz::read_json(value, json)) << json;
  return value.get_object();
}

const Preference &find(const std::vector<Preference> &declared, const char *name) {
  for (const Preference &preference : declared)
    if (preference.name == QLatin1String(name))
      return preference;
  static const Preference missing;
  ADD_FAILURE() << "no declaration " << name;
  return missing;
}

const std::vector<Section> &sectionsOf(const Preference &preference) {
  return std::get<Preference::DropdownData>(preference.data).sections;
}
const std::vector<Option> &optionsOf(const Preference &preference) {
  return std::get<Preference::DropdownData>(preference.data).options;
}

QStringList optionValues(const std::vector<Option> &options) {
  QStringList result;
  for (const Option &option : options)
    result.append(option.value);
  return result;
}

std::vector<std::string> warningsOf(const testsupport::LogCapture &log) { return log.texts(QtWarningMsg); }

// --- the golden dump of every declaration list ---

glz::generic text(const QString &value) { return glz::generic(value.toStdString()); }

glz::generic optionJson(const Option &option) {
  glz::generic json;
  json["title"] = text(option.title);
  json["value"] = text(option.value);
  if (option.icon)
    json["icon"] = text(option.icon->toString());
  return json;
}

glz::generic optionsJson(const std::vector<Option> &options) {
  glz::generic::array_t array;
  for (const Option &option : options)
    array.push_back(optionJson(option));
  return glz::generic(std::move(array));
}

glz::generic preferenceJson(const Preference &preference) {
  glz::generic json;
  json["name"] = text(preference.name);
  json["type"] = text(preference.formTypeName());
  json["title"] = text(preference.title);
  json["description"] = text(preference.description);
  if (!preference.placeholder.isEmpty())
    json["placeholder"] = text(preference.placeholder);
  json["default"] = preference.defaultValue ? *preference.defaultValue : glz::generic("<none>");
  json["required"] = preference.required;
  json["readOnly"] = preference.readOnly;
  std::visit(
      [&json](const auto &kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, Preference::CheckboxData>) {
          if (kind.label)
            json["label"] = text(*kind.label);
        } else if constexpr (std::is_same_v<Kind, Preference::DropdownData>) {
          if (!kind.options.empty() || kind.sections.empty())
            json["options"] = optionsJson(kind.options);
          if (!kind.sections.empty()) {
            glz::generic::array_t sections;
            for (const Section &section : kind.sections) {
              glz::generic entry;
              entry["title"] = text(section.title);
              entry["items"] = optionsJson(section.items);
              sections.push_back(std::move(entry));
            }
            json["sections"] = glz::generic(std::move(sections));
          }
        } else if constexpr (std::is_same_v<Kind, Preference::FilePickerData> ||
                             std::is_same_v<Kind, Preference::DirectoryPickerData>) {
          json["multiple"] = kind.multiple;
          glz::generic::array_t locked;
          for (const QString &path : kind.lockedPaths)
            locked.push_back(text(path));
          json["lockedPaths"] = glz::generic(std::move(locked));
        } else if constexpr (std::is_same_v<Kind, Preference::AppPickerData>) {
          json["multiple"] = kind.multiple;
        } else if constexpr (std::is_same_v<Kind, Preference::CustomData>) {
          json["component"] = text(kind.component);
        }
      },
      preference.data);
  return json;
}

glz::generic listJson(const std::vector<Preference> &declared) {
  glz::generic::array_t array;
  for (const Preference &preference : declared)
    array.push_back(preferenceJson(preference));
  return glz::generic(std::move(array));
}

// Every declaration list as the settings window gets it: no AI provider, no calculator backend,
// pasting supported, a working media control, an English locale. The languages of "All
// languages" are left out here (their order is the locale's collation; the language tests below
// cover them); the rest is compared whole.
std::string dumpDeclarations() {
  PreferenceSources sources = withLocale("en_US");
  sources.supportsPaste = [] { return true; };
  sources.mediaBackends = [] { return MediaBackends{.mediaControlId = "smtc", .mediaControlUsable = true}; };
  const SourcesGuard guard(std::move(sources));

  std::vector<Preference> dictation = declaredPreferences<DictationPreferences>();
  for (Preference &preference : dictation)
    if (preference.name == QLatin1String("language")) {
      auto &all = std::get<Preference::DropdownData>(preference.data).sections.at(1).items;
      EXPECT_EQ(all.size(), 100u);
      all.clear();
    }

  glz::generic dump;
  dump["AiPreferences"] = listJson(declaredPreferences<AiPreferences>());
  dump["CalculatorPreferences"] = listJson(declaredPreferences<CalculatorPreferences>());
  dump["DictationPreferences"] = listJson(dictation);
  dump["FilePreferences"] = listJson(declaredPreferences<FilePreferences>());
  dump["SnippetPreferences"] = listJson(declaredPreferences<SnippetPreferences>());
  dump["ClipboardPreferences"] = listJson(declaredPreferences<ClipboardPreferences>());
  dump["StoreIntroPreferences"] = listJson(declaredPreferences<StoreIntroPreferences>());
  dump["PowerCommandPreferences (lock)"] = listJson(PowerCommandPreferences::preferenceSchema().preferences(
      PowerCommandPreferences::defaultsFor(PowerCommandKind::Lock)));
  dump["PowerCommandPreferences (the others)"] = listJson(PowerCommandPreferences::preferenceSchema().preferences(
      PowerCommandPreferences::defaultsFor(PowerCommandKind::PowerOff)));
  dump["ClipboardHistoryPreferences"] = listJson(declaredPreferences<ClipboardHistoryPreferences>());
  dump["EmojiPreferences"] = listJson(declaredPreferences<EmojiPreferences>());
  dump["ScriptPreferences"] = listJson(declaredPreferences<ScriptPreferences>());
  dump["BrowseAppsPreferences"] = listJson(declaredPreferences<BrowseAppsPreferences>());
  dump["SystemRunPreferences"] = listJson(declaredPreferences<SystemRunPreferences>());

  std::string out;
  EXPECT_FALSE(glz::write<glz::opts{.prettify = true}>(dump, out));
  return out + "\n";
}

// With ORVANTA_UPDATE_GOLDEN set the file is written instead; read the difference before committing it.
TEST(BuiltinPreferencesTest, DeclarationsMatchTheGoldenDump) {
  const std::string golden = ORVANTA_COMMANDS_TEST_DATA "/builtin_preferences.json";
  const std::string dump = dumpDeclarations();
  if (std::getenv("ORVANTA_UPDATE_GOLDEN")) {
    testsupport::writeFile(golden, dump);
    GTEST_SKIP() << "wrote " << golden;
  }
  EXPECT_EQ(dump, testsupport::readFile(golden));
}

// --- AI model sections ---

TEST(BuiltinPreferencesTest, ModelDropdownsWithoutProviderHoldOnlyNone) {
  const SourcesGuard guard({});
  const std::vector<Preference> ai = declaredPreferences<AiPreferences>();
  const std::vector<Section> &models = sectionsOf(find(ai, "defaultModel"));
  ASSERT_EQ(models.size(), 1u);
  EXPECT_TRUE(models[0].title.isEmpty());
  ASSERT_EQ(models[0].items.size(), 1u);
  EXPECT_EQ(models[0].items[0].title, "None");
  EXPECT_EQ(models[0].items[0].value, "none");
  EXPECT_FALSE(models[0].items[0].icon.has_value());

  const std::vector<Preference> dictation = declaredPreferences<DictationPreferences>();
  const std::vector<Section> &transcription = sectionsOf(find(dictation, "model"));
  ASSERT_EQ(transcription.size(), 1u);
  ASSERT_EQ(transcription[0].items.size(), 1u);
  EXPECT_EQ(transcription[0].items[0].value, "none");
  ASSERT_TRUE(transcription[0].items[0].icon.has_value());
  EXPECT_EQ(transcription[0].items[0].icon->toString(), ImageURL(BuiltinIcon::MicrophoneDisabled).toString());
}

TEST(BuiltinPreferencesTest, ModelSectionsPerProviderInIdOrder) {
  const ImageURL modelIcon = ImageURL::fromIconName("stars");
  const ImageURL providerIcon = ImageURL::fromIconName("cloud");
  const std::vector<AiModelInfo> models = {
      {"b", "m1", "B one", {}, AI::kCompletion},
      {"a", "whisper", "Whisper", {}, AI::kTranscription}, // no shared bit: left out
      {"a", "m2", "A two", modelIcon, AI::kCompletion | 2},
      {"b", "m3:extra", "B three", {}, AI::kCompletion},
      {"a", "m1", "A one", {}, AI::kCompletion},
  };
  // Only "b" is a provider the service still knows.
  const auto findProvider = [&](const QString &id) -> std::optional<AiProviderInfo> {
    if (id == "b")
      return AiProviderInfo{"b", "Bee Cloud", providerIcon};
    return std::nullopt;
  };
  const std::vector<Section> sections =
      aiModelSections(models, findProvider, AI::kCompletion, Option{"None", "none", {}});
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].items.size(), 1u);
  EXPECT_EQ(sections[1].title, "A");
  EXPECT_EQ(optionValues(sections[1].items), (QStringList{"a:m2", "a:m1"}));
  EXPECT_EQ(sections[1].items[0].title, "A two");
  EXPECT_EQ(sections[1].items[0].icon->toString(), modelIcon.toString());
  EXPECT_FALSE(sections[1].items[1].icon.has_value()); // neither model nor provider has one
  EXPECT_EQ(sections[2].title, "Bee Cloud");
  EXPECT_EQ(optionValues(sections[2].items), (QStringList{"b:m1", "b:m3:extra"}));
  EXPECT_EQ(sections[2].items[0].icon->toString(), providerIcon.toString());
}

// Sections follow the ids' UTF-8 bytes: "Z" (0x5A) before "a", "é" (0xC3...) after "z".
TEST(BuiltinPreferencesTest, ModelSectionsAreOrderedByteWise) {
  const std::vector<AiModelInfo> models = {{"é", "m", "m", {}, 1}, {"a", "m", "m", {}, 1}, {"Z", "m", "m", {}, 1}};
  const std::vector<Section> sections = aiModelSections(models, {}, 1, Option{"None", "none", {}});
  QStringList titles;
  for (const Section &section : sections)
    titles.append(section.title);
  EXPECT_EQ(titles, (QStringList{"", "Z", "A", "É"}));
}

TEST(BuiltinPreferencesTest, ModelDropdownsReadTheServiceWhenBuilt) {
  PreferenceSources sources;
  std::vector<std::uint32_t> masks;
  sources.aiModels = [&masks](std::uint32_t mask) {
    masks.push_back(mask);
    return std::vector<AiModelInfo>{{"local", "base", "Whisper Base", {}, AI::kTranscription},
                                    {"openai", "gpt", "GPT", {}, AI::kCompletion}};
  };
  const SourcesGuard guard(std::move(sources));
  const std::vector<Section> transcription = sectionsOf(find(declaredPreferences<DictationPreferences>(), "model"));
  ASSERT_EQ(transcription.size(), 2u);
  EXPECT_EQ(transcription[1].title, "Local");
  EXPECT_EQ(optionValues(transcription[1].items), QStringList{"local:base"});
  const std::vector<Section> completion = sectionsOf(find(declaredPreferences<AiPreferences>(), "defaultModel"));
  ASSERT_EQ(completion.size(), 2u);
  EXPECT_EQ(optionValues(completion[1].items), QStringList{"openai:gpt"});
  EXPECT_EQ(masks, (std::vector<std::uint32_t>{AI::kTranscription, AI::kCompletion}));
}

// --- dictation language ---

TEST(BuiltinPreferencesTest, LanguageOfTheLocaleFollowsAutoDetect) {
  struct Case {
    const char *locale;
    const char *suggested; // null: "Auto-detect" alone
  };
  const Case cases[] = {{"nb_NO", "no"}, {"jv_ID", "jw"}, {"pt_BR", "pt"}, {"xx_YY", nullptr}, {"de", "de"},
                        {"", nullptr}, {"C", nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.locale);
    const SourcesGuard guard(withLocale(c.locale));
    const std::vector<Section> sections = sectionsOf(find(declaredPreferences<DictationPreferences>(), "language"));
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_TRUE(sections[0].title.isEmpty());
    ASSERT_FALSE(sections[0].items.empty());
    EXPECT_EQ(sections[0].items[0].title, "Auto-detect");
    EXPECT_EQ(sections[0].items[0].value, "auto");
    if (c.suggested) {
      ASSERT_EQ(sections[0].items.size(), 2u);
      EXPECT_EQ(sections[0].items[1].value, c.suggested);
    } else {
      EXPECT_EQ(sections[0].items.size(), 1u);
    }
  }
  EXPECT_EQ(speechLanguageName(*speechLanguageForLocale("nb_NO")), "Norwegian (Norsk)");
}

TEST(BuiltinPreferencesTest, AllLanguagesAreSortedByTitle) {
  const std::vector<Section> sections = dictationLanguageSections("en_US");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[1].title, "All languages");
  const std::vector<Option> &all = sections[1].items;
  ASSERT_EQ(all.size(), speechLanguages().size());
  for (std::size_t i = 1; i < all.size(); ++i)
    EXPECT_LE(QString::localeAwareCompare(all[i - 1].title, all[i].title), 0) << all[i].title.toStdString();
  QStringList codes = optionValues(all);
  codes.sort();
  QStringList expected;
  for (const SpeechLanguage &language : speechLanguages())
    expected.append(QString::fromLatin1(language.code));
  expected.sort();
  EXPECT_EQ(codes, expected);
  // Titles are the catalogue's names.
  for (const Option &option : all) {
    if (option.value == "zh") {
      EXPECT_EQ(option.title, "Chinese (中文)");
    }
  }
}

// --- paste, media, skin tones ---

TEST(BuiltinPreferencesTest, PasteOptionsOnlyWherePastingWorks) {
  for (const bool paste : {true, false}) {
    SCOPED_TRACE(paste);
    PreferenceSources sources;
    sources.supportsPaste = [paste] { return paste; };
    const SourcesGuard guard(std::move(sources));
    const QStringList expected = paste ? QStringList{"paste", "copy"} : QStringList{"copy"};

    const Preference action = find(declaredPreferences<DictationPreferences>(), "dictationAction");
    EXPECT_EQ(optionValues(optionsOf(action)), expected);
    EXPECT_EQ(optionsOf(action).back().title, "Copy to clipboard");
    EXPECT_EQ(optionsOf(action).front().title, paste ? "Paste to active window" : "Copy to clipboard");
    EXPECT_EQ(action.defaultValue->dump().value_or(""), R"("paste")"); // the default stays

    for (const std::vector<Preference> &declared :
         {declaredPreferences<ClipboardHistoryPreferences>(), declaredPreferences<EmojiPreferences>()}) {
      const Preference &defaultAction = find(declared, "defaultAction");
      EXPECT_EQ(optionValues(optionsOf(defaultAction)), expected);
      EXPECT_EQ(optionsOf(defaultAction).back().title, "Copy");
      EXPECT_EQ(defaultAction.defaultValue->dump().value_or(""), R"("paste")");
    }
  }
  // Unconnected: no paste.
  const SourcesGuard guard({});
  EXPECT_EQ(optionValues(optionsOf(find(declaredPreferences<EmojiPreferences>(), "defaultAction"))), QStringList{"copy"});
}

TEST(BuiltinPreferencesTest, PauseMediaIsDeclaredOnlyWithARealBackend) {
  struct Case {
    MediaBackends backends;
    bool declared;
  };
  const Case cases[] = {
      {{}, false}, // both placeholders
      {{.mediaControlId = "smtc", .mediaControlUsable = true}, true},
      {{.mediaControlId = "smtc", .mediaControlUsable = false}, false},
      {{.mediaControlId = "dummy", .mediaControlUsable = true}, false},
      {{.audioControlId = "wasapi"}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.backends.mediaControlId.toStdString() + " " + c.backends.audioControlId.toStdString());
    PreferenceSources sources;
    sources.mediaBackends = [backends = c.backends] { return backends; };
    const SourcesGuard guard(std::move(sources));
    bool declared = false;
    for (const Preference &preference : declaredPreferences<DictationPreferences>())
      declared = declared || preference.name == "pauseMedia";
    EXPECT_EQ(declared, c.declared);
    // Declared or not, a stored value is read.
    EXPECT_FALSE(parsePreferences<DictationPreferences>(preferencesOf(R"({"pauseMedia":false})")).pauseMedia);
  }
}

TEST(BuiltinPreferencesTest, SkinToneOptions) {
  const std::vector<Option> options = optionsOf(find(declaredPreferences<EmojiPreferences>(), "skinTone"));
  ASSERT_EQ(options.size(), 6u);
  EXPECT_EQ(options[0].title, "👍 Default");
  EXPECT_EQ(options[0].value, "default");
  EXPECT_EQ(options[2].title, "👍🏼 Medium Light");
  EXPECT_EQ(options[2].value, "medium-light");
  EXPECT_EQ(optionValues(options), (QStringList{"default", "light", "medium-light", "medium", "medium-dark", "dark"}));
  for (std::size_t i = 1; i < options.size(); ++i) {
    EXPECT_TRUE(options[i].title.startsWith(QStringLiteral("👍"))) << i;
    EXPECT_NE(options[i].title.section(' ', 0, 0), QStringLiteral("👍")) << i; // toned
  }
}

TEST(BuiltinPreferencesTest, CalculatorBackendsInTheServicesOrder) {
  PreferenceSources sources;
  sources.calculatorBackends = [] {
    return std::vector<CalculatorBackendInfo>{{"tallix", "Tallix"}, {"qalc", "Qalculate!"}};
  };
  const SourcesGuard guard(std::move(sources));
  const std::vector<Option> options = optionsOf(find(declaredPreferences<CalculatorPreferences>(), "backend"));
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[1].title, "Qalculate!");
  EXPECT_EQ(options[1].value, "qalc");
}

// --- reading values ---

TEST(BuiltinPreferencesTest, EvictionThresholdNamesAreDigitTexts) {
  struct Case {
    const char *json;
    ClipboardEvictionThreshold expected;
    bool warns;
  };
  const Case cases[] = {
      {R"({"evictionThreshold":"900"})", ClipboardEvictionThreshold::FifteenMinutes, false},
      {R"({"evictionThreshold":"31536000"})", ClipboardEvictionThreshold::OneYear, false},
      {R"({"evictionThreshold":"never"})", ClipboardEvictionThreshold::Never, false},
      {R"({"evictionThreshold":"901"})", ClipboardEvictionThreshold::Never, true},
      {R"({"evictionThreshold":900})", ClipboardEvictionThreshold::Never, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.json);
    testsupport::LogCapture log;
    EXPECT_EQ(parsePreferences<ClipboardPreferences>(preferencesOf(c.json)).evictionThreshold, c.expected);
    const std::vector<std::string> warned = warningsOf(log);
    ASSERT_EQ(warned.size(), c.warns ? 1u : 0u);
    if (c.warns) {
      EXPECT_TRUE(warned[0].starts_with(R"(Ignoring preference "evictionThreshold")")) << warned[0];
    }
  }
  EXPECT_EQ(evictionThresholdSeconds(ClipboardEvictionThreshold::FifteenMinutes), 900);
  EXPECT_EQ(evictionThresholdSeconds(ClipboardEvictionThreshold::OneMonth), 2592000);
  EXPECT_FALSE(evictionThresholdSeconds(ClipboardEvictionThreshold::Never).has_value());
}

TEST(BuiltinPreferencesTest, PowerCommandsAskExceptLock) {
  for (const PowerCommandKind kind : {PowerCommandKind::Lock, PowerCommandKind::Hibernate, PowerCommandKind::Reboot,
                                      PowerCommandKind::PowerOff, PowerCommandKind::Sleep, PowerCommandKind::LogOut}) {
    const bool isLock = kind == PowerCommandKind::Lock;
    EXPECT_EQ(PowerCommandPreferences::defaultsFor(kind).confirm, !isLock);
    const std::vector<Preference> declared =
        PowerCommandPreferences::preferenceSchema().preferences(PowerCommandPreferences::defaultsFor(kind));
    EXPECT_EQ(declared.at(0).defaultValue->dump().value_or(""), isLock ? "false" : "true");
  }
}

// The providers may hold API keys: a bad entry is reported without any of its text.
TEST(BuiltinPreferencesTest, AiProvidersReadTypeAndFieldsOnly) {
  testsupport::LogCapture log;
  const AiPreferences read = parsePreferences<AiPreferences>(preferencesOf(
      R"({"providers":{"openai":{"type":"openai","fields":{"apiKey":"sk-secret","temperature":0.5},"stale":1}},
          "defaultModel":"openai:gpt","enableTools":"0"})"));
  ASSERT_EQ(read.providers.size(), 1u);
  const AiProviderEntry &entry = read.providers.at("openai");
  EXPECT_EQ(entry.type, "openai");
  EXPECT_EQ(glz::generic(entry.fields).dump().value_or(""), R"({"apiKey":"sk-secret","temperature":0.5})");
  EXPECT_EQ(read.defaultModel, "openai:gpt");
  EXPECT_FALSE(read.enableTools);
  EXPECT_TRUE(warningsOf(log).empty());

  const AiPreferences bad =
      parsePreferences<AiPreferences>(preferencesOf(R"({"providers":{"openai":{"type":"openai","fields":"sk-secret"}}})"));
  EXPECT_TRUE(bad.providers.empty());
  const std::vector<std::string> warned = warningsOf(log);
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_TRUE(warned[0].starts_with(R"(Ignoring preference "providers")")) << warned[0];
  EXPECT_EQ(warned[0].find("sk-secret"), std::string::npos) << warned[0];

  // The declared default is the JSON form of the map it was built from.
  AiPreferences defaults;
  defaults.providers["local"] = {.type = "ollama", .fields = {}};
  const std::vector<Preference> declared = AiPreferences::preferenceSchema().preferences(defaults);
  EXPECT_EQ(declared.at(0).defaultValue->dump().value_or(""), R"({"local":{"type":"ollama","fields":{}}})");
}

TEST(BuiltinPreferencesTest, UndeclaredSettingsAreStillRead) {
  // The key is "default-action", not the member's name.
  const SystemRunPreferences run = parsePreferences<SystemRunPreferences>(
      preferencesOf(R"({"default-action":"run-in-terminal-hold","defaultAction":"run"})"));
  EXPECT_EQ(run.defaultAction, SystemRunDefaultAction::RunInTerminalHold);
  const BrowseAppsPreferences apps =
      parsePreferences<BrowseAppsPreferences>(preferencesOf(R"({"sortAlphabetically":false,"showHidden":"1"})"));
  EXPECT_FALSE(apps.sortAlphabetically);
  EXPECT_TRUE(apps.showHidden);
}

} // namespace
