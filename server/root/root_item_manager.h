// The root item manager: the one index over every root item. It owns the registered root
// providers, turns their items into search rows, keeps one metadata record per item (visits,
// enabled flag, favourite position, fallback flag, alias, launch shortcut), owns the visit store
// and the search history, and answers ranked searches.
//
// Ranking. An item's frecency (server/search/frecency.h) runs from 0 to 1: one launch just now
// gives about 0.42 and 191 launches reach the cap. A query without words
// scores every item 6 frecency + 94; otherwise an item scores 6 frecency + its match percentage
// (fzf::Matcher::matchRootItem) times its base score when its coverage is at least 60, and is
// left out below that. The base score weighs the kinds of item against each other: of a saved
// link (1.4), a command (1.1) and an application (1.0) that match alike, the link comes first.
// Frecency is not weighted, so visits count the same for every kind, and neither is the empty
// query, which ranks by frecency alone.
// Results are stably sorted by score, except that with aliasPrefixFirst the items whose alias
// begins with the query (byte-wise, case-sensitive) come first, the shorter alias first.
//
// There is one instance, created at start-up and owned by the service registry. GUI thread only;
// searches are synchronous and score every index row once.
#pragma once

#include "server/config/config_value.h"
#include "server/core/entrypoint_id.h"
#include "server/root/root_item.h"
#include "server/root/search_history.h"
#include "server/root/unix_clock.h"
#include "server/root/visit_store.h"
#include "server/search/fuzzy_matcher.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class AbstractCommandRepository;
class ExtensionRootProvider;
class LocalStorageService;
namespace config {
class Manager;
}

// What the manager keeps per item. A fresh record is enabled and has nothing else set.
struct RootItemMetadata {
  std::int32_t visitCount = 0;
  bool enabled = true;
  std::optional<std::size_t> favoriteIndex; // position in the configured favourites
  bool isFallback = false;
  std::optional<std::int64_t> lastVisitedAt; // seconds since the Unix epoch
  std::optional<std::string> alias;
  std::optional<std::string> shortcut; // text form of the item's global launch hot key
  std::string providerId;
  std::shared_ptr<RootItem> item; // empty for a record made for an id that is not indexed
};

// One search row. The texts are UTF-8 copies, so that scoring converts nothing.
struct RootItemIndexEntry {
  std::shared_ptr<RootItem> item;
  std::string title;
  std::string secondName; // the alternate name when it differs from the title (exactly); else empty
  std::string subtitle;
  std::vector<std::string> keywords;
  double baseScore = 1.0; // RootItem::baseScore; 1.0 for a weight that is not a positive number
  RootItemMetadata *metadata = nullptr; // the item's record; stable until the next reload
  // Of the title, second name, subtitle and keywords together (the alias is the metadata's and
  // changes apart): most items of a keystroke are ruled out by it alone.
  fzf::Signature signature = 0;
};

struct RootSearchOptions {
  bool includeDisabled = false;
  bool includeFavorites = false;
  bool aliasPrefixFirst = false;
  std::optional<std::string> providerId; // only this provider's items (exact)
};

// One result. Both pointers stay valid until the next reload; keep the item's shared pointer and
// a copy of the metadata to hold a result longer.
struct ScoredRootItem {
  const RootItemMetadata *metadata = nullptr;
  double score = 0;
  const RootItemIndexEntry *entry = nullptr;
};

// One provider's group of the settings window's search.
struct ProviderMatchGroup {
  struct Item {
    std::shared_ptr<RootItem> item;
    bool enabled = true;
    double score = 0;
  };
  RootProvider *provider = nullptr; // owned by the manager
  double score = 0;
  std::vector<Item> items; // best first
};

class RootItemManager : public QObject {
  Q_OBJECT

public:
  // Loads the visit store ("metadata.json") and the search history ("search-history.json") from
  // the data folder and follows the configuration. Registers and indexes nothing. `localStorage`
  // may be null; `clock` defaults to the system clock.
  RootItemManager(config::Manager &config, LocalStorageService *localStorage, root::UnixClock clock = {});
  ~RootItemManager() override;
  RootItemManager(const RootItemManager &) = delete;
  RootItemManager &operator=(const RootItemManager &) = delete;

  // Where password preferences are kept; null without the main database.
  LocalStorageService *localStorage() const { return m_localStorage; }

  // Registers a provider. One whose id is registered already takes that one's place in the
  // order, and the old one is deleted. Either way it is handed its preference values and its
  // itemsChanged starts a reload. Its items appear at the next reload.
  void addProvider(std::unique_ptr<RootProvider> provider);
  // Where the built-in extensions stand among the root providers: their ids in the catalogue's
  // order, which runs across the features that add them. The start-up's list of features, the one
  // place that knows them all, sets it before any feature adds its own.
  void setBuiltinExtensionOrder(std::vector<QString> extensionIds);
  // Registers a built-in extension's provider as addProvider does, in its place among the
  // built-in extensions, before every other provider; one whose id the order does not name goes
  // after those it names, in the order added.
  void addBuiltinExtension(std::shared_ptr<AbstractCommandRepository> extension);
  // Registration order, which is the order of the index.
  std::vector<RootProvider *> providers() const;
  // The providers of extensions, built-in and installed, in registration order.
  std::vector<ExtensionRootProvider *> extensionProviders() const;
  // The first registered provider with this id (case-sensitive), or null.
  RootProvider *findProvider(const QString &id) const;
  RootProvider *findProvider(std::string_view id) const;

  // The item recorded for the id, or null.
  std::shared_ptr<RootItem> findItemById(const EntrypointId &id) const;
  // A copy of the id's record, or a fresh one when there is none. Creates nothing.
  RootItemMetadata itemMetadata(const EntrypointId &id) const;
  // The search rows, provider by provider in registration order; valid until the next reload.
  const std::vector<RootItemIndexEntry> &indexedItems() const { return m_index; }

  std::vector<ScoredRootItem> search(const QString &query, const RootSearchOptions &options) const;
  // Empties `results` and fills it as search() would return it.
  void searchRootItems(const QString &query, std::vector<ScoredRootItem> &results,
                       const RootSearchOptions &options) const;
  // The settings window's search: items grouped by provider (transient providers left out), a
  // provider whose name matches keeping all its items. Only the two include flags count.
  std::vector<ProviderMatchGroup> searchSettingsEntries(const QString &query, const RootSearchOptions &options) const;

  // One more launch of the item, now: counted here and saved in the visit store. Also for an id
  // that is not indexed, which then gets a record. Returns true.
  bool registerVisit(const EntrypointId &id);

  SearchHistory &searchHistory() { return m_searchHistory; }
  // The visit store, for the ranking reset and for tests.
  VisitStore &visitStore() { return m_visitStore; }

  // Favourites, fallbacks, aliases, launch shortcuts and enablement live in the user
  // configuration; each writer below changes it through the configuration manager, whose
  // change notice then updates the metadata. A writer returns false, and emits nothing, when the
  // change is refused or the configuration manager could not write the file.

  // true: the id goes first in "favorites"; false: its first occurrence is removed (false when
  // it is not listed). Emits itemFavoriteChanged, then metadataChanged.
  bool setFavorite(const EntrypointId &id, bool favorite);
  // Swap with the neighbouring favourite; false when the id is not listed or is at that end.
  bool moveFavoriteUp(const EntrypointId &id);
  bool moveFavoriteDown(const EntrypointId &id);
  // The indexed items named by "favorites" in list order; unknown and ill-formed ids skipped,
  // disabled items kept.
  std::vector<std::shared_ptr<RootItem>> favoriteItems() const;
  // The entries of "favorites", unknown ids included.
  std::size_t favoriteCount() const;
  // A new fallback goes first; false when already listed.
  bool enableFallback(const EntrypointId &id);
  // false when not listed.
  bool disableFallback(const EntrypointId &id);
  std::vector<std::shared_ptr<RootItem>> fallbackItems() const;
  // The empty text is kept as an empty alias.
  bool setAlias(const EntrypointId &id, const std::string &alias);
  // The empty text is written as such and clears the launch shortcut.
  bool setShortcut(const EntrypointId &id, const std::string &shortcut);
  bool setItemEnabled(const EntrypointId &id, bool enabled);
  bool disableItem(const EntrypointId &id) { return setItemEnabled(id, false); }
  // A provider's false disables all its items; its true leaves them to their own setting.
  bool setProviderEnabled(const QString &providerId, bool enabled);
  // Forgets the item's visits, here and in the visit store. Returns true.
  bool resetRanking(const EntrypointId &id);

  // Password preferences are kept in local storage, never in the configuration file: a provider's
  // in namespace "<provider>:preferences" under the name, an item's there under
  // "<entrypoint>.<name>", a tool's in "<provider>:tool-preferences" under "<tool>.<name>".
  // Without local storage they are neither read nor kept.

  // The provider's effective preference values: its configured "preferences", completed by the
  // stored password values and the declared defaults (null for a declaration without one).
  PreferenceValues providerPreferenceValues(const QString &providerId) const;

  // The item's own effective values (empty when it is not indexed), and those over the
  // provider's: an item value beats the provider's of the same name.
  PreferenceValues resolveItemPreferenceValues(const EntrypointId &id) const;
  PreferenceValues itemPreferenceValues(const EntrypointId &id) const;
  // The provider's declarations, then the item's; empty for an unknown provider or item.
  std::vector<Preference> itemPreferences(const EntrypointId &id) const;
  // A tool is named by {provider, tool name}.
  PreferenceValues toolPreferenceValues(const EntrypointId &tool, const std::vector<Preference> &declared) const;

  // Writers of preference values. Only declared names are stored. Password values go to local
  // storage at once (a null one is removed there), before the configuration is written, and stay
  // when that write fails. Each returns false (and hands nothing on) when the owner is unknown or
  // the configuration could not be written.
  bool setPreferenceValues(const EntrypointId &id, const PreferenceValues &values);
  bool mergePreferenceValues(const EntrypointId &id, const PreferenceValues &values);
  bool setProviderPreferenceValues(const QString &providerId, const PreferenceValues &values);
  bool setToolPreferenceValues(const EntrypointId &tool, const std::vector<Preference> &declared,
                               const PreferenceValues &values);

  // Hand the effective values on when they differ from those handed last.
  void applyProviderPreferenceValues(RootProvider &provider);
  void applyItemPreferenceValues(RootItem &item);
  // Every provider, then every indexed item; forgets the items no longer indexed.
  void refreshPreferenceValues();

  // For a provider that is gone: removes its member from the user file's "providers", clears its
  // local storage namespaces "<id>:preferences", "<id>:tool-preferences", "<id>:data" and
  // "<id>:stored-values", then removeProvider. Its items stay indexed until the next reload,
  // which the caller starts.
  void pruneProvider(const QString &providerId);
  // Unregisters and deletes the provider; nothing for an unknown id.
  void removeProvider(const QString &providerId);

  // Rebuilds the index: every provider's items in order, their visits, then the metadata from
  // the configuration. A reload asked for while one runs is refused with a warning.
  void reloadProviders();

  // The item's frecency from its record, at time `now` (seconds since the Unix epoch).
  static double frecency(const RootItemMetadata &metadata, std::int64_t now);

signals:
  // The end of every reload.
  void itemsChanged();
  // The metadata followed a configuration change, or a favourite or fallback was changed.
  void metadataChanged();
  void itemFavoriteChanged(EntrypointId id, bool favorite);
  void favoriteOrderChanged(EntrypointId id);
  void fallbackEnabled(EntrypointId id);
  void fallbackDisabled(EntrypointId id);
  // Emitted on the manager by the components that change an item's subtitle; never by itself.
  void subtitleChanged();
  // The rows of these items (EntrypointId texts) are to be drawn again, so that each row still
  // shown reads its texts anew (RootItem::rowShown); nothing is searched or indexed again.
  void rowsStale(const QStringList &ids);

private:
  void indexItem(const std::shared_ptr<RootItem> &item);
  // The metadata of every indexed item from the configuration: enabled state, favourite
  // position, fallback flag, alias and shortcut.
  void syncMetadata(const config::ConfigValue &config);
  void handleConfigChanged(const config::ConfigValue &next);
  // Writes "favorites" or "fallbacks" whole.
  bool writeFavorites(std::vector<std::string> favorites);
  bool writeFallbacks(std::vector<std::string> fallbacks);
  bool moveFavorite(const EntrypointId &id, bool up);
  std::vector<std::shared_ptr<RootItem>> resolve(const std::vector<std::string> &ids) const;
  // Hands a newly registered provider its values and connects its itemsChanged.
  void adoptProvider(RootProvider *provider);

  // Destroyed in the reverse of this order: the history and the visit store first, the
  // metadata last.
  std::unordered_map<EntrypointId, RootItemMetadata> m_metadata;
  std::unordered_map<std::string, PreferenceValues> m_providerPreferenceCache;
  std::unordered_map<EntrypointId, PreferenceValues> m_itemPreferenceCache;
  std::vector<std::unique_ptr<RootProvider>> m_providers;
  std::vector<QString> m_builtinOrderIds;
  // The places in that order of the built-in extensions, which are the first of m_providers,
  // ascending.
  std::vector<std::size_t> m_builtinOrder;
  config::Manager &m_config;
  LocalStorageService *m_localStorage = nullptr;
  root::UnixClock m_clock;
  std::vector<RootItemIndexEntry> m_index;
  VisitStore m_visitStore;
  SearchHistory m_searchHistory;
  bool m_reloading = false;
};
