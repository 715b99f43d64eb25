#include "clients/cli/script_commands.h"

#include "common/paths.h"

#include "clients/cli/commands.h"

#include <array>
#include <format>
#include <iostream>

namespace cli {

namespace {

constexpr std::array<std::string_view, 10> kLanguageNames{"bash", "python", "javascript", "typescript", "ruby",
                                                          "perl", "php",    "lua",        "go",         "swift"};

struct LanguageTemplate {
  std::string_view shebang;
  std::string_view comment;
  std::string_view exec;
  std::string_view body;
};

constexpr std::array<LanguageTemplate, 10> kTemplates{{
    {"#!/bin/bash", "#", R"(["/bin/bash"])", R"(echo "Hello world!")"},
    {"#!/usr/bin/env python3", "#", R"(["/usr/bin/env", "python3"])", R"(print("Hello world!"))"},
    {"#!/usr/bin/env node", "//", R"(["/usr/bin/env", "node"])", R"(console.log('Hello world!');)"},
    {"#!/usr/bin/env ts-node", "//", R"(["/usr/bin/env", "ts-node"])", R"(console.log('Hello world!');)"},
    {"#!/usr/bin/env ruby", "#", R"(["/usr/bin/env", "ruby"])", R"(puts 'Hello world!')"},
    {"#!/usr/bin/env perl", "#", R"(["/usr/bin/env", "perl"])", R"(print "Hello world!\n";)"},
    {"#!/usr/bin/env php", "//", R"(["/usr/bin/env", "php"])", R"(echo "Hello world!\n";)"},
    {"#!/usr/bin/env lua", "--", R"(["/usr/bin/env", "lua"])", R"(print("Hello world!"))"},
    {"#!/usr/bin/env go", "//", R"(["/usr/bin/env", "go", "run"])",
     "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tfmt.Println(\"Hello world!\")\n}"},
    {"#!/usr/bin/env swift", "//", R"(["/usr/bin/env", "swift"])", R"(print("Hello world!"))"},
}};

// Replaces every `placeholder`, never searching the inserted text again.
void replaceAll(std::string &text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
    text.replace(at, placeholder.size(), value);
    at += value.size();
  }
}

std::string joined(const std::vector<std::string> &names) {
  std::string text;
  for (const auto &name : names)
    text += (text.empty() ? "" : ", ") + name;
  return text;
}

} // namespace

std::vector<std::string> supportedScriptLanguages() { return {kLanguageNames.begin(), kLanguageNames.end()}; }

std::optional<ScriptLanguage> parseScriptLanguage(std::string_view name) {
  for (std::size_t i = 0; i < kLanguageNames.size(); ++i) {
    if (kLanguageNames[i] == name)
      return ScriptLanguage(i);
  }
  return std::nullopt;
}

std::optional<ScriptOutputMode> parseScriptOutputMode(std::string_view name) { return outputModeFromName(name); }

std::string_view scriptOutputModeName(ScriptOutputMode mode) { return outputModeName(mode); }

std::string scriptTemplateFor(std::string_view title, ScriptLanguage language, ScriptOutputMode mode) {
  const LanguageTemplate &entry = kTemplates[std::size_t(language)];
  std::string text(entry.shebang);
  text += '\n';
  if (language == ScriptLanguage::php)
    text += "<?php\n";
  const std::string prefix = std::string(entry.comment) + " ";
  text += prefix + "@orvanta.schemaVersion 1\n";
  text += prefix + "@orvanta.title {title}\n";
  text += prefix + "@orvanta.mode {mode}\n";
  text += prefix + "@orvanta.exec " + std::string(entry.exec) + "\n\n";
  text += entry.body;
  replaceAll(text, "{mode}", scriptOutputModeName(mode));
  replaceAll(text, "{title}", title);
  return text;
}

void ScriptTemplateCommand::setup(CLI::App *app) {
  app->add_option("-t,--title", m_title, "Title for the script")->required();
  app->add_option("-l,--lang", m_lang, "Language for the script")->default_val("bash");
  app->add_option("-m,--mode", m_mode, "Output mode (fullOutput, compact, inline, silent, terminal)")
      ->default_val("fullOutput");
}

bool ScriptTemplateCommand::run(CLI::App *) {
  const auto language = parseScriptLanguage(m_lang);
  if (!language) {
    throw CLI::ValidationError("--lang", "Invalid language: " + m_lang +
                                             "\n\nSupported languages: " + joined(supportedScriptLanguages()));
  }
  const auto mode = parseScriptOutputMode(m_mode);
  if (!mode) {
    throw CLI::ValidationError("--mode", "Invalid output mode: " + m_mode +
                                             "\n\nSupported modes: fullOutput, compact, inline, silent, terminal");
  }
  std::cout << scriptTemplateFor(m_title, *language, *mode) << '\n';
  // Beside the script, not in it: the template is usually redirected into its file.
  std::cerr << "Save it in " << core::serverScriptsDir().string()
            << " (or a custom directory of Script Commands) and it is listed as soon as it is saved.\n";
  return true;
}

void ScriptCheckCommand::setup(CLI::App *app) {
  app->add_option("file", m_file, "Path to the script file to validate")->required();
}

bool ScriptCheckCommand::run(CLI::App *) {
  const std::filesystem::path path(std::u8string(m_file.begin(), m_file.end()));
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory &&
      error != std::errc::filename_too_long && error != std::errc::invalid_argument)
    throw std::filesystem::filesystem_error("exists", path, error);
  if (!exists) {
    std::cerr << "Error: File not found: " << m_file << '\n';
    return false;
  }
  // Named as compilers name a fault, "bad.sh:3: ...", so that an editor or a terminal leads there.
  if (const std::optional<ScriptHeaderProblem> problem = checkScriptHeaderFile(path)) {
    std::cerr << m_file << (problem->line > 0 ? ":" + std::to_string(problem->line) : std::string()) << ": "
              << problem->message.toStdString() << '\n';
    return false;
  }
  // Silence would leave the author wondering whether anything was checked.
  std::cout << "No problems found in " << m_file << '\n';
  return true;
}

} // namespace cli
