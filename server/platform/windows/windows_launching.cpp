#include "server/platform/windows/windows_launching.h"

#include "server/platform/windows/com_ptr.h"
#include "server/platform/windows/wide_text.h"

#include "win32/registry.h"
#include "win32/shell_launch.h"

#include <QByteArray>

#include <array>
#include <vector>

namespace winlaunch {

namespace {

namespace fs = std::filesystem;

// AssocQueryStringW's room, the terminator included.
constexpr DWORD kAssocStringSize = 1024;

bool isDirectoryPath(const QString &path) {
  std::error_code error;
  return fs::is_directory(win::toPath(path), error);
}

// The extension as the standard path library defines it: of the file name (after the last
// separator, after a drive's root name, cut at a colon), the last dot and what follows; none for
// "." and "..", for a name whose only dot leads, and for a name without dot.
QString pathExtension(const QString &path) {
  QStringView name = path;
  if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
    name = name.mid(2);
  const qsizetype separator = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  name = name.mid(separator + 1);
  if (const qsizetype colon = name.indexOf(u':'); colon >= 0)
    name = name.left(colon);
  if (name == u"." || name == u"..")
    return {};
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0)
    return {};
  return name.mid(dot).toString();
}

// The item identifier lists of the texts that parse, and an array made of them.
win::ComPtr<IShellItemArray> shellItemArray(const QStringList &texts) {
  std::vector<PIDLIST_ABSOLUTE> idLists;
  for (const QString &text : texts) {
    win::ComPtr<IShellItem> item;
    if (FAILED(SHCreateItemFromParsingName(win::toWide(text).c_str(), nullptr, IID_IShellItem, item.put())))
      continue;
    PIDLIST_ABSOLUTE idList = nullptr;
    if (SUCCEEDED(SHGetIDListFromObject(item.get(), &idList)) && idList)
      idLists.push_back(idList);
  }
  win::ComPtr<IShellItemArray> array;
  if (!idLists.empty()) {
    std::vector<PCIDLIST_ABSOLUTE> constLists(idLists.begin(), idLists.end());
    SHCreateShellItemArrayFromIDLists(UINT(constLists.size()), constLists.data(),
                                      reinterpret_cast<IShellItemArray **>(array.put()));
  }
  for (PIDLIST_ABSOLUTE idList : idLists)
    ILFree(idList);
  return array;
}

} // namespace

std::optional<AssociationKey> classifyTarget(const QString &target) {
  if (target.isEmpty())
    return std::nullopt;
  if (const qsizetype separator = target.indexOf(u"://"); separator > 0) {
    const QString scheme = target.left(separator).toLower();
    if (scheme != u"file")
      return AssociationKey{AssociationKey::Kind::Scheme, scheme};
  } else {
    const bool driveLetter = target.size() >= 2 && target[1] == u':' && target[0].isLetter();
    if (!driveLetter) {
      if (const qsizetype colon = target.indexOf(u':'); colon > 1)
        return AssociationKey{AssociationKey::Kind::Scheme, target.left(colon).toLower()};
    }
  }
  // A network path is never touched on disk: asking could hang on an unreachable server.
  if (!target.startsWith(u"\\\\") && isDirectoryPath(target))
    return AssociationKey{AssociationKey::Kind::Directory, QStringLiteral("Directory")};
  const QString extension = pathExtension(target).toLower();
  if (extension.isEmpty())
    return std::nullopt;
  return AssociationKey{AssociationKey::Kind::Extension, extension};
}

QString quoteArgument(const QString &argument) {
  if (!argument.isEmpty() && !argument.contains(u' ') && !argument.contains(u'\t') && !argument.contains(u'"'))
    return argument;
  QString quoted = QStringLiteral("\"");
  qsizetype backslashes = 0;
  for (const QChar c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there each must be doubled, and the quote escaped.
    if (c == u'"')
      quoted += QString(backslashes * 2 + 1, u'\\');
    else
      quoted += QString(backslashes, u'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted += QString(backslashes * 2, u'\\');
  quoted += u'"';
  return quoted;
}

QString joinArguments(const QStringList &arguments) {
  QStringList quoted;
  quoted.reserve(arguments.size());
  for (const QString &argument : arguments)
    quoted.push_back(quoteArgument(argument));
  return quoted.join(u' ');
}

QString caretEscape(const QString &text) {
  static constexpr std::u16string_view kSpecial = u"()%!^\"<>&|";
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    if (kSpecial.find(c.unicode()) != std::u16string_view::npos)
      escaped += u'^';
    escaped += c;
  }
  return escaped;
}

bool shellExecute(const QString &verb, const QString &file, const QString &parameters, const QString &directory) {
  const win::WideString wideVerb = win::toWide(verb);
  const win::WideString wideFile = win::toWide(file);
  const win::WideString wideParameters = win::toWide(parameters);
  const win::WideString wideDirectory = win::toWide(directory);
  const HINSTANCE result = ShellExecuteW(nullptr, wideVerb.c_str(), wideFile.c_str(),
                                         parameters.isEmpty() ? nullptr : wideParameters.c_str(),
                                         directory.isEmpty() ? nullptr : wideDirectory.c_str(), SW_SHOWNORMAL);
  return reinterpret_cast<std::intptr_t>(result) > 32;
}

std::optional<fs::path> searchPath(const QString &fileName) {
  std::array<WCHAR, MAX_PATH> buffer{};
  const DWORD length =
      SearchPathW(nullptr, win::toWide(fileName).c_str(), nullptr, DWORD(buffer.size()), buffer.data(), nullptr);
  if (length == 0 || length >= buffer.size())
    return std::nullopt;
  return win::toPath(win::fromWide(buffer.data(), length));
}

std::optional<QString> associationString(AssocString which, const QString &key) {
  std::array<WCHAR, kAssocStringSize> buffer{};
  DWORD size = kAssocStringSize;
  const ASSOCSTR what = which == AssocString::Executable ? ASSOCSTR_EXECUTABLE : ASSOCSTR_FRIENDLYAPPNAME;
  if (FAILED(AssocQueryStringW(ASSOCF_NONE, what, win::toWide(key).c_str(), nullptr, buffer.data(), &size)))
    return std::nullopt;
  QString text = win::fromWide(buffer.data());
  if (text.isEmpty())
    return std::nullopt;
  return text;
}

QString friendlyAppName(const QString &key) {
  return associationString(AssocString::FriendlyAppName, key).value_or(QString());
}

std::optional<std::pair<fs::path, QString>> folderHandler() {
  for (const QString key : {QStringLiteral("Directory"), QStringLiteral("Folder")})
    if (auto executable = associationString(AssocString::Executable, key))
      return std::pair{win::toPath(*executable), key};
  return std::nullopt;
}

QString commandInterpreter() {
  const QString comSpec = qEnvironmentVariable("ComSpec");
  return comSpec.isEmpty() ? QStringLiteral("cmd.exe") : comSpec;
}

QString terminalParameters(const QStringList &commandLine, const RunInTerminalOptions &options) {
  QString body;
  if (options.title)
    body += QStringLiteral("title ") + caretEscape(*options.title) + QStringLiteral(" & ");
  body += caretEscape(joinArguments(commandLine));
  return (options.hold ? QStringLiteral("/k ") : QStringLiteral("/c ")) + body;
}

QString shellProgram() {
  if (const auto pwsh = searchPath(QStringLiteral("pwsh.exe")))
    return win::pathText(*pwsh);
  return QStringLiteral("powershell.exe");
}

QString encodeShellScript(const QString &script) {
  QByteArray bytes;
  bytes.reserve(script.size() * 2);
  for (const QChar c : script) {
    bytes.append(char(c.unicode() & 0xff));
    bytes.append(char(c.unicode() >> 8));
  }
  return QString::fromLatin1(bytes.toBase64());
}

bool activatePackagedApp(const QString &appUserModelId, const QStringList &files, const QStringList &uris) {
  win::ComPtr<IApplicationActivationManager> manager;
  if (FAILED(CoCreateInstance(CLSID_ApplicationActivationManager, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IApplicationActivationManager, manager.put())))
    return false;
  const win::WideString id = win::toWide(appUserModelId);
  bool ok = true;
  if (!files.isEmpty()) {
    const win::ComPtr<IShellItemArray> array = shellItemArray(files);
    DWORD processId = 0;
    ok = array && SUCCEEDED(manager->ActivateForFile(id.c_str(), array.get(), win::toWide(u"open").c_str(), &processId));
  }
  for (const QString &uri : uris) {
    const win::ComPtr<IShellItemArray> array = shellItemArray({uri});
    DWORD processId = 0;
    ok = array && SUCCEEDED(manager->ActivateForProtocol(id.c_str(), array.get(), &processId)) && ok;
  }
  return ok;
}

bool invokeAssociationHandler(const QString &key, const fs::path &program, const QStringList &paths) {
  win::ComPtr<IEnumAssocHandlers> enumeration;
  if (FAILED(SHAssocEnumHandlers(win::toWide(key).c_str(), ASSOC_FILTER_NONE,
                                 reinterpret_cast<IEnumAssocHandlers **>(enumeration.put()))) ||
      !enumeration)
    return false;
  const QString wanted = win::pathText(program.lexically_normal());
  for (;;) {
    win::ComPtr<IAssocHandler> handler;
    ULONG fetched = 0;
    if (enumeration->Next(1, reinterpret_cast<IAssocHandler **>(handler.put()), &fetched) != S_OK || fetched == 0 ||
        !handler)
      return false;
    LPWSTR name = nullptr;
    if (FAILED(handler->GetName(&name)) || !name) {
      CoTaskMemFree(name);
      continue;
    }
    const QString handlerProgram = win::pathText(win::toPath(win::fromWide(name)).lexically_normal());
    CoTaskMemFree(name);
    if (handlerProgram.compare(wanted, Qt::CaseInsensitive) != 0)
      continue;
    // The first matching handler decides; no other is tried.
    const win::ComPtr<IShellItemArray> array = shellItemArray(paths);
    if (!array)
      return false;
    win::ComPtr<IDataObject> data;
    if (FAILED(array->BindToHandler(nullptr, BHID_DataObject, IID_IDataObject, data.put())) || !data)
      return false;
    win::ComPtr<IAssocHandlerInvoker> invoker;
    if (FAILED(handler->CreateInvoker(data.get(), IID_IAssocHandlerInvoker, invoker.put())) || !invoker)
      return false;
    return SUCCEEDED(invoker->Invoke());
  }
}

} // namespace winlaunch
