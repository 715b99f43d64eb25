// What both stores' records do beyond holding data: the normalisation that gives each listing
// the system id, the platform filter, and the icons the views show.
#include "server/extensions/orvanta_store_records.h"
#include "server/extensions/raycast_store_records.h"

#include "server/themes/theme_service.h"

#include <QUrl>

#include <algorithm>

namespace {

// Dark themes prefer the dark variant; either one stands in for the other.
std::optional<ImageURL> themedVariant(const std::optional<QString> &light, const std::optional<QString> &dark) {
  const std::shared_ptr<const ThemeFile> theme = ThemeService::currentTheme();
  // Without a current theme the choice falls to the light variant.
  const bool darkTheme = theme && theme->isDark();
  // Groups as dark theme with a dark icon, else light, else dark: a dark theme with a light icon
  // alone gets light. With neither set this ends at the empty dark, which the check below turns
  // into nullopt.
  const std::optional<QString> &chosen = darkTheme && dark ? dark : light ? light : dark;
  if (!chosen)
    return std::nullopt;
  return ImageURL::http(QUrl(*chosen));
}

// Compares whole names without regard to case: "Windows" matches, "win32" does not, and an empty
// list names nothing.
bool namesWindows(const std::vector<QString> &platforms) {
  return std::ranges::any_of(platforms,
                             [](const QString &platform) { return platform.toLower() == QLatin1String("windows"); });
}

} // namespace

namespace Raycast {

std::optional<ImageURL> Icons::forCurrentTheme() const { return themedVariant(light, dark); }

ImageURL User::avatarImage() const {
  if (avatar)
    return ImageURL::http(QUrl(*avatar));
  return ImageURL(BuiltinIcon::Person).setBackgroundTint(ThemeColorRole::AccentCyan);
}

void normalizeExtension(Extension &extension) {
  // The manifest reader tells a bundle's origin from this prefix; name "timer" gives
  // "store.raycast.timer".
  extension.id = QStringLiteral("store.raycast.%1").arg(extension.name);
  for (Command &command : extension.commands)
    command.extensionIcons = extension.icons;
}

void normalizeExtensions(std::vector<Extension> &extensions) {
  // A listing without a platform list stays; one whose list is present but empty goes, as any_of
  // finds nothing in it.
  std::erase_if(extensions,
                [](const Extension &extension) { return extension.platforms && !namesWindows(*extension.platforms); });
  for (Extension &extension : extensions)
    normalizeExtension(extension);
}

} // namespace Raycast

namespace OrvantaStore {

std::optional<ImageURL> Icons::forCurrentTheme() const { return themedVariant(light, dark); }

ImageURL Extension::themedIcon() const { return icons.forCurrentTheme().value_or(ImageURL(BuiltinIcon::Plug)); }

void normalizeExtensions(std::vector<Extension> &extensions) {
  std::erase_if(extensions, [](const Extension &extension) {
    // Here the list is not optional, so an empty one means no restriction and the listing stays.
    return !extension.platforms.empty() && !namesWindows(extension.platforms);
  });
  for (Extension &extension : extensions)
    extension.id = QStringLiteral("store.orvanta.%1").arg(extension.name);
}

} // namespace OrvantaStore
