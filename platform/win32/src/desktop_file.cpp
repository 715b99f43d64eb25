// The simulated desktop as a JSON file, for programs that tests start. The form, all members
// optional:
//   {"userName": "...", "moduleFileName": "...", "windowsBuild": 22621, "userLocaleName": "en-US",
//    "knownFolders": {"CommonPrograms": "/path", "Programs": ..., "Desktop": ..., "PublicDesktop": ...,
//                     "Recent": ...},
//    "registry": [{"view": "HKLM64" | "HKLM32" | "HKCU" | "HKCR", "key": "SOFTWARE\\...",
//                  "values": {"": {"type": 1, "text": "..."}, "Size": {"type": 4, "hex": "2a000000"}}}],
//    "shellLinks": {"/path/a.lnk": {"path": ..., "idListPath": ..., "idListItem": ..., "arguments": ...,
//                                   "workingDirectory": ..., "appUserModelId": ...}},
//    "shellDisplayNames": {"/path/a.lnk": "Name"},
//    "versionInfo": {"/path/a.exe": {"translations": [[1033, 1200]],
//                    "strings": [{"language": 1033, "codePage": 1200, "key": "FileDescription", "value": "..."}]}},
//    "packages": [{"fullName": ..., "isFramework": false, "isResourcePackage": false, "installedLocation": ...,
//                  "appListEntries": [{"appUserModelId": ..., "displayName": ...,
//                                      "appUserModelIdFails": false, "displayNameFails": false}],
//                  "kindFails": false, "appListFails": false, "steppingFails": false}],
//    "packageQueryFailure": {"hresult": -2147467259, "message": "..."}, "packageCatalogFailure": {...},
//    "services": {"wsearch": 4},
//    "searchIndex": [{"path": "/path/notes.txt", "mimeType": "text/plain", "attributes": 32}],
//    "shellExecutions": [{"verb": "open", "file": "/path/a.lnk", "parameters": ..., "directory": ...,
//                         "showCommand": 1}]}
// A service's state is its dwCurrentState (4: running). An index row's statuses ("pathStatus",
// "mimeStatus", "attributesStatus") are written only when they are not DBSTATUS_S_OK.
// A registry value is written as "text" when it is a string type holding exactly one
// zero-terminated text, and as "hex" (its bytes) otherwise; either is read.
#include "win32/simulated_desktop.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstring>

namespace win32sim {

namespace {

// Only these two types can be written as "text"; values of other types are written as "hex" even
// when their bytes look like text.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;

// Both directions use this table, so written and read names agree. A folder without a row here is
// left out by toJson and ignored by fromJson.
constexpr std::array<std::pair<KnownFolder, const char *>, 5> kKnownFolderNames{{
    {KnownFolder::CommonPrograms, "CommonPrograms"},
    {KnownFolder::Programs, "Programs"},
    {KnownFolder::Desktop, "Desktop"},
    {KnownFolder::PublicDesktop, "PublicDesktop"},
    {KnownFolder::Recent, "Recent"},
}};

// toJson uses the row it finds without checking for the end, so each view that a state can hold
// needs a row. fromJson compares these names exactly, including case.
constexpr std::array<std::pair<RegistryView, const char *>, 4> kViewNames{{
    {RegistryView::LocalMachine64, "HKLM64"},
    {RegistryView::LocalMachine32, "HKLM32"},
    {RegistryView::CurrentUser, "HKCU"},
    {RegistryView::ClassesRoot, "HKCR"},
}};

QString q(const std::string &text) { return QString::fromStdString(text); }
std::string s(const QJsonValue &value) { return value.toString().toStdString(); }

// The text of a string value that holds exactly one zero-terminated text, else none.
std::optional<std::string> valueText(const RegistryValue &value) {
  // The terminating zero alone takes two bytes, and UTF-16 units need an even count. Data that
  // breaks either rule goes to the file as hex.
  if ((value.type != kRegSz && value.type != kRegExpandSz) || value.data.size() < 2 || value.data.size() % 2)
    return std::nullopt;
  // The bytes are copied into real char16_t units because a byte buffer need not have their
  // alignment.
  std::u16string wide(value.data.size() / 2, u'\0');
  std::memcpy(wide.data(), value.data.data(), value.data.size());
  // The first zero must also be the last unit. "ab" with its zero passes, while "a", zero, "b",
  // zero or an unterminated "ab" fails, so that hex keeps the exact bytes.
  if (wide.back() != u'\0' || wide.find(u'\0') != wide.size() - 1)
    return std::nullopt;
  // Only the text goes into the file; fromJson adds the zero again. A value of just two zero bytes
  // thus becomes the empty text and comes back as two bytes.
  wide.pop_back();
  return utf8(wide);
}

QJsonObject failureJson(const WinrtFailure &failure) {
  return {{"hresult", failure.hresult}, {"message", q(failure.message)}};
}

// A missing member is not an object and so reads as no failure. An empty object is a failure, with
// hresult 0 and an empty message.
std::optional<WinrtFailure> failureFrom(const QJsonValue &value) {
  if (!value.isObject())
    return std::nullopt;
  const QJsonObject object = value.toObject();
  return WinrtFailure{object.value("hresult").toInt(), s(object.value("message"))};
}

} // namespace

// Unset optionals are left out, and fromJson takes a missing member as unset, so unset and empty
// stay different. Lists and maps are written even when they are empty.
std::string SimulatedDesktop::toJson(const State &state) {
  QJsonObject root;
  if (state.userName)
    root["userName"] = q(*state.userName);
  if (state.moduleFileName)
    root["moduleFileName"] = q(*state.moduleFileName);
  // QJsonValue has no unsigned form; the wider signed type keeps large 32-bit values from turning
  // negative. The other unsigned 32-bit numbers below are widened for the same reason.
  root["windowsBuild"] = qint64(state.windowsBuild);
  root["userLocaleName"] = q(state.userLocaleName);

  QJsonObject folders;
  for (const auto &[folder, name] : kKnownFolderNames)
    if (const auto found = state.knownFolders.find(folder); found != state.knownFolders.end())
      folders[name] = q(found->second);
  root["knownFolders"] = folders;

  QJsonArray registry;
  for (const auto &[id, key] : state.registry) {
    QJsonObject values;
    // The map key is the lower-cased name, used for lookup. The file gets the name as it was
    // spelled, and fromJson derives the lower-cased one again.
    for (const auto &[lower, named] : key.values) {
      const auto &[name, value] = named;
      QJsonObject entry{{"type", qint64(value.type)}};
      if (const auto text = valueText(value))
        entry["text"] = q(*text);
      else
        entry["hex"] = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(value.data.data()),
                                                      qsizetype(value.data.size()))
                                               .toHex());
      values[q(name)] = entry;
    }
    // The first part of the id is the view. The path comes from the key itself, since that keeps
    // the spelling that the lower-cased id has lost.
    const auto view = std::ranges::find(kViewNames, id.first, &std::pair<RegistryView, const char *>::first);
    registry.append(QJsonObject{{"view", view->second}, {"key", q(key.path)}, {"values", values}});
  }
  root["registry"] = registry;

  QJsonObject links;
  for (const auto &[path, link] : state.shellLinks) {
    QJsonObject object{{"path", q(link.path)},
                       {"idListPath", q(link.idListPath)},
                       {"idListItem", q(link.idListItem)},
                       {"arguments", q(link.arguments)},
                       {"workingDirectory", q(link.workingDirectory)}};
    // A link with an empty id and a link with none are different states, so the member appears
    // only when the id is set.
    if (link.appUserModelId)
      object["appUserModelId"] = q(*link.appUserModelId);
    links[q(path)] = object;
  }
  root["shellLinks"] = links;

  QJsonObject names;
  for (const auto &[path, name] : state.shellDisplayNames)
    names[q(path)] = q(name);
  root["shellDisplayNames"] = names;

  QJsonObject versions;
  for (const auto &[path, info] : state.versionInfo) {
    QJsonArray translations;
    for (const auto &[language, codePage] : info.translations)
      translations.append(QJsonArray{language, codePage});
    QJsonArray strings;
    for (const VersionString &entry : info.strings)
      strings.append(QJsonObject{{"language", entry.language},
                                 {"codePage", entry.codePage},
                                 {"key", q(entry.key)},
                                 {"value", q(entry.value)}});
    QJsonObject entry{{"translations", translations}, {"strings", strings}};
    // The four parts go out in order, most significant first. fromJson accepts the version only
    // with exactly four elements.
    if (info.fileVersion)
      entry["fileVersion"] = QJsonArray{(*info.fileVersion)[0], (*info.fileVersion)[1], (*info.fileVersion)[2],
                                        (*info.fileVersion)[3]};
    versions[q(path)] = entry;
  }
  root["versionInfo"] = versions;

  QJsonArray packages;
  for (const SimulatedPackage &package : state.packages) {
    QJsonArray entries;
    for (const SimulatedAppListEntry &entry : package.appListEntries)
      entries.append(QJsonObject{{"appUserModelId", q(entry.appUserModelId)},
                                 {"displayName", q(entry.displayName)},
                                 {"appUserModelIdFails", entry.appUserModelIdFails},
                                 {"displayNameFails", entry.displayNameFails}});
    QJsonObject object{{"fullName", q(package.fullName)},
                       {"isFramework", package.isFramework},
                       {"isResourcePackage", package.isResourcePackage},
                       {"appListEntries", entries},
                       {"kindFails", package.kindFails},
                       {"appListFails", package.appListFails},
                       {"steppingFails", package.steppingFails}};
    // A package without a location lacks the member, which fromJson reads back as unset and not as
    // an empty path.
    if (package.installedLocation)
      object["installedLocation"] = q(*package.installedLocation);
    packages.append(object);
  }
  root["packages"] = packages;
  if (state.packageQueryFailure)
    root["packageQueryFailure"] = failureJson(*state.packageQueryFailure);
  if (state.packageCatalogFailure)
    root["packageCatalogFailure"] = failureJson(*state.packageCatalogFailure);

  QJsonObject services;
  for (const auto &[name, serviceState] : state.services)
    services[q(name)] = qint64(serviceState);
  root["services"] = services;

  QJsonArray index;
  for (const SearchIndexRow &row : state.searchIndexRows) {
    QJsonObject object{{"path", q(row.path)}, {"mimeType", q(row.mimeType)}, {"attributes", qint64(row.attributes)}};
    // The pairs tie each member name to its status. A status of 0 can be left out because a
    // missing number reads back as 0.
    for (const auto &[key, status] : {std::pair{"pathStatus", row.pathStatus}, std::pair{"mimeStatus", row.mimeStatus},
                                      std::pair{"attributesStatus", row.attributesStatus}})
      if (status != 0)
        object[key] = qint64(status);
    index.append(object);
  }
  root["searchIndex"] = index;

  // What a program launched, for the test that started it.
  QJsonArray executions;
  for (const ShellExecution &execution : state.shellExecutions) {
    QJsonObject object{{"verb", q(execution.verb)}, {"file", q(execution.file)}, {"showCommand", execution.showCommand}};
    // Parameters that were not given stay distinguishable from parameters given as empty text.
    if (execution.parameters)
      object["parameters"] = q(*execution.parameters);
    if (execution.directory)
      object["directory"] = q(*execution.directory);
    executions.append(object);
  }
  root["shellExecutions"] = executions;
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

// Errors come from three cases: text that is not JSON, a root that is not an object, and an
// unknown registry view. Other members that are missing or of the wrong type fall back to defaults
// or empty values, because the Qt conversions do so. A failed read returns no partial state.
std::expected<SimulatedDesktop::State, std::string> SimulatedDesktop::fromJson(const std::string &text) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  if (error.error != QJsonParseError::NoError)
    return std::unexpected(error.errorString().toStdString() + " at offset " + std::to_string(error.offset));
  if (!document.isObject())
    return std::unexpected(std::string("the desktop is not a JSON object"));
  const QJsonObject root = document.object();

  State state;
  if (root.contains("userName"))
    state.userName = s(root.value("userName"));
  if (root.contains("moduleFileName"))
    state.moduleFileName = s(root.value("moduleFileName"));
  // The default applies when the member is missing and also when it is not an integer, such as a
  // quoted number.
  state.windowsBuild = unsigned(root.value("windowsBuild").toInteger(defaultWindowsBuild));
  state.userLocaleName = root.value("userLocaleName").toString(QString::fromUtf8(defaultUserLocaleName)).toStdString();

  // A missing member gives an empty object, so the loop finds nothing. The other sections rely on
  // the same behaviour and need no checks for presence.
  const QJsonObject folders = root.value("knownFolders").toObject();
  // Looping over the table and not over the file means that unknown folder names are passed over
  // without an error. Paths are normalised, so "/a/b/../c" is kept as "/a/c".
  for (const auto &[folder, name] : kKnownFolderNames)
    if (folders.contains(name))
      state.knownFolders[folder] = normalPath(s(folders.value(name)));

  for (const QJsonValue &entry : root.value("registry").toArray()) {
    const QJsonObject object = entry.toObject();
    const std::string viewName = s(object.value("view"));
    const auto view = std::ranges::find_if(kViewNames, [&](const auto &pair) { return viewName == pair.second; });
    // This check must come before view is used below, where its enum value becomes part of the
    // registry id.
    if (view == kViewNames.end())
      return std::unexpected("unknown registry view \"" + viewName + "\"");
    // Outer backslashes are stripped, so the search below, which starts at index 1, cannot miss a
    // separator at index 0.
    const std::string path = registryPath(s(object.value("key")));
    // Parents first, as createRegistryKey makes them.
    for (std::size_t end = 0; end != std::string::npos;) {
      // For "SOFTWARE\Vendor\App" end becomes 8, then 15, then npos, giving the prefixes
      // "SOFTWARE", "SOFTWARE\Vendor" and the whole path. With npos, substr takes everything and
      // the loop stops.
      end = path.find('\\', end + 1);
      // The prefix is empty only for an empty path. try_emplace leaves an existing key alone, so a
      // parent listed earlier in the file keeps its values and its spelling.
      const std::string prefix = path.substr(0, end);
      if (!prefix.empty())
        state.registry.try_emplace({view->first, asciiLower(prefix)}, RegistryKey{prefix, {}});
    }
    // For a path with text the loop has already made this key; for an empty path it is created
    // here. Entries that name the same key twice are merged, and a later value replaces an earlier
    // one of the same name.
    RegistryKey &key = state.registry[{view->first, asciiLower(path)}];
    const QJsonObject values = object.value("values").toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
      const QJsonObject value = it.value().toObject();
      RegistryValue read{std::uint32_t(value.value("type").toInteger()), {}};
      // When a value has both members, "text" wins and "hex" is not looked at.
      if (value.contains("text")) {
        // The zero is added before sizing, so it becomes part of the data: "ab" gives 3 units and
        // 6 bytes. This is the inverse of valueText.
        std::u16string wide = utf16(s(value.value("text")));
        wide.push_back(u'\0');
        read.data.resize(wide.size() * 2);
        std::memcpy(read.data.data(), wide.data(), read.data.size());
      } else {
        // "2a000000" gives the four bytes 2a 00 00 00. A missing "hex" gives a value with no data,
        // and fromHex skips characters that are not hex digits.
        const QByteArray bytes = QByteArray::fromHex(value.value("hex").toString().toLatin1());
        read.data.assign(bytes.begin(), bytes.end());
      }
      // Registry names ignore ASCII case, so the lower-cased name is the key while the pair keeps
      // the spelling. Two members that differ only in case end up as one value.
      key.values[asciiLower(it.key().toStdString())] = {it.key().toStdString(), std::move(read)};
    }
  }

  const QJsonObject links = root.value("shellLinks").toObject();
  for (auto it = links.begin(); it != links.end(); ++it) {
    const QJsonObject object = it.value().toObject();
    // The initialisers follow the order of the fields in ShellLinkData; reordering that type would
    // silently swap these texts, as they are all strings.
    ShellLinkData link{s(object.value("path")),      s(object.value("idListPath")),
                       s(object.value("idListItem")), s(object.value("arguments")),
                       s(object.value("workingDirectory")), std::nullopt};
    if (object.contains("appUserModelId"))
      link.appUserModelId = s(object.value("appUserModelId"));
    // The file's key is normalised, so a link written as "/x/./a.lnk" is stored under "/x/a.lnk".
    state.shellLinks[normalPath(it.key().toStdString())] = std::move(link);
  }

  const QJsonObject names = root.value("shellDisplayNames").toObject();
  for (auto it = names.begin(); it != names.end(); ++it)
    state.shellDisplayNames[normalPath(it.key().toStdString())] = s(it.value());

  const QJsonObject versions = root.value("versionInfo").toObject();
  for (auto it = versions.begin(); it != versions.end(); ++it) {
    const QJsonObject object = it.value().toObject();
    VersionInfo info;
    // Each element is a pair of language and code page. An index past the end of a QJsonArray
    // gives an undefined value, so a pair that is too short reads as 0 for what it lacks.
    for (const QJsonValue &pair : object.value("translations").toArray())
      info.translations.emplace_back(std::uint16_t(pair.toArray().at(0).toInt()),
                                     std::uint16_t(pair.toArray().at(1).toInt()));
    for (const QJsonValue &value : object.value("strings").toArray()) {
      const QJsonObject entry = value.toObject();
      info.strings.push_back({std::uint16_t(entry.value("language").toInt()),
                              std::uint16_t(entry.value("codePage").toInt()), s(entry.value("key")),
                              s(entry.value("value"))});
    }
    // A missing array has size 0, so the version stays unset then, as it does for an array of
    // another length. The size check also covers the four index reads.
    if (const QJsonArray fixed = object.value("fileVersion").toArray(); fixed.size() == 4)
      info.fileVersion = std::array<std::uint16_t, 4>{std::uint16_t(fixed[0].toInt()), std::uint16_t(fixed[1].toInt()),
                                                      std::uint16_t(fixed[2].toInt()), std::uint16_t(fixed[3].toInt())};
    state.versionInfo[normalPath(it.key().toStdString())] = std::move(info);
  }

  for (const QJsonValue &value : root.value("packages").toArray()) {
    const QJsonObject object = value.toObject();
    SimulatedPackage package;
    package.fullName = s(object.value("fullName"));
    package.isFramework = object.value("isFramework").toBool();
    package.isResourcePackage = object.value("isResourcePackage").toBool();
    if (object.contains("installedLocation"))
      package.installedLocation = s(object.value("installedLocation"));
    // The order of entries is kept, as an array holds them, and so is the order of the packages
    // themselves.
    for (const QJsonValue &entryValue : object.value("appListEntries").toArray()) {
      const QJsonObject entry = entryValue.toObject();
      package.appListEntries.push_back({s(entry.value("appUserModelId")), s(entry.value("displayName")),
                                        entry.value("appUserModelIdFails").toBool(),
                                        entry.value("displayNameFails").toBool()});
    }
    package.kindFails = object.value("kindFails").toBool();
    package.appListFails = object.value("appListFails").toBool();
    package.steppingFails = object.value("steppingFails").toBool();
    state.packages.push_back(std::move(package));
  }
  // Both failures are assigned without a presence check, since failureFrom turns a missing member
  // into no failure.
  state.packageQueryFailure = failureFrom(root.value("packageQueryFailure"));
  state.packageCatalogFailure = failureFrom(root.value("packageCatalogFailure"));

  const QJsonObject services = root.value("services").toObject();
  // Service names are stored lower-cased, so "WSearch" and "wsearch" in a file mean the same
  // service.
  for (auto it = services.begin(); it != services.end(); ++it)
    state.services[asciiLower(it.key().toStdString())] = std::uint32_t(it.value().toInteger());

  for (const QJsonValue &value : root.value("searchIndex").toArray()) {
    const QJsonObject object = value.toObject();
    // The fields alternate between a value and its status, in the order of SearchIndexRow. A
    // status that toJson left out becomes 0 again.
    state.searchIndexRows.push_back({s(object.value("path")), std::uint32_t(object.value("pathStatus").toInteger()),
                                     s(object.value("mimeType")), std::uint32_t(object.value("mimeStatus").toInteger()),
                                     std::uint32_t(object.value("attributes").toInteger()),
                                     std::uint32_t(object.value("attributesStatus").toInteger())});
  }

  for (const QJsonValue &value : root.value("shellExecutions").toArray()) {
    const QJsonObject object = value.toObject();
    // The two optionals start unset and are filled only if the member is present, which mirrors
    // how toJson leaves them out.
    ShellExecution execution{s(object.value("verb")), s(object.value("file")), std::nullopt, std::nullopt,
                             object.value("showCommand").toInt()};
    if (object.contains("parameters"))
      execution.parameters = s(object.value("parameters"));
    if (object.contains("directory"))
      execution.directory = s(object.value("directory"));
    state.shellExecutions.push_back(std::move(execution));
  }
  return state;
}

} // namespace win32sim

#endif
