/*
 * Keeps the index of root items with one metadata record per id, and answers searches, favourites,
 * fallbacks and preference requests from them. reloadProviders() rebuilds index and records
 * together, because index entries point into the records. Most user changes are written to
 * config::Manager, whose configChanged signal leads to handleConfigChanged(), which copies the
 * configuration into the records and hands changed preferences to providers and items. Password
 * values take a second path through local storage and are joined with the configured ones when
 * read. A search scores each entry that passes its filters, drops the zeros and ranks the rest.
 */
#include "server/root/root_item_manager.h"

#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/core/json_convert.h"
#include "server/core/local_storage_service.h"
#include "server/core/text_preview.h"
#include "server/root/command_root_item.h"
#include "server/root/root_logging.h"
#include "server/search/frecency.h"
#include "server/search/fuzzy_matcher.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

namespace {

// A result's score: the match percentage (0 to 100) times the item's base score or, for a query
// without words, this floor, plus frecency times this weight.
constexpr double kFrecencyScoreWeight = 6.0;
// Above zero, so items that pass the filters stay listed while nothing is typed. The base score
// plays no part then: a frecency of 0 gives 94, one of 1.5 gives 6 * 1.5 + 94 = 103.
constexpr double kEmptyQueryScore = 94.0;

std::string utf8(const QString &text) { return text.toStdString(); }

// The query of one search, parsed once.
struct RootQuery {
  std::string text; // the raw query, for the alias-prefix rule
  fzf::Matcher &matcher;
  // Must stay declared after `text` and `matcher`: members are initialised in the order of their
  // declaration, and this one is built from both.
  fzf::Query parsed;
  // One time for the whole search, so that items with equal visits get equal frecency however long
  // the loop takes.
  std::int64_t now;

  RootQuery(const QString &query, std::int64_t time)
      : text(utf8(query)), matcher(fzf::Matcher::threadInstance()), parsed(text, matcher), now(time) {}
};

// Joins the signatures of all searched texts but the alias, which setAlias() can change without a
// new index; scoreEntry() adds that one at search time. It has to be computed again whenever one
// of these texts changes, or mayMatch() would judge the entry by its old text.
fzf::Signature entrySignature(const RootItemIndexEntry &entry) {
  fzf::Signature signature = fzf::signatureOf(entry.title) | fzf::signatureOf(entry.secondName) |
                             fzf::signatureOf(entry.subtitle);
  for (const std::string &keyword : entry.keywords)
    signature |= fzf::signatureOf(keyword);
  return signature;
}

// Returns 0 for "no match", which searchRootItems() takes as the sign to drop the entry. The cheap
// signature test comes first, so most of the cost, frecency and the fuzzy match, is spent on
// entries that may match. With a frecency of 2, a base score of 1.1 and a match of 80 the result
// is 6 * 2 + 1.1 * 80 = 100.
double scoreEntry(const RootItemIndexEntry &entry, RootQuery &query) {
  if (!query.parsed.hasWords())
    return kFrecencyScoreWeight * RootItemManager::frecency(*entry.metadata, query.now) + kEmptyQueryScore;
  const std::optional<std::string> &alias = entry.metadata->alias;
  if (!query.parsed.mayMatch(entry.signature | (alias ? fzf::signatureOf(*alias) : 0)))
    return 0;
  const double frecency = RootItemManager::frecency(*entry.metadata, query.now);
  const fuzzy::Match match = query.matcher.matchRootItem(
      {.title = entry.title,
       .secondName = entry.secondName,
       .subtitle = entry.subtitle,
       .alias = alias ? std::string_view(*alias) : std::string_view(),
       .keywords = entry.keywords},
      query.parsed);
  // Tested before frecency is added, so that frequent use alone cannot bring an item into results
  // it barely matches.
  if (match.coverage < fuzzy::kMinCoverage)
    return 0;
  return kFrecencyScoreWeight * frecency + entry.baseScore * match.score;
}

// How a name stands to the query, both folded as the matcher folds them (accents, case, runs of
// spaces): a person who types a name whole, or its start, means that item.
struct NameMatch {
  bool exact = false;
  std::optional<std::size_t> prefixLength; // the shortest name the query begins, in folded bytes
};

// `query` is already folded; an empty one begins nothing.
void matchName(fzf::Matcher &matcher, std::string_view name, std::string_view query, NameMatch &match) {
  // Walks the name and the query side by side: one query space stands for a whole run of spaces or
  // tabs in the name. Results gather in `match` over several calls, so an item with several names
  // ends up exact if one of them is, with the shortest length among those the query begins. Query
  // "visual" against "Visual Studio" compares 6 characters, counts 7 more and gives a prefix
  // length of 13.
  if (name.empty() || query.empty())
    return;
  const std::string_view folded = matcher.normalizeText(name);
  std::size_t i = 0;
  std::size_t length = 0; // of the folded name as compared, spaces collapsed
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (i < folded.size() && isSpace(folded[i]))
    ++i;
  for (std::size_t j = 0; j < query.size(); ++j) {
    // The name ran out before the query did, so the query does not begin it: "coder" against
    // "Code" ends here.
    if (i == folded.size())
      return;
    if (query[j] == ' ') {
      if (!isSpace(folded[i]))
        return;
      while (i < folded.size() && isSpace(folded[i]))
        ++i;
    } else {
      const char c = folded[i] >= 'A' && folded[i] <= 'Z' ? char(folded[i] - 'A' + 'a') : folded[i];
      if (c != query[j])
        return;
      ++i;
    }
    ++length;
  }
  // A separate position, since `i` must still mark where the rest of the name starts for the count
  // below. Skipping trailing spaces lets "mail" count as the whole of a name stored as "Mail  ".
  std::size_t rest = i;
  while (rest < folded.size() && isSpace(folded[rest]))
    ++rest;
  if (rest == folded.size()) {
    match.exact = true;
    // prefixLength stays as it was. An earlier name may have set it, so rankResults() tests
    // `exact` before it looks at the length.
    return;
  }
  // The name goes on: count what is left of it, so that the shorter of two names wins.
  for (; i < folded.size(); ++length) {
    // A run of spaces counts as one here as well, to keep lengths comparable: "a   b" has length
    // 3.
    const bool space = isSpace(folded[i]);
    ++i;
    while (space && i < folded.size() && isSpace(folded[i]))
      ++i;
  }
  if (!match.prefixLength || length < *match.prefixLength)
    match.prefixLength = length;
}

// The query as names are compared with it: folded, lower-cased, spaces collapsed and trimmed.
std::string foldedQuery(fzf::Matcher &matcher, std::string_view text) {
  // "  Visual   STUDIO " becomes "visual studio": a space is added only after a character that is
  // none, which also drops the leading ones, and the last one is taken off at the end. The result
  // is a string of its own, so it does not depend on the matcher's view while names are folded
  // with the same matcher.
  const std::string_view folded = matcher.normalizeText(text);
  std::string query;
  query.reserve(folded.size());
  for (const char c : folded) {
    if (c == ' ' || c == '\t') {
      if (!query.empty() && query.back() != ' ')
        query += ' ';
    } else {
      query += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
  }
  if (!query.empty() && query.back() == ' ')
    query.pop_back();
  return query;
}

// Only the title, the second name and the alias can be typed whole or begun. Subtitle and keywords
// count towards the score but give no place above it.
NameMatch nameMatchOf(fzf::Matcher &matcher, const RootItemIndexEntry &entry, std::string_view query) {
  NameMatch match;
  matchName(matcher, entry.title, query, match);
  matchName(matcher, entry.secondName, query, match);
  if (entry.metadata->alias)
    matchName(matcher, *entry.metadata->alias, query, match);
  return match;
}

// The length of the item's alias when it begins with the query; none for an empty alias.
std::optional<std::size_t> aliasPrefixLength(const RootItemMetadata &metadata, std::string_view query) {
  // Compared byte for byte with the raw query, unlike the folded names: "gh" does not begin the
  // alias "GH", and an empty query begins every alias that is not empty.
  if (!metadata.alias || metadata.alias->empty() || !metadata.alias->starts_with(query))
    return std::nullopt;
  return metadata.alias->size();
}

// The order of a search's results. Over the score stand, in this order: an alias that begins with
// the query (when asked for), then a name typed whole. Among the items whose name the query begins,
// the score's match part alone does not put a longer name above a shorter one: they keep the places
// the score gave them among themselves, ordered by use, then by the shorter name, then by score.
void rankResults(RootQuery &parsed, std::vector<ScoredRootItem> &results, const RootSearchOptions &options) {
  struct Ranked {
    ScoredRootItem result;
    std::optional<std::size_t> alias; // the alias's length when it begins with the query
    NameMatch name;
  };
  // Left empty for a query without words, which switches the name rules off below; such a search
  // is ordered by score, after the alias rule if that was asked for.
  const std::string query = parsed.parsed.hasWords() ? foldedQuery(parsed.matcher, parsed.text) : std::string();
  std::vector<Ranked> ranked;
  ranked.reserve(results.size());
  for (const ScoredRootItem &result : results)
    ranked.push_back({result, options.aliasPrefixFirst ? aliasPrefixLength(*result.metadata, parsed.text) : std::nullopt,
                      query.empty() ? NameMatch{} : nameMatchOf(parsed.matcher, *result.entry, query)});

  // For the query "g", the alias "gh" (length 2) comes before "gmail" (length 5), and both before
  // items without a matching alias. Aliases of equal length fall through to the exact name and
  // then to the score. The sort is stable, so full ties keep the order of the index.
  std::ranges::stable_sort(ranked, [](const Ranked &a, const Ranked &b) {
    if (a.alias.has_value() != b.alias.has_value())
      return a.alias.has_value();
    if (a.alias && *a.alias != *b.alias)
      return *a.alias < *b.alias;
    if (a.name.exact != b.name.exact)
      return a.name.exact;
    return a.result.score > b.result.score;
  });

  // The items the query begins the name of, neither placed by their alias nor typed whole, are
  // ordered again in the places they hold.
  std::vector<std::size_t> places;
  // Collects positions, not items, so the others do not move. If positions 1 and 3 hold such
  // items, position 2 holds a different kind and the item at 3 is used more, then 1 and 3 swap
  // while 2 stays.
  for (std::size_t i = 0; i < ranked.size(); ++i)
    if (!ranked[i].alias && !ranked[i].name.exact && ranked[i].name.prefixLength)
      places.push_back(i);
  if (places.size() > 1) {
    struct Prefixed {
      Ranked ranked;
      double frecency;
    };
    // Full copies, because writing the new order back overwrites the slots they came from.
    // Frecency is computed once per item here instead of in every comparison.
    std::vector<Prefixed> prefixed;
    prefixed.reserve(places.size());
    for (const std::size_t place : places)
      prefixed.push_back({ranked[place], RootItemManager::frecency(*ranked[place].result.metadata, parsed.now)});
    std::ranges::stable_sort(prefixed, [](const Prefixed &a, const Prefixed &b) {
      // Items that were never visited have equal visit data and so tie here, which leaves the
      // shorter name to decide between them.
      if (a.frecency != b.frecency)
        return a.frecency > b.frecency;
      if (*a.ranked.name.prefixLength != *b.ranked.name.prefixLength)
        return *a.ranked.name.prefixLength < *b.ranked.name.prefixLength;
      return a.ranked.result.score > b.ranked.result.score;
    });
    for (std::size_t i = 0; i < places.size(); ++i)
      ranked[places[i]] = prefixed[i].ranked;
  }

  // Both lists have the same length, so the caller's vector is filled in place.
  for (std::size_t i = 0; i < ranked.size(); ++i)
    results[i] = ranked[i].result;
}

// Deep JSON equality: same type and value throughout, object member order ignored.
bool sameJson(const glz::generic &a, const glz::generic &b);

// The size test is needed because only the members of `a` are looked up: {x: 1} against {x: 1, y:
// 2} would otherwise pass.
bool sameValues(const PreferenceValues &a, const PreferenceValues &b) {
  if (a.size() != b.size())
    return false;
  return std::ranges::all_of(a, [&b](const auto &member) {
    const auto other = b.find(member.first);
    return other != b.end() && sameJson(member.second, other->second);
  });
}

bool sameJson(const glz::generic &a, const glz::generic &b) {
  // The types must agree before std::get below, which throws on any other alternative. It also
  // means that null and false, or 1 and "1", are different values.
  if (a.data.index() != b.data.index())
    return false;
  return std::visit(
      [&b](const auto &value) {
        using T = std::decay_t<decltype(value)>;
        const T &other = std::get<T>(b.data);
        if constexpr (std::is_same_v<T, glz::generic::array_t>)
          return std::ranges::equal(value, other, sameJson);
        else if constexpr (std::is_same_v<T, glz::generic::object_t>)
          return sameValues(value, other);
        else if constexpr (std::is_same_v<T, std::nullptr_t>)
          return true;
        else
          return value == other;
      },
      a.data);
}

bool isPassword(const Preference &preference) {
  return std::holds_alternative<Preference::PasswordData>(preference.data);
}

// Where the password values of one owner live in local storage: a namespace, and a prefix before
// each preference name ("<entrypoint>." for an item, "<tool>." for a tool, none for a provider).
// Without local storage (no main database) nothing is read and nothing is kept.
struct PasswordPlace {
  LocalStorageService *storage = nullptr;
  QString namespaceId;
  QString keyPrefix;

  // For the entrypoint "search" and the preference "token" the key is "search.token"; for the
  // provider itself it is just "token".
  QString key(const Preference &preference) const { return keyPrefix + preference.name; }

  // Null, or nothing stored, is no value.
  std::optional<glz::generic> read(const Preference &preference) const {
    if (!storage)
      return std::nullopt;
    const QJsonValue value = storage->getItem(namespaceId, key(preference));
    if (value.isNull() || value.isUndefined())
      return std::nullopt;
    return core::fromQJsonValue(value);
  }

  // A null value is removed rather than stored: storage keeps null as the empty string, which
  // would then stand in for the declaration's default.
  void write(const Preference &preference, const glz::generic &value) const {
    // Without storage the value is dropped and the caller is not told; a later read() gives no
    // value and the declaration's default applies.
    if (!storage)
      return;
    if (value.is_null())
      storage->removeItem(namespaceId, key(preference));
    else
      storage->setItem(namespaceId, key(preference), core::toQJsonValue(value));
  }
};

// The member's value, made first when it has none; unlike std::optional::emplace it keeps what the
// user file already holds.
template <typename T> T &existingOrNew(std::optional<T> &member) {
  if (!member)
    member.emplace();
  return *member;
}

// These names are the keys under which values are stored, so changing one cuts off what was saved
// before. pruneProvider() lists the same functions to clear an extension's data: a namespace added
// here has to be added there too.
QString providerNamespace(const QString &providerId) { return providerId + QStringLiteral(":preferences"); }
QString toolNamespace(const QString &providerId) { return providerId + QStringLiteral(":tool-preferences"); }
QString dataNamespace(const QString &providerId) { return providerId + QStringLiteral(":data"); }
// What an extension's forms and dropdowns keep for its commands' next launches.
QString storedValuesNamespace(const QString &providerId) { return providerId + QStringLiteral(":stored-values"); }

PasswordPlace providerPasswords(LocalStorageService *storage, const QString &providerId) {
  return {storage, providerNamespace(providerId), {}};
}
// Shares the provider's namespace; the entrypoint prefix keeps the item's values apart from the
// provider's own.
PasswordPlace itemPasswords(LocalStorageService *storage, const EntrypointId &id) {
  return {storage, providerNamespace(QString::fromStdString(id.provider)),
          QString::fromStdString(id.entrypoint) + QLatin1Char('.')};
}
// Tools have a namespace of their own, so a tool and an item with the same id do not share a
// password.
PasswordPlace toolPasswords(LocalStorageService *storage, const EntrypointId &tool) {
  return {storage, toolNamespace(QString::fromStdString(tool.provider)),
          QString::fromStdString(tool.entrypoint) + QLatin1Char('.')};
}

// Completes stored values with a member per declaration: for a password its value in local
// storage, then the default, or null without one.
void completePreferences(PreferenceValues &values, const std::vector<Preference> &declared,
                         const PasswordPlace &passwords) {
  // A value already present wins, whatever it is; for a password that means a configured value
  // hides the one in local storage. Stored values that are not declared stay in the map.
  // Afterwards every declared name has a member, so readers can tell "no value" by null.
  for (const Preference &preference : declared) {
    const std::string name = utf8(preference.name);
    if (values.find(name) != values.end())
      continue;
    std::optional<glz::generic> stored = isPassword(preference) ? passwords.read(preference) : std::nullopt;
    if (!stored)
      stored = preference.defaultValue ? *preference.defaultValue : glz::generic(nullptr);
    values[name] = std::move(*stored);
  }
}

// The given values of declared preferences: passwords are written to local storage at once, the
// others are returned for the configuration. Undeclared names are not stored.
PreferenceValues storeDeclaredValues(const PreferenceValues &values, const std::vector<Preference> &declared,
                                     const PasswordPlace &passwords) {
  // A password does not appear in the result and so is not written to the settings with the
  // others. A declared preference missing from `values` is skipped, not cleared: what is stored
  // for it stays.
  PreferenceValues result;
  for (const Preference &preference : declared) {
    const auto found = values.find(utf8(preference.name));
    if (found == values.end())
      continue;
    if (isPassword(preference))
      passwords.write(preference, found->second);
    else
      result[found->first] = found->second;
  }
  return result;
}

} // namespace

// Both stores are given m_clock, so m_clock has to be declared before them in the class; the order
// of this list does not decide it.
RootItemManager::RootItemManager(config::Manager &config, LocalStorageService *localStorage, root::UnixClock clock)
    : m_config(config), m_localStorage(localStorage), m_clock(root::orSystemClock(std::move(clock))),
      m_visitStore(core::dataDir() / "metadata.json", m_clock),
      m_searchHistory(core::dataDir() / "search-history.json", m_clock) {
  // The new configuration comes with the signal and is passed straight on; the second value is not
  // used.
  connect(&m_config, &config::Manager::configChanged, this,
          [this](const config::ConfigValue &next, const config::ConfigValue &) { handleConfigChanged(next); });
  // Connected first, so the searches that follow the signal match what the rows now say.
  connect(this, &RootItemManager::subtitleChanged, this, [this] {
    // Refreshes every entry rather than finding the one that changed. The signature has to follow
    // the subtitle, since it is partly made from it.
    for (RootItemIndexEntry &entry : m_index)
      if (entry.item) {
        entry.subtitle = core::searchedText(entry.item->subtitle());
        entry.signature = entrySignature(entry);
      }
  });
}

RootItemManager::~RootItemManager() = default;

// Takes ownership. An id that is already registered replaces the earlier provider. No items are
// loaded here; they enter the index with the next reloadProviders().
void RootItemManager::addProvider(std::unique_ptr<RootProvider> provider) {
  // Kept because `provider` is moved from before adoptProvider() needs it.
  RootProvider *added = provider.get();
  const QString id = added->uniqueId();
  const auto same = std::ranges::find_if(m_providers, [&id](const auto &registered) { return registered->uniqueId() == id; });
  if (same != m_providers.end()) {
    // Same place in the order; the old one goes once the new one holds its slot.
    std::unique_ptr<RootProvider> old = std::exchange(*same, std::move(provider));
    old.reset();
  } else {
    m_providers.push_back(std::move(provider));
  }
  // Also for a replacement: an updated extension would otherwise run without its preferences
  // and never reload its items.
  adoptProvider(added);
}

// Has to be set before the extensions are added: a position is worked out once, when the extension
// is inserted, and those already placed are not moved.
void RootItemManager::setBuiltinExtensionOrder(std::vector<QString> extensionIds) {
  m_builtinOrderIds = std::move(extensionIds);
}

// Built-in providers stand at the front of m_providers, and m_builtinOrder holds their catalogue
// positions, sorted, at the same indexes. Both must change together. Providers added through
// addProvider() are appended behind them.
void RootItemManager::addBuiltinExtension(std::shared_ptr<AbstractCommandRepository> extension) {
  auto provider = std::make_unique<ExtensionRootProvider>(std::move(extension));
  const QString id = provider->uniqueId();
  // A known id keeps its slot, so m_builtinOrder needs no change and addProvider() can do the
  // replacement.
  if (std::ranges::any_of(m_providers, [&id](const auto &registered) { return registered->uniqueId() == id; })) {
    addProvider(std::move(provider));
    return;
  }
  RootProvider *added = provider.get();
  // An id that is not in the catalogue gets the position one past its end and thus sorts behind
  // the listed ones.
  const std::size_t order = std::size_t(std::ranges::find(m_builtinOrderIds, id) - m_builtinOrderIds.begin());
  if (order == m_builtinOrderIds.size() && !m_builtinOrderIds.empty())
    qCWarning(lcRoot).noquote() << "RootItemManager: built-in extension" << id
                                << "has no place in the catalogue's order; it stands after the others";
  // With positions {0, 3} and a new extension at 2, the insertion index is 1 and the list becomes
  // {0, 2, 3}. upper_bound puts equal positions in order of arrival, which matters for extensions
  // without a place in the catalogue.
  const auto place = std::ranges::upper_bound(m_builtinOrder, order);
  m_providers.insert(m_providers.begin() + (place - m_builtinOrder.begin()), std::move(provider));
  m_builtinOrder.insert(place, order);
  adoptProvider(added);
}

// The provider must already be in m_providers: providerPreferenceValues() finds its declarations
// there, and without them defaults and passwords would be missing. The values are cached as handed
// over, so the next refresh does not set the same ones again.
void RootItemManager::adoptProvider(RootProvider *provider) {
  const PreferenceValues values = providerPreferenceValues(provider->uniqueId());
  provider->setPreferenceValues(values);
  m_providerPreferenceCache[utf8(provider->uniqueId())] = values;
  provider->preferencesLoaded(values);
  // Connected last, so a provider that emits itemsChanged while it takes in its first values does
  // not start a reload.
  connect(provider, &RootProvider::itemsChanged, this, &RootItemManager::reloadProviders);
}

// The pointers are borrowed: each is valid until its provider is removed or replaced.
std::vector<RootProvider *> RootItemManager::providers() const {
  std::vector<RootProvider *> result;
  result.reserve(m_providers.size());
  for (const auto &provider : m_providers)
    result.push_back(provider.get());
  return result;
}

std::vector<ExtensionRootProvider *> RootItemManager::extensionProviders() const {
  std::vector<ExtensionRootProvider *> result;
  for (const auto &provider : m_providers)
    if (auto *extension = dynamic_cast<ExtensionRootProvider *>(provider.get()))
      result.push_back(extension);
  return result;
}

RootProvider *RootItemManager::findProvider(const QString &id) const {
  for (const auto &provider : m_providers)
    if (provider->uniqueId() == id)
      return provider.get();
  return nullptr;
}

RootProvider *RootItemManager::findProvider(std::string_view id) const {
  return findProvider(QString::fromUtf8(id.data(), qsizetype(id.size())));
}

// Null for an unknown id, and also for a record without an item, such as the one registerVisit()
// creates for an id that is not loaded.
std::shared_ptr<RootItem> RootItemManager::findItemById(const EntrypointId &id) const {
  const auto found = m_metadata.find(id);
  return found == m_metadata.end() ? nullptr : found->second.item;
}

// Returns a copy, so it stays valid across a reload. An unknown id gives a default record, which
// the caller cannot tell from a real one without data.
RootItemMetadata RootItemManager::itemMetadata(const EntrypointId &id) const {
  const auto found = m_metadata.find(id);
  return found == m_metadata.end() ? RootItemMetadata{} : found->second;
}

double RootItemManager::frecency(const RootItemMetadata &metadata, std::int64_t now) {
  const std::optional<double> last =
      metadata.lastVisitedAt ? std::optional<double>(double(*metadata.lastVisitedAt)) : std::nullopt;
  return root::frecency(metadata.visitCount, last, double(now));
}

std::vector<ScoredRootItem> RootItemManager::search(const QString &query, const RootSearchOptions &options) const {
  std::vector<ScoredRootItem> results;
  searchRootItems(query, results, options);
  return results;
}

// Fills the caller's vector, whose capacity can be reused between searches. The results point into
// m_metadata and m_index, so they must not be used after the next reloadProviders(), which clears
// both.
void RootItemManager::searchRootItems(const QString &query, std::vector<ScoredRootItem> &results,
                                      const RootSearchOptions &options) const {
  RootQuery parsed(query, m_clock());
  results.clear();
  results.reserve(m_index.size());
  for (const RootItemIndexEntry &entry : m_index) {
    const RootItemMetadata &metadata = *entry.metadata;
    // The filters come before the scoring, so entries left out cost no fuzzy match. Favourites are
    // left out unless the options ask for them.
    if (!metadata.enabled && !options.includeDisabled)
      continue;
    if (options.providerId && metadata.providerId != *options.providerId)
      continue;
    if (metadata.favoriteIndex && !options.includeFavorites)
      continue;
    const double score = scoreEntry(entry, parsed);
    if (score == 0)
      continue;
    results.push_back({&metadata, score, &entry});
  }

  rankResults(parsed, results, options);
}



// Groups items under their providers and ranks the groups. Without words in the query no name or
// setting is matched, so a provider is listed through its items and one without items drops out.
// The options' providerId is not used here.
std::vector<ProviderMatchGroup> RootItemManager::searchSettingsEntries(const QString &query,
                                                                       const RootSearchOptions &options) const {
  RootQuery parsed(query, m_clock());

  // One group per listed provider, in registration order. The name score makes a provider whose
  // name matches keep all of its items; one whose settings' titles match (its preferences, its
  // pages) is listed for them, also without any item, a little below one its name found.
  // A provider's name weighs as a command's title does: the page it names is what a person who
  // types that name is after, before a command whose title holds the word.
  constexpr double kProviderNameWeight = 1.1;
  constexpr double kSettingTitleWeight = 0.8;
  struct Candidate {
    ProviderMatchGroup group;
    // Optional, because "the name matched" decides more than the number: it keeps the provider's
    // items and breaks ties.
    std::optional<double> nameScore;
    std::optional<double> settingScore;
  };
  std::vector<Candidate> candidates;
  // Maps to an index and not to a pointer, since `candidates` still grows while this is filled.
  std::unordered_map<std::string, std::size_t> byId;
  std::vector<std::string> titles;
  std::vector<fzf::WeightedField> fields;
  for (const auto &provider : m_providers) {
    // Items of a transient provider are left out too, because their provider id is then not found
    // in `byId`.
    if (provider->isTransient())
      continue;
    Candidate candidate{{provider.get(), 0, {}}, std::nullopt, std::nullopt};
    if (parsed.parsed.hasWords()) {
      const std::string name = utf8(provider->displayName());
      const fuzzy::Match match = parsed.matcher.matchWeighted({{name, 1.0}}, parsed.parsed);
      if (match.coverage >= fuzzy::kMinCoverage)
        candidate.nameScore = kProviderNameWeight * match.score;
      titles.clear();
      for (const Preference &preference : provider->preferences())
        if (!preference.title.isEmpty())
          titles.push_back(utf8(preference.title));
      for (const SettingsPage &page : provider->settingsPages())
        if (!page.title.isEmpty())
          titles.push_back(utf8(page.title));
      // Built once `titles` is complete: adding further titles could move the strings that the
      // fields were made from.
      fields.clear();
      for (const std::string &title : titles)
        fields.push_back({title, kSettingTitleWeight});
      if (!fields.empty()) {
        const fuzzy::Match setting = parsed.matcher.matchWeighted(std::span(fields), parsed.parsed);
        if (setting.coverage >= fuzzy::kMinCoverage)
          candidate.settingScore = setting.score;
      }
    }
    // Must come before the push_back, while the size is still the index the candidate is about to
    // get.
    byId.emplace(utf8(provider->uniqueId()), candidates.size());
    candidates.push_back(std::move(candidate));
  }

  for (const RootItemIndexEntry &entry : m_index) {
    const RootItemMetadata &metadata = *entry.metadata;
    if (!metadata.enabled && !options.includeDisabled)
      continue;
    if (metadata.favoriteIndex && !options.includeFavorites)
      continue;
    const auto found = byId.find(metadata.providerId);
    if (found == byId.end())
      continue;
    Candidate &candidate = candidates[found->second];
    const double score = scoreEntry(entry, parsed);
    // Under a provider whose name matched, items that do not match stay too, with a score of 0. A
    // match on a setting's title does not do this: it lists the provider but brings in no items.
    if (score <= 0 && !candidate.nameScore)
      continue;
    candidate.group.items.push_back({entry.item, metadata.enabled, score});
    candidate.group.score = std::max({candidate.group.score, score, candidate.nameScore.value_or(0)});
  }

  // At equal scores a provider its name found goes first: "script" opens Script Commands, not the
  // provider of a "Reload Script Directories".
  std::erase_if(candidates, [](const Candidate &candidate) {
    return candidate.group.items.empty() && !candidate.nameScore && !candidate.settingScore;
  });
  for (Candidate &candidate : candidates) {
    // Takes the best of the three: items at 70, a name at 88 and a setting at 60 give 88. The name
    // and setting scores are needed here for groups in which no item raised the score.
    candidate.group.score = std::max(
        {candidate.group.score, candidate.nameScore.value_or(0), candidate.settingScore.value_or(0)});
    std::ranges::stable_sort(candidate.group.items, [](const auto &a, const auto &b) { return a.score > b.score; });
  }
  // The sort is stable, so groups that tie on both tests keep the order of registration.
  std::ranges::stable_sort(candidates, [](const Candidate &a, const Candidate &b) {
    if (a.group.score != b.group.score)
      return a.group.score > b.group.score;
    return a.nameScore.has_value() && !b.nameScore.has_value();
  });
  std::vector<ProviderMatchGroup> groups;
  groups.reserve(candidates.size());
  for (Candidate &candidate : candidates)
    groups.push_back(std::move(candidate.group));
  return groups;
}

// Updates the record in memory and the store, so the next search sees the visit without a reload
// and a reload finds it again. The count stops at the largest value, since going beyond it would
// overflow a signed integer. No signal is emitted, and the result is true for any id.
bool RootItemManager::registerVisit(const EntrypointId &id) {
  RootItemMetadata &metadata = m_metadata[id];
  if (metadata.visitCount < std::numeric_limits<std::int32_t>::max())
    ++metadata.visitCount;
  metadata.lastVisitedAt = m_clock();
  m_visitStore.registerVisit(id);
  return true;
}

// Takes the complete new list, which callers build from the current value; the other members of
// the change stay unset.
bool RootItemManager::writeFavorites(std::vector<std::string> favorites) {
  config::PartialConfig change;
  change.favorites = std::move(favorites);
  return m_config.mergeWithUser(change);
}

bool RootItemManager::writeFallbacks(std::vector<std::string> fallbacks) {
  config::PartialConfig change;
  change.fallbacks = std::move(fallbacks);
  return m_config.mergeWithUser(change);
}

// Works on a copy of the configured list and puts a new favourite at the front. Removing an item
// that is not listed returns false before anything is written. The record's favoriteIndex is not
// set here: syncMetadata() takes it from the configuration.
bool RootItemManager::setFavorite(const EntrypointId &id, bool favorite) {
  std::vector<std::string> favorites = m_config.value().favorites;
  const std::string key = id.toString();
  if (favorite) {
    favorites.insert(favorites.begin(), key);
  } else {
    const auto found = std::ranges::find(favorites, key);
    if (found == favorites.end())
      return false;
    favorites.erase(found);
  }
  // A failed write must not look like a change: the item actions would report success.
  if (!writeFavorites(std::move(favorites)))
    return false;
  emit itemFavoriteChanged(id, favorite);
  emit metadataChanged();
  return true;
}

// Swaps the item with its neighbour: in [a, b, c], moving c up gives [a, c, b].
bool RootItemManager::moveFavorite(const EntrypointId &id, bool up) {
  std::vector<std::string> favorites = m_config.value().favorites;
  const auto found = std::ranges::find(favorites, id.toString());
  if (found == favorites.end())
    return false;
  const auto index = std::size_t(found - favorites.begin());
  // The first cannot go up and the last cannot go down. This test also keeps the index arithmetic
  // below inside the list: 0 - 1 would wrap round.
  if (up ? index == 0 : index + 1 == favorites.size())
    return false;
  std::swap(favorites[index], favorites[up ? index - 1 : index + 1]);
  if (!writeFavorites(std::move(favorites)))
    return false;
  emit favoriteOrderChanged(id);
  return true;
}

bool RootItemManager::moveFavoriteUp(const EntrypointId &id) { return moveFavorite(id, true); }

bool RootItemManager::moveFavoriteDown(const EntrypointId &id) { return moveFavorite(id, false); }

// Keeps the order of the ids and skips those without a loaded item, for example of an extension
// that is no longer installed.
std::vector<std::shared_ptr<RootItem>> RootItemManager::resolve(const std::vector<std::string> &ids) const {
  std::vector<std::shared_ptr<RootItem>> items;
  for (const std::string &text : ids)
    if (std::shared_ptr<RootItem> item = findItemById(EntrypointId::fromString(text)))
      items.push_back(std::move(item));
  return items;
}

std::vector<std::shared_ptr<RootItem>> RootItemManager::favoriteItems() const { return resolve(m_config.value().favorites); }

// Counts the configured ids, including those without a loaded item, so it can be larger than the
// number of favoriteItems().
std::size_t RootItemManager::favoriteCount() const { return m_config.value().favorites.size(); }

std::vector<std::shared_ptr<RootItem>> RootItemManager::fallbackItems() const { return resolve(m_config.value().fallbacks); }

// An id already listed is refused, which keeps this method from adding duplicates. A new one goes
// to the front of the list. The signals follow a successful write.
bool RootItemManager::enableFallback(const EntrypointId &id) {
  std::vector<std::string> fallbacks = m_config.value().fallbacks;
  const std::string key = id.toString();
  if (std::ranges::find(fallbacks, key) != fallbacks.end())
    return false;
  fallbacks.insert(fallbacks.begin(), key);
  if (!writeFallbacks(std::move(fallbacks)))
    return false;
  emit fallbackEnabled(id);
  emit metadataChanged();
  return true;
}

bool RootItemManager::disableFallback(const EntrypointId &id) {
  std::vector<std::string> fallbacks = m_config.value().fallbacks;
  const auto found = std::ranges::find(fallbacks, id.toString());
  if (found == fallbacks.end())
    return false;
  fallbacks.erase(found);
  if (!writeFallbacks(std::move(fallbacks)))
    return false;
  emit fallbackDisabled(id);
  emit metadataChanged();
  return true;
}

// The record is updated only after the write succeeded, so memory does not run ahead of a refused
// change. An empty alias is stored as empty text, which the name and alias rules of the search
// pass over.
bool RootItemManager::setAlias(const EntrypointId &id, const std::string &alias) {
  config::EntrypointConfig entry;
  entry.alias = alias;
  if (!m_config.mergeEntrypointConfig(id, entry))
    return false;
  m_metadata[id].alias = alias;
  return true;
}

bool RootItemManager::setShortcut(const EntrypointId &id, const std::string &shortcut) {
  config::EntrypointConfig entry;
  entry.shortcut = shortcut;
  if (!m_config.mergeEntrypointConfig(id, entry))
    return false;
  // Set after the write: the change notice copies the empty text, which means no shortcut.
  RootItemMetadata &metadata = m_metadata[id];
  // An unset shortcut, not an empty one, is how the record says there is none.
  if (shortcut.empty())
    metadata.shortcut.reset();
  else
    metadata.shortcut = shortcut;
  return true;
}

// Writes just the flag. The record's `enabled` follows through syncMetadata(), where a disabled
// provider can still override a true given here.
bool RootItemManager::setItemEnabled(const EntrypointId &id, bool enabled) {
  config::EntrypointConfig entry;
  entry.enabled = enabled;
  return m_config.mergeEntrypointConfig(id, entry);
}

// False switches off all of the provider's items; true does not switch them all on, but leaves
// each to its own entry or default.
bool RootItemManager::setProviderEnabled(const QString &providerId, bool enabled) {
  config::Partial<config::ProviderConfig> entry;
  entry.enabled = enabled;
  return m_config.mergeProviderConfig(utf8(providerId), entry);
}

// Clears the record and the store: with the record alone, the next reload would read the old count
// back. An id without visits is no error, and the result is always true.
bool RootItemManager::resetRanking(const EntrypointId &id) {
  RootItemMetadata &metadata = m_metadata[id];
  metadata.visitCount = 0;
  metadata.lastVisitedAt.reset();
  m_visitStore.remove(id);
  return true;
}

// Starts from the configured values and then fills in what the declarations ask for. For a
// provider that is not registered there are no declarations, so the configured values come back
// without defaults or passwords.
PreferenceValues RootItemManager::providerPreferenceValues(const QString &providerId) const {
  PreferenceValues values;
  const config::ConfigValue &config = m_config.value();
  if (const auto entry = config.providers.find(utf8(providerId)); entry != config.providers.end())
    if (entry->second.preferences)
      values = *entry->second.preferences;
  if (const RootProvider *provider = findProvider(providerId))
    completePreferences(values, provider->preferences(), providerPasswords(m_localStorage, providerId));
  return values;
}

// Gives nothing for an item that is not loaded, even when the configuration holds values for it,
// because its declarations are unknown.
PreferenceValues RootItemManager::resolveItemPreferenceValues(const EntrypointId &id) const {
  const std::shared_ptr<RootItem> item = findItemById(id);
  if (!item)
    return {};
  PreferenceValues values;
  const config::ConfigValue &config = m_config.value();
  if (const auto provider = config.providers.find(id.provider); provider != config.providers.end())
    if (const auto entry = provider->second.entrypoints.find(id.entrypoint);
        entry != provider->second.entrypoints.end() && entry->second.preferences)
      values = *entry->second.preferences;
  completePreferences(values, item->preferences(), itemPasswords(m_localStorage, id));
  return values;
}

// The item's values are laid over the provider's. With {lang: en, size: 10} from the provider and
// {lang: de} from the item, the result is {lang: de, size: 10}. A preference the item declares
// without a value or default counts as well and puts null over the provider's value.
PreferenceValues RootItemManager::itemPreferenceValues(const EntrypointId &id) const {
  PreferenceValues values = providerPreferenceValues(QString::fromStdString(id.provider));
  for (auto &[name, value] : resolveItemPreferenceValues(id))
    values[name] = std::move(value);
  return values;
}

// The provider's declarations come first, then the item's; a name declared by both appears twice.
std::vector<Preference> RootItemManager::itemPreferences(const EntrypointId &id) const {
  const RootProvider *provider = findProvider(std::string_view(id.provider));
  const std::shared_ptr<RootItem> item = findItemById(id);
  if (!provider || !item)
    return {};
  std::vector<Preference> preferences = provider->preferences();
  for (Preference &preference : item->preferences())
    preferences.push_back(std::move(preference));
  return preferences;
}

// The declarations come from the caller, since the manager indexes root items and keeps none for
// tools.
PreferenceValues RootItemManager::toolPreferenceValues(const EntrypointId &tool,
                                                       const std::vector<Preference> &declared) const {
  PreferenceValues values;
  const config::ConfigValue &config = m_config.value();
  if (const auto provider = config.providers.find(tool.provider); provider != config.providers.end())
    if (const auto entry = provider->second.tools.find(tool.entrypoint);
        entry != provider->second.tools.end() && entry->second.preferences)
      values = *entry->second.preferences;
  completePreferences(values, declared, toolPasswords(m_localStorage, tool));
  return values;
}

// Splits one set of values between the provider and the item: each name goes where it is declared,
// and a name declared by both is stored for both. Both parts are merged in one write, so the
// configuration gets them together.
bool RootItemManager::setPreferenceValues(const EntrypointId &id, const PreferenceValues &values) {
  const std::shared_ptr<RootItem> item = findItemById(id);
  RootProvider *provider = findProvider(std::string_view(id.provider));
  if (!item || !provider) {
    qCWarning(lcRoot).noquote() << "setPreferenceValues: no item with id" << QString::fromStdString(id.toString());
    return false;
  }
  config::PartialConfig change;
  auto &providerEntry = change.providers.emplace()[id.provider];
  providerEntry.preferences =
      storeDeclaredValues(values, provider->preferences(), providerPasswords(m_localStorage, provider->uniqueId()));
  providerEntry.entrypoints.emplace()[id.entrypoint].preferences =
      storeDeclaredValues(values, item->preferences(), itemPasswords(m_localStorage, id));
  if (!m_config.mergeWithUser(change))
    return false;
  // Needed beside the change signal: the values are read back from the configuration and local
  // storage, so a new password, which is no part of the configuration, reaches its owner too. The
  // caches stop values that were already handed over.
  applyProviderPreferenceValues(*provider);
  applyItemPreferenceValues(*item);
  return true;
}

// Stores values for the item alone: names that only the provider declares are ignored, unlike in
// setPreferenceValues().
bool RootItemManager::mergePreferenceValues(const EntrypointId &id, const PreferenceValues &values) {
  const std::shared_ptr<RootItem> item = findItemById(id);
  if (!item)
    return false;
  config::EntrypointConfig entry;
  entry.preferences = storeDeclaredValues(values, item->preferences(), itemPasswords(m_localStorage, id));
  if (!m_config.mergeEntrypointConfig(id, entry))
    return false;
  applyItemPreferenceValues(*item);
  return true;
}

bool RootItemManager::setProviderPreferenceValues(const QString &providerId, const PreferenceValues &values) {
  RootProvider *provider = findProvider(providerId);
  if (!provider)
    return false;
  const PreferenceValues collected =
      storeDeclaredValues(values, provider->preferences(), providerPasswords(m_localStorage, providerId));
  const std::string id = utf8(providerId);
  // Edits the user's entry member by member, so preferences not given here keep their stored
  // values. existingOrNew() creates the levels that are missing on the way down.
  const bool written = m_config.updateUser([&](config::PartialConfig &user) {
    PreferenceValues &stored = existingOrNew(existingOrNew(user.providers)[id].preferences);
    for (const auto &[name, value] : collected)
      stored[name] = value;
  });
  if (!written)
    return false;
  applyProviderPreferenceValues(*provider);
  return true;
}

// Checks that the provider is registered but takes the tool id as given. Nothing is handed on
// after the write, because tool values are read on demand through toolPreferenceValues().
bool RootItemManager::setToolPreferenceValues(const EntrypointId &tool, const std::vector<Preference> &declared,
                                              const PreferenceValues &values) {
  if (!findProvider(std::string_view(tool.provider)))
    return false;
  const PreferenceValues collected = storeDeclaredValues(values, declared, toolPasswords(m_localStorage, tool));
  return m_config.updateUser([&](config::PartialConfig &user) {
    auto &tools = existingOrNew(existingOrNew(user.providers)[tool.provider].tools);
    PreferenceValues &stored = existingOrNew(tools[tool.entrypoint].preferences);
    for (const auto &[name, value] : collected)
      stored[name] = value;
  });
}

// Hands the provider its values only when they differ from the last ones given. Every
// configuration change comes through here for every provider, so without the comparison an
// unrelated change would set the same values again.
void RootItemManager::applyProviderPreferenceValues(RootProvider &provider) {
  PreferenceValues values = providerPreferenceValues(provider.uniqueId());
  const std::string id = utf8(provider.uniqueId());
  const auto cached = m_providerPreferenceCache.find(id);
  if (cached != m_providerPreferenceCache.end() && sameValues(cached->second, values))
    return;
  provider.setPreferenceValues(values);
  m_providerPreferenceCache[id] = std::move(values);
}

void RootItemManager::applyItemPreferenceValues(RootItem &item) {
  // Most of the work is spared for items that declare nothing: their values are not resolved and
  // they get no cache entry.
  if (item.preferences().empty())
    return;
  const EntrypointId id = item.uniqueId();
  PreferenceValues values = resolveItemPreferenceValues(id);
  const auto cached = m_itemPreferenceCache.find(id);
  if (cached != m_itemPreferenceCache.end() && sameValues(cached->second, values))
    return;
  item.setPreferenceValues(values);
  m_itemPreferenceCache[id] = std::move(values);
}

// Runs after the metadata is up to date, since item values are found through the records.
void RootItemManager::refreshPreferenceValues() {
  for (const auto &provider : m_providers)
    applyProviderPreferenceValues(*provider);
  // Forgets ids that have no record any more, so the cache does not grow with items that are gone,
  // and one that returns later is given its values again.
  std::erase_if(m_itemPreferenceCache, [this](const auto &entry) { return !m_metadata.contains(entry.first); });
  for (const RootItemIndexEntry &entry : m_index)
    applyItemPreferenceValues(*entry.item);
}

// Goes further than removeProvider(): the user's settings for the provider and everything in its
// local storage namespaces, passwords included, are deleted as well. An id that is not registered
// still has its stored data cleared.
void RootItemManager::pruneProvider(const QString &providerId) {
  const std::string id = utf8(providerId);
  m_config.updateUser([&id](config::PartialConfig &user) {
    if (user.providers)
      user.providers->erase(id);
  });
  if (m_localStorage)
    for (const QString &namespaceId :
         {providerNamespace(providerId), toolNamespace(providerId), dataNamespace(providerId),
          storedValuesNamespace(providerId)})
      m_localStorage->clearNamespace(namespaceId);
  removeProvider(providerId);
}

// Unregisters the provider but leaves settings and stored values alone. Its items stay in the
// index, which shares their ownership, until the next reloadProviders().
void RootItemManager::removeProvider(const QString &providerId) {
  const auto found = std::ranges::find_if(m_providers, [&providerId](const auto &provider) { return provider->uniqueId() == providerId; });
  if (found == m_providers.end())
    return;
  m_providerPreferenceCache.erase(utf8(providerId));
  // Has to happen while `found` is still valid. Built-in providers fill the first places, so an
  // index below the size of m_builtinOrder marks one: with two of them, index 1 loses its position
  // here and index 2 is an ordinary provider.
  if (const auto index = std::size_t(found - m_providers.begin()); index < m_builtinOrder.size())
    m_builtinOrder.erase(m_builtinOrder.begin() + std::ptrdiff_t(index));
  m_providers.erase(found);
}

// Rebuilds everything from the providers in their order, which is also the order in which equal
// scores are listed.
void RootItemManager::reloadProviders() {
  // A provider's itemsChanged is connected to this method, so one that emits it while loading
  // items or taking preferences would call back in. The nested run would clear m_index in the
  // middle of the loops that fill and read it.
  if (m_reloading) {
    qCWarning(lcRoot) << "nested reloadProviders() detected, ignoring.";
    return;
  }
  m_reloading = true;
  // Cleared together with the records, since the entries hold pointers to them. The aliases,
  // shortcuts and flags lost here come back from the configuration in syncMetadata(), the visits
  // from the store in indexItem().
  m_index.clear();
  m_metadata.clear();
  for (const auto &provider : m_providers)
    for (const std::shared_ptr<RootItem> &item : provider->loadItems())
      if (item)
        indexItem(item);
  // Needs the finished index, because it walks the entries. Preferences follow, and listeners are
  // told last, when records and items agree.
  syncMetadata(m_config.value());
  refreshPreferenceValues();
  // Lowered before the signal, so that a listener may start a new reload of its own.
  m_reloading = false;
  emit itemsChanged();
}

// Copies the searched texts into the entry, so a search does not have to ask the item for them. A
// second name equal to the title is left empty, as it would add nothing to match.
void RootItemManager::indexItem(const std::shared_ptr<RootItem> &item) {
  const EntrypointId id = item->uniqueId();
  RootItemIndexEntry entry;
  entry.item = item;
  // The search reads the start of each text: a saved link of megabytes is found by its start, and
  // reading the rest would cost every keystroke.
  const QString title = item->displayName();
  entry.title = core::searchedText(title);
  if (const std::optional<QString> second = item->alternateName(); second && *second != title)
    entry.secondName = core::searchedText(*second);
  entry.subtitle = core::searchedText(item->subtitle());
  // A weight that is no positive number would put NaN or a negative score into the sort.
  if (const double weight = item->baseScore(); std::isfinite(weight) && weight > 0)
    entry.baseScore = weight;
  const QStringList keywords = item->keywords();
  entry.keywords.reserve(std::size_t(keywords.size()));
  for (const QString &keyword : keywords)
    entry.keywords.push_back(core::searchedText(keyword));
  // Comes after all texts are filled in, since it is made from them.
  entry.signature = entrySignature(entry);

  // Two items with one id share this record; both stay in the index.
  RootItemMetadata &metadata = m_metadata[id];
  // With a shared id the item indexed last is the one findItemById() returns.
  metadata.item = item;
  metadata.providerId = id.provider;
  const VisitStats visits = m_visitStore.lookup(id);
  metadata.visitCount = visits.visit_count;
  metadata.lastVisitedAt.reset();
  // The store's time is unsigned and the record's is signed: a value beyond the signed range is
  // held at its maximum instead of turning negative.
  if (visits.last_visited_at)
    metadata.lastVisitedAt = std::int64_t(std::min<std::uint64_t>(*visits.last_visited_at,
                                                                   std::numeric_limits<std::int64_t>::max()));
  // Relies on m_metadata leaving a record where it is when others are added, as node-based
  // standard maps do.
  entry.metadata = &metadata;
  m_index.push_back(std::move(entry));
}

// Copies the configuration into the records of the indexed items. `enabled` is settled in steps:
// the item's own default, then its entry, then the provider. An item disabled by default whose
// entry says true ends up enabled, unless its provider is set to false.
void RootItemManager::syncMetadata(const config::ConfigValue &config) {
  // Lookup tables spare a scan of both lists for every item. Their keys are views of strings in
  // `config`, which outlives them.
  std::unordered_map<std::string_view, std::size_t> favorites;
  for (std::size_t i = 0; i < config.favorites.size(); ++i)
    favorites.emplace(config.favorites[i], i); // the first occurrence counts
  const std::unordered_set<std::string_view> fallbacks(config.fallbacks.begin(), config.fallbacks.end());

  for (const RootItemIndexEntry &entry : m_index) {
    const EntrypointId id = entry.item->uniqueId();
    const std::string key = id.toString();
    const config::ProviderConfig *providerEntry = nullptr;
    const config::EntrypointConfig *itemEntry = nullptr;
    if (const auto found = config.providers.find(id.provider); found != config.providers.end()) {
      providerEntry = &found->second;
      if (const auto item = providerEntry->entrypoints.find(id.entrypoint); item != providerEntry->entrypoints.end())
        itemEntry = &item->second;
    }

    // The default is written afresh on each run, so an item whose entry was removed from the
    // configuration returns to its own default.
    RootItemMetadata &metadata = m_metadata[id];
    metadata.providerId = id.provider;
    metadata.enabled = !entry.item->isDefaultDisabled();
    if (const auto favorite = favorites.find(key); favorite != favorites.end())
      metadata.favoriteIndex = favorite->second;
    else
      metadata.favoriteIndex.reset();
    metadata.isFallback = fallbacks.contains(key);
    if (itemEntry) {
      if (itemEntry->enabled)
        metadata.enabled = *itemEntry->enabled;
      // An alias or shortcut missing from the entry leaves the record's value as it is.
      if (itemEntry->alias)
        metadata.alias = *itemEntry->alias;
      if (itemEntry->shortcut)
        metadata.shortcut = *itemEntry->shortcut;
    }
    // The provider's false wins over everything.
    if (providerEntry && providerEntry->enabled == false)
      metadata.enabled = false;
  }
}

// The order matters: records first, then the preference values, then the signal, so that listeners
// read the new state.
void RootItemManager::handleConfigChanged(const config::ConfigValue &next) {
  syncMetadata(next);
  refreshPreferenceValues();
  emit metadataChanged();
}
