// The dictation style form over the real styles store, the AI service's models (the fake provider
// "p" offers the completion model "writer") and an application service with "code" and "mail":
// its checks, the model picker, what it stores, the default style and the failure toasts.
#include "server/dictation/views/dictation_style_form_view_host.h"

#include "server/dictation/views/tests/dictation_views_world.h"

#include "server/ai/ai_preferences.h"
#include "server/apps/app_selector_model.h"
#include "server/core/text_preview.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using dictationviews::ViewsWorld;

namespace {

// The id stays empty because add() returns the one the store gives, and tests look the style up by
// that. The default model "p:writer" is one the world's provider offers, so a test passes another,
// such as "p:old", only when the model must be missing.
DictationStyles::Style styleNamed(const char *name, std::vector<std::string> apps = {},
                                  std::string model = "p:writer") {
  return {.id = {}, .name = name, .instructions = "Rewrite it.", .model = std::move(model), .apps = std::move(apps)};
}

// Pushes the form and hands the same pointer back. Callers keep it in a QPointer, because a
// successful submit closes the form and settle() then runs the deferred deletion; the QPointer
// turns null instead of dangling.
DictationStyleFormViewHost *pushStyleForm(ViewsWorld &w, DictationStyleFormViewHost *form) {
  w.nav().pushView(form);
  return form;
}

// The picker item of the model with this composite id, or an empty map.
QVariantMap pickerItem(const DictationStyleFormViewHost &form, const QString &id) {
  // The picker's value is two levels deep: a list of sections, each a map whose "items" entry
  // holds the models. The first item with a matching id wins.
  for (const QVariant &section : form.modelItems())
    for (const QVariant &item : section.toMap().value(u"items"_s).toList())
      if (item.toMap().value(u"id"_s).toString() == id)
        return item.toMap();
  return {};
}

// Fills the form validly for a style of this name.
void fillStyleForm(DictationStyleFormViewHost &form, const QString &name) {
  form.setName(name);
  form.setInstructions(u"Make it formal."_s);
  form.selectModel(pickerItem(form, u"p:writer"_s));
}

TEST(DictationStyleForm, AnEmptySubmitShowsEveryFieldsErrorAndStoresNothing) {
  ViewsWorld w;
  QPointer<DictationStyleFormViewHost> form = pushStyleForm(w, new DictationStyleFormViewHost);
  EXPECT_EQ(w.title(), u"Create Dictation Style"_s);
  EXPECT_EQ(dictationviews::panelTitles(form), std::vector<std::string>{"Create Style"});
  EXPECT_TRUE(form->currentModel().isEmpty()) << "no AI default model";
  ASSERT_NE(form->appSelectorModel(), nullptr);
  // Being a child of the form, the selector model is deleted together with it by Qt's parent
  // ownership.
  EXPECT_EQ(form->appSelectorModel()->parent(), form.data());
  // Blank text instead of empty text, so the checks must look at the trimmed value: three spaces,
  // or a line break and a space, count as nothing entered.
  form->setName(u"   "_s);
  form->setInstructions(u"\n "_s);
  form->submit();
  EXPECT_EQ(form->nameError(), u"Enter a name"_s);
  EXPECT_EQ(form->instructionsError(), u"Describe how to rewrite the text"_s);
  EXPECT_EQ(form->modelError(), u"Choose a model"_s);
  // Applications are optional, so an empty selection is no error even when the other three fields
  // fail.
  EXPECT_TRUE(form->appsError().isEmpty());
  EXPECT_TRUE(w.styles().styles().empty());
  EXPECT_EQ(w.current<DictationStyleFormViewHost>(), form.data());
}

TEST(DictationStyleForm, CreatesATrimmedStyleUnderANewIdAndClosesItself) {
  ViewsWorld w;
  QPointer<DictationStyleFormViewHost> form = pushStyleForm(w, new DictationStyleFormViewHost);
  form->setName(u"  Formal  "_s);
  form->setInstructions(u"  Make it formal.\n"_s);
  // Deliberately not in alphabetical order: the store must hold "mail" before "code", as chosen
  // here.
  form->setApps({u"mail"_s, u"code"_s});
  form->selectModel(pickerItem(*form, u"p:writer"_s));
  EXPECT_EQ(form->currentModel().value(u"displayName"_s), u"Writer"_s);
  // Goes through the panel's primary action rather than calling submit(), so the wiring between
  // the two is covered as well.
  w.nav().executePrimaryAction();
  ViewsWorld::settle();

  ASSERT_EQ(w.styles().styles().size(), 1u);
  const DictationStyles::Style &stored = w.styles().styles().front();
  // The id is made up on saving, so only its length can be compared.
  EXPECT_EQ(stored.id.size(), 36u);
  EXPECT_EQ(stored.name, "Formal");
  EXPECT_EQ(stored.instructions, "Make it formal.");
  EXPECT_EQ(stored.model, "p:writer");
  EXPECT_EQ(stored.apps, (std::vector<std::string>{"mail", "code"}));
  EXPECT_FALSE(w.styles().defaultStyle().has_value());
  // toast() puts the toast's style, cast to int, before the title; a failed save in the tests
  // below begins with 3 instead of 0.
  EXPECT_EQ(w.toast(), "0 Style created");
  EXPECT_EQ(w.nav().currentView(), w.root);
}

TEST(DictationStyleForm, NamesAreUniqueWithLetterCaseAndAStyleMayKeepItsOwn) {
  struct Case {
    const char *name;
    bool edit; // edits "Formal"
    QString newName;
    QString error;
  };
  // Names are compared after trimming and with letter case: " Casual " clashes with "Casual",
  // while "formal" may stand beside "Formal". When editing, the style's own entry must be left out
  // of the comparison, or no style could be saved without renaming it.
  const Case cases[] = {
      {"create, same name", false, u"Formal"_s, u"Another style has this name"_s},
      {"create, other case", false, u"formal"_s, {}},
      {"create, spaces around", false, u" Casual "_s, u"Another style has this name"_s},
      {"edit, keeps its name", true, u"Formal"_s, {}},
      {"edit, another's name", true, u"Casual"_s, u"Another style has this name"_s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewsWorld w;
    const std::string formal = w.styles().add(styleNamed("Formal"));
    ASSERT_FALSE(w.styles().add(styleNamed("Casual")).empty());
    QPointer<DictationStyleFormViewHost> form =
        pushStyleForm(w, c.edit ? new DictationStyleFormViewHost(*w.styles().find(formal)) : new DictationStyleFormViewHost);
    fillStyleForm(*form, c.newName);
    form->submit();
    ViewsWorld::settle();
    if (c.error.isEmpty()) {
      EXPECT_EQ(w.nav().currentView(), w.root);
      // Two styles exist before the form opens, so a successful create makes three, while a
      // successful edit replaces one and leaves two.
      EXPECT_EQ(w.styles().styles().size(), c.edit ? 2u : 3u);
    } else {
      // A refused submit must leave the form open. The assertion also guards the next line, which
      // would otherwise go through a null QPointer.
      ASSERT_TRUE(form);
      EXPECT_EQ(form->nameError(), c.error);
      EXPECT_EQ(w.styles().styles().size(), 2u);
    }
  }
}

// Instructions or a name too long for their field are shown from their start with a note; what the
// field writes back is ignored, and saving keeps the held text exactly as stored, untrimmed.
TEST(DictationStyleForm, ATextTooLongForItsFieldIsSavedAsItWas) {
  // The leading space is there to be lost: if saving trimmed this text, the stored instructions
  // would no longer equal it.
  const std::string instructions = " Rewrite it. " + std::string(3'000'000, 'i');
  // "Formal " adds seven characters to the limit, so this name is just over what the field can
  // edit.
  const std::string name = "Formal " + std::string(core::kMaxEditedLength, 'n');
  struct Case {
    const char *name;
    std::string storedName;
    std::string storedInstructions;
    QStringList held;
  };
  const Case cases[] = {
      {"instructions of 3 MB", "Formal", instructions, {u"instructions"_s}},
      {"a name too long", name, "Rewrite it.", {u"name"_s}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewsWorld w;
    DictationStyles::Style style = styleNamed("x");
    style.name = c.storedName;
    style.instructions = c.storedInstructions;
    const std::string id = w.styles().add(style);
    ASSERT_FALSE(id.empty());
    QPointer<DictationStyleFormViewHost> form = pushStyleForm(w, new DictationStyleFormViewHost(*w.styles().find(id)));
    // heldTexts() is keyed by field name, so this also shows that the field with the short text is
    // not held.
    EXPECT_EQ(form->heldTexts().keys(), c.held);
    // The title shortens the name too. The 20 spare characters leave room for what surrounds it:
    // Edit, a space and two quotation marks take seven.
    EXPECT_LE(w.title().size(), core::kMaxShownLineChars + 20);
    // Both fields are written in both cases. With the long instructions held, the name still
    // becomes "Casual" while the instructions stay; with the long name held it is the other way
    // round.
    form->setName(u"Casual"_s);
    form->setInstructions(u"Make it casual."_s);
    form->selectModel(pickerItem(*form, u"p:writer"_s));
    form->submit();
    ViewsWorld::settle();
    EXPECT_EQ(w.nav().currentView(), w.root);
    const DictationStyles::Style *saved = w.styles().find(id);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->name, c.held.contains(u"name"_s) ? c.storedName : "Casual");
    EXPECT_EQ(saved->instructions, c.held.contains(u"instructions"_s) ? c.storedInstructions : "Make it casual.");
  }
}

TEST(DictationStyleForm, AnApplicationBelongsToOneStyleAtMost) {
  struct Case {
    const char *name;
    bool edit; // edits "Work", which has "code" and "ghost"
    QStringList apps;
    QString error;
  };
  // The chosen applications are checked in their order and the first conflict is reported: "mail"
  // is free, so {"mail", "code"} names Code, while {"ghost", "code"} stops at ghost. "ghost" is
  // not in the application service, so its id stands in for a name.
  const Case cases[] = {
      {"another style's app, by its name", false, {u"mail"_s, u"code"_s}, u"Code already uses Work"_s},
      {"an unknown app, by its id", false, {u"ghost"_s}, u"ghost already uses Work"_s},
      {"only the first conflict", false, {u"ghost"_s, u"code"_s}, u"ghost already uses Work"_s},
      {"its own apps", true, {u"code"_s, u"ghost"_s, u"mail"_s}, {}},
      {"a free app", false, {u"mail"_s}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewsWorld w;
    const std::string work = w.styles().add(styleNamed("Work", {"code", "ghost"}));
    QPointer<DictationStyleFormViewHost> form =
        pushStyleForm(w, c.edit ? new DictationStyleFormViewHost(*w.styles().find(work)) : new DictationStyleFormViewHost);
    fillStyleForm(*form, c.edit ? u"Work"_s : u"Other"_s);
    form->setApps(c.apps);
    form->submit();
    ViewsWorld::settle();
    if (c.error.isEmpty()) {
      EXPECT_EQ(w.nav().currentView(), w.root);
    } else {
      ASSERT_TRUE(form);
      EXPECT_EQ(form->appsError(), c.error);
      EXPECT_EQ(w.styles().styles().size(), 1u) << "nothing saved";
      // A refused form must not take the applications away from the style that has them.
      EXPECT_EQ(w.styles().styles().front().apps, (std::vector<std::string>{"code", "ghost"}));
    }
  }
}

TEST(DictationStyleForm, ANewStyleStartsOnTheAiDefaultModelWhenItCanRewrite) {
  struct Case {
    const char *name;
    std::optional<AI::ModelRef> defaultModel;
    QString current;
  };
  // An empty "current" means that nothing is preselected. The model id "a:b" itself contains a
  // colon, so its composite id is "p:a:b".
  const Case cases[] = {
      {"completion model", AI::ModelRef{"p", "writer"}, u"p:writer"_s},
      {"transcription only", AI::ModelRef{"p", "a:b"}, {}},
      {"not offered", AI::ModelRef{"q", "writer"}, {}},
      {"none", std::nullopt, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewsWorld w;
    if (c.defaultModel) {
      // Set before the form is made, since a new form picks its starting model from this
      // preference.
      ASSERT_TRUE(AI::setDefaultModel(*w.world->registry.config(), *c.defaultModel));
    }
    QPointer<DictationStyleFormViewHost> form = pushStyleForm(w, new DictationStyleFormViewHost);
    EXPECT_EQ(form->currentModel().value(u"id"_s).toString(), c.current);
    // model() must be empty as well, so a default that cannot be used is not kept behind an empty
    // picker.
    EXPECT_EQ(form->model(), c.current);
  }
}

TEST(DictationStyleForm, ThePickerFollowsTheModelsAndAGoneModelMustBeChosenAgain) {
  ViewsWorld w;
  // The store accepts a model that is not offered; it is the form that insists on one that is.
  const std::string id = w.styles().add(styleNamed("Formal", {}, "p:old"));
  QPointer<DictationStyleFormViewHost> form = pushStyleForm(w, new DictationStyleFormViewHost(*w.styles().find(id)));
  EXPECT_EQ(w.title(), u"Edit \"Formal\""_s);
  EXPECT_EQ(dictationviews::panelTitles(form), std::vector<std::string>{"Save Style"});
  EXPECT_TRUE(form->currentModel().isEmpty()) << "the style's model is gone";
  EXPECT_TRUE(pickerItem(*form, u"p:a:b"_s).isEmpty()) << "only models that complete text";
  form->submit();
  EXPECT_EQ(form->modelError(), u"Choose a model"_s);

  // Replaces the provider's whole list, so the two earlier models are repeated beside "old". The
  // form has kept "p:old" through the failed submit and finds it again without a new selection.
  w.world->provider->setModels({{.id = "a:b", .name = "Speech", .capabilities = AI::kTranscription},
                                {.id = "writer", .name = "Writer", .capabilities = AI::kCompletion},
                                {.id = "old", .name = "Old", .capabilities = AI::kCompletion}});
  EXPECT_EQ(form->currentModel().value(u"displayName"_s), u"Old"_s) << "back without reopening";
  form->submit();
  ViewsWorld::settle();
  EXPECT_EQ(w.toast(), "0 Style saved");
  EXPECT_EQ(w.styles().find(id)->model, "p:old");
}

TEST(DictationStyleForm, UseAsDefaultSetsOrClearsTheDefaultStyle) {
  struct Case {
    const char *name;
    bool editDefault; // edits the default style "A", else "B"
    bool useAsDefault;
    std::string expectedDefault;
  };
  // Clearing the flag matters only on the style that is the default: saving B with false must
  // leave A in place, and saving B with true moves the default from A to B.
  const Case cases[] = {
      {"cleared on the default", true, false, ""},
      {"kept on the default", true, true, "A"},
      {"false on another", false, false, "A"},
      {"set on another", false, true, "B"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewsWorld w;
    const std::string a = w.styles().add(styleNamed("A"));
    const std::string b = w.styles().add(styleNamed("B"));
    ASSERT_TRUE(w.styles().setDefaultStyle(a));
    QPointer<DictationStyleFormViewHost> form =
        pushStyleForm(w, new DictationStyleFormViewHost(*w.styles().find(c.editDefault ? a : b)));
    EXPECT_EQ(form->useAsDefault(), c.editDefault);
    form->setUseAsDefault(c.useAsDefault);
    form->submit();
    ViewsWorld::settle();
    const std::optional<std::string> &stored = w.styles().defaultStyle();
    // Turns the stored id into a name, with an empty string for no default, so the cases can be
    // written without knowing ids.
    const std::string name = stored ? w.styles().find(*stored)->name : std::string();
    EXPECT_EQ(name, c.expectedDefault);
  }
  // A new style has no id until it is stored, so the form must add it first and then make the
  // returned id the default. There is no settle() here: both changes are done when submit()
  // returns.
  ViewsWorld w;
  QPointer<DictationStyleFormViewHost> form = pushStyleForm(w, new DictationStyleFormViewHost);
  fillStyleForm(*form, u"New"_s);
  form->setUseAsDefault(true);
  form->submit();
  ASSERT_EQ(w.styles().styles().size(), 1u);
  EXPECT_EQ(w.styles().defaultStyle(), w.styles().styles().front().id);
}

TEST(DictationStyleForm, AFailedSaveKeepsTheFormAndTheDefaultAndSaysSo) {
  ViewsWorld w;
  const std::string a = w.styles().add(styleNamed("A"));
  ASSERT_TRUE(w.styles().setDefaultStyle(a));
  // Made after the style and the default are stored, since those saves would fail too. It lives to
  // the end of the test, so both forms below meet it.
  const dictationviews::BlockedSave blocked(w.world->dataDir() / DictationService::kStylesFile);
  {
    QPointer<DictationStyleFormViewHost> form = pushStyleForm(w, new DictationStyleFormViewHost(*w.styles().find(a)));
    form->setName(u"Renamed"_s);
    // A is the default, so this would clear it if the form changed the default without waiting for
    // the style to be saved.
    form->setUseAsDefault(false);
    form->submit();
    EXPECT_EQ(w.toast(), "3 Failed to save style");
    EXPECT_EQ(w.current<DictationStyleFormViewHost>(), form.data());
    EXPECT_EQ(form->name(), u"Renamed"_s);
    // The styles in memory must not run ahead of the file: after the failed save the old name is
    // still what find() returns.
    EXPECT_EQ(w.styles().find(a)->name, "A");
    EXPECT_EQ(w.styles().defaultStyle(), a) << "the default is not touched";
    // The failed submit left the form on the stack, so the test takes it off itself before opening
    // the next one.
    w.nav().popCurrentView();
    ViewsWorld::settle();
  }
  // A new style the store could not save gets no success toast either.
  QPointer<DictationStyleFormViewHost> form = pushStyleForm(w, new DictationStyleFormViewHost);
  fillStyleForm(*form, u"New"_s);
  form->setUseAsDefault(true);
  form->submit();
  EXPECT_EQ(w.toast(), "3 Failed to save style");
  EXPECT_EQ(w.current<DictationStyleFormViewHost>(), form.data());
  // The style that could not be written must not stay in the list either; only A remains.
  EXPECT_EQ(w.styles().styles().size(), 1u);
  EXPECT_EQ(w.styles().defaultStyle(), a);
}

} // namespace
