// IpcService: the server's implementation of the IPC operations, the ones the method table's rows
// call (ipc_dispatch.h), one service per client connection, so that whatever a client sets up
// lives and dies with that client's connection. Owned by the connection's ipc_gen::Server. (The file is not called ipc_service.h: the client library has
// one of that name under the same "ipc/" include prefix.)
#pragma once

#include "server/ipc/ipc_ai.h"
#include "server/ipc/ipc_context.h"
#include "server/ipc/ipc_dmenu_input.h"
#include "server/ipc/ipc_dispatch.h"
#include "server/ipc/ipc_peer.h"
#include "server/ipc/ipc_work_queue.h"

#include <QPointer>
#include <QPromise>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class AbstractIpcChatStream;
class AbstractIpcMcpServer;
class DMenuViewHost;

class IpcService : public QObject, public ipc_gen::EventEmitter {
public:
  // `peer` is what the system says of the client's program; links from the URL handler are
  // routed with the care DeeplinkRouter takes for them.
  IpcService(ipc::RpcTransport &transport, IpcContext context, IpcPeerKind peer = IpcPeerKind::Other);
  // Goes with the connection: a picker this client still waits for closes.
  ~IpcService() override;

  // The version text ("v" and the dotted version) and the server's process id. Never fails.
  ipc_gen::IpcFuture<ipc_gen::PingResponse> ping();
  // Whether the launcher window is open and the active command's entrypoint. Never fails.
  ipc_gen::IpcFuture<ipc_gen::DescribeResponse> describe();

  // deeplink, launchApp, launchCommand and dmenu act on the launcher: their work waits for its
  // turn in the endpoint's queue (IpcWorkQueue), after the checks that need none. Without a
  // launcher they fail with "The launcher is not available" (Unavailable), as every operation
  // fails with Unavailable for a part the server runs without.
  //
  // Routes the link (DeeplinkRouter). Fails with "Not a valid URL" (InvalidParameters) for a
  // text that makes no URL, the empty one included, or with the router's failure. A theme set superseded while it
  // waits takes the answer of the one that superseded it.
  ipc_gen::IpcFuture<ipc_gen::DeeplinkResponse> deeplink(const ipc_gen::DeeplinkRequest &request);
  // Focuses the application's first window or launches it (launchApplication).
  ipc_gen::IpcFuture<ipc_gen::LaunchAppResponse> launchApp(const ipc_gen::LaunchAppRequest &request);
  // Every root item by id (listRootCommands). Never fails.
  ipc_gen::IpcFuture<ipc_gen::ListCommandsResponse> listCommands();
  // Launches one root item with checked argument values (launchRootCommand).
  ipc_gen::IpcFuture<ipc_gen::LaunchCommandResponse> launchCommand(const ipc_gen::LaunchCommandRequest &request);
  // Shows the picker over the root view and answers with what the user picked, the typed text,
  // or the empty text when the picker goes without a pick (popped, hidden, replaced by a newer
  // picker, before it was shown too, or destroyed unanswered, which closes the window). A width below 500 drops the detail
  // pane and the footer. Fails, showing nothing, for lines or texts beyond the request limits
  // (InvalidParameters).
  // A request whose "moreFollows" is set only hands over a piece of the lines (DMenuInput) and
  // is answered at once; the next one without it takes them all.
  ipc_gen::IpcFuture<ipc_gen::DMenuResponse> dmenu(const ipc_gen::DMenuRequest &request);

  // Registers the connection's browser, with a peer over this connection when its extension
  // speaks protocol version 2 or later (an older one is registered without and logged). A later
  // init replaces this connection's registration.
  ipc_gen::IpcFuture<void> browserInit(const ipc_gen::BrowserInitRequest &request);
  // Replace the registered browser's tabs or permissions. Fail with "Only browser extensions can
  // do this" (NotAllowed) on a connection without a registration; an id withdrawn meanwhile is
  // no failure.
  ipc_gen::IpcFuture<void> browserTabsChanged(const std::vector<ipc_gen::BrowserTabInfo> &tabs);
  ipc_gen::IpcFuture<void> browserPermissionsChanged(const std::vector<std::string> &permissions);

  // Searches the file index. Fails with "Unknown file category: <name>" for a name outside the
  // eight (InvalidParameters), "File search is not available" without an index or the index's
  // own reason (Unavailable), and "File search failed" when the index ends without a list.
  ipc_gen::IpcFuture<std::vector<ipc_gen::FileResult>> fsQuery(const std::string &query,
                                                               const ipc_gen::FsQueryParams &params);
  // The models that can answer a question. Fails only with "AI is not available".
  ipc_gen::IpcFuture<ipc_gen::AiListModelsResponse> aiListModels();
  // Starts one streamed answer and replies with its completion id; the answer follows as
  // "Ipc/aiData" notifications, or one "Ipc/aiFailed", on this connection only; "Ipc/aiNotice"
  // tells of what was refused on the client's behalf meanwhile.
  ipc_gen::IpcFuture<ipc_gen::AiAskResponse> aiAsk(const ipc_gen::AiAskRequest &request);
  // Hands the text to this connection's MCP server, made at the first call; its answers go back
  // as "Ipc/mcpMessage". Fails only with "MCP is not available".
  ipc_gen::IpcFuture<void> mcpSend(const std::string &message);

  // Takes a completion out of the running ones; its stream goes on the next event-loop turn,
  // not inside its own signal. Nothing for an id that is not running.
  void releaseCompletion(const std::string &completionId);
  std::size_t runningCompletions() const { return m_completions.size(); }

  // Called by the connection while more of its output waits than it lets pile up: the running
  // answers are held back (and those started meanwhile from their start) until the client has
  // read enough, so that a slow reader gets the whole of a long answer.
  void holdAnswers(bool held);
  bool answersHeld() const { return m_answersHeld; }

  // Called by the connection's disconnect step: withdraws the browser of this connection's
  // registration and every other entry whose peer sends over this connection. Looks up only the
  // ids this connection registered, so it costs the same however many browsers others have.
  void withdrawBrowsers();

  // The distinct browser ids one connection may register: one link serves one browser, which may
  // re-register as often as it likes.
  static constexpr std::size_t kMaxBrowsersPerConnection = 8;

  // The version text ping answers with.
  static std::string versionText();

  // The connection's JSON-RPC peer, through which the browser peer sends its requests.
  ipc::RpcTransport &rpc() const { return transport(); }

private:
  IpcContext m_context;
  IpcPeerKind m_peer;
  // The last "Ipc/browserInit" of this connection.
  std::optional<ipc_gen::BrowserInitRequest> m_browserRegistration;
  // Every id this connection has registered, the last one included; at most
  // kMaxBrowsersPerConnection.
  std::vector<std::string> m_registeredBrowserIds;
  // A child; made by the first "Ipc/mcpSend".
  AbstractIpcMcpServer *m_mcpServer = nullptr;
  // Counts the completions that got a stream; their ids are "completion-<n>".
  std::int32_t m_completionCounter = 0;
  std::map<std::string, std::shared_ptr<AbstractIpcChatStream>> m_completions;
  bool m_answersHeld = false;
  // The last picker this connection asked for; the navigation stack owns it.
  QPointer<DMenuViewHost> m_picker;

  // Does the GUI work of a request through the endpoint's queue, or at once without one.
  template <class T>
  ipc_gen::IpcFuture<T> paced(std::function<ipc_gen::IpcFuture<T>()> work, IpcWorkKind<T> kind = {},
                              QObject *guard = nullptr);
  // The pieces of a picker's lines that came before its last request.
  DMenuInput m_pickerInput;

  // The picker's view, once the request has been checked.
  ipc_gen::IpcFuture<ipc_gen::DMenuResponse> showPicker(ipc_gen::DMenuRequest request);

  void continueAsk(const ipc_gen::AiAskRequest &request, const IpcModelRef &model,
                   const std::vector<ipc::Result<IpcAttachment>> &attachments,
                   QPromise<ipc_gen::Outcome<ipc_gen::AiAskResponse>> &promise);
};
