// The OAuth namespace of one command run: the sign-in of an authorisation-code flow and the
// extension's token sets.
//
// A sign-in shows the sign-in overlay and waits, under the "state" of the authorisation URL, for
// the provider's redirect (the "oauth" deep link) to bring the code. It ends exactly once:
//   - the code arrives: the overlay shows its success state and the code is the answer;
//   - the overlay is dismissed, or replaced by another before the code came: "The authorization
//     was cancelled", and the request leaves the table, so no later redirect answers it;
//   - a sign-in already waits under the same state: "An authorization with this state is already
//     pending" at once, and the waiting one goes on undisturbed.
// A run that ends while its sign-in waits sends no answer; the request stays for its redirect.
//
// Token sets belong to the run's extension: two extensions with the same provider id never see
// each other's. Token values never reach the log.
//
// GUI thread only.
#pragma once

#include "server/extensions/api/services.h"

class ApplicationContext;
class OAuthService;

class ExtOAuthService final : public tsapi::AbstractOAuth {
  Q_OBJECT

public:
  // `context` and `oauth` are borrowed and may be null.
  ExtOAuthService(tsapi::RpcTransport *channel, std::string extensionId, ApplicationContext *context,
                  OAuthService *oauth);

  tsapi::Future<tsapi::AuthorizeResponse> authorize(tsapi::AuthorizePayload payload) override;
  tsapi::Future<tsapi::TokenSetResponse> getTokens(std::optional<std::string> providerId) override;
  tsapi::Future<void> setTokens(tsapi::TokenSetPayload payload) override;
  tsapi::Future<void> removeTokens(std::optional<std::string> providerId) override;

private:
  std::string m_extensionId;
  ApplicationContext *m_context;
  OAuthService *m_oauth;
};
