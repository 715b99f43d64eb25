#include "server/system/switch_windows_view_host.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/desktop/window_manager.h"
#include "server/images/builtin_icons.h"
#include "server/root/window_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <algorithm>

namespace {

constexpr double kSwitcherTitleWeight = 1.0;
constexpr double kSwitcherAppWeight = 0.5;
constexpr double kSwitcherClassWeight = 0.3;
constexpr double kSwitcherWorkspaceWindowWeight = 0.3;

WindowManager *switcherWindows(const ApplicationContext *context) {
  return context && context->services ? context->services->windowManager() : nullptr;
}

// The application of a window: by its class, else by an id of the same text.
std::shared_ptr<AbstractApplication> switcherApp(AppService *apps, const AbstractWindowManager::AbstractWindow &window) {
  if (!apps)
    return nullptr;
  const QString key = window.wmClass();
  if (ApplicationPtr app = apps->findByWindowClass(key))
    return app;
  return apps->findById(key);
}

} // namespace

// --- SwitchWindowsSection ---

QString SwitchWindowsSection::title() const { return tr("Open Windows"); }

QString SwitchWindowsSection::subtitle(const WindowEntry &entry) const {
  return entry.app ? entry.app->name() : entry.window->wmClass();
}

ImageURL SwitchWindowsSection::icon(const WindowEntry &entry) const {
  return entry.app ? entry.app->icon() : ImageURL(BuiltinIcon::AppWindow);
}

std::vector<ListItemAccessory> SwitchWindowsSection::accessories(const WindowEntry &entry) const {
  if (!entry.workspaceName.isEmpty())
    return {ListItemAccessory{.text = entry.workspaceName}};
  if (const std::optional<QString> workspace = entry.window->workspaceId())
    return {ListItemAccessory{.text = tr("WS %1").arg(*workspace)}};
  return {};
}

std::unique_ptr<ActionPanelState> SwitchWindowsSection::buildActionPanel(const WindowEntry &entry) {
  WindowManager *windows = switcherWindows(applicationContext());
  const AbstractWindowManager *backend = windows ? windows->provider() : nullptr;
  auto panel = std::make_unique<ActionPanelState>();
  ActionPanelSectionState *windowActions = panel->addSection(tr("Window Actions"));
  windowActions->addAction(std::make_shared<FocusWindowAction>(entry.window));
  if (backend && backend->supportsPinning())
    windowActions->addAction(std::make_shared<PinWindowAction>(entry.window));
  if (backend && backend->supportsMoveToWorkspace())
    windowActions->addAction(std::make_shared<BringToWorkspaceAction>(entry.window));
  AbstractAction *close = windowActions->addAction(std::make_shared<CloseWindowAction>(entry.window));
  close->shortcuts = {Keyboard::Shortcut::fromString(u"ctrl+q")};
  if (entry.app) {
    ActionPanelSectionState *appActions = panel->addSection();
    appActions->addAction(std::make_shared<QuitAppAction>(entry.app));
    appActions->addAction(std::make_shared<ForceQuitAppAction>(entry.app));
  }
  return panel;
}

fuzzy::Match SwitchWindowsSection::match(const WindowEntry &entry, const fzf::Query &query,
                                         fzf::Matcher &matcher) const {
  if (entry.app)
    return matcher.matchWeighted({{fzf::toUtf8(entry.window->title(), m_titleBuffer), kSwitcherTitleWeight},
                                  {fzf::toUtf8(entry.app->name(), m_appBuffer), kSwitcherAppWeight},
                                  {fzf::toUtf8(entry.window->wmClass(), m_classBuffer), kSwitcherClassWeight}},
                                 query);
  return matcher.matchWeighted({{fzf::toUtf8(entry.window->title(), m_titleBuffer), kSwitcherTitleWeight},
                                {fzf::toUtf8(entry.window->wmClass(), m_classBuffer), kSwitcherClassWeight}},
                               query);
}

// --- SwitchWorkspacesSection ---

QString SwitchWorkspacesSection::title(const WorkspaceInfo &info) const { return tr("%1").arg(info.workspace->name()); }

QString SwitchWorkspacesSection::subtitle(const WorkspaceInfo &info) const {
  QString text = info.windowCount == 0 ? tr("empty") : tr("%n window(s)", nullptr, info.windowCount);
  if (info.screen)
    text += QStringLiteral(" - ") + info.screen->name;
  return text;
}

ImageURL SwitchWorkspacesSection::icon(const WorkspaceInfo &) const { return ImageURL(BuiltinIcon::AppWindowGrid3x3); }

std::vector<ListItemAccessory> SwitchWorkspacesSection::accessories(const WorkspaceInfo &info) const {
  std::vector<ListItemAccessory> result;
  for (const std::shared_ptr<AbstractApplication> &app : info.apps)
    result.push_back(ListItemAccessory{.text = {}, .tooltip = app->name(), .icon = app->icon()});
  return result;
}

std::unique_ptr<ActionPanelState> SwitchWorkspacesSection::buildActionPanel(const WorkspaceInfo &info) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  const AbstractWindowManager::WorkspacePtr workspace = info.workspace;
  section->addAction(std::make_shared<StaticAction>(
      tr("Switch to desktop"), ImageURL(BuiltinIcon::SwitchWindows), [workspace](ApplicationContext *context) {
        if (WindowManager *windows = switcherWindows(context); windows && windows->provider())
          windows->provider()->focusWorkspace(*workspace);
        if (context && context->navigation)
          context->navigation->closeWindow();
      }));
  return panel;
}

fuzzy::Match SwitchWorkspacesSection::match(const WorkspaceInfo &info, const fzf::Query &query,
                                            fzf::Matcher &matcher) const {
  thread_local std::vector<fzf::WeightedField> fields;
  fields.clear();
  m_buffers.resize(info.windows.size() + 1);
  fields.push_back({fzf::toUtf8(info.workspace->name(), m_buffers[0]), kSwitcherTitleWeight});
  for (std::size_t i = 0; i < info.windows.size(); ++i)
    fields.push_back({fzf::toUtf8(info.windows[i]->title(), m_buffers[i + 1]), kSwitcherWorkspaceWindowWeight});
  return matcher.matchWeighted(std::span<const fzf::WeightedField>(fields), query);
}

// --- SwitchWindowsViewHost ---

void SwitchWindowsViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search open window..."));
  if (WindowManager *windows = switcherWindows(context())) {
    if (AbstractWindowManager *backend = windows->provider())
      backend->requestRefresh();
    connect(windows, &WindowManager::windowsChanged, this, &SwitchWindowsViewHost::load);
  }
}

void SwitchWindowsViewHost::load() {
  const ApplicationContext *application = context();
  WindowManager *windows = switcherWindows(application);
  if (!windows)
    return;
  AppService *apps = application->services->appService();
  std::vector<WindowEntry> entries;
  for (const AbstractWindowManager::WindowPtr &window : windows->windows()) {
    WindowEntry entry{.window = window, .app = switcherApp(apps, *window), .workspaceName = {}};
    if (const std::optional<QString> id = window->workspaceId())
      if (const AbstractWindowManager::WorkspacePtr workspace = windows->findWorkspace(*id);
          workspace && workspace->name() != workspace->id())
        entry.workspaceName = workspace->name();
    entries.push_back(std::move(entry));
  }
  // The stored filter text is applied again to the new rows.
  m_section.setItems(std::move(entries));
}

// --- SwitchWorkspacesViewHost ---

SwitchWorkspacesViewHost::SwitchWorkspacesViewHost() : m_section(tr("Open Workspaces")) {}

void SwitchWorkspacesViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search desktops..."));
  if (WindowManager *windows = switcherWindows(context())) {
    if (AbstractWindowManager *backend = windows->provider())
      backend->requestRefresh();
    connect(windows, &WindowManager::windowsChanged, this, &SwitchWorkspacesViewHost::load);
  }
}

void SwitchWorkspacesViewHost::load() {
  const ApplicationContext *application = context();
  WindowManager *windows = switcherWindows(application);
  const AbstractWindowManager *backend = windows ? windows->provider() : nullptr;
  if (!backend)
    return;
  AppService *apps = application->services->appService();
  const std::vector<AbstractWindowManager::ScreenInfo> screens = backend->listScreens(nullptr);
  std::vector<WorkspaceInfo> infos;
  for (const AbstractWindowManager::WorkspacePtr &workspace : backend->listWorkspaces()) {
    WorkspaceInfo info;
    info.workspace = workspace;
    info.windows = backend->listWindowsOnWorkspace(workspace->id());
    info.windowCount = int(info.windows.size());
    if (const std::optional<QString> monitor = workspace->monitor()) {
      const auto screen = std::ranges::find(screens, *monitor, &AbstractWindowManager::ScreenInfo::name);
      if (screen != screens.end())
        info.screen = *screen;
    }
    for (const AbstractWindowManager::WindowPtr &window : info.windows)
      if (std::shared_ptr<AbstractApplication> app = switcherApp(apps, *window);
          app && std::ranges::find(info.apps, app) == info.apps.end())
        info.apps.push_back(std::move(app));
    infos.push_back(std::move(info));
  }
  m_section.setItems(std::move(infos));
}
