// The launcher window's controller; see the header.
#include "server/launcher/launcher_window.h"

#include "server/launcher/launcher_notices.h"

#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/config/keyboard_shortcut.h"
#include "server/core/application_context.h"
#include "server/core/file_chooser_service.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_selection_service.h"
#include "server/launcher/ask_ai_availability.h"
#include "server/launcher/dmenu_view_host.h"
#include "server/launcher/hud_bridge.h"
#include "server/launcher/key_router.h"
#include "server/launcher/foreground_input.h"
#include "server/launcher/keyboard_focus.h"
#include "server/launcher/stays_on_top.h"
#include "server/launcher/type_ahead.h"
#include "server/launcher/window_size_bounds.h"
#include "server/quick/key_target.h"
#include "server/quick/work_area_fit.h"
#include "server/views/action_panel_controller.h"
#include "server/views/alert_model.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/overlay_controller.h"

#include "common/heap.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcLauncherWindow, "orvanta.launcher.window")

// What the key router reads of the window and asks of it.
class LauncherWindow::KeyWindow final : public KeyRouter::Window {
public:
  explicit KeyWindow(LauncherWindow &launcher) : m_launcher(launcher) {}

  bool compacted() const override { return m_launcher.m_compacted; }
  void expand() override { m_launcher.setCompacted(false); }
  bool hasOverlay() const override { return m_launcher.m_hasOverlay; }
  bool alertVisible() const override { return m_launcher.m_alertModel->isVisible(); }
  bool canAskAI() const override { return m_launcher.m_canAskAI; }
  bool backAllowed() const override { return m_launcher.m_showBackButton && m_launcher.popOnBackspace(); }
  bool searchEditable() const override { return m_launcher.m_searchVisible && m_launcher.m_searchInteractive; }
  bool hasAccessory() const override { return !m_launcher.m_searchAccessoryUrl.isEmpty(); }
  void focusSearch() override { emit m_launcher.searchFocusRequested(); }
  bool focusOverlay() override {
    emit m_launcher.overlayFocusRequested();
    const QQuickWindow *window = m_launcher.window();
    for (QQuickItem *item = window ? window->activeFocusItem() : nullptr; item; item = item->parentItem())
      if (const KeyTargetAttached *target = KeyTarget::of(item); target && target->role() == KeyTarget::Overlay)
        return true;
    return false;
  }
  void leaveOverlay() override { m_launcher.leaveOverlay(); }
  void openAccessory() override { emit m_launcher.searchAccessoryRequested(); }
  void askAI() override { m_launcher.handleTab(); }
  void escape() override { m_launcher.handleEscape(); }
  void goBack() override { m_launcher.goBack(); }
  void popToRoot() override { m_launcher.popToRoot(); }

private:
  LauncherWindow &m_launcher;
};

void LauncherWindow::createKeyRouter() {
  m_keys = new KeyRouter(m_context, std::make_unique<KeyWindow>(*this), *m_actionPanel, *m_footerPanel, this);
  connect(m_keys, &KeyRouter::commandHeldChanged, this, &LauncherWindow::commandHeldChanged);
  connect(m_keys, &KeyRouter::quickAccessClaimsChanged, this, &LauncherWindow::quickAccessClaimsChanged);
}

bool LauncherWindow::commandHeld() const { return m_keys->commandHeld(); }

int LauncherWindow::quickAccessClaims() const { return m_keys->quickAccessClaims(); }

const QTimer &LauncherWindow::commandHoldTimer() const { return m_keys->commandHoldTimer(); }
const TypeAhead *LauncherWindow::typeAhead() const { return m_keys->typeAhead(); }

void LauncherWindow::cancelCommandHold() { m_keys->cancelCommandHold(); }

void LauncherWindow::routeKeysOf(QQuickWindow *window) { m_keys->routeKeysOf(window); }

LauncherWindow::LauncherWindow(ApplicationContext &context, QObject *parent)
    : LauncherWindow(context, parent, WindowSources{}) {}

LauncherWindow::LauncherWindow(ApplicationContext &context, QObject *parent, WindowSources sources)
    : QObject(parent), m_context(context) {
  // Made before the QML loads: the window's first bindings already ask where it stands.
  m_placement = new LauncherPlacement([this] { return windowSize(); }, this);
  connect(m_placement, &LauncherPlacement::overlayChanged, this, &LauncherWindow::dragOverlayChanged);
  connect(m_placement, &LauncherPlacement::activeAnchorChanged, this, &LauncherWindow::dragActiveAnchorChanged);
  m_keyboard = new KeyboardFocus(this);
  // A click on another program's window ends the showing, as the focus it takes would.
  connect(m_keyboard, &KeyboardFocus::clickedElsewhere, this, [this] { m_context.navigation->closeWindow(); });
  m_stacking = new StaysOnTop(this);
  m_actionPanel = new ActionPanelController(&m_context, this);
  m_footerPanel = new ActionPanelController(&m_context, this);
  m_alertModel = new AlertModel(m_context.navigation, this);
  buildFooterMenu();
  createKeyRouter();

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
  if (m_context.services)
    qmlSingletonInstances().insert(m_engine.get(), m_context.services);

  connectAskAIInputs();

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
    m_keys->stopRoutingKeysOf(m_window);
    m_window->removeEventFilter(this);
    m_window->disconnect(this);
  }
  m_engine.reset();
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
  m_placement->setWindow(m_window);
  m_keyboard->setWindow(m_window);
  m_stacking->setWindow(m_window);
  m_baseTitle = m_window->title();
  m_window->setProperty(kShowsToastsProperty, true);
  m_context.navigation->setLauncherWindow(m_window);
  connect(m_window, &QWindow::activeChanged, this, &LauncherWindow::applyWindowActivation);
  // Another screen bounds the size otherwise.
  connect(m_window, &QWindow::screenChanged, this, &LauncherWindow::windowSizeChanged);
  // After the router's: the filter installed last sees each event first, and this one lets keys by.
  m_keys->routeKeysOf(m_window);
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
  // A picker takes the keyboard as the menu programs it stands in for do.
  connect(navigation, &Nav::currentViewChanged, this, &LauncherWindow::updateKeyboardHold);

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
  connectArgumentFields();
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

bool LauncherWindow::canPositionWindow() const { return LauncherPlacement::canPositionWindow(); }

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

void LauncherWindow::forwardSearchText(const QString &text) {
  m_context.navigation->forwardSearchText(text);
  updateCanAskAI();
  updateCompacted();
}

void LauncherWindow::fitRows(int height) {
  if (m_requestedRows <= 0 || height <= 0 || height == m_rowsHeight)
    return;
  m_rowsHeight = height;
  emit windowSizeChanged();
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

void LauncherWindow::leaveOverlay() {
  QObject *host = m_context.overlay ? m_context.overlay->host() : nullptr;
  if (!host)
    return;
  // A host that can be given up says how (a sign-in is cancelled); any other goes with its command.
  if (host->metaObject()->indexOfMethod("abort()") >= 0) {
    QMetaObject::invokeMethod(host, "abort", Qt::DirectConnection);
    return;
  }
  m_context.navigation->popToRoot(true);
  m_context.overlay->clear();
}

void LauncherWindow::onOverlayChanged() {
  QObject *host = m_context.overlay->host();
  m_hasOverlay = host != nullptr;
  m_overlayHost = host;
  m_overlayUrl = host ? host->property("qmlComponentUrl").toUrl() : QUrl();
  emit overlayChanged();
}

// --- the platform window ---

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
  case QEvent::KeyPress:
    m_hideFocusLossPending = false; // input reaches only a window that has the focus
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


void LauncherWindow::applyWindowVisibility(bool visible) {
  if (!m_window)
    return;
  AbstractForegroundInput *input = foregroundInput();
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
    m_keyboard->shown();
    // Shown again while it still had the focus (hidden and shown on one turn): no activation
    // change comes, and the toggle must count it active.
    if (m_window->isActive())
      m_context.navigation->setWindowActive(true);
    return;
  }
  cancelCommandHold();
  // The application that gets the foreground must not see the releases of keys pressed here.
  if (input)
    input->suppressHeldKeyReleases();
  // A drop as the user would have made it: snapped and saved before the window goes.
  if (m_placement->dragging())
    m_placement->endDrag();
  m_window->hide();
  m_keyboard->hidden();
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
  // A window that keeps its showing through a loss is still active for the toggle, and always
  // once it has the focus (a picker that took it back, holding the keyboard all along).
  if (active || !keepsThroughFocusLoss())
    m_context.navigation->setWindowActive(active);
}

void LauncherWindow::updateKeyboardHold() {
  // A picker holds the keyboard everywhere; on X11, where the window is no managed one, the
  // launcher does too. Behind its own file dialog the dialog has the keys.
  const bool picker = qobject_cast<DMenuViewHost *>(m_context.navigation->currentView()) != nullptr;
  const bool unmanaged = QGuiApplication::platformName() == QLatin1String("xcb");
  m_keyboard->setHeld((picker || unmanaged) && !m_filePicking);
}

bool LauncherWindow::keepsThroughFocusLoss() const {
  // Behind a file dialog, or while another window's selection is being copied, the launcher
  // loses activation on purpose.
  return m_filePicking || foregroundLent() || m_hideFocusLossPending || m_keyboard->keepsThroughFocusLoss();
}

void LauncherWindow::registerDragOverlay(QQuickWindow *window) { m_guideWindow = window; }

// --- file dialogs ---

void LauncherWindow::onDialogOpened() {
  if (!m_window || !m_window->isActive())
    return;
  m_filePicking = true;
  emit filePickingChanged();
  updateKeyboardHold();
  // The dialog is drawn a moment before it has the keyboard: what is typed at it meanwhile
  // reaches the launcher, and is the dialog's.
  if (TypeAhead *typeAhead = m_keys->typeAhead())
    typeAhead->keepForWindow(m_window, nullptr);
  // QML opens the toolkit's dialog right after this: a window of its own, the launcher's
  // transient, shown over it. Where no window manager hands it the keyboard (the launcher is no
  // managed window), it would be left without keys behind the launcher's focus.
  QTimer::singleShot(0, this, &LauncherWindow::presentDialog);
}

void LauncherWindow::presentDialog() {
  if (m_window && m_filePicking)
    presentDialogsOver(m_window);
}

void LauncherWindow::onDialogClosed(bool resumeCaller) {
  if (!m_filePicking)
    return;
  m_filePicking = false;
  emit filePickingChanged();
  if (TypeAhead *typeAhead = m_keys->typeAhead())
    typeAhead->windowNotComing();
  updateKeyboardHold();
  // Also where the request ended without a dialog to hand the keyboard back as it hides.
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

