/*
 * Puts a command's other pages on the test launcher. Intro hosts are pushed on the navigation
 * stack, while the crash page is only asked for its properties. A sign-in begins in requestSignIn,
 * which makes the token store and the OAuth service when they are absent; redirect then sends the
 * answer under the same `state`, and waiting asks the store whether that request is still open.
 * The success timer is reached through whichever overlay is current.
 */
#include "server/qml/tests/extension_pages_fixture.h"

#include "server/core/service_registry.h"
#include "server/extensions/api/ext_oauth_service.h"
#include "server/extensions/oauth/oauth_overlay_host.h"
#include "server/extensions/oauth/oauth_service.h"
#include "server/extensions/views/extension_error_view_host.h"
#include "server/images/builtin_icons.h"
#include "server/ipc/deeplink_router.h"
#include "server/markdown/intro_view_host.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/views/navigation_controller.h"
#include "server/views/overlay_controller.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

void registerExtensionPagesQmlTypes() {
  registerOAuthQmlTypes();
  registerIntroViewQmlType();
}

ExtensionPagesFixture::ExtensionPagesFixture(LauncherFixture &launcher, QObject *parent)
    : QObject(parent), m_launcher(launcher) {}

// Defined here because the header only forward-declares ExtOAuthService, and the unique_ptr needs
// the complete type to delete it.
ExtensionPagesFixture::~ExtensionPagesFixture() = default;

QObject *ExtensionPagesFixture::pushIntroCard(const QString &title, const QString &description) {
  // The root view must be there first, so that the intro is pushed above it. The continue action
  // is an empty function: pressing it runs nothing of the test's own.
  m_launcher.ensureRoot();
  auto *host = new IntroViewHost(title, description, ImageURL::builtin(BuiltinIcon::Stars), QStringLiteral("Continue"),
                                 [] {});
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QObject *ExtensionPagesFixture::pushIntroPage(const QString &markdown) {
  m_launcher.ensureRoot();
  auto *host = new IntroViewHost(markdown, ImageURL::builtin(BuiltinIcon::Stars), QStringLiteral("Continue"), [] {});
  m_launcher.launcher().nav().pushView(host);
  return host;
}

QVariantMap ExtensionPagesFixture::crashPageProperties(const QString &crashText) const {
  // The host is a temporary that goes at the end of this statement; the map is returned by value.
  return ExtensionErrorViewHost(crashText).qmlProperties();
}

void ExtensionPagesFixture::requestSignIn(const QString &name, const QString &description, const QString &icon,
                                          const QString &state) {
  testsupport::HeadlessLauncher &launcher = m_launcher.launcher();
  ServiceRegistry &services = launcher.services();
  // Sign-ins keep no tokens: the store's database is never reached.
  if (!services.oauthTokenStore())
    services.setOauthTokenStore(std::make_unique<OAuthService>(nullptr));
  // One service handles all sign-ins of the fixture. It is made after the token store because it
  // takes the store's pointer.
  if (!m_oauth)
    m_oauth = std::make_unique<ExtOAuthService>(nullptr, "test.extension", &launcher.context(),
                                                services.oauthTokenStore());
  QUrl url(QStringLiteral("https://auth.example.com/authorize"));
  QUrlQuery query;
  // This value ties the two halves together: a request with state "abc" is answered by
  // redirect("abc", code).
  query.addQueryItem(QStringLiteral("state"), state);
  url.setQuery(query);
  tsapi::AuthorizePayload payload{.client = {.name = name.toStdString(),
                                             .id = "provider",
                                             .description = description.toStdString(),
                                             .icon = std::nullopt},
                                  .url = url.toString().toStdString()};
  if (!icon.isEmpty())
    payload.client.icon = tsapi::Image{.source = tsapi::ImageSource{.raw = icon.toStdString(), .themed = std::nullopt},
                                       .fallback = std::nullopt,
                                       .mask = std::nullopt,
                                       .tintColor = std::nullopt,
                                       .fileIcon = std::nullopt};
  // The answer would go back to the extension; here nothing waits for it.
  m_oauth->authorize(std::move(payload));
}

bool ExtensionPagesFixture::redirect(const QString &state, const QString &code) {
  QUrl link(QStringLiteral("orvanta://oauth"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("code"), code);
  query.addQueryItem(QStringLiteral("state"), state);
  link.setQuery(query);
  // The link enters as one from the system's URL handler would. A route without a value gives
  // false.
  return DeeplinkRouter(m_launcher.launcher().context(), DeeplinkRouter::Source::UrlHandler).route(link).has_value();
}

int ExtensionPagesFixture::successDelay() const {
  auto *host = qobject_cast<OAuthOverlayHost *>(m_launcher.launcher().overlay().host());
  // -1 stands for no overlay, an overlay of another kind, and a timer that is not running.
  return host && host->successTimer().isActive() ? host->successTimer().interval() : -1;
}

void ExtensionPagesFixture::elapseSuccess() {
  // timeout is a private signal of QTimer, so it is raised by name. The direct connection runs the
  // emission before this returns, with no wait for the interval; the emission alone does not stop
  // the timer.
  if (auto *host = qobject_cast<OAuthOverlayHost *>(m_launcher.launcher().overlay().host()))
    QMetaObject::invokeMethod(&host->successTimer(), "timeout", Qt::DirectConnection);
}

bool ExtensionPagesFixture::waiting(const QString &state) const {
  // Before the first sign-in there may be no store, which counts as not waiting.
  OAuthService *oauth = m_launcher.launcher().services().oauthTokenStore();
  return oauth && oauth->hasRequest(state);
}
