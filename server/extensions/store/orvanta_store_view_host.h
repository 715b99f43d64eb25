// The listing of the product's own store: the first page of up to 500 extensions, fetched when the
// view opens and again whenever the installed extensions change, filtered in memory as the user
// types (title 1.0, author's name 0.5, description 0.3). A reload keeps the typed filter and the
// selected row. Rows and panels are those of the Raycast listing (QML component
// "StoreListingView"), with the own store's page behind "Show details".
//
// GUI thread only.
#pragma once

#include "server/extensions/orvanta_store_records.h"
#include "server/net/http_client.h"
#include "server/views/fuzzy_section.h"
#include "server/extensions/store/store_listing_view_host.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>

#include <string>

class ExtensionRegistry;
class OrvantaStoreService;

struct OrvantaStoreEntry {
  OrvantaStore::Extension extension;
  bool installed = false;
};

class OrvantaStoreSection : public FuzzySection<OrvantaStoreEntry> {
  Q_DECLARE_TR_FUNCTIONS(OrvantaStoreSection)

public:
  // Replaces the entries, each marked installed as the registry says, and the title; the stored
  // filter applies to the new entries and the selected row stays.
  void setEntries(const OrvantaStore::ListResponse &response, const ExtensionRegistry *registry, QString title);

  using FuzzySection::title;
  QString title() const override { return m_title; }
  QString title(const OrvantaStoreEntry &entry) const override { return entry.extension.title; }
  QString subtitle(const OrvantaStoreEntry &entry) const override { return entry.extension.description; }
  ImageURL icon(const OrvantaStoreEntry &entry) const override { return entry.extension.themedIcon(); }
  QVariant data(int item, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  QHash<int, QVariant> defaultRoleValues() const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const OrvantaStoreEntry &entry) override;
  fuzzy::Match match(const OrvantaStoreEntry &entry, const fzf::Query &query, fzf::Matcher &matcher) const override;

private:
  QString m_title;
  mutable std::string m_titleBuffer;
  mutable std::string m_authorBuffer;
  mutable std::string m_descriptionBuffer;
};

class OrvantaStoreViewHost : public StoreListingViewHost {
  Q_OBJECT

public:
  explicit OrvantaStoreViewHost(QObject *parent = nullptr);

  void retry() override;

  // "Extension Store" under the "cart" icon on the accent colour.
  QString initialNavigationTitle() const override;
  ImageURL initialNavigationIcon() const override;
  void initialize() override;
  // The listing, once.
  void pushed() override;
  // Asks the store for the listing again; the answer replaces the entries whatever the search text.
  void reload();

  const OrvantaStoreSection &section() const { return m_section; }
  OrvantaStoreSection &section() { return m_section; }
  // The listing request under way, for tests that wait for its answer.
  const QFutureWatcherBase &listingRequest() const { return m_listing; }

private:
  int listedCount() const override { return m_section.count(); }
  void listingFinished();

  OrvantaStoreSection m_section;
  QPointer<OrvantaStoreService> m_store;
  QFutureWatcher<http::Result<OrvantaStore::ListResponse>> m_listing;
  bool m_loaded = false;
};
