// The command list of an extension page: handing over the same commands costs nothing, another
// provider's commands clear the filter, the filter over names and aliases, and single-row
// changes of rows the filter hides.
#include "server/settings/provider_command_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command_list_test {

using Role = ProviderCommandModel::Role;

// The alias is empty unless given, which leaves the name as the text a filter can find.
ProviderCommandRow command(const QString &id, const QString &name, const QString &alias = {}) {
  return ProviderCommandRow{.name = name, .type = "Command", .alias = alias, .entrypointId = id};
}

// "Export" has an alias that does not resemble its name, so a filter of "backup" can find it
// through the alias alone.
std::vector<ProviderCommandRow> notesCommands() {
  return {command("notes:create", "Create Note"), command("notes:search", "Search Notes", "sn"),
          command("notes:export", "Export", "backup")};
}

// Reads through the model's rows, so the result holds what the filter lets through, in the order
// shown.
std::vector<std::string> shownNames(const ProviderCommandModel &model) {
  std::vector<std::string> names;
  for (int row = 0; row < model.rowCount(); ++row)
    names.push_back(model.index(row).data(Role::NameRole).toString().toStdString());
  return names;
}

class CommandList : public ::testing::Test {
protected:
  // Members are initialised in the order they are declared: the model, its rows, then the spies.
  // With the filling moved below the spies, each test would start with signals already counted.
  ProviderCommandModel model;
  // Filled before the spies start listening.
  bool filled = (model.setCommands(notesCommands()), true);
  QSignalSpy reset{&model, &QAbstractItemModel::modelReset};
  QSignalSpy counted{&model, &ProviderCommandModel::countChanged};
  QSignalSpy totalCounted{&model, &ProviderCommandModel::totalCountChanged};
  QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
};

TEST_F(CommandList, TheSameCommandsAgainChangeNothing) {
  // A newly built list with equal contents: rows are compared by value, so an equal list must not
  // reset the view.
  model.setCommands(notesCommands());
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(counted.count(), 0);
  EXPECT_EQ(totalCounted.count(), 0);

  auto edited = notesCommands();
  edited[2].shortcut = "ctrl+e";
  model.setCommands(edited);
  EXPECT_EQ(reset.count(), 1) << "one field differs";
  // Three rows before and three after, so the reset comes without any count signal.
  EXPECT_EQ(counted.count(), 0) << "the counts did not change";
}

TEST_F(CommandList, AnotherProvidersCommandsClearTheFilter) {
  model.setFilter("export");
  ASSERT_EQ(shownNames(model), std::vector<std::string>{"Export"});
  // Neither of these names matches "export", so a filter that was kept would leave the page of the
  // new provider empty.
  model.setCommands({command("clock:now", "Show Time"), command("clock:zone", "Time Zones")});
  EXPECT_EQ(shownNames(model), (std::vector<std::string>{"Show Time", "Time Zones"}));
  EXPECT_EQ(model.count(), 2);
  EXPECT_EQ(model.totalCount(), 2);
}

// The cases run on one model, each filter replacing the last. A filter of blanks is not the same
// as none: it shows nothing, while the empty one shows all three rows. The total ignores the
// filter.
TEST_F(CommandList, FilterOverNamesAndAliases) {
  struct Case {
    const char *filter;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"", {"Create Note", "Search Notes", "Export"}},
      {"   ", {}},
      {"backup", {"Export"}},
      {"search", {"Search Notes"}},
      {"qqqzzz", {}},
  };
  for (const Case &one : cases) {
    model.setFilter(one.filter);
    EXPECT_EQ(shownNames(model), one.shown) << '"' << one.filter << '"';
    EXPECT_EQ(model.count(), int(one.shown.size()));
    EXPECT_EQ(model.totalCount(), 3);
  }
}

TEST_F(CommandList, ChangesOfHiddenRowsAreKeptWithoutDataChanged) {
  // Leaves "Export" alone, at row 0. Lookups count shown rows, so a hidden command is not found
  // although the model still holds it.
  model.setFilter("backup");
  EXPECT_EQ(model.findByEntrypointId("notes:create"), -1);
  EXPECT_EQ(model.findByEntrypointId("notes:export"), 0);

  // Setters work on all commands, not just the shown ones: true means the id is known, even when
  // its row is hidden and no signal can name it.
  EXPECT_TRUE(model.setAlias("notes:create", "cn"));
  EXPECT_TRUE(model.setEnabled("notes:create", false));
  EXPECT_FALSE(model.setShortcut("notes:unknown", "ctrl+u"));
  EXPECT_EQ(changed.count(), 0);

  EXPECT_TRUE(model.setShortcut("notes:export", "ctrl+e"));
  ASSERT_EQ(changed.count(), 1);
  // The third argument of dataChanged is the list of roles; naming the one that changed spares the
  // view the rest.
  EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{Role::ShortcutRole});

  model.setFilter("qqqzzz");
  changed.clear();
  model.setAllEnabled(false);
  EXPECT_EQ(changed.count(), 0) << "nothing shown, nothing to announce";

  model.setFilter("");
  EXPECT_EQ(model.index(0).data(Role::AliasRole).toString(), "cn");
  EXPECT_EQ(model.index(0).data(Role::IsEnabledRole).toBool(), false);
  // One signal covers the whole shown range, rows 0 to 2, instead of one for each row.
  model.setAllEnabled(true);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 2);
}

} // namespace command_list_test
