// The fallback manager over a real root item manager with fallback-capable test items: the two
// groups, moving an item between them, what lands in settings.json, and the order under a filter.
#include "server/root/manage_fallback_view_host.h"

#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include "tests/support/root/test_root_items.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A plain view that lies at the bottom of the stack, so the manager view under test is pushed over
// another one, as a later view. It has no properties of its own, and the tests never look at its
// QML.
class FallbackBottomView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(QStringLiteral("qrc:/qt/qml/Orvanta/TestView.qml")); }
  QVariantMap qmlProperties() const override { return {}; }
};

// The inherited constructors let make_shared build it from an id and a title like any plain test
// item; the one difference is the answer to isSuitableForFallback().
class FallbackItem : public testsupport::TestPlainItem {
public:
  using TestPlainItem::TestPlainItem;
  bool isSuitableForFallback() const override { return true; }
};

// Each test builds its own bench, so no enabled fallback or settings file carries over from one
// test to the next.
class FallbackBench {
public:
  // The order matters: the root item manager takes a reference to the configuration, so the
  // configuration is registered first, and the navigation controller gets the context only once
  // its services are set.
  FallbackBench() {
    registry.setConfig(std::make_unique<config::Manager>(settingsPath()));
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));
    auto provider = std::make_unique<testsupport::TestRootProvider>("test");
    // Three capable items and one plain one: a full "Available" group is therefore one header and
    // three items, the four rows the tests count.
    for (const auto &[id, title] : {std::pair{"web", "Search the Web"}, std::pair{"wiki", "Search Wiki"},
                                    std::pair{"files", "Search Files"}})
      provider->items.push_back(std::make_shared<FallbackItem>(EntrypointId{"test", id}, QString::fromLatin1(title)));
    // Not fallback-capable: never listed.
    provider->addItem("plain", "Search Plainly");
    // The items are added before this line because the move leaves provider null.
    manager().addProvider(std::move(provider));
    manager().reloadProviders();
    context.services = &registry;
    navigation = std::make_unique<NavigationController>(&context);
    // The context holds a bare pointer; the unique_ptr member stays the owner.
    context.navigation = navigation.get();
    navigation->pushView(new FallbackBottomView);
    navigation->showWindow();
  }
  // The navigation goes first, while the registry and the context it points to still exist. The
  // deferred deletes it may have posted are then delivered by hand, since no event loop runs here,
  // and also before the services are destroyed.
  ~FallbackBench() {
    navigation.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The same path is given to the configuration and read back by storedFallbacks(), so the tests
  // see what was really written to disk.
  std::filesystem::path settingsPath() const {
    return std::filesystem::path(profile.root().toStdString()) / "settings.json";
  }
  RootItemManager &manager() { return *registry.rootItemManager(); }

  // Pushes first and calls pushed() after, so the view is already on the stack when it fills its
  // list. The returned pointer is for looking only; the caller must not delete it.
  ManageFallbackViewHost *open() {
    auto *view = new ManageFallbackViewHost;
    navigation->pushView(view);
    view->pushed();
    return view;
  }

  // Section headers as "[title]", items by title.
  std::vector<std::string> rows() const {
    // Reads the current view anew at each call and returns copies, so an earlier result stays as a
    // snapshot after the list has changed.
    std::vector<std::string> texts;
    // The cast is unchecked: whatever view is current must be a ViewHostBase.
    auto *view = static_cast<ViewHostBase *>(navigation->currentView());
    SectionListModel *model = view->listModel();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row);
      // A header keeps its text under another role than an item does, so the kind of row is
      // settled before the text is read.
      const bool header = model->data(index, SectionListModel::IsSectionRole).toBool();
      const QString text = model->data(index, header ? SectionListModel::SectionNameRole : SectionListModel::TitleRole).toString();
      texts.push_back(header ? "[" + text.toStdString() + "]" : text.toStdString());
    }
    return texts;
  }

  // Runs the Return action of a section's row.
  void runReturn(const SectionSource &section, int row) {
    // row counts items of the section from 0 and leaves out headers. The cast is needed because
    // actionPanel() cannot be called through the const reference the callers pass.
    std::unique_ptr<ActionPanelState> panel = const_cast<SectionSource &>(section).actionPanel(row);
    panel->prepare();
    // The first shortcut of the preset is the Return one. It is copied to a local because the span
    // passed to findByShortcut() refers to it.
    const Keyboard::Shortcut key = panel->shortcutPreset().at(0);
    AbstractAction *action = panel->findByShortcut(std::span(&key, 1));
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test carries on after a failure here.
    ASSERT_TRUE(action);
    // The action belongs to the panel, so the panel has to live until this call is over.
    navigation->executeAction(action);
  }

  // "fallbacks" of the user's file, which opens with comments.
  std::vector<std::string> storedFallbacks() const {
    glz::generic value;
    // The read returns an error code that is true on failure, so false means the file was parsed.
    // The jsonc variant accepts the comments.
    EXPECT_FALSE(glz::read_jsonc(value, testsupport::readFile(settingsPath())));
    std::vector<std::string> ids;
    // A file without the key gives an empty list, the same as a key with an empty array.
    if (value.is_object() && value.get_object().contains("fallbacks"))
      for (const glz::generic &id : value.get_object().at("fallbacks").get_array())
        ids.push_back(id.get_string());
    return ids;
  }

  // Members are destroyed in reverse order, so the temporary profile outlives the configuration
  // that keeps its file there.
  testsupport::TempProfile profile;
  ServiceRegistry registry;
  ApplicationContext context;
  std::unique_ptr<NavigationController> navigation;
};

// With x, y, z available, enabling row 1 gives [Enabled] y [Available] x z; enabling row 0 of what
// is left then gives [Enabled] x y [Available] z.
TEST(ManageFallbackViewHost, EnablingMovesAnItemFirstAndWritesItFirst) {
  FallbackBench bench;
  ManageFallbackViewHost *view = bench.open();
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText, "Search commands...");
  std::vector<std::string> rows = bench.rows();
  ASSERT_EQ(rows.size(), 4u) << "an empty enabled group shows no header";
  EXPECT_EQ(rows.front(), "[Available]");

  bench.runReturn(view->availableSection(), 1);
  // rows is still the snapshot from before the action. Index 2 is row 1 of the section, as the
  // header takes index 0.
  const std::string second = rows[2];
  rows = bench.rows();
  EXPECT_EQ(rows.at(0), "[Enabled]");
  EXPECT_EQ(rows.at(1), second);
  EXPECT_TRUE(bench.navigation->isWindowVisible());
  EXPECT_EQ(bench.navigation->currentView(), view) << "the view stays";

  bench.runReturn(view->availableSection(), 0);
  const std::string third = bench.rows().at(1);
  EXPECT_NE(third, second);
  const std::vector<std::string> stored = bench.storedFallbacks();
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(bench.rows().at(2), second) << "the newest enabled comes first";
  EXPECT_TRUE(stored[0].starts_with("test:")) << stored[0];
  // The order on screen, in the file and in the manager has to agree, so the manager's first item
  // is compared with the first row shown.
  EXPECT_EQ(bench.manager().fallbackItems().front()->displayName().toStdString(), third);
}

// The item is enabled through the manager before the view opens, so this also covers a view that
// starts with a filled enabled group.
TEST(ManageFallbackViewHost, DisablingTheOnlyOneEmptiesTheEnabledGroup) {
  FallbackBench bench;
  bench.manager().enableFallback(EntrypointId{"test", "wiki"});
  ManageFallbackViewHost *view = bench.open();
  EXPECT_EQ(bench.rows().at(1), "Search Wiki");
  bench.runReturn(view->enabledSection(), 0);
  const std::vector<std::string> rows = bench.rows();
  EXPECT_EQ(rows.front(), "[Available]");
  // The header and all three items: the disabled one is back among the available, and the enabled
  // header went with its last item.
  EXPECT_EQ(rows.size(), 4u);
  const std::vector<std::string> stored = bench.storedFallbacks();
  EXPECT_EQ(std::ranges::count(stored, "test:wiki"), 0);
}

TEST(ManageFallbackViewHost, AFilterKeepsTheConfiguredOrder) {
  FallbackBench bench;
  // Configured: files, then web, then wiki; "Search Wiki" matches "wiki" better than the others.
  bench.manager().enableFallback(EntrypointId{"test", "wiki"});
  // Each newly enabled item goes to the front, so the calls run from the last wanted place to the
  // first.
  bench.manager().enableFallback(EntrypointId{"test", "web"});
  bench.manager().enableFallback(EntrypointId{"test", "files"});
  bench.open();
  bench.navigation->forwardSearchText(QStringLiteral("search"));
  // All three titles contain the text. No item is left for the other group, so its header is
  // missing too.
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"[Enabled]", "Search Files", "Search the Web", "Search Wiki"}));
  bench.navigation->forwardSearchText(QStringLiteral("sw"));
  std::vector<std::string> rows = bench.rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "[Enabled]");
  const auto web = std::ranges::find(rows, "Search the Web");
  const auto wiki = std::ranges::find(rows, "Search Wiki");
  // Both must be found before they are compared: a missing "Search Wiki" would give the end
  // iterator, which lies after any hit and would let the last check pass.
  ASSERT_NE(web, rows.end());
  ASSERT_NE(wiki, rows.end());
  EXPECT_LT(web, wiki);
}

// The action lives on the test's stack and the bottom view is current at first, so the cast
// succeeds only if executing the action put a manager view on top.
TEST(ManageFallbackViewHost, TheFallbackPanelEntryPushesTheManager) {
  FallbackBench bench;
  ManageFallbackActions action;
  bench.navigation->executeAction(&action);
  EXPECT_NE(dynamic_cast<ManageFallbackViewHost *>(bench.navigation->currentView()), nullptr);
}

} // namespace
