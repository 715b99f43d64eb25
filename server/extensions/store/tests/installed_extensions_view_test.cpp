// The installed-extensions view on a shown headless launcher over the real registry: its rows
// with their origin tags and icons, its search, the panel's copies through a loopback clipboard,
// and the list following installs and removals while it is open.
#include "server/extensions/store/installed_extensions_view_host.h"
#include "server/extensions/store/tests/store_world.h"

#include "server/config/keybind_manager.h"
#include "server/core/text_utils.h"
#include "server/launcher/launcher_window.h"
#include "server/views/alert_model.h"
#include "server/views/section_list_model.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using storetest::StoreWorld;
using testsupport::waitUntil;

namespace {

namespace fs = std::filesystem;

// Adds to the store world what these tests need: bundles written straight to the user folder, the
// view pushed on the launcher, and its rows as plain text.
struct InstalledViewWorld : StoreWorld {
  // Writes only the manifest. The folder name matters as much as the JSON, since the view uses it
  // as the extension's id and the origin tag follows from its prefix.
  void bundle(const std::string &folder, const std::string &packageJson) {
    testsupport::writeFile(user / folder / "package.json", packageJson);
  }
  // The raw pointer goes to the navigation and no test deletes it; the returned one is for looking
  // into the view while it is on the stack.
  InstalledExtensionsViewHost *open() {
    auto *host = new InstalledExtensionsViewHost;
    nav().pushView(host);
    return host;
  }
  // "title|accessory text" per row.
  static QStringList rows(const InstalledExtensionsViewHost &host) {
    // A row titled "Weather" with one tag "Local" becomes "Weather|Local"; a second accessory
    // would add another "|" part. Sorting at the end keeps the comparisons independent of the
    // section's own order.
    QStringList out;
    const InstalledExtensionsSection &section = host.section();
    for (int row = 0; row < section.count(); ++row) {
      QString text = section.itemTitle(row);
      for (const ListItemAccessory &accessory : section.itemAccessories(row))
        text += u'|' + accessory.text;
      out.append(text);
    }
    out.sort();
    return out;
  }
};

TEST(InstalledExtensionsView, RowsTellWhereEachExtensionCameFrom) {
  InstalledViewWorld w;
  w.bundle("weather", R"({"title":"Weather","icon":"logo.png"})");
  // The content is not a real image. That is enough, because the checks compare the icon's address
  // and never its pixels.
  testsupport::writeFile(w.user / "weather" / "assets" / "logo.png", "png");
  w.bundle("store.orvanta.notes", R"({"title":"Notes"})");
  // The manifest names an icon file that is never written, which sets up the fallback check at the
  // end.
  w.bundle("store.raycast.timer", R"({"title":"Timer","icon":"gone.png"})");
  InstalledExtensionsViewHost *host = w.open();
  EXPECT_EQ(w.nav().currentViewState()->searchPlaceholderText, u"Search extensions..."_s);
  // The section's title keeps the "{count}" placeholder as it is; the number is not filled in at
  // this level.
  EXPECT_EQ(host->section().title(), u"Installed Extensions ({count})"_s);
  EXPECT_EQ(InstalledViewWorld::rows(*host), (QStringList{u"Notes|Orvanta"_s, u"Timer|Raycast"_s, u"Weather|Local"_s}));

  const struct {
    QString folder;
    ThemeColorRole color;
    BuiltinIcon icon;
  } tags[] = {
      {u"weather"_s, ThemeColorRole::AccentCyan, BuiltinIcon::Box},
      {u"store.orvanta.notes"_s, ThemeColorRole::CoreAccent, BuiltinIcon::Orvanta},
      {u"store.raycast.timer"_s, ThemeColorRole::AccentRed, BuiltinIcon::Raycast},
  };
  const InstalledExtensionsSection &section = host->section();
  for (const auto &tag : tags) {
    const auto &items = section.items();
    // Looked up by id, since the order of the rows is not part of what this test promises.
    const auto manifest = std::ranges::find(items, tag.folder, &ExtensionManifest::id);
    // Fatal, because the lines below dereference the iterator.
    ASSERT_NE(manifest, items.end()) << tag.folder.toStdString();
    const std::vector<ListItemAccessory> accessories = section.accessories(*manifest);
    ASSERT_EQ(accessories.size(), 1u);
    EXPECT_TRUE(accessories[0].isTag) << "drawn filled";
    // If the color held another kind than a theme role, std::get would throw and the test would
    // fail.
    EXPECT_EQ(std::get<ThemeColorRole>(*accessories[0].color), tag.color) << tag.folder.toStdString();
    EXPECT_EQ(accessories[0].icon->toString(), ImageURL(tag.icon).toString());
    if (tag.folder == u"weather") {
      // Only "weather" has its icon file on disk, so its whole icon is compared: the file's path
      // with "plug" behind it.
      EXPECT_EQ(section.icon(*manifest).toString(),
                ImageURL::local(w.user / "weather" / "assets" / "logo.png").setFallback(ImageURL(BuiltinIcon::Plug)).toString());
    }
  }
  // No icon named, or its file missing: "plug" (the latter when the file is drawn).
  const auto notes = std::ranges::find(section.items(), u"store.orvanta.notes"_s, &ExtensionManifest::id);
  // Dereferenced without a check, as the loop above has already found both ids.
  EXPECT_EQ(section.icon(*notes).toString(), ImageURL(BuiltinIcon::Plug).toString());
  const auto timer = std::ranges::find(section.items(), u"store.raycast.timer"_s, &ExtensionManifest::id);
  EXPECT_EQ(section.icon(*timer).fallback(), ImageURL(BuiltinIcon::Plug).toString());
}

// Each query matches a single field of a single bundle: "zoe" stands only in Alpha's author,
// "second" only in Beta's description.
TEST(InstalledExtensionsView, AnAuthorsHandleFindsTheirExtensions) {
  InstalledViewWorld w;
  w.bundle("a", R"({"title":"Alpha","description":"first","author":"zoe"})");
  w.bundle("b", R"({"title":"Beta","description":"second","author":"max"})");
  InstalledExtensionsViewHost *host = w.open();
  w.nav().forwardSearchText(u"zoe"_s);
  EXPECT_EQ(InstalledViewWorld::rows(*host), QStringList{u"Alpha|Local"_s});
  // Beta was filtered out by the query before, so finding it shows that a new text searches the
  // full list and does not narrow the last result.
  w.nav().forwardSearchText(u"second"_s);
  EXPECT_EQ(InstalledViewWorld::rows(*host), QStringList{u"Beta|Local"_s});
}

TEST(InstalledExtensionsView, ThePanelUninstallsFirstAndCopiesThePathByteForByte) {
  InstalledViewWorld w;
  // Spaces, an umlaut, a symbol and CJK characters: a lossy conversion anywhere on the way to the
  // clipboard would change the bytes compared below.
  const std::string folder = "wëather ☂ 天気";
  // The manifest's name differs from the folder, so that Copy Name ("weather") and Copy ID (the
  // folder) can't be mistaken for each other.
  w.bundle(folder, R"({"name":"weather","title":"Weather","author":"acme"})");
  InstalledExtensionsViewHost *host = w.open();
  ASSERT_EQ(host->section().count(), 1);
  std::unique_ptr<ActionPanelState> panel = host->section().actionPanel(0);
  EXPECT_EQ(panel->title, u"Weather"_s);
  // In this text " | " separates the panel's sections and ", " the actions within one.
  EXPECT_EQ(StoreWorld::panelTitles(*panel), "Uninstall Extension | Copy Name, Copy ID, Copy Path, Copy Author");
  EXPECT_EQ(panel->sections()[1]->title(), u"Copy"_s);
  // The primary action and the shortcuts are read only after the panel is prepared.
  panel->prepare();
  EXPECT_EQ(panel->primaryAction()->title(), u"Uninstall Extension"_s);
  EXPECT_EQ(panel->primaryAction()->style, AbstractAction::Style::Danger);
  EXPECT_EQ(panel->primaryAction()->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));
  EXPECT_EQ(StoreWorld::action(*panel, u"Copy Name"_s)->shortcuts.value(0),
            Keyboard::Shortcut::fromKeybind(Keybind::CopyNameAction));
  EXPECT_EQ(StoreWorld::action(*panel, u"Copy Path"_s)->shortcuts.value(0),
            Keyboard::Shortcut::fromKeybind(Keybind::CopyPathAction));

  w.nav().executeAction(StoreWorld::action(*panel, u"Copy Path"_s));
  // Exactly one write, so the data looked at next is known to come from this copy.
  ASSERT_EQ(w.clipboardServer->written.size(), 1u);
  const auto written = std::ranges::find(w.clipboardServer->lastData, u"text/plain;charset=utf-8"_s,
                                         &ClipboardDataOffer::mimeType);
  ASSERT_NE(written, w.clipboardServer->lastData.end());
  // Compares the raw UTF-8 offer and not a decoded string, which could hide a difference in
  // encoding.
  EXPECT_EQ(written->data, QByteArray::fromStdString((w.user / folder).string()));

  // Each copy adds an entry to the clipboard's record, so the last entry belongs to the action
  // just run.
  for (const auto &[title, text] : {std::pair{u"Copy Name"_s, u"weather"_s}, std::pair{u"Copy ID"_s, QString::fromStdString(folder)},
                                    std::pair{u"Copy Author"_s, u"acme"_s}}) {
    w.nav().executeAction(StoreWorld::action(*panel, title));
    EXPECT_EQ(w.clipboardServer->written.back().text, text) << title.toStdString();
  }
}

TEST(InstalledExtensionsView, TheListFollowsInstallsAndRemovals) {
  InstalledViewWorld w;
  w.bundle("kept", R"({"title":"Kept"})");
  InstalledExtensionsViewHost *host = w.open();
  ASSERT_EQ(InstalledViewWorld::rows(*host), QStringList{u"Kept|Local"_s});

  // Empty until the callback runs, which tells "not finished" from "finished and failed". The
  // callback writes to this local by reference, so the test waits for it before going on.
  std::optional<bool> installed;
  w.registry().installFromZip(u"store.raycast.fresh"_s, w.bundleZip("fresh"), [&](bool ok) { installed = ok; });
  ASSERT_TRUE(waitUntil([&] { return installed.has_value(); }));
  ASSERT_TRUE(*installed);
  EXPECT_EQ(host->section().count(), 2) << "without reopening the view";

  // Return on the new row: the confirmation, then the removal.
  const auto &items = host->section().items();
  // The position among the items also serves as the row number that actionPanel() takes.
  const int fresh = int(std::ranges::find(items, u"store.raycast.fresh"_s, &ExtensionManifest::id) - items.begin());
  // The test owns this panel, so its action can still be run at the end, when the row it was made
  // for is gone.
  std::unique_ptr<ActionPanelState> panel = host->section().actionPanel(fresh);
  panel->prepare();
  w.nav().executeAction(panel->primaryAction());
  AlertModel &alert = *w.launcher.launcher().alertModel();
  ASSERT_TRUE(waitUntil([&] { return alert.isVisible(); }));
  EXPECT_EQ(alert.title(), u"Are you sure?"_s);
  EXPECT_EQ(alert.message(), u"All this extension data will be permanently lost. If you just want the extension to not "
                             "appear in the root search anymore, consider disabling it instead."_s);
  // Cancelled first: nothing changes and nothing is said.
  alert.cancel();
  // The toast text is the message followed by its kind, as in "Extension uninstalled success";
  // empty means none was shown.
  EXPECT_EQ(w.toast(), "");
  EXPECT_TRUE(w.registry().isInstalled(u"store.raycast.fresh"_s));
  EXPECT_EQ(host->section().count(), 2);

  // The same action runs again and has to ask again; the cancelled answer is not remembered.
  w.nav().executeAction(panel->primaryAction());
  ASSERT_TRUE(waitUntil([&] { return alert.isVisible(); }));
  alert.confirm();
  EXPECT_EQ(w.toast(), "Extension uninstalled success");
  EXPECT_EQ(InstalledViewWorld::rows(*host), QStringList{u"Kept|Local"_s});
  // The removal has to reach the disk, not just the registry's list.
  EXPECT_FALSE(fs::exists(w.user / "store.raycast.fresh"));

  // A second try finds nothing to remove.
  w.nav().executeAction(panel->primaryAction());
  // The confirmation comes up even for an extension that is gone; the failure only shows after
  // confirming.
  ASSERT_TRUE(waitUntil([&] { return alert.isVisible(); }));
  alert.confirm();
  EXPECT_EQ(w.toast(), "Failed to uninstall extension danger");
}

} // namespace
