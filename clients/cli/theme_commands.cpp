#include "commands.h"

#include "ipc/ipc_client.h"

#include <iostream>
#include <stdexcept>

namespace cli {

namespace {

constexpr std::string_view kThemeTemplate = R"(# This file demonstrates all available theme configuration options for Orvanta.
# You don't need to define all of these: only override what you want to customize.
# Undefined colors will be automatically derived from core colors or inherited from base themes.
#
# Check out the full documentation at https://docs.orvanta.app/theming

[meta]
name = "Orvanta Dark"
description = "Default Orvanta dark palette"
variant = "dark"                              # "dark" | "light": impacts what icon to show in some circumstances
inherits = "orvanta-dark"
icon = "icons/theme-name.png"                 # Optional: path to theme icon (relative to the theme directory it is placed in if not an absolute path)

[colors.core]
accent = "#b8944e"
accent_foreground = "#0f1014"
background = "#0f1014"
foreground = "#e7e5e4"
secondary_background = "#15161b"
border = "#2a241c"

[colors.main_window]
border = "#2a241c"
footer = { background = "colors.core.secondary_background" }

[colors.settings_window]
border = "#2a241c"

[colors.accents]
blue = "#2f6fed"
green = "#3a9c61"
magenta = "#bc8cff"
orange = "#f0883e"
red = "#b9543b"
yellow = "#c9a76e"
cyan = "#18a5b3"
purple = "#bc8cff"

# For now, shortcuts cannot have their own dedicated background
[colors.shortcut]
border = "colors.core.border"

[colors.text]
default = "colors.core.foreground"
muted = "#a8a29e"
danger = "#b9543b"
success = "#3a9c61"
placeholder = "#78716c"
selection = { background = "#b8944e", foreground = "#0f1014" }

[colors.text.links]
default = "#c9a76e"
visited = "#bc8cff"

[colors.input]
border = "#2a241c"
border_focus = "#b8944e"
border_error = "#b9543b"

[colors.button.primary]
background = "#1c1d23"
foreground = "#e7e5e4"
hover = { background = "#bb1c1d23" }
focus = { outline = "colors.core.accent" }

[colors.list.item.hover]
foreground = "#e7e5e4"
secondary_foreground = "#e7e5e4"

[colors.list.item.selection]
background = "#1c1d23"
foreground = "#e7e5e4"
secondary_background = "#1c1d23"
secondary_foreground = "#e7e5e4"

[colors.grid.item]
background = "#15161b"
hover = { outline = "#e7e5e4" }
selection = { outline = "#e7e5e4" }

[colors.scrollbars]
background = "#2a241c"

[colors.loading]
bar = "#b8944e"
spinner = "#e7e5e4"
)";

} // namespace

void TemplateThemeCommand::setup(CLI::App *app) { app->alias("tmpl"); }

bool TemplateThemeCommand::run(CLI::App *) {
  std::cout << kThemeTemplate << '\n';
  return true;
}

void SetCliThemeCommand::setup(CLI::App *app) {
  app->add_option("theme_id", m_themeId, "")->required()->type_name("TEXT");
}

bool SetCliThemeCommand::run(CLI::App *) {
  const auto id = m_themeId.u8string();
  if (auto sent = sendDeeplink("orvanta://theme/set/" + std::string(id.begin(), id.end()), {}); !sent)
    throw std::runtime_error("Failed to set theme: " + sent.error());
  return true;
}

} // namespace cli
