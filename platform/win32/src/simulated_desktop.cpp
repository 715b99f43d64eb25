// The simulated desktop's state and its control API. The simulated calls read it through the
// same accessors, each of which copies what it returns under the one lock.
#include "win32/simulated_desktop.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "win32/media_sessions.h"
#include "win32/system_services.h"

#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <cstdio>
#include <filesystem>

namespace win32sim {

// Keeps the simulated desktop as one State value that setters change, and getters copy out, under
// m_mutex. Setters that end in changedLocked() also rewrite the JSON file that loadFile() has
// bound. Methods whose names end in Locked take no lock and rely on their caller holding it.
// Writers and readers fold keys through the same helpers, which is what makes lookups match.
// Construction loads the file named by an environment variable, an empty variable counting as
// unset, and reset() drops state, file binding and registry watches together.
SimulatedDesktop::SimulatedDesktop() {
  const char *file = std::getenv(kSimulatedDesktopVariable);
  if (file && *file) {
    // A failed load returns before m_file is set, so later changes are not written over the file
    // that could not be read.
    if (auto loaded = loadFile(file); !loaded)
      std::fprintf(stderr, "win32sim: the simulated desktop starts empty: %s\n", loaded.error().c_str());
  }
}

// Built at the first call, so the environment variable is read once, at that moment; reset() does
// not read it again.
SimulatedDesktop &SimulatedDesktop::instance() {
  static SimulatedDesktop desktop;
  return desktop;
}

// Raises the generation, so a caller that kept an earlier number can tell that the state it was
// working with is gone.
void SimulatedDesktop::reset() {
  std::lock_guard lock(m_mutex);
  ++m_generation;
  m_state = State();
  // The binding goes without a last save: the file keeps what was written before the reset, and
  // later setters leave it alone until loadFile() binds one again.
  m_file.reset();
  dropWatchesLocked();
  // These run while m_mutex is held, and the machine's reset takes its own lock. Code that holds
  // the machine's lock must therefore not call into this class, or two threads could wait for each
  // other.
  SimulatedMachine::instance().reset();
  SimulatedMediaSessions::instance().reset();
}

unsigned SimulatedDesktop::generation() const {
  std::lock_guard lock(m_mutex);
  return m_generation;
}

// Writes the whole state, not just the part that changed, and does nothing while no file is bound.
// The write happens under the caller's lock, so two changes reach the file in the order in which
// they were made.
void SimulatedDesktop::changedLocked() {
  if (!m_file)
    return;
  // A failed write must not pass unnoticed by the test that reads the file.
  if (auto saved = saveFileText(*m_file, toJson(m_state)); !saved)
    std::fprintf(stderr, "win32sim: cannot write the simulated desktop: %s\n", saved.error().c_str());
}

// Reads and parses into a local State first, so any error returned here leaves the current state
// and the bound file as they were.
std::expected<void, std::string> SimulatedDesktop::loadFile(const std::string &path) {
  State state;
  std::error_code error;
  // A file that does not exist is no error: the state becomes a default State, the path is still
  // bound, and the next saving setter creates the file.
  if (std::filesystem::exists(path, error)) {
    auto text = readFileText(path);
    if (!text)
      return std::unexpected(text.error());
    auto parsed = fromJson(*text);
    if (!parsed)
      return std::unexpected(path + ": " + parsed.error());
    state = std::move(*parsed);
  }
  std::lock_guard lock(m_mutex);
  m_state = std::move(state);
  m_file = path;
  return {};
}

// Writes a copy to the given path without binding it, so later changes still go to the file from
// loadFile(), if there is one. The text is made under the lock, and the slower disk write runs
// after its release.
std::expected<void, std::string> SimulatedDesktop::saveFile(const std::string &path) const {
  std::string text;
  {
    std::lock_guard lock(m_mutex);
    text = toJson(m_state);
  }
  return saveFileText(path, text);
}

void SimulatedDesktop::setUserName(std::optional<std::string> name) {
  std::lock_guard lock(m_mutex);
  m_state.userName = std::move(name);
  changedLocked();
}

std::optional<std::string> SimulatedDesktop::userName() const {
  std::lock_guard lock(m_mutex);
  return m_state.userName;
}

void SimulatedDesktop::setModuleFileName(std::optional<std::string> utf8Path) {
  std::lock_guard lock(m_mutex);
  m_state.moduleFileName = std::move(utf8Path);
  changedLocked();
}

std::optional<std::string> SimulatedDesktop::moduleFileName() const {
  std::lock_guard lock(m_mutex);
  return m_state.moduleFileName;
}

void SimulatedDesktop::setWindowsBuild(unsigned build) {
  std::lock_guard lock(m_mutex);
  m_state.windowsBuild = build;
  changedLocked();
}

unsigned SimulatedDesktop::windowsBuild() const {
  std::lock_guard lock(m_mutex);
  return m_state.windowsBuild;
}

void SimulatedDesktop::setUserLocaleName(std::string name) {
  std::lock_guard lock(m_mutex);
  m_state.userLocaleName = std::move(name);
  changedLocked();
}

std::string SimulatedDesktop::userLocaleName() const {
  std::lock_guard lock(m_mutex);
  return m_state.userLocaleName;
}

// Passing no path removes the entry, after which knownFolder() returns nullopt. A given path is
// stored in the form normalPath() makes, so a reader may get a different spelling from the one
// set.
void SimulatedDesktop::setKnownFolder(KnownFolder folder, std::optional<std::string> utf8Path) {
  std::lock_guard lock(m_mutex);
  if (utf8Path)
    m_state.knownFolders[folder] = normalPath(*utf8Path);
  else
    m_state.knownFolders.erase(folder);
  changedLocked();
}

std::optional<std::string> SimulatedDesktop::knownFolder(KnownFolder folder) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_state.knownFolders.find(folder);
  return found == m_state.knownFolders.end() ? std::nullopt : std::optional(found->second);
}

// --- Registry ------------------------------------------------------------------------------

void SimulatedDesktop::createRegistryKeyLocked(RegistryView view, const std::string &keyPath) {
  const std::string path = registryPath(keyPath);
  // Every ancestor exists too, as in a real hive.
  for (std::size_t end = 0; end != std::string::npos;) {
    // Each round cuts the path at the next backslash: "A\B\C" gives "A", then "A\B", then, once
    // find returns npos, the whole path, which also ends the loop. Starting at end + 1 keeps the
    // search from finding the same separator twice.
    end = path.find('\\', end + 1);
    const std::string prefix = path.substr(0, end);
    // An empty path yields one empty prefix; skipping it keeps a nameless key out of the map.
    if (prefix.empty())
      continue;
    // The map is keyed by the lower-cased path, while key.path keeps the spelling of whoever
    // created the key first. Creating "a\b" after "A\B" adds nothing and changes no spelling.
    auto [key, inserted] = m_state.registry.try_emplace({view, asciiLower(prefix)});
    if (inserted)
      key->second.path = prefix;
  }
}

void SimulatedDesktop::createRegistryKey(RegistryView view, const std::string &keyPath) {
  std::lock_guard lock(m_mutex);
  createRegistryKeyLocked(view, keyPath);
  // Watches fire after the key is in place and while the lock is held, so a woken thread that
  // reads the registry here waits for the lock and then sees the change.
  notifyWatchesLocked(view, asciiLower(registryPath(keyPath)));
  changedLocked();
}

void SimulatedDesktop::setRegistryValue(RegistryView view, const std::string &keyPath, const std::string &valueName,
                                        RegistryValue value) {
  std::lock_guard lock(m_mutex);
  createRegistryKeyLocked(view, keyPath);
  // The key is certain to exist after the call above, so operator[] finds it and does not add one
  // without its path.
  RegistryKey &key = m_state.registry[{view, asciiLower(registryPath(keyPath))}];
  // The value is found by its lower-cased name and carries the name as last written, so setting
  // "Name" and then "NAME" leaves one value, spelled "NAME".
  key.values[asciiLower(valueName)] = {valueName, std::move(value)};
  notifyWatchesLocked(view, asciiLower(registryPath(keyPath)));
  changedLocked();
}

// Takes over the descriptor: it is closed when the watch fires or when reset() drops it, so the
// caller must not close it too. The watch fires once and has to be registered again for the next
// change.
void SimulatedDesktop::watchRegistryKey(RegistryView view, const std::string &keyPath, bool subtree,
                                        int eventDescriptor) {
  std::lock_guard lock(m_mutex);
  m_watches.push_back({view, asciiLower(registryPath(keyPath)), subtree, eventDescriptor});
}

// Expects keyPath already normalised and lower-cased, because it is compared byte by byte with the
// stored watch paths. Firing and removal are one step, which is why the work sits inside the erase
// predicate.
void SimulatedDesktop::notifyWatchesLocked(RegistryView view, const std::string &keyPath) {
  std::erase_if(m_watches, [&](const RegistryWatch &watch) {
    // The character after the watched path must be a backslash, or siblings with a common start
    // would match: a subtree watch on "a\b" covers "a\b\c" but not "a\bc".
    const bool inside = keyPath == watch.path ||
                        (watch.subtree && keyPath.size() > watch.path.size() && keyPath.starts_with(watch.path) &&
                         keyPath[watch.path.size()] == '\\');
    if (watch.view != view || !inside)
      return false;
    // An eventfd takes writes of exactly eight bytes and adds the number to its counter, hence the
    // 64-bit integer.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(watch.descriptor, &one, sizeof one);
    ::close(watch.descriptor);
    return true;
  });
}

// Closes the descriptors without writing to them, so dropping a watch does not signal a change.
void SimulatedDesktop::dropWatchesLocked() {
  for (const RegistryWatch &watch : m_watches)
    ::close(watch.descriptor);
  m_watches.clear();
}

// Stores text as the registry does, in UTF-16 with the terminating null counted in the size: "ab"
// becomes three units and six bytes. It takes no lock itself, as setRegistryValue() does that.
void SimulatedDesktop::setRegistryString(RegistryView view, const std::string &keyPath, const std::string &valueName,
                                         const std::string &text, std::uint32_t type) {
  std::u16string wide = utf16(text);
  wide.push_back(u'\0');
  RegistryValue value{type, std::vector<std::uint8_t>(wide.size() * 2)};
  std::memcpy(value.data.data(), wide.data(), value.data.size());
  setRegistryValue(view, keyPath, valueName, std::move(value));
}

bool SimulatedDesktop::registryKeyExists(RegistryView view, const std::string &keyPath) const {
  std::lock_guard lock(m_mutex);
  return m_state.registry.contains({view, asciiLower(registryPath(keyPath))});
}

// Returns the direct children by the name alone, in the spelling they were created with and
// ordered by their lower-cased paths. An unknown key gives an empty list, just like a key without
// children.
std::vector<std::string> SimulatedDesktop::registrySubkeys(RegistryView view, const std::string &keyPath) const {
  std::lock_guard lock(m_mutex);
  const std::string parent = asciiLower(registryPath(keyPath));
  const std::string prefix = parent.empty() ? std::string() : parent + '\\';
  std::vector<std::string> names;
  // The map is ordered by view and then path, so everything under the prefix lies in one run; the
  // scan starts at its first entry and stops at the first one outside.
  for (auto it = m_state.registry.lower_bound({view, prefix}); it != m_state.registry.end(); ++it) {
    const auto &[id, key] = *it;
    if (id.first != view || !id.second.starts_with(prefix))
      break;
    // Keeps entries with no further backslash after the prefix. For parent "a", the entry "a\b"
    // gives "b" while "a\b\c" is passed over.
    if (id.second.size() > prefix.size() && id.second.find('\\', prefix.size()) == std::string::npos)
      names.push_back(key.path.substr(prefix.size()));
  }
  return names;
}

// A key that does not exist and a value that does not exist both give nullopt; registryKeyExists()
// tells them apart.
std::optional<RegistryValue> SimulatedDesktop::registryValue(RegistryView view, const std::string &keyPath,
                                                             const std::string &valueName) const {
  std::lock_guard lock(m_mutex);
  const auto key = m_state.registry.find({view, asciiLower(registryPath(keyPath))});
  if (key == m_state.registry.end())
    return std::nullopt;
  const auto value = key->second.values.find(asciiLower(valueName));
  return value == key->second.values.end() ? std::nullopt : std::optional(value->second.second);
}

// --- Shell ---------------------------------------------------------------------------------

void SimulatedDesktop::setShellLink(const std::string &path, ShellLinkData data) {
  std::lock_guard lock(m_mutex);
  // Replaces the whole link when one is already stored for that path. Every reader of these
  // path-keyed maps must go through normalPath() as well, or it would miss the entry.
  m_state.shellLinks[normalPath(path)] = std::move(data);
  changedLocked();
}

std::optional<ShellLinkData> SimulatedDesktop::shellLink(const std::string &path) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_state.shellLinks.find(normalPath(path));
  return found == m_state.shellLinks.end() ? std::nullopt : std::optional(found->second);
}

// Passing no name erases the entry, so shellDisplayName() gives nullopt again; an empty string is
// stored and stays distinct from that.
void SimulatedDesktop::setShellDisplayName(const std::string &path, std::optional<std::string> name) {
  std::lock_guard lock(m_mutex);
  if (name)
    m_state.shellDisplayNames[normalPath(path)] = std::move(*name);
  else
    m_state.shellDisplayNames.erase(normalPath(path));
  changedLocked();
}

std::optional<std::string> SimulatedDesktop::shellDisplayName(const std::string &path) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_state.shellDisplayNames.find(normalPath(path));
  return found == m_state.shellDisplayNames.end() ? std::nullopt : std::optional(found->second);
}

void SimulatedDesktop::setVersionInfo(const std::string &path, std::optional<VersionInfo> info) {
  std::lock_guard lock(m_mutex);
  if (info)
    m_state.versionInfo[normalPath(path)] = std::move(*info);
  else
    m_state.versionInfo.erase(normalPath(path));
  changedLocked();
}

std::optional<VersionInfo> SimulatedDesktop::versionInfo(const std::string &path) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_state.versionInfo.find(normalPath(path));
  return found == m_state.versionInfo.end() ? std::nullopt : std::optional(found->second);
}

// --- Packages ------------------------------------------------------------------------------

void SimulatedDesktop::setPackages(std::vector<SimulatedPackage> packages) {
  std::lock_guard lock(m_mutex);
  m_state.packages = std::move(packages);
  changedLocked();
}

std::vector<SimulatedPackage> SimulatedDesktop::packages() const {
  std::lock_guard lock(m_mutex);
  return m_state.packages;
}

void SimulatedDesktop::setPackageQueryFailure(std::optional<WinrtFailure> failure) {
  std::lock_guard lock(m_mutex);
  m_state.packageQueryFailure = std::move(failure);
  changedLocked();
}

std::optional<WinrtFailure> SimulatedDesktop::packageQueryFailure() const {
  std::lock_guard lock(m_mutex);
  return m_state.packageQueryFailure;
}

void SimulatedDesktop::setPackageCatalogFailure(std::optional<WinrtFailure> failure) {
  std::lock_guard lock(m_mutex);
  m_state.packageCatalogFailure = std::move(failure);
  changedLocked();
}

std::optional<WinrtFailure> SimulatedDesktop::packageCatalogFailure() const {
  std::lock_guard lock(m_mutex);
  return m_state.packageCatalogFailure;
}

unsigned SimulatedDesktop::packageQueryCount() const {
  std::lock_guard lock(m_mutex);
  return m_state.packageQueryCount;
}

// Counting does not rewrite the bound file, so a query made by the simulated calls causes no disk
// write.
void SimulatedDesktop::countPackageQuery() {
  std::lock_guard lock(m_mutex);
  ++m_state.packageQueryCount;
}


// From here to the end of the class, recordShellExecution() is the one method that calls
// changedLocked(); the other setters and recorders change memory alone.
void SimulatedDesktop::setShellExecuteResult(const std::string &file, std::optional<std::intptr_t> result) {
  std::lock_guard lock(m_mutex);
  if (result)
    m_state.shellExecuteResults[normalPath(file)] = *result;
  else
    m_state.shellExecuteResults.erase(normalPath(file));
}

std::vector<ShellExecution> SimulatedDesktop::shellExecutions() const {
  std::lock_guard lock(m_mutex);
  return m_state.shellExecutions;
}

void SimulatedDesktop::setRecycleFolder(const std::string &folder) {
  std::lock_guard lock(m_mutex);
  m_state.recycleFolder = folder;
}

std::string SimulatedDesktop::recycleFolder() const {
  std::lock_guard lock(m_mutex);
  return m_state.recycleFolder;
}

std::vector<SimulatedDesktop::RecycledItem> SimulatedDesktop::recycledItems() const {
  std::lock_guard lock(m_mutex);
  return m_state.recycled;
}

void SimulatedDesktop::recordRecycled(RecycledItem item) {
  std::lock_guard lock(m_mutex);
  m_state.recycled.push_back(std::move(item));
}

void SimulatedDesktop::recordShellExecution(ShellExecution execution) {
  std::lock_guard lock(m_mutex);
  m_state.shellExecutions.push_back(std::move(execution));
  changedLocked();
}

std::intptr_t SimulatedDesktop::shellExecuteResult(const std::string &file) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_state.shellExecuteResults.find(normalPath(file));
  // ShellExecute reports success with a value above 32, so a file without a result of its own
  // counts as launched.
  return found == m_state.shellExecuteResults.end() ? 42 : found->second;
}

// Keys are folded for ASCII case only and are not treated as paths, so ".TXT" and ".txt" share one
// association.
void SimulatedDesktop::setAssociation(const std::string &key, std::optional<Association> association) {
  std::lock_guard lock(m_mutex);
  if (association)
    m_state.associations[asciiLower(key)] = std::move(*association);
  else
    m_state.associations.erase(asciiLower(key));
}

std::optional<Association> SimulatedDesktop::association(const std::string &key) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_state.associations.find(asciiLower(key));
  if (found == m_state.associations.end())
    return std::nullopt;
  return found->second;
}

// An empty list is stored, not erased, but assocHandlers() answers an unknown key with an empty
// list too, so a caller sees no difference.
void SimulatedDesktop::setAssocHandlers(const std::string &key, std::vector<SimulatedAssocHandler> handlers) {
  std::lock_guard lock(m_mutex);
  m_state.assocHandlers[asciiLower(key)] = std::move(handlers);
}

std::vector<SimulatedAssocHandler> SimulatedDesktop::assocHandlers(const std::string &key) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_state.assocHandlers.find(asciiLower(key));
  return found == m_state.assocHandlers.end() ? std::vector<SimulatedAssocHandler>() : found->second;
}

std::vector<AssocInvocation> SimulatedDesktop::assocInvocations() const {
  std::lock_guard lock(m_mutex);
  return m_state.assocInvocations;
}

void SimulatedDesktop::recordAssocInvocation(AssocInvocation invocation) {
  std::lock_guard lock(m_mutex);
  m_state.assocInvocations.push_back(std::move(invocation));
}

void SimulatedDesktop::setPackagedActivationFails(bool fails) {
  std::lock_guard lock(m_mutex);
  m_state.packagedActivationFails = fails;
}

bool SimulatedDesktop::packagedActivationFails() const {
  std::lock_guard lock(m_mutex);
  return m_state.packagedActivationFails;
}

std::vector<PackagedActivation> SimulatedDesktop::packagedActivations() const {
  std::lock_guard lock(m_mutex);
  return m_state.packagedActivations;
}

void SimulatedDesktop::recordPackagedActivation(PackagedActivation activation) {
  std::lock_guard lock(m_mutex);
  m_state.packagedActivations.push_back(std::move(activation));
}

void SimulatedDesktop::setSearchPath(std::vector<std::string> directories) {
  std::lock_guard lock(m_mutex);
  m_state.searchPath = std::move(directories);
}

std::vector<std::string> SimulatedDesktop::searchPath() const {
  std::lock_guard lock(m_mutex);
  return m_state.searchPath;
}

// No list and an empty list are different states here, and the getter passes the difference on.
void SimulatedDesktop::setAllTasksItems(std::optional<std::vector<AllTasksItem>> items) {
  std::lock_guard lock(m_mutex);
  m_state.allTasksItems = std::move(items);
}

std::optional<std::vector<AllTasksItem>> SimulatedDesktop::allTasksItems() const {
  std::lock_guard lock(m_mutex);
  return m_state.allTasksItems;
}

void SimulatedDesktop::setControlPanelItems(std::optional<std::vector<ControlPanelItem>> items) {
  const std::lock_guard lock(m_mutex);
  m_state.controlPanelItems = std::move(items);
}

std::optional<std::vector<ControlPanelItem>> SimulatedDesktop::controlPanelItems() const {
  const std::lock_guard lock(m_mutex);
  return m_state.controlPanelItems;
}

unsigned SimulatedDesktop::allTasksEnumerationCount() const {
  std::lock_guard lock(m_mutex);
  return m_state.allTasksEnumerations;
}

void SimulatedDesktop::countAllTasksEnumeration() {
  std::lock_guard lock(m_mutex);
  ++m_state.allTasksEnumerations;
}

std::vector<std::string> SimulatedDesktop::recentDocuments() const {
  std::lock_guard lock(m_mutex);
  return m_state.recentDocuments;
}

// Appends without looking for duplicates, so the list shows each recorded call in order, with the
// oldest first.
void SimulatedDesktop::recordRecentDocument(std::string path) {
  std::lock_guard lock(m_mutex);
  m_state.recentDocuments.push_back(std::move(path));
}

void SimulatedDesktop::setServiceState(const std::string &name, std::optional<std::uint32_t> state) {
  std::string key = name;
  // Folds A to Z by hand, outside the lock; 'S' (83) becomes 83 - 65 + 97 = 115, 's'. Other bytes
  // stay as they are. serviceState() must fold in the same way, or a service set under one
  // spelling would not be found under another.
  for (char &c : key)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  std::lock_guard lock(m_mutex);
  if (state)
    m_state.services[key] = *state;
  else
    m_state.services.erase(key);
}

std::optional<std::uint32_t> SimulatedDesktop::serviceState(const std::string &name) const {
  std::string key = name;
  for (char &c : key)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  std::lock_guard lock(m_mutex);
  const auto found = m_state.services.find(key);
  return found == m_state.services.end() ? std::nullopt : std::optional(found->second);
}

void SimulatedDesktop::setSearchIndexRows(std::vector<SearchIndexRow> rows) {
  std::lock_guard lock(m_mutex);
  m_state.searchIndexRows = std::move(rows);
}

std::vector<SearchIndexRow> SimulatedDesktop::searchIndexRows() const {
  std::lock_guard lock(m_mutex);
  return m_state.searchIndexRows;
}

void SimulatedDesktop::setSearchIndexFailure(std::optional<SearchIndexStep> step) {
  std::lock_guard lock(m_mutex);
  m_state.searchIndexFailure = step;
}

std::optional<SearchIndexStep> SimulatedDesktop::searchIndexFailure() const {
  std::lock_guard lock(m_mutex);
  return m_state.searchIndexFailure;
}

std::vector<std::string> SimulatedDesktop::searchIndexQueries() const {
  std::lock_guard lock(m_mutex);
  return m_state.searchIndexQueries;
}

void SimulatedDesktop::recordSearchIndexQuery(std::string sql) {
  std::lock_guard lock(m_mutex);
  m_state.searchIndexQueries.push_back(std::move(sql));
}

} // namespace win32sim

#endif
