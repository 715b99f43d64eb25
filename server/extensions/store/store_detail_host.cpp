/*
 * Holds what the detail pages of both stores share, and the two hosts that turn a store's record
 * into the values QML reads. A page gets its record directly or through a future, and
 * setExtension() stores it before showExtension() sets the installed state, the navigation and the
 * action panel. A fetch that fails or finds nothing ends in replaceByEmptyPage() instead. After
 * that, registry signals for the same id update the installed flag and rebuild the panel.
 */
#include "server/extensions/store/store_detail_host.h"

#include "build_info.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/link_policy.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/orvanta_store_service.h"
#include "server/extensions/raycast_store_service.h"
#include "server/extensions/store/store_rows.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/empty_view_host.h"
#include "server/views/navigation_controller.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QUrl>

Q_LOGGING_CATEGORY(lcStoreDetail, "orvanta.extensions.store.detail")

namespace {

// Gives an image as text that QML can use as a source; a mask or tint has to be set on the image
// before this call.
QString urlText(const ImageURL &image) { return image.toUrl().toString(); }

QStringList toList(const std::vector<QString> &texts) { return QStringList(texts.begin(), texts.end()); }

} // namespace

// --- StoreDetailHost ---

QUrl StoreDetailHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("StoreDetailView")); }

// This method is const, but QML needs a plain QObject pointer to read properties and call
// openUrl(), hence the const_cast. The static_cast makes the variant hold a QObject * and not the
// derived type.
QVariantMap StoreDetailHost::qmlProperties() const {
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(const_cast<StoreDetailHost *>(this)))}};
}

QString StoreDetailHost::initialNavigationTitle() const { return tr("Extension Store"); }

void StoreDetailHost::openUrl(const QString &url) {
  // The addresses come from the store's record, and the shell would start a file: URL, a UNC
  // path or another program's scheme as readily as a web page.
  const std::optional<QString> link = core::openableLink(url);
  if (!link) {
    // Only the scheme is logged, not the whole address.
    qCWarning(lcStoreDetail).noquote() << "StoreDetailHost: refusing to open link of scheme" << QUrl(url).scheme();
    return;
  }
  const ApplicationContext *app = context();
  if (AppService *apps = app && app->services ? app->services->appService() : nullptr)
    apps->openTarget(*link);
}

ExtensionRegistry *StoreDetailHost::registry() const {
  const ApplicationContext *app = context();
  return app && app->services ? app->services->extensionRegistry() : nullptr;
}

// The record must already be stored, because createActions() may call installAction(), which reads
// it. The id and the installed flag are set before the panel is built and before the signal, since
// both the panel and QML read them.
void StoreDetailHost::showExtension(const QString &id, const QString &title, const ImageURL &icon) {
  m_id = id;
  m_ready = true;
  ExtensionRegistry *extensions = registry();
  m_installed = extensions && extensions->isInstalled(m_id);
  setNavigationIcon(icon);
  setNavigationTitle(tr("Extension Store - %1").arg(title));
  createActions();
  emit extensionChanged();
  // The signals are connected once, however often a record is shown. Without a registry the test
  // stops before exchange(), so m_following stays false and a later call can still connect.
  if (!extensions || std::exchange(m_following, true))
    return;
  // The panel is built anew because its choice between install and uninstall is fixed when it is
  // made.
  const auto changed = [this](bool installed) {
    m_installed = installed;
    emit extensionChanged();
    createActions();
  };
  // The id is compared when the signal arrives, not when it is connected, so after another record
  // is shown the same connection follows the new id.
  connect(extensions, &ExtensionRegistry::extensionAdded, this, [this, changed](const QString &added) {
    if (added == m_id)
      changed(true);
  });
  connect(extensions, &ExtensionRegistry::extensionUninstalled, this, [this, changed](const QString &removed) {
    if (removed == m_id)
      changed(false);
  });
}

void StoreDetailHost::createActions() {
  auto panel = std::make_unique<ActionPanelState>();
  ActionPanelSectionState *section = panel->addSection();
  section->addAction(m_installed ? store_rows::uninstallExtension(m_id) : installAction());
  section->addAction(std::make_shared<StaticAction>(
      tr("Report issue"), ImageURL(BuiltinIcon::Bug), [](ApplicationContext *context) {
        if (AppService *apps = context && context->services ? context->services->appService() : nullptr)
          apps->openTarget(QString::fromUtf8(build_info::extensionIssuesUrl));
      }));
  setActions(std::move(panel));
}

// Callers return right after this, as the host has given up its place on the navigation stack.
// Without a navigation controller only the loading state ends.
void StoreDetailHost::replaceByEmptyPage(const QString &title, const QString &description, BuiltinIcon icon) {
  setLoading(false);
  if (NavigationController *nav = navigation())
    nav->replaceView(new EmptyViewHost(title, description, ImageURL(icon).setFill(ThemeColorRole::AccentRed)));
}

// --- RaycastStoreDetailHost ---

RaycastStoreDetailHost::RaycastStoreDetailHost(Raycast::Extension extension, QObject *parent)
    : StoreExtensionHost(parent) {
  // m_extension belongs to the base template, so it cannot be set in the initializer list. m_name
  // stays empty, which tells initialize() that the record is already here.
  m_extension = std::move(extension);
}

RaycastStoreDetailHost::RaycastStoreDetailHost(QString author, QString name, QObject *parent)
    : StoreExtensionHost(parent), m_author(std::move(author)), m_name(std::move(name)) {}

void RaycastStoreDetailHost::initialize() {
  // An empty name means the host was made with a record. setExtension() takes its argument by
  // value, so passing the member that it then overwrites works on a copy.
  if (m_name.isEmpty()) {
    setExtension(m_extension);
    return;
  }
  const ApplicationContext *app = context();
  RaycastStoreService *store = app && app->services ? app->services->raycastStore() : nullptr;
  const QString shown = m_author + u'/' + m_name;
  // Shared by the missing service and the failed request; it keeps its own copy of the
  // "author/name" text, because the second use comes after this method has returned.
  const auto failed = [this, shown] {
    replaceByEmptyPage(tr("Failed to load extension"),
                       tr("The extension \"%1\" could not be loaded. It may not exist or the store may be unreachable.")
                           .arg(shown),
                       BuiltinIcon::Exclamationmark);
  };
  if (!store) {
    failed();
    return;
  }
  setLoading(true);
  // The watcher is the host's: an answer after the page is gone does nothing.
  connect(&m_fetch, &QFutureWatcherBase::finished, this, [this, failed] {
    const QFuture<http::Result<Raycast::Extension>> future = m_fetch.future();
    // The count is tested first, since a cancelled future has no result to read. Cancellation and
    // a store error lead to the same page.
    if (future.resultCount() == 0 || !future.result()) {
      failed();
      return;
    }
    setExtension(*future.result());
    setLoading(false);
  });
  // Set after the connection is made, so that a future which is already finished is still
  // reported.
  m_fetch.setFuture(store->fetchExtension(m_author, m_name));
}

ImageURL RaycastStoreDetailHost::pageIcon() const { return store_rows::raycastIcon(m_extension); }

std::shared_ptr<AbstractAction> RaycastStoreDetailHost::installAction() const {
  return store_rows::installRaycastExtension(m_extension);
}

QString RaycastStoreDetailHost::iconSource() const { return urlText(store_rows::raycastIcon(m_extension)); }

// The circle mask is set on the image and travels to QML inside its URL form.
QString RaycastStoreDetailHost::authorAvatar() const {
  return urlText(m_extension.author.avatarImage().setMask(ZephPainter::ImageMaskType::Circle));
}

QString RaycastStoreDetailHost::downloadCount() const { return core::formatCount(m_extension.download_count); }

// A record without a platform list gives an empty list.
QStringList RaycastStoreDetailHost::platforms() const { return toList(m_extension.platforms.value_or(std::vector<QString>{})); }

// With the path "P/", the name "foo" and a count of 2 this gives "P/metadata/foo-1.png" and
// "P/metadata/foo-2.png". No slash is added, so the path has to end in one. A count of 0 or less
// gives an empty list, in step with hasScreenshots().
QStringList RaycastStoreDetailHost::screenshots() const {
  QStringList addresses;
  for (int n = 1; n <= m_extension.metadata_count; ++n)
    addresses.append(urlText(ImageURL::http(QUrl(m_extension.readme_assets_path + QStringLiteral("metadata/") +
                                                 m_extension.name + u'-' + QString::number(n) + QStringLiteral(".png")))));
  return addresses;
}

QVariantList RaycastStoreDetailHost::commands() const {
  QVariantList commands;
  for (const Raycast::Command &command : m_extension.commands) {
    // The command's own icon for the current theme comes first, then the extension's, then a
    // built-in plug, so a command is never without an image.
    const ImageURL icon = command.icons.forCurrentTheme()
                              .or_else([&] { return command.extensionIcons.forCurrentTheme(); })
                              .value_or(ImageURL(BuiltinIcon::Plug));
    commands.append(QVariantMap{{QStringLiteral("title"), command.title},
                                {QStringLiteral("description"), command.description},
                                {QStringLiteral("iconSource"), urlText(icon)}});
  }
  return commands;
}

QString RaycastStoreDetailHost::lastUpdate() const {
  // The store's number is read as seconds since 1970 in UTC: 86400 is the start of 2 January 1970.
  return core::relativeTimeString(QDateTime::fromSecsSinceEpoch(m_extension.updated_at));
}

QVariantList RaycastStoreDetailHost::contributors() const {
  QVariantList contributors;
  for (const Raycast::User &contributor : m_extension.contributors)
    contributors.append(
        QVariantMap{{QStringLiteral("name"), contributor.name},
                    {QStringLiteral("avatar"), urlText(contributor.avatarImage().setMask(ZephPainter::ImageMaskType::Circle))}});
  return contributors;
}

// --- OrvantaStoreDetailHost ---

OrvantaStoreDetailHost::OrvantaStoreDetailHost(QString handle, QString name, QObject *parent)
    : StoreExtensionHost(parent), m_handle(std::move(handle)), m_name(std::move(name)) {}

// The extension is picked out of the whole answer here, so there are two different failures: the
// listing could not be had, or it came and holds no match.
void OrvantaStoreDetailHost::initialize() {
  const ApplicationContext *app = context();
  OrvantaStoreService *store = app && app->services ? app->services->orvantaStore() : nullptr;
  const auto unreachable = [this] {
    replaceByEmptyPage(tr("Failed to load extension"), tr("Could not fetch extension data from the store."),
                       BuiltinIcon::Exclamationmark);
  };
  if (!store) {
    unreachable();
    return;
  }
  setLoading(true);
  connect(&m_fetch, &QFutureWatcherBase::finished, this, [this, unreachable] {
    const QFuture<http::Result<OrvantaStore::ListResponse>> future = m_fetch.future();
    // A cancelled request is turned into an error, so that one test covers both cases. The text
    // "cancelled" is not shown; the page uses a fixed message.
    const http::Result<OrvantaStore::ListResponse> listing =
        future.resultCount() > 0 ? future.result() : std::unexpected(QStringLiteral("cancelled"));
    if (!listing) {
      unreachable();
      return;
    }
    // Exactly as asked: the first 500 of the listing, the handle and the name in their own case.
    for (const OrvantaStore::Extension &extension : listing->extensions) {
      // Both parts must match, and the first match wins: "Ann/notes" does not find "ann/notes".
      // The record is copied into the host, as the listing ends with this call.
      if (extension.author.handle == m_handle && extension.name == m_name) {
        setExtension(extension);
        setLoading(false);
        return;
      }
    }
    replaceByEmptyPage(tr("Extension not found"),
                       tr("The extension \"%1\" could not be found in the store.").arg(m_handle + u'/' + m_name),
                       BuiltinIcon::MagnifyingGlass);
  });
  m_fetch.setFuture(store->fetchAll());
}

// The navigation shows a tinted cart for every extension of this store; the extension's own icon
// appears only on the page, through iconSource().
ImageURL OrvantaStoreDetailHost::pageIcon() const {
  return ImageURL(BuiltinIcon::Cart).setBackgroundTint(ThemeColorRole::CoreAccent);
}

std::shared_ptr<AbstractAction> OrvantaStoreDetailHost::installAction() const {
  return store_rows::installOrvantaExtension(m_extension);
}

QString OrvantaStoreDetailHost::iconSource() const { return urlText(m_extension.themedIcon()); }

QString OrvantaStoreDetailHost::authorAvatar() const { return urlText(store_rows::orvantaAvatar(m_extension.author)); }

QString OrvantaStoreDetailHost::downloadCount() const { return core::formatCount(m_extension.downloadCount); }

QStringList OrvantaStoreDetailHost::platforms() const { return toList(m_extension.platforms); }

QVariantList OrvantaStoreDetailHost::commands() const {
  QVariantList commands;
  // A command without an icon of its own takes the extension's.
  for (const OrvantaStore::Command &command : m_extension.commands)
    commands.append(QVariantMap{{QStringLiteral("title"), command.title},
                                {QStringLiteral("description"), command.description},
                                {QStringLiteral("iconSource"), urlText(command.themedIcon().value_or(m_extension.themedIcon()))}});
  return commands;
}

QString OrvantaStoreDetailHost::lastUpdate() const {
  // A date the store wrote that did not read says nothing.
  return m_extension.updatedAt.isValid() ? core::relativeTimeString(m_extension.updatedAt) : QString();
}

QStringList OrvantaStoreDetailHost::categories() const {
  QStringList names;
  for (const OrvantaStore::Category &category : m_extension.categories)
    names.append(category.name);
  return names;
}

// Registering the base class lets QML name one type for both hosts. It has to run before QML that
// imports the type is loaded.
void registerStoreQmlTypes() { qmlRegisterUncreatableType<StoreDetailHost>("Orvanta", 1, 0, "StoreDetailHost", QString()); }
