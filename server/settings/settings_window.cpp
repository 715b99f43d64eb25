/*
 * Loads the settings window on demand and tracks where the user is in it. The calls that show the
 * window or jump to a target first run ensureLoaded(), which builds the models, enters the objects
 * for the engine and loads the component. Page and subpage changes pass through navigateTo(),
 * which alone writes m_current, while goBack() and goForward() move entries between the two
 * history lists around it. openUrl() and reportBug() do nothing without an app service.
 */
#include "server/settings/settings_window.h"

#include "build_info.h"
#include "server/apps/app_service.h"
#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/core/application_context.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/extensions/core/bug_report_url.h"
#include "server/quick/window_keyboard.h"
#include "server/quick/work_area_fit.h"
#include "server/views/navigation_controller.h"
#include "server/settings/builtin_settings_pages.h"
#include "server/settings/settings_logging.h"
#include "server/views/view_components.h"

#include <QQuickWindow>

using namespace Qt::StringLiterals;

QUrl SettingsWindow::defaultComponentUrl() { return orvantaComponentUrl(u"SettingsWindowWindows"_s); }

SettingsWindow::SettingsWindow(ApplicationContext *context, QObject *parent)
    : SettingsWindow(context, defaultComponentUrl(), parent) {}

SettingsWindow::SettingsWindow(ApplicationContext *context, QUrl component, QObject *parent)
    : QObject(parent), m_context(context), m_component(std::move(component)) {}

// The disconnect keeps a closing signal sent during teardown from being passed on as
// windowClosing() by a half-destroyed object. A window that is already gone has cleared the
// QPointer and is skipped.
SettingsWindow::~SettingsWindow() {
  // The window and its bindings go with the engine, before the models they read.
  if (m_window)
    m_window->disconnect(this);
}

ServiceRegistry *SettingsWindow::registry() const { return m_context ? m_context->services : nullptr; }

// The map sorts by key, so it carries no page order; it serves to look up the title and component
// of a known key.
QVariantMap SettingsWindow::corePages() {
  QVariantMap pages;
  for (const BuiltinSettingsPage &page : builtinSettingsPages())
    pages.insert(page.key, QVariantMap{{u"title"_s, builtinSettingsPageTitle(page)},
                                       {u"component"_s, builtinSettingsPageComponentUrl(page)}});
  return pages;
}

QString SettingsWindow::version() { return u"v"_s + QString::fromUtf8(build_info::version); }

// The first nine characters in lower case: "A1B2C3D4E5F6" gives "a1b2c3d4e", and a shorter text is
// kept whole.
QString SettingsWindow::commitHash() { return QString::fromUtf8(build_info::commit).left(9).toLower(); }

QString SettingsWindow::buildInfo() { return QString::fromUtf8(build_info::buildDescription); }

QString SettingsWindow::headline() { return QString::fromUtf8(build_info::tagline); }

QString SettingsWindow::repositoryUrl() { return QString::fromUtf8(build_info::repositoryUrl); }

// The one documentation address of the program, which the footer menu opens too.
QString SettingsWindow::documentationUrl() { return QString::fromLatin1(build_info::documentationUrl); }

void SettingsWindow::ensureLoaded() {
  if (m_loaded)
    return;
  // Set before the load, so this object does not repeat a failed load, and a call that arrives
  // during the load returns at once.
  m_loaded = true;

  ServiceRegistry *services = registry();
  AI::ToolRegistry *tools = services ? services->toolRegistry() : nullptr;
  if (config::Manager *manager = services ? services->config() : nullptr)
    m_configBridge = new ConfigBridge(*manager, true, this);
  const settings::Services pages = settings::servicesOf(services);
  m_generalModel = new GeneralSettingsModel(pages.config, services ? services->themeService() : nullptr, this);
  m_keybindModel = new KeybindSettingsModel(services, this);
  m_extensionModel = new ExtensionSettingsModel(pages, tools, this);
  // Takes the extension model, so that one has to be made first.
  m_sidebarModel = new SettingsSidebarModel(pages, m_extensionModel, tools, this);
  m_aiModel = new AISettingsModel(services, this);

  // The window's QML sees this window's objects, whatever the launcher's engine holds.
  qmlSingletonInstances().insert(&m_engine, this);
  if (m_configBridge)
    qmlSingletonInstances().insert(&m_engine, m_configBridge);
  if (ServiceRegistry *services = registry())
    qmlSingletonInstances().insert(&m_engine, services);

  // The singletons are entered before this call because bindings may read them while the component
  // is being created. The root is looked up right afterwards, so a component that is still loading
  // then counts as no window.
  m_engine.load(m_component);
  const QList<QObject *> roots = m_engine.rootObjects();
  m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
  if (!m_window) {
    qCWarning(lcSettings) << "SettingsWindow: settings window did not load synchronously: no root window";
    return;
  }
  connect(m_window.data(), &QQuickWindow::closing, this, &SettingsWindow::windowClosing);
  keepWindowInsideScreen(m_window);
}

void SettingsWindow::show() {
  ensureLoaded();
  if (!m_window)
    return;
  placeOnLauncherScreen(m_window, m_context && m_context->navigation ? m_context->navigation->launcherWindow() : nullptr);
  windowkeyboard::present(m_window);
}

void SettingsWindow::hide() {
  if (m_window)
    m_window->hide();
}

// Unlike hide(), this makes the window emit closing, which is passed on as windowClosing().
void SettingsWindow::close() {
  if (m_window)
    m_window->close();
}

void SettingsWindow::openPage(const QString &key) {
  ensureLoaded();
  navigateTo({settingsPageOfKey(key), QString()});
}

void SettingsWindow::openSubpage(const QString &page, const QString &subpage) {
  ensureLoaded();
  if (m_extensionModel)
    m_extensionModel->selectProviderById(page);
  navigateTo({page, subpage});
}

// Splits at the first colon: "notes:new:draft" opens provider "notes" with the whole text pending.
// Without a colon the window is still loaded, but page and pending id stay as they were.
void SettingsWindow::selectExtension(const QString &entrypointId) {
  ensureLoaded();
  const qsizetype colon = entrypointId.indexOf(u':');
  if (colon < 0)
    return;
  const QString providerId = entrypointId.left(colon);
  if (m_extensionModel)
    m_extensionModel->selectProviderById(providerId);
  navigateTo({providerId, QString()});
  setPendingCommandId(entrypointId);
}

void SettingsWindow::selectTool(const QString &providerId, const QString &toolKey) {
  ensureLoaded();
  if (m_extensionModel)
    m_extensionModel->selectProviderById(providerId);
  navigateTo({providerId, QString()});
  setPendingToolKey(toolKey);
}

void SettingsWindow::setCurrentPage(const QString &page) { navigateTo({page, QString()}); }

void SettingsWindow::setCurrentSubpage(const QString &subpage) { navigateTo({m_current.page, subpage}); }

// An id that is still pending emits nothing, so a second jump to the same command signals only if
// the id was changed or cleared in between.
void SettingsWindow::setPendingCommandId(const QString &id) {
  if (id == m_pendingCommandId)
    return;
  m_pendingCommandId = id;
  emit pendingCommandIdChanged();
}

void SettingsWindow::setPendingToolKey(const QString &key) {
  if (key == m_pendingToolKey)
    return;
  m_pendingToolKey = key;
  emit pendingToolKeyChanged();
}

// Going from general to appearance appends general to the back list and empties the forward list.
// The location already shown adds no entry and emits nothing. Signals come after m_current is
// written, so a handler reads the new page and subpage together.
void SettingsWindow::navigateTo(const SettingsLocation &target) {
  if (target == m_current)
    return;
  if (!m_navigating) {
    m_backHistory.append(m_current);
    m_forwardHistory.clear();
  }
  const bool pageChanged = target.page != m_current.page;
  const bool subpageChanged = target.subpage != m_current.subpage;
  m_current = target;
  if (pageChanged)
    emit currentPageChanged();
  if (subpageChanged)
    emit currentSubpageChanged();
  emit historyChanged();
}

// With A last in the back list and B current, B goes to the forward list and A becomes current.
// m_navigating keeps navigateTo() from recording the step and from emptying the forward list just
// filled.
void SettingsWindow::goBack() {
  if (m_backHistory.isEmpty())
    return;
  m_forwardHistory.append(m_current);
  m_navigating = true;
  navigateTo(m_backHistory.takeLast());
  m_navigating = false;
}

void SettingsWindow::goForward() {
  if (m_forwardHistory.isEmpty())
    return;
  m_backHistory.append(m_current);
  m_navigating = true;
  navigateTo(m_forwardHistory.takeLast());
  m_navigating = false;
}

void SettingsWindow::openUrl(const QString &url) {
  ServiceRegistry *services = registry();
  if (AppService *apps = services ? services->appService() : nullptr)
    apps->openTarget(url);
}

void SettingsWindow::reportBug() {
  ServiceRegistry *services = registry();
  if (AppService *apps = services ? services->appService() : nullptr)
    apps->openTarget(makeBugReportUrl(QString()).toString(QUrl::FullyEncoded));
}

void SettingsWindow::requestDefaultFocus() { emit defaultFocusRequested(); }
