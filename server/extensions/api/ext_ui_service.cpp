#include "server/extensions/api/ext_ui_service.h"

#include "server/commands/abstract_cmd.h"
#include "server/core/directories.h"
#include "server/core/text_utils.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_selection_service.h"
#include "server/extensions/api/ext_event_core_service.h"
#include "server/extensions/oauth/extension_image_value.h"
#include "server/extensions/render/parse_render_payload.h"
#include "server/extensions/render/render_bounds.h"
#include "server/extensions/views/extension_section.h"
#include "server/extensions/views/extension_view_host.h"
#include "server/images/image_stream.h"
#include "server/views/alert_widget.h"
#include "server/views/navigation_controller.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPromise>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent>

#include <format>
#include <utility>

Q_LOGGING_CATEGORY(lcExtUi, "orvanta.extensions.ui")

namespace {

tsapi::Future<void> done() { return tsapi::succeeded(); }

// Texts that the launcher shows, each within the bound of one text.
std::expected<void, std::string> checkTexts(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts)
    if (auto bounded = render::checkText(text); !bounded)
      return bounded;
  return {};
}

CloseWindowOptions closeOptions(tsapi::PopToRootType popToRoot, bool clearRoot) {
  CloseWindowOptions options;
  options.setPopToRootTypeValue(int(popToRoot));
  options.clearRootSearch = clearRoot;
  return options;
}

QJsonObject sourceObject(const tsapi::ImageSource &source) {
  QJsonObject object;
  if (source.raw)
    object.insert(QStringLiteral("raw"), QString::fromStdString(*source.raw));
  if (source.themed)
    object.insert(QStringLiteral("themed"),
                  QJsonObject{{QStringLiteral("light"), QString::fromStdString(source.themed->light.value_or(""))},
                              {QStringLiteral("dark"), QString::fromStdString(source.themed->dark.value_or(""))}});
  return object;
}

} // namespace

namespace tsapi {

QJsonObject imageObject(const Image &image) {
  if (image.fileIcon)
    return {{QStringLiteral("fileIcon"), QString::fromStdString(*image.fileIcon)}};
  QJsonObject object;
  if (image.source)
    object.insert(QStringLiteral("source"), sourceObject(*image.source));
  if (image.fallback)
    object.insert(QStringLiteral("fallback"), sourceObject(*image.fallback));
  if (image.mask) {
    static const char *const masks[] = {"None", "Circle", "RoundedRectangle"};
    object.insert(QStringLiteral("mask"), QString::fromLatin1(masks[int(*image.mask)]));
  }
  if (image.tintColor) {
    QJsonObject tint;
    if (image.tintColor->raw)
      tint.insert(QStringLiteral("raw"), QString::fromStdString(*image.tintColor->raw));
    if (const auto &dynamic = image.tintColor->dynamic) {
      QJsonObject pair{{QStringLiteral("light"), QString::fromStdString(dynamic->light)},
                       {QStringLiteral("dark"), QString::fromStdString(dynamic->dark)}};
      if (dynamic->adjustContrast)
        pair.insert(QStringLiteral("adjustContrast"), *dynamic->adjustContrast);
      tint.insert(QStringLiteral("dynamic"), pair);
    }
    object.insert(QStringLiteral("tintColor"), tint);
  }
  return object;
}

} // namespace tsapi

ExtUIService::ExtUIService(tsapi::RpcTransport *channel, NavigationController *navigation,
                           std::shared_ptr<AbstractCmd> command, ExtEventCoreService *eventCore, ToastService *toasts,
                           AbstractSelectionService *selection)
    : tsapi::AbstractUI(channel), m_navigation(navigation), m_command(std::move(command)), m_eventCore(eventCore),
      m_toasts(toasts), m_selection(selection), m_notifications(makeDesktopNotificationClient()),
      m_renderWatcher(new QFutureWatcher<render::ParsedRenderData>(this)) {
  connect(m_renderWatcher, &QFutureWatcherBase::finished, this, &ExtUIService::modelCreated);
  if (m_navigation)
    connect(m_navigation, &NavigationController::viewPoped, this, &ExtUIService::handleViewPoped);
}

ExtUIService::~ExtUIService() {
  m_notifications.reset();
  m_command.reset();
  // A parse still running finishes on the pool; its result is dropped with the watcher.
  m_renderWatcher->disconnect(this);
  delete m_renderWatcher;
}

std::vector<ExtensionViewHost *> ExtUIService::viewHosts() const {
  std::vector<ExtensionViewHost *> hosts;
  for (const ViewBinding &binding : m_viewBindings)
    hosts.push_back(binding.view.data());
  return hosts;
}

// --- renders ---

namespace {

// Whether `newer` re-sends every view that `older` marks dirty, so that `older` would change
// nothing once `newer` is shown.
bool supersedes(const render::RenderShape &newer, const render::RenderShape &older) {
  if (!newer.known || !older.known || newer.dirty.size() < older.dirty.size())
    return false;
  for (std::size_t i = 0; i < older.dirty.size(); ++i)
    if (older.dirty[i] && !newer.dirty[i])
      return false;
  return true;
}

} // namespace

tsapi::Future<void> ExtUIService::render(std::string json) {
  auto shape = render::scanRender(json);
  if (!shape) {
    // The view would otherwise wait for this render without a word.
    if (m_toasts)
      m_toasts->failure(tr("Failed to show the extension's view"), QString::fromStdString(shape.error()));
    return tsapi::failed<void>(shape.error());
  }
  if (m_parsing && (m_renderQueueCount >= kMaxQueuedRenders || m_renderQueueBytes + json.size() > kMaxQueuedRenderBytes))
    return tsapi::failed<void>(std::format("Too many renders pending: at most {} may wait behind the one being read",
                                           kMaxQueuedRenders));
  PendingRender pending{.json = std::move(json), .shape = std::move(*shape), .replaced = {}};
  m_renderQueueCount += 1;
  m_renderQueueBytes += pending.json.size();
  // What this one makes moot is not read unless this one is refused; it counts on until then.
  std::deque<PendingRender> kept;
  for (PendingRender &older : m_renderQueue) {
    if (supersedes(pending.shape, older.shape))
      pending.replaced.push_back(std::move(older));
    else
      kept.push_back(std::move(older));
  }
  kept.push_back(std::move(pending));
  m_renderQueue = std::move(kept);
  processNextRender();
  return done();
}

void ExtUIService::releaseRender(const PendingRender &pending) {
  m_renderQueueCount -= 1;
  m_renderQueueBytes -= pending.json.size();
  for (const PendingRender &older : pending.replaced)
    releaseRender(older);
}

void ExtUIService::processNextRender() {
  // Not the watcher's own state: a parse that has finished but whose end is not yet delivered is
  // no longer running, and a new future on the watcher would drop that parse's result.
  if (m_parsing || m_renderQueue.empty())
    return;
  m_parsing = true;
  PendingRender next = std::move(m_renderQueue.front());
  m_renderQueue.pop_front();
  m_renderQueueCount -= 1;
  m_renderQueueBytes -= next.json.size();
  m_parsingReplaced = std::move(next.replaced);
  m_renderWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [payload = std::move(next.json)] {
    return render::parseRenderPayload(QByteArrayView(payload.data(), qsizetype(payload.size())));
  }));
}

void ExtUIService::modelCreated() {
  m_parsing = false;
  std::vector<PendingRender> replaced = std::exchange(m_parsingReplaced, {});
  QFuture<render::ParsedRenderData> future = m_renderWatcher->future();
  // A parse that gave no result is taken as refused.
  bool refused = true;
  if (future.resultCount() > 0) {
    // Taken and handed on, never copied: a long list costs this thread no copy of its items.
    render::ParsedRenderData data = future.takeResult();
    refused = data.refused;
    if (!data.refusal.isEmpty() && m_toasts)
      m_toasts->failure(tr("Failed to show the extension's view"), data.refusal);
    for (std::size_t i = 0; i < data.views.size() && i < m_viewBindings.size(); ++i)
      if (data.views[i].dirty && m_viewBindings[i].view) {
        warnOfKeptShortcuts(data.views[i].model);
        m_viewBindings[i].sink(std::move(data.views[i].model));
      }
  }
  if (refused) {
    // What the refused one replaced is read after all, before anything that came after it.
    m_renderQueue.insert(m_renderQueue.begin(), std::make_move_iterator(replaced.begin()),
                         std::make_move_iterator(replaced.end()));
  } else {
    for (const PendingRender &older : replaced)
      releaseRender(older);
  }
  // The extension answered what was asked of it with this view: what is typed from now on is its.
  if (m_navigation)
    m_navigation->answerCame();
  processNextRender();
}

// --- views ---

void ExtUIService::warnOfKeptShortcuts(const render::RenderModel &model) {
  // Enough for every action an extension means; a payload of endless titles tells no more.
  constexpr qsizetype kMaxTold = 256;
  if (m_keptShortcutsTold.size() >= kMaxTold)
    return;
  extension_views::forEachKeptShortcut(model, [this](const extension_views::KeptShortcut &kept) {
    const QString key = kept.shortcut.toString() + u' ' + QString::fromUtf8(kept.title.data(), qsizetype(kept.title.size()));
    if (m_keptShortcutsTold.size() >= kMaxTold || m_keptShortcutsTold.contains(key))
      return;
    m_keptShortcutsTold.insert(key);
    warning(extension_views::keptShortcutWarning(kept).toStdString());
  });
}

std::function<void(const QString &, const QJsonArray &)> ExtUIService::makeNotifyFn() {
  return [eventCore = m_eventCore](const QString &handlerId, const QJsonArray &arguments) {
    if (eventCore)
      eventCore->handlerActivated(handlerId.toStdString(), arguments);
  };
}

tsapi::Future<void> ExtUIService::pushView() {
  if (!m_navigation)
    return tsapi::failed<void>("The launcher is not available");
  auto *host = new ExtensionViewHost(makeNotifyFn());
  host->setStoredValues(m_stored);
  m_navigation->pushView(host);
  if (m_command) {
    m_navigation->setNavigationTitle(m_command->name());
    m_navigation->setNavigationIcon(m_command->iconUrl());
  }
  QPointer<ExtensionViewHost> guarded(host);
  m_viewBindings.push_back({guarded, [guarded](render::RenderModel &&model) {
                              if (guarded)
                                guarded->render(std::move(model));
                            }});
  QTimer::singleShot(0, this, [this] { viewPushed(); });
  return done();
}

tsapi::Future<void> ExtUIService::popView() {
  if (m_navigation)
    m_navigation->popCurrentView();
  return done();
}

void ExtUIService::handleViewPoped(const BaseView *view) {
  const bool ours = std::ranges::any_of(m_viewBindings, [view](const ViewBinding &binding) {
    return binding.view.data() == view;
  });
  if (!ours)
    return;
  if (m_viewBindings.size() >= 2)
    viewPoped();
  m_viewBindings.pop_back();
}

tsapi::Future<void> ExtUIService::setSearchText(std::string text) {
  if (const auto bounded = render::checkText(text); !bounded)
    return tsapi::failed<void>(bounded.error());
  if (m_navigation)
    m_navigation->setSearchText(QString::fromStdString(text));
  return done();
}

// --- window, toasts, HUD ---

tsapi::Future<void> ExtUIService::showToast(std::string id, std::string title, std::string message,
                                            tsapi::ToastStyle style) {
  if (const auto bounded = checkTexts({title, message}); !bounded)
    return tsapi::failed<void>(bounded.error());
  if (!m_toasts)
    return done();
  const int code = int(style);
  const ToastStyle shown = code >= 0 && code <= 4 ? ToastStyle(code) : ToastStyle::success;
  m_toasts->setToast(QString::fromStdString(title), shown, QString::fromStdString(message),
                     ToastService::kDefaultDurationMs);
  m_toastsShown.insert(QString::fromStdString(id), m_toasts->current());
  if (m_navigation)
    m_navigation->answerCame();
  return done();
}

tsapi::Future<void> ExtUIService::updateToast(std::string id, std::string title) {
  if (const auto bounded = render::checkText(title); !bounded)
    return tsapi::failed<void>(bounded.error());
  const QPointer<Toast> toast = m_toastsShown.value(QString::fromStdString(id));
  if (toast && m_toasts && m_toasts->current() == toast.data())
    toast->setTitle(QString::fromStdString(title));
  return done();
}

tsapi::Future<void> ExtUIService::hideToast(std::string id) {
  const QPointer<Toast> toast = m_toastsShown.take(QString::fromStdString(id));
  if (toast && m_toasts && m_toasts->current() == toast.data())
    m_toasts->clear();
  return done();
}

tsapi::Future<void> ExtUIService::showHud(std::string text, bool clearRoot, tsapi::PopToRootType popToRoot) {
  if (const auto bounded = render::checkText(text); !bounded)
    return tsapi::failed<void>(bounded.error());
  if (m_navigation) {
    m_navigation->closeWindow(closeOptions(popToRoot, clearRoot));
    m_navigation->showHud(QString::fromStdString(text));
  }
  return done();
}

tsapi::Future<void> ExtUIService::closeMainWindow(bool clearRoot, tsapi::PopToRootType popToRoot) {
  if (m_navigation)
    m_navigation->closeWindowLater(closeOptions(popToRoot, clearRoot), kCloseWindowDelayMs);
  return done();
}

tsapi::Future<void> ExtUIService::popToRoot(bool clearSearchBar) {
  if (m_navigation)
    m_navigation->popToRoot(clearSearchBar);
  return done();
}

// --- alerts ---

tsapi::Future<bool> ExtUIService::confirmAlert(tsapi::ConfirmAlertPayload payload) {
  if (const auto bounded = checkTexts({payload.title, payload.description, payload.primaryAction.title,
                                       payload.dismissAction.title});
      !bounded)
    return tsapi::failed<bool>(bounded.error());
  auto promise = std::make_shared<QPromise<tsapi::Result<bool>>>();
  promise->start();
  tsapi::Future<bool> answer = promise->future();
  if (!m_navigation) {
    promise->addResult(std::unexpected(std::string("The launcher is not available")));
    promise->finish();
    return answer;
  }
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(QString::fromStdString(payload.title));
  alert->setMessage(QString::fromStdString(payload.description));
  alert->setConfirmText(QString::fromStdString(payload.primaryAction.title), alert->confirmColor());
  alert->setCancelText(QString::fromStdString(payload.dismissAction.title), alert->cancelColor());
  if (payload.icon) {
    ImageURL icon = resolveExtensionImage(tsapi::imageObject(*payload.icon));
    if (icon.type() == ImageURL::Type::Builtin)
      icon.setFill(alert->confirmColor());
    alert->setIcon(icon);
  }
  alert->setCallback([promise](bool confirmed) {
    promise->addResult(confirmed);
    promise->finish();
  });
  m_navigation->showAlert(alert);
  return answer;
}

// --- selection and notifications ---

tsapi::Future<std::string> ExtUIService::getSelectedText() {
  if (!m_selection)
    return tsapi::failed<std::string>("Getting the selected text is not available");
  return m_selection->getSelectedText().then(this, [](const std::expected<QString, QString> &text) -> tsapi::Result<std::string> {
    if (!text)
      return std::unexpected(text.error().toStdString());
    return text->toStdString();
  });
}

tsapi::Future<void> ExtUIService::sendDesktopNotification(tsapi::DesktopNotification data) {
  if (const auto bounded = checkTexts({data.title, data.body}); !bounded)
    return tsapi::failed<void>(bounded.error());
  if (!m_notifications)
    return tsapi::failed<void>("Desktop notifications are not available");
  const int urgency = int(data.urgency);
  DesktopNotification notification{QString::fromStdString(data.title), QString::fromStdString(data.body),
                                    std::nullopt, urgency == 0 || urgency == 2 ? urgency : 1};
  if (!data.icon) {
    notify(notification);
    return done();
  }
  const ImageURL icon = resolveExtensionImage(tsapi::imageObject(*data.icon));
  auto promise = std::make_shared<QPromise<tsapi::Result<void>>>();
  promise->start();
  auto *watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, promise, notification]() mutable {
    const QImage image = watcher->future().resultCount() > 0 ? watcher->future().result() : QImage();
    if (!image.isNull())
      notification.iconPath = writeNotificationIcon(image);
    notify(notification);
    promise->addResult(tsapi::Result<void>{});
    promise->finish();
    watcher->deleteLater();
  });
  watcher->setFuture(
      ImageRendering::renderImage(icon, QSize(kNotificationIconSize, kNotificationIconSize), false));
  return promise->future();
}

void ExtUIService::notify(const DesktopNotification &notification) {
  if (m_notifications && !m_notifications->notify(notification))
    qCWarning(lcExtUi) << "ExtUIService: the system did not take the notification";
}

std::optional<QString> ExtUIService::writeNotificationIcon(const QImage &image) {
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
    return std::nullopt;
  const QString name = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex()) +
                       QStringLiteral(".png");
  const QString folder = core::pathText(core::cacheDir() / "notification-icons");
  const QString path = folder + u'/' + name;
  // Identical images share one file.
  if (QFileInfo::exists(path))
    return path;
  QSaveFile file(path);
  if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
    qCWarning(lcExtUi).noquote() << "Failed to write notification icon to" << path;
    return std::nullopt;
  }
  return path;
}
