/*
 * Fills the application browser and supplies each row's marks, actions and search score. The
 * section is attached to the list model once, in initialize; each push then reads the preferences,
 * takes the applications from AppService, filters them and hands them to the section. The rows are
 * therefore a snapshot, while a panel asks the window manager and the uninstall check at the
 * moment it is built.
 */
#include "server/apps/views/browse_apps_view_host.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/commands/builtin_preferences.h"
#include "server/commands/command_controller.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/desktop/abstract_app_database.h"
#include "server/desktop/window_manager.h"
#include "server/root/window_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/section_list_model.h"

#include <algorithm>

namespace {

// Only the proportions between fields matter to a reader: a name weighs twice as much as a
// description and over three times as much as one keyword.
constexpr double kBrowseNameWeight = 1.0;
constexpr double kBrowseSecondaryWeight = 0.5;
constexpr double kBrowseKeywordWeight = 0.3;
// Variants past this many get no shortcut.
constexpr std::size_t kBrowseNumberedVariants = 9;

} // namespace

// --- BrowseAppsSection ---

QString BrowseAppsSection::title() const { return tr("Applications ({count})"); }

std::vector<ListItemAccessory> BrowseAppsSection::accessories(const AppPtr &app) const {
  // The mark can only appear with showHidden set, because pushed removes these applications
  // otherwise.
  if (app->displayable())
    return {};
  return {ListItemAccessory{.text = tr("Hidden")}};
}

std::unique_ptr<ActionPanelState> BrowseAppsSection::buildActionPanel(const AppPtr &app) {
  const ApplicationContext *context = applicationContext();
  ServiceRegistry *services = context ? context->services : nullptr;
  AppService *apps = services ? services->appService() : nullptr;
  WindowManager *windows = services ? services->windowManager() : nullptr;

  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->title = app->name();
  ActionPanelSectionState *launch = panel->addSection();
  ActionPanelSectionState *info = panel->addSection();

  // Added before the open action so that focusing comes first when a window exists; with no window
  // or no window manager, opening moves up to first place. Just the first window found is offered.
  if (windows)
    if (const std::vector<AbstractWindowManager::WindowPtr> found = windows->findWindows(*app); !found.empty())
      launch->addAction(std::make_shared<FocusWindowAction>(found.front()));
  launch->addAction(std::make_shared<OpenAppAction>(app, tr("Open Application"), QStringList{}, true));
  const std::vector<AppPtr> variants = app->actions();
  // The shortcut follows the position alone: index 0 gets control+shift+1, index 8 gets
  // control+shift+9, and a tenth variant is listed without one.
  for (std::size_t i = 0; i < variants.size(); ++i) {
    AbstractAction *variant = launch->addAction(std::make_shared<OpenAppAction>(variants[i], variants[i]->name()));
    if (i < kBrowseNumberedVariants)
      variant->shortcuts = {Keyboard::Shortcut::fromString(QStringLiteral("control+shift+%1").arg(i + 1))};
  }

  if (apps)
    if (const ApplicationPtr opener = apps->database()->locationOpener(*app)) {
      AbstractAction *location = info->addAction(std::make_shared<OpenAppLocationAction>(app, opener->icon()));
      location->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::OpenAction)};
    }
  info->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{app->id()}, tr("Copy App ID")));
  info->addAction(
      std::make_shared<CopyToClipboardAction>(ClipboardText{core::pathText(app->path())}, tr("Copy App Location")));

  if (apps && apps->canUninstall(*app)) {
    // The section is created only when there is something to put in it, so other panels end with
    // the copy actions.
    ActionPanelSectionState *danger = panel->addSection();
    AbstractAction *uninstall = danger->addAction(std::make_shared<UninstallAppAction>(app));
    uninstall->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::DangerousRemoveAction)};
  }
  return panel;
}

fuzzy::Match BrowseAppsSection::match(const AppPtr &app, const fzf::Query &query, fzf::Matcher &matcher) const {
  // Kept between calls to reuse its storage, as match runs for many rows; it must be cleared
  // first, or fields of the previous application would be scored too.
  thread_local std::vector<fzf::WeightedField> fields;
  fields.clear();
  const QStringList keywords = app->keywords();
  // Sized before the first conversion, because growing the vector later could move strings that
  // fields already refer to. Three keywords give five buffers: 0 for the name, 1 for the
  // description, 2 to 4 for the keywords. The buffers are shared by all rows, so their contents
  // last only until the next call.
  m_buffers.resize(std::size_t(keywords.size()) + 2);
  fields.push_back({fzf::toUtf8(app->name(), m_buffers[0]), kBrowseNameWeight});
  fields.push_back({fzf::toUtf8(app->description(), m_buffers[1]), kBrowseSecondaryWeight});
  for (qsizetype i = 0; i < keywords.size(); ++i)
    fields.push_back({fzf::toUtf8(keywords[i], m_buffers[std::size_t(i) + 2]), kBrowseKeywordWeight});
  return matcher.matchWeighted(std::span<const fzf::WeightedField>(fields), query);
}

// --- BrowseAppsViewHost ---

void BrowseAppsViewHost::initialize() {
  ListViewHost::initialize();
  // The model is given the address of a member, so the section is added once and later pushes only
  // replace its items.
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search apps..."));
}

void BrowseAppsViewHost::pushed() {
  const CommandController *controller = commandController();
  // Without a controller the defaults declared in BrowseAppsPreferences apply.
  const BrowseAppsPreferences preferences = controller
                                                ? parsePreferences<BrowseAppsPreferences>(controller->preferenceValues())
                                                : BrowseAppsPreferences{};
  const ApplicationContext *application = context();
  AppService *apps = application && application->services ? application->services->appService() : nullptr;
  std::vector<BrowseAppsSection::AppPtr> list;
  // Without the service the list stays empty and is still handed over below, so no earlier items
  // remain.
  if (apps)
    list = apps->list(AppService::ListOptions{.sortAlphabetically = preferences.sortAlphabetically});
  // Erasing keeps the order of the remaining entries, so the sorting done by the service survives.
  if (!preferences.showHidden)
    std::erase_if(list, [](const BrowseAppsSection::AppPtr &app) { return !app->displayable(); });
  m_section.setItems(std::move(list));
}
