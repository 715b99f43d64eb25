// An extension command for the runtime's tests: an extension folder of the test's own with the
// command's script, its mode, origin and preference declarations as the test sets them, and the
// subtitle the run sets on it. Its launches are runs of the real runtime.
#pragma once

#include "server/commands/abstract_extension_command.h"
#include "server/commands/command_context.h"
#include "server/extensions/api/extension_command_runtime.h"
#include "server/images/builtin_icons.h"
#include "tests/support/test_files.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class TestExtensionCommand final : public AbstractExtensionCommand {
public:
  // Writes `script` as the command's entry point under `folder`.
  TestExtensionCommand(std::filesystem::path folder, std::string id, const std::string &script,
                       CommandMode mode = CommandMode::NoView)
      : m_folder(std::move(folder)), m_id(std::move(id)), m_mode(mode) {
    testsupport::writeFile(entrypoint(), script);
  }

  EntrypointId uniqueId() const override { return {"sample", m_id}; }
  QString name() const override { return QStringLiteral("Sample %1").arg(QString::fromStdString(m_id)); }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Hammer); }
  bool isExtension() const override { return true; }
  CommandMode mode() const override { return m_mode; }
  QString author() const override { return QStringLiteral("someone"); }
  QString authorHandle() const override { return QStringLiteral("@someone"); }
  std::vector<Preference> preferences() const override { return commandDeclarations; }
  std::vector<CommandArgument> arguments() const override { return {}; }
  QStringList keywords() const override { return {}; }
  QString repositoryDisplayName() const override { return QStringLiteral("Sample Extension"); }
  QString repositoryName() const override { return QStringLiteral("sample-extension"); }
  bool supportsFallback() const override { return false; }
  void preferenceValuesChanged(const PreferenceValues &) override {}
  bool isInternal() const override { return false; }
  QString subtitleOverride() const override { return subtitle.value_or(QString()); }
  QString navigationTitle() const override { return name(); }
  ImageURL navigationIcon() const override { return iconUrl(); }
  bool isDefaultDisabled() const override { return false; }
  QString extensionId() const override { return QStringLiteral("sample"); }
  QString commandId() const override { return QString::fromStdString(m_id); }
  // A run of the command, as the installed extensions make one.
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override;

  std::filesystem::path extensionFolder() const override { return m_folder; }
  std::filesystem::path entrypoint() const override { return m_folder / "dist" / (m_id + ".js"); }
  ExtensionOrigin origin() const override { return extensionOrigin; }
  std::vector<Preference> extensionPreferences() const override { return extensionDeclarations; }
  std::vector<Preference> commandPreferences() const override { return commandDeclarations; }
  void setSubtitleOverride(std::optional<QString> value) override { subtitle = std::move(value); }
  bool openPreferences(ApplicationContext *) override {
    ++preferencesOpened;
    return opensPreferences;
  }

  ExtensionOrigin extensionOrigin = ExtensionOrigin::Local;
  std::vector<Preference> extensionDeclarations;
  std::vector<Preference> commandDeclarations;
  std::optional<QString> subtitle;
  bool opensPreferences = false;
  int preferencesOpened = 0;

private:
  std::filesystem::path m_folder;
  std::string m_id;
  CommandMode m_mode;
};

} // namespace testsupport
