/*
 * Lists, selects and saves themes on behalf of a model, with each call returning a task that is
 * already finished. Arguments are decoded first, and a decoding error becomes the tool's error
 * result. Reading and selecting go through the theme service, while saving writes a TOML file into
 * the user's theme folder after checking id, ownership, syntax and parent, in that order. The path
 * helpers decide what counts as the user's own theme, and both the listing and the overwrite check
 * depend on them. Saving does not select the theme; that takes a separate call.
 */
#include "server/ai/tools/theme_tools.h"

#include "server/ai/tools/config_tools.h"
#include "server/ai/tools/tools_codec.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/themes/theme_service.h"
#include "server/core/file_io.h"

#include <algorithm>
#include <format>
#include <system_error>

namespace fs = std::filesystem;

namespace AI {

namespace {

ToolTask<ToolOutput> themeFailed(std::string error) { return finishedToolTask(std::unexpected(std::move(error))); }
ToolTask<ToolOutput> themeSucceeded(std::string content) { return finishedToolTask(ToolOutput{.content = std::move(content)}); }

// Every value other than Light, including Qt's Unknown, is reported as dark.
std::string schemeName() { return config::currentColorScheme() == Qt::ColorScheme::Light ? "light" : "dark"; }

std::string utf8(const QString &text) { return text.toStdString(); }

} // namespace

fs::path userThemesDir() { return core::dataDir() / "themes"; }

// Does not check the id. Callers pass it through isValidThemeId() first, because an id with a
// slash or ".." would name a file outside the folder.
fs::path userThemePath(const std::string &id) { return userThemesDir() / std::format("{}.toml", id); }

// "my-theme-2" passes; "-dark", "My-Theme" and "a.b" do not. Without dots and slashes, an id is
// always a single plain file name.
bool isValidThemeId(std::string_view id) {
  if (id.empty() || id.size() > 64 || id.front() == '-')
    return false;
  return std::ranges::all_of(id, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// A theme without a path has no file and so is not the user's. The comparison works on the path
// text alone: "themes/./x.toml" matches after normalising, a file in a subfolder does not, and
// symbolic links are not resolved.
bool isUserTheme(const ThemeFile &theme) {
  if (!theme.path())
    return false;
  return theme.path()->parent_path().lexically_normal() == userThemesDir().lexically_normal();
}

// --- read_themes ---

std::string ReadThemesTool::description() const {
  return "List the installed Orvanta themes and the active one, and return the theme file format: a commented TOML "
         "template documenting every available key, along with the source of the user's own themes. Read it before "
         "creating a theme with core_write_theme.";
}

std::string ReadThemesTool::schema() const { return emptyToolSchema(); }

ToolTask<ToolOutput> ReadThemesTool::runRaw(const std::string &arguments) {
  if (const auto args = tools::readNoArgs(arguments); !args)
    return themeFailed(args.error());
  ThemeService *service = &m_themes;
  auto themes = service->themes();
  // Sorted by id, so that the list and the sources further down come in the same predictable
  // order.
  std::ranges::sort(themes, [](const auto &a, const auto &b) { return a->id() < b->id(); });

  // May be null, in which case the text below shows an empty id.
  const auto active = service->theme();
  const config::ConfigValue &value = m_config.value();
  std::string text = std::format(
      "The system uses the {} color scheme. Active theme: {}. Configured themes: {} (light), {} (dark).\n\n"
      "Installed themes:\n",
      schemeName(), active ? utf8(active->id()) : std::string(), value.theme.light.name, value.theme.dark.name);
  for (const auto &theme : themes) {
    text += std::format("- {} \"{}\": {}", utf8(theme->id()), utf8(theme->name()), theme->isLight() ? "light" : "dark");
    if (!theme->inherits().isEmpty())
      text += std::format(", inherits {}", utf8(theme->inherits()));
    if (isUserTheme(*theme))
      text += ", user theme";
    text += '\n';
  }
  text += std::format("\nUser themes are stored in {} and can be changed with core_write_theme. Other themes are "
                      "read-only, but a user theme can inherit from any of them and override only some colors.\n\n"
                      "Theme file template:\n\n{}\n",
                      userThemesDir().string(), themeFileTemplate());
  // A second pass, so that the sources follow the template and do not break up the list.
  // isUserTheme() is true only for a theme with a path, which makes the dereference below valid.
  for (const auto &theme : themes) {
    if (!isUserTheme(*theme))
      continue;
    // A FIFO or a huge file in the folder contributes nothing rather than a hang.
    const auto source = core::readRegularFile(*theme->path());
    // A file that could not be read still gets its heading, with nothing under it.
    text += std::format("\nSource of user theme {}:\n\n{}\n", utf8(theme->id()), source ? *source : std::string());
  }
  return themeSucceeded(std::move(text));
}

// --- set_theme ---

std::string SetThemeTool::description() const {
  return "Use an installed theme for the color scheme the system currently uses (light or dark). The change applies "
         "immediately.";
}

std::string SetThemeTool::schema() const {
  return R"({"type":"object","properties":{"id":{"type":"string","description":"Id of an installed theme."}},"required":["id"],"additionalProperties":false})";
}

// Arguments that do not decode give no summary; runRaw() reports the error for them.
std::optional<std::string> SetThemeTool::summary(const std::string &arguments) const {
  const auto args = tools::readThemeIdArgs(arguments);
  return args ? std::optional(args->id) : std::nullopt;
}

ToolTask<ToolOutput> SetThemeTool::runRaw(const std::string &arguments) {
  const auto args = tools::readThemeIdArgs(arguments);
  if (!args)
    return themeFailed(args.error());
  if (!m_themes.selectTheme(QString::fromStdString(args->id), m_config))
    return themeFailed(std::format("There is no installed theme with id \"{}\".", args->id));
  return themeSucceeded(std::format("Theme {} is now used for the {} color scheme.", args->id, schemeName()));
}

// --- write_theme ---

std::string WriteThemeTool::description() const {
  return "Create or replace a user theme. Always call core_read_themes first. The content argument is the complete TOML "
         "theme file. Prefer inheriting from an existing theme with meta.inherits and only overriding the colors "
         "that change; meta.name, meta.description and meta.variant are required all the same. The id becomes the "
         "file name and can only contain lowercase letters, digits and dashes. It cannot be the id of a theme that is "
         "not a user theme. The theme is not applied: call core_set_theme afterwards to use it.";
}

std::string WriteThemeTool::schema() const {
  return R"({"type":"object","properties":{"id":{"type":"string","description":"Theme id, used as the file name."},"content":{"type":"string","description":"Complete TOML theme file."}},"required":["id","content"],"additionalProperties":false})";
}

std::optional<std::string> WriteThemeTool::summary(const std::string &arguments) const {
  const auto args = tools::readWriteThemeArgs(arguments);
  if (!args)
    return std::nullopt;
  // Shows the file name and the complete content, so whoever is asked for approval sees exactly
  // what would be written.
  return std::format("{}.toml\n\n{}", args->id, args->content);
}

// Malformed arguments and invalid ids return false because runRaw() refuses them before touching
// the disk.
bool WriteThemeTool::needsApproval(const std::string &arguments) const {
  const auto args = tools::readWriteThemeArgs(arguments);
  if (!args || !isValidThemeId(args->id))
    return false;
  std::error_code error;
  // Looks at the link itself and not at its target, so a dangling symbolic link counts as
  // existing. A failed lookup yields a type other than not_found and therefore asks as well.
  return fs::symlink_status(userThemePath(args->id), error).type() != fs::file_type::not_found;
}

// All checks come before the first change on disk, so a refused call leaves an existing theme file
// as it was.
ToolTask<ToolOutput> WriteThemeTool::runRaw(const std::string &arguments) {
  const auto args = tools::readWriteThemeArgs(arguments);
  if (!args)
    return themeFailed(args.error());
  const std::string &id = args->id;
  if (!isValidThemeId(id))
    return themeFailed(std::format("Invalid theme id \"{}\": use lowercase letters, digits and dashes only.", id));

  ThemeService *service = &m_themes;
  // An installed theme with this id is acceptable only if it is the user's own, in which case this
  // call replaces it.
  if (const auto existing = service->findTheme(QString::fromStdString(id)); existing && !isUserTheme(*existing))
    return themeFailed(std::format("\"{}\" is the id of a theme that is not a user theme. Choose another id.", id));

  const fs::path target = userThemePath(id);
  const auto parsed = ThemeFile::fromString(args->content, target);
  if (!parsed)
    return themeFailed("Invalid theme: " + utf8(parsed.error()));
  // Warnings refuse the file just as errors do. They are listed together so that the caller can
  // correct them all in one further call.
  if (!parsed->warnings.empty()) {
    std::string error = "Invalid theme:";
    for (const std::string &warning : parsed->warnings)
      error += "\n- " + warning;
    return themeFailed(std::move(error));
  }
  const QString parent = parsed->theme.inherits();
  // A parent equal to the theme's own id is not looked up, since a theme saved for the first time
  // is not installed yet.
  if (parent != QString::fromStdString(id) && !service->findTheme(parent))
    return themeFailed(std::format("meta.inherits refers to \"{}\", which is not an installed theme.", utf8(parent)));

  // Not examined: if the folder could not be made, the write below fails and reports the reason.
  std::error_code ignored;
  fs::create_directories(userThemesDir(), ignored);
  // Through "<id>.toml.tmp", removed again when either the write or the rename fails; the bytes
  // are the content exactly as received.
  if (const auto written = core::replaceFile(target, args->content); !written)
    return themeFailed(std::format("Could not write {}: {}.", target.string(), core::failureReason(written.error())));
  return themeSucceeded(std::format("Saved theme {} to {}. Call core_set_theme to use it.", id, target.string()));
}

} // namespace AI
