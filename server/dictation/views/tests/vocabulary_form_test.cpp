// The vocabulary form over the real vocabulary store: its checks of the word and the hint, what
// it stores in add and edit mode, and the failure toasts of a store that refuses.
#include "server/dictation/views/vocabulary_form_view_host.h"

#include "server/dictation/views/tests/dictation_views_world.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using dictationviews::ViewsWorld;

namespace {

// Drives the form as a user would, by filling in the fields and submitting, then compares its
// errors, the toast, the view on top and the rows of the store. A submit passes two gates: the
// form's own checks, which set wordError and hintError and keep it open, and then the store, whose
// refusal shows as a toast instead. Only when both let it through does the form close. Forms are
// held in a QPointer because a closed one may already be deleted.
struct VocabularyCase {
  const char *name;
  QString word;
  QString hint;
  QString wordError;
  QString hintError;
};

// "<word>|<hint or ->" per entry, in store order.
std::vector<std::string> vocabularyRows(ViewsWorld &w) {
  std::vector<std::string> rows;
  // An entry without a hint reads "-", so it differs from one stored with an empty hint, which
  // would end in a bare "|".
  for (const DictationVocabulary::Entry &entry : w.service().vocabulary().entries())
    rows.push_back(entry.word + "|" + entry.hint.value_or("-"));
  return rows;
}

// Hands the form to the navigation, which shows it on top; the tests never delete it themselves.
VocabularyFormViewHost *pushVocabularyForm(ViewsWorld &w, VocabularyFormViewHost *form) {
  w.nav().pushView(form);
  return form;
}

TEST(VocabularyForm, AddModeChecksBothFieldsOnEverySubmitAndStoresNothingUntilValid) {
  ViewsWorld w;
  // The entry that the duplicate case collides with. The world is shared by all the cases, so this
  // must stay the only row throughout.
  ASSERT_TRUE(w.service().vocabulary().add("Orvanta"));
  const QString limit = u"Keep the hint under 200 character(s)"_s;
  // The hint is measured after its white space is simplified: 199 letters, the line breaks and
  // space shrunk to one space, and a last letter make 201, one too many. The last case shows that
  // a bad word does not keep the hint from being checked.
  const VocabularyCase cases[] = {
      {"blank word", u"   "_s, {}, u"Enter a word"_s, {}},
      {"other letter case", u"ORVANTA"_s, {}, u"Already in your vocabulary"_s, {}},
      {"hint of 201", u"Nimbus"_s, QString(201, u'h'), {}, limit},
      {"hint of 201 after simplifying", u"Nimbus"_s, u"  "_s + QString(199, u'h') + u"\n\n h"_s, {}, limit},
      {"both at once", u""_s, QString(250, u'h'), u"Enter a word"_s, limit},
  };
  for (const VocabularyCase &c : cases) {
    SCOPED_TRACE(c.name);
    QPointer<VocabularyFormViewHost> form = pushVocabularyForm(w, new VocabularyFormViewHost);
    form->setWord(c.word);
    form->setHint(c.hint);
    form->submit();
    EXPECT_EQ(form->wordError(), c.wordError);
    EXPECT_EQ(form->hintError(), c.hintError);
    EXPECT_EQ(w.current<VocabularyFormViewHost>(), form.data()) << "the form stays";
    EXPECT_EQ(vocabularyRows(w), std::vector<std::string>{"Orvanta|-"});
    // Editing does not clear an error; the next submit does.
    form->setWord(u"Nimbus"_s);
    EXPECT_EQ(form->wordError(), c.wordError);
    // The refused form is still on top, so it is removed before the next case pushes its own.
    w.nav().popCurrentView();
    ViewsWorld::settle();
  }
}

TEST(VocabularyForm, AddingStoresTheTrimmedWordAndTheHintOnOneLine) {
  struct Case {
    const char *name;
    QString word;
    QString hint;
    std::string stored;
  };
  // The accepting side of the limit: 198 letters, one space and a last letter make exactly 200. A
  // hint of white space alone is stored as no hint at all.
  const Case cases[] = {
      {"hint of 199", u"  Nimbus  "_s, QString(199, u'h'), "Nimbus|" + std::string(199, 'h')},
      {"hint of 200, the most there may be", u"Nimbus"_s, QString(200, u'h'), "Nimbus|" + std::string(200, 'h')},
      {"hint of 200 after simplifying", u"Nimbus"_s, u"  "_s + QString(198, u'h') + u"\n\n h "_s,
       "Nimbus|" + std::string(198, 'h') + " h"},
      {"hint on lines", u"Velm"_s, u"  a launcher\n\n  often heard\tas   helm "_s, "Velm|a launcher often heard as helm"},
      {"blank hint", u"Quill"_s, u" \n\t "_s, "Quill|-"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so the store starts empty and the expected list is the one row
    // just added.
    ViewsWorld w;
    QPointer<VocabularyFormViewHost> form = pushVocabularyForm(w, new VocabularyFormViewHost);
    EXPECT_EQ(w.title(), u"Add Word to Vocabulary"_s);
    const std::vector<AbstractAction *> actions = dictationviews::panelActions(form);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->title(), u"Add Word"_s);
    // value(0) gives a default shortcut for an empty list, so a missing one fails the comparison
    // without reading out of range.
    EXPECT_EQ(actions[0]->shortcuts.value(0), dictationviews::presetShortcut(ActionPanelState::CtrlReturnShortcutPreset));
    form->setWord(c.word);
    form->setHint(c.hint);
    // Goes through the panel's action and not submit(), so the link between the two is covered as
    // well.
    w.nav().executePrimaryAction(); // Ctrl+Return
    ViewsWorld::settle();
    EXPECT_EQ(vocabularyRows(w), std::vector<std::string>{c.stored});
    EXPECT_EQ(w.toast(), "0 Added to vocabulary");
    EXPECT_EQ(w.nav().currentView(), w.root) << "closed";
  }
}

TEST(VocabularyForm, EditingAcceptsACaseChangeOfItsOwnWordAndRefusesAnotherWord) {
  ViewsWorld w;
  DictationVocabulary &vocabulary = w.service().vocabulary();
  ASSERT_TRUE(vocabulary.add("orvanta", "the launcher"));
  ASSERT_TRUE(vocabulary.add("Nimbus"));

  QPointer<VocabularyFormViewHost> form = pushVocabularyForm(w, new VocabularyFormViewHost(u"orvanta"_s, u"the launcher"_s));
  EXPECT_EQ(w.title(), u"Edit Word"_s);
  EXPECT_EQ(dictationviews::panelTitles(form), std::vector<std::string>{"Save Word"});
  EXPECT_EQ(form->word(), u"orvanta"_s);
  EXPECT_EQ(form->hint(), u"the launcher"_s);
  // Differs from the stored "Nimbus" only in case and belongs to another entry, so it is refused;
  // the same form is then corrected and submitted again.
  form->setWord(u"nimbus"_s);
  form->submit();
  EXPECT_EQ(form->wordError(), u"Already in your vocabulary"_s);
  EXPECT_EQ(vocabularyRows(w), (std::vector<std::string>{"orvanta|the launcher", "Nimbus|-"}));

  // Only the letter case changes, and the emptied hint goes.
  form->setWord(u"Orvanta"_s);
  form->setHint(u"  "_s);
  form->submit();
  ViewsWorld::settle();
  EXPECT_TRUE(form.isNull() || form->wordError().isEmpty());
  // The edited entry keeps its place ahead of "Nimbus": it is changed where it stands, not removed
  // and added again.
  EXPECT_EQ(vocabularyRows(w), (std::vector<std::string>{"Orvanta|-", "Nimbus|-"}));
  EXPECT_EQ(w.toast(), "0 Word saved");
  EXPECT_EQ(w.nav().currentView(), w.root);
}

TEST(VocabularyForm, AStoreThatRefusesKeepsTheFormOpenWithAFailureToast) {
  ViewsWorld w;
  ASSERT_TRUE(w.service().vocabulary().add("Nimbus"));
  {
    // Saving is blocked only inside this block, so the second half meets a store that can write
    // again.
    const dictationviews::BlockedSave blocked(w.world->dataDir() / DictationService::kVocabularyFile);
    QPointer<VocabularyFormViewHost> form = pushVocabularyForm(w, new VocabularyFormViewHost);
    form->setWord(u"Velm"_s);
    form->setHint(u"a hint"_s);
    form->submit();
    EXPECT_EQ(w.toast(), "3 Failed to add word");
    EXPECT_EQ(w.current<VocabularyFormViewHost>(), form.data());
    EXPECT_EQ(form->word(), u"Velm"_s) << "what was typed stays";
    EXPECT_EQ(form->hint(), u"a hint"_s);
    // The failed add leaves no trace in memory either, not just in the file.
    EXPECT_EQ(vocabularyRows(w), std::vector<std::string>{"Nimbus|-"});
    w.nav().popCurrentView();
    ViewsWorld::settle();
  }
  // The edited word went meanwhile.
  QPointer<VocabularyFormViewHost> form = pushVocabularyForm(w, new VocabularyFormViewHost(u"Nimbus"_s, {}));
  // Removed behind the open form's back. "Nimbus2" passes the form's checks, so the refusal comes
  // from the store, which no longer has the word to be edited.
  ASSERT_TRUE(w.service().vocabulary().remove("Nimbus"));
  form->setWord(u"Nimbus2"_s);
  form->submit();
  EXPECT_EQ(w.toast(), "3 Failed to save word");
  EXPECT_EQ(w.current<VocabularyFormViewHost>(), form.data());
  // A failed edit must not turn into an add: "Nimbus2" is not stored as a new word.
  EXPECT_TRUE(vocabularyRows(w).empty());
}

} // namespace
