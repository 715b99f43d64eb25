#include "server/platform/windows/everything_file_indexer.h"

#include "server/commands/builtin_preferences.h"

#include "win32/message_window.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <cstring>
#include <mutex>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcEverything, "orvanta.files.everything")

namespace {

constexpr std::uint32_t kPropertyPath = 240;
constexpr std::uint32_t kSortProperty = 5;
constexpr std::size_t kPathBuffer = 32768;
constexpr std::uint32_t kWindowSort = 14;
constexpr std::uint32_t kWindowRequestFlags = 4;
constexpr std::uint32_t kWindowSearchRegex = 8;
constexpr ULONG_PTR kWindowQueryCommand = 18;
constexpr char16_t kEverythingWindowClass[] = u"EVERYTHING_TASKBAR_NOTIFICATION";
constexpr char16_t kReplyWindowClass[] = u"OrvantaEverythingReply";

QString extensionFilter(std::initializer_list<FileCategory> categories) {
  QStringList extensions;
  for (const FileCategory category : categories)
    for (const std::string_view extension : fileCategoryExtensions(category))
      extensions << QString::fromUtf8(extension.data(), qsizetype(extension.size()));
  return extensions.join(u';');
}

std::optional<QString> categoryFilter(FileCategory category) {
  switch (category) {
  case FileCategory::Directory:
    return QStringLiteral("folder:");
  case FileCategory::Image:
  case FileCategory::Video:
  case FileCategory::Audio:
  case FileCategory::Document:
  case FileCategory::Archive:
  case FileCategory::Application:
    return u"ext:"_s + extensionFilter({category});
  case FileCategory::Other:
    return u"file: !ext:"_s + extensionFilter({FileCategory::Image, FileCategory::Video, FileCategory::Audio,
                                             FileCategory::Document, FileCategory::Archive,
                                             FileCategory::Application});
  }
  return std::nullopt;
}

std::u16string utf16Of(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toStdU16String();
}

// --- Window messages ---------------------------------------------------------------------------

struct ReplyState {
  std::vector<std::uint8_t> bytes;
  bool received = false;
};

LRESULT replyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    auto *state = reinterpret_cast<ReplyState *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (data && data->dwData == EverythingWindowClient::kReplyTag && state) {
      const auto *bytes = static_cast<const std::uint8_t *>(data->lpData);
      state->bytes.assign(bytes, bytes + data->cbData);
      state->received = true;
      return TRUE;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool replyClassRegistered() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = replyProcedure;
    windowClass.hInstance = reinterpret_cast<HINSTANCE>(GetModuleHandleW(nullptr));
    windowClass.lpszClassName = reinterpret_cast<LPCWSTR>(kReplyWindowClass);
    registered = RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  });
  return registered;
}

void appendU32(std::vector<std::uint8_t> &out, std::uint32_t value) {
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(&value);
  out.insert(out.end(), bytes, bytes + 4);
}

std::uint32_t u32At(const std::vector<std::uint8_t> &bytes, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

std::vector<IndexerRawEntry> parseWindowReply(const std::vector<std::uint8_t> &reply) {
  std::vector<IndexerRawEntry> entries;
  if (reply.size() < 20)
    return entries;
  const std::uint32_t itemCount = u32At(reply, 4);
  if (u32At(reply, 16) != kWindowSort)
    qCWarning(lcEverything) << "EverythingWindowClient: Everything did not apply the requested sort";
  for (std::uint64_t i = 0; i < itemCount; ++i) {
    const std::uint64_t pair = 20 + 8 * i;
    if (pair + 8 > reply.size())
      break;
    const std::uint32_t flags = u32At(reply, std::size_t(pair));
    const std::uint64_t offset = u32At(reply, std::size_t(pair + 4));
    if (offset + 4 > reply.size())
      continue;
    const std::uint64_t length = u32At(reply, std::size_t(offset));
    if (offset + 4 + 2 * length > reply.size())
      continue;
    IndexerRawEntry entry;
    entry.path.resize(std::size_t(length));
    std::memcpy(entry.path.data(), reply.data() + offset + 4, std::size_t(2 * length));
    entry.isDirectory = (flags & 1) != 0;
    entries.push_back(std::move(entry));
  }
  return entries;
}

} // namespace

EverythingSearchRequest everythingRequest(std::string_view query, const IndexerQueryParams &params) {
  bool regexRequested = false;
  if (!query.empty() && query.front() == '@') {
    regexRequested = true;
    query.remove_prefix(1);
  }
  QString text = QString::fromUtf8(query.data(), qsizetype(query.size())).trimmed();
  EverythingSearchRequest request;
  request.regex = regexRequested && !text.isEmpty();
  if (params.category && !request.regex) {
    if (const auto filter = categoryFilter(*params.category))
      text = text.isEmpty() ? *filter : *filter + u' ' + text;
  }
  request.search = text.toStdU16String();
  request.maxResults = params.limit;
  return request;
}

// --- Pipe client -------------------------------------------------------------------------------

std::unique_ptr<EverythingPipeClient> EverythingPipeClient::connect(std::u16string_view instance,
                                                                    const everything::Limits &limits) {
  auto connection = everything::connect(instance, limits);
  if (!connection)
    return nullptr;
  return std::unique_ptr<EverythingPipeClient>(new EverythingPipeClient(std::move(connection)));
}

EverythingPipeClient::EverythingPipeClient(everything::ConnectionPtr connection)
    : m_connection(std::move(connection)) {}

EverythingPipeClient::~EverythingPipeClient() { everything::disconnect(std::move(m_connection)); }

bool EverythingPipeClient::isAvailable() { return everything::isAvailable(m_connection.get()) != 0; }

std::optional<std::vector<IndexerRawEntry>> EverythingPipeClient::search(const EverythingSearchRequest &request) {
  auto query = everything::createQuery();
  if (!query)
    return std::nullopt;
  everything::setSearch(query.get(), request.search);
  everything::setRegex(query.get(), request.regex);
  everything::addSort(query.get(), kSortProperty, false);
  everything::setRequestFlag2000(query.get(), true);
  everything::setViewportOffset(query.get(), 0);
  everything::setViewportCount(query.get(), std::uint64_t(std::max(request.maxResults, 0)));
  everything::addPropertyRequest(query.get(), kPropertyPath);

  auto result = everything::search(m_connection.get(), query.get());
  if (!result) {
    qCWarning(lcEverything).noquote() << "EverythingPipeClient: search failed"
                                      << QString::number(std::uint32_t(GetLastError()), 16);
    return std::nullopt;
  }
  if (everything::sortCount(result.get()) == 0 || everything::sortProperty(result.get(), 0) != kSortProperty)
    qCWarning(lcEverything) << "EverythingPipeClient: Everything did not apply the requested sort";

  std::vector<IndexerRawEntry> entries;
  std::vector<char> buffer(kPathBuffer);
  const std::uint64_t rows = everything::rowCount(result.get());
  for (std::uint64_t row = 0; row < rows; ++row) {
    const std::size_t length = everything::propertyText(result.get(), row, kPropertyPath, buffer.data(), buffer.size());
    if (length == 0)
      continue;
    IndexerRawEntry entry;
    entry.path = utf16Of(std::string_view(buffer.data(), length));
    entry.isDirectory = everything::isFolder(result.get(), row) != 0;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// --- Window client -----------------------------------------------------------------------------

bool EverythingWindowClient::windowExists() {
  return FindWindowW(reinterpret_cast<LPCWSTR>(kEverythingWindowClass), nullptr) != nullptr;
}

std::optional<std::vector<IndexerRawEntry>> EverythingWindowClient::search(const EverythingSearchRequest &request) {
  HWND everythingWindow = FindWindowW(reinterpret_cast<LPCWSTR>(kEverythingWindowClass), nullptr);
  if (!everythingWindow || !replyClassRegistered())
    return std::nullopt;
  HWND replyWindow = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(kReplyWindowClass), reinterpret_cast<LPCWSTR>(u""),
                                     0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     reinterpret_cast<HINSTANCE>(GetModuleHandleW(nullptr)), nullptr);
  if (!replyWindow)
    return std::nullopt;
  ReplyState state;
  SetWindowLongPtrW(replyWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

  std::vector<std::uint8_t> block;
  appendU32(block, std::uint32_t(reinterpret_cast<std::uintptr_t>(replyWindow)));
  appendU32(block, kReplyTag);
  appendU32(block, request.regex ? kWindowSearchRegex : 0);
  appendU32(block, 0);
  appendU32(block, std::uint32_t(request.maxResults));
  appendU32(block, kWindowRequestFlags);
  appendU32(block, kWindowSort);
  const auto *text = reinterpret_cast<const std::uint8_t *>(request.search.c_str());
  block.insert(block.end(), text, text + 2 * (request.search.size() + 1));

  COPYDATASTRUCT data{};
  data.dwData = kWindowQueryCommand;
  data.cbData = DWORD(block.size());
  data.lpData = block.data();
  if (SendMessageW(everythingWindow, WM_COPYDATA, WPARAM(reinterpret_cast<std::uintptr_t>(replyWindow)),
                   LPARAM(reinterpret_cast<std::intptr_t>(&data))) != 0) {
    const ULONGLONG deadline = GetTickCount64() + kReplyWaitMs;
    for (;;) {
      const ULONGLONG now = GetTickCount64();
      if (state.received || now >= deadline)
        break;
      const DWORD waited =
          MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      if (waited == WAIT_TIMEOUT || waited == WAIT_FAILED)
        break;
      MSG message{};
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
  }
  DestroyWindow(replyWindow);
  if (!state.received) {
    qCWarning(lcEverything) << "EverythingWindowClient: no reply from Everything";
    return std::nullopt;
  }
  return parseWindowReply(state.bytes);
}

// --- Indexer -----------------------------------------------------------------------------------

EverythingFileIndexer::~EverythingFileIndexer() = default;

bool EverythingFileIndexer::State::ensureClientLocked() {
  if (client && client->isAvailable())
    return true;
  std::unique_ptr<EverythingClient> made = EverythingPipeClient::connect(instance, limits);
  if (!made && EverythingWindowClient::windowExists())
    made = std::make_unique<EverythingWindowClient>();
  client = std::move(made);
  return client != nullptr;
}

std::vector<IndexerFileResult> EverythingFileIndexer::State::search(const std::string &query,
                                                                    const IndexerQueryParams &params) {
  const EverythingSearchRequest request = everythingRequest(query, params);
  if (params.limit <= 0 || request.search.empty())
    return {};
  std::vector<IndexerRawEntry> entries;
  {
    std::lock_guard lock(mutex);
    if (!ensureClientLocked())
      return {};
    auto found = client->search(request);
    if (!found) {
      client.reset();
      return {};
    }
    entries = std::move(*found);
  }
  return browseOrderResults(entries, params);
}

bool EverythingFileIndexer::isAvailable() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->ensureClientLocked();
}

void EverythingFileIndexer::setInstanceName(const std::u16string &name) {
  std::lock_guard lock(m_state->mutex);
  if (name == m_state->instance)
    return;
  m_state->instance = name;
  m_state->client.reset();
}

void EverythingFileIndexer::setPipeLimits(const everything::Limits &limits) {
  std::lock_guard lock(m_state->mutex);
  m_state->limits = limits;
}

const EverythingClient *EverythingFileIndexer::currentClient() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->client.get();
}

std::vector<IndexerFileResult> EverythingFileIndexer::search(const std::string &query,
                                                             const IndexerQueryParams &params) {
  return m_state->search(query, params);
}

QFuture<std::vector<IndexerFileResult>> EverythingFileIndexer::queryAsync(std::string_view query,
                                                                          const IndexerQueryParams &params) {
  return QtConcurrent::run(
      [state = m_state, query = std::string(query), params] { return state->search(query, params); });
}

// --- Selector ----------------------------------------------------------------------------------

WinFileIndexerSelector::WinFileIndexerSelector(QObject *parent) : AbstractFileIndexer(parent) {}

void WinFileIndexerSelector::setPreferences(const FilePreferences &preferences) {
  const auto value = static_cast<int>(preferences.searchBackend);
  if (value >= 0 && value <= 2)
    m_backend = static_cast<Backend>(value);
  m_everything.setInstanceName(preferences.everythingInstance.trimmed().toStdU16String());
}

AbstractFileIndexer &WinFileIndexerSelector::chosen() const {
  switch (m_backend) {
  case Backend::WindowsSearch:
    return m_windowsSearch;
  case Backend::Everything:
    return m_everything;
  case Backend::Automatic:
    break;
  }
  if (m_everything.isAvailable())
    return m_everything;
  return m_windowsSearch;
}

QFuture<std::vector<IndexerFileResult>> WinFileIndexerSelector::queryAsync(std::string_view query,
                                                                           const IndexerQueryParams &params) {
  return chosen().queryAsync(query, params);
}

bool WinFileIndexerSelector::isAvailable() const { return chosen().isAvailable(); }

std::chrono::milliseconds WinFileIndexerSelector::debounceInterval() const { return chosen().debounceInterval(); }
