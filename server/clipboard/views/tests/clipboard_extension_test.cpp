// The "clipboard" extension over a real clipboard service: how delivered preference values reach
// the service, and the erase at start-up when the root item manager adopts the extension.
#include "server/clipboard/views/clipboard_extension.h"

#include "server/clipboard/clipboard_service.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

PreferenceValues values(const std::string &json) {
  PreferenceValues parsed;
  EXPECT_FALSE(glz::read_json(parsed, json)) << json;
  return parsed;
}

class ClipboardExtensionTest : public testing::Test {
protected:
  ClipboardExtensionTest() {
    fs::create_directories(core::dataDir());
    service = std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {}, .editDirectory = {}, .findApp = {}, .frontmostApp = {}}, ClipboardServerFactory());
  }

  testsupport::TempProfile profile;
  std::unique_ptr<ClipboardService> service;
};

TEST_F(ClipboardExtensionTest, DeliveredValuesReachTheServiceOverFreshDefaults) {
  ClipboardExtension extension(service.get());
  struct Case {
    const char *json;
    bool monitoring;
    std::optional<std::int64_t> eviction;
    bool warns;
  };
  // Each delivery starts from the defaults: "yes" after "0" turns monitoring back on.
  const Case cases[] = {
      {"{}", true, std::nullopt, false},
      {R"({"monitoring":"0"})", false, std::nullopt, false},
      {R"({"monitoring":"yes"})", true, std::nullopt, false},
      {R"({"monitoring":"0"})", false, std::nullopt, false},
      {R"({"monitoring":1})", true, std::nullopt, true},
      {R"({"evictionThreshold":900})", true, std::nullopt, true},
      {R"({"evictionThreshold":"900"})", true, 900, false},
      {R"({"evictionThreshold":"2592000"})", true, 2592000, false},
      {R"({"evictionThreshold":"31536000"})", true, 31536000, false},
      {R"({"evictionThreshold":"never"})", true, std::nullopt, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.json);
    testsupport::LogCapture log;
    extension.applyPreferenceValues(values(c.json));
    EXPECT_EQ(service->isMonitoring(), c.monitoring);
    EXPECT_EQ(service->evictionThreshold(), c.eviction);
    const auto warnings = log.texts(QtWarningMsg);
    const bool warned = std::ranges::any_of(warnings, [](const std::string &line) {
      return line.starts_with("Ignoring preference");
    });
    EXPECT_EQ(warned, c.warns);
  }

  extension.applyPreferenceValues(
      values(R"({"ignorePasswords":false,"preserveTagged":false,"ignoredApps":["notes","C:\\x.exe"]})"));
  EXPECT_FALSE(service->ignoresPasswords());
  EXPECT_FALSE(service->preservesTagged());
  EXPECT_EQ(service->ignoredApps(), (QList<QByteArray>{"notes", "C:\\x.exe"}));
  extension.applyPreferenceValues(values("{}"));
  EXPECT_TRUE(service->ignoresPasswords());
  EXPECT_TRUE(service->preservesTagged());
  EXPECT_TRUE(service->ignoredApps().isEmpty());
}

TEST_F(ClipboardExtensionTest, AdoptingTheExtensionAppliesItsValuesThenErasesWhenAsked) {
  // A stored entry, copied while monitoring.
  service->setMonitoring(true);
  ClipboardService::StoreJob job;
  job.databasePath = core::dataDir() / "clipboard.db";
  job.payloadDir = core::dataDir() / "clipboard-data";
  job.selection = ClipboardSelection{{{QStringLiteral("text/plain;charset=utf-8"), "kept?"}}, std::nullopt, false};
  job.hash = clipboard::md5Hex("kept?");
  job.kind = ClipboardOfferKind::Text;
  job.preferredMimeType = QStringLiteral("text/plain;charset=utf-8");
  ClipboardDatabase database(job.databasePath, std::nullopt);
  ClipboardHistoryEntry entry;
  ASSERT_TRUE(ClipboardService::store(database, job, entry));
  const auto total = [&] {
    QFuture<ClipboardHistoryPage> page = service->listAll(10, 0, {});
    page.waitForFinished();
    return page.result().totalCount;
  };
  ASSERT_EQ(total(), 1);

  const fs::path settings = fs::path(profile.root().toStdString()) / "settings.json";
  testsupport::writeFile(settings,
                         R"({"providers":{"clipboard":{"preferences":{"eraseOnStartup":true,"monitoring":"0"}}}})");
  config::Manager config(settings);
  RootItemManager manager(config, nullptr);
  manager.addProvider(std::make_unique<ExtensionRootProvider>(std::make_shared<ClipboardExtension>(service.get())));
  EXPECT_FALSE(service->isMonitoring());
  EXPECT_EQ(total(), 0);
}

TEST_F(ClipboardExtensionTest, IdentityAndCommands) {
  ClipboardExtension extension(service.get());
  EXPECT_EQ(extension.id(), QStringLiteral("clipboard"));
  EXPECT_EQ(extension.preferenceId(), QStringLiteral("clipboard"));
  std::vector<std::string> ids;
  for (const auto &command : extension.commands())
    ids.push_back(command->uniqueId().toString());
  EXPECT_EQ(ids, (std::vector<std::string>{"clipboard:history", "clipboard:clear", "clipboard:clear-history"}));
  const std::vector<Preference> declared = extension.preferences();
  ASSERT_EQ(declared.size(), 6u);
}

} // namespace
