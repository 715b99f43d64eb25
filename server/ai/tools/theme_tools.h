// The theme tools a model calls: "read_themes" lists the installed themes and returns the theme
// file format with the sources of the user's own themes; "write_theme" checks and saves a user
// theme file without applying it; "set_theme" configures an installed theme for the colour scheme
// the system uses now, which applies it.
//
// User themes are the files in the "themes" folder of the data directory; built-in themes and
// those of other theme folders are never written.
//
// GUI thread only; every call finishes before runRaw returns.
#pragma once

#include "server/commands/ai_tool.h"

#include <QString>

#include <filesystem>
#include <memory>

class ThemeFile;
class ThemeService;
namespace config {
class Manager;
}

namespace AI {

// <data>/themes, and the file of one id in it.
std::filesystem::path userThemesDir();
std::filesystem::path userThemePath(const std::string &id);
// 1 to 64 of "a"-"z", "0"-"9" and "-", not starting with "-".
bool isValidThemeId(std::string_view id);
// A theme whose file lies directly in userThemesDir().
bool isUserTheme(const ThemeFile &theme);

class ReadThemesTool : public AbstractTool {
public:
  // Both outlive the tool; the start-up hands its registry's.
  ReadThemesTool(config::Manager &config, ThemeService &themes) : m_config(config), m_themes(themes) {}

  std::string name() const override { return "read_themes"; }
  std::string description() const override;
  ToolTask<ToolOutput> runRaw(const std::string &arguments) override;
  std::string schema() const override;

private:
  config::Manager &m_config;
  ThemeService &m_themes;
};

class SetThemeTool : public AbstractTool {
public:
  SetThemeTool(config::Manager &config, ThemeService &themes) : m_config(config), m_themes(themes) {}

  std::string name() const override { return "set_theme"; }
  std::string description() const override;
  ToolTask<ToolOutput> runRaw(const std::string &arguments) override;
  std::optional<std::string> summary(const std::string &arguments) const override;
  std::string schema() const override;

private:
  config::Manager &m_config;
  ThemeService &m_themes;
};

class WriteThemeTool : public AbstractTool {
public:
  explicit WriteThemeTool(ThemeService &themes) : m_themes(themes) {}

  std::string name() const override { return "write_theme"; }
  std::string description() const override;
  ToolTask<ToolOutput> runRaw(const std::string &arguments) override;
  // Replacing a file asks; creating one does not, nor does a call that will fail its checks.
  bool needsApproval(const std::string &arguments) const override;
  // The question only confirms the replacement of a theme of the user's own, which allowing the
  // tool allows: another program may replace one.
  bool needsApprovalUnattended(const std::string &arguments) const override {
    static_cast<void>(arguments);
    return false;
  }
  std::optional<std::string> summary(const std::string &arguments) const override;
  std::string schema() const override;

private:
  ThemeService &m_themes;
};

} // namespace AI
