// Registration of the method index on the channel, and the reply path's additions to the peer:
// absent services, the traffic observer and results the shared codec does not write.
#include "server/extensions/api/server.h"

#include <QFuture>

#include <format>
#include <type_traits>
#include <utility>

namespace tsapi {

namespace {

// The params of a method whose operation does not exist yet: any text, never looked at, since
// the answer does not depend on it.
struct UnreadParams {};
glz::error_ctx read(UnreadParams &, std::string_view) { return {}; }

// What a result is written as: a text as one JSON string (the shared codec has no writer for
// a bare std::string), everything else as itself.
template <class T> struct WireOf {
  using type = T;
};
template <> struct WireOf<std::string> {
  using type = TextResult;
};
template <class T> using Wire = typename WireOf<T>::type;

// The value type of an operation's future.
template <class F> struct ValueOf;
template <class T> struct ValueOf<Future<T>> {
  using type = T;
};

std::string unavailable(std::string_view method) {
  return std::format("{} is not available", namespaceName(*namespaceOf(method)));
}

} // namespace

Server::Server(RpcTransport *channel, const Services &services, QObject *parent)
    : QObject(parent), m_channel(channel),
      m_services{services.application, services.ui,        services.windowManagement, services.clipboard,
                 services.storage,     services.fileSearch, services.command,          services.oauth,
                 services.wallpaper,   services.browserExtension, services.eventCore,  services.ai} {
  for (const QPointer<EventEmitter> &service : m_services)
    if (service)
      service->setParent(this);
  m_channel->setServingLimit(
      kMaxRequestsInFlight,
      std::format("Too many requests in flight: at most {} may wait for their answers", kMaxRequestsInFlight));
  for (const MethodInfo &method : kMethods)
    registerMethod(method);
}

Server::~Server() {
  // The services die with us, and with them whatever the registered operations reach.
  m_channel->close();
}

void Server::handleMessage(std::string_view message) { (void)m_channel->handleMessage(message); }

void Server::registerMethod(const MethodInfo &method) {
  if (bindOperation(method))
    return;
  m_channel->serve<void, UnreadParams>(method.name, [this, name = method.name](UnreadParams) {
    if (m_logger) {
      m_logger->logRequest(name);
      m_logger->logResponse(name, false, 0);
    }
    return failed<void>(unavailable(name));
  });
}

template <class T> auto Server::finish(std::string_view method, Clock::time_point start, Future<T> future) {
  using W = Wire<T>;
  if constexpr (std::is_same_v<W, T>) {
    if (!m_logger)
      return future;
  }
  // On this thread, before the reply: at once when the future has finished, else queued here
  // from the thread that finishes it. A cancelled future skips this and stays cancelled.
  return future.then(this, [this, method, start](Result<T> outcome) -> Result<W> {
    if (m_logger) {
      const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
      m_logger->logResponse(method, outcome.has_value(), elapsed.count());
    }
    if constexpr (std::is_same_v<W, T>)
      return outcome;
    else if (!outcome)
      return std::unexpected(std::move(outcome.error()));
    else
      return W{std::move(*outcome)};
  });
}

template <class Service, class Params, class Call> bool Server::serve(const MethodInfo &method, Call call) {
  using T = typename ValueOf<std::invoke_result_t<Call, Service &, Params &&>>::type;
  const std::size_t slot = std::size_t(*namespaceOf(method.name));
  m_channel->serve<Wire<T>, Params>(method.name, [this, call, slot, name = method.name](Params params) {
    const Clock::time_point start = Clock::now();
    if (m_logger)
      m_logger->logRequest(name);
    auto *service = static_cast<Service *>(m_services[slot].data());
    if (!service)
      return finish<T>(name, start, failed<T>(unavailable(name)));
    return finish<T>(name, start, call(*service, std::move(params)));
  });
  return true;
}

bool Server::bindOperation(const MethodInfo &method) {
  const std::string_view name = method.name;
  if (name == "UI/render")
    return serve<AbstractUI, UI_render_Params>(
        method, [](AbstractUI &ui, UI_render_Params &&p) { return ui.render(std::move(p.json)); });
  if (name == "UI/showToast")
    return serve<AbstractUI, UI_showToast_Params>(method, [](AbstractUI &ui, UI_showToast_Params &&p) {
      return ui.showToast(std::move(p.id), std::move(p.title), std::move(p.message), p.style);
    });
  if (name == "UI/updateToast")
    return serve<AbstractUI, UI_updateToast_Params>(method, [](AbstractUI &ui, UI_updateToast_Params &&p) {
      return ui.updateToast(std::move(p.id), std::move(p.title));
    });
  if (name == "UI/hideToast")
    return serve<AbstractUI, UI_hideToast_Params>(
        method, [](AbstractUI &ui, UI_hideToast_Params &&p) { return ui.hideToast(std::move(p.id)); });
  if (name == "UI/showHud")
    return serve<AbstractUI, UI_showHud_Params>(method, [](AbstractUI &ui, UI_showHud_Params &&p) {
      return ui.showHud(std::move(p.text), p.clear_root, p.popToRoot);
    });
  if (name == "UI/closeMainWindow")
    return serve<AbstractUI, UI_closeMainWindow_Params>(method, [](AbstractUI &ui, UI_closeMainWindow_Params &&p) {
      return ui.closeMainWindow(p.clearRoot, p.popToRoot);
    });
  if (name == "UI/popToRoot")
    return serve<AbstractUI, UI_popToRoot_Params>(
        method, [](AbstractUI &ui, UI_popToRoot_Params &&p) { return ui.popToRoot(p.clearSearchBar); });
  if (name == "UI/confirmAlert")
    return serve<AbstractUI, UI_confirmAlert_Params>(
        method, [](AbstractUI &ui, UI_confirmAlert_Params &&p) { return ui.confirmAlert(std::move(p.payload)); });
  if (name == "UI/pushView")
    return serve<AbstractUI, NoParams>(method, [](AbstractUI &ui, NoParams &&) { return ui.pushView(); });
  if (name == "UI/popView")
    return serve<AbstractUI, NoParams>(method, [](AbstractUI &ui, NoParams &&) { return ui.popView(); });
  if (name == "UI/setSearchText")
    return serve<AbstractUI, UI_setSearchText_Params>(
        method, [](AbstractUI &ui, UI_setSearchText_Params &&p) { return ui.setSearchText(std::move(p.text)); });
  if (name == "UI/getSelectedText")
    return serve<AbstractUI, NoParams>(method, [](AbstractUI &ui, NoParams &&) { return ui.getSelectedText(); });
  if (name == "UI/sendDesktopNotification")
    return serve<AbstractUI, UI_sendDesktopNotification_Params>(
        method, [](AbstractUI &ui, UI_sendDesktopNotification_Params &&p) {
          return ui.sendDesktopNotification(std::move(p.data));
        });
  return bindApplication(method) || bindWindowManagement(method) || bindCommand(method) || bindClipboard(method) ||
         bindStorage(method) || bindOAuth(method) || bindBrowserExtension(method) || bindAI(method) ||
         bindFilesAndWallpaper(method);
}

bool Server::bindApplication(const MethodInfo &method) {
  using A = AbstractApplication;
  const std::string_view name = method.name;
  if (name == "Application/list")
    return serve<A, Application_list_Params>(
        method, [](A &apps, Application_list_Params &&p) { return apps.list(std::move(p.target)); });
  if (name == "Application/open")
    return serve<A, Application_open_Params>(method, [](A &apps, Application_open_Params &&p) {
      return apps.open(std::move(p.target), std::move(p.appId));
    });
  if (name == "Application/getDefault")
    return serve<A, Application_getDefault_Params>(
        method, [](A &apps, Application_getDefault_Params &&p) { return apps.getDefault(std::move(p.target)); });
  if (name == "Application/showInFileBrowser")
    return serve<A, Application_showInFileBrowser_Params>(method, [](A &apps, Application_showInFileBrowser_Params &&p) {
      return apps.showInFileBrowser(std::move(p.target), p.select);
    });
  if (name == "Application/runInTerminal")
    return serve<A, Application_runInTerminal_Params>(
        method, [](A &apps, Application_runInTerminal_Params &&p) { return apps.runInTerminal(std::move(p.opts)); });
  if (name == "Application/trash")
    return serve<A, Application_trash_Params>(
        method, [](A &apps, Application_trash_Params &&p) { return apps.trash(std::move(p.paths)); });
  return false;
}

bool Server::bindWindowManagement(const MethodInfo &method) {
  using W = AbstractWindowManagement;
  const std::string_view name = method.name;
  if (name == "WindowManagement/focusWindow")
    return serve<W, WindowManagement_focusWindow_Params>(method, [](W &windows, WindowManagement_focusWindow_Params &&p) {
      return windows.focusWindow(std::move(p.winId));
    });
  if (name == "WindowManagement/getActiveWindow")
    return serve<W, IgnoredParams>(method, [](W &windows, IgnoredParams &&) { return windows.getActiveWindow(); });
  if (name == "WindowManagement/getActiveWorkspace")
    return serve<W, IgnoredParams>(method, [](W &windows, IgnoredParams &&) { return windows.getActiveWorkspace(); });
  if (name == "WindowManagement/getWindows")
    return serve<W, WindowManagement_getWindows_Params>(method, [](W &windows, WindowManagement_getWindows_Params &&p) {
      return windows.getWindows(std::move(p.workspaceId));
    });
  if (name == "WindowManagement/getScreens")
    return serve<W, IgnoredParams>(method, [](W &windows, IgnoredParams &&) { return windows.getScreens(); });
  if (name == "WindowManagement/getWorkspaces")
    return serve<W, IgnoredParams>(method, [](W &windows, IgnoredParams &&) { return windows.getWorkspaces(); });
  if (name == "WindowManagement/setWindowBounds")
    return serve<W, WindowManagement_setWindowBounds_Params>(
        method, [](W &windows, WindowManagement_setWindowBounds_Params &&p) -> Future<void> {
          // Part of a rectangle is no rectangle: the window is not moved on a guess.
          const std::optional<BoundsParams> &b = p.bounds;
          if (!b || !b->x || !b->y || !b->width || !b->height)
            return failed<void>("missing_key: bounds needs x, y, width and height");
          return windows.setWindowBounds(std::move(p.winId), Bounds{*b->x, *b->y, *b->width, *b->height});
        });
  return false;
}

bool Server::bindCommand(const MethodInfo &method) {
  using C = AbstractCommand;
  const std::string_view name = method.name;
  if (name == "Command/launchCommand")
    return serve<C, Command_launchCommand_Params>(method, [](C &commands, Command_launchCommand_Params &&p) {
      // How a command is launched is not guessed.
      if (!p.options.type)
        return failed<void>("missing_key: options.type");
      return commands.launchCommand(std::move(p.options));
    });
  if (name == "Command/updateCommandMetadata")
    return serve<C, Command_updateCommandMetadata_Params>(method, [](C &commands, Command_updateCommandMetadata_Params &&p) {
      return commands.updateCommandMetadata(std::move(p.payload));
    });
  if (name == "Command/openExtensionPreferences")
    return serve<C, NoParams>(method, [](C &commands, NoParams &&) { return commands.openExtensionPreferences(); });
  if (name == "Command/openCommandPreferences")
    return serve<C, NoParams>(method, [](C &commands, NoParams &&) { return commands.openCommandPreferences(); });
  return false;
}

bool Server::bindClipboard(const MethodInfo &method) {
  using C = AbstractClipboard;
  const std::string_view name = method.name;
  if (name == "Clipboard/copy")
    return serve<C, Clipboard_copy_Params>(method, [](C &clipboard, Clipboard_copy_Params &&p) {
      return clipboard.copy(std::move(p.content), p.options.concealed);
    });
  if (name == "Clipboard/paste")
    return serve<C, Clipboard_paste_Params>(
        method, [](C &clipboard, Clipboard_paste_Params &&p) { return clipboard.paste(std::move(p.content)); });
  if (name == "Clipboard/clear")
    return serve<C, IgnoredParams>(method, [](C &clipboard, IgnoredParams &&) { return clipboard.clear(); });
  if (name == "Clipboard/readContent")
    return serve<C, IgnoredParams>(method, [](C &clipboard, IgnoredParams &&) { return clipboard.readContent(); });
  return false;
}

bool Server::bindStorage(const MethodInfo &method) {
  using S = AbstractStorage;
  const std::string_view name = method.name;
  if (name == "Storage/get")
    return serve<S, Storage_key_Params>(method, [](S &storage, Storage_key_Params &&p) { return storage.get(std::move(p.key)); });
  if (name == "Storage/set")
    return serve<S, Storage_set_Params>(
        method, [](S &storage, Storage_set_Params &&p) { return storage.set(std::move(p.key), std::move(p.value)); });
  if (name == "Storage/remove")
    return serve<S, Storage_key_Params>(
        method, [](S &storage, Storage_key_Params &&p) { return storage.remove(std::move(p.key)); });
  if (name == "Storage/clear")
    return serve<S, IgnoredParams>(method, [](S &storage, IgnoredParams &&) { return storage.clear(); });
  if (name == "Storage/list")
    return serve<S, IgnoredParams>(method, [](S &storage, IgnoredParams &&) { return storage.list(); });
  return false;
}

bool Server::bindOAuth(const MethodInfo &method) {
  using O = AbstractOAuth;
  const std::string_view name = method.name;
  if (name == "OAuth/authorize")
    return serve<O, OAuth_authorize_Params>(
        method, [](O &oauth, OAuth_authorize_Params &&p) { return oauth.authorize(std::move(p.payload)); });
  if (name == "OAuth/getTokens")
    return serve<O, OAuth_provider_Params>(
        method, [](O &oauth, OAuth_provider_Params &&p) { return oauth.getTokens(std::move(p.id)); });
  if (name == "OAuth/setTokens")
    return serve<O, OAuth_setTokens_Params>(
        method, [](O &oauth, OAuth_setTokens_Params &&p) { return oauth.setTokens(std::move(p.payload)); });
  if (name == "OAuth/removeTokens")
    return serve<O, OAuth_provider_Params>(
        method, [](O &oauth, OAuth_provider_Params &&p) { return oauth.removeTokens(std::move(p.id)); });
  return false;
}

bool Server::bindBrowserExtension(const MethodInfo &method) {
  using B = AbstractBrowserExtension;
  const std::string_view name = method.name;
  if (name == "BrowserExtension/getTabs")
    return serve<B, IgnoredParams>(method, [](B &browsers, IgnoredParams &&) { return browsers.getTabs(); });
  // No tab is acted on by a guess at its id.
  if (name == "BrowserExtension/focusTab")
    return serve<B, BrowserExtension_tab_Params>(method, [](B &browsers, BrowserExtension_tab_Params &&p) {
      if (!p.tabId)
        return failed<void>("missing_key: tabId");
      return browsers.focusTab(std::move(p.browserId), *p.tabId);
    });
  if (name == "BrowserExtension/closeTab")
    return serve<B, BrowserExtension_tab_Params>(method, [](B &browsers, BrowserExtension_tab_Params &&p) {
      if (!p.tabId)
        return failed<void>("missing_key: tabId");
      return browsers.closeTab(std::move(p.browserId), *p.tabId);
    });
  return false;
}

bool Server::bindAI(const MethodInfo &method) {
  using A = AbstractAI;
  const std::string_view name = method.name;
  if (name == "AI/listModels")
    return serve<A, IgnoredParams>(method, [](A &ai, IgnoredParams &&) { return ai.listModels(); });
  if (name == "AI/ask")
    return serve<A, AI_ask_Params>(
        method, [](A &ai, AI_ask_Params &&p) { return ai.ask(std::move(p.prompt), std::move(p.options)); });
  if (name == "AI/abort")
    return serve<A, AI_abort_Params>(method, [](A &ai, AI_abort_Params &&p) { return ai.abort(std::move(p.completionId)); });
  return false;
}

bool Server::bindFilesAndWallpaper(const MethodInfo &method) {
  const std::string_view name = method.name;
  if (name == "FileSearch/search")
    return serve<AbstractFileSearch, FileSearch_search_Params>(
        method, [](AbstractFileSearch &files, FileSearch_search_Params &&p) {
          return files.search(std::move(p.q), std::move(p.opts));
        });
  if (name == "Wallpaper/set")
    return serve<AbstractWallpaper, Wallpaper_set_Params>(method, [](AbstractWallpaper &wallpaper, Wallpaper_set_Params &&p) {
      return wallpaper.set(std::move(p.path), std::move(p.options));
    });
  return false;
}

} // namespace tsapi
