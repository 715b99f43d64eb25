// The search narrowed to one root provider: what it lists and how a reload refreshes it.
#include "server/root/provider_search_view_host.h"

#include "server/config/keybind_manager.h"
#include "server/views/action_panel_view.h"
#include "server/views/view_command.h"

#include "tests/support/system/system_fixture.h"

#include "tests/support/log_capture.h"
#include "tests/support/root/test_root_items.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace systemtest;
using testsupport::TestApplication;
using testsupport::TestApplicationTraits;

// Two providers, one of whose items is disabled.
class ProviderFixture : public SystemFixture {
public:
  // Both providers have an item with the id and title "hammer", so only the provider part of the
  // id tells them apart. "drill" stays in its provider but is disabled, which makes two of the
  // three tools listable.
  ProviderFixture() {
    auto owned = std::make_unique<testsupport::TestRootProvider>("tools", "Tools");
    // The bare pointer is taken before the move into the manager, as owned is null afterwards;
    // tests use it to add items later.
    tools = owned.get();
    tools->addItem("hammer", "Hammer");
    tools->addItem("saw", "Saw");
    tools->addItem("drill", "Drill");
    auto other = std::make_unique<testsupport::TestRootProvider>("other", "Other");
    other->addItem("hammer", "Hammer");
    RootItemManager &manager = *registry.rootItemManager();
    manager.addProvider(std::move(owned));
    manager.addProvider(std::move(other));
    manager.reloadProviders();
    manager.disableItem(EntrypointId{"tools", "drill"});
  }

  // The text is typed only after the view has been pushed, and an empty one types nothing, so the
  // view then shows its unfiltered list.
  ProviderSearchViewHost *open(const QString &text = {}) {
    auto *view = new ProviderSearchViewHost(*tools);
    navigation->pushView(view);
    view->pushed();
    if (!text.isEmpty())
      type(text);
    return view;
  }

  // Not owned: the provider was handed to the root item manager.
  testsupport::TestRootProvider *tools = nullptr;
};

TEST(ProviderSearchViewHost, OnlyTheProvidersEnabledItems) {
  ProviderFixture bench;
  ASSERT_TRUE(bench.open());
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText, "Search Tools");
  EXPECT_EQ(bench.navigation->currentViewState()->navigationTitle, "Tools");
  std::vector<std::string> rows = bench.rows();
  // The order of the unfiltered items is not what is tested. Sorting puts the indented items
  // before the header, since a space sorts before "R".
  std::ranges::sort(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"  Hammer", "  Saw", "Results (2)"}));
  bench.type("hammer");
  // Compared unsorted, so this also pins the header above its items.
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"Results (1)", "  Hammer"})) << "the other provider's never";
  bench.type("drill");
  // A disabled item does not come back when its exact title is typed, and with no hit the header
  // is gone as well.
  EXPECT_EQ(bench.rows(), std::vector<std::string>{});
}

// After the reload "ham" matches Hammer and the new Hammer Drill but not Saw, hence two results.
// Had the reload dropped the text, Saw would be listed too and the header would count three.
TEST(ProviderSearchViewHost, AReloadRefreshesWithTheTextAsTyped) {
  ProviderFixture bench;
  ASSERT_TRUE(bench.open(QStringLiteral("ham")));
  bench.tools->addItem("hammer-drill", "Hammer Drill");
  bench.registry.rootItemManager()->reloadProviders();
  std::vector<std::string> rows = bench.rows();
  std::ranges::sort(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"  Hammer", "  Hammer Drill", "Results (2)"}));
}

} // namespace
