// The dictation styles view over the real styles store, the AI service's models and an
// application service with "code" ("Code", with an icon) and "mail": the rows' accessories and
// detail, following the store and the models, the row actions with the delete confirmation, the
// empty list, the search, and the ways in with their set-up view.
#include "server/dictation/views/dictation_styles_view_host.h"

#include "server/dictation/views/dictation_style_form_view_host.h"
#include "server/dictation/views/tests/dictation_views_world.h"

#include "server/commands/markdown_escape.h"
#include "server/config/keybind_manager.h"
#include "server/launcher/launcher_window.h"
#include "server/markdown/intro_view_host.h"
#include "server/views/alert_model.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using dictationviews::ViewsWorld;

namespace {

// Like the form test's helper, but with the instructions open to choice, since the detail and the
// search tests depend on their text.
DictationStyles::Style listedStyle(const char *name, std::vector<std::string> apps = {}, std::string model = "p:writer",
                                   std::string instructions = "Rewrite it.") {
  return {.id = {}, .name = name, .instructions = std::move(instructions), .model = std::move(model), .apps = std::move(apps)};
}

// Opens the list through the real entry point instead of building the view. The result is null
// when another view comes up, such as the set-up view shown when there is neither a model nor a
// style, so callers check it first.
DictationStylesViewHost *openStyles(ViewsWorld &w) {
  openDictationStyles(&w.context());
  return w.current<DictationStylesViewHost>();
}

// One accessory as "<text>|<colour role or ->|<tooltip>|<icon or ->".
std::string accessoryText(const ListItemAccessory &accessory) {
  // "-" covers both no colour and a colour that is not a theme role; "?" marks a role without a
  // name. Either way a wrong colour shows up as a plain text difference.
  std::string color = "-";
  if (accessory.color)
    if (const auto *role = std::get_if<ThemeColorRole>(&*accessory.color))
      color = colorRoleName(*role).value_or("?");
  const std::string icon = accessory.icon ? accessory.icon->toString().toStdString() : "-";
  return accessory.text.toStdString() + "|" + color + "|" + accessory.tooltip.toStdString() + "|" + icon;
}

// The rows shown, each "<name>: <accessory>; <accessory>".
std::vector<std::string> styleRows(const DictationStylesViewHost &view) {
  std::vector<std::string> rows;
  for (int row = 0; row < view.count(); ++row) {
    std::string line = view.itemTitle(row).toStdString() + ":";
    for (const ListItemAccessory &accessory : view.itemAccessories(row))
      line += " " + accessoryText(accessory) + ";";
    rows.push_back(line);
  }
  return rows;
}

std::vector<std::string> styleNames(const DictationStylesViewHost &view) {
  std::vector<std::string> names;
  for (int row = 0; row < view.count(); ++row)
    names.push_back(view.itemTitle(row).toStdString());
  return names;
}

TEST(DictationStylesView, AccessoriesTellModelApplicationsAndDefault) {
  ViewsWorld w;
  const std::string plain = w.styles().add(listedStyle("Plain"));
  ASSERT_FALSE(w.styles().add(listedStyle("Work", {"code", "ghost"})).empty());
  // "nocolon" cannot be split into a provider and a model, and must be shown like the well-formed
  // but missing "p:gone" rather than be treated as usable.
  ASSERT_FALSE(w.styles().add(listedStyle("Broken", {}, "nocolon")).empty());
  ASSERT_FALSE(w.styles().add(listedStyle("Lost", {"mail"}, "p:gone")).empty());
  ASSERT_FALSE(w.styles().add(listedStyle("Idle")).empty());
  ASSERT_TRUE(w.styles().setDefaultStyle(plain));
  DictationStylesViewHost *view = openStyles(w);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->title(), u"Styles ({count})"_s);
  EXPECT_EQ(view->emptyTitle(), u"No styles yet"_s);
  const std::string codeIcon = ImageURL(BuiltinIcon::Code).toString().toStdString();
  // The model mark comes first, then the use. "Not in use" needs both no applications and not
  // being the default: Plain has no applications but is the default, while Broken has neither and
  // so carries two accessories. An application is shown by its icon with the name as tooltip;
  // "ghost", unknown to the service, has only its id.
  EXPECT_EQ(styleRows(*view), (std::vector<std::string>{
                                  "Plain: Default|core.accent||-;",
                                  "Work: |-|Code|" + codeIcon + "; |-|ghost|-;",
                                  "Broken: Model unavailable|accents.red||-; Not in use|-||-;",
                                  "Lost: Model unavailable|accents.red||-; |-|Mail|-;",
                                  "Idle: Not in use|-||-;",
                              }));
}

TEST(DictationStylesView, FollowsTheModelsAndTheStoreWithoutReopening) {
  ViewsWorld w;
  ASSERT_FALSE(w.styles().add(listedStyle("Later", {"code"}, "p:later")).empty());
  DictationStylesViewHost *view = openStyles(w);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->count(), 1);
  EXPECT_EQ(accessoryText(view->itemAccessories(0).front()), "Model unavailable|accents.red||-");
  // The model is the first metadata row, so front() reads it here and again after the change.
  EXPECT_EQ(view->detailFor(view->itemAt(0))->metadata.front().toMap().value(u"value"_s), u"Unavailable"_s);

  const std::vector<AI::Model> withLater = {{.id = "writer", .name = "Writer", .capabilities = AI::kCompletion},
                                            {.id = "later", .name = "Later Model", .capabilities = AI::kCompletion}};
  w.world->provider->setModels(withLater);
  // The accessory that remains is the one for "code"; only the model mark depends on the provider.
  EXPECT_EQ(view->itemAccessories(0).size(), 1u) << "the mark went";
  EXPECT_EQ(view->detailFor(view->itemAt(0))->metadata.front().toMap().value(u"value"_s), u"Later Model"_s);
  // Offers "writer" alone again, so the style's model disappears while the view is open.
  w.world->provider->setModels({withLater.front()});
  EXPECT_EQ(accessoryText(view->itemAccessories(0).front()), "Model unavailable|accents.red||-") << "and came back";

  // The store's change must reach the open view by itself; the new style goes to the end of the
  // list.
  ASSERT_FALSE(w.styles().add(listedStyle("Added")).empty());
  EXPECT_EQ(styleNames(*view), (std::vector<std::string>{"Later", "Added"}));
}

TEST(DictationStylesView, TheDetailShowsTheInstructionsLiterallyWithModelAndApplications) {
  ViewsWorld w;
  ASSERT_FALSE(w.styles().add(listedStyle("Notes", {"code", "ghost"}, "p:writer", "Use *bullets* and # headings.")).empty());
  ASSERT_FALSE(w.styles().add(listedStyle("Bare", {}, "p:gone")).empty());
  DictationStylesViewHost *view = openStyles(w);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->showsDetail());

  const std::optional<MonoListViewHost<DictationStyles::Style>::Detail> notes = view->detailFor(view->itemAt(0));
  ASSERT_TRUE(notes);
  // The detail is rendered as Markdown, so the instructions are escaped to keep their asterisks
  // and hash sign visible; the full stop is escaped as well.
  EXPECT_EQ(notes->content, uR"(Use \*bullets\* and \# headings\.)"_s);
  // Applications are joined in the style's order, by name where the service knows them and by id
  // otherwise: "code" gives Code, "ghost" stays ghost.
  EXPECT_EQ(notes->metadata,
            (QVariantList{QVariantMap{{u"label"_s, u"Model"_s}, {u"value"_s, u"Writer"_s}},
                          QVariantMap{{u"label"_s, u"Applications"_s}, {u"value"_s, u"Code, ghost"_s}}}));
  const std::optional<MonoListViewHost<DictationStyles::Style>::Detail> bare = view->detailFor(view->itemAt(1));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->metadata, (QVariantList{QVariantMap{{u"label"_s, u"Model"_s}, {u"value"_s, u"Unavailable"_s}}}))
      << "no applications row without applications";
}

TEST(DictationStylesView, RowActionsEditCreateChooseTheDefaultAndDelete) {
  ViewsWorld w;
  const std::string formal = w.styles().add(listedStyle("Formal"));
  DictationStylesViewHost *view = openStyles(w);
  ASSERT_NE(view, nullptr);
  // The panel owns the actions and must stay alive while the references taken from it below are
  // used.
  std::unique_ptr<ActionPanelState> panel = view->buildActionPanel(view->itemAt(0));
  std::vector<std::string> titles;
  for (const auto &action : panel->sections().front()->actions())
    titles.push_back(action->title().toStdString());
  // The order is part of the check: the lines below, and the delete test, pick actions by their
  // index in this list.
  EXPECT_EQ(titles, (std::vector<std::string>{"Edit Style", "Create Style", "Use as Default", "Delete Style"}));
  const auto &actions = panel->sections().front()->actions();
  EXPECT_EQ(actions[0]->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::EditAction));
  EXPECT_EQ(actions[1]->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::NewAction));
  EXPECT_TRUE(actions[2]->shortcuts.isEmpty());
  EXPECT_EQ(actions[3]->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction));
  EXPECT_EQ(actions[3]->style, AbstractAction::Style::Danger);

  actions[2]->execute(&w.context());
  EXPECT_EQ(w.styles().defaultStyle(), formal);
  // Built anew because the titles are settled when a panel is made; the panel held above was built
  // while the style was not yet the default.
  EXPECT_EQ(view->buildActionPanel(view->itemAt(0))->sections().front()->actions()[2]->title(),
            u"Stop Using as Default"_s);

  actions[0]->execute(&w.context());
  auto *edit = w.current<DictationStyleFormViewHost>();
  ASSERT_NE(edit, nullptr);
  // Edit and create open the same class of form, so isEditing() is what tells them apart.
  EXPECT_TRUE(edit->isEditing());
  EXPECT_EQ(edit->name(), u"Formal"_s);
  w.nav().popCurrentView();
  actions[1]->execute(&w.context());
  auto *create = w.current<DictationStyleFormViewHost>();
  ASSERT_NE(create, nullptr);
  EXPECT_FALSE(create->isEditing());
}

TEST(DictationStylesView, DeletingTheDefaultLeavesNoDefaultAndAFailedDeleteSaysSo) {
  ViewsWorld w;
  const std::string a = w.styles().add(listedStyle("A"));
  ASSERT_FALSE(w.styles().add(listedStyle("B", {"code"})).empty());
  ASSERT_TRUE(w.styles().setDefaultStyle(a));
  DictationStylesViewHost *view = openStyles(w);
  ASSERT_NE(view, nullptr);
  AlertModel &alerts = *w.launcher->launcher().alertModel();

  // Index 3 is "Delete Style". The panel is a temporary that is gone at the end of this statement,
  // so what confirming runs later cannot rely on the panel or its action.
  view->buildActionPanel(view->itemAt(0))->sections().front()->actions()[3]->execute(&w.context());
  ASSERT_TRUE(alerts.isVisible());
  EXPECT_EQ(alerts.title(), u"Delete \"A\"?"_s);
  EXPECT_EQ(alerts.confirmText(), u"Delete"_s);
  // Deleting happens only on confirmation, so after this both styles must still be there.
  alerts.cancel();
  ViewsWorld::settle();
  EXPECT_EQ(w.styles().styles().size(), 2u) << "cancelling keeps it";

  view->buildActionPanel(view->itemAt(0))->sections().front()->actions()[3]->execute(&w.context());
  alerts.confirm();
  ViewsWorld::settle();
  // The default is stored as a style's id, so deleting that style has to clear it, or it would
  // point at nothing.
  EXPECT_FALSE(w.styles().defaultStyle().has_value());
  ASSERT_EQ(view->count(), 1);
  // B must not inherit the default from the deleted style; no accessory of the remaining row may
  // say so.
  for (const std::string &row : styleRows(*view))
    EXPECT_EQ(row.find("Default"), std::string::npos) << row;

  // Blocked only now, because the deletion of A above had to reach the file.
  const dictationviews::BlockedSave blocked(w.world->dataDir() / DictationService::kStylesFile);
  view->buildActionPanel(view->itemAt(0))->sections().front()->actions()[3]->execute(&w.context());
  alerts.confirm();
  ViewsWorld::settle();
  EXPECT_EQ(w.toast(), "3 Failed to delete style");
  // The row is still listed after the failed delete, so view and store agree with what is on disk.
  EXPECT_EQ(styleNames(*view), std::vector<std::string>{"B"});
}

TEST(DictationStylesView, AnEmptyListCreatesTheFirstStyleOnReturnAndSearchReadsNamesOnly) {
  ViewsWorld w;
  DictationStylesViewHost *view = openStyles(w);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->count(), 0);
  EXPECT_EQ(dictationviews::panelTitles(view), std::vector<std::string>{"Create Style"});
  // With no row to act on, the panel still offers "Create Style", and the primary action runs it.
  w.nav().executePrimaryAction();
  ViewsWorld::settle();
  auto *form = w.current<DictationStyleFormViewHost>();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->isEditing());
  w.nav().popCurrentView();
  ViewsWorld::settle();

  // Formal is the decoy: its instructions contain "casual" and its application is "code", so a
  // search reading more than names would find it in both filters below.
  ASSERT_FALSE(w.styles().add(listedStyle("Formal", {"code"}, "p:writer", "casual words")).empty());
  ASSERT_FALSE(w.styles().add(listedStyle("Casual")).empty());
  // The lower-case filter has to match "Casual": unlike the check for unique names, the search
  // ignores letter case.
  view->setFilter("casual");
  EXPECT_EQ(styleNames(*view), std::vector<std::string>{"Casual"}) << "not the instructions";
  view->setFilter("code");
  EXPECT_TRUE(styleNames(*view).empty()) << "not the applications";
  view->setFilter("");
  EXPECT_EQ(styleNames(*view), (std::vector<std::string>{"Formal", "Casual"})) << "store order";
}

TEST(DictationStylesView, WithoutALanguageModelTheWaysInLeadToTheProviderSettings) {
  ViewsWorld w;
  // The provider stays set up but offers only transcription, which cannot rewrite text, so it does
  // not count as a language model.
  w.world->provider->setModels({{.id = "a:b", .name = "Speech", .capabilities = AI::kTranscription}});
  EXPECT_FALSE(hasDictationLanguageModel(&w.context()));
  // The window is shown first so that finding it hidden after the action proves the action closed
  // it.
  w.nav().showWindow();
  // Both ways in share one signature and must lead to the same set-up view, so one loop covers
  // them.
  for (void (*open)(ApplicationContext *) : {&openDictationStyles, &openCreateDictationStyle}) {
    open(&w.context());
    auto *intro = w.current<IntroViewHost>();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->title(), u"Set up an AI provider"_s);
    EXPECT_EQ(dictationviews::panelTitles(intro), std::vector<std::string>{"Open AI Settings"});
    w.nav().executePrimaryAction();
    ViewsWorld::settle();
    const std::vector<std::string> journal = w.settings->take();
    EXPECT_NE(std::ranges::find(journal, "subpage ai/providers"), journal.end());
    EXPECT_FALSE(w.nav().isWindowVisible());
    // Clears the stack and brings the window back, so the second way in starts from the same state
    // as the first.
    w.nav().popToRoot(true);
    w.nav().showWindow();
  }

  // Existing styles stay reachable to edit or delete; a new one still needs a model.
  ASSERT_FALSE(w.styles().add(listedStyle("Kept")).empty());
  // One stored style is enough to open the list, although there is still no language model.
  openDictationStyles(&w.context());
  EXPECT_NE(w.current<DictationStylesViewHost>(), nullptr);
  openCreateDictationStyle(&w.context());
  EXPECT_NE(w.current<IntroViewHost>(), nullptr);

  // As soon as a completion model is offered, the same call leads to the form instead of the
  // set-up view.
  w.world->provider->setModels({{.id = "writer", .name = "Writer", .capabilities = AI::kCompletion}});
  openCreateDictationStyle(&w.context());
  EXPECT_NE(w.current<DictationStyleFormViewHost>(), nullptr);
}

} // namespace
