// The desktop that the Windows stand-in simulates on hosts without one.
//
// Calls of win32.h that need a desktop (hooks, synthesised input, top-level windows,
// clipboard, registry, shell) act on this one in-process object. Tests drive and inspect
// it through the control API below: they add windows and applications, type keys into
// installed hooks, read what was pasted and look at registry values. Each area adds its
// state and control calls here when its first Windows class needs them.
//
// A process can also be handed a desktop in a JSON file: when the environment variable
// ORVANTA_SIMULATED_DESKTOP names one, the desktop is loaded from it on first use and every
// change made afterwards (by the control API or by the simulated calls) is written back to the
// same file, so a test can seed a program it starts and read what the program did. The file
// holds the whole state in the form that saveFile writes.
//
// Paths in the control API are UTF-8 host paths; they are compared after lexical normalisation.
#pragma once

#ifndef _WIN32

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win32sim {

// The known folders that SHGetKnownFolderPath gives (shell.h).
enum class KnownFolder { CommonPrograms, Programs, Desktop, PublicDesktop, Recent };

// The registry trees that RegOpenKeyExW reaches (registry.h): HKEY_LOCAL_MACHINE in its 64-bit
// view (the default of a 64-bit program) and in its 32-bit view, HKEY_CURRENT_USER and
// HKEY_CLASSES_ROOT.
enum class RegistryView { LocalMachine64, LocalMachine32, CurrentUser, ClassesRoot };

struct RegistryValue {
  std::uint32_t type = 0; // REG_SZ, REG_EXPAND_SZ, REG_DWORD, ...
  std::vector<std::uint8_t> data{};

  bool operator==(const RegistryValue &) const = default;
};

// What a ".lnk" file holds, served by IShellLinkW, IPersistFile and IPropertyStore (shell.h).
// The target is `path`; a link without one may carry an item identifier list instead, naming a
// file-system path (`idListPath`) or an item outside the file system by its desktop-absolute
// parsing name (`idListItem`); at most one of the two is used, the path first.
struct ShellLinkData {
  std::string path{};
  std::string idListPath{};
  std::string idListItem{};
  std::string arguments{};
  std::string workingDirectory{};
  std::optional<std::string> appUserModelId{}; // the AppUserModel ID property, a wide string

  bool operator==(const ShellLinkData &) const = default;
};

// The version resource of an executable: its translation list and its string values, each
// under a language and code page.
struct VersionString {
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
  std::string key{};
  std::string value{};

  bool operator==(const VersionString &) const = default;
};

struct VersionInfo {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations{};
  std::vector<VersionString> strings{};
  // The fixed file version (major, minor, build, revision) that "\\" gives; none: no fixed part.
  std::optional<std::array<std::uint16_t, 4>> fileVersion{};

  bool operator==(const VersionInfo &) const = default;
};

// A failure that a WinRT call raises: its HRESULT and the description it attaches (empty: the
// system's text for the HRESULT).
struct WinrtFailure {
  std::int32_t hresult = 0;
  std::string message{};

  bool operator==(const WinrtFailure &) const = default;
};

// One entry of a package's application list. The two flags make reading the identifier or the
// display name raise an error.
struct SimulatedAppListEntry {
  std::string appUserModelId{};
  std::string displayName{};
  bool appUserModelIdFails = false;
  bool displayNameFails = false;

  bool operator==(const SimulatedAppListEntry &) const = default;
};

// A package installed for the user, as PackageManager::FindPackagesForUser lists it (winrt.h).
// No install location makes InstalledLocation raise an error; the flags make reading the kind or
// the application list raise one, or stepping from the previous package onto this one.
struct SimulatedPackage {
  std::string fullName{};
  bool isFramework = false;
  bool isResourcePackage = false;
  std::optional<std::string> installedLocation{};
  std::vector<SimulatedAppListEntry> appListEntries{};
  bool kindFails = false;
  bool appListFails = false;
  bool steppingFails = false;

  bool operator==(const SimulatedPackage &) const = default;
};

enum class PackageEvent { Installing, Uninstalling, Updating };

// One ShellExecuteW call as the shell received it; a null parameters or directory pointer is
// an absent value.
struct ShellExecution {
  std::string verb{};
  std::string file{};
  std::optional<std::string> parameters{};
  std::optional<std::string> directory{};
  int showCommand = 0;

  bool operator==(const ShellExecution &) const = default;
};

// What the association store (AssocQueryStringW) knows of one key: an extension with its dot, a
// URL scheme, "Directory" or "Folder".
struct Association {
  std::string executable{};
  std::string friendlyAppName{};

  bool operator==(const Association &) const = default;
};

// A handler that SHAssocEnumHandlers lists for a key. Only recommended handlers are listed under
// ASSOC_FILTER_RECOMMENDED; all under ASSOC_FILTER_NONE.
struct SimulatedAssocHandler {
  std::string executable{}; // what GetName reports; empty makes GetName fail
  std::string uiName{};     // empty makes GetUIName fail
  bool recommended = true;
  bool invokeFails = false;

  bool operator==(const SimulatedAssocHandler &) const = default;
};

// An invoker of a handler run over the items of a data object.
struct AssocInvocation {
  std::string key{};
  std::string executable{};
  std::vector<std::string> items{};

  bool operator==(const AssocInvocation &) const = default;
};

// A packaged application activated through IApplicationActivationManager.
struct PackagedActivation {
  enum class Kind { File, Protocol };
  Kind kind = Kind::File;
  std::string appUserModelId{};
  std::vector<std::string> items{};
  std::string verb{}; // files only

  bool operator==(const PackagedActivation &) const = default;
};

// An item of the Control Panel's All Tasks folder: its in-folder parsing name and its display
// name (SHGDN_NORMAL; empty cannot be read); a failing item has no name at all (GetDisplayNameOf
// fails).
struct AllTasksItem {
  std::string parsingName{};
  bool nameFails = false;
  std::string displayName{};

  bool operator==(const AllTasksItem &) const = default;
};

// An applet of the Control Panel items folder: its display name (SHGDN_NORMAL) and its
// desktop-absolute parsing name (SHGDN_FORPARSING); an empty name cannot be read.
struct ControlPanelItem {
  std::string displayName{};
  std::string parsingName{};

  bool operator==(const ControlPanelItem &) const = default;
};

// One row of the simulated Windows Search index (oledb.h): the three columns the file search
// reads (item path, MIME type, file attributes), each with the status the provider reports.
struct SearchIndexRow {
  std::string path{};
  std::uint32_t pathStatus = 0; // DBSTATUS_S_OK
  std::string mimeType{};
  std::uint32_t mimeStatus = 0;
  std::uint32_t attributes = 0;
  std::uint32_t attributesStatus = 0;
};

// The steps of an index query that a test can make fail.
enum class SearchIndexStep {
  CreateInitializer,
  GetDataSource,
  Initialize,
  CreateSession,
  CreateCommand,
  SetCommandText,
  Execute,
  QueryAccessor,
  CreateAccessor,
};

class SimulatedDesktop {
public:
  // The one desktop of the process; loaded from ORVANTA_SIMULATED_DESKTOP when that is set.
  static SimulatedDesktop &instance();

  // Forgets everything tests or code put on the desktop, as on a fresh log-on, and stops
  // writing to a desktop file. Registered package-catalog handlers belong to the code that
  // holds them and stay.
  void reset();

  // Bumped by every reset; lets a caller see that state it holds is stale.
  unsigned generation() const;

  // Replaces the state with the file's and writes every later change back to it. A file that
  // does not exist gives an empty desktop that is written on the first change; one that cannot
  // be read or parsed leaves the desktop as it was and is not written to.
  std::expected<void, std::string> loadFile(const std::string &path);
  // Writes the whole state to `path` (through a temporary file that replaces it).
  std::expected<void, std::string> saveFile(const std::string &path) const;

  // The log-on session. Unset, GetUserNameA reports the host's login name and
  // GetModuleFileNameW the host's executable path; set, they report this (an empty module
  // path makes GetModuleFileNameW fail).
  void setUserName(std::optional<std::string> name);
  std::optional<std::string> userName() const;
  void setModuleFileName(std::optional<std::string> utf8Path);
  std::optional<std::string> moduleFileName() const;

  // The build number RtlGetVersion reports; a reset brings back the default, Windows 11 22H2.
  static constexpr unsigned defaultWindowsBuild = 22621;
  void setWindowsBuild(unsigned build);
  unsigned windowsBuild() const;

  // The user's regional-format locale that GetUserDefaultLocaleName reports ("de-DE"); a reset
  // brings back "en-US". An empty name makes the call fail.
  static constexpr const char *defaultUserLocaleName = "en-US";
  void setUserLocaleName(std::string name);
  std::string userLocaleName() const;

  // Known folders: a host folder, or unset (SHGetKnownFolderPath fails). All are unset at first.
  void setKnownFolder(KnownFolder folder, std::optional<std::string> utf8Path);
  std::optional<std::string> knownFolder(KnownFolder folder) const;

  // The registry. Key paths are backslash-separated and compared ignoring ASCII case; setting a
  // value or a key makes the key and its parents. The default value's name is "".
  void createRegistryKey(RegistryView view, const std::string &keyPath);
  void setRegistryValue(RegistryView view, const std::string &keyPath, const std::string &valueName,
                        RegistryValue value);
  // A string value of type REG_SZ or REG_EXPAND_SZ: UTF-16 with its terminating zero.
  void setRegistryString(RegistryView view, const std::string &keyPath, const std::string &valueName,
                         const std::string &text, std::uint32_t type = 1);
  bool registryKeyExists(RegistryView view, const std::string &keyPath) const;
  // The names of a key's direct subkeys, in the order of RegEnumKeyExW (ignoring ASCII case).
  std::vector<std::string> registrySubkeys(RegistryView view, const std::string &keyPath) const;
  std::optional<RegistryValue> registryValue(RegistryView view, const std::string &keyPath,
                                             const std::string &valueName) const;
  // Signals the event descriptor (an eventfd, which the watch takes over) once, at the next
  // change of the key's values or of its subkeys' values (with `subtree`), as
  // RegNotifyChangeKeyValue arms it (registry.h). A reset drops the watches.
  void watchRegistryKey(RegistryView view, const std::string &keyPath, bool subtree, int eventDescriptor);

  // Shell links: the data of the ".lnk" file at `path`; the file itself must exist on disk for
  // IPersistFile::Load to succeed. A file without data does not load.
  void setShellLink(const std::string &path, ShellLinkData data);
  std::optional<ShellLinkData> shellLink(const std::string &path) const;

  // The shell's display name of an item (IShellItem::GetDisplayName, SIGDN_NORMALDISPLAY);
  // without one it is the file name without its extension.
  void setShellDisplayName(const std::string &path, std::optional<std::string> name);
  std::optional<std::string> shellDisplayName(const std::string &path) const;

  // The version resource of the executable at `path` (which must exist on disk to be read).
  void setVersionInfo(const std::string &path, std::optional<VersionInfo> info);
  std::optional<VersionInfo> versionInfo(const std::string &path) const;

  // Packaged applications. The failures make FindPackagesForUser and
  // PackageCatalog::OpenForCurrentUser raise the given error.
  void setPackages(std::vector<SimulatedPackage> packages);
  std::vector<SimulatedPackage> packages() const;
  void setPackageQueryFailure(std::optional<WinrtFailure> failure);
  std::optional<WinrtFailure> packageQueryFailure() const;
  void setPackageCatalogFailure(std::optional<WinrtFailure> failure);
  std::optional<WinrtFailure> packageCatalogFailure() const;
  // How many times FindPackagesForUser was called since the last reset (the call counts itself).
  unsigned packageQueryCount() const;
  void countPackageQuery();

  // Raises a package-catalog event: each handler registered for it runs on a thread of its own
  // (not the caller's) with the event's IsComplete; returns once they have run.
  void raisePackageEvent(PackageEvent event, bool isComplete);
  // Handlers registered with the package catalog and not yet revoked.
  std::size_t packageEventHandlerCount() const;

  // Launching. Of this part the desktop file holds only the recorded ShellExecuteW calls, so a
  // test reads what a program it started launched; the rest lives in memory only.
  //
  // ShellExecuteW records every call and returns the result set for its file (compared after
  // lexical normalisation), 42 when none is set; 32 or less is a failure.
  void setShellExecuteResult(const std::string &file, std::optional<std::intptr_t> result);
  std::vector<ShellExecution> shellExecutions() const;
  void recordShellExecution(ShellExecution execution);
  std::intptr_t shellExecuteResult(const std::string &file) const;
  // The association store, by key ignoring ASCII case; none: AssocQueryStringW finds nothing.
  void setAssociation(const std::string &key, std::optional<Association> association);
  std::optional<Association> association(const std::string &key) const;
  // SHAssocEnumHandlers' handlers of a key (ignoring ASCII case), in the shell's order.
  void setAssocHandlers(const std::string &key, std::vector<SimulatedAssocHandler> handlers);
  std::vector<SimulatedAssocHandler> assocHandlers(const std::string &key) const;
  std::vector<AssocInvocation> assocInvocations() const;
  void recordAssocInvocation(AssocInvocation invocation);
  // IApplicationActivationManager's activations; a failing one is still recorded.
  void setPackagedActivationFails(bool fails);
  bool packagedActivationFails() const;
  std::vector<PackagedActivation> packagedActivations() const;
  void recordPackagedActivation(PackagedActivation activation);
  // The directories SearchPathW looks in, in order; a file is found when it exists there.
  void setSearchPath(std::vector<std::string> directories);
  std::vector<std::string> searchPath() const;

  // The recycle bin: SHFileOperationW moves what it deletes with FOF_ALLOWUNDO into this folder
  // (created when first needed; a folder of the system's temporary one unless set) and records
  // each path it took, in memory only.
  void setRecycleFolder(const std::string &folder);
  std::string recycleFolder() const;
  // Each recycled item: where it was, and where it is now.
  struct RecycledItem {
    std::string originalPath;
    std::string recycledPath;
  };
  std::vector<RecycledItem> recycledItems() const;
  void recordRecycled(RecycledItem item);

  // The All Tasks folder's items, in enumeration order; none: the folder cannot be parsed.
  // Like most of the launching state, it lives in memory only.
  void setAllTasksItems(std::optional<std::vector<AllTasksItem>> items);
  std::optional<std::vector<AllTasksItem>> allTasksItems() const;
  // How many times the folder was enumerated since the last reset (EnumObjects counts itself).
  unsigned allTasksEnumerationCount() const;
  void countAllTasksEnumeration();
  // The Control Panel items folder's applets, in enumeration order; none: the folder cannot be
  // parsed. In memory only.
  void setControlPanelItems(std::optional<std::vector<ControlPanelItem>> items);
  std::optional<std::vector<ControlPanelItem>> controlPanelItems() const;

  // The files SHAddToRecentDocs was given (shell.h), oldest first; in memory only. The shortcut
  // it writes to each in the Recent folder is a shell link like any other.
  std::vector<std::string> recentDocuments() const;
  void recordRecentDocument(std::string path);

  // The state of the service `name` (compared ignoring ASCII case) as QueryServiceStatus reports
  // it (service.h); none: the service is not installed. In memory only.
  void setServiceState(const std::string &name, std::optional<std::uint32_t> state);
  std::optional<std::uint32_t> serviceState(const std::string &name) const;

  // The Windows Search index: the rows every query returns, the failing step (none: all work),
  // and each command text executed, oldest first. In memory only.
  void setSearchIndexRows(std::vector<SearchIndexRow> rows);
  std::vector<SearchIndexRow> searchIndexRows() const;
  void setSearchIndexFailure(std::optional<SearchIndexStep> step);
  std::optional<SearchIndexStep> searchIndexFailure() const;
  std::vector<std::string> searchIndexQueries() const;
  void recordSearchIndexQuery(std::string sql);

private:
  SimulatedDesktop();

  struct RegistryKey {
    std::string path; // as first spelled
    std::map<std::string, std::pair<std::string, RegistryValue>> values; // by lower-cased name
  };
  using RegistryKeyId = std::pair<RegistryView, std::string>; // lower-cased path

  struct State {
    std::optional<std::string> userName;
    std::optional<std::string> moduleFileName;
    unsigned windowsBuild = defaultWindowsBuild;
    std::string userLocaleName = defaultUserLocaleName;
    std::map<KnownFolder, std::string> knownFolders;
    std::map<RegistryKeyId, RegistryKey> registry;
    std::map<std::string, ShellLinkData> shellLinks;
    std::map<std::string, std::string> shellDisplayNames;
    std::map<std::string, VersionInfo> versionInfo;
    std::vector<SimulatedPackage> packages;
    std::optional<WinrtFailure> packageQueryFailure;
    std::optional<WinrtFailure> packageCatalogFailure;
    unsigned packageQueryCount = 0;
    std::map<std::string, std::intptr_t> shellExecuteResults;
    std::vector<ShellExecution> shellExecutions;
    std::map<std::string, Association> associations; // by lower-cased key
    std::map<std::string, std::vector<SimulatedAssocHandler>> assocHandlers; // by lower-cased key
    std::vector<AssocInvocation> assocInvocations;
    bool packagedActivationFails = false;
    std::vector<PackagedActivation> packagedActivations;
    std::vector<std::string> searchPath;
    std::optional<std::vector<AllTasksItem>> allTasksItems;
    unsigned allTasksEnumerations = 0;
    std::optional<std::vector<ControlPanelItem>> controlPanelItems;
    std::string recycleFolder;
    std::vector<RecycledItem> recycled;
    std::vector<std::string> recentDocuments;
    std::map<std::string, std::uint32_t> services; // by lower-cased name
    std::vector<SearchIndexRow> searchIndexRows;
    std::optional<SearchIndexStep> searchIndexFailure;
    std::vector<std::string> searchIndexQueries;
  };

  // Called with the mutex held after every change: writes the desktop file when there is one.
  void changedLocked();
  // Fires and drops the watches of a key that changed (the lower-cased path).
  void notifyWatchesLocked(RegistryView view, const std::string &keyPath);
  void dropWatchesLocked();
  void createRegistryKeyLocked(RegistryView view, const std::string &keyPath);
  // The JSON form of the state and back (desktop_file.cpp).
  static std::string toJson(const State &state);
  static std::expected<State, std::string> fromJson(const std::string &text);

  mutable std::mutex m_mutex;
  unsigned m_generation = 0;
  State m_state;
  std::optional<std::string> m_file;
  struct RegistryWatch {
    RegistryView view;
    std::string path; // lower-cased
    bool subtree;
    int descriptor;
  };
  std::vector<RegistryWatch> m_watches;
};

// The environment variable naming the desktop file.
inline constexpr const char *kSimulatedDesktopVariable = "ORVANTA_SIMULATED_DESKTOP";

} // namespace win32sim

#endif
