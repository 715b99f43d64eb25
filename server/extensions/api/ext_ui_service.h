// The UI namespace of one command run: the extension's views in the launcher (each "UI/pushView"
// an ExtensionViewHost on the navigation stack, each "UI/render" parsed off the GUI thread and
// handed to the hosts it marks dirty), navigation, toasts, the HUD, confirmation alerts, system
// notifications and the selected text of another program. It sends "UI/viewPushed",
// "UI/viewPoped" and, for the callbacks of its views, "EventCore/handlerActivated".
//
// Render payloads are parsed one at a time on the global pool, strictly in arrival order; the reply
// to "UI/render" never waits for a parse. Behind the parse under way at most kMaxQueuedRenders
// payloads of at most kMaxQueuedRenderBytes in all wait; a render past that is refused with an
// error the extension sees, so an extension that renders faster than payloads parse cannot fill the
// server's memory. Of the payloads waiting, one is not read (and counts on with the one that
// replaced it) once a newer one re-sends every view it marks dirty: at most the newest payload per
// view is read, whatever the rate of renders. It is read after all should the newer one be refused
// as it is read, which leaves the views as they were: a render that cannot be shown costs the
// person no render before it. Before it is queued a payload is checked against the bounds of one
// text and one render (render_bounds.h), as are the texts of toasts, the HUD, the search text,
// alerts and notifications; past them the request is refused with an error the extension sees and
// changes nothing (a refused render also shows a failure toast). A payload that only its reader
// finds past a bound (nodes without a plain "$t") changes nothing either and shows the same failure
// toast once it is read. A toast is hidden or changed only when it is the one this run showed under
// that id and is still shown: another command's toast is not this run's to touch. An action of a
// render declared on a key the launcher keeps for itself is told once a run in the extension's own
// log ("UI/warning"), where its author looks.
//
// GUI thread only.
#pragma once

#include "server/desktop/abstract_desktop_notification_client.h"
#include "server/extensions/api/services.h"
#include "server/extensions/render/render_bounds.h"
#include "server/extensions/render/render_models.h"
#include "server/extensions/views/stored_values.h"

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AbstractCmd;
class AbstractSelectionService;
class BaseView;
class ExtEventCoreService;
class ExtensionViewHost;
class NavigationController;
class Toast;
class ToastService;

namespace tsapi {
// The API's image record as the JSON object the image resolver reads (alert, notification and
// OAuth client icons).
QJsonObject imageObject(const Image &image);
} // namespace tsapi

class ExtUIService final : public tsapi::AbstractUI {
  Q_OBJECT

public:
  // The side of the icon a notification shows, in pixels.
  static constexpr int kNotificationIconSize = 128;
  // "UI/closeMainWindow" hides the window this long after the request.
  static constexpr int kCloseWindowDelayMs = 50;
  static constexpr std::size_t kMaxQueuedRenders = 16;
  static constexpr std::size_t kMaxQueuedRenderBytes = 64u * 1024u * 1024u;

  // None of the pointers is owned; a null toast or selection service answers as unavailable.
  ExtUIService(tsapi::RpcTransport *channel, NavigationController *navigation, std::shared_ptr<AbstractCmd> command,
               ExtEventCoreService *eventCore, ToastService *toasts, AbstractSelectionService *selection);
  ~ExtUIService() override;

  // Where the views pushed from now on keep the values marked storeValue; nothing by default.
  void setStoredValues(StoredValues stored) { m_stored = std::move(stored); }

  tsapi::Future<void> render(std::string json) override;
  tsapi::Future<void> showToast(std::string id, std::string title, std::string message, tsapi::ToastStyle style) override;
  tsapi::Future<void> updateToast(std::string id, std::string title) override;
  tsapi::Future<void> hideToast(std::string id) override;
  tsapi::Future<void> showHud(std::string text, bool clearRoot, tsapi::PopToRootType popToRoot) override;
  tsapi::Future<void> closeMainWindow(bool clearRoot, tsapi::PopToRootType popToRoot) override;
  tsapi::Future<void> popToRoot(bool clearSearchBar) override;
  tsapi::Future<bool> confirmAlert(tsapi::ConfirmAlertPayload payload) override;
  tsapi::Future<void> pushView() override;
  tsapi::Future<void> popView() override;
  tsapi::Future<void> setSearchText(std::string text) override;
  tsapi::Future<std::string> getSelectedText() override;
  tsapi::Future<void> sendDesktopNotification(tsapi::DesktopNotification data) override;

  // The file of a notification icon: "<cache>/notification-icons/<sha256 of the PNG>.png",
  // written once; none when the image cannot be encoded or written.
  static std::optional<QString> writeNotificationIcon(const QImage &image);

  // For tests: the hosts of the extension's stack, its root first.
  std::vector<ExtensionViewHost *> viewHosts() const;
  // For tests: the payloads kept behind the parse under way.
  std::size_t heldRenders() const { return m_renderQueue.size(); }

private slots:
  void modelCreated();
  void handleViewPoped(const BaseView *view);

private:
  struct ViewBinding {
    QPointer<ExtensionViewHost> view;
    std::function<void(render::RenderModel &&model)> sink;
  };

  // A payload waiting for its parse, with the older ones it makes moot, oldest first: they are
  // shown in its place should it be refused as it is read, and let go once it is shown.
  struct PendingRender {
    std::string json;
    render::RenderShape shape;
    std::vector<PendingRender> replaced;
  };

  void processNextRender();
  // Takes `pending` and every payload it replaced off the queue's count.
  void releaseRender(const PendingRender &pending);
  // Sends a view's callbacks to the extension through the EventCore service.
  std::function<void(const QString &handlerId, const QJsonArray &arguments)> makeNotifyFn();
  void notify(const DesktopNotification &notification);
  // Tells the extension's log, once a run, of each action whose key the launcher keeps for itself.
  void warnOfKeptShortcuts(const render::RenderModel &model);

  NavigationController *m_navigation;
  std::shared_ptr<AbstractCmd> m_command;
  QPointer<ExtEventCoreService> m_eventCore;
  QPointer<ToastService> m_toasts;
  QPointer<AbstractSelectionService> m_selection;
  std::unique_ptr<AbstractDesktopNotificationClient> m_notifications;
  std::vector<ViewBinding> m_viewBindings;
  StoredValues m_stored;
  std::deque<PendingRender> m_renderQueue;
  // The payloads kept behind the parse under way, those replaced included, also the ones the
  // payload being read replaced.
  std::size_t m_renderQueueCount = 0;
  std::size_t m_renderQueueBytes = 0;
  // The payloads that the one being read replaced, oldest first.
  std::vector<PendingRender> m_parsingReplaced;
  QFutureWatcher<render::ParsedRenderData> *m_renderWatcher;
  bool m_parsing = false; // from a parse's start until its result is handled
  // The toasts this run showed, by the extension's id.
  QHash<QString, QPointer<Toast>> m_toastsShown;
  // The actions' keys the launcher keeps that this run's log was told of ("<key> <title>").
  QSet<QString> m_keptShortcutsTold;
};
