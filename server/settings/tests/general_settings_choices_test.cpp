// The seven choice lists of the general settings model and their current entries: what each list
// holds, how a configured value that no entry carries is shown, where the selections write, and
// that the theme list is handed over again only when it changed.
#include "server/config/config_value.h"
#include "server/images/favicon_service.h"
#include "server/images/image_url.h"
#include "server/settings/general_settings_model.h"
#include "server/settings/tests/settings_fixtures.h"
#include "server/themes/theme_database.h"
#include "server/themes/theme_service.h"

#include <QFont>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using settingstest::ColorSchemeScope;
using settingstest::ConfigBench;
namespace fs = std::filesystem;

// Blur is available and liquid glass is not, so the material list has two entries and the
// automatic choice can only become blur or none.
constexpr WindowMaterialSupport kAcrylicBackdrop{.acrylic = true, .liquidGlass = false};

// Entries are compared as whole maps, so a missing or surplus key fails a test. This form has no
// icon key at all, which is not the same as an empty icon.
QVariantMap entryOf(const QString &id, const QString &displayName) {
  return QVariantMap{{u"id"_s, id}, {u"displayName"_s, displayName}};
}

QVariantMap entryOf(const QString &id, const QString &displayName, const QString &iconSource) {
  QVariantMap map = entryOf(id, displayName);
  map.insert(u"iconSource"_s, iconSource);
  return map;
}

// Reads the rows the model shows at the moment, so under a filter it gives only the rows that
// match.
std::vector<QVariantMap> itemsOf(const CompletionModel &model) {
  std::vector<QVariantMap> items;
  for (int row = 0; row < model.count(); ++row)
    items.push_back(model.itemDataAt(row));
  return items;
}

std::vector<QString> idsOf(const CompletionModel &model) {
  std::vector<QString> ids;
  for (const QVariantMap &item : itemsOf(model))
    ids.push_back(item.value(u"id"_s).toString());
  return ids;
}

// The icon expected for themes that bring none of their own.
QString orvantaIcon() { return ImageURL(BuiltinIcon::Orvanta).toUrl().toString(); }

// A theme service of the test's own over the built-ins and two theme files, one with an icon.
class ThemeBench {
public:
  // The theme folder lies inside the profile of the configuration, which therefore has to exist
  // first. Both theme files are written before the service is built, because no test asks for a
  // scan to find them; a file added later needs one.
  explicit ThemeBench(const std::string &userJson = "{}") : config(userJson) {
    folder = fs::path(config.profile().root().toStdString()) / "themes";
    testsupport::writeFile(folder / "dusk.toml", "[meta]\nname = 'Dusk'\ndescription = ''\nvariant = 'dark'\n"
                                                 "icon = 'dusk.png'\n");
    // The content is no image. The tests only compare the address built from the path, so the file
    // never has to be decoded.
    testsupport::writeFile(folder / "dusk.png", "not drawn here");
    testsupport::writeFile(folder / "stone.toml", "[meta]\nname = 'Stone'\ndescription = ''\nvariant = 'light'\n");
    themes = std::make_unique<ThemeService>(std::make_shared<ThemeDatabase>(std::vector<fs::path>{folder}));
  }

  // Declared first, so it is built before the folder path taken from its profile and destroyed
  // after the theme service that reads from there.
  ConfigBench config;
  fs::path folder;
  std::unique_ptr<ThemeService> themes;
};

TEST(GeneralSettingsThemes, CurrentThemeFollowsTheColourSchemeAndSelectingWritesItsEntry) {
  ColorSchemeScope scheme(Qt::ColorScheme::Light);
  ThemeBench bench;
  GeneralSettingsModel model(&bench.config.config(), bench.themes.get(), kAcrylicBackdrop);
  QSignalSpy changed(&model, &GeneralSettingsModel::configChanged);
  EXPECT_EQ(model.currentTheme().toMap().value(u"id"_s), u"orvanta-light"_s);

  // Switching the colour scheme changes which of the two theme settings is the current one, but it
  // does not touch the configuration, so no change is signalled.
  scheme.set(Qt::ColorScheme::Dark);
  EXPECT_EQ(model.currentTheme().toMap().value(u"id"_s), u"orvanta-dark"_s);
  EXPECT_EQ(changed.count(), 0);

  // The scheme is dark now, so the name is written below the dark entry, and the light one gets no
  // key in the user file.
  model.selectTheme(u"dusk"_s);
  EXPECT_EQ(bench.config.userKeys(), R"({"theme":{"dark":{"name":"dusk"}}})");
  EXPECT_EQ(changed.count(), 1);
  const QString duskIcon = ImageURL::local(bench.folder / "dusk.png").toUrl().toString();
  EXPECT_EQ(model.currentTheme().toMap(), entryOf(u"dusk"_s, u"Dusk"_s, duskIcon));

  // The icon theme goes into the same dark entry and leaves the name just written in place. It is
  // shown under its own id and without an icon.
  model.selectIconTheme(u"Papirus"_s);
  EXPECT_EQ(bench.config.userKeys(), R"({"theme":{"dark":{"icon_theme":"Papirus","name":"dusk"}}})");
  EXPECT_EQ(model.currentIconTheme().toMap(), entryOf(u"Papirus"_s, u"Papirus"_s));
}

TEST(GeneralSettingsThemes, ThemesWithoutAnIconShowTheProgramsIcon) {
  ColorSchemeScope scheme(Qt::ColorScheme::Dark);
  ThemeBench bench;
  GeneralSettingsModel model(&bench.config.config(), bench.themes.get(), kAcrylicBackdrop);
  std::vector<QString> expectedIds;
  // The expected ids and their order are taken from the service itself, so a further built-in
  // theme needs no change here.
  for (const auto &theme : bench.themes->themes())
    expectedIds.push_back(theme->id());
  EXPECT_EQ(idsOf(*model.themeModel()), expectedIds);
  for (const QVariantMap &item : itemsOf(*model.themeModel())) {
    SCOPED_TRACE(item.value(u"id"_s).toString().toStdString());
    if (item.value(u"id"_s) == u"dusk"_s)
      EXPECT_EQ(item.value(u"iconSource"_s), ImageURL::local(bench.folder / "dusk.png").toUrl().toString());
    else
      EXPECT_EQ(item.value(u"iconSource"_s), orvantaIcon());
  }
  // The current entry uses the same fallback icon as the list does, so both look alike for a
  // built-in theme.
  EXPECT_EQ(model.currentTheme().toMap(), entryOf(u"orvanta-dark"_s, bench.themes->findTheme(u"orvanta-dark"_s)->name(),
                                                  orvantaIcon()));
}

TEST(GeneralSettingsThemes, AnUnknownThemeIsShownByItsName) {
  ColorSchemeScope scheme(Qt::ColorScheme::Dark);
  ThemeBench bench(R"({"theme": {"dark": {"name": "gone"}}})");
  GeneralSettingsModel model(&bench.config.config(), bench.themes.get(), kAcrylicBackdrop);
  // Neither the theme's own icon nor the fallback is expected: an id that no theme carries serves
  // as its own display name, and the icon key is left out.
  EXPECT_EQ(model.currentTheme().toMap(), entryOf(u"gone"_s, u"gone"_s));
}

TEST(GeneralSettingsThemes, TheThemeListIsHandedOverOnlyWhenItChanged) {
  ColorSchemeScope scheme(Qt::ColorScheme::Dark);
  ThemeBench bench;
  GeneralSettingsModel model(&bench.config.config(), bench.themes.get(), kAcrylicBackdrop);
  // Set before the spies are created, so that nothing it signals is counted. It also serves as a
  // probe: a list handed over without need would show in the resets counted below.
  model.themeModel()->setFilter(u"dusk"_s);
  QSignalSpy themeResets(model.themeModel(), &QAbstractItemModel::modelReset);
  QSignalSpy iconThemeResets(model.iconThemeModel(), &QAbstractItemModel::modelReset);
  QSignalSpy changed(&model, &GeneralSettingsModel::configChanged);

  // Selecting the current theme writes it again; nothing changed, so nothing follows.
  model.selectTheme(u"orvanta-dark"_s);
  // The user file did gain a key, but the effective theme was this one already, so the
  // configuration does not count as changed.
  EXPECT_EQ(bench.config.userKeys(), R"({"theme":{"dark":{"name":"orvanta-dark"}}})");
  EXPECT_EQ(changed.count(), 0);
  // An unrelated change keeps the list's rows and filter.
  model.setTrayEnabled(false);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(themeResets.count(), 0);
  EXPECT_EQ(iconThemeResets.count(), 0);
  // Only the filtered row is there, so the filter set at the start survived the change.
  EXPECT_EQ(idsOf(*model.themeModel()), std::vector<QString>{u"dusk"_s});

  // A theme file added shows at the next configuration change.
  testsupport::writeFile(bench.folder / "moss.toml", "[meta]\nname = 'Moss'\ndescription = ''\nvariant = 'dark'\n");
  // The scan brings the new file into the database, but the model does not look there by itself.
  // The tray switch, unrelated to themes, supplies the configuration change at which it compares
  // the lists and hands over the new one.
  bench.themes->database()->scan();
  model.setTrayEnabled(true);
  EXPECT_EQ(themeResets.count(), 1);
  // An id that is not found gives an empty map, so a non-empty one proves that the new theme is in
  // the list.
  EXPECT_NE(model.themeModel()->itemDataById(u"moss"_s), QVariantMap());
}

TEST(GeneralSettingsLists, FixedListsHoldTheirChoices) {
  ConfigBench bench;
  // The model also works without a theme service; none of the lists checked here needs one.
  GeneralSettingsModel model(&bench.config(), nullptr, kAcrylicBackdrop);

  EXPECT_EQ(itemsOf(*model.windowMaterialModel()),
            (std::vector<QVariantMap>{entryOf(u"none"_s, u"None"_s), entryOf(u"blur"_s, u"Blurred"_s)}));
  EXPECT_EQ(itemsOf(*model.keybindingSchemeModel()),
            (std::vector<QVariantMap>{entryOf(u"default"_s, u"Default"_s), entryOf(u"vim"_s, u"Vim"_s),
                                      entryOf(u"emacs"_s, u"Emacs"_s)}));
  std::vector<QVariantMap> favicons;
  // Titles and icons are taken from the service, while the ids and their order are spelled out in
  // the next check, because these are what a configuration file holds.
  for (const FaviconProviderInfo &provider : FaviconService::providers())
    favicons.push_back(entryOf(provider.id, provider.title, provider.icon.toUrl().toString()));
  EXPECT_EQ(itemsOf(*model.faviconServiceModel()), favicons);
  EXPECT_EQ(idsOf(*model.faviconServiceModel()), (std::vector<QString>{u"google"_s, u"twenty"_s, u"none"_s}));

  // "System default" first, then the catalogues' codes sorted; a code without a language name
  // is shown as it is.
  EXPECT_EQ(itemsOf(*model.languageModel()),
            (std::vector<QVariantMap>{entryOf(u"system"_s, u"System default"_s), entryOf(u"de"_s, u"Deutsch"_s),
                                      entryOf(u"es_ES"_s, u"Español de España"_s), entryOf(u"zz"_s, u"zz"_s)}));

  // The installed fonts differ between machines, so the test asks only that there are some.
  EXPECT_FALSE(itemsOf(*model.fontModel()).empty());
  EXPECT_EQ(model.iconThemeModel()->count(), 0);
}

// Holds a pointer to the getter along with the configuration, so that one loop can check the
// current entry of every list in the table.
struct CurrentCase {
  const char *name;
  std::string userJson;
  QVariant (GeneralSettingsModel::*read)() const;
  QVariantMap expected;
};

TEST(GeneralSettingsLists, CurrentEntriesShowConfiguredValuesAsTheyAre) {
  const QString googleTitle = u"Google"_s;
  // The id is shown as configured, while the display name of an unknown value depends on the list.
  // "Vim" is not "vim" and falls back to "Default", an unknown material falls back to "Blurred",
  // and an unknown favicon service or a language code without a name is shown as its own id.
  const std::vector<CurrentCase> cases = {
      {"scheme Vim", R"({"keybinding": "Vim"})", &GeneralSettingsModel::currentKeybindingScheme,
       entryOf(u"Vim"_s, u"Default"_s)},
      {"scheme vim", R"({"keybinding": "vim"})", &GeneralSettingsModel::currentKeybindingScheme,
       entryOf(u"vim"_s, u"Vim"_s)},
      {"scheme emacs", R"({"keybinding": "emacs"})", &GeneralSettingsModel::currentKeybindingScheme,
       entryOf(u"emacs"_s, u"Emacs"_s)},
      // The list entry carries the provider's icon; the current entry does not.
      {"favicon google", R"({"favicon_service": "google"})", &GeneralSettingsModel::currentFaviconService,
       entryOf(u"google"_s, googleTitle)},
      {"favicon unknown", R"({"favicon_service": "bing"})", &GeneralSettingsModel::currentFaviconService,
       entryOf(u"bing"_s, u"bing"_s)},
      {"material auto, blur off", R"({"launcher_window": {"blur": {"enabled": false}}})",
       &GeneralSettingsModel::currentWindowMaterial, entryOf(u"none"_s, u"None"_s)},
      {"material auto, blur on", "{}", &GeneralSettingsModel::currentWindowMaterial,
       entryOf(u"blur"_s, u"Blurred"_s)},
      {"material unknown", R"({"launcher_window": {"material": "glass"}})",
       &GeneralSettingsModel::currentWindowMaterial, entryOf(u"glass"_s, u"Blurred"_s)},
      {"language absent", "{}", &GeneralSettingsModel::currentLanguage, entryOf(u"system"_s, u"System default"_s)},
      {"language de", R"({"language": "de"})", &GeneralSettingsModel::currentLanguage,
       entryOf(u"de"_s, u"Deutsch"_s)},
      {"language zz", R"({"language": "zz"})", &GeneralSettingsModel::currentLanguage, entryOf(u"zz"_s, u"zz"_s)},
      {"font family", R"({"font": {"normal": {"family": "Noto Sans"}}})", &GeneralSettingsModel::currentFont,
       entryOf(u"Noto Sans"_s, u"Noto Sans"_s)},
      {"font auto", "{}", &GeneralSettingsModel::currentFont,
       entryOf(QGuiApplication::font().family(), QGuiApplication::font().family())},
  };
  for (const CurrentCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a configuration and a model of its own, so no setting carries over from the
    // case before.
    ConfigBench bench(c.userJson);
    GeneralSettingsModel model(&bench.config(), nullptr, kAcrylicBackdrop);
    EXPECT_EQ((model.*c.read)().toMap(), c.expected);
  }
}

TEST(GeneralSettingsLists, SelectionsWriteTheIdUnchecked) {
  // Fixed to light because the theme case expects its name below the light entry; under a dark
  // scheme it would be written to the dark one.
  ColorSchemeScope scheme(Qt::ColorScheme::Light);
  struct Case {
    const char *name;
    void (GeneralSettingsModel::*select)(const QString &);
    QString id;
    std::string userKeys;
  };
  // Two of the ids cannot be checked against anything: "nowhere" is no favicon service, and
  // "stone" cannot be looked up because the model has no theme service. "system" is written as a
  // word of its own and does not remove the language key.
  const std::vector<Case> cases = {
      {"material", &GeneralSettingsModel::selectWindowMaterial, u"none"_s,
       R"({"launcher_window":{"material":"none"}})"},
      {"font", &GeneralSettingsModel::selectFont, u"Noto Sans"_s, R"({"font":{"normal":{"family":"Noto Sans"}}})"},
      {"favicon", &GeneralSettingsModel::selectFaviconService, u"nowhere"_s, R"({"favicon_service":"nowhere"})"},
      {"scheme", &GeneralSettingsModel::selectKeybindingScheme, u"emacs"_s, R"({"keybinding":"emacs"})"},
      {"language", &GeneralSettingsModel::selectLanguage, u"de"_s, R"({"language":"de"})"},
      {"language system", &GeneralSettingsModel::selectLanguage, u"system"_s, R"({"language":"system"})"},
      {"theme light", &GeneralSettingsModel::selectTheme, u"stone"_s, R"({"theme":{"light":{"name":"stone"}}})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ConfigBench bench;
    GeneralSettingsModel model(&bench.config(), nullptr, kAcrylicBackdrop);
    (model.*c.select)(c.id);
    // The whole user file is compared, so a selection that wrote any further key would fail as
    // well.
    EXPECT_EQ(bench.userKeys(), c.userKeys);
  }
}

TEST(GeneralSettingsLists, SelectingTheSystemLanguageReadsAsTheSystemDefault) {
  // Starts from a configured language, because with none the entry would read as the system
  // default even if the selection did nothing.
  ConfigBench bench(R"({"language": "de"})");
  GeneralSettingsModel model(&bench.config(), nullptr, kAcrylicBackdrop);
  model.selectLanguage(u"system"_s);
  EXPECT_EQ(model.currentLanguage().toMap(), entryOf(u"system"_s, u"System default"_s));
}

TEST(GeneralSettingsLists, LiquidGlassIsOfferedOnlyWhereItExists) {
  ConfigBench bench;
  // With both materials available the automatic choice becomes liquid glass, whereas the same
  // empty configuration with acrylic alone gives blur. The list grows by a third entry, placed
  // last.
  GeneralSettingsModel model(&bench.config(), nullptr, {.acrylic = true, .liquidGlass = true});
  EXPECT_EQ(idsOf(*model.windowMaterialModel()), (std::vector<QString>{u"none"_s, u"blur"_s, u"liquid_glass"_s}));
  EXPECT_EQ(model.currentWindowMaterial().toMap(), entryOf(u"liquid_glass"_s, u"Liquid Glass"_s));
  // The opacity is handed out as text, so the comparison also fixes how the number is written.
  EXPECT_EQ(model.windowOpacity(), u"0.6"_s);
}

} // namespace
