// The listing of the Raycast store: its first page (50 extensions), or while a search text is
// typed what the store's search returns for it, 200 ms after the last key. Each row shows the
// extension's icon, title and description, the installed mark, the compact download count and
// the author's avatar (QML component "StoreListingView"); its panel opens the extension's page
// and installs it, or uninstalls it once it is installed.
//
// Answers that no longer fit are dropped without a word: a search answer for another text than
// the one now typed, a listing answer that arrives while a text is typed. A failed request keeps
// the rows shown. The view follows installs and removals through the registry's change signal.
// Only page 1 is ever asked for.
//
// GUI thread only.
#pragma once

#include "server/extensions/raycast_store_records.h"
#include "server/net/http_client.h"
#include "server/extensions/store/store_listing_view_host.h"
#include "server/views/section_source.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>

#include <vector>

class ExtensionRegistry;
class RaycastStoreService;

class RaycastStoreSection : public SectionSource {
  Q_DECLARE_TR_FUNCTIONS(RaycastStoreSection)

public:
  // Replaces the rows, each marked installed as the registry says, and the title; the list model
  // then selects its first row.
  void setExtensions(std::vector<Raycast::Extension> extensions, const ExtensionRegistry *registry, QString title);

  QString title() const override { return m_title; }
  int count() const override { return int(m_rows.size()); }
  QString itemTitle(int item) const override { return m_rows[std::size_t(item)].extension.title; }
  QString itemSubtitle(int item) const override { return m_rows[std::size_t(item)].extension.description; }
  std::optional<ImageURL> itemIcon(int item) const override;
  QVariant data(int item, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  QHash<int, QVariant> defaultRoleValues() const override;
  // "Show details" (Return), then "Install extension", or "Uninstall Extension" once installed.
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;
  // The store's order is shown as it is: the search text goes to the store, not to a filter.

  const Raycast::Extension &extensionAt(int item) const { return m_rows[std::size_t(item)].extension; }
  bool isInstalled(int item) const { return m_rows[std::size_t(item)].installed; }

private:
  struct Row {
    Raycast::Extension extension;
    bool installed = false;
  };

  QString m_title;
  std::vector<Row> m_rows;
};

class RaycastStoreViewHost : public StoreListingViewHost {
  Q_OBJECT

public:
  static constexpr int kTypingDelayMs = 200;
  static constexpr int kPageSize = 50;

  explicit RaycastStoreViewHost(QObject *parent = nullptr);

  void retry() override;

  void initialize() override;
  // The first page, once.
  void pushed() override;
  // An empty text shows the first page at once; any other text is searched for once typing stops.
  void textChanged(const QString &text) override;

  const RaycastStoreSection &section() const { return m_section; }
  RaycastStoreSection &section() { return m_section; }
  QTimer &typingTimer() { return m_typing; }
  // The requests under way, for tests that wait for their answers.
  const QFutureWatcherBase &listingRequest() const { return m_listing; }
  const QFutureWatcherBase &searchRequest() const { return m_search; }

private:
  int listedCount() const override { return m_section.count(); }
  void loadListing();
  void search();
  void listingFinished();
  void searchFinished();
  ExtensionRegistry *registry() const;

  RaycastStoreSection m_section;
  QPointer<RaycastStoreService> m_store;
  QFutureWatcher<http::Result<Raycast::ListResponse>> m_listing;
  QFutureWatcher<http::Result<Raycast::ListResponse>> m_search;
  QString m_lastQuery;
  QTimer m_typing;
  bool m_loaded = false;
};
