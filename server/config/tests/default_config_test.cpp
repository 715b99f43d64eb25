/*
 * Parses the configuration embedded in the Qt resources into a fresh ConfigValue and checks both
 * outcomes: members the file sets take its values, and members it leaves out keep the defaults the
 * struct was built with.
 */
#include "server/config/config_codec.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace config;

namespace {

// A failed open is recorded but does not stop the test here; the empty text it leaves then fails
// the size check.
std::string defaultText() {
  QFile file(":config.jsonc");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll().toStdString();
}

} // namespace

TEST(DefaultConfig, ReadsOverTheRecordDefaults) {
  const std::string text = defaultText();
  // The command-line client prints a byte-identical copy.
  EXPECT_EQ(text.size(), 11134u);
  EXPECT_TRUE(text.ends_with('\n'));

  ConfigValue value;
  // The reader returns an error that tests true on failure. The second read runs only then, to
  // build the message.
  ASSERT_FALSE(readConfigJsonc(value, text)) << errorText(readConfigJsonc(value, text));
  EXPECT_EQ(value.schema, kSchemaUrl);
  EXPECT_EQ(value.escape_key_behavior, "navigate_back");
  EXPECT_EQ(value.favorites, std::vector<std::string>{"clipboard:history"});
  EXPECT_EQ(value.fallbacks, std::vector<std::string>{"files:search"});
  EXPECT_EQ(value.theme.light.name, "orvanta-light");
  EXPECT_EQ(value.theme.dark.name, "orvanta-dark");
  EXPECT_EQ(value.theme.dark.icon_theme, "auto");
  EXPECT_EQ(value.launcher_window.client_side_decorations.border_width, 1) << "the file's value, not the record's 3";
  EXPECT_EQ(value.launcher_window.material, "auto");
  EXPECT_FALSE(value.launcher_window.opacity);
  EXPECT_FALSE(value.launcher_window.rounding);
  // Keys the file shows only in comments keep the record defaults.
  EXPECT_EQ(value.global_shortcuts.toggle, "alt+space");
  EXPECT_EQ(value.font.rendering, "qt");
  EXPECT_EQ(value.font.normal.size, 10.5f);
  EXPECT_EQ(value.pixmap_cache_mb, 50);
  EXPECT_TRUE(value.encrypt_sensitive_data);
  EXPECT_TRUE(value.keybinds.empty());
  EXPECT_TRUE(value.providers.empty());
}
