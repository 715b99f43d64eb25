// The launcher window's side of its key routing: what the router reads of the window and asks of
// it, and the window's own key operations (escape, back, the root, Ask AI), which QML calls too.
#include "server/launcher/launcher_window.h"

#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/launcher/key_router.h"
#include "server/views/action_panel_controller.h"
#include "server/views/alert_model.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

#include <QPointer>
#include <QQuickWindow>

#include <functional>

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

void LauncherWindow::cancelCommandHold() { m_keys->cancelCommandHold(); }

void LauncherWindow::routeKeysOf(QQuickWindow *window) { m_keys->routeKeysOf(window); }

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
  goBack();
}

void LauncherWindow::goBack() {
  leaveView([this] {
    m_context.navigation->goBack();
    emit viewNavigatedBack();
  });
}

void LauncherWindow::popToRoot() {
  leaveView([this] {
    m_context.navigation->popToRoot(true);
    emit viewNavigatedBack();
  });
}

// A view that holds what the person typed and has not saved asks before it goes; the answer
// "Discard" leaves it, any other keeps it as it is.
void LauncherWindow::leaveView(std::function<void()> leave) {
  NavigationController *navigation = m_context.navigation;
  const BaseView *view = navigation->currentView();
  if (!view || navigation->isAtRoot() || !view->hasUnsavedEdits()) {
    leave();
    return;
  }
  navigation->confirmAlert(tr("Are you sure?"), tr("What you typed here is not saved and will be lost."),
                           tr("Discard"), [guard = QPointer(this), view = QPointer(view), leave = std::move(leave)] {
                             // The answer counts only for the view it was asked of.
                             if (guard && view && guard->m_context.navigation->currentView() == view)
                               leave();
                           });
}
