/*
 * Turns the manifests from a registry scan into list rows, each with an icon, an origin tag and an
 * action panel. The host attaches its section to the list model once in initialize(); after that
 * reload() swaps in a whole new vector of manifests, so nothing is merged between scans. Both
 * pushed() and the registry's change signal lead to reload().
 */
#include "server/extensions/store/installed_extensions_view_host.h"

#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/store/store_rows.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/section_list_model.h"

// --- InstalledExtensionsSection ---

QString InstalledExtensionsSection::title() const { return tr("Installed Extensions ({count})"); }

ImageURL InstalledExtensionsSection::icon(const ExtensionManifest &manifest) const {
  // Without this return an empty name would resolve to the assets folder itself. A manifest at
  // /x/foo with the icon "a.png" gives /x/foo/assets/a.png.
  if (manifest.icon.isEmpty())
    return ImageURL(BuiltinIcon::Plug);
  return ImageURL::local(manifest.path / "assets" / manifest.icon.toStdString()).setFallback(ImageURL(BuiltinIcon::Plug));
}

std::vector<ListItemAccessory> InstalledExtensionsSection::accessories(const ExtensionManifest &manifest) const {
  const auto tag = [](QString text, ThemeColorRole color, BuiltinIcon icon) {
    return std::vector<ListItemAccessory>{ListItemAccessory{
        .text = std::move(text), .color = ColorLike(color), .tooltip = {}, .isTag = true, .icon = ImageURL(icon)}};
  };
  switch (manifest.origin) {
  case ExtensionOrigin::Local:
    return tag(tr("Local"), ThemeColorRole::AccentCyan, BuiltinIcon::Box);
  case ExtensionOrigin::OrvantaStore:
    return tag(QStringLiteral("Orvanta"), ThemeColorRole::CoreAccent, BuiltinIcon::Orvanta);
  case ExtensionOrigin::RaycastStore:
    return tag(QStringLiteral("Raycast"), ThemeColorRole::AccentRed, BuiltinIcon::Raycast);
  }
  // Reached only by an origin value outside the three cases, which leaves the row without a tag.
  // With no default case, compilers can warn when an enumerator is added and not handled here.
  return {};
}

std::unique_ptr<ActionPanelState> InstalledExtensionsSection::buildActionPanel(const ExtensionManifest &manifest) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->title = manifest.title;
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->addSection()->addAction(store_rows::uninstallExtension(manifest.id));

  ActionPanelSectionState *copies = panel->addSection(tr("Copy"));
  // Hands back the added action so that the caller can attach a shortcut to it; the ID and author
  // entries go without one.
  const auto copy = [copies](const QString &text, const QString &title) {
    return copies->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{text}, title));
  };
  copy(manifest.name, tr("Copy Name"))->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyNameAction)};
  copy(manifest.id, tr("Copy ID"));
  copy(core::pathText(manifest.path), tr("Copy Path"))->shortcuts = {
      Keyboard::Shortcut::fromKeybind(Keybind::CopyPathAction)};
  copy(manifest.author, tr("Copy Author"));
  return panel;
}

fuzzy::Match InstalledExtensionsSection::match(const ExtensionManifest &manifest, const fzf::Query &query,
                                               fzf::Matcher &matcher) const {
  // Each text has its own buffer because all three conversions are in use during the same call.
  // The buffers are mutable members written from a const method, so two matches must not run on
  // one section at once.
  return matcher.matchWeighted({{fzf::toUtf8(manifest.title, m_titleBuffer), 1.0},
                                {fzf::toUtf8(manifest.description, m_descriptionBuffer), 0.5},
                                {fzf::toUtf8(manifest.author, m_authorBuffer), 0.2}},
                               query);
}

// --- InstalledExtensionsViewHost ---

void InstalledExtensionsViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search extensions..."));
  const ApplicationContext *app = context();
  // Passing this as the receiver makes Qt drop the connection when the view is destroyed, so a
  // later change cannot call into a dead host.
  if (ExtensionRegistry *registry = app && app->services ? app->services->extensionRegistry() : nullptr)
    connect(registry, &ExtensionRegistry::extensionsChanged, this, &InstalledExtensionsViewHost::reload);
}

void InstalledExtensionsViewHost::pushed() { reload(); }

void InstalledExtensionsViewHost::reload() {
  const ApplicationContext *app = context();
  // Looked up again on each scan instead of being kept as a pointer; when it is null, the list is
  // emptied, not left with old rows.
  ExtensionRegistry *registry = app && app->services ? app->services->extensionRegistry() : nullptr;
  m_section.setItems(registry ? registry->scanAll() : std::vector<ExtensionManifest>{});
}
