#include "server/platform/windows/win_file_indexer.h"

#include "server/platform/windows/com_apartment_scope.h"
#include "server/platform/windows/com_ptr.h"
#include "server/platform/windows/indexer_results.h"

#include "win32/oledb.h"
#include "win32/service.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcWinFileIndexer, "orvanta.files.windowssearch")

namespace {

constexpr std::int32_t kCandidatesPerResult = 20;
constexpr std::int32_t kMinCandidates = 250;
constexpr DBCOUNTITEM kRowBatch = 64;
constexpr DBLENGTH kPathBytes = 4096;
constexpr DBLENGTH kMimeBytes = 512;

QString escapedWord(const QString &word) {
  QString escaped;
  for (const QChar c : word) {
    if (c == u'\'')
      escaped += u"''"_s;
    else if (c == u'%')
      escaped += u"[%]"_s;
    else if (c == u'_')
      escaped += u"[_]"_s;
    else if (c == u'[')
      escaped += u"[[]"_s;
    else
      escaped += c;
  }
  return escaped;
}

QString extensionConditions(std::initializer_list<FileCategory> categories) {
  QStringList conditions;
  for (const FileCategory category : categories)
    for (const std::string_view extension : fileCategoryExtensions(category))
      conditions << QStringLiteral("System.ItemType = '.%1'").arg(QString::fromUtf8(extension.data(), qsizetype(extension.size())));
  return conditions.join(u" OR ");
}

std::optional<QString> categoryCondition(FileCategory category) {
  switch (category) {
  case FileCategory::Directory:
    return QStringLiteral("System.ItemType = 'Directory'");
  case FileCategory::Image:
  case FileCategory::Video:
  case FileCategory::Audio:
  case FileCategory::Document:
  case FileCategory::Archive:
  case FileCategory::Application:
    return u'(' + extensionConditions({category}) + u')';
  case FileCategory::Other:
    return u"(System.ItemType <> 'Directory' AND NOT ("_s +
           extensionConditions({FileCategory::Image, FileCategory::Video, FileCategory::Audio, FileCategory::Document,
                                FileCategory::Archive, FileCategory::Application}) +
           u"))"_s;
  }
  return std::nullopt;
}

// The number after "SELECT TOP" of the SQL text.
std::int64_t topCount(const QString &sql) {
  static const QString prefix = QStringLiteral("SELECT TOP ");
  const qsizetype end = sql.indexOf(u' ', prefix.size());
  return sql.mid(prefix.size(), end - prefix.size()).toLongLong();
}

QString hresultText(HRESULT result) { return QString::number(qint32(result), 16); }

std::u16string wideOf(const QString &text) { return text.toStdU16String(); }

// One row buffer: path, MIME type and attributes, each with its length and status.
struct RowBuffer {
  DBSTATUS pathStatus;
  DBLENGTH pathLength;
  WCHAR path[kPathBytes / 2];
  DBSTATUS mimeStatus;
  DBLENGTH mimeLength;
  WCHAR mime[kMimeBytes / 2];
  DBSTATUS attributesStatus;
  DBLENGTH attributesLength;
  DWORD attributes;
};

DBBINDING binding(DBORDINAL ordinal, DBTYPE type, DBLENGTH maxLength, std::size_t value, std::size_t length,
                  std::size_t status) {
  DBBINDING result{};
  result.iOrdinal = ordinal;
  result.obValue = value;
  result.obLength = length;
  result.obStatus = status;
  result.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
  result.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
  result.eParamIO = DBPARAMIO_NOTPARAM;
  result.cbMaxLen = maxLength;
  result.wType = type;
  return result;
}

std::vector<IndexerRawEntry> runQuery(const QString &sql, std::size_t reserve) {
  using win::ComPtr;
  ComPtr<IDataInitialize> initializer;
  if (const HRESULT hr = CoCreateInstance(CLSID_MSDAINITIALIZE, nullptr, CLSCTX_INPROC_SERVER, IID_IDataInitialize,
                                          initializer.put());
      FAILED(hr)) {
    qCWarning(lcWinFileIndexer).noquote() << "WinFileIndexer: failed to create OLE DB initializer" << hresultText(hr);
    return {};
  }
  const std::u16string connection = u"Provider=Search.CollatorDSO;Extended Properties='Application=Windows'";
  ComPtr<IDBInitialize> source;
  if (FAILED(initializer->GetDataSource(nullptr, CLSCTX_INPROC_SERVER, reinterpret_cast<LPCOLESTR>(connection.c_str()), IID_IDBInitialize,
                                        reinterpret_cast<IUnknown **>(source.put()))) ||
      FAILED(source->Initialize())) {
    qCWarning(lcWinFileIndexer) << "WinFileIndexer: failed to connect to the Windows Search catalog";
    return {};
  }
  const auto sessionFactory = source.as<IDBCreateSession>(IID_IDBCreateSession);
  ComPtr<IDBCreateCommand> session;
  ComPtr<ICommandText> command;
  const std::u16string text = wideOf(sql);
  if (!sessionFactory ||
      FAILED(sessionFactory->CreateSession(nullptr, IID_IDBCreateCommand, reinterpret_cast<IUnknown **>(session.put()))) ||
      FAILED(session->CreateCommand(nullptr, IID_ICommandText, reinterpret_cast<IUnknown **>(command.put()))) ||
      FAILED(command->SetCommandText(DBGUID_DEFAULT, reinterpret_cast<LPCOLESTR>(text.c_str())))) {
    qCWarning(lcWinFileIndexer) << "WinFileIndexer: failed to prepare Windows Search query";
    return {};
  }
  ComPtr<IRowset> rowset;
  if (const HRESULT hr =
          command->Execute(nullptr, IID_IRowset, nullptr, nullptr, reinterpret_cast<IUnknown **>(rowset.put()));
      FAILED(hr) || !rowset) {
    qCWarning(lcWinFileIndexer).noquote() << "WinFileIndexer: query execution failed" << hresultText(hr);
    return {};
  }
  const auto accessors = rowset.as<IAccessor>(IID_IAccessor);
  if (!accessors)
    return {};
  const std::array bindings{
      binding(1, DBTYPE_WSTR, kPathBytes, offsetof(RowBuffer, path), offsetof(RowBuffer, pathLength),
              offsetof(RowBuffer, pathStatus)),
      binding(2, DBTYPE_WSTR, kMimeBytes, offsetof(RowBuffer, mime), offsetof(RowBuffer, mimeLength),
              offsetof(RowBuffer, mimeStatus)),
      binding(3, DBTYPE_UI4, sizeof(DWORD), offsetof(RowBuffer, attributes), offsetof(RowBuffer, attributesLength),
              offsetof(RowBuffer, attributesStatus)),
  };
  HACCESSOR accessor = 0;
  if (FAILED(accessors->CreateAccessor(DBACCESSOR_ROWDATA, bindings.size(), bindings.data(), sizeof(RowBuffer),
                                       &accessor, nullptr))) {
    qCWarning(lcWinFileIndexer) << "WinFileIndexer: failed to create row accessor";
    return {};
  }

  std::vector<IndexerRawEntry> entries;
  entries.reserve(reserve);
  RowBuffer row{};
  std::array<HROW, kRowBatch> handles{};
  for (;;) {
    DBCOUNTITEM obtained = 0;
    HROW *rows = handles.data();
    const HRESULT hr = rowset->GetNextRows(DB_NULL_HCHAPTER, 0, DBROWCOUNT(kRowBatch), &obtained, &rows);
    if (FAILED(hr) || obtained == 0)
      break;
    for (DBCOUNTITEM i = 0; i < obtained; ++i) {
      std::memset(&row, 0, sizeof row);
      if (FAILED(rowset->GetData(rows[i], accessor, &row)) || row.pathStatus != DBSTATUS_S_OK)
        continue;
      IndexerRawEntry entry;
      entry.path = std::u16string(reinterpret_cast<const char16_t *>(row.path));
      if (row.mimeStatus == DBSTATUS_S_OK && row.mime[0] != 0)
        entry.mimeType = QString::fromUtf16(reinterpret_cast<const char16_t *>(row.mime)).toStdString();
      entry.isDirectory = row.attributesStatus == DBSTATUS_S_OK && (row.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entries.push_back(std::move(entry));
    }
    rowset->ReleaseRows(obtained, rows, nullptr, nullptr, nullptr);
  }
  accessors->ReleaseAccessor(accessor, nullptr);
  return entries;
}

} // namespace

std::optional<QString> windowsSearchSql(std::string_view query, const IndexerQueryParams &params) {
  const QStringList words =
      QString::fromUtf8(query.data(), qsizetype(query.size())).split(u' ', Qt::SkipEmptyParts);
  QStringList nameConditions;
  for (const QString &word : words)
    nameConditions << u"System.FileName LIKE '%"_s + escapedWord(word) + u"%'"_s;
  const QString nameCondition = nameConditions.join(u" AND ");
  const std::optional<QString> category = params.category ? categoryCondition(*params.category) : std::nullopt;
  static const QString columns = QStringLiteral(
      " System.ItemPathDisplay, System.MIMEType, System.FileAttributes FROM SystemIndex WHERE SCOPE='file:' AND ");
  if (!nameCondition.isEmpty()) {
    const std::int64_t top = std::max<std::int64_t>(std::int64_t(kCandidatesPerResult) * params.limit, kMinCandidates);
    const QString where = category ? u'(' + nameCondition + u") AND "_s + *category : nameCondition;
    return u"SELECT TOP "_s + QString::number(top) + columns + where;
  }
  if (category)
    return u"SELECT TOP "_s + QString::number(params.limit) + columns + *category +
           u" ORDER BY System.DateModified DESC"_s;
  return std::nullopt;
}

std::vector<IndexerFileResult> WinFileIndexer::search(const std::string &query, const IndexerQueryParams &params) {
  if (params.limit <= 0)
    return {};
  const std::optional<QString> sql = windowsSearchSql(query, params);
  if (!sql)
    return {};
  const ComApartmentScope com(COINIT_MULTITHREADED);
  const bool ranked = sql->contains(u"System.FileName LIKE");
  const std::vector<IndexerRawEntry> entries = runQuery(*sql, std::size_t(topCount(*sql)));
  return ranked ? rankByFileName(entries, query, params) : browseOrderResults(entries, params);
}

QFuture<std::vector<IndexerFileResult>> WinFileIndexer::queryAsync(std::string_view query,
                                                                   const IndexerQueryParams &params) {
  return QtConcurrent::run([query = std::string(query), params] { return search(query, params); });
}

bool WinFileIndexer::isAvailable() const {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager)
    return false;
  bool running = false;
  if (SC_HANDLE service = OpenServiceW(manager, reinterpret_cast<LPCWSTR>(u"WSearch"), SERVICE_QUERY_STATUS)) {
    SERVICE_STATUS status{};
    running = QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return running;
}
