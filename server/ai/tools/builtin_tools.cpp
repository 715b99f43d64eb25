/*
 * Builds the lists of tool descriptions for the core, clipboard and file extensions. Each entry
 * joins translated texts, an icon, a default policy and behaviour hints with a factory, and no
 * tool exists until that factory is called. The factory captures its services and checks them at
 * that moment, returning null when one is missing, so callers must handle a null tool. The
 * configuration, theme and clipboard services are held through QPointer and the file service
 * through a plain pointer, which makes its lifetime the caller's duty. Texts are translated while
 * the lists are built, so translators must be installed before that.
 */
#include "server/ai/tools/builtin_tools.h"

#include "server/ai/tools/clipboard_tools.h"
#include "server/ai/tools/config_tools.h"
#include "server/ai/tools/file_tools.h"
#include "server/ai/tools/theme_tools.h"
#include "server/themes/theme_service.h"

#include <QCoreApplication>
#include <QPointer>

namespace AI {

namespace {

// What a tool states about its own behaviour. An unset field means that nothing is stated, which
// differs from false, so designated initializers name only the fields a tool commits to.
struct Hints {
  std::optional<bool> readOnly;
  std::optional<bool> destructive;
  std::optional<bool> idempotent;
  std::optional<bool> openWorld;
};

// Puts one contribution together so that the lists below differ only in their data. Strings and
// the factory are taken by value and moved in.
ToolContribution contribution(std::string id, QString title, QString description, BuiltinIcon icon, ToolPolicy policy,
                              bool mcpExposed, Hints hints, std::function<std::unique_ptr<AbstractTool>()> factory) {
  ToolContribution made;
  made.id = std::move(id);
  made.title = std::move(title);
  made.description = std::move(description);
  made.icon = ImageURL::builtin(icon);
  made.defaultPolicy = policy;
  // Set here for all built-in tools; a tool that should not be deferred would need a parameter of
  // its own.
  made.deferred = true;
  made.mcpExposed = mcpExposed;
  // Copied as optionals, so an unset hint stays unset in the contribution.
  made.readOnlyHint = hints.readOnly;
  made.destructiveHint = hints.destructive;
  made.idempotentHint = hints.idempotent;
  made.openWorldHint = hints.openWorld;
  made.factory = std::move(factory);
  return made;
}

} // namespace

std::vector<ToolContribution> coreToolContributions(config::Manager *configuration, ThemeService *themeService) {
  // Guarded: a tool made during the teardown finds no configuration or themes rather than deleted ones.
  const QPointer<config::Manager> config(configuration);
  const QPointer<ThemeService> themes(themeService);
  // Shared by the tools that only read. The destructive and idempotent hints stay unset, as they
  // say nothing useful about a tool that changes nothing.
  const Hints readOnly{.readOnly = true, .openWorld = false};
  std::vector<ToolContribution> tools;
  tools.push_back(contribution(
      "read_config", QCoreApplication::translate("OrvantaExtension", "Read Configuration"), QCoreApplication::translate("OrvantaExtension", "Read the default and current Orvanta configuration."),
      BuiltinIcon::Cog, ToolPolicy::Allow, true, readOnly, [config]() -> std::unique_ptr<AbstractTool> {
        // The guard covers the moment of creation only. The tool gets a plain reference, so a tool
        // that already exists must not be run after its service has gone.
        return config ? std::make_unique<ReadConfigTool>(*config) : nullptr;
      }));
  // Changing the configuration is the one core tool that starts with Ask; the other four start
  // with Allow.
  tools.push_back(contribution(
      "write_config", QCoreApplication::translate("OrvantaExtension", "Change Configuration"), QCoreApplication::translate("OrvantaExtension", "Change your Orvanta configuration."), BuiltinIcon::Cog,
      ToolPolicy::Ask, true, {.destructive = true, .openWorld = false}, [config]() -> std::unique_ptr<AbstractTool> {
        return config ? std::make_unique<WriteConfigTool>(*config) : nullptr;
      }));
  tools.push_back(contribution(
      "read_themes", QCoreApplication::translate("OrvantaExtension", "Read Themes"), QCoreApplication::translate("OrvantaExtension", "List installed themes and read the theme file format."),
      BuiltinIcon::Brush, ToolPolicy::Allow, true, readOnly, [config, themes]() -> std::unique_ptr<AbstractTool> {
        // This tool works on both services, so losing either one is enough to get no tool.
        return config && themes ? std::make_unique<ReadThemesTool>(*config, *themes) : nullptr;
      }));
  tools.push_back(contribution("write_theme", QCoreApplication::translate("OrvantaExtension", "Write Theme"),
                               QCoreApplication::translate("OrvantaExtension", "Create your own themes. Asks before replacing an existing one."),
                               BuiltinIcon::Brush, ToolPolicy::Allow, true, {.destructive = true, .openWorld = false},
                               [themes]() -> std::unique_ptr<AbstractTool> {
                                 return themes ? std::make_unique<WriteThemeTool>(*themes) : nullptr;
                               }));
  // Idempotent because setting the same theme twice ends in the same state as setting it once, and
  // not destructive because it only changes which theme is active.
  tools.push_back(contribution(
      "set_theme", QCoreApplication::translate("OrvantaExtension", "Set Theme"), QCoreApplication::translate("OrvantaExtension", "Switch the active theme."), BuiltinIcon::Brush, ToolPolicy::Allow, true,
      {.destructive = false, .idempotent = true, .openWorld = false}, [config, themes]() -> std::unique_ptr<AbstractTool> {
        return config && themes ? std::make_unique<SetThemeTool>(*config, *themes) : nullptr;
      }));
  return tools;
}

// Both tools default to Ask, although they only read, and both may be offered over MCP. The ids
// equal what the tools return from name(), so change the two together.
std::vector<ToolContribution> clipboardToolContributions(ClipboardService *clipboard) {
  const QPointer<ClipboardService> service(clipboard);
  const Hints readOnly{.readOnly = true, .openWorld = false};
  std::vector<ToolContribution> tools;
  tools.push_back(contribution("search_history", QCoreApplication::translate("ClipboardExtension", "Search Clipboard History"),
                               QCoreApplication::translate("ClipboardExtension", "Find entries in your clipboard history."), BuiltinIcon::CopyClipboard,
                               ToolPolicy::Ask, true, readOnly, [service]() -> std::unique_ptr<AbstractTool> {
                                 // With a null `clipboard` the contribution is still listed and
                                 // only its factory yields nothing.
                                 return service ? std::make_unique<SearchClipboardTool>(*service) : nullptr;
                               }));
  tools.push_back(contribution("read_entry", QCoreApplication::translate("ClipboardExtension", "Read Clipboard Entry"),
                               QCoreApplication::translate("ClipboardExtension", "Read the full text of a clipboard history entry."),
                               BuiltinIcon::CopyClipboard, ToolPolicy::Ask, true, readOnly,
                               [service]() -> std::unique_ptr<AbstractTool> {
                                 return service ? std::make_unique<ReadClipboardEntryTool>(*service) : nullptr;
                               }));
  return tools;
}

// The service is captured as a plain pointer. The test in the search factory catches a service
// that was null from the start, but it cannot notice one destroyed later.
std::vector<ToolContribution> fileToolContributions(FileService *service) {
  std::vector<ToolContribution> tools;
  tools.push_back(contribution("search", QCoreApplication::translate("FileExtension", "Search Files"),
                               QCoreApplication::translate("FileExtension", "Find files on your computer by name."),
                               BuiltinIcon::MagnifyingGlass, ToolPolicy::Allow, true, {.readOnly = true, .openWorld = false},
                               [service]() -> std::unique_ptr<AbstractTool> {
                                 return service ? std::make_unique<SearchFilesTool>(*service) : nullptr;
                               }));
  // Passes no hints at all, so the tool is not declared read-only, and false for MCP exposure. Its
  // factory needs no service and therefore gives a tool even when `service` is null.
  tools.push_back(contribution("read", QCoreApplication::translate("FileExtension", "Read File"),
                               QCoreApplication::translate("FileExtension", "Read the content of a text file."),
                               BuiltinIcon::BlankDocument, ToolPolicy::Ask, false, {},
                               []() -> std::unique_ptr<AbstractTool> { return std::make_unique<ReadFileTool>(); }));
  return tools;
}

} // namespace AI
