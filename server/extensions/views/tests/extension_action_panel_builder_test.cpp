// The builder: which sections a panel model becomes, which entry is primary, and what each entry
// becomes (callback action, submenu, create-shortcut action with its prefill).
#include "server/extensions/views/extension_action_panel_builder.h"
#include "server/extensions/views/tests/views_test_support.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/extensions/views/extension_actions.h"
#include "server/extensions/views/extension_section.h"
#include "server/snippets/shortcut_service.h"
#include "server/snippets/views/shortcut_form_view_host.h"
#include "server/views/action_panel_model.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace viewstest;
using render::ActionModel;
using render::ActionPannelModel;

namespace {

const Keyboard::Shortcut kCtrlT{Qt::Key_T, Qt::ControlModifier};
const Keyboard::Shortcut kCtrlM{Qt::Key_M, Qt::ControlModifier};

TEST(ExtensionActionPanelBuilder, SectionsAndThePrimaryEntry) {
  struct Case {
    const char *name;
    ActionPannelModel panel;
    std::vector<std::string> sections;
  };
  const Case cases[] = {
      {"loose entries around a section",
       {"", {act("a"), act("b"), act("c"), section("S", {act("d"), act("e")}), act("f"), act("g")}, {}},
       {": a* b c", "S: d e", ": f g"}},
      {"a section first",
       {"", {section("S", {act("a"), act("b")}), act("c")}, {}},
       {"S: a* b", ": c"}},
      {"two sections in a row, then loose entries",
       {"", {section("S", {act("a")}), section("T", {act("b")}), act("c")}, {}},
       {"S: a*", "T: b", ": c"}},
      {"a submenu first, loose and in a section",
       {"", {submenu("m", {act("x")}), section("S", {submenu("n", {}), act("a")})}, {}},
       {": m*", "S: n a"}},
  };
  SentHandlers handlers;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto state = ExtensionActionPanelBuilder::build(c.panel, handlers.sender(), 0, {});
    EXPECT_EQ(describe(*state), c.sections);
    // The builder's mark is what the state keeps.
    state->prepare();
    ASSERT_NE(state->primaryAction(), nullptr);
    EXPECT_EQ(state->primaryAction(), state->sections().front()->actions().front().get());
  }
  EXPECT_TRUE(handlers.sent.empty());
}

TEST(ExtensionActionPanelBuilder, SubmenuPanelLeavesThePrimaryToTheState) {
  auto model = submenu("Move to", {act("a"), section("S", {act("b"), act("c")}), act("d")}, "move");
  model->children.insert(model->children.begin(), render::ActionPannelSectionPtr{}); // skipped
  const auto state = ExtensionActionPanelBuilder::buildSubmenu(model, SentHandlers().sender(), {});
  ASSERT_TRUE(state);
  EXPECT_EQ(describe(*state), (std::vector<std::string>{": a", "S: b c", ": d"}));
  EXPECT_EQ(state->title, "Move to");
  EXPECT_EQ(state->id, "move");
  EXPECT_TRUE(state->shortcutPreset().empty());

  state->prepare();
  EXPECT_EQ(state->primaryAction()->title(), "a");
  EXPECT_TRUE(state->primaryAction()->primary);

  EXPECT_EQ(ExtensionActionPanelBuilder::buildSubmenu(nullptr, {}, {}), nullptr);
  EXPECT_EQ(ExtensionActionPanelBuilder::createSubmenuAction(nullptr, {}, {}), nullptr);
}

TEST(ExtensionActionPanelBuilder, PanelFieldsNullEntriesShortcutsAndIds) {
  ActionModel withShortcut = act("short");
  withShortcut.shortcut = kCtrlT;
  ActionModel one = act("one");
  one.stableId = "same";
  ActionModel two = act("two");
  two.stableId = "same";
  auto menu = submenu("menu", {});
  menu->shortcut = kCtrlM;
  const ActionPannelModel panel{"Panel",
                                {render::ActionPannelSubmenuPtr{}, withShortcut, render::ActionPannelSectionPtr{},
                                 act("x"), section("S", {one, two}), menu},
                                "panel-1"};

  const auto state = ExtensionActionPanelBuilder::build(panel, SentHandlers().sender(), 1, {});
  EXPECT_EQ(state->title, "Panel");
  EXPECT_EQ(state->id, "panel-1");
  EXPECT_TRUE(state->extensionFlag);
  EXPECT_TRUE(state->firstActionIsPrimary);
  // The null submenu opened the loose section its neighbour then went into; the null section
  // did not end it.
  EXPECT_EQ(describe(*state), (std::vector<std::string>{": short* x", "S: one two", ": menu"}));

  const auto &loose = state->sections()[0]->actions();
  const auto &titled = state->sections()[1]->actions();
  EXPECT_EQ(loose[0]->shortcuts, QList<Keyboard::Shortcut>{kCtrlT});
  EXPECT_TRUE(titled[0]->shortcuts.isEmpty());
  EXPECT_EQ(titled[0]->id(), "same");
  EXPECT_EQ(titled[1]->id(), "same");
  // A submenu's shortcut is appended once, by the submenu action.
  const auto &menuAction = state->sections()[2]->actions()[0];
  EXPECT_TRUE(menuAction->isSubmenu());
  EXPECT_NE(dynamic_cast<ExtensionSubmenuAction *>(menuAction.get()), nullptr);
  EXPECT_EQ(menuAction->shortcuts, QList<Keyboard::Shortcut>{kCtrlM});

  // The preset goes in front of the primary's own shortcut when the view prepares the state.
  state->prepare();
  const Keyboard::Shortcut kReturn(Qt::Key_Return, Qt::NoModifier);
  EXPECT_EQ(loose[0]->shortcuts, (QList<Keyboard::Shortcut>{kReturn, kCtrlT}));
}

// A shortcut without a modifier is bound where it types nothing (an arrow, Page Down, a function
// key); a letter, Space or Escape alone is the search field's, and Escape with a modifier, the
// action panel's key, the navigation scheme's moves and every chord the key router hands to the
// fields before the actions (select all, copy, paste, undo) the launcher's: those are not bound,
// and the panel shows them as the launcher's, on an action as on a submenu. Ctrl and a digit is
// the action's, and so is Ctrl+Shift+Z.
TEST(ExtensionActionPanelBuilder, ShortcutsWithoutAModifierAreKeptWhereTheyTypeNothing) {
  struct Case {
    std::string name;
    Keyboard::Shortcut shortcut;
    bool kept;
  };
  std::vector<Case> cases = {
      {"an arrow", {Qt::Key_Right, Qt::NoModifier}, true},
      {"Page Down", {Qt::Key_PageDown, Qt::NoModifier}, true},
      {"a function key", {Qt::Key_F2, Qt::NoModifier}, true},
      {"a letter", {Qt::Key_M, Qt::NoModifier}, false},
      {"a digit", {Qt::Key_1, Qt::NoModifier}, false},
      {"Space", {Qt::Key_Space, Qt::NoModifier}, false},
      {"Escape", {Qt::Key_Escape, Qt::NoModifier}, false},
      {"a letter with Shift", {Qt::Key_M, Qt::ShiftModifier}, true},
      {"Ctrl and a digit", {Qt::Key_1, Qt::ControlModifier}, true},
      {"Shift+Escape", {Qt::Key_Escape, Qt::ShiftModifier}, false},
      {"the action panel's key", {Qt::Key_B, Qt::ControlModifier}, false},
      {"the scheme's move up", {Qt::Key_K, Qt::ControlModifier}, false},
      {"Ctrl+Shift+K", {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier}, true},
      {"Ctrl+Shift+Z", {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}, true},
  };
  for (const Keyboard::KeyChord &chord : Keyboard::kFieldEditingChords) {
    const Keyboard::Shortcut shortcut(chord.key, Qt::KeyboardModifiers::fromInt(chord.modifiers));
    cases.push_back({"the fields' " + shortcut.sequenceText().toStdString(), shortcut, false});
  }
  ASSERT_GE(cases.size(), std::size_t(18)); // Ctrl+A, Ctrl+C, Ctrl+V and Ctrl+Z among them
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ActionModel action = act("a");
    action.shortcut = c.shortcut;
    auto menu = submenu("menu", {});
    menu->shortcut = c.shortcut;
    const auto state =
        ExtensionActionPanelBuilder::build(ActionPannelModel{"", {action, menu}, {}}, SentHandlers().sender(), 0, {});
    const QList<Keyboard::Shortcut> expected = c.kept ? QList{c.shortcut} : QList<Keyboard::Shortcut>{};
    EXPECT_EQ(state->sections()[0]->actions()[0]->shortcuts, expected);
    EXPECT_EQ(state->sections()[0]->actions()[1]->shortcuts, expected);
    const ActionPanelModel model(state.get());
    for (int row : {0, 1}) {
      EXPECT_EQ(model.index(row).data(ActionPanelModel::ShortcutTokensRole), QVariant(c.shortcut.tokens())) << row;
      EXPECT_EQ(model.index(row).data(ActionPanelModel::ShortcutKeptRole), QVariant(!c.kept)) << row;
    }
  }
}

// Each action shows its own key as the extension declared it: a quiz's first actions on Right
// and Left show the arrows, not the Return and Shift+Return they are given too, which still run
// them; one on a key the launcher keeps shows that key as the launcher's.
TEST(ExtensionActionPanelBuilder, ThePanelShowsEachActionsOwnKey) {
  const Keyboard::Shortcut right{Qt::Key_Right, Qt::NoModifier};
  const Keyboard::Shortcut left{Qt::Key_Left, Qt::NoModifier};
  const Keyboard::Shortcut ctrlH{Qt::Key_H, Qt::ControlModifier};
  const Keyboard::Shortcut enter{Qt::Key_Return, Qt::NoModifier};
  const Keyboard::Shortcut shiftEnter{Qt::Key_Return, Qt::ShiftModifier};
  ActionModel next = act("Next Question");
  next.shortcut = right;
  ActionModel previous = act("Previous Question");
  previous.shortcut = left;
  ActionModel hide = act("Hide Hints");
  hide.shortcut = ctrlH;
  ActionModel answer = act("Answer");
  auto state = ExtensionActionPanelBuilder::build(ActionPannelModel{"", {next, previous, hide, answer}, {}},
                                                  SentHandlers().sender(), ActionPanelState::ReturnShortcutPreset, {});
  state->prepare();
  const auto &actions = state->sections()[0]->actions();
  EXPECT_EQ(actions[0]->shortcuts, (QList{enter, right}));
  EXPECT_EQ(actions[1]->shortcuts, (QList{shiftEnter, left}));
  EXPECT_TRUE(actions[2]->shortcuts.isEmpty());

  const ActionPanelModel model(state.get());
  const auto shown = [&model](int row) { return model.index(row).data(ActionPanelModel::ShortcutTokensRole); };
  const auto kept = [&model](int row) { return model.index(row).data(ActionPanelModel::ShortcutKeptRole).toBool(); };
  EXPECT_EQ(shown(0), QVariant(right.tokens()));
  EXPECT_EQ(shown(1), QVariant(left.tokens()));
  EXPECT_EQ(shown(2), QVariant(ctrlH.tokens()));
  EXPECT_EQ(shown(3), QVariant(QVariantList()));
  EXPECT_EQ((std::vector{kept(0), kept(1), kept(2), kept(3)}), (std::vector{false, false, true, false}));
}

// The keys of a render's panels that the launcher keeps, each with what the key does there: on an
// item of a list the arrows it moves with too, in a submenu only the keys kept everywhere.
TEST(ExtensionActionPanelBuilder, TheKeysARenderDeclaresThatTheLauncherKeepsAreFound) {
  const auto on = [](std::string title, Keyboard::Shortcut shortcut) {
    ActionModel model = act(std::move(title));
    model.shortcut = shortcut;
    return model;
  };
  auto menu = submenu("More", {on("Down Inside", {Qt::Key_Down, Qt::NoModifier}), on("Skip", {Qt::Key_N, Qt::NoModifier})});
  menu->shortcut = Keyboard::Shortcut(Qt::Key_Escape, Qt::ShiftModifier);
  render::ListItemViewModel item;
  item.actions = ActionPannelModel{"",
                                   {on("Next", {Qt::Key_Right, Qt::NoModifier}), on("Lower", {Qt::Key_Down, Qt::NoModifier}),
                                    section("Views", {on("Hide", {Qt::Key_H, Qt::ControlModifier})}), menu},
                                   {}};
  render::ListModel list;
  list.items.push_back(render::ListSectionModel{"Rows", "", {item}});
  render::RootDetailModel detail;
  detail.actions = ActionPannelModel{"",
                                     {on("Lower", {Qt::Key_Down, Qt::NoModifier}),
                                      on("Panel", {Qt::Key_B, Qt::ControlModifier}),
                                      on("Undo Answer", {Qt::Key_Z, Qt::ControlModifier})},
                                     {}};

  const auto found = [](const render::RenderModel &model) {
    std::vector<std::string> lines;
    extension_views::forEachKeptShortcut(model, [&lines](const extension_views::KeptShortcut &kept) {
      lines.push_back(std::string(kept.title) + " " + kept.shortcut.sequenceText().toStdString() + ": " +
                      kept.why.toStdString());
    });
    return lines;
  };
  EXPECT_EQ(found(list), (std::vector<std::string>{"Lower Down: the list moves its selection with it",
                                                   "Hide Ctrl+H: it is one of the launcher's navigation keys",
                                                   "More Shift+Esc: it goes back",
                                                   "Skip N: the search field types or edits with it"}));
  EXPECT_EQ(found(detail), (std::vector<std::string>{"Panel Ctrl+B: it opens the action panel",
                                                     "Undo Answer Ctrl+Z: the fields select, copy, paste or undo with it"}));
  EXPECT_EQ(extension_views::keptShortcutWarning({"Hide", {Qt::Key_H, Qt::ControlModifier}, "it goes back"}),
            QStringLiteral("Orvanta keeps the shortcut Ctrl+H of the action \"Hide\" for itself (it goes back): its "
                           "action panel shows the key as the launcher's, and the key does not run the action."));
}

// A list row's panel shows no shortcut on the arrows its list moves with, a grid cell's none on
// any arrow: the key would move and the action never run.
TEST(ExtensionActionPanelBuilder, AListsRowsLeaveTheArrowsTheListMovesWith) {
  std::vector<render::ActionPannelEntry> entries;
  for (const Keyboard::Shortcut &shortcut :
       {Keyboard::Shortcut(Qt::Key_Down, Qt::NoModifier), Keyboard::Shortcut(Qt::Key_Right, Qt::NoModifier),
        Keyboard::Shortcut(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier)}) {
    ActionModel entry = act(shortcut.toString().toStdString());
    entry.shortcut = shortcut;
    entries.push_back(entry);
  }
  const std::optional<ActionPannelModel> panel = ActionPannelModel{"", entries, {}};
  const auto shortcutsOf = [&](bool inGrid) {
    std::vector<int> counts;
    const auto state = extension_views::itemActionPanel(panel, nullptr, SentHandlers().sender(), inGrid);
    for (const auto &action : state->sections()[0]->actions())
      counts.push_back(int(action->shortcuts.size()));
    return counts;
  };
  EXPECT_EQ(shortcutsOf(false), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(shortcutsOf(true), (std::vector<int>{0, 0, 1}));
  // Not bound, each still shows its key, as the launcher's.
  const auto state = extension_views::itemActionPanel(panel, nullptr, SentHandlers().sender(), true);
  const ActionPanelModel model(state.get());
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(model.index(row).data(ActionPanelModel::ShortcutKeptRole), QVariant(row < 2)) << row;
}

TEST(ExtensionActionPanelBuilder, CreateQuicklinkEntriesArePlacedLikeTheOthers) {
  ActionModel quicklink = act("Save link");
  quicklink.type = "create-quicklink";
  const ActionPannelModel panel{"", {quicklink, act("a"), section("S", {quicklink, act("b")})}, {}};
  EXPECT_EQ(describe(*ExtensionActionPanelBuilder::build(panel, SentHandlers().sender(), 0, {})),
            (std::vector<std::string>{": Save link* a", "S: Save link b"}));
}

TEST(ExtensionActionPanelBuilder, CreateShortcutPushesTheFormFilledWithThePrefill) {
  QTemporaryDir dir;
  ApplicationContext application;
  ServiceRegistry services;
  services.setShortcutService(
      std::make_unique<ShortcutService>(std::filesystem::path(dir.path().toStdString()) / "shortcuts.json"));
  application.services = &services;
  auto nav = std::make_unique<NavigationController>(&application);
  application.navigation = nav.get();

  const QString icon = ImageURL(BuiltinIcon::Star).toString();
  CreateShortcutAction create({QStringLiteral("https://x.test/{q}"), QStringLiteral("X"), QStringLiteral("browser"), icon},
                              QStringLiteral("Save"), ImageURL(BuiltinIcon::Link));
  create.execute(&application);
  auto *form = qobject_cast<ShortcutFormViewHost *>(nav->currentView());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->mode(), ShortcutFormViewHost::Create);
  EXPECT_EQ(form->link(), QStringLiteral("https://x.test/{q}"));
  EXPECT_EQ(form->name(), QStringLiteral("X"));
  EXPECT_EQ(form->selectedIcon().value(QStringLiteral("id")), icon);
  // No application service knows "browser": nothing is chosen for it.
  EXPECT_NE(form->selectedApp().value(QStringLiteral("id")).toString(), QStringLiteral("browser"));
}

TEST(ExtensionActionPanelBuilder, QuicklinkPrefillFromThePayload) {
  struct Case {
    const char *quicklink; // the member as the payload gives it; null pointer: absent
    ShortcutPrefill prefill;
  };
  const Case cases[] = {
      {nullptr, {}},
      {"null", {}},
      {R"("https://x.test")", {}},
      {R"(["https://x.test"])", {}},
      {R"({"link":"https://x.test/{q}","name":"X","application":"Browser","icon":"star"})",
       {"https://x.test/{q}", "X", "Browser", "star"}},
      {R"({"link":"l","icon":{"source":"star.png"}})", {"l", "", "", ""}},
      {R"({"link":"l","name":"n","application":42})", {"l", "n", "", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.quicklink ? c.quicklink : "absent");
    std::string action = R"({"$t":"action","title":"Save","type":"create-quicklink")";
    if (c.quicklink)
      action += std::string(R"(,"quicklink":)") + c.quicklink;
    const ActionPannelModel panel = parsePanel(R"({"$t":"action-panel","children":[)" + action + "}]}");
    ASSERT_EQ(panel.children.size(), 1u);
    const auto created =
        ExtensionActionPanelBuilder::createActionFromModel(std::get<ActionModel>(panel.children[0]), {}, {});
    const auto *shortcut = dynamic_cast<const CreateShortcutAction *>(created.get());
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->prefill(), c.prefill);
    EXPECT_EQ(shortcut->title(), "Save");
  }
}

TEST(ExtensionActionPanelBuilder, QuicklinkIconAndId) {
  ActionModel plain = act("Save");
  plain.type = "create-quicklink";
  const auto withoutIcon = ExtensionActionPanelBuilder::createActionFromModel(plain, {}, {});
  EXPECT_EQ(withoutIcon->icon(), ImageURL(BuiltinIcon::Link));

  ActionModel full = plain;
  full.icon = ExtensionImageDescription{QStringLiteral("star"), {}, {}, {}};
  full.stableId = "save-link";
  const auto withIcon = ExtensionActionPanelBuilder::createActionFromModel(full, {}, {});
  EXPECT_EQ(withIcon->icon(), ImageURL::fromImageLike(*full.icon));
  EXPECT_NE(withIcon->icon(), ImageURL(BuiltinIcon::Link));
  EXPECT_EQ(withIcon->id(), "save-link");

  // The type is compared exactly.
  ActionModel other = plain;
  other.type = "Create-Quicklink";
  const auto callback = ExtensionActionPanelBuilder::createActionFromModel(other, {}, {});
  EXPECT_EQ(dynamic_cast<const CreateShortcutAction *>(callback.get()), nullptr);
  EXPECT_FALSE(callback->icon());
}

// An extension's "destructive" action is drawn in the danger style, whatever kind it is; any other
// value is drawn plain.
TEST(ExtensionActionPanelBuilder, ADestructiveStyleIsDrawnAsDanger) {
  const struct {
    const char *type;
    const char *style;
    AbstractAction::Style expected;
  } cases[] = {
      {"callback", "destructive", AbstractAction::Style::Danger},
      {"create-quicklink", "destructive", AbstractAction::Style::Danger},
      {"callback", "regular", AbstractAction::Style::Regular},
      {"callback", "", AbstractAction::Style::Regular},
      {"callback", "Destructive", AbstractAction::Style::Regular},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.style);
    ActionModel model = act("Delete");
    model.type = c.type;
    model.style = c.style;
    EXPECT_EQ(ExtensionActionPanelBuilder::createActionFromModel(model, {}, {})->style, c.expected);
  }
}

} // namespace
