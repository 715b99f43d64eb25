// What the two store listings share: the roles their rows add for the listing component, the
// author avatars, the install entries of their panels and pages, each downloading through the
// store client the registry holds when it runs, and the panel of a listing that failed to load.
//
// GUI thread only.
#pragma once

#include "server/extensions/orvanta_store_records.h"
#include "server/extensions/raycast_store_records.h"
#include "server/images/image_url.h"

#include <QByteArray>
#include <QHash>

#include <functional>
#include <memory>

class AbstractAction;
class ActionPanelState;

namespace store_rows {

// The roles of a listing row, after the standard ones of a section.
enum Role {
  DownloadCountRole = 100, // "downloadCount": the compact count (text)
  AuthorAvatarRole = 101,  // "authorAvatar": the URL form of the avatar (text)
  IsInstalledRole = 102,   // "isInstalled"
  CompatTierRole = 103,    // "compatTier": -1 in both stores, so no compatibility mark shows
};

QHash<int, QByteArray> roleNames();
// The values of header rows.
QHash<int, QVariant> defaultRoleValues();

// The extension's icon for the current theme, else "plug".
ImageURL raycastIcon(const Raycast::Extension &extension);
// The avatar of an own-store author: the remote image cut to a circle, or the plain "person".
ImageURL orvantaAvatar(const OrvantaStore::Author &author);

// "Install extension" for a store's extension, downloading from its archive address; the own
// store's listing checksum is checked on the bytes.
std::shared_ptr<AbstractAction> installRaycastExtension(const Raycast::Extension &extension);
std::shared_ptr<AbstractAction> installOrvantaExtension(const OrvantaStore::Extension &extension);
// "Uninstall Extension" in the danger style.
std::shared_ptr<AbstractAction> uninstallExtension(const QString &id);

// The panel of a listing that could not be fetched: "Retry" on Return, which runs `retry`.
std::unique_ptr<ActionPanelState> retryPanel(std::function<void()> retry);

} // namespace store_rows
