#include "server/settings/builtin_settings_pages.h"

#include "server/core/settings_page_keys.h"
#include "server/views/view_components.h"

#include <QCoreApplication>

namespace {

// The rows each page shows on every platform, as their QML labels them (a QML test holds the two
// together); rows a platform may hide are left out.
constexpr const char *kGeneralSettings[] = {
    QT_TRANSLATE_NOOP("GeneralSettingsPage", "Launcher hotkey"),
    QT_TRANSLATE_NOOP("GeneralSettingsPage", "Close on Escape"),
    QT_TRANSLATE_NOOP("GeneralSettingsPage", "Pop to root on close"),
    QT_TRANSLATE_NOOP("GeneralSettingsPage", "Language"),
    QT_TRANSLATE_NOOP("GeneralSettingsPage", "Basic usage statistics"),
};
constexpr const char *kAppearanceSettings[] = {
    QT_TRANSLATE_NOOP("AppearanceSettingsPage", "Theme"),
    QT_TRANSLATE_NOOP("AppearanceSettingsPage", "Font"),
    QT_TRANSLATE_NOOP("AppearanceSettingsPage", "Font size"),
    QT_TRANSLATE_NOOP("AppearanceSettingsPage", "Icon Theme"),
    QT_TRANSLATE_NOOP("AppearanceSettingsPage", "Window opacity"),
    QT_TRANSLATE_NOOP("AppearanceSettingsPage", "Compact mode"),
    QT_TRANSLATE_NOOP("AppearanceSettingsPage", "Floating status bar"),
    QT_TRANSLATE_NOOP("AppearanceSettingsPage", "Corner rounding"),
    QT_TRANSLATE_NOOP("AppearanceSettingsPage", "Border width"),
    QT_TRANSLATE_NOOP("AppearanceSettingsPage", "Shadow size"),
};
constexpr const char *kAdvancedSettings[] = {
    QT_TRANSLATE_NOOP("AdvancedSettingsPage", "Pop on backspace"),
    QT_TRANSLATE_NOOP("AdvancedSettingsPage", "Activate on single click"),
    QT_TRANSLATE_NOOP("AdvancedSettingsPage", "Wrap navigation"),
    QT_TRANSLATE_NOOP("AdvancedSettingsPage", "Keybinding Scheme"),
    QT_TRANSLATE_NOOP("AdvancedSettingsPage", "Root file search"),
    QT_TRANSLATE_NOOP("AdvancedSettingsPage", "Favicon Fetching"),
    QT_TRANSLATE_NOOP("AdvancedSettingsPage", "Tray icon"),
    QT_TRANSLATE_NOOP("AdvancedSettingsPage", "Update notice"),
    QT_TRANSLATE_NOOP("AdvancedSettingsPage", "Encrypt sensitive data"),
};

constexpr BuiltinSettingsPage kPages[] = {
    {SettingsPageKey::kGeneral, QT_TRANSLATE_NOOP("SettingsSidebarModel", "General"), BuiltinIcon::Cog,
     "GeneralSettingsPage", kGeneralSettings},
    {SettingsPageKey::kAppearance, QT_TRANSLATE_NOOP("SettingsSidebarModel", "Appearance"), BuiltinIcon::Swatch,
     "AppearanceSettingsPage", kAppearanceSettings},
    {SettingsPageKey::kKeybindings, QT_TRANSLATE_NOOP("SettingsSidebarModel", "Keybindings"), BuiltinIcon::Keyboard,
     "ShortcutsSettingsPage", {}},
    {SettingsPageKey::kAdvanced, QT_TRANSLATE_NOOP("SettingsSidebarModel", "Advanced"), BuiltinIcon::WrenchScrewdriver,
     "AdvancedSettingsPage", kAdvancedSettings},
    {SettingsPageKey::kAbout, QT_TRANSLATE_NOOP("SettingsSidebarModel", "About"), BuiltinIcon::Orvanta,
     "AboutSettingsPage", {}},
};

struct PageAlias {
  QLatin1StringView alias;
  QLatin1StringView page;
};

constexpr PageAlias kAliases[] = {
    {SettingsPageKey::kKeybinds, SettingsPageKey::kKeybindings},
    {SettingsPageKey::kShortcuts, SettingsPageKey::kKeybindings},
    {SettingsPageKey::kExtensions, SettingsPageKey::kGeneral},
};

} // namespace

std::span<const BuiltinSettingsPage> builtinSettingsPages() { return kPages; }

QString builtinSettingsPageTitle(const BuiltinSettingsPage &page) {
  return QCoreApplication::translate("SettingsSidebarModel", page.title);
}

QStringList builtinSettingsPageSettingTitles(const BuiltinSettingsPage &page) {
  QStringList titles;
  for (const char *setting : page.settings)
    titles.append(QCoreApplication::translate(page.component, setting));
  return titles;
}

QUrl builtinSettingsPageComponentUrl(const BuiltinSettingsPage &page) {
  return orvantaComponentUrl(QString::fromLatin1(page.component));
}

QString settingsPageOfKey(const QString &key) {
  for (const PageAlias &alias : kAliases)
    if (key == alias.alias)
      return alias.page;
  return key;
}
