#include "server/ipc/ipc_server_service.h"

#include "common/request_limits.h"
#include "server/browser/browser_extension_service.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/ipc/command_launch.h"
#include "server/ipc/deeplink_router.h"
#include "server/ipc/ipc_browser_peer.h"
#include "server/ipc/ipc_work_queue.h"
#include "server/themes/theme_service.h"
#include "server/launcher/dmenu/dmenu_view_host.h"
#include "server/views/navigation_controller.h"

#include "build_info.h"

#include "server/ipc/ipc_mcp.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QSize>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <format>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcIpcService, "orvanta.ipc")

namespace {

constexpr std::string_view kOnlyBrowserExtensions = "Only browser extensions can do this";
// Only where a context was built without the registry; the server always sets it.
constexpr std::string_view kNoBrowserIntegration = "Browser integration is not available";

// The texts of services the program does not have (yet).
constexpr std::string_view kNoFileSearch = "File search is not available";
constexpr std::string_view kNoAi = "AI is not available";
constexpr std::string_view kNoMcp = "MCP is not available";
constexpr std::string_view kFileSearchFailed = "File search failed";
constexpr std::string_view kNoLauncher = "The launcher is not available";

// The most text one "Ipc/aiData" carries: escaped, every byte may become six ("\u0001"), and the
// frame still has room for the envelope.
constexpr std::size_t kAiDataPieceBytes = 2u * 1024u * 1024u;

// The length of the first piece of `text` of at most `limit` bytes that ends between characters
// (never zero for a non-empty text: a lone broken byte goes alone).
std::size_t utf8PieceSize(std::string_view text, std::size_t limit) {
  if (text.size() <= limit)
    return text.size();
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return end > 0 ? end : limit;
}

// The most one failure or notice of a completion says. Its end must reach the client: a
// message too large for a frame would not be sent, and the client would wait for ever.
constexpr std::size_t kAiMessageBytes = 64u * 1024u;

std::string shortened(std::string text) {
  if (text.size() <= kAiMessageBytes)
    return text;
  text.resize(utf8PieceSize(text, kAiMessageBytes));
  return text + "\u2026";
}

using enum ipc_gen::IpcErrorCode;
template <class T> using Outcome = ipc_gen::Outcome<T>;

ipc_gen::IpcFuture<void> done() { return QtFuture::makeReadyValueFuture(Outcome<void>()); }

template <class T = void> ipc_gen::IpcFuture<T> failed(ipc_gen::IpcErrorCode kind, std::string_view error) {
  return QtFuture::makeReadyValueFuture(Outcome<T>(ipc_gen::fail(kind, std::string(error))));
}

template <class T> ipc_gen::IpcFuture<T> answered(T value) {
  return QtFuture::makeReadyValueFuture(Outcome<T>(std::move(value)));
}

using FileResults = std::vector<ipc_gen::FileResult>;

ipc_gen::FileResult toFileResult(const IpcFileHit &hit) {
  const auto &names = ipc_gen::kFileCategoryNames;
  const std::u8string path = hit.path.u8string();
  ipc_gen::FileResult result;
  result.path.assign(path.begin(), path.end());
  result.score = hit.score;
  result.category = hit.category >= 0 && std::size_t(hit.category) < names.size() ? names[std::size_t(hit.category)]
                                                                                 : names[0];
  result.mimeType = hit.mimeType;
  return result;
}

} // namespace

IpcService::IpcService(ipc::RpcTransport &transport, IpcContext context, IpcPeerKind peer)
    : EventEmitter(transport), m_context(std::move(context)), m_peer(peer) {}

IpcService::~IpcService() {
  if (m_picker)
    m_picker->abandon();
}

std::string IpcService::versionText() { return std::string("v") + build_info::version; }

ipc_gen::IpcFuture<ipc_gen::PingResponse> IpcService::ping() {
  ipc_gen::PingResponse response;
  response.version = versionText();
  response.pid = static_cast<std::int32_t>(QCoreApplication::applicationPid());
  return answered(std::move(response));
}

ipc_gen::IpcFuture<ipc_gen::DescribeResponse> IpcService::describe() {
  // Without a launcher window there is nothing open and no active command.
  const IpcLauncherState state = m_context.launcherState ? m_context.launcherState() : IpcLauncherState{};
  ipc_gen::DescribeResponse response;
  response.open = state.open;
  response.entrypoint = state.entrypoint;
  response.navigationTitle = state.navigationTitle;
  response.searchPlaceholder = state.searchPlaceholder;
  response.searchText = state.searchText;
  return answered(std::move(response));
}

template <class T>
ipc_gen::IpcFuture<T> IpcService::paced(std::function<ipc_gen::IpcFuture<T>()> work, IpcWorkKind<T> kind,
                                        QObject *guard) {
  if (!m_context.work)
    return work();
  return m_context.work->run<T>(std::move(work), std::move(kind), guard);
}

ipc_gen::IpcFuture<ipc_gen::DeeplinkResponse> IpcService::deeplink(const ipc_gen::DeeplinkRequest &request) {
  const QUrl url(QString::fromStdString(request.url), QUrl::TolerantMode);
  if (!url.isValid())
    return failed<ipc_gen::DeeplinkResponse>(InvalidParameters, "Not a valid URL");
  if (!m_context.application || !m_context.application->navigation)
    return failed<ipc_gen::DeeplinkResponse>(Unavailable, kNoLauncher);
  const auto source =
      m_peer == IpcPeerKind::UrlHandler ? DeeplinkRouter::Source::UrlHandler : DeeplinkRouter::Source::Local;
  // A theme set that waits for its turn gives way to a later one alike: only the last is stored
  // and applied, and the earlier ones take its answer. Only a theme known now: an unknown one
  // fails on its own.
  IpcWorkKind<ipc_gen::DeeplinkResponse> kind;
  const ThemeService *themes =
      m_context.application->services ? m_context.application->services->themeService() : nullptr;
  if (const std::optional<QString> theme = DeeplinkRouter::themeChoice(url);
      theme && themes && themes->findTheme(*theme))
    kind.name = "theme-set?" + url.query(QUrl::FullyEncoded).toStdString();
  ApplicationContext *application = m_context.application;
  return paced<ipc_gen::DeeplinkResponse>(
      [application, source, url] {
        return DeeplinkRouter(*application, source).routeAndAnswer(url).then([](const Outcome<void> &routed) {
          if (!routed)
            return Outcome<ipc_gen::DeeplinkResponse>(std::unexpected(routed.error()));
          return Outcome<ipc_gen::DeeplinkResponse>(ipc_gen::DeeplinkResponse{});
        });
      },
      std::move(kind));
}

ipc_gen::IpcFuture<ipc_gen::LaunchAppResponse> IpcService::launchApp(const ipc_gen::LaunchAppRequest &request) {
  if (!m_context.application)
    return failed<ipc_gen::LaunchAppResponse>(Unavailable, kNoLauncher);
  ApplicationContext *application = m_context.application;
  return paced<ipc_gen::LaunchAppResponse>(
      [application, request] { return QtFuture::makeReadyValueFuture(launchApplication(*application, request)); });
}

ipc_gen::IpcFuture<ipc_gen::ListCommandsResponse> IpcService::listCommands() {
  ipc_gen::ListCommandsResponse response;
  if (m_context.application)
    response = listRootCommands(*m_context.application);
  return answered(std::move(response));
}

ipc_gen::IpcFuture<ipc_gen::LaunchCommandResponse>
IpcService::launchCommand(const ipc_gen::LaunchCommandRequest &request) {
  if (!m_context.application)
    return failed<ipc_gen::LaunchCommandResponse>(Unavailable, kNoLauncher);
  ApplicationContext *application = m_context.application;
  return paced<ipc_gen::LaunchCommandResponse>([application, request] {
    const Outcome<void> launched = launchRootCommand(*application, request);
    if (!launched)
      return failed<ipc_gen::LaunchCommandResponse>(launched.error().code, launched.error().message);
    return answered(ipc_gen::LaunchCommandResponse{});
  });
}

namespace {

// Holds the picker's promise for as long as the picker lives: the first answer finishes it; a
// picker destroyed unanswered (its view replaced, or the server shutting down with it open)
// answers with the empty text and closes the window, so the waiting client is never left hanging.
struct DMenuAnswer {
  QPromise<Outcome<ipc_gen::DMenuResponse>> promise;
  QPointer<NavigationController> navigation;

  void answer(const QString &text) {
    if (promise.future().isFinished() || promise.isCanceled())
      return;
    promise.addResult(ipc_gen::DMenuResponse{.output = text.toStdString()});
    promise.finish();
  }
  ~DMenuAnswer() {
    if (promise.future().isFinished())
      return;
    answer(QString());
    if (navigation)
      QMetaObject::invokeMethod(navigation.data(), [nav = navigation] {
        if (nav)
          nav->closeWindow();
      }, Qt::QueuedConnection);
  }
};

// Why a picker is not shown: lines, or a text laid out in one line, beyond the request limits.
std::optional<std::string> dmenuRequestError(const ipc_gen::DMenuRequest &request) {
  if (std::optional<std::string> refused = ipc::dmenuContentError(request.rawContent))
    return refused;
  const std::pair<std::string_view, const std::optional<std::string> &> texts[] = {
      {"the query", request.query},
      {"the placeholder", request.placeholder},
      {"the section title", request.sectionTitle},
      {"the navigation title", request.navigationTitle},
  };
  for (const auto &[what, text] : texts)
    if (text)
      if (std::optional<std::string> refused = ipc::searchTextError(what, text->size()))
        return refused;
  return std::nullopt;
}

} // namespace

ipc_gen::IpcFuture<ipc_gen::DMenuResponse> IpcService::dmenu(const ipc_gen::DMenuRequest &request) {
  if (!m_context.application || !m_context.application->navigation)
    return failed<ipc_gen::DMenuResponse>(Unavailable, kNoLauncher);
  // Lines or texts beyond the limits are the request's fault.
  if (request.moreFollows) {
    if (std::optional<std::string> refused = m_pickerInput.take(request.rawContent))
      return failed<ipc_gen::DMenuResponse>(InvalidParameters, *refused);
    return answered(ipc_gen::DMenuResponse{});
  }
  // The request is held, not copied, until its turn: its lines may be hundreds of megabytes.
  auto whole = std::make_shared<ipc_gen::DMenuRequest>(request);
  if (std::optional<std::string> refused = m_pickerInput.finish(whole->rawContent))
    return failed<ipc_gen::DMenuResponse>(InvalidParameters, *refused);
  if (std::optional<std::string> refused = dmenuRequestError(*whole))
    return failed<ipc_gen::DMenuResponse>(InvalidParameters, *refused);
  // A picker that waits for its turn while a later one is asked for would be replaced by it as
  // soon as it showed: it picks nothing, without being shown.
  IpcWorkKind<ipc_gen::DMenuResponse> kind{"dmenu", Outcome<ipc_gen::DMenuResponse>(ipc_gen::DMenuResponse{})};
  return paced<ipc_gen::DMenuResponse>([this, whole] { return showPicker(std::move(*whole)); }, std::move(kind),
                                       this);
}

ipc_gen::IpcFuture<ipc_gen::DMenuResponse> IpcService::showPicker(ipc_gen::DMenuRequest req) {
  NavigationController *nav = m_context.application->navigation;
  if (req.width && *req.width < 500) {
    qCInfo(lcIpcService) << "dmenu: disabling quicklook and footer because width is too low";
    req.noFooter = true;
    req.noQuickLook = true;
  }
  const std::optional<std::int32_t> width = req.width;
  const std::optional<std::int32_t> height = req.height;
  // dmenu's -l counts the lines; the one section's header, when shown, comes on top.
  const int rows = !height && req.lines ? std::max(*req.lines, 0) : 0;
  const int headers = req.noSection || (req.sectionTitle && req.sectionTitle->empty()) ? 0 : 1;

  auto *host = new DMenuViewHost(std::move(req));
  auto state = std::make_shared<DMenuAnswer>();
  state->navigation = nav;
  state->promise.start();
  QFuture<Outcome<ipc_gen::DMenuResponse>> future = state->promise.future();
  // The connection, and with it the promise, goes with the host.
  connect(host, &DMenuViewHost::selected, host, [state](const QString &text) { state->answer(text); });

  m_picker = host;
  nav->popToRoot(false);
  nav->pushView(host);
  nav->setDirectLaunch(true);

  if (width || height) {
    config::WindowSize configured;
    if (ServiceRegistry *services = m_context.application->services; services && services->config())
      configured = services->config()->value().launcher_window.size;
    // No height while rows ask for theirs.
    nav->requestWindowSize(QSize(width.value_or(configured.width), height.value_or(rows > 0 ? 0 : configured.height)));
  }
  if (rows > 0)
    nav->requestWindowRows(rows, headers);
  nav->showWindow();
  qCInfo(lcIpcService) << "dmenu: picker shown";
  return future;
}

ipc_gen::IpcFuture<void> IpcService::browserInit(const ipc_gen::BrowserInitRequest &request) {
  BrowserExtensionService *registry = m_context.browserExtension;
  if (!registry)
    return failed(Unavailable, kNoBrowserIntegration);

  const bool known = std::ranges::find(m_registeredBrowserIds, request.id) != m_registeredBrowserIds.end();
  if (!known && m_registeredBrowserIds.size() >= kMaxBrowsersPerConnection)
    return failed(Failed, std::format("A browser link may register at most {} browsers", kMaxBrowsersPerConnection));

  BrowserExtensionService::Browser browser;
  browser.id = request.id;
  browser.name = request.name;
  browser.engine = request.engine;
  browser.version = request.version;
  browser.permissions = request.permissions;
  browser.optionalPermissions = request.optionalPermissions;
  if (request.protocolVersion && *request.protocolVersion >= 2)
    browser.peer = std::make_shared<IpcBrowserPeer>(*this);
  else
    qCWarning(lcIpcService, "Browser extension in %s is too old, it needs to be updated", request.name.c_str());

  // Kept before the registry signals: a receiver may already send over this connection.
  m_browserRegistration = request;
  if (!known)
    m_registeredBrowserIds.push_back(request.id);
  registry->registerBrowser(std::move(browser));
  return done();
}

ipc_gen::IpcFuture<void> IpcService::browserTabsChanged(const std::vector<ipc_gen::BrowserTabInfo> &tabs) {
  if (!m_browserRegistration)
    return failed(NotAllowed, kOnlyBrowserExtensions);
  if (m_context.browserExtension)
    m_context.browserExtension->setTabs(m_browserRegistration->id, tabs);
  return done();
}

ipc_gen::IpcFuture<void> IpcService::browserPermissionsChanged(const std::vector<std::string> &permissions) {
  if (!m_browserRegistration)
    return failed(NotAllowed, kOnlyBrowserExtensions);
  if (m_context.browserExtension)
    m_context.browserExtension->setPermissions(m_browserRegistration->id, permissions);
  return done();
}

ipc_gen::IpcFuture<FileResults> IpcService::fsQuery(const std::string &query, const ipc_gen::FsQueryParams &params) {
  IpcFileQuery fileQuery{query, params.limit, std::nullopt};
  if (params.category) {
    const auto &names = ipc_gen::kFileCategoryNames;
    const auto found = std::find(names.begin(), names.end(), *params.category);
    if (found == names.end())
      return failed<FileResults>(InvalidParameters, "Unknown file category: " + *params.category);
    fileQuery.category = std::int32_t(found - names.begin());
  }
  if (!m_context.fileSearch)
    return failed<FileResults>(Unavailable, kNoFileSearch);
  // No index to ask: the reason goes back, where an empty list would read as no match.
  auto search = m_context.fileSearch(fileQuery);
  if (!search) {
    qCWarning(lcIpcService).noquote() << "IpcService: fsQuery refused:" << QString::fromStdString(search.error().message);
    return failed<FileResults>(search.error().code, search.error().message);
  }
  // Converted in whatever thread finishes the search; the reply itself is written on ours. A
  // search that ends without a list (cancelled, or by an exception) still gets an answer.
  return search
      ->then(QtFuture::Launch::Sync,
             [](const QFuture<std::vector<IpcFileHit>> &hits) -> Outcome<FileResults> {
               if (hits.isCanceled() || hits.resultCount() == 0)
                 return ipc_gen::fail(Failed, std::string(kFileSearchFailed));
               FileResults results;
               for (const IpcFileHit &hit : hits.result())
                 results.push_back(toFileResult(hit));
               return results;
             })
      .onCanceled([] { return Outcome<FileResults>(ipc_gen::fail(Failed, std::string(kFileSearchFailed))); });
}

ipc_gen::IpcFuture<ipc_gen::AiListModelsResponse> IpcService::aiListModels() {
  if (!m_context.ai)
    return failed<ipc_gen::AiListModelsResponse>(Unavailable, kNoAi);
  ipc_gen::AiListModelsResponse response;
  for (const IpcAiModel &model : m_context.ai->listModels(AI::kCompletion))
    response.models.push_back({model.ref.toString(), model.name, AI::capabilityNames(model.capabilities)});
  for (IpcProviderProblem &problem : m_context.ai->unavailableProviders(AI::kCompletion)) {
    if (!response.unavailable)
      response.unavailable.emplace();
    response.unavailable->push_back({.provider = std::move(problem.provider),
                                     .name = std::move(problem.name),
                                     .reason = std::move(problem.reason),
                                     .starting = problem.starting ? std::optional<bool>(true) : std::nullopt});
  }
  return answered(std::move(response));
}

ipc_gen::IpcFuture<ipc_gen::AiAskResponse> IpcService::aiAsk(const ipc_gen::AiAskRequest &request) {
  using Attachments = std::vector<ipc::Result<IpcAttachment>>;
  const std::shared_ptr<AbstractIpcAi> ai = m_context.ai;
  if (!ai)
    return failed<ipc_gen::AiAskResponse>(Unavailable, kNoAi);
  Outcome<IpcModelRef> model = resolveAskModel(*ai, request.model);
  if (!model)
    return failed<ipc_gen::AiAskResponse>(model.error().code, model.error().message);

  auto promise = std::make_shared<QPromise<Outcome<ipc_gen::AiAskResponse>>>();
  promise->start();
  // Every path is loaded, also after one has failed; only the first failure is reported.
  QFuture<Attachments> loading = QtConcurrent::run(QThreadPool::globalInstance(), [ai, paths = request.attachments] {
    Attachments loaded;
    for (const std::string &path : paths)
      loaded.push_back(ai->loadAttachment(path));
    return loaded;
  });
  // A child: a connection that goes first takes it along, the continuation never runs, and the
  // promise, unfulfilled, is cancelled with the connection.
  auto *watcher = new QFutureWatcher<Attachments>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, ref = *model, promise] {
    watcher->deleteLater();
    const QFuture<Attachments> loaded = watcher->future();
    if (loaded.isCanceled() || loaded.resultCount() == 0) {
      promise->addResult(ipc_gen::fail(Failed, "The attachments could not be loaded"));
      promise->finish();
      return;
    }
    continueAsk(request, ref, loaded.result(), *promise);
  });
  watcher->setFuture(loading);
  return promise->future();
}

void IpcService::continueAsk(const ipc_gen::AiAskRequest &request, const IpcModelRef &model,
                             const std::vector<ipc::Result<IpcAttachment>> &attachments,
                             QPromise<Outcome<ipc_gen::AiAskResponse>> &promise) {
  const auto fail = [&promise](std::string error, ipc_gen::IpcErrorCode kind = Failed) {
    promise.addResult(ipc_gen::fail(kind, std::move(error)));
    promise.finish();
  };
  AbstractIpcAi *ai = m_context.ai.get();
  const std::string modelId = model.toString();
  ipc::Result<IpcChatPayload> payload = buildAskPayload(request, attachments);
  if (!payload)
    return fail(payload.error());
  const bool hasImage = std::ranges::any_of(payload->messages, [](const IpcChatMessage &message) {
    return std::ranges::any_of(message.parts, &IpcChatPart::isImage);
  });
  if (hasImage && !ai->isModelAvailable(model, AI::kVision))
    return fail(std::format("Model {} does not support images", ipc::quotedPrefix(modelId)), InvalidParameters);
  std::shared_ptr<AbstractIpcChatStream> stream = ai->createChatCompletion(model, *payload);
  if (!stream) {
    if (const std::optional<std::string> problem = ai->providerProblem(model.provider))
      return fail(std::format("Model {} is not available: {}", ipc::quotedPrefix(modelId), *problem), Unavailable);
    return fail(std::format("Model {} is not available", ipc::quotedPrefix(modelId)), Unavailable);
  }

  const std::string id = "completion-" + std::to_string(m_completionCounter++);
  // A failed answer reports its end after the error: a completion ends once, at its first end.
  connect(stream.get(), &AbstractIpcChatStream::dataAdded, this, [this, id](const std::string &text) {
    // Text of any length leaves in pieces that fit a frame once escaped, each cut between
    // characters: one long event of the model's is not dropped for its size.
    std::string_view rest = text;
    while (!rest.empty() && m_completions.contains(id)) {
      const std::size_t size = utf8PieceSize(rest, kAiDataPieceBytes);
      aiData({.completionId = id, .data = std::string(rest.substr(0, size)), .done = false});
      rest.remove_prefix(size);
    }
  });
  connect(stream.get(), &AbstractIpcChatStream::finished, this, [this, id] {
    if (!m_completions.contains(id))
      return;
    aiData({.completionId = id, .data = {}, .done = true});
    releaseCompletion(id);
  });
  connect(stream.get(), &AbstractIpcChatStream::errorOccurred, this, [this, id](const std::string &reason) {
    if (!m_completions.contains(id))
      return;
    aiFailed({.completionId = id, .error = shortened(reason)});
    releaseCompletion(id);
  });
  connect(stream.get(), &AbstractIpcChatStream::noticed, this, [this, id](const std::string &message) {
    if (m_completions.contains(id))
      aiNotice({.completionId = id, .message = shortened(message)});
  });
  m_completions.emplace(id, std::move(stream));
  promise.addResult(ipc_gen::AiAskResponse{.completionId = id, .model = modelId});
  promise.finish();

  // The reply naming the id is written when its watcher hears of the promise, on an event-loop
  // turn already queued; starting on the turn after it keeps a refused start's "Ipc/aiFailed"
  // behind that reply, so the client knows the id before it hears of the failure.
  QTimer::singleShot(0, this, [this, id, modelId] {
    const auto running = m_completions.find(id);
    if (running == m_completions.end())
      return;
    // Hold it: a stream that fails inside start() may be released under us.
    const std::shared_ptr<AbstractIpcChatStream> stream = running->second;
    if (!stream->start()) {
      if (m_completions.contains(id)) {
        aiFailed({.completionId = id, .error = "Could not start a completion with " + modelId});
        releaseCompletion(id);
      }
    } else if (m_answersHeld) {
      stream->pause();
    }
  });
}

void IpcService::holdAnswers(bool held) {
  if (std::exchange(m_answersHeld, held) == held)
    return;
  // Neither emits at once: a resumed stream goes on from a later turn.
  for (const auto &[id, stream] : m_completions)
    held ? stream->pause() : stream->resume();
}

void IpcService::releaseCompletion(const std::string &completionId) {
  const auto found = m_completions.find(completionId);
  if (found == m_completions.end())
    return;
  std::shared_ptr<AbstractIpcChatStream> stream = std::move(found->second);
  m_completions.erase(found);
  // Not inside its own signal: the stream goes on the next turn.
  QTimer::singleShot(0, this, [stream = std::move(stream)] {});
}

ipc_gen::IpcFuture<void> IpcService::mcpSend(const std::string &message) {
  if (!m_context.createMcpServer)
    return failed(Unavailable, kNoMcp);
  if (!m_mcpServer) {
    m_mcpServer = m_context.createMcpServer(this);
    connect(m_mcpServer, &AbstractIpcMcpServer::messageReady, this,
            [this](const std::string &answer) { mcpMessage({.message = answer}); });
  }
  // An answer emitted while the message is handled leaves before this call's null reply.
  m_mcpServer->handleMessage(message);
  return done();
}

void IpcService::withdrawBrowsers() {
  BrowserExtensionService *registry = m_context.browserExtension;
  const std::vector<std::string> ids = std::exchange(m_registeredBrowserIds, {});
  if (!registry || !m_browserRegistration)
    return;
  // The registration's id goes even when another connection re-registered it since: entries are
  // keyed by id, and the first connection with that id to close removes it.
  const std::string registered = std::exchange(m_browserRegistration, std::nullopt)->id;
  registry->unregisterBrowser(registered);
  // An earlier init of this connection with another id left an entry of its own; its peer would
  // send over a connection that is about to be deleted. Another connection's entry of that id
  // stays.
  for (const std::string &id : ids) {
    if (id == registered)
      continue;
    const BrowserExtensionService::Browser *entry = registry->browser(id);
    const auto *peer = entry ? dynamic_cast<const IpcBrowserPeer *>(entry->peer.get()) : nullptr;
    if (peer && peer->service() == this)
      registry->unregisterBrowser(id);
  }
}
