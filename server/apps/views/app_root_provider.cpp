/*
 * Feeds the installed applications into the root search and builds the panel of actions for each.
 * Data runs from AppService through loadItems into items that hold a shared application pointer
 * and answer most questions by asking it. Control runs the other way too: a change of the index is
 * passed on as itemsChanged, and edited settings go through preferencesChanged to the database.
 * The panel builder treats each service as optional and leaves out just the actions that need an
 * absent one. Provider and items share one AppRuntime pointer, which may be null.
 */
#include "server/apps/views/app_root_provider.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/window_manager.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_action_generator.h"
#include "server/root/window_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"

namespace {

QString providerPathText(const std::filesystem::path &path) { return QString::fromStdString(path.string()); }

// AppPreferences is a plain struct without a tr of its own, so the translation context is named by
// hand.
QString translated(const char *text) { return QCoreApplication::translate("AppPreferences", text); }

// Own actions beyond the ninth get no number.
constexpr std::size_t kNumberedActions = 9;

} // namespace

// --- AppPreferences ---

PreferenceSchema<AppPreferences> AppPreferences::preferenceSchema() {
  return {
      {&AppPreferences::defaultAction, QStringLiteral("defaultAction"),
       {.title = translated("Default action"),
        .description = translated("Action to perform when the return key is pressed. Always default to 'launch' if "
                                  "the app has no open window."),
        .options =
            [] {
              // The option values must stay the same texts as in PreferenceEnumNames; one changed
              // here alone would no longer name an enumerator.
              return std::vector<Preference::DropdownData::Option>{
                  {.title = translated("Focus window"), .value = QStringLiteral("focus"), .icon = std::nullopt},
                  {.title = translated("Launch app"), .value = QStringLiteral("launch"), .icon = std::nullopt},
              };
            }}},
      {&AppPreferences::paths, QStringLiteral("paths"),
       {.title = translated("Application directories"),
        .description = translated("Directories applications are sourced from."),
        .widget = PreferenceWidget::Directories}},
  };
}

// --- AppRootItem ---

AppRootItem::AppRootItem(ApplicationPtr application, const AppRuntime *runtime)
    : m_application(std::move(application)), m_runtime(runtime) {}

// The match is case-sensitive and not tied to the end: "org.demo.desktop" becomes "org.demo",
// while "org.demo.DESKTOP" stays whole. actionPanel looks up stored preferences under this id, so
// forming it differently would detach the values already saved.
EntrypointId AppRootItem::uniqueId() const {
  QString id = m_application->id();
  id.remove(QStringLiteral(".desktop"), Qt::CaseSensitive);
  return {std::string(AppRootProvider::kId), id.toStdString()};
}

QString AppRootItem::displayName() const { return m_application->name(); }

ImageURL AppRootItem::iconUrl() const { return m_application->icon(); }

QString AppRootItem::typeDisplayName() const {
  const QString kind = m_application->typeLabel();
  return kind.isEmpty() ? tr("Application") : kind;
}

std::vector<ListItemAccessory> AppRootItem::accessories() const {
  ListItemAccessory accessory;
  accessory.text = typeDisplayName();
  accessory.color = ColorLike(ThemeColorRole::TextMuted);
  return {accessory};
}

QStringList AppRootItem::keywords() const { return m_application->keywords(); }

std::optional<QString> AppRootItem::alternateName() const { return m_application->alternateName(); }

QString AppRootItem::description() const { return m_application->description(); }

std::vector<RootItemDetailRow> AppRootItem::detailMetadata() const {
  return {
      {QStringLiteral("ID"), m_application->id()},
      {tr("Name"), m_application->name()},
      {tr("Where"), providerPathText(m_application->path())},
      {tr("Opens in terminal"), m_application->isTerminalApp() ? tr("Yes") : tr("No")},
  };
}

bool AppRootItem::isActive() const { return m_runtime && m_runtime->isRunning(*m_application); }

std::unique_ptr<ActionPanelState> AppRootItem::actionPanel(ApplicationContext *context) const {
  // A null context makes all four services null. The panel then still offers opening the
  // application, its own actions and the two copy actions.
  ServiceRegistry *services = context ? context->services : nullptr;
  AppService *apps = services ? services->appService() : nullptr;
  AppRuntime *runtime = services ? services->appRuntime() : nullptr;
  WindowManager *windows = services ? services->windowManager() : nullptr;
  RootItemManager *manager = services ? services->rootItemManager() : nullptr;

  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->title = m_application->name();

  // Read at every build, so that a value of the wrong type is reported each time.
  const AppPreferences preferences =
      parsePreferences<AppPreferences>(manager ? manager->itemPreferenceValues(uniqueId()) : PreferenceValues{});
  const bool focusFirst = preferences.defaultAction == AppPreferences::DefaultAction::Focus;

  // All four sections are created before any is filled, which fixes their order whatever is added
  // later. The third stays empty when the application neither runs nor can be uninstalled.
  ActionPanelSectionState *primary = panel->addSection();
  ActionPanelSectionState *second = panel->addSection();
  ActionPanelSectionState *third = panel->addSection();
  ActionPanelSectionState *shared = panel->addSection();

  auto open = std::make_shared<OpenAppAction>(m_application, tr("Open Application"), QStringList{}, true);
  const std::vector<AbstractWindowManager::WindowPtr> found =
      windows ? windows->findWindows(*m_application) : std::vector<AbstractWindowManager::WindowPtr>{};
  // Without a window, or without a window manager, opening is the first action even when the
  // preference says focus.
  if (found.empty()) {
    primary->addAction(open);
  } else {
    // Only the first window found gets actions; any others are not offered.
    const AbstractWindowManager::WindowPtr &window = found.front();
    auto focus = std::make_shared<FocusWindowAction>(window);
    // The preference decides only the order: with Launch set and one window open, the panel starts
    // with open, then focus. The cast gives both branches a common type, since shared pointers to
    // two sibling actions have none.
    primary->addAction(focusFirst ? std::shared_ptr<AbstractAction>(focus) : open);
    primary->addAction(focusFirst ? std::shared_ptr<AbstractAction>(open) : focus);
    // No null check is needed on windows here, because the list can only be non-empty when the
    // manager exists. The backend is tested separately, and closing the window is offered without
    // asking for a capability.
    const AbstractWindowManager *backend = windows->provider();
    if (backend && (backend->capabilities() & AbstractWindowManager::kCanPinWindows) != 0)
      primary->addAction(std::make_shared<PinWindowAction>(window));
    if (backend && backend->supportsMoveToWorkspace())
      primary->addAction(std::make_shared<BringToWorkspaceAction>(window));
    primary->addAction(std::make_shared<CloseWindowAction>(window));
  }

  const std::vector<ApplicationPtr> ownActions = m_application->actions();
  // Numbers follow the position in the list: index 0 gets ctrl+alt+1, index 8 gets ctrl+alt+9 and
  // index 9 gets none. If the second action brings its own shortcut, the third still gets
  // ctrl+alt+3, so numbers do not shift.
  for (std::size_t i = 0; i < ownActions.size(); ++i) {
    const ApplicationPtr &own = ownActions[i];
    AbstractAction *action = primary->addAction(std::make_shared<OpenAppAction>(own, own->name()));
    // An action with a shortcut of its own still takes up its number.
    if (const std::optional<Keyboard::Shortcut> shortcut = own->shortcut())
      action->shortcuts = {*shortcut};
    else if (i < kNumberedActions)
      action->shortcuts = {Keyboard::Shortcut::fromString(QStringLiteral("ctrl+alt+%1").arg(i + 1))};
  }

  if (apps) {
    // The opener is the application that would show the location; when there is none the action is
    // left out. Its icon is used, not that of the listed application.
    if (const ApplicationPtr opener = apps->database()->locationOpener(*m_application)) {
      AbstractAction *location = second->addAction(std::make_shared<OpenAppLocationAction>(m_application, opener->icon()));
      location->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::OpenAction)};
    }
  }
  second->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{m_application->id()}, tr("Copy App ID")));
  second->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{core::pathText(m_application->path())},
                                                            tr("Copy App Location")));

  // This asks the runtime from the context, whereas isActive asks the one given at construction,
  // so both must be the same service for the row and the panel to agree.
  if (runtime && runtime->isRunning(*m_application)) {
    AbstractAction *quit = third->addAction(std::make_shared<QuitAppAction>(m_application));
    quit->shortcuts = {Keyboard::Shortcut::fromString(u"ctrl+q")};
    third->addAction(std::make_shared<ForceQuitAppAction>(m_application));
  }
  if (apps && apps->canUninstall(*m_application)) {
    AbstractAction *uninstall = third->addAction(std::make_shared<UninstallAppAction>(m_application));
    uninstall->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::DangerousRemoveAction)};
  }

  // These come last, below the application's own actions. Each pointer is moved out of the
  // generated list, which is dropped after the loop.
  if (manager)
    for (std::shared_ptr<AbstractAction> &action : RootSearchActionGenerator::generateActionPanel(*this, *manager))
      shared->addAction(std::move(action));
  return panel;
}

// --- AppRootProvider ---

AppRootProvider::AppRootProvider(AppService &apps, const AppRuntime *runtime) : m_apps(apps), m_runtime(runtime) {
  // With the provider as receiver, Qt drops the connection when the provider is destroyed.
  connect(&apps, &AppService::appsChanged, this, &RootProvider::itemsChanged);
}

// A string_view carries its length and promises no terminating null, so the size is passed along.
QString AppRootProvider::uniqueId() const { return QString::fromUtf8(kId.data(), qsizetype(kId.size())); }

QString AppRootProvider::displayName() const { return tr("Applications"); }

ImageURL AppRootProvider::icon() const {
  return ImageURL(BuiltinIcon::AppWindowGrid2x2).setBackgroundTint(ThemeColorRole::CoreAccent);
}

std::vector<std::shared_ptr<RootItem>> AppRootProvider::loadItems() {
  std::vector<std::shared_ptr<RootItem>> items;
  // Displayability is tested before the move, since the moved-from pointer is null afterwards. The
  // order of the list carries over to the items.
  for (ApplicationPtr &application : m_apps.list(AppService::ListOptions{.sortAlphabetically = true}))
    if (application->displayable())
      items.push_back(std::make_shared<AppRootItem>(std::move(application), m_runtime));
  return items;
}

std::vector<Preference> AppRootProvider::preferences() const {
  std::vector<Preference> declared = TypedRootProvider::preferences();
  // Asked each time, so that the settings show the directories the database uses now.
  QStringList builtIn;
  for (const std::filesystem::path &path : m_apps.database()->defaultSearchPaths())
    builtIn.append(providerPathText(path));
  // The name must match the key in preferenceSchema, or the locked directories would silently be
  // missing. Declarations holding another kind of data are left as they are.
  for (Preference &preference : declared)
    if (preference.name == QLatin1String("paths"))
      if (auto *picker = std::get_if<Preference::DirectoryPickerData>(&preference.data))
        picker->lockedPaths = builtIn;
  return declared;
}

// Hands over the complete list of extra directories as UTF-8, not just the changes; an empty
// setting gives an empty list.
void AppRootProvider::preferencesChanged(const AppPreferences &preferences) {
  std::vector<std::string> paths;
  paths.reserve(std::size_t(preferences.paths.size()));
  for (const QString &path : preferences.paths)
    paths.push_back(path.toStdString());
  m_apps.database()->setCustomSearchPaths(paths);
}

core::HookGuard installApps(RootItemManager &rootItems, AppService *apps, const AppRuntime *runtime) {
  if (apps)
    rootItems.addProvider(std::make_unique<AppRootProvider>(*apps, runtime));
  return {};
}
