#include "server/extensions/api/extension.h"

#include "server/core/application_context.h"
#include "server/extensions/api/extension_command_runtime.h"
#include "server/extensions/api/extension_tool.h"
#include "server/extensions/extension_registry.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/views/settings_controller.h"

#include <QSet>

#include <system_error>
#include <utility>

namespace {

bool entryExists(const std::filesystem::path &path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

QString extensionIdOf(const QString &author, const QString &folder) {
  return QStringLiteral("@%1/%2").arg(author, folder);
}

} // namespace

ImageURL defaultExtensionIcon() {
  return ImageURL(BuiltinIcon::Hammer).setBackgroundTint(ThemeColorRole::AccentCyan);
}

// --- ExtensionCommand ---

ExtensionCommand::ExtensionCommand(ExtensionFacts extension, ExtensionManifest::Command command)
    : m_extension(std::move(extension)), m_command(std::move(command)) {}

EntrypointId ExtensionCommand::uniqueId() const {
  return {extensionIdOf(m_extension.author, m_extension.id).toStdString(), m_command.name.toStdString()};
}

ImageURL ExtensionCommand::iconUrl() const {
  const std::filesystem::path assets = m_extension.path / "assets";
  if (m_command.icon && !m_command.icon->isEmpty())
    if (const std::filesystem::path own = assets / m_command.icon->toStdString(); entryExists(own))
      return ImageURL::local(own);
  if (!m_extension.icon.isEmpty())
    if (const std::filesystem::path shared = assets / m_extension.icon.toStdString(); entryExists(shared))
      return ImageURL::local(shared);
  return defaultExtensionIcon();
}

QString ExtensionCommand::authorHandle() const {
  switch (m_extension.origin) {
  case ExtensionOrigin::RaycastStore:
    return m_extension.author + QStringLiteral("@raycast");
  case ExtensionOrigin::OrvantaStore:
    return m_extension.author + QStringLiteral("@orvanta");
  case ExtensionOrigin::Local:
    break;
  }
  return m_extension.author + QStringLiteral("@local");
}

std::unique_ptr<CommandContext> ExtensionCommand::createContext(const std::shared_ptr<AbstractCmd> &self) const {
  return std::make_unique<ExtensionCommandRuntime>(std::static_pointer_cast<AbstractExtensionCommand>(self));
}

void ExtensionCommand::setSubtitleOverride(std::optional<QString> subtitle) {
  if (subtitle && subtitle->isEmpty())
    subtitle.reset();
  m_subtitle = std::move(subtitle);
}

bool ExtensionCommand::openPreferences(ApplicationContext *context) {
  if (!context || !context->settings)
    return false;
  context->settings->openEntrypointSettings(uniqueId());
  return true;
}

std::optional<std::int64_t> ExtensionCommand::interval() const {
  if (m_command.mode != CommandMode::NoView)
    return std::nullopt;
  return m_command.interval;
}

PreferenceValues ExtensionCommand::preferenceValues(const RootItemManager &rootItems) const {
  return rootItems.itemPreferenceValues(uniqueId());
}

// --- ExtensionToolCommand ---

namespace {

ExtensionManifest::Command toolAsCommand(const ExtensionManifest::Tool &tool, ExtensionOrigin origin) {
  ExtensionManifest::Command command;
  command.name = tool.name;
  command.title = tool.title;
  command.description = tool.description;
  command.mode = CommandMode::NoView;
  command.preferences = tool.preferences;
  command.entrypoint = tool.entrypoint;
  command.origin = origin;
  return command;
}

} // namespace

ExtensionToolCommand::ExtensionToolCommand(ExtensionFacts extension, const ExtensionManifest::Tool &tool)
    : ExtensionCommand(extension, toolAsCommand(tool, extension.origin)) {}

PreferenceValues ExtensionToolCommand::preferenceValues(const RootItemManager &rootItems) const {
  PreferenceValues values = rootItems.providerPreferenceValues(QString::fromStdString(uniqueId().provider));
  for (auto &[name, value] : rootItems.toolPreferenceValues(uniqueId(), preferences()))
    values[name] = std::move(value);
  return values;
}

bool ExtensionToolCommand::openPreferences(ApplicationContext *context) {
  if (!context || !context->settings)
    return false;
  const EntrypointId id = uniqueId();
  return context->settings->openToolSettings(QString::fromStdString(id.provider), QString::fromStdString(id.entrypoint));
}

// --- Extension ---

Extension::Extension(ExtensionManifest manifest, ServiceRegistry *services)
    : m_manifest(std::move(manifest)), m_services(services) {
  m_commands.reserve(m_manifest.commands.size());
  const ExtensionCommand::ExtensionFacts shared = facts();
  for (const ExtensionManifest::Command &command : m_manifest.commands)
    m_commands.push_back(std::make_shared<ExtensionCommand>(shared, command));
}

ExtensionCommand::ExtensionFacts Extension::facts() const {
  return {.id = m_manifest.id,
          .name = m_manifest.name,
          .title = m_manifest.title,
          .icon = m_manifest.icon,
          .preferences = m_manifest.preferences,
          .path = m_manifest.path,
          .author = m_manifest.author,
          .origin = m_manifest.origin};
}

std::vector<AI::ToolContribution> Extension::tools() const {
  std::vector<AI::ToolContribution> contributions;
  contributions.reserve(m_manifest.tools.size());
  const ExtensionCommand::ExtensionFacts shared = facts();
  for (const ExtensionManifest::Tool &tool : m_manifest.tools) {
    ImageURL icon = iconUrl();
    if (tool.icon && !tool.icon->isEmpty())
      icon = ImageURL::local(m_manifest.path / "assets" / tool.icon->toStdString()).setFallback(icon);
    auto command = std::make_shared<ExtensionToolCommand>(shared, tool);

    AI::ToolContribution contribution;
    contribution.id = tool.name.toStdString();
    contribution.title = tool.title;
    contribution.description = tool.description;
    contribution.icon = std::move(icon);
    contribution.preferences = tool.preferences;
    contribution.defaultPolicy = AI::ToolPolicy::Ask;
    contribution.deferred = true;
    contribution.mcpExposed = true;
    if (tool.confirmation) {
      contribution.readOnlyHint = false;
      contribution.destructiveHint = true;
    }
    contribution.factory = [tool, command, services = m_services]() -> std::unique_ptr<AI::AbstractTool> {
      return std::make_unique<ExtensionTool>(tool, command, services);
    };
    contributions.push_back(std::move(contribution));
  }
  return contributions;
}

QString Extension::id() const { return extensionIdOf(m_manifest.author, m_manifest.id); }

std::vector<std::shared_ptr<AbstractCmd>> Extension::commands() const {
  return {m_commands.begin(), m_commands.end()};
}

ImageURL Extension::iconUrl() const {
  if (m_manifest.icon.isEmpty())
    return defaultExtensionIcon();
  return ImageURL::local(m_manifest.path / "assets" / m_manifest.icon.toStdString()).setFallback(defaultExtensionIcon());
}

// --- the providers of installed extensions ---

namespace installed_extensions {

QStringList addProviders(RootItemManager &rootItems, ServiceRegistry *services,
                         const std::vector<ExtensionManifest> &manifests) {
  QStringList ids;
  for (const ExtensionManifest &manifest : manifests) {
    auto extension = std::make_shared<Extension>(manifest, services);
    ids.append(extension->id());
    rootItems.addProvider(std::make_unique<ExtensionRootProvider>(std::move(extension)));
  }
  return ids;
}

void reload(ExtensionRegistry &registry, RootItemManager &rootItems, ServiceRegistry *services) {
  const QStringList loadedList = addProviders(rootItems, services, registry.scanAll());
  const QSet<QString> loaded(loadedList.begin(), loadedList.end());
  // Collected first: pruning unregisters and deletes providers. A built-in extension is never
  // an Extension, whatever its author; an installed one authored "orvanta" is still pruned.
  QStringList gone;
  for (const ExtensionRootProvider *provider : rootItems.extensionProviders())
    if (dynamic_cast<const Extension *>(provider->extension().get()) && !loaded.contains(provider->uniqueId()))
      gone.append(provider->uniqueId());
  for (const QString &id : gone)
    rootItems.pruneProvider(id);
  rootItems.reloadProviders();
}

} // namespace installed_extensions
