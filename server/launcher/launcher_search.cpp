// The launcher's search bar as the current view sets it up; see the header.
#include "server/launcher/launcher_search.h"

#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

LauncherSearch::LauncherSearch(NavigationController &navigation, QObject *parent)
    : QObject(parent), m_navigation(navigation) {}

void LauncherSearch::followState() {
  using Nav = NavigationController;
  const auto mirror = [this](void (Nav::*signal)(bool), bool LauncherSearch::*member,
                             void (LauncherSearch::*changed)()) {
    connect(&m_navigation, signal, this, [this, member, changed](bool value) {
      if (this->*member == value)
        return;
      this->*member = value;
      emit(this->*changed)();
    });
  };
  mirror(&Nav::searchVisibilityChanged, &LauncherSearch::m_visible, &LauncherSearch::visibleChanged);
  mirror(&Nav::searchInteractiveChanged, &LauncherSearch::m_interactive, &LauncherSearch::interactiveChanged);
  mirror(&Nav::searchRedactedChanged, &LauncherSearch::m_redacted, &LauncherSearch::redactedChanged);
}

void LauncherSearch::followText() {
  connect(&m_navigation, &NavigationController::searchTextTampered, this, [this](const QString &text) {
    emit textUpdated(text);
    emit textSet();
  });
  connect(&m_navigation, &NavigationController::searchPlaceholderTextChanged, this, [this](const QString &text) {
    if (m_placeholder == text)
      return;
    m_placeholder = text;
    emit placeholderChanged();
  });
}

void LauncherSearch::followAccessoryOf(ViewHostBase *host) {
  disconnect(m_accessoryConnection);
  m_accessoryConnection = connect(host, &ViewHostBase::searchAccessoryUrlChanged, this, [this] { readAccessory(); });
  readAccessory();
}

void LauncherSearch::readAccessory() {
  auto *host = qobject_cast<ViewHostBase *>(m_navigation.currentView());
  if (!host)
    return;
  const QUrl url = host->searchAccessoryUrl();
  if (url == m_accessoryUrl)
    return;
  m_accessoryUrl = url;
  emit accessoryChanged();
}

void LauncherSearch::forwardText(const QString &text) {
  m_navigation.forwardSearchText(text);
  emit textTyped();
}
