/*
 * Backs the sign-in overlay: it holds the provider's name, text and icon, opens the authorisation
 * address in the default browser, and closes the overlay after success or on abort. The
 * constructor copies what it needs from the request and reads the state parameter out of the
 * address, which later identifies the request to cancel. openBrowser and copyAddress both go
 * through the same check for web addresses. Closing runs through the shared context, whose parts
 * are tested for null before use.
 */
#include "server/extensions/oauth/oauth_overlay_host.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/desktop/app_runtime.h"
#include "server/extensions/oauth/extension_image_value.h"
#include "server/extensions/oauth/oauth_service.h"
#include "server/views/action_panel_view.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"
#include "server/views/overlay_controller.h"

#include <QLoggingCategory>
#include <QQmlEngine>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcOAuthOverlay, "orvanta.oauth.overlay")

OAuthOverlayHost::OAuthOverlayHost(ApplicationContext *context, const OAuthRequest &request, QObject *parent)
    : OverlayHost(orvantaComponentUrl(QStringLiteral("OAuthOverlayView")), parent), m_context(context), m_providerName(QString::fromStdString(request.clientName)),
      m_providerDescription(QString::fromStdString(request.clientDescription)),
      m_url(QString::fromStdString(request.url)) {
  if (request.clientIcon)
    m_providerIconSource = resolveExtensionImage(*request.clientIcon).toUrl().toString();
  // Decoded fully, so that a percent-encoded state compares equal to its plain form when the
  // request is cancelled.
  m_state = QUrlQuery(QUrl(m_url)).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
  m_successTimer.setSingleShot(true);
  m_successTimer.setInterval(kSuccessDuration);
  connect(&m_successTimer, &QTimer::timeout, this, [this] {
    // A host that a newer request replaced waits for its deletion; the overlay is no longer its own.
    if (m_context && m_context->overlay && m_context->overlay->host() == this)
      m_context->overlay->clear();
  });
}

namespace {

bool isWebAddress(const QUrl &url) {
  return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http");
}

} // namespace

QString OAuthOverlayHost::webAddress() const {
  const QUrl url(m_url);
  // As it was checked, the way it is opened.
  return isWebAddress(url) ? url.toString(QUrl::FullyEncoded) : QString();
}

void OAuthOverlayHost::openBrowser() {
  // The old values are kept to decide at the end whether anything changed: a second call that ends
  // with the same browser name emits nothing.
  const bool wasWaiting = m_waiting;
  const QString wasBrowser = m_browserName;
  // Waiting begins even when no browser can be opened; an empty browser name is what marks that
  // case.
  m_waiting = true;
  m_browserName.clear();
  ServiceRegistry *services = m_context ? m_context->services : nullptr;
  AppService *apps = services ? services->appService() : nullptr;
  // A browser can only come from a non-null apps, which is why the last branch below uses apps
  // without another test.
  const ApplicationPtr browser = apps ? apps->webBrowser() : nullptr;
  const QUrl url(m_url);
  if (!isWebAddress(url)) {
    // The address may carry the client's identity and state: only its scheme is named.
    const QString scheme = url.scheme();
    qCWarning(lcOAuthOverlay).noquote() << "OAuthOverlayHost: not opening an authorisation URL of scheme"
                                        << (scheme.isEmpty() ? QStringLiteral("(none)") : scheme);
  } else if (!browser) {
    qCInfo(lcOAuthOverlay) << "OAuthOverlayHost: no default web browser to open the sign-in page in";
  } else if (apps->openTarget(webAddress())) {
    // The name is set only after the address was really handed over.
    m_browserName = browser->name();
    if (AppRuntime *runtime = services->appRuntime())
      runtime->activate(*browser);
  }
  if (!wasWaiting || wasBrowser != m_browserName)
    emit stateChanged();
}

bool OAuthOverlayHost::copyAddress() {
  const QString address = webAddress();
  if (address.isEmpty() || !m_context)
    return false;
  // The address carries the sign-in's state: it stays out of the clipboard history.
  return copyToClipboard(m_context, ClipboardText{address}, ClipboardCopyOptions{.concealed = true});
}

bool OAuthOverlayHost::abort() {
  if (!m_context)
    return true;
  if (m_context->navigation)
    m_context->navigation->popToRoot(true);
  // Nothing may touch the host after the overlay let it go: it is deleted on a later turn.
  const QString state = m_state;
  // Fetched before the overlay is cleared, like the state, so that cancelling needs no member of
  // this host.
  ServiceRegistry *services = m_context->services;
  if (m_context->overlay)
    m_context->overlay->clear();
  if (OAuthService *oauth = services ? services->oauthTokenStore() : nullptr)
    oauth->cancelRequest(state);
  return true;
}

void OAuthOverlayHost::showSuccess() {
  m_success = true;
  emit stateChanged();
  if (m_context && m_context->navigation)
    m_context->navigation->showWindow();
  // Starting a running timer begins its interval again, so a repeated success shows for the full
  // time.
  m_successTimer.start();
}

// QML may name the type and use its properties, but cannot create one; hosts are made in C++.
void registerOAuthQmlTypes() { qmlRegisterUncreatableType<OAuthOverlayHost>("Orvanta", 1, 0, "OAuthOverlayHost", {}); }
