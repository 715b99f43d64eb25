#include "server/settings/builtin_settings_pages.h"

#include "server/core/settings_page_keys.h"
#include "server/views/view_components.h"

#include <QCoreApplication>

namespace {

constexpr BuiltinSettingsPage kPages[] = {
    {SettingsPageKey::kGeneral, QT_TRANSLATE_NOOP("SettingsSidebarModel", "General"), BuiltinIcon::Cog,
     "GeneralSettingsPage"},
    {SettingsPageKey::kAppearance, QT_TRANSLATE_NOOP("SettingsSidebarModel", "Appearance"), BuiltinIcon::Swatch,
     "AppearanceSettingsPage"},
    {SettingsPageKey::kKeybindings, QT_TRANSLATE_NOOP("SettingsSidebarModel", "Keybindings"), BuiltinIcon::Keyboard,
     "ShortcutsSettingsPage"},
    {SettingsPageKey::kAdvanced, QT_TRANSLATE_NOOP("SettingsSidebarModel", "Advanced"), BuiltinIcon::WrenchScrewdriver,
     "AdvancedSettingsPage"},
    {SettingsPageKey::kAbout, QT_TRANSLATE_NOOP("SettingsSidebarModel", "About"), BuiltinIcon::Orvanta,
     "AboutSettingsPage"},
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

QUrl builtinSettingsPageComponentUrl(const BuiltinSettingsPage &page) {
  return orvantaComponentUrl(QString::fromLatin1(page.component));
}

QString settingsPageOfKey(const QString &key) {
  for (const PageAlias &alias : kAliases)
    if (key == alias.alias)
      return alias.page;
  return key;
}
