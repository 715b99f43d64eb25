// The dictation history and the vocabulary lists over the real stores in a private profile: their
// rows, the history's detail, the row actions with the remove-all confirmations, and the
// "dictation" extension that offers them and hands its preference values to the service.
#include "server/dictation/views/dictation_extension.h"
#include "server/dictation/views/dictation_history_view_host.h"
#include "server/dictation/views/dictation_styles_view_host.h"
#include "server/dictation/views/tests/dictation_views_world.h"
#include "server/dictation/views/vocabulary_form_view_host.h"
#include "server/dictation/views/vocabulary_view_host.h"

#include "server/clipboard/paste_service.h"
#include "server/commands/command_controller.h"
#include "server/commands/markdown_escape.h"
#include "server/config/keybind_manager.h"
#include "server/core/text_preview.h"
#include "server/launcher/launcher_window.h"
#include "server/markdown/intro_view_host.h"
#include "server/platform/windows/windows_paste_service.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/views/alert_model.h"
#include "server/views/alert_widget.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/section_list_model.h"
#include "server/views/view_components.h"
#include "tests/support/wait_until.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

using namespace Qt::StringLiterals;
using dictationviews::ViewsWorld;

namespace {

// The two times differ in unit: createdAt counts seconds since the epoch, durationMs milliseconds,
// so the defaults give a four second dictation. Language, style, snippet and original stay unset;
// a test that needs them fills them in on the returned entry.
DictationHistory::Entry dictation(std::string text, std::uint64_t createdAt = 1700000000, std::uint64_t durationMs = 4000) {
  DictationHistory::Entry entry;
  entry.text = std::move(text);
  entry.createdAt = createdAt;
  entry.durationMs = durationMs;
  return entry;
}

// The view is looked up again as the current one after the push instead of keeping the pointer
// from new, so each caller asserts that it is not null before reading rows.
template <class View> View *openList(ViewsWorld &w) {
  w.nav().pushView(new View);
  return w.current<View>();
}

// Row numbers here count items only. The list model behind the same view also counts section
// headers, so its indexes must not be mixed with these.
std::vector<std::string> rowTitles(const SectionSource &view) {
  std::vector<std::string> titles;
  for (int row = 0; row < view.count(); ++row)
    titles.push_back(view.itemTitle(row).toStdString());
  return titles;
}

// Flattens the sections in order, so a comparison with the result checks the sequence of the
// actions but not where one section ends and the next begins.
std::vector<std::string> actionTitles(const ActionPanelState &panel) {
  std::vector<std::string> titles;
  for (const auto &section : panel.sections())
    for (const auto &action : section->actions())
      titles.push_back(action->title().toStdString());
  return titles;
}

// Takes the first action whose title is exactly equal. The pointer belongs to the panel, which
// must outlive its use. A missing title is recorded as a failure without ending the test, and null
// comes back.
AbstractAction *actionNamed(const ActionPanelState &panel, const QString &title) {
  for (const auto &section : panel.sections())
    for (const auto &action : section->actions())
      if (action->title() == title)
        return action.get();
  ADD_FAILURE() << "no action " << title.toStdString();
  return nullptr;
}

// The marker "<absent>" keeps a missing row apart from a row whose value is empty; an empty string
// for both would hide the difference.
QString metadataValue(const QVariantList &metadata, const QString &label) {
  for (const QVariant &row : metadata)
    if (row.toMap().value(u"label"_s) == label)
      return row.toMap().value(u"value"_s).toString();
  return u"<absent>"_s;
}

std::vector<std::string> metadataLabels(const QVariantList &metadata) {
  std::vector<std::string> labels;
  for (const QVariant &row : metadata)
    labels.push_back(row.toMap().value(u"label"_s).toString().toStdString());
  return labels;
}

// False also when no alert is pending or when the confirm colour is not a theme role: get_if
// yields null for another alternative instead of throwing.
bool confirmsInRed(const AlertModel &alerts) {
  const AlertWidget *alert = alerts.pendingAlert();
  const auto *role = alert ? std::get_if<ThemeColorRole>(&alert->confirmColor()) : nullptr;
  return role && *role == ThemeColorRole::AccentRed;
}

// The header the list model shows above the section's rows.
QString sectionHeader(SectionListModel &model) {
  // An empty model and a model that starts with an item row both give the marker, so a header that
  // has vanished fails the comparison instead of reading as an empty name.
  if (model.rowCount() == 0 || !model.data(model.index(0), SectionListModel::IsSectionRole).toBool())
    return u"<no header>"_s;
  return model.data(model.index(0), SectionListModel::SectionNameRole).toString();
}

// --- the history ---

TEST(DictationHistoryView, RowsAreOneShortLineOfTheTextInTheHistoryOrder) {
  ViewsWorld w;
  // The two texts lie on either side of the title limit: 80 characters stay whole, while 79 b's
  // plus "cd" make 81 and become 79 characters and an ellipsis, which is 80 again.
  const std::string eighty(80, 'a');
  const std::string eightyOne = std::string(79, 'b') + "cd";
  w.service().history().add(dictation(eighty, 100));
  w.service().history().add(dictation(eightyOne, 200));
  w.service().history().add(dictation("  spread\n over \t lines ", 300));
  DictationHistoryViewHost *view = openList<DictationHistoryViewHost>(w);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->emptyTitle(), u"No dictations yet"_s);
  EXPECT_EQ(w.nav().currentViewState()->searchPlaceholderText, u"Search dictations..."_s);

  ASSERT_EQ(view->count(), 3);
  EXPECT_EQ(view->itemTitle(0), u"spread over lines"_s) << "newest first, white space simplified";
  EXPECT_EQ(view->itemTitle(1), QString(79, u'b') + QChar(0x2026)) << "81 characters: 79 and an ellipsis";
  EXPECT_EQ(view->itemTitle(2), QString::fromStdString(eighty)) << "80 characters: whole";
  // The id is the entry's creation time as text: row 1 is the middle entry, stamped 200.
  EXPECT_EQ(view->itemId(1), u"200"_s);
  EXPECT_EQ(view->itemIcon(0), dictationIcon());
  EXPECT_TRUE(view->itemSubtitle(0).isEmpty());
  EXPECT_TRUE(view->itemAccessories(0).empty());

  view->setFilter("spread");
  EXPECT_EQ(rowTitles(*view), std::vector<std::string>{"spread over lines"});
  // The filter has to be cleared before the next add, as "newest" does not match "spread" and
  // would not show up as row 0.
  view->setFilter("");
  w.service().history().add(dictation("newest", 400));
  EXPECT_EQ(view->itemTitle(0), u"newest"_s) << "the list follows the store";
}

// The host is built on the stack and never pushed, so this covers what detailFor derives from the
// entry alone, without an open list or a stored dictation.
TEST(DictationHistoryView, TheDetailShowsTheTextLiterallyWithItsFacts) {
  ViewsWorld w;
  DictationHistoryViewHost view;
  // The text holds characters that Markdown would read as a heading and emphasis; the detail must
  // escape them. It has four words when split at white space, since "and_slow" is one, and 65000
  // ms are one minute and five seconds.
  DictationHistory::Entry bare = dictation("# Plan: *fast* and_slow", 1700000000, 65000);
  const std::optional<MonoListViewHost<DictationHistory::EntryPtr>::Detail> plain =
      view.detailFor(std::make_shared<const DictationHistory::Entry>(bare));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->content, uR"(\# Plan: \*fast\* and\_slow)"_s);
  EXPECT_EQ(metadataLabels(plain->metadata), (std::vector<std::string>{"Dictated at", "Duration", "Words", "Language"}))
      << "no style or snippet rows without them";
  // The expected text goes through the same conversion to local time, so the check holds in
  // whatever time zone the test runs.
  EXPECT_EQ(metadataValue(plain->metadata, u"Dictated at"_s),
            QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime().toString(Qt::TextDate));
  EXPECT_EQ(metadataValue(plain->metadata, u"Duration"_s), u"01:05"_s);
  EXPECT_EQ(metadataValue(plain->metadata, u"Words"_s), u"4"_s);
  EXPECT_EQ(metadataValue(plain->metadata, u"Language"_s), u"Auto-detected"_s);

  // Blanks at both ends and the double line break must not count as empty words: the result is 2.
  DictationHistory::Entry shaped = dictation(" two\n\nwords ", 1700000000, 600000);
  shaped.language = "de";
  shaped.style = "Formal";
  shaped.snippet = "Sign-off";
  const std::optional<MonoListViewHost<DictationHistory::EntryPtr>::Detail> full =
      view.detailFor(std::make_shared<const DictationHistory::Entry>(shaped));
  ASSERT_TRUE(full);
  EXPECT_EQ(metadataLabels(full->metadata),
            (std::vector<std::string>{"Dictated at", "Duration", "Words", "Language", "Style", "Snippet"}));
  EXPECT_EQ(metadataValue(full->metadata, u"Duration"_s), u"10:00"_s);
  EXPECT_EQ(metadataValue(full->metadata, u"Words"_s), u"2"_s);
  EXPECT_EQ(metadataValue(full->metadata, u"Language"_s), u"de"_s);
  EXPECT_EQ(metadataValue(full->metadata, u"Style"_s), u"Formal"_s);
  EXPECT_EQ(metadataValue(full->metadata, u"Snippet"_s), u"Sign-off"_s);

  // Parts of a second are dropped, not rounded: 999 ms is still 00:00 and 59999 ms is 00:59.
  // Minutes do not roll over into hours, so 6000000 ms, which are 100 minutes, read 100:00.
  const std::pair<std::uint64_t, const char *> durations[] = {
      {0, "00:00"}, {999, "00:00"}, {59999, "00:59"}, {60000, "01:00"}, {65000, "01:05"}, {600000, "10:00"},
      {6000000, "100:00"}};
  for (const auto &[ms, text] : durations)
    EXPECT_EQ(DictationHistoryViewHost::durationText(ms).toStdString(), text) << ms;
}

// A dictation of 30 MB: its row is one short line, its detail the start of the text and a line
// that says how much is not shown, while copy takes all of it.
TEST(DictationHistoryView, AHugeDictationIsShownBoundedAndCopiedWhole) {
  ViewsWorld w;
  // The 3000 leading blanks are more than a title's length, so a title cut before skipping them
  // would be empty. With the run of w and " end" the text has 30,003,004 characters but only two
  // words.
  const std::string text = std::string(3000, ' ') + std::string(30'000'000, 'w') + " end";
  w.service().history().add(dictation(text, 100));
  DictationHistoryViewHost *view = openList<DictationHistoryViewHost>(w);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->count(), 1);
  EXPECT_EQ(view->itemTitle(0), QString(79, u'w') + QChar(0x2026)) << "leading blanks are skipped";

  const auto detail = view->detailFor(view->itemAt(0));
  ASSERT_TRUE(detail);
  // The 200 characters on top leave room for the note below the preview. Blanks and w need no
  // escaping, so the preview itself does not grow.
  EXPECT_LT(detail->content.size(), core::kDetailPreviewLength + 200);
  EXPECT_TRUE(detail->content.startsWith(QString(3000, u' ') + QString(100, u'w')));
  // %L1 and %L2 write the numbers with the locale's digit grouping, so the expected note is built
  // the same way instead of being spelled out. It is escaped because it stands inside Markdown
  // emphasis.
  const QString note = QStringLiteral("\u2026 The preview shows the first %L1 of %L2 characters.")
                           .arg(core::kDetailPreviewLength)
                           .arg(qsizetype(text.size()));
  EXPECT_TRUE(detail->content.endsWith("\n\n*" + escapeMarkdown(note) + "*"))
      << detail->content.right(120).toStdString();
  // The word count covers the whole text and not just the preview: the second word, "end", stands
  // at the far end, past the cut.
  EXPECT_EQ(metadataValue(detail->metadata, u"Words"_s), u"2"_s);

  // The panel holds the entry; its text is decoded when the copy runs.
  const std::unique_ptr<ActionPanelState> panel = view->buildActionPanel(view->itemAt(0));
  ASSERT_TRUE(panel);
  AbstractAction *copy = actionNamed(*panel, u"Copy"_s);
  ASSERT_NE(copy, nullptr);
  copy->execute(&w.context());
  // Only the sizes are compared, so a mismatch prints two numbers and not 30 MB of text.
  EXPECT_EQ(dictationtest::clipboardText().size(), qsizetype(text.size()));
}

// The filter reads the start of each dictation: a dictation of 30 MB is found by the words it starts
// with, a word only its far end holds finds it no more, and a short one is found by any of its words.
TEST(DictationHistoryView, AHugeDictationIsFoundByTheWordsItStartsWith) {
  ViewsWorld w;
  // The words to be found stand in the first 28 characters; the filler then repeats until the text
  // reaches 30 million characters, which puts "farewell" far beyond them.
  std::string text = "Meeting notes of the review ";
  while (text.size() < 30'000'000)
    text += "and then we talked ";
  w.service().history().add(dictation(text + "farewell", 100));
  w.service().history().add(dictation("a short farewell", 200));
  DictationHistoryViewHost *view = openList<DictationHistoryViewHost>(w);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->count(), 2);
  // The huge row is located by its title, so the cases below do not rest on the list's order. Its
  // title is kept as shown, already shortened, because that is what rowTitles returns.
  const int hugeRow = view->itemTitle(0).startsWith(u"Meeting") ? 0 : 1;
  const std::string huge = view->itemTitle(hugeRow).toStdString();
  // "meeting review" shows that the words of a filter need not be adjacent. "farewell" is in both
  // texts, yet only the short dictation may match, as the other holds it outside the part that is
  // searched.
  const struct {
    const char *filter;
    std::vector<std::string> rows;
  } cases[] = {
      {"meeting", {huge}},
      {"meeting review", {huge}},
      {"farewell", {"a short farewell"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.filter);
    view->setFilter(c.filter);
    EXPECT_EQ(rowTitles(*view), c.rows);
  }
}

TEST(DictationHistoryView, TheSelectedRowFillsThePane) {
  ViewsWorld w;
  w.service().history().add(dictation("first", 100));
  DictationHistoryViewHost *view = openList<DictationHistoryViewHost>(w);
  ASSERT_NE(view, nullptr);
  SectionListModel &model = *view->listModel();
  // Index -1 selects nothing, which gives a known start without a detail, whatever the list
  // selected when it opened.
  model.setSelectedIndex(-1);
  EXPECT_FALSE(view->hasDetail());
  // The model's rows include section headers, which carry no entry, so the loop selects the first
  // row that is an item instead of assuming row 0.
  for (int row = 0; row < model.rowCount(); ++row)
    if (!model.data(model.index(row), SectionListModel::IsSectionRole).toBool()) {
      model.setSelectedIndex(row);
      break;
    }
  ASSERT_TRUE(view->hasDetail());
  EXPECT_EQ(view->detailContent(), u"first"_s);
  EXPECT_TRUE(view->detailMarkdown());
}

TEST(DictationHistoryView, RowActionsCopyPasteAndRemove) {
  ViewsWorld w;
  DictationHistory::Entry rewritten = dictation("Dear team, hello.", 200);
  rewritten.original = "hi team";
  w.service().history().add(dictation("plain words", 100));
  w.service().history().add(rewritten);
  DictationHistoryViewHost *view = openList<DictationHistoryViewHost>(w);
  ASSERT_NE(view, nullptr);

  // Row 1 is the older entry, "plain words": it has no original, and no paste service is
  // registered yet, so both optional actions must be missing.
  std::unique_ptr<ActionPanelState> plain = view->buildActionPanel(view->itemAt(1));
  EXPECT_EQ(plain->shortcutPreset().front(), dictationviews::presetShortcut(ActionPanelState::ReturnShortcutPreset));
  EXPECT_EQ(actionTitles(*plain), (std::vector<std::string>{"Copy", "Remove Dictation", "Remove All Dictations"}))
      << "no paste where nothing can paste, no original where nothing was rewritten";
  // A reference into the panel's own section, valid only while that panel lives.
  const auto &actions = plain->sections().front()->actions();
  EXPECT_EQ(actions[1]->style, AbstractAction::Style::Danger);
  EXPECT_EQ(actions[1]->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction));
  EXPECT_EQ(actions[2]->style, AbstractAction::Style::Danger);
  EXPECT_EQ(actions[2]->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::DangerousRemoveAction));

  // The paste service arrives while the view is already open. The next panel offers paste, so
  // availability is decided each time a panel is built and not once when the view opens.
  w.world->registry.setPasteService(std::make_unique<PasteService>(
      *w.world->registry.clipboard(), *w.world->registry.windowManager(), [](const QString &) { return ApplicationPtr(); },
      std::make_unique<WindowsPasteService>()));
  std::unique_ptr<ActionPanelState> full = view->buildActionPanel(view->itemAt(0));
  EXPECT_EQ(actionTitles(*full), (std::vector<std::string>{"Copy", "Paste to active window", "Copy Original",
                                                           "Remove Dictation", "Remove All Dictations"}));

  // The original is copied before the text, so each clipboard check sees a value that the previous
  // step had not left there.
  actionNamed(*full, u"Copy Original"_s)->execute(&w.context());
  EXPECT_EQ(dictationtest::clipboardText(), u"hi team"_s);
  actionNamed(*full, u"Copy"_s)->execute(&w.context());
  EXPECT_EQ(dictationtest::clipboardText(), u"Dear team, hello."_s);

  // The window is shown first; otherwise finding it hidden after the paste would prove nothing.
  w.nav().showWindow();
  actionNamed(*full, u"Paste to active window"_s)->execute(&w.context());
  EXPECT_FALSE(w.nav().isWindowVisible());
  EXPECT_EQ(dictationtest::clipboardText(), u"Dear team, hello."_s);

  // A remove asks first; the panel keeps its copy of the entry: a second remove finds nothing and
  // says so.
  AlertModel &alerts = *w.launcher->launcher().alertModel();
  AbstractAction *remove = actionNamed(*full, u"Remove Dictation"_s);
  remove->execute(&w.context());
  ASSERT_TRUE(alerts.isVisible());
  EXPECT_EQ(alerts.confirmText(), u"Remove"_s);
  EXPECT_TRUE(confirmsInRed(alerts));
  EXPECT_EQ(w.service().history().entries().size(), 2u) << "removed before the answer";
  alerts.confirm();
  EXPECT_EQ(rowTitles(*view), std::vector<std::string>{"plain words"});
  EXPECT_EQ(w.toast(), "");
  // The same action runs again after its entry has left the store. It still asks, and only the
  // confirmed removal fails, which leaves the other entry in place.
  remove->execute(&w.context());
  alerts.confirm();
  EXPECT_EQ(w.toast(), "3 Failed to remove dictation");
  EXPECT_EQ(w.service().history().entries().size(), 1u);
}

TEST(DictationHistoryView, RemovingAllAsksFirst) {
  ViewsWorld w;
  w.service().history().add(dictation("one", 100));
  w.service().history().add(dictation("two", 200));
  DictationHistoryViewHost *view = openList<DictationHistoryViewHost>(w);
  ASSERT_NE(view, nullptr);
  AlertModel &alerts = *w.launcher->launcher().alertModel();

  // One panel serves both rounds: the action that was cancelled is run again below and must ask
  // anew.
  const std::unique_ptr<ActionPanelState> panel = view->buildActionPanel(view->itemAt(0));
  AbstractAction *clear = actionNamed(*panel, u"Remove All Dictations"_s);
  ASSERT_NE(clear, nullptr);
  clear->execute(&w.context());
  ASSERT_TRUE(alerts.isVisible());
  EXPECT_EQ(alerts.title(), u"Remove all dictations?"_s);
  EXPECT_EQ(alerts.message(), u"Your whole dictation history will be lost forever."_s);
  EXPECT_EQ(alerts.confirmText(), u"Remove all"_s);
  EXPECT_TRUE(confirmsInRed(alerts));
  EXPECT_EQ(view->count(), 2) << "nothing goes before the answer";
  alerts.cancel();
  // Pending work gets its chance to run before the count is read, so a removal that was merely
  // postponed would be noticed too.
  ViewsWorld::settle();
  EXPECT_EQ(view->count(), 2);
  EXPECT_EQ(w.toast(), "");

  clear->execute(&w.context());
  alerts.confirm();
  ViewsWorld::settle();
  EXPECT_EQ(view->count(), 0);
  EXPECT_TRUE(w.service().history().entries().empty());
  EXPECT_EQ(w.toast(), "0 Dictation history cleared");
}

// --- the vocabulary ---

TEST(VocabularyView, WordsNewestFirstWithHintsAndWhenTheyWereAdded) {
  ViewsWorld w;
  // The words are added in the reverse of the order the list shows: the last one, GIF, becomes row
  // 0 and Orvanta, the only one with a hint, row 2.
  ASSERT_TRUE(w.service().vocabulary().add("Orvanta", "the launcher"));
  ASSERT_TRUE(w.service().vocabulary().add("Kubernetes"));
  ASSERT_TRUE(w.service().vocabulary().add("GIF"));
  VocabularyViewHost *view = openList<VocabularyViewHost>(w);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->qmlComponentUrl().toString(), u"qrc:/qt/qml/Orvanta/lists/DetailListView.qml"_s);
  EXPECT_FALSE(view->hasDetail());
  EXPECT_EQ(view->emptyTitle(), u"No words yet"_s);
  EXPECT_EQ(view->emptyDescription(), u"Words you add here help dictation spell them right."_s);
  EXPECT_EQ(w.nav().currentViewState()->searchPlaceholderText, u"Search vocabulary..."_s);

  EXPECT_EQ(rowTitles(*view), (std::vector<std::string>{"GIF", "Kubernetes", "Orvanta"}));
  EXPECT_EQ(view->itemSubtitle(2), u"the launcher"_s);
  EXPECT_TRUE(view->itemSubtitle(0).isEmpty());
  EXPECT_EQ(view->itemId(1), u"Kubernetes"_s);
  EXPECT_EQ(view->itemIcon(0), vocabularyIcon());
  const std::vector<ListItemAccessory> accessories = view->itemAccessories(0);
  ASSERT_EQ(accessories.size(), 1u);
  // The store keeps its entries oldest first, so back() is the word shown in row 0. The expected
  // date comes from the stored time and not from the clock, which may have moved on.
  const QDateTime added = QDateTime::fromSecsSinceEpoch(qint64(w.service().vocabulary().entries().back().createdAt));
  EXPECT_EQ(accessories[0].text, QLocale::system().toString(added.toLocalTime(), QLocale::ShortFormat));
  EXPECT_EQ(accessories[0].tooltip, u"Added "_s + added.toLocalTime().toString(Qt::TextDate));
  EXPECT_FALSE(accessories[0].color.has_value());
  EXPECT_FALSE(accessories[0].icon.has_value());

  // The count in the header is that of the visible rows, so it falls from 3 to 1 once the search
  // leaves a single word.
  EXPECT_EQ(sectionHeader(*view->listModel()), u"Words (3)"_s);
  view->textChanged(u"kube"_s);
  EXPECT_EQ(rowTitles(*view), std::vector<std::string>{"Kubernetes"});
  EXPECT_EQ(sectionHeader(*view->listModel()), u"Words (1)"_s) << "the rows the search leaves";
  view->textChanged(u"launcher"_s);
  EXPECT_TRUE(rowTitles(*view).empty()) << "hints are not searched";
}

TEST(VocabularyView, PanelsAddEditAndRemove) {
  ViewsWorld w;
  VocabularyViewHost *view = openList<VocabularyViewHost>(w);
  ASSERT_NE(view, nullptr);
  // With no word stored the view still has a panel, and its single action is the primary one, so
  // executePrimaryAction opens an empty form.
  EXPECT_EQ(dictationviews::panelTitles(view), std::vector<std::string>{"Add Word"}) << "nothing selected";
  w.nav().executePrimaryAction();
  ViewsWorld::settle();
  auto *added = w.current<VocabularyFormViewHost>();
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->isEditing());
  EXPECT_TRUE(added->word().isEmpty());
  // The form lies on top of the list, so it is popped before the list is used again; the view
  // pointer stays usable because the list remained below it.
  w.nav().popCurrentView();
  ViewsWorld::settle();

  ASSERT_TRUE(w.service().vocabulary().add("Orvanta", "the launcher"));
  ASSERT_TRUE(w.service().vocabulary().add("GIF"));
  // GIF was added last and is row 0, so row 1 is Orvanta, the word with a hint. This panel is kept
  // to the end, as the actions reference below points into it.
  std::unique_ptr<ActionPanelState> panel = view->buildActionPanel(view->itemAt(1));
  EXPECT_EQ(panel->shortcutPreset().front(), dictationviews::presetShortcut(ActionPanelState::ReturnShortcutPreset));
  EXPECT_EQ(actionTitles(*panel),
            (std::vector<std::string>{"Copy", "Edit Word", "Add Word", "Remove Word", "Remove All Words"}));
  const auto &actions = panel->sections().front()->actions();
  EXPECT_EQ(actions[1]->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::EditAction));
  EXPECT_EQ(actions[2]->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::NewAction));
  EXPECT_EQ(actions[3]->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction));
  EXPECT_EQ(actions[4]->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::DangerousRemoveAction));
  EXPECT_EQ(actions[3]->style, AbstractAction::Style::Danger);
  EXPECT_EQ(actions[4]->style, AbstractAction::Style::Danger);

  actions[0]->execute(&w.context());
  EXPECT_EQ(dictationtest::clipboardText(), u"Orvanta"_s);

  actions[1]->execute(&w.context());
  auto *edit = w.current<VocabularyFormViewHost>();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isEditing());
  EXPECT_EQ(edit->word(), u"Orvanta"_s);
  EXPECT_EQ(edit->hint(), u"the launcher"_s);
  w.nav().popCurrentView();
  ViewsWorld::settle();
  // Row 0 is GIF, which has no hint. The temporary panel lives until the end of the statement,
  // long enough for its Edit Word action to run.
  view->buildActionPanel(view->itemAt(0))->sections().front()->actions()[1]->execute(&w.context());
  ASSERT_NE(w.current<VocabularyFormViewHost>(), nullptr);
  EXPECT_TRUE(w.current<VocabularyFormViewHost>()->hint().isEmpty()) << "no hint, an empty field";
  w.nav().popCurrentView();
  ViewsWorld::settle();

  AlertModel &alerts = *w.launcher->launcher().alertModel();
  // The first round is cancelled and both words must remain; the second is confirmed and takes
  // only Orvanta.
  actions[3]->execute(&w.context());
  ASSERT_TRUE(alerts.isVisible()) << "a single remove asks too";
  EXPECT_EQ(alerts.message(), u"\"Orvanta\" will be removed from your vocabulary."_s);
  alerts.cancel();
  EXPECT_EQ(rowTitles(*view), (std::vector<std::string>{"GIF", "Orvanta"}));
  actions[3]->execute(&w.context());
  alerts.confirm();
  EXPECT_EQ(rowTitles(*view), std::vector<std::string>{"GIF"});
  EXPECT_EQ(w.toast(), "");
  // The panel still stands for Orvanta, which is gone by now, so the confirmed removal finds no
  // word and reports a failure instead of touching GIF.
  actions[3]->execute(&w.context());
  alerts.confirm();
  EXPECT_EQ(w.toast(), "3 Failed to remove word");
}

TEST(VocabularyView, RemovingAllAsksFirstAndAFailedSaveKeepsTheWords) {
  ViewsWorld w;
  ASSERT_TRUE(w.service().vocabulary().add("Orvanta"));
  ASSERT_TRUE(w.service().vocabulary().add("GIF"));
  VocabularyViewHost *view = openList<VocabularyViewHost>(w);
  ASSERT_NE(view, nullptr);
  AlertModel &alerts = *w.launcher->launcher().alertModel();
  // A new panel is built for each call and destroyed when the statement ends, so the alert is
  // answered after its panel is gone: whatever the confirmation does must not depend on the panel.
  const auto clearAll = [&] {
    actionNamed(*view->buildActionPanel(view->itemAt(0)), u"Remove All Words"_s)->execute(&w.context());
  };

  clearAll();
  ASSERT_TRUE(alerts.isVisible());
  EXPECT_EQ(alerts.title(), u"Remove all words?"_s);
  EXPECT_EQ(alerts.message(), u"Your whole vocabulary will be lost forever."_s);
  EXPECT_EQ(alerts.confirmText(), u"Remove all"_s);
  EXPECT_TRUE(confirmsInRed(alerts));
  alerts.cancel();
  ViewsWorld::settle();
  EXPECT_EQ(view->count(), 2);
  EXPECT_EQ(w.toast(), "");

  {
    // Saving the vocabulary file fails while this object lives. The block around it ends the
    // obstruction before the last clearAll, which then has to succeed.
    const dictationviews::BlockedSave blocked(w.world->dataDir() / DictationService::kVocabularyFile);
    clearAll();
    alerts.confirm();
    ViewsWorld::settle();
    EXPECT_EQ(view->count(), 2) << "the store kept what its file holds";
    EXPECT_EQ(w.toast(), "3 Failed to clear vocabulary");
  }

  clearAll();
  alerts.confirm();
  ViewsWorld::settle();
  EXPECT_EQ(view->count(), 0);
  EXPECT_TRUE(w.service().vocabulary().entries().empty());
  EXPECT_EQ(w.toast(), "0 Vocabulary cleared");
}

// --- the extension ---

PreferenceValues dictationValues(const std::string &json) {
  // Glaze returns an error object that converts to true on failure, so EXPECT_FALSE means the text
  // was parsed. The JSON must be an object at its top level, since get_object is called on the
  // result.
  glz::generic values;
  EXPECT_FALSE(glz::read_json(values, json));
  return values.get_object();
}

TEST(DictationExtension, CommandsInOrder) {
  ViewsWorld w;
  // The extension gets a plain pointer to the service. The world is declared first and so
  // destroyed last, which keeps the service alive for as long as the extension.
  DictationExtension extension(&w.service());
  std::vector<std::string> ids;
  for (const auto &command : extension.commands())
    ids.push_back(command->uniqueId().toString() + (command->mode() == CommandMode::View ? " view" : " no-view"));
  EXPECT_EQ(ids, (std::vector<std::string>{"dictation:dictate no-view", "dictation:vocab view", "dictation:add-vocab view",
                                           "dictation:history view", "dictation:styles view",
                                           "dictation:create-style view"}));
}

TEST(DictationExtension, PreferenceValuesReachTheService) {
  ViewsWorld w;
  DictationExtension extension(&w.service());
  // An entry without provider and id stands for a preference that must leave the service with no
  // model.
  struct Case {
    const char *model;
    std::optional<std::string> provider;
    std::optional<std::string> id;
  };
  // The value is split at the first colon only, so a model id may contain colons itself: "a:b:c"
  // gives provider "a" and id "b:c". Without a colon, as in "none" or "abc", there is no model.
  // ":x" still counts as one, with an empty provider.
  const Case cases[] = {
      {"a:b:c", "a", "b:c"}, {"p:a:b", "p", "a:b"}, {"none", {}, {}}, {"abc", {}, {}}, {":x", "", "x"},
  };
  for (const Case &entry : cases) {
    SCOPED_TRACE(entry.model);
    extension.applyPreferenceValues(dictationValues(std::string(R"({"model":")") + entry.model + R"("})"));
    const std::optional<AI::ModelRef> &model = w.service().preferences().model;
    EXPECT_EQ(model.has_value(), entry.provider.has_value());
    // Both sides are checked before they are dereferenced: a mismatch was already reported by the
    // line above and must not end the whole run.
    if (model && entry.provider) {
      EXPECT_EQ(model->provider, *entry.provider);
      EXPECT_EQ(model->model, *entry.id);
    }
  }

  // "auto" is not stored as a language; it becomes an empty optional. The two switches are set to
  // false here so that the next call can show what happens to values it leaves out.
  extension.applyPreferenceValues(dictationValues(R"({"language":"auto","sound":false,"pauseMedia":false})"));
  EXPECT_FALSE(w.service().preferences().language.has_value()) << "auto-detection";
  EXPECT_FALSE(w.service().preferences().sound);
  EXPECT_FALSE(w.service().preferences().pauseMedia);
  // These values do not mention sound, which the previous call had turned off. It comes back as
  // true, so each call replaces the whole set of preferences and does not merge into the last one.
  extension.preferenceValuesLoaded(dictationValues(R"({"language":"de","model":"p:a:b"})"));
  EXPECT_EQ(w.service().preferences().language, std::optional<std::string>("de"));
  EXPECT_TRUE(w.service().preferences().sound) << "absent values are the defaults";
  EXPECT_EQ(w.service().modelStatus(), DictationModelStatus::Ready);

  // "none" would clear the model if it reached the service, so a model that is still set shows
  // that the null service was handled by doing nothing.
  DictationExtension detached(nullptr);
  detached.applyPreferenceValues(dictationValues(R"({"model":"none"})"));
  EXPECT_TRUE(w.service().preferences().model.has_value()) << "an extension without the service changes nothing";
}

// As start-up registers it: the stored values reach the service at once, and each change of the
// configuration again.
TEST(DictationExtension, StoredValuesReachTheServiceFromRegistrationOn) {
  ViewsWorld w;
  config::Manager &config = *w.world->registry.config();
  // Creates the levels that are missing, from the providers to the "dictation" entry and its
  // preferences, and keeps those that exist, so only the model value changes. The returned result
  // says whether the update succeeded.
  const auto store = [&config](const char *model) {
    return config.updateUser([model](config::PartialConfig &user) {
      auto &providers = user.providers ? *user.providers : user.providers.emplace();
      auto &entry = providers["dictation"];
      auto &values = entry.preferences ? *entry.preferences : entry.preferences.emplace();
      values["model"] = std::string(model);
    });
  };
  // The value is stored before the manager exists, so it cannot arrive as a change: adding the
  // provider has to hand it over, and the checks follow without waiting.
  ASSERT_TRUE(store("p:a:b"));
  RootItemManager manager(config, nullptr);
  manager.addProvider(std::make_unique<ExtensionRootProvider>(std::make_shared<DictationExtension>(&w.service())));
  ASSERT_TRUE(w.service().preferences().model.has_value());
  EXPECT_EQ(w.service().preferences().model->model, "a:b");
  EXPECT_EQ(w.service().modelStatus(), DictationModelStatus::Ready);

  ASSERT_TRUE(store("none"));
  // A later change reaches the service with a delay, so the test waits for it here, unlike after
  // registration.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !w.service().preferences().model.has_value(); }));
  EXPECT_EQ(w.service().modelStatus(), DictationModelStatus::NotConfigured);
}

TEST(DictationExtension, StylesCommandsWithoutALanguageModelLeadToTheProviders) {
  ViewsWorld w;
  // The only model offered transcribes speech and cannot complete text, so the styles commands
  // must not take it for a language model.
  w.world->provider->setModels({{.id = "a:b", .name = "Speech", .capabilities = AI::kTranscription}});
  DictationExtension extension(&w.service());
  for (const char *id : {"styles", "create-style"}) {
    SCOPED_TRACE(id);
    std::shared_ptr<AbstractCmd> command;
    for (const auto &candidate : extension.commands())
      if (candidate->commandId() == QString::fromLatin1(id))
        command = candidate;
    ASSERT_NE(command, nullptr);
    // Only the callback type has the execute used here; a command of another type gives null and
    // ends the test at the assertion.
    auto *callback = dynamic_cast<BuiltinCallbackCommand *>(command.get());
    ASSERT_NE(callback, nullptr);
    w.nav().showWindow();
    callback->execute(CommandController(&w.context(), command.get(), {}));
    auto *intro = w.current<IntroViewHost>();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->title(), u"Set up an AI provider"_s);
    w.nav().executePrimaryAction();
    ViewsWorld::settle();
    const std::vector<std::string> journal = w.settings->take();
    // The entry is searched for in the journal, so other entries recorded while the settings open
    // do not matter.
    EXPECT_NE(std::ranges::find(journal, "subpage ai/providers"), journal.end());
    // Back to the root before the next command, or the set-up view of the first pass could be
    // mistaken for the one the second should push.
    w.nav().popToRoot(true);
  }

  w.world->provider->setModels({{.id = "writer", .name = "Writer", .capabilities = AI::kCompletion}});
  // The extension was created while no language model existed, yet the styles command now opens
  // the list: the models are examined when the command runs. No style is needed for that, as this
  // test adds none.
  for (const auto &command : extension.commands())
    if (command->commandId() == u"styles"_s)
      dynamic_cast<BuiltinCallbackCommand &>(*command).execute(CommandController(&w.context(), command.get(), {}));
  EXPECT_NE(w.current<DictationStylesViewHost>(), nullptr);
}

} // namespace
