/*
 * Builds the role tables, images and actions that store rows and pages use. The install actions
 * copy what they need out of the record, so they don't depend on its lifetime, and they look up
 * the store client through the context only when they run. If the context, its services or the
 * client is missing, they return a finished future holding an error, of the same type as a real
 * download.
 */
#include "server/extensions/store/store_rows.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/extensions/orvanta_store_service.h"
#include "server/extensions/raycast_store_service.h"
#include "server/root/root_item_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"

#include <QCoreApplication>

#include <QFuture>
#include <QUrl>
#include <QVariant>

namespace store_rows {

namespace {

using Bytes = std::expected<QByteArray, QString>;

// Already finished when returned, so the install action handles a missing client like a download
// that failed.
QFuture<Bytes> noStore() {
  return QtFuture::makeReadyValueFuture(Bytes(std::unexpected(QStringLiteral("The extension store is not available"))));
}

ServiceRegistry *registryOf(const ApplicationContext *context) { return context ? context->services : nullptr; }

} // namespace

QHash<int, QByteArray> roleNames() {
  return {{DownloadCountRole, "downloadCount"},
          {AuthorAvatarRole, "authorAvatar"},
          {IsInstalledRole, "isInstalled"},
          {CompatTierRole, "compatTier"}};
}

QHash<int, QVariant> defaultRoleValues() {
  // Holds one value for each role that roleNames() names; a role added there needs its default
  // here too.
  return {{DownloadCountRole, QString()}, {AuthorAvatarRole, QString()}, {IsInstalledRole, false}, {CompatTierRole, -1}};
}

ImageURL raycastIcon(const Raycast::Extension &extension) {
  return extension.icons.forCurrentTheme().value_or(ImageURL(BuiltinIcon::Plug));
}

ImageURL orvantaAvatar(const OrvantaStore::Author &author) {
  // Without an address there is nothing to fetch, so the icon is returned early and gets no circle
  // mask.
  if (author.avatarUrl.isEmpty())
    return ImageURL(BuiltinIcon::Person);
  return ImageURL::http(QUrl(author.avatarUrl)).setMask(ZephPainter::ImageMaskType::Circle);
}

std::shared_ptr<AbstractAction> installRaycastExtension(const Raycast::Extension &extension) {
  const QUrl archive(extension.download_url);
  // The prefix keeps equal names from the two stores apart: "weather" gets the id
  // "store.raycast.weather" here and "store.orvanta.weather" in the function below.
  return std::make_shared<InstallExtensionAction>(
      QStringLiteral("store.raycast.") + extension.name, raycastIcon(extension), [archive](ApplicationContext *context) {
        // The client of the moment, not the one of the panel's making.
        const ServiceRegistry *services = registryOf(context);
        RaycastStoreService *store = services ? services->raycastStore() : nullptr;
        return store ? store->downloadExtension(archive) : noStore();
      });
}

std::shared_ptr<AbstractAction> installOrvantaExtension(const OrvantaStore::Extension &extension) {
  const QUrl archive(extension.downloadUrl);
  // The checksum is copied into the closure beside the address, so the bytes are compared with the
  // value listed when the action was made.
  return std::make_shared<InstallExtensionAction>(
      QStringLiteral("store.orvanta.") + extension.name, extension.themedIcon(),
      [archive, checksum = extension.checksum](ApplicationContext *context) {
        const ServiceRegistry *services = registryOf(context);
        OrvantaStoreService *store = services ? services->orvantaStore() : nullptr;
        return store ? store->downloadExtension(archive, checksum) : noStore();
      });
}

std::shared_ptr<AbstractAction> uninstallExtension(const QString &id) {
  auto action = std::make_shared<UninstallExtensionAction>(id);
  action->style = AbstractAction::Style::Danger;
  return action;
}

std::unique_ptr<ActionPanelState> retryPanel(std::function<void()> retry) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->addSection()->addAction(std::make_shared<StaticAction>(QCoreApplication::translate("StoreListingView", "Retry"),
                                                                ImageURL::builtin(BuiltinIcon::ArrowClockwise),
                                                                std::move(retry)));
  return panel;
}

} // namespace store_rows
