// What the tests of installed extensions share: a temporary profile with a user and a shipped
// extension folder, the registry over them, and a root item manager over a settings file of the
// profile, with the built-in extension "core" registered first as at start-up.
#pragma once

#include "server/commands/builtin_command_repository.h"
#include "server/config/config_manager.h"
#include "server/extensions/extension_registry.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <filesystem>
#include <memory>
#include <string>

namespace installedtest {

namespace fs = std::filesystem;

// A built-in extension with one command.
class CoreExtension : public BuiltinCommandRepository {
public:
  class Command : public BuiltinCallbackCommand {
  public:
    QString id() const override { return QStringLiteral("about"); }
    QString name() const override { return QStringLiteral("About"); }
    ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Hammer); }
    void execute(const CommandController &) override {}
  };

  CoreExtension() { addCommand(std::make_shared<Command>()); }
  QString id() const override { return QStringLiteral("core"); }
  QString displayName() const override { return QStringLiteral("Orvanta"); }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Orvanta); }
};

struct InstalledWorld {
  InstalledWorld() {
    fs::create_directories(user);
    fs::create_directories(shipped);
    registry = std::make_unique<ExtensionRegistry>(nullptr, std::vector{user, shipped});
    config = std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json");
    rootItems = std::make_unique<RootItemManager>(*config, nullptr);
    rootItems->addProvider(std::make_unique<ExtensionRootProvider>(std::make_shared<CoreExtension>()));
  }

  // Writes <folder>/package.json (and the folder).
  static void writeBundle(const fs::path &folder, const std::string &packageJson) {
    fs::create_directories(folder);
    testsupport::writeFile(folder / "package.json", packageJson);
  }

  QStringList providerIds() const {
    QStringList ids;
    for (const RootProvider *provider : rootItems->providers())
      ids.append(provider->uniqueId());
    return ids;
  }

  testsupport::TempProfile profile;
  fs::path user = fs::path(profile.root().toStdString()) / "extensions-user";
  fs::path shipped = fs::path(profile.root().toStdString()) / "extensions-shipped";
  std::unique_ptr<ExtensionRegistry> registry;
  std::unique_ptr<config::Manager> config;
  std::unique_ptr<RootItemManager> rootItems;
};

} // namespace installedtest
