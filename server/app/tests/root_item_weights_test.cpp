// The base score of every kind of root item the program makes, read off the real item classes:
// the weight that the root search puts on a match of that kind.
#include "server/apps/views/app_root_provider.h"
#include "server/browser/views/browser_tab_provider.h"
#include "server/commands/builtin_command.h"
#include "server/platform/windows/win_control_panel_root_provider.h"
#include "server/platform/windows/win_settings_root_provider.h"
#include "server/root/command_root_item.h"
#include "server/scripts/views/script_root_provider.h"
#include "server/snippets/shortcut_service.h"
#include "server/snippets/views/shortcut_actions.h"
#include "tests/support/root/fake_app_database.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class NoteCommand : public BuiltinCallbackCommand {
public:
  QString id() const override { return u"note"_s; }
  QString name() const override { return u"Note"_s; }
  ImageURL iconUrl() const override { return {}; }
  void execute(const CommandController &) override {}
};

std::shared_ptr<RootItem> scriptItem() {
  auto file = ScriptCommandFile::fromBytes("/scripts/deploy.sh", u"deploy.sh"_s,
                                           "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Deploy\n"
                                           "# @orvanta.mode silent\n");
  EXPECT_TRUE(file) << (file ? "" : file.error().toStdString());
  return std::make_shared<ScriptRootItem>(std::make_shared<ScriptCommandFile>(*file));
}

std::shared_ptr<RootItem> shortcutItem() {
  auto shortcut = std::make_shared<Shortcut>();
  shortcut->setId(u"s1"_s);
  shortcut->setName(u"Search"_s);
  shortcut->setUrl(u"https://x.test/?q={q}"_s);
  return std::make_shared<RootShortcutItem>(shortcut);
}

TEST(RootItemWeights, EachKindOfItemCarriesItsBaseScore) {
  static const WinSettingsPage page{"display", "Display", "System", "ms-settings:display", u'\xE7F4', ""};
  const struct {
    const char *kind;
    std::function<std::shared_ptr<RootItem>()> make;
    double weight;
  } kinds[] = {
      {"application", [] { return std::make_shared<AppRootItem>(testsupport::app(u"mail"_s, u"Mail"_s)); }, 1.0},
      {"command", [] { return std::make_shared<CommandRootItem>(std::make_shared<NoteCommand>()); }, 1.1},
      {"browser tab",
       [] {
         return std::make_shared<BrowserTabRootItem>(
             BrowserExtensionService::BrowserTab{.id = 3, .title = "News", .url = "https://x.test/", .browserId = "b"});
       },
       1.1},
      {"script command", scriptItem, 1.0},
      {"saved link", shortcutItem, 1.4},
      {"Windows Settings page", [] { return std::make_shared<WinSettingsPageRootItem>(page); }, 1.0},
      {"Control Panel applet",
       [] { return std::make_shared<WinControlPanelRootItem>(ControlPanelApplet{u"Mouse"_s, u"::{a}\\::{b}"_s}); }, 1.0},
      {"Control Panel task",
       [] { return std::make_shared<WinControlPanelTaskRootItem>(ControlPanelTask{u"Fonts"_s, u"fonts"_s, {}}); }, 1.0},
  };
  for (const auto &kind : kinds) {
    const std::shared_ptr<RootItem> item = kind.make();
    ASSERT_TRUE(item) << kind.kind;
    EXPECT_DOUBLE_EQ(item->baseScore(), kind.weight) << kind.kind;
  }
}

} // namespace
