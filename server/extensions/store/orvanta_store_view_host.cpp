/*
 * Fetches the store's listing asynchronously and shows it as rows that know whether their
 * extension is installed. The first push, a retry and a change of the installed extensions all go
 * through reload(), which puts the request into a future watcher; listingFinished() then either
 * fills the section or reports the error. initialize() has to run before pushed(), since it looks
 * up the store that reload() needs.
 */
#include "server/extensions/store/orvanta_store_view_host.h"

#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/orvanta_store_service.h"
#include "server/extensions/store/store_detail_host.h"
#include "server/extensions/store/store_rows.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOrvantaListing, "orvanta.extensions.store.orvanta")

// --- OrvantaStoreSection ---

void OrvantaStoreSection::setEntries(const OrvantaStore::ListResponse &response, const ExtensionRegistry *registry,
                                     QString title) {
  m_title = std::move(title);
  std::vector<OrvantaStoreEntry> entries;
  entries.reserve(response.extensions.size());
  // The installed flag is a snapshot taken here, not a live lookup, so it stays as it is until the
  // entries are set again; the host does that by reloading when the installed extensions change.
  // Without a registry every entry counts as not installed.
  for (const OrvantaStore::Extension &extension : response.extensions)
    entries.push_back({extension, registry && registry->isInstalled(extension.id)});
  setItems(std::move(entries), true, true);
}

QVariant OrvantaStoreSection::data(int item, int role) const {
  const OrvantaStoreEntry &entry = itemAt(item);
  switch (role) {
  case store_rows::DownloadCountRole:
    return core::formatCount(entry.extension.downloadCount);
  case store_rows::AuthorAvatarRole:
    return store_rows::orvantaAvatar(entry.extension.author).toUrl().toString();
  case store_rows::IsInstalledRole:
    return entry.installed;
  // The same for every row, as nothing in an entry feeds this role.
  case store_rows::CompatTierRole:
    return -1;
  default:
    return {};
  }
}

QHash<int, QByteArray> OrvantaStoreSection::roleNames() const { return store_rows::roleNames(); }

QHash<int, QVariant> OrvantaStoreSection::defaultRoleValues() const { return store_rows::defaultRoleValues(); }

std::unique_ptr<ActionPanelState> OrvantaStoreSection::buildActionPanel(const OrvantaStoreEntry &entry) {
  const OrvantaStore::Extension &extension = entry.extension;
  auto panel = std::make_unique<ActionPanelState>();
  panel->title = extension.name;
  ActionPanelSectionState *main = panel->addSection();
  // Both sections are created up front to fix their order. An extension that is not installed
  // leaves this one empty and gets its install action in the first section, after the details.
  ActionPanelSectionState *removal = panel->addSection();
  // The handler holds its own copies of the handle and name, not a reference to the entry, because
  // a reload can replace the entries while the panel still exists.
  auto details = std::make_shared<StaticAction>(
      tr("Show details"), ImageURL(BuiltinIcon::ComputerChip),
      [handle = extension.author.handle, name = extension.name](ApplicationContext *context) {
        if (context && context->navigation)
          context->navigation->pushView(new OrvantaStoreDetailHost(handle, name));
      });
  details->shortcuts = {Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier)};
  details->primary = true;
  main->addAction(std::move(details));
  if (entry.installed)
    removal->addAction(store_rows::uninstallExtension(extension.id))->shortcuts = {
        Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction)};
  else
    main->addAction(store_rows::installOrvantaExtension(extension));
  return panel;
}

fuzzy::Match OrvantaStoreSection::match(const OrvantaStoreEntry &entry, const fzf::Query &query,
                                        fzf::Matcher &matcher) const {
  // The author's name is searched but the handle is not, although the handle is what opens the
  // details.
  return matcher.matchWeighted({{fzf::toUtf8(entry.extension.title, m_titleBuffer), 1.0},
                                {fzf::toUtf8(entry.extension.author.name, m_authorBuffer), 0.5},
                                {fzf::toUtf8(entry.extension.description, m_descriptionBuffer), 0.3}},
                               query);
}

// --- OrvantaStoreViewHost ---

OrvantaStoreViewHost::OrvantaStoreViewHost(QObject *parent) : StoreListingViewHost(parent) {
  // Connected before any future is set, as QFutureWatcher requires if a request that finishes
  // quickly is not to be missed.
  connect(&m_listing, &QFutureWatcherBase::finished, this, &OrvantaStoreViewHost::listingFinished);
}

QString OrvantaStoreViewHost::initialNavigationTitle() const { return tr("Extension Store"); }

ImageURL OrvantaStoreViewHost::initialNavigationIcon() const {
  return ImageURL(BuiltinIcon::Cart).setBackgroundTint(ThemeColorRole::CoreAccent);
}

void OrvantaStoreViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_section);
  const ApplicationContext *app = context();
  ServiceRegistry *services = app ? app->services : nullptr;
  // Kept in a QPointer, which turns null if the service is destroyed, so the check in reload()
  // covers that case as well as a missing service.
  m_store = services ? services->orvantaStore() : nullptr;
  setSearchPlaceholderText(tr("Browse Orvanta extensions"));
  if (ExtensionRegistry *extensions = services ? services->extensionRegistry() : nullptr)
    connect(extensions, &ExtensionRegistry::extensionsChanged, this, &OrvantaStoreViewHost::reload);
}

void OrvantaStoreViewHost::pushed() {
  // The exchange returns the old value: false on the first push, which goes on to load, and true
  // on later ones, which return here. The flag records the attempt, not its success, so after a
  // failed fetch a new one comes from retry() or a change of the installed extensions.
  if (std::exchange(m_loaded, true))
    return;
  reload();
}

void OrvantaStoreViewHost::retry() { reload(); }

void OrvantaStoreViewHost::reload() {
  // Leaves before the loading state is set, as no answer would arrive to clear it.
  if (!m_store)
    return;
  setFetchError({});
  setLoading(true);
  // Setting a new future makes the watcher stop following the previous one, so when two reloads
  // overlap, the older answer cannot overwrite the newer.
  m_listing.setFuture(m_store->fetchAll());
}

void OrvantaStoreViewHost::listingFinished() {
  setLoading(false);
  const QFuture<http::Result<OrvantaStore::ListResponse>> future = m_listing.future();
  ServiceRegistry *services = context() ? context()->services : nullptr;
  // A cancelled future also finishes, but may hold no result, and result() must not be called
  // then. Such a request is turned into an error value and takes the same path as a failed fetch.
  const http::Result<OrvantaStore::ListResponse> listing =
      future.resultCount() > 0 ? future.result()
                               : http::Result<OrvantaStore::ListResponse>(std::unexpected(QStringLiteral("cancelled")));
  // The section is not touched on failure, so entries from an earlier successful fetch stay in it.
  if (!listing) {
    qCWarning(lcOrvantaListing).noquote() << "[OrvantaStore] fetch error:" << listing.error();
    // Offline, the page would be empty without a word: the empty view says why and offers a retry.
    fetchFailed(tr("Failed to fetch extensions"), listing.error());
    return;
  }
  // The registry is read when the answer arrives, so the flags also reflect installs made while
  // the request was running.
  m_section.setEntries(*listing, services ? services->extensionRegistry() : nullptr, tr("Extensions"));
}
