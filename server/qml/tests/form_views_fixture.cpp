/*
 * Opens the launcher's form and management views over real services with fakes behind them, so a
 * test can fill in a form and read back what was stored. world() builds the shared services on
 * first use. Openers that need applications then call ensureApps(), which puts the fake
 * application index back if another fixture replaced it and makes the snippet service anew on top
 * of it. The keywords and create-extension forms do without this and need only a root view.
 * Openers push a new host on the navigation stack and hand the current view to the test.
 */
#include "server/qml/tests/form_views_fixture.h"

#include "server/ai/ai_service.h"
#include "server/apps/app_service.h"
#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/command_context.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/views/dictation_style_form_view_host.h"
#include "server/dictation/views/dictation_views_qml.h"
#include "server/dictation/views/vocabulary_form_view_host.h"
#include "server/extensions/core/create_extension_view_host.h"
#include "server/extensions/views/missing_preference_view_host.h"
#include "server/images/builtin_icons.h"
#include "server/launcher/launcher_window.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/root/alias_form_view_host.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/snippets/shortcut_service.h"
#include "server/snippets/snippet_service.h"
#include "server/snippets/views/manage_shortcuts_view_host.h"
#include "server/snippets/views/manage_snippets_view_host.h"
#include "server/snippets/views/shortcut_form_view_host.h"
#include "server/snippets/views/snippet_form_view_host.h"
#include "server/snippets/views/snippet_qml.h"
#include "server/views/edit_keywords_view_host.h"
#include "server/views/navigation_controller.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/root/test_root_items.h"
#include "tests/support/snippets/fake_snippet_server.h"

#include <QPointer>
#include <QQuickWindow>

#include <filesystem>

void registerFormViewsQmlTypes() {
  registerSnippetQmlTypes();
  registerDictationViewsQmlTypes();
  registerCreateExtensionQmlType();
}

namespace {

// Together these two name the one root item whose alias is tested: world() registers it,
// openAliasForm() edits it and storedAlias() reads it back.
constexpr auto kAliasProvider = "form-views";
constexpr auto kAliasItem = "calendar";

// A command of the extension "Weather" that counts its launches.
class CountedCommand : public BuiltinCommand {
public:
  // The counter is shared with the fixture's World and with each context made from this command,
  // so a launch is counted no matter which of them lives longest.
  CountedCommand(std::vector<Preference> preferences, std::shared_ptr<int> launches)
      : m_preferences(std::move(preferences)), m_launches(std::move(launches)) {}
  QString id() const override { return QStringLiteral("forecast"); }
  QString name() const override { return QStringLiteral("Forecast"); }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::CloudRain); }
  CommandMode mode() const override { return CommandMode::NoView; }
  std::vector<Preference> preferences() const override { return m_preferences; }
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override {
    class Context : public CommandContext {
    public:
      Context(std::shared_ptr<AbstractCmd> command, std::shared_ptr<int> launches)
          : CommandContext(std::move(command)), m_launches(std::move(launches)) {}
      // Loading the context is what counts as a launch; the launch properties are ignored.
      void load(const LaunchProps &) override { ++*m_launches; }

    private:
      std::shared_ptr<int> m_launches;
    };
    return std::make_unique<Context>(self, m_launches);
  }

private:
  std::vector<Preference> m_preferences;
  std::shared_ptr<int> m_launches;
};

// The extension id varies while its command keeps the id "forecast", so the extension id is what
// tells the commands of two forms apart.
class WeatherExtension : public BuiltinCommandRepository {
public:
  WeatherExtension(QString id, std::shared_ptr<CountedCommand> command) : m_id(std::move(id)) {
    addCommand(std::move(command));
  }
  QString id() const override { return m_id; }
  QString displayName() const override { return QStringLiteral("Weather"); }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::CloudRain); }

private:
  QString m_id;
};

// Turns a row from QML with "name", "type" and, for a dropdown, "options" into a preference. The
// name also serves as the title: a row named "token" of type "password" gives the title "token",
// the description "About token" and a password field. An unknown or absent type becomes a text
// field.
Preference requiredPreference(const QVariantMap &row) {
  Preference preference;
  preference.name = row.value(QStringLiteral("name")).toString();
  preference.title = preference.name;
  preference.description = QStringLiteral("About ") + preference.name;
  // Required, and given no default here, so the preference has no value until the form supplies
  // one.
  preference.required = true;
  const QString type = row.value(QStringLiteral("type")).toString();
  if (type == u"password") {
    preference.data = Preference::PasswordData{};
  } else if (type == u"checkbox") {
    preference.data = Preference::CheckboxData{.label = QStringLiteral("Enable ") + preference.name};
  } else if (type == u"dropdown") {
    Preference::DropdownData dropdown;
    // Each option's text is both its title and its value, so a test can compare the stored value
    // with what it sees in the list.
    for (const QString &option : row.value(QStringLiteral("options")).toStringList())
      dropdown.options.push_back({.title = option, .value = option, .icon = std::nullopt});
    preference.data = dropdown;
  } else if (type == u"file" || type == u"files") {
    // "file" and "files" share this branch and differ only in `multiple`; "app" and "apps" below
    // work the same way.
    preference.data = Preference::FilePickerData{.multiple = type == u"files", .lockedPaths = {}};
  } else if (type == u"folder") {
    preference.data = Preference::DirectoryPickerData{.multiple = false, .lockedPaths = {}};
  } else if (type == u"app" || type == u"apps") {
    preference.data = Preference::AppPickerData{.multiple = type == u"apps"};
  } else if (type == u"custom") {
    preference.data = Preference::CustomData{.component = QStringLiteral("Page")};
  } else {
    preference.data = Preference::TextData{};
  }
  return preference;
}

// The id is the name in lower case: "Fast" gets the id "fast". Names that differ only in case
// would therefore share an id. The models carry the completion capability and no other.
std::vector<AI::Model> completionModels(const QStringList &names) {
  std::vector<AI::Model> models;
  for (const QString &name : names)
    models.push_back({.id = name.toLower().toStdString(), .name = name.toStdString(), .capabilities = AI::kCompletion});
  return models;
}

// Gives the launcher's filter the key events of another window, as if they were its window's.
} // namespace

struct FormViewsFixture::World {
  testsupport::FakeSnippetServer snippetServer;
  // Owned by the AI service once world() has added it; kept here to change its models later.
  testsupport::RecordingProvider *models = nullptr;
  // Never dereferenced, only compared with the registry's current service to tell whether that is
  // still the one ensureApps() made.
  const AppService *appService = nullptr;
  testsupport::FakeAppDatabase *apps = nullptr; // the service's
  // Made with the World and then shared, so it is reset in place and never replaced.
  std::shared_ptr<int> launches = std::make_shared<int>(0);
  int extensions = 0;
};

FormViewsFixture::FormViewsFixture(LauncherFixture &launcher, QObject *parent) : QObject(parent), m_launcher(launcher) {}

FormViewsFixture::~FormViewsFixture() {
  if (!m_world)
    return;
  // The snippet service asks the watcher, which goes with this fixture.
  m_launcher.launcher().nav().popToRoot(false);
  // The open forms are popped before the service they work with is taken away. Members are
  // destroyed after this body, so the fake server in m_world is still there while the snippet
  // service goes.
  m_launcher.launcher().services().setSnippetService(std::unique_ptr<SnippetService>());
}

// Returns the services the forms need, building them on the first call only. The order matters:
// the dictation service takes a reference to the AI service, and the root items must be loaded
// before a form looks one up.
FormViewsFixture::World &FormViewsFixture::world() {
  if (m_world)
    return *m_world;
  // Set before ensureApps() runs, since that reads and writes fields of m_world.
  m_world = std::make_unique<World>();
  ServiceRegistry &services = m_launcher.launcher().services();
  // The shortcut, dictation and snippet stores get paths below this folder, so it is made before
  // any of them. If it already exists, nothing happens.
  std::filesystem::create_directories(core::dataDir());
  ensureApps();
  // The launcher is shared, so a service that another fixture has already put in place is kept.
  // This holds for the AI, dictation and root item services below as well.
  if (!services.shortcutService())
    services.setShortcutService(std::make_unique<ShortcutService>(core::dataDir() / "shortcuts.json"));
  if (!services.ai())
    services.setAi(std::make_unique<AI::Service>(nullptr, AI::ProviderFactory{}));
  // Added whether or not the AI service was there before, because setStyleModels() works through
  // this very provider. The raw pointer is taken before the move hands ownership to the service.
  auto provider = std::make_unique<testsupport::RecordingProvider>("p", "test");
  m_world->models = provider.get();
  services.ai()->addProvider(std::move(provider));
  if (!services.dictation())
    services.setDictation(std::make_unique<DictationService>(core::dataDir() / "dictation", *services.ai(), nullptr,
                                                             services));
  if (!services.rootItemManager())
    services.setRootItemManager(std::make_unique<RootItemManager>(*services.config(), nullptr));
  auto aliased = std::make_unique<testsupport::TestRootProvider>(QString::fromLatin1(kAliasProvider));
  aliased->addItem(kAliasItem, QStringLiteral("Calendar"));
  services.rootItemManager()->addProvider(std::move(aliased));
  // Reloading after the provider is added brings its "Calendar" item into the manager, where the
  // alias form finds it by id.
  services.rootItemManager()->reloadProviders();
  m_launcher.ensureRoot();
  return *m_world;
}

// Needs m_world to exist. world() calls it only while building, so openers call it again: another
// fixture may have swapped the application service since. While the registry still holds the
// service made here, it returns at once and the snippet service is kept too.
void FormViewsFixture::ensureApps() {
  ServiceRegistry &services = m_launcher.launcher().services();
  if (services.appService() && services.appService() == m_world->appService)
    return;
  // Another fixture may have put the desktop's own application index in its place.
  services.setAppService(std::make_unique<AppService>([this]() -> std::unique_ptr<AbstractAppDatabase> {
    auto database = std::make_unique<testsupport::FakeAppDatabase>();
    // Filled in when the service runs this factory. The database belongs to the service, so the
    // pointer is good only as long as that service is.
    m_world->apps = database.get();
    auto code = std::make_shared<testsupport::TestApplication>(
        QStringLiteral("code"), QStringLiteral("Code Editor"), QStringList{},
        testsupport::TestApplicationTraits{.icon = ImageURL(BuiltinIcon::Hammer)});
    auto mail = std::make_shared<testsupport::TestApplication>(QStringLiteral("mail"), QStringLiteral("Mail"));
    auto browser = std::make_shared<testsupport::TestApplication>(QStringLiteral("browser"), QStringLiteral("Browser"));
    // The browser is left out of the application list: it is reachable as the default browser and
    // as the opener of the web address below, while the two custom addresses open Mail and Code
    // Editor.
    database->applications = {code, mail};
    database->browser = browser;
    database->defaultOpeners = {{QStringLiteral("myapp://mail"), mail},
                                {QStringLiteral("myapp://code"), code},
                                {QStringLiteral("https://docs.orvanta.app/snippets"), browser}};
    return database;
  }));
  // Read back from the registry, which owns the service by now. The next call compares against
  // this pointer.
  m_world->appService = services.appService();
  // The snippet service keeps the application service it was made with.
  services.setSnippetService(std::make_unique<SnippetService>(core::dataDir() / "snippets" / "snippets.json",
                                                              &m_world->snippetServer, nullptr, nullptr,
                                                              services.appService(), nullptr,
                                                              services.toastService()));
}

QStringList FormViewsFixture::appCalls() const {
  QStringList calls;
  // The comparison comes before `calls` is read: if another fixture replaced the service, its
  // database went with it and `apps` would point at nothing valid. The result is then an empty
  // list.
  if (m_world && m_world->apps && m_launcher.launcher().services().appService() == m_world->appService)
    for (const std::string &call : m_world->apps->calls)
      calls.append(QString::fromStdString(call));
  return calls;
}

void FormViewsFixture::routeKeys(QObject *window) {
  // Null, or an object that is not a QQuickWindow, is ignored.
  if (auto *target = qobject_cast<QQuickWindow *>(window))
    m_launcher.launcher().launcher().routeKeysOf(target);
}

QObject *FormViewsFixture::openSnippetForm(bool serverRunning) {
  // The server's state is set before the form is made, so the form finds it in place from its
  // construction on. world() comes first because the fake server lives in it.
  world().snippetServer.running = serverRunning;
  // Repeated after world(), which checks the applications only on its first call. It must precede
  // the host, which should meet the renewed snippet service.
  ensureApps();
  auto *host = new SnippetFormViewHost;
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QObject *FormViewsFixture::openShortcutForm() {
  world();
  ensureApps();
  auto *host = new ShortcutFormViewHost;
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QObject *FormViewsFixture::openManageSnippets(const QString &name, const QString &text) {
  world();
  ensureApps();
  snippet::SnippetPayload payload;
  payload.name = name.toStdString();
  payload.data = snippet::TextData{text.toStdString()};
  // The snippet is stored through the real service before the view is made, so the list has it to
  // show. If the service refuses it, the test gets null and no view is pushed.
  if (!m_launcher.launcher().services().snippetService()->addSnippet(payload, snippet::Origin::User))
    return nullptr;
  auto *host = new ManageSnippetsViewHost;
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QObject *FormViewsFixture::openManageShortcuts(const QString &name, const QString &url) {
  world();
  ensureApps();
  // As with snippets, the record comes before the view, and a refusal gives null with the stack
  // left as it was.
  if (!m_launcher.launcher().services().shortcutService()->createShortcut(name, ImageURL(BuiltinIcon::Link).toString(),
                                                                           url, QStringLiteral("default")))
    return nullptr;
  auto *host = new ManageShortcutsViewHost;
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QObject *FormViewsFixture::openSnippetEditForm(const QString &name, const QString &text) {
  world();
  ensureApps();
  snippet::SnippetPayload payload;
  payload.name = name.toStdString();
  payload.data = snippet::TextData{text.toStdString()};
  const auto added = m_launcher.launcher().services().snippetService()->addSnippet(payload, snippet::Origin::User);
  if (!added)
    return nullptr;
  // The edit form gets the record the service returned, not the payload, so it works on the
  // snippet as it was stored.
  auto *host = new SnippetFormViewHost(*added, SnippetFormViewHost::Edit);
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QObject *FormViewsFixture::openShortcutEditForm(const QString &name, const QString &url) {
  world();
  ensureApps();
  ShortcutService *service = m_launcher.launcher().services().shortcutService();
  if (!service->createShortcut(name, ImageURL(BuiltinIcon::Link).toString(), url, QStringLiteral("default")))
    return nullptr;
  // The result of createShortcut() is used only as a success check, so the new shortcut is taken
  // from the end of the list. This relies on new ones being appended.
  auto *host = new ShortcutFormViewHost(service->shortcuts().back(), ShortcutFormViewHost::Edit);
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QObject *FormViewsFixture::openStyleForm(const QStringList &models) {
  // The models are in place before the form is made. This call also builds the World on first use,
  // which is why world() is not called here directly.
  setStyleModels(models);
  ensureApps();
  auto *host = new DictationStyleFormViewHost;
  m_launcher.launcher().nav().pushView(host);
  return host;
}

// Going through world() makes sure the provider exists even when no form has been opened yet.
void FormViewsFixture::setStyleModels(const QStringList &models) { world().models->setModels(completionModels(models)); }

QObject *FormViewsFixture::openVocabularyForm(const QString &word, const QString &hint) {
  world();
  VocabularyFormViewHost *host = nullptr;
  // Without a word the form opens blank to add one; with a word it opens on an entry that is put
  // into the vocabulary first.
  if (word.isEmpty()) {
    host = new VocabularyFormViewHost;
  } else {
    DictationVocabulary &vocabulary = m_launcher.launcher().services().dictation()->vocabulary();
    // Removing the word first clears an entry left by an earlier test, so the one added next
    // carries the hint given now. An empty hint is stored as no hint at all, while the form
    // receives the empty text.
    vocabulary.remove(word.toStdString());
    vocabulary.add(word.toStdString(), hint.isEmpty() ? std::nullopt : std::optional(hint.toStdString()));
    host = new VocabularyFormViewHost(word, hint);
  }
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QStringList FormViewsFixture::vocabularyWords() const {
  QStringList words;
  // Reads whatever dictation service the registry holds and builds none, so without one the list
  // is empty.
  if (DictationService *dictation = m_launcher.launcher().services().dictation())
    for (const auto &entry : dictation->vocabulary().entries())
      words.append(QString::fromStdString(entry.word));
  return words;
}

QObject *FormViewsFixture::openAliasForm() {
  world();
  auto *host = new AliasFormViewHost(EntrypointId{kAliasProvider, kAliasItem});
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QString FormViewsFixture::storedAlias() const {
  const RootItemManager *manager = m_launcher.launcher().services().rootItemManager();
  if (!manager)
    return {};
  // "?" marks an item without an alias, which keeps it apart from the empty string returned when
  // there is no root item manager.
  return QString::fromStdString(manager->itemMetadata(EntrypointId{kAliasProvider, kAliasItem}).alias.value_or("?"));
}

QObject *FormViewsFixture::openKeywordsForm(const QString &keywords, const QString &info) {
  m_launcher.ensureRoot();
  // Kept in a member because the form reads and writes the keywords through the two functions
  // below long after this call has returned. Opening a second form overwrites the value for both.
  m_keywords = keywords;
  auto *host = new EditKeywordsViewHost([this] { return m_keywords; },
                                        [this](const QString &value) {
                                          m_keywords = value;
                                          // Every value is accepted, so saving from the form
                                          // succeeds.
                                          return true;
                                        },
                                        info);
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QObject *FormViewsFixture::openCreateExtension() {
  m_launcher.ensureRoot();
  auto *host = new CreateExtensionViewHost;
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QObject *FormViewsFixture::openMissingPreferences(const QVariantList &rows) {
  World &w = world();
  ensureApps();
  std::vector<Preference> declarations;
  for (const QVariant &row : rows)
    declarations.push_back(requiredPreference(row.toMap()));
  *w.launches = 0;
  // The count was set back to zero just before, so launches() starts afresh for this form. The
  // command takes the same declarations as the form below, which keeps the two in agreement.
  auto command = std::make_shared<CountedCommand>(declarations, w.launches);
  // Each form gets an extension of its own, so that no values stored by an earlier one count.
  const QString id = QStringLiteral("weather-%1").arg(++w.extensions);
  // The ids run "weather-1", "weather-2" and so on. The provider is added and reloaded before the
  // form is pushed, so the manager knows the command by the time the form deals with it.
  RootItemManager *manager = m_launcher.launcher().services().rootItemManager();
  manager->addProvider(std::make_unique<ExtensionRootProvider>(std::make_shared<WeatherExtension>(id, command)));
  manager->reloadProviders();
  NavigationController &nav = m_launcher.launcher().nav();
  nav.pushView(new MissingPreferenceViewHost(command, declarations, {}));
  // Title and icon are set after the push, so that they go to the new view and not to the one
  // beneath it.
  nav.setNavigationTitle(command->name());
  nav.setNavigationIcon(command->iconUrl());
  return nav.currentView();
}

// Zero as well before any form has built the World.
int FormViewsFixture::launches() const { return m_world ? *m_world->launches : 0; }

QString FormViewsFixture::toast() const {
  const ToastService *toasts = m_launcher.launcher().services().toastService();
  // With no toast service or no toast showing, the result is an empty string.
  const Toast *shown = toasts ? toasts->current() : nullptr;
  return shown ? shown->title() : QString();
}

void FormViewsFixture::clearToast() {
  // Clearing between two steps lets toast() tell a new message from one left over.
  if (ToastService *toasts = m_launcher.launcher().services().toastService())
    toasts->clear();
}
