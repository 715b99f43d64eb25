// The settings records that built-in code declares through PreferenceSchema: the extensions' own
// (AI, calculator, dictation, files, snippets, clipboard), the commands' (store intro, power,
// clipboard history, emoji), the script provider's, and two that views read without declaring
// anything (browse apps, system run). Each record's member defaults are its preferences'
// defaults; its schema gives the editors, texts and option lists. Titles, descriptions and option
// titles are translated in the context named after the record.
//
// Option lists that depend on services read them through preferenceSources() each time the
// declarations are built; the builders below take those inputs plainly, so what a list shows for
// given models, a locale or a paste backend can be seen without the services.
#pragma once

#include "server/commands/preference.h"
#include "server/commands/preference_schema.h"
#include "server/commands/preference_sources.h"

#include <QString>
#include <QStringList>

#include <glaze/json/generic_fwd.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// --- option lists from plain inputs ---

// One section per provider that has a model sharing a bit with the mask, in ascending byte order
// of the provider id, after one untitled section holding only `front`. A section's title is the
// provider's display name, else its id with the first letter raised; a model's option is its
// name, "provider:model", and its icon, else its provider's.
std::vector<Preference::DropdownData::Section>
aiModelSections(const std::vector<AiModelInfo> &models,
                const std::function<std::optional<AiProviderInfo>(const QString &)> &findProvider,
                std::uint32_t capabilityMask, Preference::DropdownData::Option front);

// "Auto-detect", then the locale's language when dictation knows it; then "All languages": every
// speech language, sorted by title as the user's locale sorts text.
std::vector<Preference::DropdownData::Section> dictationLanguageSections(const QString &localeName);

// "Paste to active window" only where pasting works, then "Copy to clipboard".
std::vector<Preference::DropdownData::Option> dictationActionOptions(bool supportsPaste);

// "Paste" only where pasting works, then "Copy", translated in `context`.
std::vector<Preference::DropdownData::Option> pasteOrCopyOptions(const char *context, bool supportsPaste);

// One option per skin tone in the emoji catalogue's order: a thumbs-up in that tone and the
// tone's name; the value is the tone's id ("medium-light").
std::vector<Preference::DropdownData::Option> skinToneOptions();

// A real media control that works, or a real audio control: then players can be paused (or the
// output muted) while dictating.
bool canPauseMedia(const MediaBackends &backends);

// --- enumerations ---

enum class DictationAction : std::uint8_t { Paste, Copy };
enum class FileSearchBackend : std::uint8_t { Auto, WindowsSearch, Everything };
// Ages after which clipboard selections are deleted; the stored names are the seconds.
enum class ClipboardEvictionThreshold : std::uint8_t {
  Never,
  FifteenMinutes,
  OneHour,
  OneDay,
  OneWeek,
  OneMonth,
  OneYear,
};
enum class ClipboardDefaultAction : std::uint8_t { Copy, Paste };
enum class EmojiDefaultAction : std::uint8_t { Copy, Paste };
enum class SystemRunDefaultAction : std::uint8_t { RunInTerminal, RunInTerminalHold, Run };

// The age in seconds; none for Never.
std::optional<std::int64_t> evictionThresholdSeconds(ClipboardEvictionThreshold threshold);

template <> struct PreferenceEnumNames<DictationAction> {
  static constexpr std::pair<std::string_view, DictationAction> names[] = {{"paste", DictationAction::Paste},
                                                                            {"copy", DictationAction::Copy}};
};
template <> struct PreferenceEnumNames<FileSearchBackend> {
  static constexpr std::pair<std::string_view, FileSearchBackend> names[] = {
      {"auto", FileSearchBackend::Auto},
      {"windows-search", FileSearchBackend::WindowsSearch},
      {"everything", FileSearchBackend::Everything}};
};
template <> struct PreferenceEnumNames<ClipboardEvictionThreshold> {
  static constexpr std::pair<std::string_view, ClipboardEvictionThreshold> names[] = {
      {"never", ClipboardEvictionThreshold::Never},
      {"900", ClipboardEvictionThreshold::FifteenMinutes},
      {"3600", ClipboardEvictionThreshold::OneHour},
      {"86400", ClipboardEvictionThreshold::OneDay},
      {"604800", ClipboardEvictionThreshold::OneWeek},
      {"2592000", ClipboardEvictionThreshold::OneMonth},
      {"31536000", ClipboardEvictionThreshold::OneYear}};
};
template <> struct PreferenceEnumNames<ClipboardDefaultAction> {
  static constexpr std::pair<std::string_view, ClipboardDefaultAction> names[] = {
      {"copy", ClipboardDefaultAction::Copy}, {"paste", ClipboardDefaultAction::Paste}};
};
template <> struct PreferenceEnumNames<EmojiDefaultAction> {
  static constexpr std::pair<std::string_view, EmojiDefaultAction> names[] = {{"copy", EmojiDefaultAction::Copy},
                                                                               {"paste", EmojiDefaultAction::Paste}};
};
template <> struct PreferenceEnumNames<SystemRunDefaultAction> {
  static constexpr std::pair<std::string_view, SystemRunDefaultAction> names[] = {
      {"run-in-terminal", SystemRunDefaultAction::RunInTerminal},
      {"run-in-terminal-hold", SystemRunDefaultAction::RunInTerminalHold},
      {"run", SystemRunDefaultAction::Run}};
};

// --- the AI providers ---

// One configured AI provider: its type and its settings, which belong to the AI service and may
// hold API keys. Other keys of a stored entry are skipped.
struct AiProviderEntry {
  std::string type;
  glz::generic::object_t fields;
};
// Provider id to entry.
using AiProviders = std::map<std::string, AiProviderEntry>;

template <> struct PreferenceCustomCodec<AiProviders> {
  static std::optional<glz::generic> write(const AiProviders &value);
  static std::expected<void, std::string> read(const std::string &json, AiProviders &value);
};

// --- extension records ---

struct AiPreferences {
  AiProviders providers;
  QString defaultModel = QStringLiteral("none"); // "provider:model", or "none"
  QString instructions;
  bool enableTools = true;
  static PreferenceSchema<AiPreferences> preferenceSchema();
};

struct CalculatorPreferences {
  QString backend = QStringLiteral("tallix"); // a backend id of the calculator service
  static PreferenceSchema<CalculatorPreferences> preferenceSchema();
};

struct DictationPreferences {
  QString model = QStringLiteral("none"); // "provider:model", or "none"
  QString language = QStringLiteral("auto"); // a speech language code, or "auto"
  bool sound = true;
  bool pauseMedia = true; // declared only where media can be paused, always read
  DictationAction dictationAction = DictationAction::Paste;
  static PreferenceSchema<DictationPreferences> preferenceSchema();
};

struct FilePreferences {
  FileSearchBackend searchBackend = FileSearchBackend::Auto;
  QString everythingInstance;
  static PreferenceSchema<FilePreferences> preferenceSchema();
};

struct SnippetPreferences {
  bool enabled = true;
  bool undo = true;
  static PreferenceSchema<SnippetPreferences> preferenceSchema();
};

struct ClipboardPreferences {
  bool monitoring = true;
  bool ignorePasswords = true;
  bool preserveTagged = true;
  QStringList ignoredApps;
  ClipboardEvictionThreshold evictionThreshold = ClipboardEvictionThreshold::Never;
  bool eraseOnStartup = false;
  static PreferenceSchema<ClipboardPreferences> preferenceSchema();
};

// --- command records ---

struct StoreIntroPreferences {
  bool alwaysShowIntro = false;
  static PreferenceSchema<StoreIntroPreferences> preferenceSchema();
};

enum class PowerCommandKind : std::uint8_t { Lock, Hibernate, Reboot, PowerOff, Sleep, LogOut };

struct PowerCommandPreferences {
  bool confirm = true;
  // Locking is harmless and undone at once, so only it runs without asking by default.
  static PowerCommandPreferences defaultsFor(PowerCommandKind kind);
  static PreferenceSchema<PowerCommandPreferences> preferenceSchema();
};

struct ClipboardHistoryPreferences {
  ClipboardDefaultAction defaultAction = ClipboardDefaultAction::Paste;
  static PreferenceSchema<ClipboardHistoryPreferences> preferenceSchema();
};

struct EmojiPreferences {
  EmojiDefaultAction defaultAction = EmojiDefaultAction::Paste;
  QString skinTone = QStringLiteral("default"); // a skin tone id
  static PreferenceSchema<EmojiPreferences> preferenceSchema();
};

// --- root provider records ---

struct ScriptPreferences {
  QStringList customDirs;
  static PreferenceSchema<ScriptPreferences> preferenceSchema();
};

// --- read without a declaration ---
// These views take settings from their command's stored values (the user's configuration file,
// say) but declare nothing: the settings window has no form for them.

struct BrowseAppsPreferences {
  bool sortAlphabetically = true;
  bool showHidden = false;
  static PreferenceSchema<BrowseAppsPreferences> preferenceSchema();
};

struct SystemRunPreferences {
  SystemRunDefaultAction defaultAction = SystemRunDefaultAction::RunInTerminal; // key "default-action"
  static PreferenceSchema<SystemRunPreferences> preferenceSchema();
};
