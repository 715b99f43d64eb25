// The typed configuration of the server and its all-optional twin, the partial configuration
// that every configuration file and every change is read into. The records are plain values;
// the member order is the order in which the codec writes them, so it is part of the file format.
// JSON keys are the member names, except "$schema" (member `schema`).
#pragma once

#include <glaze/json/generic_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// The address of the configuration schema: what a new partial and the default file name under "$schema".
inline constexpr std::string_view kSchemaUrl = "https://orvanta.app/schemas/config.json";
// The documentation page named in the user file's header.
inline constexpr std::string_view kConfigDocsUrl = "https://docs.orvanta.app/config";

// Preference values of a provider, entrypoint or tool: any JSON values, kept in insertion order.
using PreferenceValues = glz::generic::object_t;

// Written as "disabled", "ask" and "allow".
enum class ToolPolicy : std::uint8_t { Disabled = 0, Ask = 1, Allow = 2 };

struct EntrypointConfig {
  std::optional<std::string> alias;
  std::optional<bool> enabled;
  std::optional<std::string> shortcut;
  std::optional<PreferenceValues> preferences;
};

struct ToolConfig {
  std::optional<ToolPolicy> policy;
  std::optional<PreferenceValues> preferences;
};

struct ProviderConfig {
  std::optional<bool> enabled;
  std::optional<PreferenceValues> preferences;
  std::map<std::string, EntrypointConfig> entrypoints;
  std::map<std::string, ToolConfig> tools;
};

struct InputServerConfig {
  bool enabled = true;
};

struct TrayConfig {
  bool enabled = true;
};

struct UpdatesConfig {
  bool show_notice = true;
};

struct TelemetryConfig {
  bool system_info = true;
};

struct GlobalShortcutsConfig {
  std::optional<std::string> toggle = "alt+space";
  std::vector<std::string> inhibit_apps;
};

struct FontSpec {
  std::string family = "auto";
  float size = 10.5f;
};

struct FontConfig {
  std::string rendering = "qt";
  FontSpec normal;
};

struct ThemeVariant {
  std::string name;
  std::string icon_theme;
};

struct ThemeConfig {
  ThemeVariant light;
  ThemeVariant dark;
};

struct ClientSideDecorations {
  bool enabled = true;
  std::int32_t rounding = 10;
  std::int32_t border_width = 3;
  std::int32_t shadow_size = 12;
};

struct WindowSize {
  std::int32_t width = 770;
  std::int32_t height = 480;
};

struct BlurConfig {
  bool enabled = true;
};

struct CompactModeConfig {
  bool enabled = false;
};

struct LayerShellConfig {
  std::string keyboard_interactivity = "exclusive";
  std::string layer = "top";
  bool enabled = true;
};

// Held whole by the partial too: a clock engaged by reading starts from these defaults.
struct ClockConfig {
  bool enabled = true;
  std::uint32_t interval = 60; // seconds; never 0 once read (the clock divides by it)
  std::optional<std::string> format;
};

struct LauncherWindowConfig {
  std::optional<float> opacity;
  std::optional<std::int32_t> rounding;
  ClientSideDecorations client_side_decorations;
  WindowSize size;
  std::string screen; // no file can set it: the partial has no such member
  BlurConfig blur;
  CompactModeConfig compact_mode;
  bool floating_status_bar = true;
  LayerShellConfig layer_shell;
  ClockConfig clock;
  std::string material = "auto";
};

// Held whole by the partial too: margins engaged by reading start at 0 on every side.
struct Margins {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

struct HeaderConfig {
  std::int32_t height = 60;
  Margins margins{15, 5, 15, 5};
};

struct FooterConfig {
  std::int32_t height = 40;
};

struct ConfigValue {
  std::string schema{kSchemaUrl};
  std::vector<std::string> imports;
  bool search_files_in_root = false;
  bool close_on_focus_loss = false;
  bool consider_preedit = false;
  bool pop_to_root_on_close = false;
  bool pop_on_backspace = true;
  bool activate_on_single_click = false;
  bool wrap_navigation = false;
  bool encrypt_sensitive_data = true;
  std::string escape_key_behavior;
  std::string favicon_service = "twenty";
  std::string keybinding = "default";
  std::optional<std::string> language;
  std::int32_t pixmap_cache_mb = 50;
  InputServerConfig input_server;
  TrayConfig tray;
  UpdatesConfig updates;
  GlobalShortcutsConfig global_shortcuts;
  FontConfig font;
  ThemeConfig theme;
  TelemetryConfig telemetry;
  LauncherWindowConfig launcher_window;
  HeaderConfig header;
  FooterConfig footer;
  std::map<std::string, std::string> keybinds; // keybind id -> shortcut text
  std::vector<std::string> favorites;          // entrypoint ids in text form
  std::vector<std::string> fallbacks;
  std::map<std::string, ProviderConfig> providers;

  // The theme entry of the system's colour scheme: `light` when it is light, `dark` otherwise
  // (unknown included). Needs the GUI application.
  const ThemeVariant &currentThemeName() const;
};

// The partial twin of a record: every member optional, except where noted.
template <typename T> struct Partial;

template <> struct Partial<InputServerConfig> {
  std::optional<bool> enabled;
};

template <> struct Partial<TrayConfig> {
  std::optional<bool> enabled;
};

template <> struct Partial<UpdatesConfig> {
  std::optional<bool> show_notice;
};

template <> struct Partial<TelemetryConfig> {
  std::optional<bool> system_info;
};

template <> struct Partial<GlobalShortcutsConfig> {
  std::optional<std::string> toggle;
  std::optional<std::vector<std::string>> inhibit_apps;
};

template <> struct Partial<FontSpec> {
  std::optional<std::string> family;
  std::optional<float> size;
};

template <> struct Partial<FontConfig> {
  std::optional<std::string> rendering;
  Partial<FontSpec> normal; // not optional: present whenever `font` is
};

template <> struct Partial<ThemeVariant> {
  std::optional<std::string> name;
  std::optional<std::string> icon_theme;
};

template <> struct Partial<ThemeConfig> {
  std::optional<Partial<ThemeVariant>> light;
  std::optional<Partial<ThemeVariant>> dark;
};

template <> struct Partial<ClientSideDecorations> {
  std::optional<bool> enabled;
  std::optional<std::int32_t> rounding;
  std::optional<std::int32_t> border_width;
  std::optional<std::int32_t> shadow_size;
};

template <> struct Partial<WindowSize> {
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
};

template <> struct Partial<BlurConfig> {
  std::optional<bool> enabled;
};

template <> struct Partial<CompactModeConfig> {
  std::optional<bool> enabled;
};

// Its own order: `layer` before `keyboard_interactivity`.
template <> struct Partial<LayerShellConfig> {
  std::optional<std::string> layer;
  std::optional<std::string> keyboard_interactivity;
  std::optional<bool> enabled;
};

// Its own order (`rounding` first, `clock` last) and no `screen`.
template <> struct Partial<LauncherWindowConfig> {
  std::optional<std::int32_t> rounding;
  std::optional<float> opacity;
  std::optional<Partial<ClientSideDecorations>> client_side_decorations;
  std::optional<Partial<WindowSize>> size;
  std::optional<Partial<BlurConfig>> blur;
  std::optional<Partial<CompactModeConfig>> compact_mode;
  std::optional<bool> floating_status_bar;
  std::optional<Partial<LayerShellConfig>> layer_shell;
  std::optional<std::string> material;
  std::optional<ClockConfig> clock;
};

template <> struct Partial<HeaderConfig> {
  std::optional<Margins> margins;
  std::optional<std::int32_t> height;
};

template <> struct Partial<FooterConfig> {
  std::optional<std::int32_t> height;
};

template <> struct Partial<ProviderConfig> {
  std::optional<bool> enabled;
  std::optional<PreferenceValues> preferences;
  std::optional<std::map<std::string, EntrypointConfig>> entrypoints;
  std::optional<std::map<std::string, ToolConfig>> tools;
};

// One configuration file, or one change. `schema` is always present; `search_files_in_root`
// stands after `pixmap_cache_mb` here.
template <> struct Partial<ConfigValue> {
  std::string schema{kSchemaUrl};
  std::optional<std::vector<std::string>> imports;
  std::optional<bool> close_on_focus_loss;
  std::optional<bool> consider_preedit;
  std::optional<bool> pop_to_root_on_close;
  std::optional<bool> pop_on_backspace;
  std::optional<bool> activate_on_single_click;
  std::optional<bool> wrap_navigation;
  std::optional<bool> encrypt_sensitive_data;
  std::optional<std::string> escape_key_behavior;
  std::optional<std::string> favicon_service;
  std::optional<std::string> keybinding;
  std::optional<std::string> language;
  std::optional<std::int32_t> pixmap_cache_mb;
  std::optional<bool> search_files_in_root;
  std::optional<Partial<InputServerConfig>> input_server;
  std::optional<Partial<TrayConfig>> tray;
  std::optional<Partial<UpdatesConfig>> updates;
  std::optional<Partial<GlobalShortcutsConfig>> global_shortcuts;
  std::optional<Partial<FontConfig>> font;
  std::optional<Partial<ThemeConfig>> theme;
  std::optional<Partial<TelemetryConfig>> telemetry;
  std::optional<Partial<LauncherWindowConfig>> launcher_window;
  std::optional<Partial<HeaderConfig>> header;
  std::optional<Partial<FooterConfig>> footer;
  std::optional<std::map<std::string, std::string>> keybinds;
  std::optional<std::vector<std::string>> favorites;
  std::optional<std::vector<std::string>> fallbacks;
  std::optional<std::map<std::string, Partial<ProviderConfig>>> providers;
};

using PartialConfig = Partial<ConfigValue>;

} // namespace config
