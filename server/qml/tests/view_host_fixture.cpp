/*
 * Builds real view hosts and feeds them data by hand, recording what comes back out. For
 * extensions the order is pushExtensionHost, then render with a JSON node, then the clock and
 * timer calls, which need a list to act on. Handler activations collect in m_sent and raise
 * sentChanged, while opened links are read from the fake app database behind m_apps. The empty
 * view needs no launcher, and the Now Playing view gets a media control with fixed players.
 */
#include "server/qml/tests/view_host_fixture.h"

#include "server/apps/app_service.h"
#include "server/core/service_registry.h"
#include "server/extensions/render/parse_render_payload.h"
#include "server/extensions/views/extension_list_model.h"
#include "server/extensions/views/extension_view_host.h"
#include "server/images/builtin_icons.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/system/now_playing_view_host.h"
#include "server/views/empty_view_host.h"
#include "server/views/navigation_controller.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/fake_app_database.h"

#include <QDateTime>
#include <QJsonDocument>

namespace {

// Two players, one playing, one paused; nothing changes them.
class TwoPlayers final : public AbstractMediaControl {
public:
  QString id() const override { return QStringLiteral("test"); }
  bool isUsable() const override { return true; }
  std::vector<MediaPlayer> players() const override {
    // The paused player has neither title nor artist and can skip in no direction, so the list
    // shows a full entry beside a bare one.
    return {MediaPlayer{.id = "Tidal", .name = "Tidal", .appId = {}, .title = "So What", .artist = "Miles Davis",
                        .status = MediaPlayer::kPlaying, .canGoNext = true, .canGoPrevious = true},
            MediaPlayer{.id = "Radio", .name = "Radio", .appId = {}, .title = {}, .artist = {},
                        .status = MediaPlayer::kPaused, .canGoNext = false, .canGoPrevious = false}};
  }
  // The list is built anew on each call, and its first entry, the playing one, is copied into the
  // result before the list goes away.
  std::optional<MediaPlayer> activePlayer() const override { return players().front(); }
  // The controls report success without changing a player, so the list looks the same after them.
  bool playPause(const QString &) override { return true; }
  bool next(const QString &) override { return true; }
  bool previous(const QString &) override { return true; }
};

} // namespace

ViewHostFixture::ViewHostFixture(LauncherFixture &launcher, QObject *parent) : QObject(parent), m_launcher(launcher) {}

QVariantMap ViewHostFixture::emptyViewProperties(const QString &title, const QString &description,
                                                 bool withIcon) const {
  // The host lives only for this call; the properties are returned by value and outlast it.
  const EmptyViewHost host(title, description, withIcon ? ImageURL(BuiltinIcon::Plug) : ImageURL());
  return host.qmlProperties();
}

QObject *ViewHostFixture::pushExtensionHost() {
  ServiceRegistry &services = m_launcher.launcher().services();
  // If the launcher already has an app service, the factory below is not installed. m_apps then
  // stays null, and the opener methods do nothing or give an empty list.
  if (!services.appService())
    services.setAppService(std::make_unique<AppService>([this]() -> std::unique_ptr<AbstractAppDatabase> {
      auto database = std::make_unique<testsupport::FakeAppDatabase>();
      m_apps = database.get();
      return database;
    }));
  m_launcher.ensureRoot();
  auto *host = new ExtensionViewHost([this](const QString &id, const QJsonArray &arguments) {
    // An activation of handler "h1" with the arguments "a" and 1 is recorded as h1 ["a",1].
    m_sent.append(id + u' ' + QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
    emit sentChanged();
  });
  m_launcher.launcher().nav().pushView(host);
  host->pushed();
  return host;
}

void ViewHostFixture::render(QObject *host, const QString &root) {
  auto *view = qobject_cast<ExtensionViewHost *>(host);
  if (!view)
    return;
  // The root is pasted in as text, so it must be one complete JSON value. The view is marked
  // dirty, as a changed view would be.
  const QByteArray payload = "{\"views\":[{\"dirty\":true,\"root\":" + root.toUtf8() + "}]}";
  render::ParsedRenderData data = render::parseRenderPayload(payload);
  // Anything but exactly one parsed view leaves the host as it was.
  if (data.views.size() == 1)
    view->render(data.views[0].model);
}

void ViewHostFixture::setListClock(QObject *host, const QString &isoTime) {
  auto *view = qobject_cast<ExtensionViewHost *>(host);
  // A host that shows no list has no clock to set, so a list must be rendered first.
  if (!view || !view->listContent())
    return;
  const QDateTime time = QDateTime::fromString(isoTime, Qt::ISODateWithMs);
  // The time is captured by value, so the list reads the same instant until this is called again.
  // To see times age, set a later clock and then call refreshListTimes.
  view->listContent()->setClock([time] { return time; });
}

void ViewHostFixture::refreshListTimes(QObject *host) {
  auto *view = qobject_cast<ExtensionViewHost *>(host);
  // The timeout signal of QTimer is private and cannot be emitted from here, so it is invoked by
  // name. An inactive timer is skipped, because it would not have run out by itself either.
  if (view && view->listContent() && view->listContent()->relativeTimeTimer()->isActive())
    QMetaObject::invokeMethod(view->listContent()->relativeTimeTimer(), "timeout");
}

void ViewHostFixture::clearSent() {
  m_sent.clear();
  if (m_apps)
    m_apps->calls.clear();
  // The signal is sent even if nothing had been recorded.
  emit sentChanged();
}

void ViewHostFixture::offerOpener(const QString &target) {
  if (m_apps)
    m_apps->defaultOpeners[target] = testsupport::app(QStringLiteral("browser"), QStringLiteral("Browser"));
}

QStringList ViewHostFixture::openedTargets() const {
  QStringList targets;
  if (!m_apps)
    return targets;
  for (const std::string &call : m_apps->calls)
    targets.append(QString::fromStdString(call));
  return targets;
}

QObject *ViewHostFixture::pushNowPlayingHost() {
  ServiceRegistry &services = m_launcher.launcher().services();
  // The players are registered before the host is constructed, and each call replaces the previous
  // media control.
  services.setMediaControl(std::unique_ptr<AbstractMediaControl>(std::make_unique<TwoPlayers>()));
  m_launcher.ensureRoot();
  auto *host = new NowPlayingViewHost;
  m_launcher.launcher().nav().pushView(host);
  return host->listModel();
}
