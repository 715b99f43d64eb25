#include "server/scripts/views/script_root_provider.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_action_generator.h"
#include "server/scripts/script_command_service.h"
#include "server/scripts/utf8_paths.h"
#include "server/scripts/views/script_executor_action.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"

#include <utility>

namespace {

QString scriptItemText(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

CommandArgument::Type scriptArgumentType(ScriptArgumentType type) {
  switch (type) {
  case ScriptArgumentType::password:
    return CommandArgument::Type::Password;
  case ScriptArgumentType::dropdown:
    return CommandArgument::Type::Dropdown;
  case ScriptArgumentType::text:
    break;
  }
  return CommandArgument::Type::Text;
}

} // namespace

// --- ScriptRootItem ---

ScriptRootItem::ScriptRootItem(ScriptCommandFilePtr file, QPointer<InlineScriptRefresher> refresher,
                               const ScriptMetadataStore *store)
    : m_file(std::move(file)), m_refresher(std::move(refresher)), m_store(store) {}

EntrypointId ScriptRootItem::uniqueId() const {
  return {std::string(ScriptRootProvider::kId), m_file->id().toStdString()};
}

QString ScriptRootItem::displayName() const { return scriptItemText(m_file->metadata().title); }

ImageURL ScriptRootItem::iconUrl() const { return m_file->icon(); }

QString ScriptRootItem::typeDisplayName() const { return tr("Script"); }

std::vector<CommandArgument> ScriptRootItem::arguments() const {
  std::vector<CommandArgument> arguments;
  const std::vector<ScriptArgument> &declared = m_file->metadata().arguments;
  for (std::size_t i = 0; i < declared.size(); ++i) {
    CommandArgument argument;
    argument.name = QStringLiteral("argument%1").arg(i + 1);
    argument.type = scriptArgumentType(declared[i].type);
    argument.placeholder = declared[i].placeholder ? scriptItemText(*declared[i].placeholder) : argument.name;
    argument.required = !declared[i].optional;
    if (declared[i].data) {
      std::vector<CommandArgument::Choice> choices;
      for (const ScriptArgumentData &choice : *declared[i].data)
        choices.push_back({scriptItemText(choice.title), scriptItemText(choice.value)});
      argument.data = std::move(choices);
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

QString ScriptRootItem::subtitle() const { return m_file->subtitle(m_store); }

std::vector<ListItemAccessory> ScriptRootItem::accessories() const {
  ListItemAccessory accessory;
  accessory.text = tr("Script");
  return {accessory};
}

std::unique_ptr<ActionPanelState> ScriptRootItem::actionPanel(ApplicationContext *context) const {
  ServiceRegistry *services = context ? context->services : nullptr;
  AppService *apps = services ? services->appService() : nullptr;
  RootItemManager *manager = services ? services->rootItemManager() : nullptr;

  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *primary = panel->addSection();
  ActionPanelSectionState *files = panel->addSection();
  ActionPanelSectionState *shared = panel->addSection();

  primary->addAction(std::make_shared<ScriptExecutorAction>(m_file));

  const std::filesystem::path &path = m_file->path();
  if (apps) {
    if (ApplicationPtr editor = apps->textEditor()) {
      AbstractAction *open = files->addAction(std::make_shared<OpenFileAction>(path, std::move(editor)));
      open->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::OpenAction)};
    }
    if (ApplicationPtr browser = apps->fileBrowser())
      files->addAction(
          std::make_shared<OpenFileInAppAction>(path.parent_path(), std::move(browser), tr("Open script directory")));
  }
  files->addAction(
      std::make_shared<CopyToClipboardAction>(ClipboardText{core::pathText(path)}, tr("Copy path to script")));

  if (manager)
    for (std::shared_ptr<AbstractAction> &action : RootSearchActionGenerator::generateActionPanel(*this, *manager))
      shared->addAction(std::move(action));
  return panel;
}

QStringList ScriptRootItem::keywords() const {
  QStringList keywords;
  for (const std::string &keyword : m_file->metadata().keywords)
    keywords.append(scriptItemText(keyword));
  return keywords;
}

QString ScriptRootItem::description() const {
  const std::optional<std::string> &description = m_file->metadata().description;
  return description ? scriptItemText(*description) : QString();
}

std::vector<RootItemDetailRow> ScriptRootItem::detailMetadata() const {
  const ScriptMetadata &metadata = m_file->metadata();
  const std::string_view mode = outputModeName(metadata.mode);
  std::vector<RootItemDetailRow> rows{
      {tr("Mode"), QString::fromUtf8(mode.data(), qsizetype(mode.size()))},
      {tr("Path"), core::pathText(core::compressPath(m_file->path()))},
  };
  if (metadata.author)
    rows.push_back({tr("Author"), scriptItemText(*metadata.author)});
  return rows;
}

void ScriptRootItem::rowShown(ApplicationContext *context) const {
  if (m_refresher)
    m_refresher->rowShown(m_file, QString::fromStdString(uniqueId().toString()), context);
}

// --- ScriptRootProvider ---

ScriptRootProvider::ScriptRootProvider(ScriptCommandService &service) : m_service(service) {
  connect(&service, &ScriptCommandService::scriptsChanged, this, &RootProvider::itemsChanged);
}

QString ScriptRootProvider::uniqueId() const { return QString::fromUtf8(kId.data(), qsizetype(kId.size())); }

QString ScriptRootProvider::displayName() const { return tr("Script Commands"); }

QString ScriptRootProvider::description() const {
  const std::vector<std::filesystem::path> &folders = m_service.defaultDirectories();
  const QString folder = folders.empty() ? QString() : core::pathText(folders.front());
  return tr("Scripts saved in %1, or in the custom directories below, are listed in the root search; new files are "
            "found as they are saved.")
      .arg(folder);
}

ImageURL ScriptRootProvider::icon() const { return defaultScriptIcon(); }

std::vector<std::shared_ptr<RootItem>> ScriptRootProvider::loadItems() {
  std::vector<std::shared_ptr<RootItem>> items;
  items.reserve(m_service.scripts().size());
  for (const ScriptCommandFilePtr &file : m_service.scripts())
    items.push_back(std::make_shared<ScriptRootItem>(file, &m_refresher, &m_service.metadataStore()));
  return items;
}

void ScriptRootProvider::preferencesChanged(const ScriptPreferences &preferences) {
  std::vector<std::filesystem::path> directories;
  directories.reserve(std::size_t(preferences.customDirs.size()));
  for (const QString &directory : preferences.customDirs)
    directories.push_back(scripts::pathFromUtf8(directory.toStdString()));
  m_service.setCustomDirectories(std::move(directories));
}

core::HookGuard installScripts(RootItemManager &rootItems, ScriptCommandService *scripts) {
  if (scripts)
    rootItems.addProvider(std::make_unique<ScriptRootProvider>(*scripts));
  return {};
}
