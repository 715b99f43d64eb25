// The launcher window's controller; see the header.
#include "server/launcher/launcher_window.h"

#include "build_info.h"

#include "server/launcher/launcher_notices.h"

#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/config/keybind_manager.h"
#include "server/config/keyboard_shortcut.h"
#include "server/core/application_context.h"
#include "server/core/file_chooser_service.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/core/settings_page_keys.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_selection_service.h"
#include "server/images/builtin_icons.h"
#include "server/launcher/ask_ai_availability.h"
#include "server/launcher/footer_menu_links.h"
#include "server/launcher/hud_bridge.h"
#include "server/launcher/window_input.h"
#include "server/launcher/window_position.h"
#include "server/views/action_panel_controller.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/alert_model.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/overlay_controller.h"
#include "server/views/settings_controller.h"

#include "common/heap.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcLauncherWindow, "orvanta.launcher.window")

namespace {

// The title waits for this many swapped frames when it changes while the window shows a command:
// the page of the new view is drawn before the window is renamed.
constexpr int kTitleDelayFrames = 2;

QString argumentType(CommandArgument::Type type) {
  switch (type) {
  case CommandArgument::Type::Password:
    return QStringLiteral("password");
  case CommandArgument::Type::Dropdown:
    return QStringLiteral("dropdown");
  case CommandArgument::Type::Text:
    break;
  }
  return QStringLiteral("text");
}

QVariantList valueMaps(const ArgumentValues &values) {
  QVariantList list;
  list.reserve(qsizetype(values.size()));
  for (const auto &[name, value] : values)
    list.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
  return list;
}

} // namespace

LauncherWindow::LauncherWindow(ApplicationContext &context, QObject *parent)
    : LauncherWindow(context, parent, WindowSources{}) {}

LauncherWindow::LauncherWindow(ApplicationContext &context, QObject *parent, WindowSources sources)
    : QObject(parent), m_context(context) {
  m_actionPanel = new ActionPanelController(&m_context, this);
  m_footerPanel = new ActionPanelController(&m_context, this);
  m_alertModel = new AlertModel(m_context.navigation, this);
  buildFooterMenu();

  // The bridge follows the manager's configChanged itself.
  config::Manager *config = m_context.services ? m_context.services->config() : nullptr;
  Q_ASSERT(config);
  m_configBridge = new ConfigBridge(*config, false, this);

  m_engine = std::make_unique<QQmlApplicationEngine>();
  m_closeOnFocusLoss = config->value().close_on_focus_loss;

  QGuiApplication::setDesktopFileName(QStringLiteral("orvanta"));
  qRegisterMetaType<ImageUrl>("ImageUrl");

  qmlSingletonInstances().insert(m_engine.get(), this);
  qmlSingletonInstances().insert(m_engine.get(), m_configBridge);

  connectAskAIInputs();

  m_commandHoldTimer.setSingleShot(true);
  m_commandHoldTimer.setInterval(250);
  connect(&m_commandHoldTimer, &QTimer::timeout, this, [this] { setCommandHeld(true); });
  // The views a hide pops are deleted over the next turns; then the script heap collects what
  // they held, components no view uses any more go, and the freed memory goes back.
  m_hiddenCleanupTimer.setSingleShot(true);
  m_hiddenCleanupTimer.setTimerType(Qt::CoarseTimer);
  m_hiddenCleanupTimer.setInterval(heap::kQuietPeriodMs);
  connect(&m_hiddenCleanupTimer, &QTimer::timeout, this, [this] {
    if (!m_engine || (m_window && m_window->isVisible()))
      return;
    m_engine->collectGarbage();
    m_engine->trimComponentCache();
    heap::returnFreedMemorySoon();
  });
  m_hiddenReleaseTimer.setSingleShot(true);
  m_hiddenReleaseTimer.setTimerType(Qt::VeryCoarseTimer);
  m_hiddenReleaseTimer.setInterval(kHiddenReleaseMs);
  connect(&m_hiddenReleaseTimer, &QTimer::timeout, this, &LauncherWindow::releaseHiddenGraphics);
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
    if (focus != m_window.data())
      cancelCommandHold();
  });

  loadWindows(sources);
  if (!qEnvironmentVariableIsSet("ORVANTA_DISABLE_HUD"))
    createHud(sources.hudWindow);

  connectNavigation();
  connectServices();
}

LauncherWindow::~LauncherWindow() {
  // The engine and its windows go first; neither the filter nor the activation handler may see
  // the window's last events.
  if (m_window) {
    m_window->removeEventFilter(this);
    m_window->disconnect(this);
  }
  m_engine.reset();
}

void LauncherWindow::buildFooterMenu() {
  auto state = std::make_unique<ActionPanelState>();
  state->title = QStringLiteral("Orvanta");
  state->id = QStringLiteral("footer-menu");
  state->firstActionIsPrimary = false;
  state->setShortcutPreset(ActionPanelState::NoShortcutPreset);
  const auto hideThen = [](std::function<void(SettingsController &)> open) {
    return [open = std::move(open)](ApplicationContext *context) {
      context->navigation->closeWindow();
      if (context->settings)
        open(*context->settings);
    };
  };

  ActionPanelSectionState *places = state->addSection();
  places->addAction(std::make_shared<StaticAction>(
      tr("Open Settings"), ImageURL(BuiltinIcon::Cog),
      hideThen([](SettingsController &settings) { settings.ensureWindow(); })));
  places->addAction(std::make_shared<StaticAction>(
      tr("Keyboard Shortcuts"), ImageURL(BuiltinIcon::Keyboard),
      hideThen([](SettingsController &settings) { settings.openPage(SettingsPageKey::kShortcuts); })));
  places->addAction(std::make_shared<StaticAction>(
      tr("Extension Store"), ImageURL(BuiltinIcon::Cart), [this](ApplicationContext *context) {
        NavigationController *navigation = context->navigation;
        navigation->popToRoot(true);
        navigation->clearSearchText();
        if (BaseView *listing = m_footerLinks ? m_footerLinks->createStoreListing() : nullptr)
          navigation->pushView(listing);
      }));

  ActionPanelSectionState *links = state->addSection();
  links->addAction(std::make_shared<StaticAction>(tr("Documentation"), ImageURL(BuiltinIcon::Book), [this] {
    reportPageOpened(m_footerLinks && m_footerLinks->openTarget(QString::fromLatin1(build_info::documentationUrl)));
  }));
  links->addAction(std::make_shared<StaticAction>(tr("Report a Bug"), ImageURL(BuiltinIcon::Bug), [this] {
    reportPageOpened(m_footerLinks && m_footerLinks->openUrl(m_footerLinks->bugReportUrl()));
  }));
  links->addAction(std::make_shared<StaticAction>(
      tr("About Orvanta"), ImageURL(BuiltinIcon::Info01),
      hideThen([](SettingsController &settings) { settings.openPage(SettingsPageKey::kAbout); })));

  m_footerPanel->setActionState(std::move(state));
}

void LauncherWindow::openFooterMenu() { m_footerPanel->toggle(true); }

void LauncherWindow::reportPageOpened(bool started) {
  if (started) {
    m_context.navigation->showHud(tr("Opened in browser"));
    return;
  }
  // The launcher stays up: the toast shows in its footer.
  if (ToastService *toasts = m_context.services ? m_context.services->toastService() : nullptr)
    toasts->setToast(tr("Failed to open the page"), ToastStyle::danger, QString(), ToastService::kDefaultDurationMs);
}

bool LauncherWindow::openSettingsFromKey(const Keyboard::ShortcutCandidates &candidates) {
  SettingsController *settings = m_context.settings;
  const Keyboard::Shortcut bound = Keyboard::Shortcut::fromKeybind(Keybind::OpenSettings);
  if (!settings || !bound.valid || !Keyboard::containsShortcut(candidates, bound))
    return false;
  m_context.navigation->closeWindow();
  settings->ensureWindow();
  return true;
}

void LauncherWindow::createHud(const QUrl &source) {
  m_hud = new HudBridge(this);
  qmlSingletonInstances().insert(m_engine.get(), m_hud);
  NavigationController *navigation = m_context.navigation;
  // Most runs go long without a HUD: its window is loaded at the first request, before the bridge
  // hears of it, so that the bridge shows the window it has just registered.
  m_hudSource = source;
  connect(navigation, &NavigationController::showHudRequested, this, &LauncherWindow::loadHudWindow);
  connect(navigation, &NavigationController::dictationHudRequested, this, &LauncherWindow::loadHudWindow);
  connect(navigation, &NavigationController::showHudRequested, m_hud, &HudBridge::show);
  connect(navigation, &NavigationController::dictationHudRequested, m_hud, &HudBridge::showDictation);
}

void LauncherWindow::loadHudWindow() {
  // Without its window the bridge still follows every request; nothing is drawn.
  const QUrl source = std::exchange(m_hudSource, QUrl());
  if (source.isEmpty())
    return;
  const QString file = source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + source.path() : source.toLocalFile();
  if (!QFileInfo::exists(file)) {
    qCInfo(lcLauncherWindow).noquote() << "Launcher: no HUD window component at" << source.toString();
    return;
  }
  m_engine->load(source);
}

void LauncherWindow::connectAskAIInputs() {
  NavigationController *navigation = m_context.navigation;
  // Runs before the second handler, which announces the text.
  connect(navigation, &NavigationController::searchTextTampered, this,
          [this](const QString &text) { setCanAskAI(canAskAIFor(text)); });
  connect(this, &LauncherWindow::atRootChanged, this, &LauncherWindow::updateCanAskAI);
  updateAskAIAvailability();
}

void LauncherWindow::loadWindows(const WindowSources &sources) {
  m_engine->load(sources.launcherWindow);
  const QList<QObject *> roots = m_engine->rootObjects();
  if (!roots.isEmpty())
    m_window = qobject_cast<QQuickWindow *>(roots.first());
  if (!m_window) {
    qCWarning(lcLauncherWindow) << "launcher window did not load synchronously: no root window";
    return;
  }
  m_baseTitle = m_window->title();
  m_window->setProperty(kShowsToastsProperty, true);
  m_context.navigation->setLauncherWindow(m_window);
  connect(m_window, &QWindow::activeChanged, this, &LauncherWindow::applyWindowActivation);
  // Another screen bounds the size otherwise.
  connect(m_window, &QWindow::screenChanged, this, &LauncherWindow::windowSizeChanged);
  m_window->installEventFilter(this);
}

void LauncherWindow::connectNavigation() {
  using Nav = NavigationController;
  Nav *navigation = m_context.navigation;

  connect(navigation, &Nav::windowVisiblityChanged, this, &LauncherWindow::applyWindowVisibility);
  connect(navigation, &Nav::viewPoped, this, [this] {
    m_actionPanel->close();
    emit commandViewPopped();
    m_pendingPop = true;
  });
  connect(navigation, &Nav::viewReplaced, this, [this] { m_pendingReplace = true; });
  connect(navigation, &Nav::currentViewChanged, this, &LauncherWindow::syncCurrentView);

  const auto mirror = [this, navigation](void (Nav::*signal)(bool), bool LauncherWindow::*member,
                                         void (LauncherWindow::*changed)()) {
    connect(navigation, signal, this, [this, member, changed](bool value) {
      if (this->*member == value)
        return;
      this->*member = value;
      emit(this->*changed)();
    });
  };
  mirror(&Nav::loadingChanged, &LauncherWindow::m_isLoading, &LauncherWindow::isLoadingChanged);
  mirror(&Nav::searchVisibilityChanged, &LauncherWindow::m_searchVisible, &LauncherWindow::searchVisibleChanged);
  mirror(&Nav::searchInteractiveChanged, &LauncherWindow::m_searchInteractive,
         &LauncherWindow::searchInteractiveChanged);
  mirror(&Nav::searchRedactedChanged, &LauncherWindow::m_searchRedacted, &LauncherWindow::searchRedactedChanged);
  connect(navigation, &Nav::windowSizeRequested, this, [this](QSize size) {
    m_overrideWidth = size.width();
    m_overrideHeight = size.height();
    emit windowSizeOverrideChanged();
    emit windowSizeChanged();
  });
  connect(navigation, &Nav::windowRowsRequested, this, [this](int rows, int headers) {
    // No row is under a pixel high: more rows than the tallest window never fit, and fewer keep
    // the window's sums in range.
    m_requestedRows = std::clamp(rows, 0, kMaximumWindowSide);
    m_requestedHeaderRows = std::clamp(headers, 0, kMaximumWindowSide);
    m_rowsHeight = 0;
    emit windowSizeOverrideChanged();
    emit windowSizeChanged();
  });
  mirror(&Nav::backButtonVisibilityChanged, &LauncherWindow::m_showBackButton, &LauncherWindow::showBackButtonChanged);
  mirror(&Nav::statusBarVisiblityChanged, &LauncherWindow::m_statusBarVisible,
         &LauncherWindow::statusBarVisibleChanged);
  connect(navigation, &Nav::searchTextTampered, this, [this](const QString &text) {
    emit searchTextUpdated(text);
    updateCompacted();
  });
  connect(navigation, &Nav::searchPlaceholderTextChanged, this, [this](const QString &text) {
    if (m_searchPlaceholder == text)
      return;
    m_searchPlaceholder = text;
    emit searchPlaceholderChanged();
  });
  connect(navigation, &Nav::activeActionPanelChanged, this,
          [this, navigation] { m_actionPanel->setView(navigation->currentView()); });
  connect(navigation, &Nav::viewPushed, this, [this] {
    m_actionPanel->close();
    m_footerPanel->close();
  });

  // The two panels exclude each other; opening either one expands the window.
  connect(m_footerPanel, &ActionPanelController::openChanged, this, [this] {
    if (!m_footerPanel->isOpen())
      return;
    setCompacted(false);
    m_actionPanel->close();
  });
  connect(m_actionPanel, &ActionPanelController::openChanged, this, [this] {
    if (!m_actionPanel->isOpen())
      return;
    setCompacted(false);
    m_footerPanel->close();
  });

  connect(navigation, &Nav::navigationStatusChanged, this, [this](const QString &title, const ImageURL &icon) {
    m_navigationTitle = title;
    m_navigationIcon = ImageUrl(icon);
    emit navigationStatusChanged();
  });
  connect(navigation, &Nav::completerFocusedRequested, this, &LauncherWindow::completerFocusRequested);
  connect(navigation, &Nav::completionCreated, this, &LauncherWindow::onCompletionCreated);
  connect(navigation, &Nav::completionDestroyed, this, [this] {
    m_hasCompleter = false;
    m_completerArgs.clear();
    m_completerIcon.clear();
    m_completerValues.clear();
    updateCanAskAI();
    emit completerChanged();
    emit completerValuesChanged();
  });
  connect(navigation, &Nav::completionValuesChanged, this, [this](const ArgumentValues &values) {
    m_completerValues = valueMaps(values);
    emit completerValuesChanged();
  });
  connect(navigation, &Nav::invalidCompletionFired, this, &LauncherWindow::completerValidationFailed);
}

void LauncherWindow::connectServices() {
  ServiceRegistry *services = m_context.services;
  if (ToastService *toasts = services->toastService()) {
    connect(toasts, &ToastService::toastActivated, this, &LauncherWindow::onToastActivated);
    connect(toasts, &ToastService::toastHidden, this, [this] {
      m_toastActive = false;
      emit toastActiveChanged();
    });
  }
  // No update service exists yet: no notice ever keeps the window expanded.
  connect(services->config(), &config::Manager::configChanged, this, [this](const config::ConfigValue &next) {
    m_closeOnFocusLoss = next.close_on_focus_loss;
    updateCompacted();
    emit windowSizeChanged();
  });
  if (FileChooserService *chooser = services->fileChooser()) {
    connect(chooser, &FileChooserService::dialogOpened, this, &LauncherWindow::onDialogOpened);
    connect(chooser, &FileChooserService::dialogClosed, this, &LauncherWindow::onDialogClosed);
  }
  connect(m_context.navigation, &NavigationController::viewPoped, this, &LauncherWindow::cancelFileDialogOnPop);
  if (m_context.overlay)
    connect(m_context.overlay, &OverlayController::overlayChanged, this, &LauncherWindow::onOverlayChanged);
}

NavigationController *LauncherWindow::nav() const { return m_context.navigation; }

QSize LauncherWindow::windowSize() const {
  const config::WindowSize &configured = m_context.services->config()->value().launcher_window.size;
  const int height = m_overrideHeight != 0                     ? m_overrideHeight
                     : m_requestedRows > 0 && m_rowsHeight > 0 ? m_rowsHeight
                                                               : configured.height;
  const QSize requested(m_overrideWidth != 0 ? m_overrideWidth : configured.width, height);
  const QScreen *screen = m_window ? m_window->screen() : nullptr;
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  return screen ? clampWindowSize(requested, screen->availableGeometry().size(), screen->devicePixelRatio())
                : clampWindowSize(requested, QSize());
}

QQuickWindow *LauncherWindow::window() const { return m_window.data(); }

QVariantList LauncherWindow::askAITokens() const { return Keyboard::Shortcut(Qt::Key_Tab, {}).tokens(); }

bool LauncherWindow::popOnBackspace() const { return m_context.services->config()->value().pop_on_backspace; }

bool LauncherWindow::canPositionWindow() const {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("wayland") && platform != QLatin1String("wayland-egl");
}

bool LauncherWindow::foregroundLent() const {
  const AbstractSelectionService *selection = m_context.services ? m_context.services->selectionService() : nullptr;
  return selection && selection->isForegroundLent();
}

// --- mirroring the navigation controller ---

void LauncherWindow::syncCurrentView() {
  const bool popped = std::exchange(m_pendingPop, false);
  const bool replaced = std::exchange(m_pendingReplace, false);
  NavigationController *navigation = m_context.navigation;
  const NavigationController::ViewState *state = navigation->currentViewState();
  auto *host = state ? qobject_cast<ViewHostBase *>(state->view) : nullptr;
  if (!host)
    return;

  updateWindowTitle();

  const bool atRoot = navigation->viewCount() == 1;
  if (atRoot != m_atRoot) {
    m_atRoot = atRoot;
    emit atRootChanged();
  }

  if (m_overrideWidth != 0 || m_overrideHeight != 0 || m_requestedRows != 0) {
    m_overrideWidth = 0;
    m_overrideHeight = 0;
    m_requestedRows = 0;
    m_requestedHeaderRows = 0;
    m_rowsHeight = 0;
    emit windowSizeOverrideChanged();
    emit windowSizeChanged();
  }

  disconnect(m_accessoryConnection);
  m_accessoryConnection = connect(host, &ViewHostBase::searchAccessoryUrlChanged, this, [this] { readSearchAccessory(); });
  readSearchAccessory();

  if (host != m_commandViewHost) {
    m_commandViewHost = host;
    emit commandViewHostChanged();
  }

  if (popped) {
    host->reactivated();
  } else {
    const QVariantMap properties = host->qmlProperties();
    const QUrl url = host->qmlComponentUrl();
    if (replaced)
      emit commandViewReplaced(url, properties);
    else
      emit commandViewPushed(url, properties);
    host->pushed();
  }

  updateCompacted();
}

void LauncherWindow::readSearchAccessory() {
  auto *host = qobject_cast<ViewHostBase *>(m_context.navigation->currentView());
  if (!host)
    return;
  const QUrl url = host->searchAccessoryUrl();
  if (url == m_searchAccessoryUrl)
    return;
  m_searchAccessoryUrl = url;
  emit searchAccessoryChanged();
}

void LauncherWindow::updateCompacted() {
  const NavigationController *navigation = m_context.navigation;
  const config::ConfigValue &config = m_context.services->config()->value();
  const bool noticeShown =
      m_notices && (m_notices->hasNews() || (config.updates.show_notice && m_notices->hasUpdate()));
  const bool compact = config.launcher_window.compact_mode.enabled && !noticeShown && !m_actionPanel->isOpen() && navigation->searchText().isEmpty() &&
                       navigation->viewCount() == 1 && !m_toastActive;
  setCompacted(compact);
}

void LauncherWindow::setNotices(std::shared_ptr<const AbstractLauncherNotices> notices) {
  m_notices = std::move(notices);
  updateCompacted();
}

void LauncherWindow::setCompacted(bool compacted) {
  if (m_compacted == compacted)
    return;
  m_compacted = compacted;
  emit compactedChanged();
}

void LauncherWindow::expand() { setCompacted(false); }

void LauncherWindow::setAskAIAvailability(std::shared_ptr<const AbstractAskAIAvailability> availability) {
  m_askAIAvailability = std::move(availability);
  updateAskAIAvailability();
}

void LauncherWindow::updateAskAIAvailability() {
  m_askAIAvailable = m_askAIAvailability && m_askAIAvailability->available();
  updateCanAskAI();
}

// A selection with arguments keeps Tab for its fields: Ask AI then is neither offered nor run.
bool LauncherWindow::canAskAIFor(const QString &text) const {
  return m_askAIAvailable && m_atRoot && !m_hasCompleter && !text.isEmpty();
}

void LauncherWindow::updateCanAskAI() { setCanAskAI(canAskAIFor(m_context.navigation->searchText())); }

void LauncherWindow::setCanAskAI(bool value) {
  if (m_canAskAI == value)
    return;
  m_canAskAI = value;
  emit canAskAIChanged();
}

void LauncherWindow::forwardSearchText(const QString &text) {
  m_context.navigation->forwardSearchText(text);
  updateCanAskAI();
  updateCompacted();
}

void LauncherWindow::onCompletionCreated(const CompleterState &state) {
  m_hasCompleter = true;
  m_completerArgs.clear();
  for (const CommandArgument &arg : state.args) {
    QVariantMap map{{QStringLiteral("name"), arg.name},
                    {QStringLiteral("placeholder"), arg.placeholder},
                    {QStringLiteral("required"), arg.required},
                    {QStringLiteral("type"), argumentType(arg.type)}};
    if (arg.data) {
      QVariantList choices;
      for (const CommandArgument::Choice &choice : *arg.data)
        choices.append(QVariantMap{{QStringLiteral("title"), choice.title}, {QStringLiteral("value"), choice.value}});
      map.insert(QStringLiteral("data"), choices);
    }
    m_completerArgs.append(map);
  }
  m_completerIcon = state.icon.toUrl().toString();
  ArgumentValues empty;
  for (const CommandArgument &arg : state.args)
    empty.emplace_back(arg.name, QString());
  m_completerValues = valueMaps(empty);
  updateCanAskAI();
  // The argument fields exist before their values arrive.
  emit completerChanged();
  emit completerValuesChanged();
}

void LauncherWindow::fitRows(int height) {
  if (m_requestedRows <= 0 || height <= 0 || height == m_rowsHeight)
    return;
  m_rowsHeight = height;
  emit windowSizeChanged();
}

void LauncherWindow::setCompleterValue(int index, const QString &value) {
  ArgumentValues values = m_context.navigation->completionValues();
  if (index < 0 || std::size_t(index) >= values.size())
    return;
  values[std::size_t(index)].second = value;
  m_context.navigation->setCompletionValues(values);
}

void LauncherWindow::onToastActivated(const Toast *toast) {
  m_toastActive = true;
  m_toastTitle = toast->title();
  m_toastMessage = toast->message();
  m_toastStyle = int(toast->style());
  updateCompacted();
  emit toastChanged();
  emit toastActiveChanged();
}

void LauncherWindow::onOverlayChanged() {
  QObject *host = m_context.overlay->host();
  m_hasOverlay = host != nullptr;
  m_overlayHost = host;
  m_overlayUrl = host ? host->property("qmlComponentUrl").toUrl() : QUrl();
  emit overlayChanged();
}

// --- the platform window ---

void LauncherWindow::applyWindowVisibility(bool visible) {
  if (!m_window)
    return;
  AbstractWindowInput *input = windowInput();
  if (visible) {
    m_hiddenCleanupTimer.stop();
    m_hiddenReleaseTimer.stop();
    updateCompacted();
    // A hidden window still counted active has its focus loss on the way.
    m_hideFocusLossPending = m_window->isActive();
    m_window->show();
    m_window->raise();
    // Windows moves the foreground only to a program that just received input.
    if (input)
      input->sendEmptyInput();
    m_window->requestActivate();
    return;
  }
  cancelCommandHold();
  // The application that gets the foreground must not see the releases of keys pressed here.
  if (input)
    input->suppressHeldKeyReleases();
  // A drop as the user would have made it: snapped and saved before the window goes.
  if (m_dragging)
    endWindowDrag();
  m_window->hide();
  updateWindowTitle();
  m_hiddenCleanupTimer.start();
  m_hiddenReleaseTimer.start();
}

void LauncherWindow::releaseHiddenGraphics() {
  if (!m_window || m_window->isVisible())
    return;
  // The caches the scene graph keeps (glyphs, textures, pipelines) go; the graphics context and
  // the scene graph stay, since making them again would cost the next show several frames.
  m_window->releaseResources();
  heap::returnFreedMemorySoon();
}

void LauncherWindow::applyWindowActivation() {
  if (!m_window)
    return;
  const bool active = m_window->isActive();
  if (active)
    m_hideFocusLossPending = false;
  else
    cancelCommandHold();
  if (!keepsThroughFocusLoss())
    m_context.navigation->setWindowActive(active);
}

bool LauncherWindow::keepsThroughFocusLoss() const {
  // Behind a file dialog, or while another window's selection is being copied, the launcher
  // loses activation on purpose.
  return m_filePicking || foregroundLent() || m_hideFocusLossPending;
}

void LauncherWindow::setCommandHeld(bool held) {
  if (m_commandHeld == held)
    return;
  m_commandHeld = held;
  emit commandHeldChanged();
}

void LauncherWindow::cancelCommandHold() {
  m_commandHoldTimer.stop();
  setCommandHeld(false);
}

bool LauncherWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched != m_window.data())
    return QObject::eventFilter(watched, event);
  NavigationController *navigation = m_context.navigation;
  switch (event->type()) {
  case QEvent::Show:
    navigation->showWindow();
    break;
  case QEvent::Hide:
    navigation->closeWindow();
    break;
  case QEvent::MouseButtonPress:
    m_hideFocusLossPending = false; // input reaches only a window that has the focus
    break;
  case QEvent::KeyPress:
    m_hideFocusLossPending = false;
    [[fallthrough]];
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
    if (filterKey(static_cast<QKeyEvent *>(event)))
      return true;
    break;
  case QEvent::MouseMove:
    if (m_closeOnFocusLoss) {
      const auto *move = static_cast<QMouseEvent *>(event);
      const QRect bounds(0, 0, m_window->width(), m_window->height());
      // A move outside the window arrives only while the pointer has left it.
      if (move->buttons() == Qt::NoButton && !bounds.contains(move->position().toPoint()))
        navigation->closeWindow();
    }
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}

// --- keys ---

bool LauncherWindow::dispatchShortcut(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode) {
  if (m_actionPanel->capturesAllKeys())
    return false;
  const Keyboard::ShortcutCandidates candidates = Keyboard::Shortcut::fromKey(key, modifiers, scanCode);
  if (candidates.count == 0)
    return false;
  const Keyboard::Shortcut &shortcut = candidates.shortcuts[0];
  const Qt::KeyboardModifiers held = shortcut.modifiers & ~Qt::KeypadModifier;
  if (held == Qt::NoModifier) {
    if (shortcut.key != Qt::Key_Return)
      return false;
    // The first Return of a compacted window only expands it.
    if (m_compacted) {
      setCompacted(false);
      return true;
    }
  }
  if (shortcut.isModifierKey())
    return false;
  // Select-all, copy, paste and undo stay with the text field, whatever is bound to them.
  if (held == Qt::ControlModifier &&
      (shortcut.key == Qt::Key_A || shortcut.key == Qt::Key_C || shortcut.key == Qt::Key_V || shortcut.key == Qt::Key_Z))
    return false;
  // The navigation keys of the configured scheme move in the list, whatever action is bound to
  // them: a move key that removed an entry instead would lose it.
  const config::Manager *config = m_context.services ? m_context.services->config() : nullptr;
  const QString scheme = config ? QString::fromStdString(config->value().keybinding) : QString();
  if (Keyboard::matchNavigationScheme(key, modifiers, scheme) != 0)
    return false;
  if (m_actionPanel->runShortcut(std::span(candidates.shortcuts.data(), std::size_t(candidates.count))))
    return true;
  return openSettingsFromKey(candidates);
}

bool LauncherWindow::forwardKey(int key, int modifiers, int scanCode) {
  return dispatchShortcut(key, Qt::KeyboardModifiers::fromInt(modifiers), quint32(scanCode));
}

void LauncherWindow::trackCommandHold(const QKeyEvent &event) {
  Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
  const std::optional<Qt::KeyboardModifier> modifierKey = Keyboard::modifierForKey(event.key());
  if (modifierKey) {
    if (event.type() == QEvent::KeyPress)
      held |= *modifierKey;
    else
      held &= ~*modifierKey;
  }
  if (held == Qt::ControlModifier) {
    if (event.type() != QEvent::KeyPress)
      return;
    if (modifierKey) {
      if (!m_commandHeld && !m_commandHoldTimer.isActive())
        m_commandHoldTimer.start();
      return;
    }
  }
  cancelCommandHold();
}

bool LauncherWindow::filterKey(QKeyEvent *event) {
  const QEvent::Type type = event->type();
  // Every later receiver sees the keypad's keys as the main keyboard's.
  if (type != QEvent::ShortcutOverride && (event->modifiers() & Qt::KeypadModifier))
    event->setModifiers(event->modifiers() & ~Qt::KeypadModifier);
  trackCommandHold(*event);
  if (type != QEvent::KeyPress)
    return false;
  // In a command's argument fields the plain keys are the field's: Up is no step in the search
  // history and Space no alias completion there; Control and a digit still pick a row.
  const bool plainKeyInArguments = keyboardInArguments() && (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
  if (!m_hasOverlay && !m_alertModel->isVisible() && !m_actionPanel->isOpen() && !m_footerPanel->isOpen()
      && !keyboardInPopup() && !plainKeyInArguments) {
    // The list views take Control and a digit here, before the search field sees it.
    if (auto *host = qobject_cast<ViewHostBase *>(m_commandViewHost.data()); host && host->inputFilter(event))
      return true;
  }
  if (event->modifiers() == Qt::NoModifier)
    return false;
  return dispatchShortcut(event->key(), event->modifiers(), event->nativeScanCode());
}

// An open pop-up of the window (a dropdown's choices) has the keyboard: its keys are its own, as
// the action panel's are, never the view's (Up in the choices is no step in the search history).
bool LauncherWindow::keyboardInPopup() const {
  for (const QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr; item; item = item->parentItem())
    if (item->inherits("QQuickPopupItem"))
      return true;
  return false;
}

// The keyboard is in one of the argument fields shown after the search text.
bool LauncherWindow::keyboardInArguments() const {
  for (const QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr; item; item = item->parentItem())
    if (item->objectName() == QLatin1StringView("argCompleter"))
      return true;
  return false;
}

void LauncherWindow::handleTab() {
  // Tab at the root opens Quick AI with the query while canAskAI holds.
  NavigationController *navigation = m_context.navigation;
  if (!m_canAskAI || !navigation->isAtRoot())
    return;
  ActivationOptions options;
  options.props.fallbackText = navigation->searchText();
  options.toggle = true;
  navigation->activateEntrypoint(EntrypointId{"ai", "quick"}, options);
}

void LauncherWindow::handleEscape() {
  if (m_context.services->config()->value().escape_key_behavior == "close_window") {
    m_context.navigation->closeWindow();
    return;
  }
  m_context.navigation->goBack();
  emit viewNavigatedBack();
}

void LauncherWindow::goBack() {
  m_context.navigation->goBack();
  emit viewNavigatedBack();
}

void LauncherWindow::popToRoot() {
  m_context.navigation->popToRoot(true);
  emit viewNavigatedBack();
}

// --- placement and dragging ---

namespace {

// A snap position attracts the window's corner from less than 32 pixels away.
constexpr int kSnapDistanceSquared = 32 * 32;
// A restored window keeps at least this much of itself on the desktop, both ways.
constexpr int kMinimumVisible = 40;

QScreen *screenUnderCursor() { return QGuiApplication::screenAt(QCursor::pos()); }

} // namespace

QRect LauncherWindow::cursorScreenGeometry() const {
  QScreen *screen = screenUnderCursor();
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

bool LauncherWindow::canPlace() const { return m_window && canPositionWindow(); }

void LauncherWindow::positionOnCursorScreen() {
  if (!canPlace())
    return;
  QScreen *screen = screenUnderCursor();
  centreOn(screen ? screen : QGuiApplication::primaryScreen());
}

void LauncherWindow::centreOn(const QScreen *screen) {
  if (!screen)
    return;
  const QRect area = screen->availableGeometry();
  // The full height, not the current one: a compacted window keeps its search bar in place.
  const int height = windowSize().height();
  m_window->setPosition(area.left() + (area.width() - m_window->width()) / 2,
                        area.top() + (area.height() - height) / 3);
}

bool LauncherWindow::restoreWindowPosition() {
  if (!canPlace())
    return false;
  const std::optional<LauncherWindowPosition> saved = readLauncherWindowPosition(launcherWindowPositionPath());
  if (!saved)
    return false;
  const QString name = QString::fromStdString(saved->screen);
  const QList<QScreen *> screens = QGuiApplication::screens();
  const auto found = std::ranges::find_if(screens, [&name](const QScreen *screen) { return screen->name() == name; });
  if (found == screens.end())
    return false;
  const QPoint position = (*found)->geometry().topLeft() + QPoint(saved->x, saved->y);
  const QRect visible = QRect(position, m_window->size()).intersected((*found)->virtualGeometry());
  if (visible.width() < kMinimumVisible || visible.height() < kMinimumVisible)
    return false;
  m_window->setPosition(position);
  return true;
}

void LauncherWindow::placeWindow() {
  if (!restoreWindowPosition())
    positionOnCursorScreen();
}

void LauncherWindow::prepareShow() {
  if (!m_window)
    return;
  m_window->setOpacity(0);
  placeWindow();
}

void LauncherWindow::finalizeShow() {
  QTimer::singleShot(0, this, [this] {
    if (!m_window)
      return;
    placeWindow();
    m_window->setOpacity(1);
  });
}

void LauncherWindow::savePosition() {
  const QScreen *screen = m_window->screen();
  if (!screen)
    return;
  const QPoint corner = m_window->position() - screen->geometry().topLeft();
  const std::filesystem::path path = launcherWindowPositionPath();
  const LauncherWindowPosition position{screen->name().toStdString(), corner.x(), corner.y()};
  if (!writeLauncherWindowPosition(path, position))
    qCWarning(lcLauncherWindow).noquote() << "Failed to write launcher window position"
                                          << QString::fromStdString(path.string());
}

void LauncherWindow::beginWindowDrag() {
  if (m_dragging || !canPlace())
    return;
  m_dragOffset = QCursor::pos() - m_window->position();
  QScreen *screen = screenUnderCursor();
  buildSnapAnchors(screen ? screen : m_window->screen());
  updateActiveAnchor(m_window->position());
  m_dragging = true;
  emit dragOverlayChanged();
}

void LauncherWindow::updateWindowDrag() {
  if (!m_dragging || !m_window)
    return;
  const QPoint position = QCursor::pos() - m_dragOffset;
  if (QScreen *screen = screenUnderCursor(); screen && screen != m_dragScreen)
    buildSnapAnchors(screen);
  m_window->setPosition(position);
  updateActiveAnchor(position);
}

void LauncherWindow::endWindowDrag() {
  if (!m_dragging || !m_window)
    return;
  if (m_dragActiveAnchor >= 0)
    m_window->setPosition(m_snapAnchors[m_dragActiveAnchor]);
  savePosition();
  m_dragging = false;
  emit dragOverlayChanged();
  if (m_dragActiveAnchor != -1) {
    m_dragActiveAnchor = -1;
    emit dragActiveAnchorChanged();
  }
}

void LauncherWindow::registerDragOverlay(QQuickWindow *window) { m_guideWindow = window; }

void LauncherWindow::buildSnapAnchors(QScreen *screen) {
  m_dragScreen = screen;
  m_snapAnchors.clear();
  m_dragAnchors.clear();
  m_dragGuideXs.clear();
  m_dragGuideYs.clear();
  if (!screen || !m_window)
    return;
  const QRect area = screen->availableGeometry();
  const QPoint origin = screen->geometry().topLeft();
  const int w = m_window->width();
  const int h = m_window->height();
  const int columns[] = {area.left(), area.left() + (area.width() - w) / 2, area.left() + area.width() - w};
  const int rows[] = {area.top(), area.top() + (area.height() - h) / 2, area.top() + area.height() - h};
  for (const int y : rows) {
    for (const int x : columns) {
      m_snapAnchors.append(QPoint(x, y));
      // The guide lines run through the window's centre at each position, in the guide window's
      // coordinates.
      const int cx = x + w / 2 - origin.x();
      const int cy = y + h / 2 - origin.y();
      m_dragAnchors.append(QVariantMap{{QStringLiteral("x"), cx}, {QStringLiteral("y"), cy}});
      if (!m_dragGuideXs.contains(cx))
        m_dragGuideXs.append(cx);
      if (!m_dragGuideYs.contains(cy))
        m_dragGuideYs.append(cy);
    }
  }
  m_dragOverlayGeometry = screen->geometry();
  emit dragOverlayChanged();
}

void LauncherWindow::updateActiveAnchor(QPoint position) {
  int best = -1;
  int limit = kSnapDistanceSquared;
  for (qsizetype i = 0; i < m_snapAnchors.size(); ++i) {
    const QPoint delta = position - m_snapAnchors[i];
    const int distance = delta.x() * delta.x() + delta.y() * delta.y();
    if (distance < limit) {
      best = int(i);
      limit = distance;
    }
  }
  if (best == m_dragActiveAnchor)
    return;
  m_dragActiveAnchor = best;
  emit dragActiveAnchorChanged();
}

// --- file dialogs ---

void LauncherWindow::onDialogOpened() {
  if (!m_window || !m_window->isActive())
    return;
  m_filePicking = true;
  emit filePickingChanged();
}

void LauncherWindow::onDialogClosed(bool resumeCaller) {
  if (!m_filePicking)
    return;
  m_filePicking = false;
  emit filePickingChanged();
  if (resumeCaller) {
    if (m_window)
      m_window->requestActivate();
    return;
  }
  m_context.navigation->closeWindow();
  // A stack kept for the dialog follows the configuration again.
  m_context.navigation->releaseSuspendedClose();
}

void LauncherWindow::cancelFileDialogOnPop() {
  FileChooserService *chooser = m_context.services->fileChooser();
  if (m_window && m_window->isActive() && chooser && chooser->active())
    chooser->cancel();
}

// --- the title ---

void LauncherWindow::updateWindowTitle() {
  if (!m_window)
    return;
  const NavigationController *navigation = m_context.navigation;
  QString title = m_baseTitle;
  if (!navigation->isAtRoot()) {
    if (const AbstractCmd *command = navigation->activeCommand())
      title = QStringLiteral("%1 [%2]").arg(m_baseTitle, QString::fromStdString(command->uniqueId().toString()));
  }
  m_pendingTitle.clear();
  if (m_window->title() == title)
    return;
  // Renaming a visible window that already names a command waits for the new page to be drawn.
  if (m_window->isVisible() && m_window->title() != m_baseTitle) {
    m_pendingTitle = title;
    applyPendingTitle(kTitleDelayFrames);
    return;
  }
  m_window->setTitle(title);
}

void LauncherWindow::applyPendingTitle(int framesLeft) {
  // frameSwapped comes from the render side; queued, the handler runs here on the GUI thread.
  connect(
      m_window, &QQuickWindow::frameSwapped, this,
      [this, framesLeft] {
        if (m_pendingTitle.isEmpty() || !m_window)
          return;
        if (framesLeft > 1) {
          applyPendingTitle(framesLeft - 1);
          return;
        }
        m_window->setTitle(std::exchange(m_pendingTitle, QString()));
      },
      Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}
