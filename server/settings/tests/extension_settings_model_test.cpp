// The extension pages' table over a real root item manager: which providers and items are
// listed under a filter and in which order, expanding and collapsing with the selection, the
// selection after a rebuild, and the changes that go straight to the root item manager and the
// tool registry (enabled flags, aliases, shortcuts, tool policies) with the signals the page
// follows.
#include "server/core/text_preview.h"
#include "server/extensions/api/extension.h"
#include "server/settings/extension_settings_model.h"
#include "server/settings/tests/extension_settings_fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace extension_table_test {

using exttest::column;
using exttest::FormProvider;
using exttest::World;
using Kind = FormProvider::Kind;
using Role = ExtensionSettingsModel::Role;
using Strings = std::vector<std::string>;

// Applications (a group of two), Notes (an extension of two), Empty (an extension without
// items) and a transient provider that the page never lists.
class ExtensionTable : public ::testing::Test {
protected:
  // Nothing is loaded here: a test first adds the further providers, tools or items it needs and
  // then calls world.load(). Without a filter the rows follow the order of adding, so collapsed
  // they are Applications 0, Notes 1 and Empty 2.
  ExtensionTable() {
    FormProvider &apps = world.addProvider("apps", "Applications", Kind::Group);
    apps.add("firefox", "Firefox");
    apps.add("gimp", "Gimp");
    // The kept pointer does not own the provider; tests use it to add tools or swap an item before
    // world.load().
    notes = &world.addProvider("notes", "Notes", Kind::Extension);
    notes->add("create", "Create Note");
    notes->add("search", "Search Notes");
    // Notes and Empty declare one differently named field each, so the ids in the preference form
    // tell which of the two it was filled for.
    notes->declarations = {exttest::declaration("folder", Preference::TextData{})};
    FormProvider &empty = world.addProvider("empty", "Empty", Kind::Extension);
    empty.declarations = {exttest::declaration("colour", Preference::TextData{})};
    // The transient provider is given an item on purpose: its absence from the table then comes
    // from its kind and not from having nothing to show.
    FormProvider &tabs = world.addProvider("tabs", "Tabs", Kind::Transient);
    tabs.add("one", "Tab One");
  }

  // The model is built on the first call and kept. Tests therefore load the world before they
  // touch it, and the signal spies, which take its address, watch the same object that later calls
  // act on.
  ExtensionSettingsModel &model() {
    if (!m_model)
      m_model = std::make_unique<ExtensionSettingsModel>(world.services(), world.tools());
    return *m_model;
  }
  Strings names() { return column(model(), Role::NameRole); }
  // Looks the name up among the rows shown at this moment and gives the first match, or -1 when
  // there is none, as for an item of a collapsed provider. Expanding, collapsing and filtering
  // move rows, so tests ask again after each of these instead of keeping a number.
  int rowNamed(const std::string &name) {
    const Strings shown = names();
    const auto found = std::ranges::find(shown, name);
    return found == shown.end() ? -1 : int(found - shown.begin());
  }

  World world;
  FormProvider *notes = nullptr;

private:
  // Declared after world, so it is destroyed before the services and tools it was built from.
  std::unique_ptr<ExtensionSettingsModel> m_model;
};

TEST_F(ExtensionTable, WithoutFilterEveryProviderIsListedCollapsedTheTransientOneNot) {
  world.load();
  EXPECT_EQ(names(), (Strings{"Applications", "Notes", "Empty"}));
  EXPECT_EQ(column(model(), Role::ExpandableRole), (Strings{"true", "true", "false"}))
      << "a provider without items is listed, but has nothing to expand";
  EXPECT_EQ(column(model(), Role::TypeRole), (Strings{"Group", "Extension", "Extension"}));
  EXPECT_EQ(column(model(), Role::EntrypointIdRole), (Strings{"apps", "notes", "empty"}));
  EXPECT_EQ(column(model(), Role::ProvenanceRole), (Strings{"Built-in", "Built-in", "Built-in"}));
  EXPECT_EQ(model().selectedRow(), -1);

  // Row 1 is Notes. Its two items come in as rows 2 and 3, directly below it, and Empty moves from
  // row 2 to row 4.
  model().toggleExpanded(1);
  EXPECT_EQ(names(), (Strings{"Applications", "Notes", "Create Note", "Search Notes", "Empty"}));
  // An item's id is the provider's id, a colon and its own id; a provider row carries the bare
  // provider id.
  EXPECT_EQ(column(model(), Role::EntrypointIdRole)[2], "notes:create");
  EXPECT_EQ(column(model(), Role::IndentRole), (Strings{"0", "0", "1", "1", "0"}));
}

// An extension and a command named with a megabyte, as a manifest may name them, are listed by
// one line of their names.
TEST_F(ExtensionTable, HugeNamesAreListedAsOneLine) {
  // Four characters repeated 200,000 times make 800,000, far beyond the limit for one line, so the
  // shown name must fill that limit exactly and the check below can ask for equality.
  const QString huge = QString("Big ").repeated(200'000);
  world.addProvider("big", huge, Kind::Extension).add("page", huge);
  world.load();
  bool found = false;
  for (const std::string &name : names()) {
    if (!name.starts_with("Big Big"))
      continue;
    found = true;
    EXPECT_EQ(QString::fromStdString(name).size(), core::kMaxShownLineChars);
  }
  // Without this the test would also pass if no row with the long name were listed, because the
  // loop would then check nothing.
  EXPECT_TRUE(found);
}

TEST_F(ExtensionTable, KeyboardStepsActivationAndSelectingByProviderId) {
  world.load();
  // Moving up without a selection does nothing, while moving down enters the table at row 0.
  model().moveUp();
  EXPECT_EQ(model().selectedRow(), -1);
  model().moveDown();
  EXPECT_EQ(model().selectedRow(), 0) << "from no selection to the first row";
  // On a provider row activating toggles the expansion. The selection stays on Applications at row
  // 0, so the next step down lands on Firefox at row 1.
  model().activate();
  EXPECT_EQ(names(), (Strings{"Applications", "Firefox", "Gimp", "Notes", "Empty"}));
  model().moveDown();
  EXPECT_EQ(model().selectedTitle(), "Firefox");
  EXPECT_FALSE(model().selectedIsProvider());
  // The preference form follows the selection: an item row makes a command its owner, a provider
  // row the provider.
  EXPECT_EQ(model().preferenceModel()->ownerKind(), PreferenceFormModel::OwnerKind::Command);
  model().activate();
  EXPECT_EQ(model().rowCount(), 5) << "an item row has nothing to expand";

  // Selecting by id also expands the provider: Notes was collapsed in the five rows before, and
  // its two items make them seven.
  model().selectProviderById("notes");
  EXPECT_EQ(model().selectedTitle(), "Notes");
  EXPECT_EQ(names(), (Strings{"Applications", "Firefox", "Gimp", "Notes", "Create Note", "Search Notes", "Empty"}));
  // The first id belongs to a provider that exists but is not listed, the second to none at all;
  // both leave the selection where it was.
  model().selectProviderById("tabs");
  model().selectProviderById("unknown");
  EXPECT_EQ(model().selectedTitle(), "Notes") << "ids of no listed provider change nothing";

  // Empty is row 6, the last of seven. The step down neither wraps round to the top nor clears the
  // selection.
  model().select(rowNamed("Empty"));
  model().moveDown();
  EXPECT_EQ(model().selectedTitle(), "Empty") << "the last row stays";
  // A row beyond the end is not clamped to the last one; it clears the selection, and the title
  // becomes empty.
  model().select(99);
  EXPECT_FALSE(model().hasSelection());
  EXPECT_EQ(model().selectedTitle(), "");
}

TEST_F(ExtensionTable, ProvenanceOfInstalledExtensions) {
  // One string serves as id, name and title, so the rows can be looked up by the same word that
  // identifies the extension.
  const auto manifest = [](const QString &name, const QString &author, ExtensionOrigin origin) {
    ExtensionManifest made;
    made.path = std::filesystem::path("/nowhere") / name.toStdString();
    made.id = name;
    made.name = name;
    made.title = name;
    made.author = author;
    made.origin = origin;
    return made;
  };
  // fromStore and ours have the same origin and differ only in their author, so it is the author
  // that turns the second into a built-in one. The other two show that the origin decides for
  // other authors.
  installed_extensions::addProviders(world.root(), nullptr, {manifest("fromRaycast", "someone", ExtensionOrigin::RaycastStore),
                                                    manifest("fromStore", "someone", ExtensionOrigin::OrvantaStore),
                                                    manifest("handMade", "someone", ExtensionOrigin::Local),
                                                    manifest("ours", "orvanta", ExtensionOrigin::OrvantaStore)});
  world.load();
  // Notes is in the list as well, as a provider that came without a manifest and still counts as
  // built-in.
  for (const auto &[name, provenance] : std::vector<std::pair<std::string, std::string>>{
           {"fromRaycast", "Raycast"}, {"fromStore", "Orvanta"}, {"handMade", "Local"}, {"ours", "Built-in"}, {"Notes", "Built-in"}}) {
    const int row = rowNamed(name);
    // Stops at a name that is not listed, so that the failure names the missing row instead of
    // reporting an empty provenance for row -1.
    ASSERT_GE(row, 0) << name;
    EXPECT_EQ(model().index(row).data(Role::ProvenanceRole).toString().toStdString(), provenance) << name;
  }
  model().select(rowNamed("fromRaycast"));
  EXPECT_EQ(model().selectedProvenance(), "Raycast");
}

// The three added providers hold the same item, so the text matches equally well in each and only
// the visits can decide the order.
TEST_F(ExtensionTable, FilterListsOnlyProvidersWithMatchesExpandedInTheOrderOfTheirBestItem) {
  FormProvider &first = world.addProvider("first", "First", Kind::Extension);
  first.add("alpha", "Alpha");
  FormProvider &second = world.addProvider("second", "Second", Kind::Extension);
  second.add("alpha", "Alpha");
  FormProvider &third = world.addProvider("third", "Third", Kind::Group);
  third.add("alpha", "Alpha");
  world.load();
  // Equal matches rank by visits: third, then first, then second.
  for (int visit = 0; visit < 3; ++visit)
    world.root().registerVisit({"third", "alpha"});
  // With three visits for third, one for first and none for second, the expected order differs
  // from the order of adding, which was first, second, third.
  world.root().registerVisit({"first", "alpha"});
  // Expanded by hand before the filter is set, so that this expansion can be told apart later from
  // the one the filter brings about.
  model().toggleExpanded(rowNamed("Second"));

  model().setFilter("alpha");
  EXPECT_EQ(names(), (Strings{"Third", "Alpha", "First", "Alpha", "Second", "Alpha"}))
      << "provider names are not matched, and only providers with a matching item are listed";
  EXPECT_EQ(column(model(), Role::ExpandedRole), (Strings{"true", "true", "true", "true", "true", "true"}));

  // Clearing the filter must bring back each provider's own state: the expansion shown during
  // filtering is temporary and must not be recorded as the user's.
  model().setFilter("");
  for (const std::string name : {"Applications", "Notes", "Empty", "First", "Third"})
    EXPECT_EQ(model().index(rowNamed(name)).data(Role::ExpandedRole).toBool(), false) << name;
  EXPECT_EQ(model().index(rowNamed("Second")).data(Role::ExpandedRole).toBool(), true)
      << "the provider the user expanded stays expanded";
  // The list holds provider ids, not titles. First and Third were shown expanded under the filter
  // and are still not in it.
  EXPECT_EQ(model().expandedProviders(), QStringList{"second"});
}

TEST_F(ExtensionTable, FilterSelectsTheFirstRowOrNothing) {
  world.load();
  // With Applications expanded over rows 0 to 2, Notes stands at row 3. This puts the selection on
  // a row that the filter is going to take away.
  model().toggleExpanded(0);
  model().toggleExpanded(rowNamed("Notes"));
  model().select(rowNamed("Notes"));
  ASSERT_EQ(model().selectedRow(), 3);

  // Both items of Notes match and nothing of Applications does, so three rows remain, 0 to 2. The
  // old row 3 no longer exists and the selection goes to the top.
  model().setFilter("note");
  EXPECT_EQ(model().selectedRow(), 0);
  EXPECT_EQ(model().selectedTitle(), "Notes");
  EXPECT_EQ(model().commandModel()->totalCount(), 2);

  // Created after the first filter, so it counts only the change from a selected row to none.
  QSignalSpy selected(&model(), &ExtensionSettingsModel::selectedChanged);
  model().setFilter("qqqzzzxxx");
  EXPECT_EQ(model().rowCount(), 0);
  EXPECT_EQ(model().selectedRow(), -1);
  EXPECT_FALSE(model().hasSelection());
  EXPECT_EQ(selected.count(), 1);
}

TEST_F(ExtensionTable, CollapsingMovesOrShiftsTheSelection) {
  world.load();
  // After both expansions the rows are Applications 0, Firefox 1, Gimp 2, Notes 3, Create Note 4,
  // Search Notes 5 and Empty 6; the selection is set to row 5.
  model().toggleExpanded(0);
  model().toggleExpanded(rowNamed("Notes"));
  model().select(rowNamed("Search Notes"));
  ASSERT_EQ(model().preferenceModel()->ownerKind(), PreferenceFormModel::OwnerKind::Command);

  QSignalSpy selected(&model(), &ExtensionSettingsModel::selectedChanged);
  QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);
  // Rows 4 and 5 go in a single removal. The selected item was one of them, so its provider at row
  // 3 takes over the selection, announced once.
  model().toggleExpanded(rowNamed("Notes"));
  EXPECT_EQ(model().selectedRow(), rowNamed("Notes"));
  EXPECT_EQ(model().selectedTitle(), "Notes");
  EXPECT_EQ(selected.count(), 1);
  EXPECT_EQ(removed.count(), 1);
  // Moving the selection to the provider in this way does not reload the form, so its owner and
  // the selected row may differ until the next selection.
  EXPECT_EQ(model().preferenceModel()->ownerKind(), PreferenceFormModel::OwnerKind::Command)
      << "the forms keep the item's content";

  model().select(rowNamed("Empty"));
  ASSERT_EQ(model().selectedRow(), 4);
  // Drops the signals of the collapse and of selecting Empty, so that the count below covers the
  // next collapse alone.
  selected.clear();
  model().toggleExpanded(0);
  // Only the row number changes, from 4 to 2, and the same provider stays selected; that is why no
  // selection signal is expected.
  EXPECT_EQ(model().selectedRow(), 2) << "shifted up by the two rows that went";
  EXPECT_EQ(model().selectedTitle(), "Empty");
  EXPECT_EQ(selected.count(), 0);
}

TEST_F(ExtensionTable, RebuildThatPutsAnotherProviderAtTheSelectedRowSelectsItAfresh) {
  world.load();
  model().select(rowNamed("Notes"));
  ASSERT_EQ(column(*model().preferenceModel(), PreferenceFormModel::FieldIdRole), Strings{"folder"});
  // Field 0 is the folder checked above. Where this edit ended up is looked at only at the end,
  // when the form already belongs to another provider.
  model().preferenceModel()->setFieldValue(0, QStringLiteral("~/notes"));

  QSignalSpy selected(&model(), &ExtensionSettingsModel::selectedChanged);
  world.root().reloadProviders();
  EXPECT_EQ(selected.count(), 0) << "the same provider at the same row stays selected";

  // Without Applications, Notes moves up to row 0 and Empty to row 1. A rebuild keeps the row
  // number and not the provider, so row 1 now means Empty and has to be selected anew, with one
  // signal for both calls.
  world.root().removeProvider("apps");
  world.root().reloadProviders();
  EXPECT_EQ(names(), (Strings{"Notes", "Empty"}));
  EXPECT_EQ(model().selectedRow(), 1);
  EXPECT_EQ(model().selectedProviderId(), "empty");
  EXPECT_EQ(selected.count(), 1);
  EXPECT_EQ(column(*model().preferenceModel(), PreferenceFormModel::FieldIdRole), Strings{"colour"})
      << "the form shows the provider now standing at the row";
  // The stored value is compared as JSON text, hence the quotes inside the expected string.
  EXPECT_EQ(exttest::storedJson(world.config().value().providers.at("notes").preferences, "folder"), "\"~/notes\"")
      << "the edit went to the provider it was made for";
}

TEST_F(ExtensionTable, EnablingAProviderReachesItsHiddenItemsTheCommandListAndTheUserFile) {
  world.load();
  model().select(rowNamed("Notes"));
  ASSERT_EQ(model().commandModel()->count(), 2);

  // Both signals are written into one list because their order matters here; two separate spies
  // would give only their counts.
  Strings emitted;
  QObject::connect(&model(), &ExtensionSettingsModel::providerEnabledChanged,
                   [&](const QString &id, bool enabled) { emitted.push_back("provider " + id.toStdString() + (enabled ? " on" : " off")); });
  QObject::connect(&model(), &ExtensionSettingsModel::selectedChanged, [&] { emitted.push_back("selected"); });
  // Notes is collapsed at this point, so its items have no rows. The switch has to reach them
  // through the provider and not through the table.
  model().setEnabled(rowNamed("Notes"), false);

  EXPECT_EQ(emitted, (Strings{"provider notes off", "selected"}));
  EXPECT_FALSE(model().selectedEnabled());
  EXPECT_EQ(world.config().value().providers.at("notes").enabled, false);
  EXPECT_EQ(column(*model().commandModel(), ProviderCommandModel::IsEnabledRole), (Strings{"false", "false"}));
  model().toggleExpanded(rowNamed("Notes"));
  EXPECT_EQ(column(model(), Role::EnabledRole), (Strings{"true", "false", "false", "false", "true"}))
      << "the items hidden while collapsed were switched off too";

  // Notes is still the selected provider, and the command list belongs to it.
  model().setEnabled(rowNamed("Applications"), false);
  EXPECT_EQ(column(*model().commandModel(), ProviderCommandModel::IsEnabledRole), (Strings{"false", "false"}))
      << "another provider's switch leaves the list of the selected one alone";
  // Switching the provider on again takes both items with it, just as switching it off did.
  model().setEnabled(rowNamed("Notes"), true);
  EXPECT_EQ(column(*model().commandModel(), ProviderCommandModel::IsEnabledRole), (Strings{"true", "true"}));

  // On an item row the same call writes to the item's own entry below its provider, not to the
  // provider's switch.
  model().setEnabled(rowNamed("Create Note"), true);
  EXPECT_EQ(world.config().value().providers.at("notes").entrypoints.at("create").enabled, true);
  EXPECT_EQ(model().index(rowNamed("Create Note")).data(Role::EnabledRole).toBool(), true);
}

TEST_F(ExtensionTable, AliasesAreWrittenOnlyWhenTheyChange) {
  world.load();
  model().toggleExpanded(rowNamed("Notes"));
  // The number can be kept for the whole test, since setting an alias neither adds nor moves rows.
  const int row = rowNamed("Create Note");
  QSignalSpy written(&world.config(), &config::Manager::configChanged);
  QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);

  model().setAlias(row, "cn");
  EXPECT_EQ(world.root().itemMetadata({"notes", "create"}).alias, "cn");
  EXPECT_EQ(model().index(row).data(Role::AliasRole).toString(), "cn");
  // How many signals one write causes is left open. The count is only a baseline, which the two
  // calls below must not raise.
  const int writes = int(written.count());
  EXPECT_GE(writes, 1);
  EXPECT_EQ(changed.count(), 1);

  model().setAlias(row, "cn");
  model().setAlias(rowNamed("Notes"), "nope");
  EXPECT_EQ(written.count(), writes) << "the same alias, or a provider row, writes nothing";
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(ExtensionTable, ByEntrypointIdChangesFindOnlyShownItemsButShortcutsAreStoredAnyway) {
  world.load();
  model().select(rowNamed("Notes")); // collapsed: its items are not shown
  QSignalSpy written(&world.config(), &config::Manager::configChanged);

  // Notes is collapsed, so neither call finds a row for the id. Nothing is written, and the item
  // stays enabled although the command list shows it.
  model().setEnabledByEntrypointId("notes:create", false);
  model().setAliasByEntrypointId("notes:create", "cn");
  EXPECT_EQ(written.count(), 0);
  EXPECT_EQ(column(*model().commandModel(), ProviderCommandModel::IsEnabledRole), (Strings{"true", "true"}))
      << "not even the command list changes";
  EXPECT_TRUE(world.root().itemMetadata({"notes", "create"}).enabled);

  // The shortcut does not depend on a row: it reaches the root item manager and the command list
  // even while the item is hidden.
  model().setShortcutByEntrypointId("notes:create", "ctrl+shift+n");
  EXPECT_EQ(world.root().itemMetadata({"notes", "create"}).shortcut, "ctrl+shift+n");
  const int shown = model().commandModel()->findByEntrypointId("notes:create");
  EXPECT_EQ(model().commandModel()->index(shown).data(ProviderCommandModel::ShortcutRole).toString(), "ctrl+shift+n");

  model().clearShortcutByEntrypointId("notes:create");
  // A cleared shortcut may be absent or an empty string; the check accepts both.
  EXPECT_EQ(world.root().itemMetadata({"notes", "create"}).shortcut.value_or(""), "");

  model().toggleExpanded(rowNamed("Notes"));
  // The call that had no effect above works now that the item has a row, and it changes only this
  // one of the two commands.
  model().setEnabledByEntrypointId("notes:create", false);
  EXPECT_FALSE(world.root().itemMetadata({"notes", "create"}).enabled);
  EXPECT_EQ(column(*model().commandModel(), ProviderCommandModel::IsEnabledRole), (Strings{"false", "true"}));
}

TEST_F(ExtensionTable, ToolsOfTheSelectedProviderWithTheirPolicies) {
  // Added in the opposite order to the expected one, so that the sorting by name shows: Archive
  // comes at index 0, Summarise at index 1.
  notes->addTool("summarise", "Summarise", "Sums a note up");
  notes->addTool("archive", "Archive", "Moves a note away", {exttest::declaration("depth", Preference::TextData{})});
  world.load();
  model().select(rowNamed("Applications"));
  EXPECT_TRUE(model().tools().isEmpty()) << "a provider without tools";

  model().select(rowNamed("Notes"));
  const QVariantList tools = model().tools();
  ASSERT_EQ(tools.size(), 2);
  const QVariantMap archive = tools[0].toMap();
  EXPECT_EQ(archive["name"].toString(), "Archive") << "sorted by name";
  EXPECT_EQ(archive["id"].toString(), "archive");
  // The key joins the provider's id and the tool's id with an underscore, unlike entrypoint ids,
  // which use a colon.
  EXPECT_EQ(archive["key"].toString(), "notes_archive");
  EXPECT_EQ(archive["hasPreferences"].toBool(), true);
  // Nothing is configured for the tool yet, so this is the policy that applies by default.
  EXPECT_EQ(archive["policy"].toString(), "ask");
  EXPECT_EQ(tools[1].toMap()["hasPreferences"].toBool(), false);
  EXPECT_TRUE(model().toolsAvailable());

  QSignalSpy toolsChanged(&model(), &ExtensionSettingsModel::toolsChanged);
  // This is not one of the three policy ids listed at the end of the test. It is refused before
  // anything is written, so not even an entry for the provider appears.
  model().setToolPolicy("summarise", "never");
  EXPECT_EQ(toolsChanged.count(), 0);
  EXPECT_FALSE(world.config().value().providers.contains("notes"));

  model().setToolPolicy("summarise", "allow");
  EXPECT_GE(toolsChanged.count(), 1);
  EXPECT_EQ(world.config().value().providers.at("notes").tools.at("summarise").policy, config::ToolPolicy::Allow);
  // Pins the number behind the enumerator, so giving it another value or position in the
  // enumeration fails here.
  EXPECT_EQ(int(*world.config().value().providers.at("notes").tools.at("summarise").policy), 2);
  EXPECT_EQ(model().tools()[1].toMap()["policy"].toString(), "allow");

  // Tool preferences go into a form of their own, separate from the one that follows the
  // selection.
  model().loadToolPreferences("archive");
  EXPECT_EQ(model().toolPreferenceModel()->ownerKind(), PreferenceFormModel::OwnerKind::Tool);
  EXPECT_EQ(column(*model().toolPreferenceModel(), PreferenceFormModel::FieldIdRole), Strings{"depth"});

  // The choices come as one section whose items carry an id and a display name. The ids are the
  // words that setting a policy takes and that the tool list gives back.
  const QVariantList policies = model().toolPolicyItems();
  ASSERT_EQ(policies.size(), 1);
  Strings ids;
  for (const QVariant &item : policies[0].toMap()["items"].toList())
    ids.push_back(item.toMap()["id"].toString().toStdString() + "=" +
                  item.toMap()["displayName"].toString().toStdString());
  EXPECT_EQ(ids, (Strings{"ask=Ask every time", "allow=Always allow", "disabled=Disabled"}));
}

TEST_F(ExtensionTable, ToolsAreOffWhileTheAiProviderOrTheSwitchIsOff) {
  world.load();
  EXPECT_TRUE(model().toolsAvailable());
  // Only the switch is set in the partial configuration. The merge must succeed, or the check
  // after it would look at an unchanged configuration.
  config::Partial<config::ProviderConfig> off;
  off.enabled = false;
  ASSERT_TRUE(world.config().mergeProviderConfig("ai", off));
  EXPECT_FALSE(model().toolsAvailable());
}

TEST_F(ExtensionTable, SelectingAProviderFillsTheCommandListAndItsForm) {
  // Index 1 is Search Notes, the second item added. It is replaced before loading by one with the
  // same id and name that also declares a preference, so the two commands differ in whether they
  // have any.
  notes->items[1] = std::make_shared<exttest::FormItem>(
      EntrypointId{"notes", "search"}, "Search Notes", std::vector<Preference>{exttest::declaration("scope", Preference::TextData{})});
  world.load();
  model().select(rowNamed("Notes"));
  EXPECT_EQ(column(*model().commandModel(), ProviderCommandModel::NameRole), (Strings{"Create Note", "Search Notes"}));
  EXPECT_EQ(column(*model().commandModel(), ProviderCommandModel::HasPreferencesRole), (Strings{"false", "true"}));
  EXPECT_EQ(model().preferenceModel()->ownerKind(), PreferenceFormModel::OwnerKind::Provider);
  EXPECT_TRUE(model().hasPreferences());
  EXPECT_TRUE(model().settingsPages().isEmpty());

  model().loadCommandPreferences("notes:search");
  EXPECT_EQ(column(*model().commandPreferenceModel(), PreferenceFormModel::FieldIdRole), Strings{"scope"})
      << "found also while its provider is collapsed";

  // The form is not emptied and still holds the one field of Notes. Whether there are preferences
  // to show is therefore answered from the selection and not from the form's rows.
  model().select(-1);
  EXPECT_FALSE(model().hasPreferences()) << "without a selection, whatever the form still holds";
  EXPECT_EQ(model().preferenceModel()->rowCount(), 1);
}

} // namespace extension_table_test
