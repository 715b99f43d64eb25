// A keybind changed on the keybinds page goes through the start-up's wiring into the user file
// and comes back from it: a recorded shortcut as its text, a cleared one as the empty text, which
// loads back as no shortcut rather than the default.
#include "server/app/app_config.h"

#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/service_registry.h"
#include "server/settings/keybind_settings_model.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

// The user file's "keybinds" member, compact.
std::string keybindsOf(const std::filesystem::path &userFile) {
  const std::string text = testsupport::readFile(userFile);
  const QJsonObject object =
      QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(text.find('{')))).object();
  return QJsonDocument(object.value(u"keybinds"_s).toObject()).toJson(QJsonDocument::Compact).toStdString();
}

int rowOf(const KeybindSettingsModel &model, Keybind keybind) {
  for (int row = 0; row < model.rowCount(); ++row)
    if (model.index(row).data(KeybindSettingsModel::KeybindIdRole).toInt() == int(keybind))
      return row;
  return -1;
}

// The configuration with the keybinds wired as the start-up wires them.
class KeybindPersistence : public testing::Test {
protected:
  KeybindPersistence() {
    qunsetenv("ORVANTA_OVERRIDES");
    KeybindManager::instance()->loadFromConfig({});
    userFile = std::filesystem::path(profile.root().toStdString()) / "settings.json";
    testsupport::writeFile(userFile, "{}");
    registry.setConfig(std::make_unique<config::Manager>(userFile));
    config::Manager *manager = registry.config();
    QObject::connect(KeybindManager::instance(), &KeybindManager::keybindChanged, manager,
                     [manager](Keybind bind, const Keyboard::Shortcut &shortcut) {
                       persistKeybind(*manager, bind, shortcut);
                     });
    QObject::connect(manager, &config::Manager::configChanged, manager,
                     [](const config::ConfigValue &next, const config::ConfigValue &prev) { applyConfig(next, prev); });
  }
  ~KeybindPersistence() override {
    registry.setConfig(std::unique_ptr<config::Manager>());
    KeybindManager::instance()->loadFromConfig({});
  }

  testsupport::TempProfile profile;
  std::filesystem::path userFile;
  ServiceRegistry registry;
};

TEST_F(KeybindPersistence, ARecordedShortcutIsWrittenAsItsText) {
  KeybindSettingsModel model;
  model.setShortcut(rowOf(model, Keybind::PinAction), Qt::Key_K, (Qt::ControlModifier | Qt::ShiftModifier).toInt());
  EXPECT_EQ(keybindsOf(userFile), R"({"action.pin":"control+shift+K"})");
  registry.config()->reload();
  EXPECT_EQ(KeybindManager::instance()->shortcutFor(Keybind::PinAction),
            Keyboard::Shortcut(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier));
}

TEST_F(KeybindPersistence, AClearedShortcutStaysClearedAcrossAReload) {
  ASSERT_TRUE(KeybindManager::instance()->shortcutFor(Keybind::CopyAction).valid);
  KeybindSettingsModel model;
  model.clearShortcut(rowOf(model, Keybind::CopyAction));
  EXPECT_EQ(keybindsOf(userFile), R"({"action.copy":""})");

  // The next start: the bindings begin at their defaults and are set from the file.
  KeybindManager::instance()->loadFromConfig({});
  const config::Manager nextStart(userFile);
  KeybindManager::instance()->loadFromConfig(nextStart.value().keybinds);
  EXPECT_FALSE(KeybindManager::instance()->shortcutFor(Keybind::CopyAction).valid);
  KeybindSettingsModel reopened;
  EXPECT_EQ(reopened.index(rowOf(reopened, Keybind::CopyAction)).data(KeybindSettingsModel::ShortcutTokensRole).toList(),
            QVariantList());
}

} // namespace
