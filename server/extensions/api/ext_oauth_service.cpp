#include "server/extensions/api/ext_oauth_service.h"

#include "server/core/application_context.h"
#include "server/extensions/api/ext_ui_service.h"
#include "server/extensions/oauth/oauth_overlay_host.h"
#include "server/extensions/oauth/oauth_service.h"
#include "server/views/overlay_controller.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

std::string oauthText(const char *text) {
  return QCoreApplication::translate("ExtOAuthService", text).toStdString();
}

std::optional<QString> oauthOptionalText(const std::optional<std::string> &utf8) {
  return utf8 ? std::optional<QString>(QString::fromStdString(*utf8)) : std::nullopt;
}

std::optional<std::string> oauthOptionalUtf8(const std::optional<QString> &text) {
  return text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}

std::uint32_t clampedUnsigned32(std::int64_t value) {
  return std::uint32_t(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

// One sign-in from its registration to its single answer.
struct PendingSignIn {
  QString state;
  QPointer<OAuthOverlayHost> host;
  QPromise<tsapi::Result<tsapi::AuthorizeResponse>> reply;
  bool answered = false;

  void answer(tsapi::Result<tsapi::AuthorizeResponse> result) {
    if (answered)
      return;
    answered = true;
    reply.addResult(std::move(result));
    reply.finish();
  }
};

} // namespace

ExtOAuthService::ExtOAuthService(tsapi::RpcTransport *channel, std::string extensionId, ApplicationContext *context,
                                 OAuthService *oauth)
    : tsapi::AbstractOAuth(channel), m_extensionId(std::move(extensionId)), m_context(context), m_oauth(oauth) {}

tsapi::Future<tsapi::AuthorizeResponse> ExtOAuthService::authorize(tsapi::AuthorizePayload payload) {
  if (!m_oauth)
    return tsapi::failed<tsapi::AuthorizeResponse>(oauthText("OAuth is not available"));
  const QString state =
      QUrlQuery(QUrl(QString::fromStdString(payload.url))).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
  // The table keeps one request per state: a second one would never hear of its code.
  if (m_oauth->hasRequest(state))
    return tsapi::failed<tsapi::AuthorizeResponse>(oauthText("An authorization with this state is already pending"));

  auto signIn = std::make_shared<PendingSignIn>();
  signIn->state = state;
  signIn->reply.start();
  tsapi::Future<tsapi::AuthorizeResponse> reply = signIn->reply.future();

  OverlayController *overlay = m_context ? m_context->overlay : nullptr;
  if (overlay) {
    OAuthRequest request{.clientName = payload.client.name,
                         .clientId = payload.client.id,
                         .clientDescription = payload.client.description,
                         .clientIcon = std::nullopt,
                         .url = payload.url};
    if (payload.client.icon)
      request.clientIcon = tsapi::imageObject(*payload.client.icon);
    auto *host = new OAuthOverlayHost(m_context, request);
    signIn->host = host;
    overlay->setHost(host);
  }

  auto *watcher = new QFutureWatcher<QString>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [signIn, watcher] {
    watcher->deleteLater();
    const QFuture<QString> code = watcher->future();
    if (code.isCanceled() || code.resultCount() == 0) {
      signIn->answer(std::unexpected(oauthText("The authorization was cancelled")));
      return;
    }
    if (signIn->host)
      signIn->host->showSuccess();
    signIn->answer(tsapi::AuthorizeResponse{.code = code.result().toStdString()});
  });
  if (overlay) {
    // The overlay going before the code came (dismissed, or another in its place) ends the sign-in.
    connect(overlay, &OverlayController::overlayChanged, watcher, [signIn, overlay, oauth = m_oauth, watcher] {
      if (signIn->answered || watcher->isFinished() || (signIn->host && overlay->host() == signIn->host.data()))
        return;
      oauth->cancelRequest(signIn->state);
    });
  }
  watcher->setFuture(m_oauth->registerRequest(state));
  return reply;
}

tsapi::Future<tsapi::TokenSetResponse> ExtOAuthService::getTokens(std::optional<std::string> providerId) {
  if (!m_oauth)
    return tsapi::failed<tsapi::TokenSetResponse>(oauthText("OAuth is not available"));
  const std::optional<OAuth::TokenSet> stored =
      m_oauth->tokenStore().getTokenSet(QString::fromStdString(m_extensionId), oauthOptionalText(providerId));
  tsapi::TokenSetResponse response;
  if (stored)
    response.set = tsapi::TokenSet{
        .accessToken = stored->accessToken.toStdString(),
        .refreshToken = oauthOptionalUtf8(stored->refreshToken),
        .idToken = oauthOptionalUtf8(stored->idToken),
        .expiresIn = stored->expiresIn ? std::optional<std::uint32_t>(clampedUnsigned32(*stored->expiresIn)) : std::nullopt,
        .scope = oauthOptionalUtf8(stored->scope),
        .updatedAt = clampedUnsigned32(stored->updatedAt)};
  return tsapi::ready<tsapi::TokenSetResponse>(std::move(response));
}

tsapi::Future<void> ExtOAuthService::setTokens(tsapi::TokenSetPayload payload) {
  if (!m_oauth)
    return tsapi::failed<void>(oauthText("OAuth is not available"));
  const OAuth::TokenSet set{
      .extensionId = QString::fromStdString(m_extensionId),
      .accessToken = QString::fromStdString(payload.accessToken),
      .providerId = oauthOptionalText(payload.providerId),
      .refreshToken = oauthOptionalText(payload.refreshToken),
      .idToken = oauthOptionalText(payload.idToken),
      .scope = oauthOptionalText(payload.scope),
      .expiresIn = payload.expiresIn ? std::optional<std::int64_t>(*payload.expiresIn) : std::nullopt,
      .updatedAt = 0};
  if (!m_oauth->tokenStore().setTokenSet(set))
    return tsapi::failed<void>(oauthText("Failed to store token set"));
  return tsapi::succeeded();
}

tsapi::Future<void> ExtOAuthService::removeTokens(std::optional<std::string> providerId) {
  if (!m_oauth)
    return tsapi::failed<void>(oauthText("OAuth is not available"));
  if (!m_oauth->tokenStore().removeTokenSet(QString::fromStdString(m_extensionId), oauthOptionalText(providerId)))
    return tsapi::failed<void>(oauthText("Failed to remove token set"));
  return tsapi::succeeded();
}
