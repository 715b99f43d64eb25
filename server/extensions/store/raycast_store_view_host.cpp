/*
 * Feeds one list section from two kinds of request, the store's first page and a search, and lets
 * the search text at the moment an answer arrives decide whether that answer is used. Typing
 * passes through a single-shot timer to search(), while clearing the text goes straight to
 * loadListing(). Each request has its own finished slot, which reports an error or refills the
 * section. initialize() has to run before pushed(), since it looks up the store service that both
 * requests need.
 */
#include "server/extensions/store/raycast_store_view_host.h"

#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/raycast_store_service.h"
#include "server/extensions/store/store_detail_host.h"
#include "server/extensions/store/store_rows.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRaycastListing, "orvanta.extensions.store.raycast")

// --- RaycastStoreSection ---

void RaycastStoreSection::setExtensions(std::vector<Raycast::Extension> extensions, const ExtensionRegistry *registry,
                                        QString title) {
  m_rows.clear();
  m_rows.reserve(extensions.size());
  for (Raycast::Extension &extension : extensions) {
    // Asked before the record is moved into its row, as the id may be gone afterwards. Without a
    // registry every row counts as not installed. The flag is a snapshot that stays until the rows
    // are next replaced.
    const bool installed = registry && registry->isInstalled(extension.id);
    m_rows.push_back({std::move(extension), installed});
  }
  m_title = std::move(title);
  // Comes last, so that whoever reacts reads the new rows and the new title together.
  notifyChanged();
}

std::optional<ImageURL> RaycastStoreSection::itemIcon(int item) const { return store_rows::raycastIcon(extensionAt(item)); }

QVariant RaycastStoreSection::data(int item, int role) const {
  // There is no range check: `item` must lie between 0 and count() - 1.
  const Row &row = m_rows[std::size_t(item)];
  switch (role) {
  case store_rows::DownloadCountRole:
    return core::formatCount(row.extension.download_count);
  case store_rows::AuthorAvatarRole:
    return row.extension.author.avatarImage().toUrl().toString();
  case store_rows::IsInstalledRole:
    return row.installed;
  case store_rows::CompatTierRole:
    return -1;
  default:
    return {};
  }
}

QHash<int, QByteArray> RaycastStoreSection::roleNames() const { return store_rows::roleNames(); }

QHash<int, QVariant> RaycastStoreSection::defaultRoleValues() const { return store_rows::defaultRoleValues(); }

std::unique_ptr<ActionPanelState> RaycastStoreSection::actionPanel(int item) {
  const Row &row = m_rows[std::size_t(item)];
  auto panel = std::make_unique<ActionPanelState>();
  panel->title = row.extension.name;
  ActionPanelSectionState *main = panel->addSection();
  ActionPanelSectionState *removal = panel->addSection();
  // The action holds its own copy of the record, since a later answer may replace the rows while
  // the panel is open.
  auto details = std::make_shared<StaticAction>(tr("Show details"), ImageURL(BuiltinIcon::ComputerChip),
                                                [extension = row.extension](ApplicationContext *context) {
                                                  if (context && context->navigation)
                                                    context->navigation->pushView(new RaycastStoreDetailHost(extension));
                                                });
  details->shortcuts = {Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier)};
  details->primary = true;
  main->addAction(std::move(details));
  // Install joins "Show details" in the first section; uninstall stands alone in the second, which
  // stays empty for an extension that is not installed.
  if (row.installed)
    removal->addAction(store_rows::uninstallExtension(row.extension.id))->shortcuts = {
        Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction)};
  else
    main->addAction(store_rows::installRaycastExtension(row.extension));
  return panel;
}

// --- RaycastStoreViewHost ---

RaycastStoreViewHost::RaycastStoreViewHost(QObject *parent) : StoreListingViewHost(parent) {
  m_typing.setSingleShot(true);
  m_typing.setInterval(kTypingDelayMs);
  connect(&m_typing, &QTimer::timeout, this, &RaycastStoreViewHost::search);
  connect(&m_listing, &QFutureWatcherBase::finished, this, &RaycastStoreViewHost::listingFinished);
  connect(&m_search, &QFutureWatcherBase::finished, this, &RaycastStoreViewHost::searchFinished);
}

// Null when there is no context or no service registry; callers then mark nothing as installed and
// follow no signal.
ExtensionRegistry *RaycastStoreViewHost::registry() const {
  const ApplicationContext *app = context();
  return app && app->services ? app->services->extensionRegistry() : nullptr;
}

void RaycastStoreViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_section);
  const ApplicationContext *app = context();
  m_store = app && app->services ? app->services->raycastStore() : nullptr;
  setSearchPlaceholderText(tr("Browse Raycast extensions"));
  // The rows keep the installed flag they were built with, so a change is shown by asking again
  // for the current text: the first page at once, a search after the typing delay.
  if (ExtensionRegistry *extensions = registry())
    connect(extensions, &ExtensionRegistry::extensionsChanged, this, [this] { textChanged(searchText()); });
}

void RaycastStoreViewHost::pushed() {
  // exchange() returns the old value, so only the first push gets past this line.
  if (std::exchange(m_loaded, true))
    return;
  loadListing();
}

void RaycastStoreViewHost::textChanged(const QString &text) {
  if (text.isEmpty()) {
    m_typing.stop();
    loadListing();
    return;
  }
  // Starting a running timer begins its wait anew: keys at 0, 150 and 300 ms lead to one search,
  // at 500 ms.
  m_typing.start();
}

void RaycastStoreViewHost::retry() {
  if (searchText().isEmpty())
    loadListing();
  else
    search();
}

void RaycastStoreViewHost::loadListing() {
  if (!m_store)
    return;
  // Clears the error of an earlier request. The watcher then follows only the new future, so an
  // older listing cannot finish late over a newer one.
  setFetchError({});
  setLoading(true);
  // A page fetched before is answered from the client's cache at once.
  m_listing.setFuture(m_store->fetchExtensions({.page = 1, .perPage = kPageSize}));
}

void RaycastStoreViewHost::search() {
  const QString text = searchText();
  if (text.isEmpty() || !m_store)
    return;
  setFetchError({});
  setLoading(true);
  // Kept so that searchFinished() can tell which text the answer belongs to.
  m_lastQuery = text;
  m_search.setFuture(m_store->search(text));
}

void RaycastStoreViewHost::listingFinished() {
  const QFuture<http::Result<Raycast::ListResponse>> future = m_listing.future();
  // A search follows; it decides what is shown, and when the loading ends.
  if (!searchText().isEmpty() || future.resultCount() == 0)
    return;
  const http::Result<Raycast::ListResponse> listing = future.result();
  setLoading(false);
  if (!listing) {
    qCWarning(lcRaycastListing).noquote() << "[RaycastStore] fetch error:" << listing.error();
    // Offline, the page would be empty without a word: the empty view says why and offers a retry.
    fetchFailed(tr("Failed to fetch extensions"), listing.error());
    return;
  }
  m_section.setExtensions(listing->extensions, registry(), tr("Extensions"));
}

void RaycastStoreViewHost::searchFinished() {
  const QFuture<http::Result<Raycast::ListResponse>> future = m_search.future();
  // If "ma" was sent and "map" is typed by now, the answer is dropped and loading stays on for the
  // search that the timer will start. A cancelled request finishes without a result, and result()
  // must not be called then.
  if (searchText() != m_lastQuery || future.resultCount() == 0)
    return;
  const http::Result<Raycast::ListResponse> found = future.result();
  setLoading(false);
  if (!found) {
    fetchFailed(tr("Failed to search extensions"), found.error());
    return;
  }
  m_section.setExtensions(found->extensions, registry(), tr("Results"));
}
