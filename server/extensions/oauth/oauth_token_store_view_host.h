// The token-set view: every OAuth token set the extensions stored, searchable by extension id
// (weight 1.0) and provider id (0.5). A row is the extension id over its provider id, with the
// "key" icon and "Expired" once the set's lifetime (updatedAt + expiresIn) has passed. Its panel
// removes the set (Return, after a confirmation; the extension then signs in again) and copies
// what the set holds: the access token, and the refresh token, ID token, scopes and expiration
// date when it has them.
//
// Copies are concealed, so that tokens never enter the clipboard history. The list is read when
// the view is pushed and again after every removal of a set, wherever it was made, so that each
// open instance follows; a write (setUpdated) does not reload it.
//
// GUI thread only.
#pragma once

#include "server/extensions/oauth/oauth_token_store.h"
#include "server/root/unix_clock.h"
#include "server/views/fuzzy_section.h"
#include "server/views/list_view_host.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <string>

class OAuthTokenStoreSection : public FuzzySection<OAuth::TokenSet> {
  Q_DECLARE_TR_FUNCTIONS(OAuthTokenStoreSection)

public:
  // `clock` tells when a set has expired (the system clock when empty).
  explicit OAuthTokenStoreSection(root::UnixClock clock = {});

  using FuzzySection::title;
  QString title() const override;
  QString title(const OAuth::TokenSet &set) const override { return set.extensionId; }
  QString subtitle(const OAuth::TokenSet &set) const override { return set.providerId.value_or(QString()); }
  ImageURL icon(const OAuth::TokenSet &set) const override;
  // Unique per set: an extension may hold sets of several providers.
  QString id(const OAuth::TokenSet &set) const override;
  std::vector<ListItemAccessory> accessories(const OAuth::TokenSet &set) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const OAuth::TokenSet &set) override;
  fuzzy::Match match(const OAuth::TokenSet &set, const fzf::Query &query, fzf::Matcher &matcher) const override;

  // Whether the set's lifetime is known and over.
  bool isExpired(const OAuth::TokenSet &set) const;

private:
  root::UnixClock m_clock;
  // Scratch UTF-8 forms of the fields being matched, reused from set to set.
  mutable std::string m_extensionBuffer;
  mutable std::string m_providerBuffer;
};

class OAuthTokenStoreViewHost : public ListViewHost {
  Q_OBJECT

public:
  explicit OAuthTokenStoreViewHost(root::UnixClock clock = {}, QObject *parent = nullptr);

  void initialize() override;
  // Reads the sets.
  void pushed() override;
  // Replaces the list with the store's sets; empty without a store.
  void reload();

  const OAuthTokenStoreSection &section() const { return m_section; }
  OAuthTokenStoreSection &section() { return m_section; }

private:
  OAuth::TokenStore *tokenStore() const;

  OAuthTokenStoreSection m_section;
};
