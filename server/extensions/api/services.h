// The twelve service interfaces of the extension API, one per namespace, in the order of the
// server's members. Each operation receives the values of its params and returns a future that
// completes with the result or an error text, which the server writes back as the reply; it may
// complete on any thread. The emit operations send the namespace's events and run on the GUI
// thread.
//
// A method whose service is absent is answered "<Namespace> is not available", the namespace
// being the service's kNamespace.
#pragma once

#include "server/extensions/api/api_records.h"
#include "server/extensions/api/event_emitter.h"

#include <QJsonArray>

#include <cstdint>
#include <optional>
#include <vector>

#include <string>
#include <string_view>

namespace tsapi {

class AbstractApplication : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;
  static constexpr std::string_view kNamespace = "Application";

  // Without a target every indexed application; with one, those that can open it.
  virtual Future<std::vector<Application>> list(std::optional<std::string> target) = 0;
  virtual Future<void> open(std::string target, std::optional<std::string> appId) = 0;
  virtual Future<Application> getDefault(std::string target) = 0;
  virtual Future<void> showInFileBrowser(std::string target, bool select) = 0;
  virtual Future<bool> runInTerminal(RunInTerminalOptions options) = 0;
  // Moves the paths to the recycle bin.
  virtual Future<void> trash(std::vector<std::string> paths) = 0;
};

class AbstractUI : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;
  static constexpr std::string_view kNamespace = "UI";

  virtual Future<void> render(std::string json) = 0;
  virtual Future<void> showToast(std::string id, std::string title, std::string message, ToastStyle style) = 0;
  virtual Future<void> updateToast(std::string id, std::string title) = 0;
  virtual Future<void> hideToast(std::string id) = 0;
  virtual Future<void> showHud(std::string text, bool clearRoot, PopToRootType popToRoot) = 0;
  virtual Future<void> closeMainWindow(bool clearRoot, PopToRootType popToRoot) = 0;
  virtual Future<void> popToRoot(bool clearSearchBar) = 0;
  // True when the primary action was chosen, false when the alert was dismissed.
  virtual Future<bool> confirmAlert(ConfirmAlertPayload payload) = 0;
  virtual Future<void> pushView() = 0;
  virtual Future<void> popView() = 0;
  virtual Future<void> setSearchText(std::string text) = 0;
  // The text selected in the foreground application.
  virtual Future<std::string> getSelectedText() = 0;
  virtual Future<void> sendDesktopNotification(DesktopNotification data) = 0;

  // "UI/viewPushed": after a push, on a later turn of the event loop than the reply to its
  // "UI/pushView".
  void viewPushed();
  // "UI/viewPoped" (that spelling): a pushed view was popped while another pushed view stays.
  void viewPoped();
  // "UI/warning": a line the extension writes to its own log, for its author (a key of its
  // actions that the launcher keeps for itself, say).
  void warning(const std::string &message);
};

class AbstractWindowManagement : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;
  static constexpr std::string_view kNamespace = "WindowManagement";

  virtual Future<bool> focusWindow(std::string winId) = 0;
  virtual Future<Window> getActiveWindow() = 0;
  virtual Future<Workspace> getActiveWorkspace() = 0;
  // Without a workspace id every window; with one, those on it ("" those on none).
  virtual Future<std::vector<Window>> getWindows(std::optional<std::string> workspaceId) = 0;
  virtual Future<std::vector<Screen>> getScreens() = 0;
  virtual Future<std::vector<Workspace>> getWorkspaces() = 0;
  virtual Future<void> setWindowBounds(std::string winId, Bounds bounds) = 0;
};

class AbstractClipboard : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;
  static constexpr std::string_view kNamespace = "Clipboard";

  virtual Future<void> copy(ClipboardContent content, bool concealed) = 0;
  virtual Future<void> paste(ClipboardContent content) = 0;
  virtual Future<void> clear() = 0;
  virtual Future<ClipboardContent> readContent() = 0;
};

class AbstractStorage : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;
  static constexpr std::string_view kNamespace = "Storage";

  // The stored value; null for a key without one.
  virtual Future<JsonText> get(std::string key) = 0;
  // `value` is the JSON text of any value.
  virtual Future<void> set(std::string key, std::string value) = 0;
  virtual Future<void> remove(std::string key) = 0;
  virtual Future<void> clear() = 0;
  // Every item of the namespace as one object.
  virtual Future<JsonText> list() = 0;
};

class AbstractFileSearch : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;
  static constexpr std::string_view kNamespace = "FileSearch";

  virtual Future<std::vector<FileInfo>> search(std::string q, FileSearchOptions opts) = 0;
};

class AbstractCommand : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;
  static constexpr std::string_view kNamespace = "Command";

  virtual Future<void> launchCommand(LaunchCommandOptions options) = 0;
  virtual Future<void> updateCommandMetadata(CommandMetadataPayload payload) = 0;
  virtual Future<void> openExtensionPreferences() = 0;
  virtual Future<void> openCommandPreferences() = 0;
};

class AbstractOAuth : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;
  static constexpr std::string_view kNamespace = "OAuth";

  // Completes when the provider's redirect brings the code.
  virtual Future<AuthorizeResponse> authorize(AuthorizePayload payload) = 0;
  virtual Future<TokenSetResponse> getTokens(std::optional<std::string> providerId) = 0;
  virtual Future<void> setTokens(TokenSetPayload payload) = 0;
  virtual Future<void> removeTokens(std::optional<std::string> providerId) = 0;
};

class AbstractWallpaper : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;
  static constexpr std::string_view kNamespace = "Wallpaper";

  virtual Future<void> set(std::string path, WallpaperOptions options) = 0;
};

class AbstractBrowserExtension : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;
  static constexpr std::string_view kNamespace = "BrowserExtension";

  virtual Future<std::vector<BrowserTab>> getTabs() = 0;
  virtual Future<void> focusTab(std::string browserId, std::int32_t tabId) = 0;
  virtual Future<void> closeTab(std::string browserId, std::int32_t tabId) = 0;
};

// No requests: it sends the views' callbacks to the extension on behalf of the UI service.
class AbstractEventCore : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;

  // "EventCore/handlerActivated" with the handler id the render tree named and the callback's
  // arguments (JSON values; undefined entries are written as null).
  void handlerActivated(const std::string &handlerId, const QJsonArray &args);
};

class AbstractAI : public EventEmitter {
  Q_OBJECT
public:
  using EventEmitter::EventEmitter;
  static constexpr std::string_view kNamespace = "AI";

  virtual Future<std::vector<Model>> listModels() = 0;
  // The id of the completion whose answer follows as events.
  virtual Future<std::string> ask(std::string prompt, AskOptions options) = 0;
  // True when the id named a running completion.
  virtual Future<bool> abort(std::string completionId) = 0;

  void dataReceived(const std::string &completionId, const std::string &data, bool done);
  void completionFailed(const std::string &completionId, const std::string &error);
};

} // namespace tsapi
