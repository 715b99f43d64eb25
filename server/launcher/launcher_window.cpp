// The launcher window's controller; see the header.
#include "server/launcher/launcher_window.h"

#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/core/application_context.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_selection_service.h"
#include "server/launcher/abstract_foreground_input.h"
#include "server/launcher/argument_fields.h"
#include "server/launcher/ask_ai_offer.h"
#include "server/launcher/compact_form.h"
#include "server/launcher/dmenu/dmenu_view_host.h"
#include "server/launcher/footer_menu.h"
#include "server/launcher/hidden_window_cleanup.h"
#include "server/launcher/hud/launcher_hud.h"
#include "server/launcher/keys/key_router.h"
#include "server/launcher/keyboard_focus.h"
#include "server/launcher/launcher_file_dialog.h"
#include "server/launcher/launcher_overlay.h"
#include "server/launcher/launcher_placement.h"
#include "server/launcher/launcher_search.h"
#include "server/launcher/launcher_toast.h"
#include "server/launcher/search_paste.h"
#include "server/launcher/stays_on_top.h"
#include "server/launcher/keys/type_ahead.h"
#include "server/launcher/view_leaving.h"
#include "server/launcher/window_sizing.h"
#include "server/launcher/window_title.h"
#include "server/quick/key_target.h"
#include "server/quick/window_keyboard.h"
#include "server/views/action_panel_controller.h"
#include "server/views/alert_model.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <limits>
#include <utility>

Q_LOGGING_CATEGORY(lcLauncherWindow, "orvanta.launcher.window")

// What the key router reads of the window and asks of it.
class LauncherWindow::KeyWindow final : public KeyRouter::Window {
public:
  explicit KeyWindow(LauncherWindow &launcher) : m_launcher(launcher) {}

  bool compacted() const override { return m_launcher.m_compact->active(); }
  void expand() override { m_launcher.m_compact->expand(); }
  bool hasOverlay() const override { return m_launcher.m_overlay->active(); }
  bool alertVisible() const override { return m_launcher.m_alertModel->isVisible(); }
  bool canAskAI() const override { return m_launcher.m_askAI->offered(); }
  bool backAllowed() const override { return m_launcher.m_showBackButton && m_launcher.popOnBackspace(); }
  bool searchEditable() const override { return m_launcher.m_search->editable(); }
  bool hasAccessory() const override { return !m_launcher.m_search->accessoryUrl().isEmpty(); }
  void focusSearch() override { emit m_launcher.m_search->focusRequested(); }
  bool focusOverlay() override {
    emit m_launcher.m_overlay->focusRequested();
    const QQuickWindow *window = m_launcher.window();
    for (QQuickItem *item = window ? window->activeFocusItem() : nullptr; item; item = item->parentItem())
      if (const KeyTargetAttached *target = KeyTarget::of(item); target && target->role() == KeyTarget::Overlay)
        return true;
    return false;
  }
  void leaveOverlay() override { m_launcher.m_overlay->leave(); }
  void openAccessory() override { emit m_launcher.m_search->accessoryRequested(); }
  void askAI() override { m_launcher.m_askAI->run(); }
  void escape() override { m_launcher.m_leaving->escape(); }
  void goBack() override { m_launcher.m_leaving->goBack(); }
  void popToRoot() override { m_launcher.m_leaving->popToRoot(); }

private:
  LauncherWindow &m_launcher;
};

void LauncherWindow::createKeyRouter() {
  m_keys = new KeyRouter(m_context, std::make_unique<KeyWindow>(*this), *m_actionPanel, *m_footerMenu->panel(), this);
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
  m_sizing = new WindowSizing(m_context, this);
  m_placement = new LauncherPlacement(*m_sizing, this);
  m_keyboard = new KeyboardFocus(this);
  m_stacking = new StaysOnTop(this);
  m_actionPanel = new ActionPanelController(&m_context, this);
  m_footerMenu = new FooterMenu(m_context, this);
  m_alertModel = new AlertModel(m_context.navigation, this);
  NavigationController &navigation = *m_context.navigation;
  m_search = new LauncherSearch(navigation, this);
  m_arguments = new ArgumentFields(navigation, this);
  m_askAI = new AskAIOffer(navigation, *m_arguments, this);
  m_leaving = new ViewLeaving(m_context, this);
  m_paste = new SearchPaste(m_context, this);
  m_toast = new LauncherToast(this);
  m_compact = new CompactForm(m_context, *m_actionPanel, *m_toast, this);
  m_overlay = new LauncherOverlay(m_context, this);
  m_title = new WindowTitle(navigation, this);
  createKeyRouter();
  m_fileDialog = new LauncherFileDialog(m_context, *m_keys, this);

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

  m_hiddenCleanup = new HiddenWindowCleanup(*m_engine, this);
  connectParts();
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
    if (focus != m_window.data())
      cancelCommandHold();
  });

  loadWindows(sources);
  if (!qEnvironmentVariableIsSet("ORVANTA_DISABLE_HUD"))
    m_hud = (new LauncherHud(*m_engine, navigation, sources.hudWindow, this))->bridge();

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
  m_title->setWindow(m_window);
  m_fileDialog->setWindow(m_window);
  m_hiddenCleanup->setWindow(m_window);
  m_window->setProperty(kShowsToastsProperty, true);
  m_context.navigation->setLauncherWindow(m_window);
  connect(m_window, &QWindow::activeChanged, this, &LauncherWindow::applyWindowActivation);
  m_sizing->setWindow(m_window);
  // After the router's: the filter installed last sees each event first, and this one lets keys by.
  m_keys->routeKeysOf(m_window);
  m_window->installEventFilter(this);
}

// Who follows whom among the parts. Where several follow one moment they hear it in the order
// written here, before anything connected later (the QML).
void LauncherWindow::connectParts() {
  using W = LauncherWindow;
  // Shown: what was let go while hidden comes back before the form is decided; the keyboard is
  // taken once the platform window shows. Hidden: the keyboard goes first, the title is the bare
  // name again, then what a hidden window lets go is let go.
  connect(this, &W::windowShowing, m_hiddenCleanup, &HiddenWindowCleanup::shown);
  connect(this, &W::windowShowing, m_compact, &CompactForm::update);
  connect(this, &W::windowShown, m_keyboard, &KeyboardFocus::shown);
  connect(this, &W::windowHidden, m_keyboard, &KeyboardFocus::hidden);
  connect(this, &W::windowHidden, m_title, &WindowTitle::update);
  connect(this, &W::windowHidden, m_hiddenCleanup, &HiddenWindowCleanup::hidden);
  // A view arriving is named in the title, ends the last view's size request and brings its own
  // accessory, all before its page is announced; once the view heard it, the form is decided.
  connect(this, &W::viewArriving, m_title, &WindowTitle::update);
  connect(this, &W::viewArriving, m_sizing, &WindowSizing::clearRequest);
  connect(this, &W::viewArriving, m_search, &LauncherSearch::followAccessoryOf);
  connect(this, &W::viewArrived, m_compact, &CompactForm::update);
  // Ask AI is offered at the root, for the text typed, without argument fields.
  connect(this, &W::atRootChanged, m_askAI, &AskAIOffer::update);
  connect(m_arguments, &ArgumentFields::activeChanging, m_askAI, &AskAIOffer::update);
  connect(m_search, &LauncherSearch::textTyped, m_askAI, &AskAIOffer::update);
  // The compact form follows the text and a toast.
  connect(m_search, &LauncherSearch::textTyped, m_compact, &CompactForm::update);
  connect(m_search, &LauncherSearch::textSet, m_compact, &CompactForm::update);
  connect(m_toast, &LauncherToast::arriving, m_compact, &CompactForm::update);
  // The two panels exclude each other; opening either one expands the window.
  ActionPanelController *footerPanel = m_footerMenu->panel();
  connect(footerPanel, &ActionPanelController::openChanged, this, [this, footerPanel] {
    if (!footerPanel->isOpen())
      return;
    m_compact->expand();
    m_actionPanel->close();
  });
  connect(m_actionPanel, &ActionPanelController::openChanged, this, [this, footerPanel] {
    if (!m_actionPanel->isOpen())
      return;
    m_compact->expand();
    footerPanel->close();
  });
  // Behind its own file dialog the dialog has the keys; a click on another program's window ends
  // the showing, as the focus it takes would.
  connect(m_fileDialog, &LauncherFileDialog::pickingChanged, this, &W::updateKeyboardHold);
  connect(m_keyboard, &KeyboardFocus::clickedElsewhere, this, [this] { m_context.navigation->closeWindow(); });
  // Of a text the navigation controller sets, Ask AI decides before the search bar announces it.
  m_askAI->follow();
  m_search->followText();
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
  m_search->followState();
  m_sizing->follow(*navigation);
  mirror(&Nav::backButtonVisibilityChanged, &LauncherWindow::m_showBackButton, &LauncherWindow::showBackButtonChanged);
  mirror(&Nav::statusBarVisiblityChanged, &LauncherWindow::m_statusBarVisible,
         &LauncherWindow::statusBarVisibleChanged);
  connect(navigation, &Nav::activeActionPanelChanged, this,
          [this, navigation] { m_actionPanel->setView(navigation->currentView()); });
  ActionPanelController *footerPanel = m_footerMenu->panel();
  connect(navigation, &Nav::viewPushed, this, [this, footerPanel] {
    m_actionPanel->close();
    footerPanel->close();
  });

  connect(navigation, &Nav::navigationStatusChanged, this, [this](const QString &title, const ImageURL &icon) {
    m_navigationTitle = title;
    m_navigationIcon = ImageUrl(icon);
    emit navigationStatusChanged();
  });
  m_arguments->follow();
}

void LauncherWindow::connectServices() {
  ServiceRegistry *services = m_context.services;
  if (ToastService *toasts = services->toastService()) {
    m_toast->follow(*toasts);
    // Typing reaches another program while it holds the keyboard: the footer says so until the
    // window has it, and the notice goes then (another toast shown meanwhile stays).
    connect(m_keyboard, &KeyboardFocus::heldElsewhereChanged, this, [this, toasts](bool heldElsewhere) {
      if (heldElsewhere) {
        toasts->setToast(tr("Another program holds the keyboard"), ToastStyle::warning,
                         tr("Typing reaches Orvanta once it lets go"), std::numeric_limits<int>::max());
        m_keyboardNotice = toasts->current();
      } else if (m_keyboardNotice && toasts->current() == m_keyboardNotice.data()) {
        toasts->clear();
      }
    });
  }
  // No update service exists yet: no notice ever keeps the window expanded.
  connect(services->config(), &config::Manager::configChanged, this, [this](const config::ConfigValue &next) {
    m_closeOnFocusLoss = next.close_on_focus_loss;
    m_compact->update();
    emit m_sizing->sizeChanged();
  });
  m_fileDialog->follow(services->fileChooser());
  m_overlay->follow();
}

NavigationController *LauncherWindow::nav() const { return m_context.navigation; }

QQuickWindow *LauncherWindow::window() const { return m_window.data(); }

bool LauncherWindow::popOnBackspace() const { return m_context.services->config()->value().pop_on_backspace; }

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

  const bool atRoot = navigation->viewCount() == 1;
  if (atRoot != m_atRoot) {
    m_atRoot = atRoot;
    emit atRootChanged();
  }
  emit viewArriving(host);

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
  emit viewArrived();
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
  TypeAhead *typeAhead = m_keys ? m_keys->typeAhead() : nullptr;
  if (visible) {
    // Shown again while it waited to hand its keys to another window: they are its own again.
    if (std::exchange(m_hidesAfterHandOver, false) && typeAhead)
      typeAhead->windowNotComing();
    emit windowShowing();
    // A hidden window still counted active has its focus loss on the way.
    m_hideFocusLossPending = m_window->isActive();
    m_window->show();
    m_window->raise();
    // Windows moves the foreground only to a program that just received input.
    if (input)
      input->sendEmptyInput();
    m_window->requestActivate();
    emit windowShown();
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
  // Closed for another window of ours that shows (the chat, Settings): the keys typed from the
  // request until that window has the keyboard are its own, and this window, which has the
  // keyboard meanwhile, keeps them for it and goes once it has it.
  if (QWindow *next = handOverTarget(); next && typeAhead) {
    qCDebug(lcLauncherWindow).nospace() << "Launcher: hides once \"" << next->title() << "\" has the keyboard";
    m_hidesAfterHandOver = true;
    typeAhead->keepForWindow(m_window, next, [this] {
      if (std::exchange(m_hidesAfterHandOver, false) && !m_context.navigation->isWindowVisible())
        hideWindow();
    });
    return;
  }
  hideWindow();
}

QWindow *LauncherWindow::handOverTarget() const {
  if (!m_window || !m_window->isVisible() || !m_keys || !m_keys->typeAhead() || !windowkeyboard::focusIsOurs(nullptr))
    return nullptr;
  return windowkeyboard::arriving(m_window);
}

void LauncherWindow::hideWindow() {
  if (!m_window)
    return;
  m_window->hide();
  emit windowHidden();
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
  m_keyboard->setHeld((picker || unmanaged) && !m_fileDialog->picking());
}

bool LauncherWindow::keepsThroughFocusLoss() const {
  // Behind a file dialog, or while another window's selection is being copied, the launcher
  // loses activation on purpose.
  return m_fileDialog->picking() || foregroundLent() || m_hideFocusLossPending || m_keyboard->keepsThroughFocusLoss();
}
