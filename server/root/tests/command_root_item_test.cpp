// Commands as root items: what the extension provider answers for its extension, what a command
// item answers for its command (the run-time subtitle among it), the main and fallback panels with
// their shortcuts, and what "Open command" launches from each, through a real navigation
// controller and root item manager.
#include "server/root/command_root_item.h"

#include "server/commands/builtin_command.h"
#include "server/commands/command_context.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

namespace {

using Journal = std::vector<std::string>;

class SearchView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl("qrc:/qt/qml/Orvanta/TestView.qml"); }
  QVariantMap qmlProperties() const override { return {}; }
};

// Writes "load <id>" with its fallback text and argument values; a view command pushes a view.
class ItemJournalContext : public CommandContext {
public:
  // Holds a reference to the fixture's journal, so the journal must outlive any loaded command.
  ItemJournalContext(std::shared_ptr<AbstractCmd> command, Journal &journal, bool pushesView)
      : CommandContext(std::move(command)), m_journal(journal), m_pushesView(pushesView) {}
  void load(const LaunchProps &props) override {
    std::string text = "load " + this->command()->commandId().toStdString();
    // The fallback text comes before the arguments, and an absent one adds nothing: a plain launch
    // writes "load search", one with fallback text "foo" writes "load search fallback=foo". The
    // tests compare these strings exactly, so the order and the spaces matter.
    if (props.fallbackText)
      text += " fallback=" + props.fallbackText->toStdString();
    for (const auto &[key, value] : props.arguments)
      text += " " + key.toStdString() + "=" + value.toStdString();
    m_journal.push_back(text);
    // The launch is already in the journal when the view goes up. The navigation pointer comes
    // from the application context, which is why the fixture sets it before its first launch.
    if (m_pushesView)
      context()->navigation->pushView(new SearchView);
  }

private:
  Journal &m_journal;
  bool m_pushesView;
};

// Answers from public fields that are read on every call, so a test can change a command after its
// root item exists and see whether the item asks again or kept an old answer.
class TestCommand : public BuiltinCommand {
public:
  TestCommand(QString id, CommandMode mode, Journal &journal) : m_id(std::move(id)), m_mode(mode), m_journal(journal) {
    // The same id and display name that TestExtension answers. Keep them in step: the tests look
    // items up under "tools" and expect "Tools" as the subtitle.
    stampRepository(u"tools"_s, u"Tools"_s);
  }
  QString id() const override { return m_id; }
  // Differs from the id on purpose: "SEARCH" against "search" shows that an item's display name
  // comes from name() and not from id().
  QString name() const override { return m_id.toUpper(); }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Hammer); }
  CommandMode mode() const override { return m_mode; }
  QString description() const override { return m_id + u" described"_s; }
  QStringList keywords() const override { return {m_id + u"-word"_s}; }
  bool supportsFallback() const override { return fallback; }
  bool isDefaultDisabled() const override { return defaultDisabled; }
  bool isInternal() const override { return internal; }
  bool isExtension() const override { return installed; }
  QString subtitleOverride() const override { return subtitleSet; }
  std::vector<CommandArgument> arguments() const override { return args; }
  // Records how many values arrived, not which ones: an empty set gives "values 0".
  void preferenceValuesChanged(const PreferenceValues &values) override {
    m_journal.push_back("values " + std::to_string(values.size()));
  }
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override {
    // The mode decides whether a load pushes a view: "search" (View) makes the stack grow, "lock"
    // (NoView) leaves it as it is.
    return std::make_unique<ItemJournalContext>(self, m_journal, m_mode == CommandMode::View);
  }

  bool fallback = false;
  bool defaultDisabled = false;
  bool internal = false;
  bool installed = false; // as a command of an installed extension
  QString subtitleSet;
  std::vector<CommandArgument> args;

private:
  QString m_id;
  CommandMode m_mode;
  Journal &m_journal;
};

// Repository whose commands and preferences are plain fields. They have to be filled before the
// provider is registered, because registration already hands over the preference values.
class TestExtension : public AbstractCommandRepository {
public:
  QString id() const override { return u"tools"_s; }
  QString displayName() const override { return u"Tools"_s; }
  QString name() const override { return u"tools"_s; }
  QString description() const override { return u"Handy tools"_s; }
  QString author() const override { return builtinAuthor(); }
  std::vector<std::shared_ptr<AbstractCmd>> commands() const override { return list; }
  // Deliberately not the same as id(), so that the provider test can tell which of the two ends up
  // in preferenceId() and toolNamespace().
  QString preferenceId() const override { return u"tools-preferences"_s; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Cog); }
  std::vector<Preference> preferences() const override { return declared; }
  std::vector<SettingsPage> settingsPages() const override {
    return {{u"page"_s, u"Page"_s, u"A page"_s, u"Page.qml"_s}};
  }
  void preferenceValuesLoaded(const PreferenceValues &values) override {
    hooks.push_back("loaded " + std::to_string(values.size()));
  }
  void applyPreferenceValues(const PreferenceValues &values) override {
    hooks.push_back("applied " + std::to_string(values.size()));
  }

  std::vector<std::shared_ptr<AbstractCmd>> list;
  std::vector<Preference> declared;
  // Kept apart from the fixture's journal: the hooks fire while the fixture is being built, and
  // the journal is cleared at the end of that.
  Journal hooks;
};

Preference textPreference(QString name, QString defaultValue) {
  Preference preference;
  preference.name = std::move(name);
  preference.title = u"Title"_s;
  preference.data = Preference::TextData{};
  preference.setDefaultValue(defaultValue);
  return preference;
}

// Sets the name and leaves the other fields at their defaults.
CommandArgument argument(QString name) {
  CommandArgument arg;
  arg.name = std::move(name);
  return arg;
}

// Plain copy of what the tests compare, so expectations need no action pointers.
struct ActionRow {
  std::string title;
  QList<Keyboard::Shortcut> shortcuts;
};
using Sections = std::vector<std::vector<ActionRow>>;

// The non-empty sections with their actions' titles and shortcuts.
Sections rows(const ActionPanelState &panel) {
  // Positions here can differ from those in panel.sections(), because empty sections are dropped.
  // With an empty section first and a filled one second, the filled one is index 0 here but index
  // 1 in the panel, which is the index run() needs.
  Sections sections;
  for (const auto &section : panel.sections()) {
    if (section->actions().empty())
      continue;
    // Inside the loop this name hides the function's own. The reference is used just until the
    // next section is appended, which may move the vector's elements.
    auto &rows = sections.emplace_back();
    for (const auto &action : section->actions())
      rows.push_back({action->title().toStdString(), action->shortcuts});
  }
  return sections;
}

std::vector<std::string> titles(const std::vector<ActionRow> &rows) {
  std::vector<std::string> result;
  for (const ActionRow &row : rows)
    result.push_back(row.title);
  return result;
}

const Keyboard::Shortcut kReturn(Qt::Key_Return, {});
const Keyboard::Shortcut kShiftReturn(Qt::Key_Return, Qt::ShiftModifier);
const Keyboard::Shortcut kCtrlReturn(Qt::Key_Return, Qt::ControlModifier);

// Wires real services around two commands, "search" with a view and fallback support and "lock"
// without either. The order is services, then commands and provider, then the controller with a
// root view, so a test starts with one view on the stack, a visible window and an empty journal.
class CommandRootItemTest : public testing::Test {
protected:
  CommandRootItemTest() {
    fs::create_directories(core::dataDir());
    registry.setConfig(std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json"));
    registry.setToastService(std::make_unique<ToastService>());
    // Needs the config manager to be in the registry already, since it is dereferenced here.
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));

    search = std::make_shared<TestCommand>(u"search"_s, CommandMode::View, journal);
    search->fallback = true;
    lock = std::make_shared<TestCommand>(u"lock"_s, CommandMode::NoView, journal);
    // Filled before the provider is added, as the manager asks the extension for its commands
    // through it.
    extension->list = {search, lock};
    extension->declared = {textPreference(u"greeting"_s, u"hello"_s)};
    auto made = std::make_unique<ExtensionRootProvider>(extension);
    // Taken before the move, after which the unique_ptr is null. From then on the manager owns the
    // provider and this pointer merely observes it.
    provider = made.get();
    manager().addProvider(std::move(made));
    manager().reloadProviders();

    context.services = &registry;
    nav = std::make_unique<NavigationController>(&context);
    // The controller is built from the context and the context points back at it, so this link can
    // be made only once the controller exists. It must be there before the first launch, whose
    // context pushes a view through it.
    context.navigation = nav.get();
    // A view at the bottom of the stack, as the root search is.
    nav->launchCommandWithCurrentArguments(std::make_shared<TestCommand>(u"root"_s, CommandMode::View, journal));
    nav->showWindow();
    // Launching the root command wrote "load root"; without this, every exact journal comparison
    // would have to start with it.
    journal.clear();
  }
  // The controller goes first, while the context, commands and journal it works with are still
  // alive. No event loop runs afterwards, so objects queued with deleteLater() are deleted here by
  // hand.
  ~CommandRootItemTest() override {
    nav.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  RootItemManager &manager() { return *registry.rootItemManager(); }
  // Callers use the result unchecked, so pass the id of a registered command.
  std::shared_ptr<RootItem> item(const std::string &id) { return manager().findItemById({"tools", id}); }
  // The prepared panel of an item, as the action panel shows it.
  std::unique_ptr<ActionPanelState> mainPanel(const std::string &id) {
    auto panel = item(id)->actionPanel(&context);
    panel->prepare();
    return panel;
  }
  std::unique_ptr<ActionPanelState> fallbackPanel(const std::string &id) {
    auto panel = item(id)->fallbackActionPanel();
    panel->prepare();
    return panel;
  }
  // Indexes count the panel's own sections, empty ones included, unlike those of rows(). A panel
  // made in the call itself, as in run(*mainPanel("search"), ...), lives until the end of that
  // statement and so outlasts the execution.
  static void run(ActionPanelState &panel, std::size_t section, std::size_t index, ApplicationContext *context) {
    panel.sections().at(section)->actions().at(index)->execute(context);
  }

  // Declared first and therefore destroyed last, after the registry whose config manager uses a
  // settings file under its root.
  testsupport::TempProfile profile;
  ServiceRegistry registry;
  Journal journal;
  std::shared_ptr<TestExtension> extension = std::make_shared<TestExtension>();
  std::shared_ptr<TestCommand> search, lock;
  ExtensionRootProvider *provider = nullptr;
  ApplicationContext context;
  std::unique_ptr<NavigationController> nav;
};

TEST_F(CommandRootItemTest, TheProviderAnswersForItsExtension) {
  EXPECT_EQ(provider->uniqueId(), u"tools"_s);
  EXPECT_EQ(provider->displayName(), u"Tools"_s);
  EXPECT_EQ(provider->description(), u"Handy tools"_s);
  EXPECT_EQ(provider->icon().name(), u"cog"_s);
  EXPECT_FALSE(provider->isGroup());
  EXPECT_FALSE(provider->isTransient());
  EXPECT_EQ(provider->toolNamespace(), u"tools-preferences"_s);
  EXPECT_EQ(provider->preferenceId(), u"tools-preferences"_s);
  ASSERT_EQ(provider->preferences().size(), 1u);
  EXPECT_EQ(provider->preferences()[0].name, u"greeting"_s);
  ASSERT_EQ(provider->settingsPages().size(), 1u);
  EXPECT_EQ(provider->settingsPages()[0].id, u"page"_s);
  // Compares shared pointers: the very same command objects in the same order, not equal copies.
  EXPECT_EQ(provider->commands(), extension->list);
  // Registration hands the values to the extension's two hooks, once each.
  EXPECT_EQ(extension->hooks, (Journal{"applied 1", "loaded 1"}));

  // One new item per command, in order, each sharing its command.
  const auto items = provider->loadItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->uniqueId(), (EntrypointId{"tools", "search"}));
  EXPECT_EQ(items[1]->uniqueId(), (EntrypointId{"tools", "lock"}));
  EXPECT_EQ(items[0]->command(), search);
  // The first batch is still held by the local vector, so a new item cannot reuse an old address
  // and the inequality really proves a fresh object.
  EXPECT_NE(provider->loadItems()[0], items[0]);
  EXPECT_EQ(manager().findItemById({"tools", "lock"})->command(), lock);
}

TEST_F(CommandRootItemTest, AnItemAnswersForItsCommand) {
  const auto searchItem = item("search");
  const auto lockItem = item("lock");
  EXPECT_TRUE(searchItem->opensView());
  EXPECT_FALSE(lockItem->opensView());
  EXPECT_EQ(searchItem->displayName(), u"SEARCH"_s);
  EXPECT_EQ(searchItem->iconUrl().name(), u"hammer"_s);
  EXPECT_TRUE(searchItem->isSuitableForFallback());
  EXPECT_FALSE(lockItem->isSuitableForFallback());
  EXPECT_EQ(searchItem->typeDisplayName(), u"Command"_s);
  EXPECT_EQ(searchItem->keywords(), QStringList{u"search-word"_s});
  EXPECT_EQ(searchItem->description(), u"search described"_s);
  EXPECT_FALSE(searchItem->alternateName());
  EXPECT_TRUE(searchItem->detailMetadata().empty());
  EXPECT_FALSE(searchItem->isActive());
  // Set after the item was fetched: the item has to pass the question on to its command instead of
  // remembering an earlier answer.
  lock->defaultDisabled = true;
  EXPECT_TRUE(lockItem->isDefaultDisabled());
  lock->args = {argument(u"who"_s)};
  ASSERT_EQ(lockItem->arguments().size(), 1u);

  const auto accessories = searchItem->accessories();
  ASSERT_EQ(accessories.size(), 1u);
  EXPECT_EQ(accessories[0].text, u"Command"_s);
  // Stops the test before an empty optional is dereferenced. The std::get below also throws if the
  // colour is held as something other than a theme role.
  ASSERT_TRUE(accessories[0].color);
  EXPECT_EQ(std::get<ThemeColorRole>(*accessories[0].color), ThemeColorRole::TextMuted);
  EXPECT_FALSE(accessories[0].isTag);
  EXPECT_FALSE(accessories[0].icon);
  EXPECT_TRUE(accessories[0].tooltip.isEmpty());
  search->internal = true;
  EXPECT_EQ(searchItem->accessories()[0].text, u"Internal Command"_s);

  searchItem->setPreferenceValues({});
  // The fixture emptied the journal and nothing was launched here, so this single entry shows that
  // the item forwarded the empty set once.
  EXPECT_EQ(journal, Journal{"values 0"});
}

TEST_F(CommandRootItemTest, SubtitleIsTheRunTimeOneElseTheExtensionsName) {
  const auto searchItem = item("search");
  EXPECT_EQ(searchItem->subtitle(), u"Tools"_s);
  // A built-in command has no run-time subtitle, whatever it answers.
  search->subtitleSet = u"ignored"_s;
  EXPECT_EQ(searchItem->subtitle(), u"Tools"_s);

  // The text set above is still there; just the flag changes, and with it the subtitle goes from
  // "Tools" to "ignored".
  search->installed = true;
  EXPECT_EQ(searchItem->subtitle(), u"ignored"_s);
  search->subtitleSet = u"3 new"_s;
  EXPECT_EQ(searchItem->subtitle(), u"3 new"_s);
  // An empty run-time subtitle counts as none, even for an installed command, so the extension's
  // name returns.
  search->subtitleSet.clear();
  EXPECT_EQ(searchItem->subtitle(), u"Tools"_s);
}

TEST_F(CommandRootItemTest, ABuiltinCommandsPanelIsOpenCommandThenTheSharedActions) {
  const auto panel = mainPanel("lock");
  const Sections sections = rows(*panel);
  // Counts non-empty sections, as rows() leaves out the others.
  ASSERT_EQ(sections.size(), 2u);
  ASSERT_EQ(sections[0].size(), 1u);
  EXPECT_EQ(sections[0][0].title, "Open command");
  EXPECT_EQ(sections[0][0].shortcuts, QList{kReturn});
  EXPECT_EQ(panel->primaryAction()->title(), u"Open command"_s);
  EXPECT_EQ(panel->primaryAction()->icon()->name(), u"hammer"_s);
  // Compares the whole list, so adding, renaming or moving a shared action changes this
  // expectation.
  EXPECT_EQ(titles(sections[1]), (std::vector<std::string>{"Copy Deeplink", "Reset ranking", "Add to favorites",
                                                              "Set alias", "Open Preferences", "Copy ID", "Disable item"}));
  EXPECT_TRUE(panel->title.isEmpty());
}

TEST_F(CommandRootItemTest, TheFallbackPanelOffersTheManagerOnShiftReturn) {
  const auto panel = fallbackPanel("search");
  const Sections sections = rows(*panel);
  ASSERT_EQ(sections.size(), 1u);
  ASSERT_EQ(sections[0].size(), 2u);
  EXPECT_EQ(sections[0][0].title, "Open command");
  EXPECT_EQ(sections[0][0].shortcuts, QList{kReturn});
  EXPECT_EQ(sections[0][1].title, "Manage Fallback Actions");
  // The order of the shortcuts counts in the comparison. The extra parentheses keep the macro from
  // splitting its argument at the comma inside the braces.
  EXPECT_EQ((sections[0][1].shortcuts), (QList{kShiftReturn, kCtrlReturn}));
  EXPECT_EQ(panel->sections()[0]->actions()[1]->icon()->name(), u"arrow-counter-clockwise"_s);
}

TEST_F(CommandRootItemTest, OpenCommandLaunchesWithTheCompleterValuesOrTheSearchText) {
  search->args = {argument(u"q"_s)};
  // The completer is created from the command's arguments before it gets values, so that the field
  // "q" exists when "typed" is set for it.
  nav->createCompletion(search->args, search->iconUrl());
  nav->setCompletionValues({{u"q"_s, u"typed"_s}});

  // The main "Open command", and the fallback one on an empty bar, take the completer's values.
  run(*mainPanel("search"), 0, 0, &context);
  EXPECT_EQ(journal, Journal{"load search q=typed"});
  nav->popToRoot(true);
  nav->createCompletion(search->args, search->iconUrl());
  nav->setCompletionValues({{u"q"_s, u"typed"_s}});
  // Drops the first launch's entry, which has the same text as the one expected next; otherwise
  // the journal would hold both.
  journal.clear();
  run(*fallbackPanel("search"), 0, 0, &context);
  EXPECT_EQ(journal, Journal{"load search q=typed"});
  nav->popToRoot(true);
  journal.clear();

  // With text in the bar the fallback launch takes it, and the view it opens shows it.
  nav->setSearchText(u"foo"_s);
  run(*fallbackPanel("search"), 0, 0, &context);
  EXPECT_EQ(journal, Journal{"load search fallback=foo"});
  // The root view plus the one the launch pushed.
  EXPECT_EQ(nav->viewCount(), 2u);
  EXPECT_EQ(nav->searchText(), u"foo"_s);

  // The main "Open command" ignores the bar.
  nav->popToRoot(false);
  // Leaves no completer to supply arguments, so the expected entry is the bare "load search". A
  // "fallback=foo" in it would mean that the main action had read the bar.
  nav->destroyCompletion();
  nav->setSearchText(u"foo"_s);
  journal.clear();
  run(*mainPanel("search"), 0, 0, &context);
  EXPECT_EQ(journal, Journal{"load search"});
}

} // namespace
