// The theme browser over the built-in themes and theme files of a private folder, pushed on the
// headless launcher: how the configured theme and the search split the themes between the two
// sections, what a row shows and offers, that moving the selection previews a theme and leaving
// the view restores the configured one, and that setting a theme moves it to "Current Theme".
#include "server/themes/views/theme_view_host.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/directories.h"
#include "server/core/toast_service.h"
#include "server/launcher/launcher_window.h"
#include "server/launcher/view_leaving.h"
#include "server/root/root_item_actions.h"
#include "server/themes/theme_database.h"
#include "server/themes/theme_qml.h"
#include "server/themes/theme_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testsupport::HeadlessLauncher;
namespace fs = std::filesystem;

// Configures `id` for both colour schemes, so that the platform's scheme does not matter.
QString configuring(const QString &id) {
  return uR"({"theme": {"light": {"name": "%1"}, "dark": {"name": "%1"}}})"_s.arg(id);
}

// Theme files in database order (by file name): a description-only match for "light", two
// name matches that tie, and a theme that holds the letters of "light" too scattered to count.
void writeThemeFiles(const fs::path &folder) {
  testsupport::writeFile(folder / "dusk.toml", "[meta]\nname = 'Dusk'\ndescription = 'Soft light on dark grounds'\n"
                                               "variant = 'dark'\n"
                                               "[colors.accents]\nred = '#ff0000'\ncyan = '#00ffff'\n"
                                               "[colors.core]\nforeground = '#fafafa'\n");
  testsupport::writeFile(folder / "lilac.toml", "[meta]\nname = 'Lilac Nights'\ndescription = 'Violet hues'\n"
                                                "variant = 'dark'\n");
  testsupport::writeFile(folder / "paper.toml", "[meta]\nname = 'Paper Light'\ndescription = ''\nvariant = 'light'\n"
                                                "inherits = 'orvanta-light'\n");
  testsupport::writeFile(folder / "stone.toml", "[meta]\nname = 'Stone Light'\ndescription = ''\nvariant = 'light'\n");
}

// The headless launcher with an application service and a theme service of its own over the
// built-ins and the theme files; a plain list is the root view beneath the browser.
class ThemeBench {
public:
  // Over `themes`; none: a service of its own over its own theme files; the launcher's registry's
  // when `launchers` is set.
  explicit ThemeBench(const QString &configured, ThemeService *themes = nullptr, bool launchers = false)
      : fixture(HeadlessLauncher::minimalWindowUrl(), configuring(configured)) {
    if (launchers) {
      fixture.services().setThemeService(std::make_unique<ThemeService>(std::make_shared<ThemeDatabase>()));
      themes = fixture.services().themeService();
    }
    fixture.services().setAppService(std::make_unique<AppService>([this]() -> std::unique_ptr<AbstractAppDatabase> {
      auto made = std::make_unique<testsupport::FakeAppDatabase>();
      database = made.get();
      return made;
    }));
    if (!themes) {
      const fs::path folder = fs::path(fixture.profile().root().toStdString()) / "themes";
      writeThemeFiles(folder);
      ownThemes = std::make_unique<ThemeService>(std::make_shared<ThemeDatabase>(std::vector<fs::path>{folder}));
      themes = ownThemes.get();
    }
    service = themes;
    fixture.nav().pushView(new ListViewHost);
    host = new ThemeViewHost(themes);
    fixture.nav().pushView(host);
  }
  SectionListModel &model() const { return *host->listModel(); }
  fs::path settingsPath() const { return fixture.config().userConfigPath(); }

  // One line per row: "# <section>" for a header, "<title> | <subtitle>" for a theme.
  std::vector<std::string> rows() const {
    std::vector<std::string> lines;
    for (int row = 0; row < model().rowCount(); ++row) {
      const QModelIndex index = model().index(row);
      if (index.data(SectionListModel::IsSectionRole).toBool())
        lines.push_back("# " + index.data(SectionListModel::SectionNameRole).toString().toStdString());
      else
        lines.push_back((index.data(SectionListModel::TitleRole).toString() + u" | "_s +
                         index.data(SectionListModel::SubtitleRole).toString())
                            .toStdString());
    }
    return lines;
  }

  int rowOf(const QString &title) const {
    for (int row = 0; row < model().rowCount(); ++row)
      if (model().index(row).data(SectionListModel::TitleRole).toString() == title)
        return row;
    ADD_FAILURE() << "no row " << title.toStdString();
    return -1;
  }

  QString currentThemeId() const { return service->theme()->id(); }
  QString configuredThemeId() const {
    return QString::fromStdString(fixture.config().value().currentThemeName().name);
  }

  // Outlives the launcher, whose teardown may still reach the view.
  std::unique_ptr<ThemeService> ownThemes;
  HeadlessLauncher fixture;
  ThemeService *service = nullptr;
  testsupport::FakeAppDatabase *database = nullptr;
  ThemeViewHost *host = nullptr;
};

const std::string kInkwell = "Orvanta Inkwell | Cool ink grounds, warm sand accents";
const std::string kSandstone = "Orvanta Sandstone | Warm cream grounds, deepened sand accents";
const std::string kDusk = "Dusk | Soft light on dark grounds";
const std::string kLilac = "Lilac Nights | Violet hues";
const std::string kPaper = "Paper Light | Default theme description";
const std::string kStone = "Stone Light | Default theme description";

TEST(ThemeViewHost, SplitsTheConfiguredThemeFromTheRestAndFiltersBoth) {
  struct Case {
    const char *name;
    QString configured;
    QString search;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"empty search: the rest in database order", u"paper"_s, {},
       {"# Current Theme", kPaper, "# Available Themes", kInkwell, kSandstone, kDusk, kLilac, kStone}},
      {"a built-in configured", u"orvanta-dark"_s, {},
       {"# Current Theme", kInkwell, "# Available Themes", kSandstone, kDusk, kLilac, kPaper, kStone}},
      {"configured name unknown", u"gone"_s, {},
       {"# Available Themes", kInkwell, kSandstone, kDusk, kLilac, kPaper, kStone}},
      // Names weigh more than descriptions; the tie keeps database order; the scattered letters
      // and the built-ins stay below the coverage.
      {"search over both sections", u"orvanta-dark"_s, u"light"_s,
       {"# Available Themes", kPaper, kStone, kDusk}},
      {"search that keeps the configured theme", u"stone"_s, u"light"_s,
       {"# Current Theme", kStone, "# Available Themes", kPaper, kDusk}},
      {"search matching nothing", u"paper"_s, u"zzz"_s, {}},
      {"blanks match nothing", u"paper"_s, u"  "_s, {}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ThemeBench bench(test.configured);
    EXPECT_EQ(bench.fixture.nav().currentViewState()->searchPlaceholderText, u"Search for a theme..."_s);
    if (!test.search.isEmpty())
      bench.fixture.nav().setSearchText(test.search);
    EXPECT_THAT(bench.rows(), ElementsAreArray(test.rows));
  }
}

TEST(ThemeViewHost, RowsShowTheirOwnThemesPaletteAndIcon) {
  ThemeBench bench(u"orvanta-dark"_s);
  const auto dusk = bench.service->findTheme(u"dusk"_s);
  const auto stone = bench.service->findTheme(u"stone"_s);
  ASSERT_TRUE(dusk && stone);
  ASSERT_EQ(bench.currentThemeId(), u"orvanta-dark"_s);
  const std::shared_ptr<const ThemeFile> current = bench.service->theme();

  const QHash<int, QByteArray> names = bench.model().roleNames();
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(names.value(100 + i), "paletteColor" + QByteArray::number(i));

  const auto palette = [&](int row) {
    std::vector<QColor> colours;
    for (int role = 100; role <= 107; ++role)
      colours.push_back(bench.model().index(row).data(role).value<QColor>());
    return colours;
  };
  // Dusk's own red, cyan and foreground; the rest comes from its parent, orvanta-dark, or from the
  // rules, resolved in Dusk: its muted text derives from its own foreground.
  const std::vector<QColor> duskPalette = palette(bench.rowOf(u"Dusk"_s));
  EXPECT_EQ(duskPalette[0], QColor(u"#ff0000"_s));
  EXPECT_EQ(duskPalette[2], QColor(u"#00ffff"_s));
  EXPECT_EQ(duskPalette[6], QColor(u"#fafafa"_s));
  EXPECT_EQ(duskPalette[7], dusk->color(ThemeColorRole::TextMuted));
  EXPECT_NE(duskPalette[7], current->color(ThemeColorRole::TextMuted));
  // Stone inherits nothing named: the light built-in gives its base, unlike the current theme.
  const std::vector<QColor> stonePalette = palette(bench.rowOf(u"Stone Light"_s));
  EXPECT_EQ(stonePalette[6], makeLightTheme().color(ThemeColorRole::CoreForeground));
  EXPECT_NE(stonePalette[6], current->color(ThemeColorRole::CoreForeground));
  for (const QColor &colour : stonePalette)
    EXPECT_TRUE(colour.isValid());

  // Headers carry the transparent default; other roles of a theme row carry nothing.
  const QModelIndex header = bench.model().index(0);
  ASSERT_TRUE(header.data(SectionListModel::IsSectionRole).toBool());
  for (int role = 100; role <= 107; ++role)
    EXPECT_EQ(header.data(role).value<QColor>(), QColor(Qt::transparent));
  EXPECT_FALSE(bench.model().index(bench.rowOf(u"Dusk"_s)).data(108).isValid());

  const QString builtinIcon = ImageURL::builtin(BuiltinIcon::Orvanta).toString();
  EXPECT_EQ(bench.model().index(bench.rowOf(u"Dusk"_s)).data(SectionListModel::IconSourceRole).toString(),
            builtinIcon);
}

TEST(ThemeViewHost, ThemeWithAnIconShowsItOverTheBuiltInLogo) {
  testsupport::TempProfile profile;
  const fs::path folder = fs::path(profile.root().toStdString()) / "themes";
  testsupport::writeFile(folder / "sky.toml",
                         "[meta]\nname = 'Sky'\ndescription = 'Clear'\nicon = 'sky.png'\nvariant = 'light'\n");
  ThemeService themes(std::make_shared<ThemeDatabase>(std::vector<fs::path>{folder}));
  ThemeSection section;
  section.setThemes(u"Themes"_s, {themes.findTheme(u"sky"_s)});
  ImageURL expected = ImageURL::local(folder / "sky.png");
  expected.setFallback(ImageURL::builtin(BuiltinIcon::Orvanta));
  ASSERT_EQ(section.count(), 1);
  EXPECT_EQ(section.itemIcon(0)->toString(), expected.toString());
}

// "<title> [<shortcut>, ...]" for each action of each section.
std::vector<std::string> describePanel(ActionPanelState &panel) {
  panel.prepare();
  std::vector<std::string> lines{"title " + panel.title.toStdString()};
  for (const auto &section : panel.sections()) {
    lines.push_back("section");
    for (const auto &action : section->actions()) {
      std::string line = action->title().toStdString() + " [";
      for (qsizetype i = 0; i < action->shortcuts.size(); ++i)
        line += (i ? ", " : "") + action->shortcuts[i].toString().toStdString();
      lines.push_back(line + "]");
    }
  }
  return lines;
}

TEST(ThemeViewHost, PanelSetsTheThemeAndOpensItsFileInTheTextEditor) {
  const std::string open = Keyboard::Shortcut::fromKeybind(Keybind::OpenAction).toString().toStdString();
  const std::string copyName = Keyboard::Shortcut::fromKeybind(Keybind::CopyNameAction).toString().toStdString();
  const std::string copyId = "Copy ID [" + copyName + "]";
  // Without the editor's action the first section holds one action; Shift+Return copies the id.
  const std::string copyIdSecond = "Copy ID [shift+RETURN, " + copyName + "]";
  const std::string copyPath =
      "Copy path [" + Keyboard::Shortcut::fromKeybind(Keybind::CopyPathAction).toString().toStdString() + "]";
  struct Case {
    const char *name;
    QString title;
    bool editorKnown;
    std::vector<std::string> panel;
  };
  const std::vector<Case> cases = {
      {"built-in theme", u"Orvanta Sandstone"_s, true,
       {"title Orvanta Sandstone", "section", "Set theme [RETURN]", "section", copyIdSecond}},
      {"theme file, text editor known", u"Stone Light"_s, true,
       {"title Stone Light", "section", "Set theme [RETURN]", "Open theme file [shift+RETURN, " + open + "]", "section",
        copyId, copyPath}},
      {"theme file, no text editor", u"Stone Light"_s, false,
       {"title Stone Light", "section", "Set theme [RETURN]", "section", copyIdSecond, copyPath}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ThemeBench bench(u"orvanta-dark"_s);
    if (test.editorKnown)
      bench.database->editor = testsupport::app(u"win32:editor"_s, u"Editor"_s);
    int section = -1;
    int item = -1;
    ASSERT_TRUE(bench.model().itemAtRow(bench.rowOf(test.title), section, item));
    std::unique_ptr<ActionPanelState> panel = bench.model().sources()[std::size_t(section)]->actionPanel(item);
    ASSERT_TRUE(panel);
    EXPECT_THAT(describePanel(*panel), ElementsAreArray(test.panel));
    const auto *setTheme = dynamic_cast<const SetThemeAction *>(panel->sections()[0]->actions()[0].get());
    ASSERT_NE(setTheme, nullptr);
    EXPECT_EQ(setTheme->themeId(), bench.service->findTheme(setTheme->themeId())->id());
    EXPECT_EQ(bench.service->findTheme(setTheme->themeId())->name(), test.title);
    const auto &copies = panel->sections()[1]->actions();
    const auto *copyIdAction = dynamic_cast<const CopyToClipboardAction *>(copies[0].get());
    ASSERT_NE(copyIdAction, nullptr);
    EXPECT_EQ(copyIdAction->content(), ClipboardContent(ClipboardText{setTheme->themeId()}));
    if (copies.size() == 2) {
      const fs::path file = fs::path(bench.fixture.profile().root().toStdString()) / "themes" / "stone.toml";
      const auto *copyPathAction = dynamic_cast<const CopyToClipboardAction *>(copies[1].get());
      ASSERT_NE(copyPathAction, nullptr);
      EXPECT_EQ(copyPathAction->content(), ClipboardContent(ClipboardText{QString::fromStdU16String(file.u16string())}));
    }
    if (panel->sections()[0]->actions().size() == 2) {
      const auto *openFile = dynamic_cast<const OpenAppAction *>(panel->sections()[0]->actions()[1].get());
      ASSERT_NE(openFile, nullptr);
      EXPECT_EQ(openFile->application()->id(), u"win32:editor"_s);
      const fs::path file = fs::path(bench.fixture.profile().root().toStdString()) / "themes" / "stone.toml";
      EXPECT_THAT(openFile->arguments(), ElementsAre(QString::fromStdU16String(file.u16string())));
    }
  }
}

// Shift+Return as the person presses it in the theme view: on a built-in theme it copies the id.
TEST(ThemeViewHost, ShiftReturnCopiesTheIdOfABuiltInTheme) {
  ThemeBench bench(u"orvanta-dark"_s);
  testsupport::LoopbackClipboardServer *clipboard = nullptr;
  bench.fixture.services().setClipboard(std::make_unique<ClipboardService>(
      ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
      testsupport::loopbackClipboardFactory(clipboard)));
  bench.model().setSelectedIndex(bench.rowOf(u"Orvanta Sandstone"_s));
  ASSERT_TRUE(bench.fixture.pressKey(Qt::Key_Return, Qt::ShiftModifier));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !clipboard->written.empty(); }));
  EXPECT_EQ(clipboard->written[0].text, kLightThemeId);
  EXPECT_NE(bench.configuredThemeId(), kLightThemeId) << "Shift+Return is not Return";
}

TEST(ThemeViewHost, SelectingPreviewsAndLeavingRestoresTheConfiguredTheme) {
  struct Case {
    const char *name;
    QString configured;
    QString restored;
  };
  // The view opens on orvanta-dark, the theme service's first theme.
  const std::vector<Case> cases = {
      {"configured theme known", u"paper"_s, u"paper"_s},
      {"configured theme unknown: the theme shown on entry", u"gone"_s, u"orvanta-dark"_s},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ThemeBench bench(test.configured);
    const std::string settings = testsupport::readFile(bench.settingsPath());
    SectionListModel &model = bench.model();

    std::vector<QString> previewed;
    for (const QString &title : {u"Dusk"_s, u"Orvanta Sandstone"_s, u"Stone Light"_s}) {
      model.setSelectedIndex(bench.rowOf(title));
      previewed.push_back(bench.currentThemeId());
    }
    EXPECT_THAT(previewed, ElementsAre(u"dusk"_s, u"orvanta-light"_s, u"stone"_s));
    EXPECT_EQ(bench.configuredThemeId(), test.configured);

    bench.fixture.launcher().leaving()->escape();
    EXPECT_EQ(bench.fixture.nav().viewCount(), 1u);
    EXPECT_EQ(bench.currentThemeId(), test.restored);
    EXPECT_EQ(testsupport::readFile(bench.settingsPath()), settings);
  }
}

TEST(ThemeViewHost, OnlyAChangeOfTheConfiguredThemeRebuildsTheList) {
  ThemeBench bench(u"paper"_s);
  QSignalSpy resets(&bench.model(), &QAbstractItemModel::modelReset);
  ASSERT_TRUE(bench.fixture.writeUserConfig(R"({"theme": {"light": {"name": "paper"}, "dark": {"name": "paper"}},
                                                "pop_to_root_on_close": true})"));
  EXPECT_EQ(resets.count(), 0);
  ASSERT_TRUE(bench.fixture.writeUserConfig(configuring(u"dusk"_s)));
  EXPECT_GT(resets.count(), 0);
  EXPECT_EQ(bench.rows().at(1), kDusk);
}

// The launcher's own theme service, which "Set theme" stores through, and the QML "Theme" that
// follows it; the built-in themes only.
TEST(ThemeViewHost, PreviewRecoloursTheLauncherAndReturnStoresTheTheme) {
  ThemeBench bench(u"orvanta-dark"_s, nullptr, true);
  ThemeService &themes = *bench.fixture.services().themeService();
  themes.setTheme(kDarkThemeId);
  QQmlComponent component(&bench.fixture.engine());
  component.setData("import QtQuick\nimport Orvanta\nQtObject { property color background: Theme.background }",
                    QUrl(u"theme-probe.qml"_s));
  std::unique_ptr<QObject> probe(component.create());
  ASSERT_TRUE(probe) << component.errorString().toStdString();
  const QColor dark = probe->property("background").value<QColor>();
  EXPECT_EQ(dark, makeDarkTheme().color(ThemeColorRole::CoreBackground));

  bench.model().setSelectedIndex(bench.rowOf(u"Orvanta Sandstone"_s));
  EXPECT_EQ(probe->property("background").value<QColor>(), makeLightTheme().color(ThemeColorRole::CoreBackground));

  // The window runs the action on the next turn of the event loop.
  ASSERT_TRUE(bench.fixture.pressKey(Qt::Key_Return));
  ToastService &toasts = *bench.fixture.services().toastService();
  ASSERT_TRUE(testsupport::waitUntil([&] { return toasts.current() != nullptr; }));
  const Toast *toast = toasts.current();
  EXPECT_EQ(toast->title(), u"Theme successfully updated"_s);
  EXPECT_EQ(toast->style(), ToastStyle::success);
  // The file opens with a comment; the JSON starts at the first brace.
  const std::string written = testsupport::readFile(bench.settingsPath());
  const QJsonObject theme = QJsonDocument::fromJson(QByteArray::fromStdString(written.substr(written.find('{'))))
                                .object()
                                .value("theme")
                                .toObject();
  const QString scheme = config::currentColorScheme() == Qt::ColorScheme::Light ? u"light"_s : u"dark"_s;
  EXPECT_EQ(theme.value(scheme).toObject().value("name").toString(), kLightThemeId) << written;
  EXPECT_EQ(bench.configuredThemeId(), kLightThemeId);
  EXPECT_THAT(bench.rows(), ElementsAre("# Current Theme", kSandstone, "# Available Themes", kInkwell));

  // Leaving the view keeps the theme that is now configured.
  bench.fixture.launcher().leaving()->escape();
  EXPECT_EQ(themes.theme()->id(), kLightThemeId);
}

} // namespace
