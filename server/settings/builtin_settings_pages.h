// The settings window's built-in pages, in the sidebar's order: the one list a new page is
// written in. The sidebar shows a row per page with its title and icon; the window shows the
// page's component of the QML module under the same title. Everything else that opens the window
// is a root provider's page.
#pragma once

#include "server/images/builtin_icons.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <span>

struct BuiltinSettingsPage {
  QLatin1StringView key;     // one of SettingsPageKey's
  const char *title;         // untranslated, in the context "SettingsSidebarModel"
  BuiltinIcon icon;
  const char *component;     // the page's type in the module "Orvanta"
  // The titles of the settings the page always shows, untranslated, in the context of its
  // component (the QML file's own): the sidebar's search finds the page by them too.
  std::span<const char *const> settings;
};

std::span<const BuiltinSettingsPage> builtinSettingsPages();

QString builtinSettingsPageTitle(const BuiltinSettingsPage &page);
QStringList builtinSettingsPageSettingTitles(const BuiltinSettingsPage &page);
QUrl builtinSettingsPageComponentUrl(const BuiltinSettingsPage &page);

// The page a key opens: the built-in page an alias names, else the key itself.
QString settingsPageOfKey(const QString &key);
