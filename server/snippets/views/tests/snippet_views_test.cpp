// The snippet form and the manage-snippets view on the headless launcher, over a real snippet
// service (with the fake snippet server), a clipboard service whose server loops back and an
// application service of scripted applications: what the form refuses and what it stores, and
// what the manage view lists, shows, previews, copies and removes.
#include "server/snippets/views/manage_snippets_view_host.h"
#include "server/snippets/views/snippet_form_view_host.h"

#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/config/keybind_manager.h"
#include "server/core/directories.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/snippets/shell_approval_alert.h"
#include "server/snippets/snippet_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/alert_widget.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/snippets/fake_snippet_server.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QPointer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using namespace snippet;
using testing::ElementsAre;
using testsupport::HeadlessLauncher;

namespace {

// Builds a text snippet for the store. An expansion is made only when a keyword is given, and its
// last flag, expand as a word, is then true; without a keyword the payload has none. So
// textSnippet("Two", "2") has just a name and a text, and adding or removing it sends the snippet
// server nothing.
SnippetPayload textSnippet(const std::string &name, const std::string &text,
                           std::optional<std::string> keyword = std::nullopt,
                           std::optional<std::string> phrase = std::nullopt, std::vector<std::string> apps = {}) {
  SnippetPayload payload;
  payload.name = name;
  payload.data = TextData{text};
  if (keyword)
    payload.expansion = Expansion{*keyword, std::nullopt, true};
  payload.voicePhrase = std::move(phrase);
  payload.apps = std::move(apps);
  return payload;
}

// The headless launcher with the snippet service and its neighbours in its registry, a plain list
// at the bottom of the stack and the window shown.
class ViewsBench {
public:
  // Sets the services up in order of need: the data directory first, because the clipboard
  // database lies in it, then the application and clipboard services, because the snippet service
  // is given both when it is made. The plain list goes in before any form, so a form that closes
  // has a view to return to.
  ViewsBench() {
    fs::create_directories(core::dataDir());
    ServiceRegistry &services = fixture.services();
    // The one known application is "code", titled Code Editor, with the hammer icon. Tests use
    // other ids, such as "term" and "gone", for applications that cannot be looked up.
    services.setAppService(std::make_unique<AppService>([]() -> std::unique_ptr<AbstractAppDatabase> {
      auto database = std::make_unique<testsupport::FakeAppDatabase>();
      database->applications = {std::make_shared<testsupport::TestApplication>(
          u"code"_s, u"Code Editor"_s, QStringList{},
          testsupport::TestApplicationTraits{.icon = ImageURL(BuiltinIcon::Hammer)})};
      return database;
    }));
    // The factory fills in clipboardServer, which is null until then. Tests read what was written
    // through that pointer, or set its refuse flag to make a copy fail, while the clipboard
    // service itself keeps the server.
    services.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(clipboardServer)));
    services.setSnippetService(std::make_unique<SnippetService>(core::dataDir() / "snippets" / "snippets.json",
                                                                &server, nullptr, nullptr, services.appService(),
                                                                services.clipboard(), services.toastService()));
    nav().pushView(new ListViewHost);
    nav().showWindow();
    // HUD messages are collected in order, so a test can tell that a copy was announced, or, from
    // an empty list, that nothing has been announced yet.
    QObject::connect(&nav(), &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &) { huds.push_back(title.toStdString()); });
  }

  NavigationController &nav() { return fixture.nav(); }
  SnippetService &service() { return *fixture.services().snippetService(); }
  SnippetDatabase &store() { return service().database(); }
  // Adds a snippet as if the user had written it, so its shell code runs without a question; a
  // test that needs one from outside calls the service itself. The server's log is emptied
  // afterwards, so a test sees only the calls made after its set-up.
  SerializedSnippet add(const SnippetPayload &payload) {
    auto added = service().addSnippet(payload, Origin::User);
    // The error text is read only when the check fails, since the streamed part of a passing check
    // is not evaluated. A refused snippet fails the test without stopping it, and the caller gets
    // an empty record.
    EXPECT_TRUE(added) << added.error().toStdString();
    server.calls.clear();
    return added ? *added : SerializedSnippet{};
  }
  // Hands the view to the navigation stack and gives it back under its own type, so callers can go
  // on using the members of the concrete view. The tests do not delete what they push.
  template <typename View> View *push(View *view) {
    nav().pushView(view);
    return view;
  }
  // "<title> success|danger", or empty.
  std::string toast() {
    // Only the toast showing now is read, so a later one hides an earlier one. An empty string
    // means that none is showing, which several tests check as a result in its own right.
    const Toast *shown = fixture.services().toastService()->current();
    if (!shown)
      return {};
    // Any style other than success reads as "danger", so the suffix splits toasts in two and does
    // not tell the other styles apart.
    return shown->title().toStdString() + (shown->style() == ToastStyle::success ? " success" : " danger");
  }
  // The action of the current view's panel with this title, run as the panel runs it.
  bool run(const QString &title) {
    // Gives false when the current view has no action list, when the list has no state yet, or
    // when no title matches, so callers wrap it in ASSERT_TRUE to learn that the action exists at
    // all. The match is on the exact title, and the first one found in section order is run.
    auto *list = qobject_cast<ActionListView *>(nav().currentView()->actionPanelView());
    if (!list || !list->state())
      return false;
    for (const auto &section : list->state()->sections())
      for (const auto &action : section->actions())
        if (action->title() == title) {
          // The search ends with this action and the loops are not resumed: running it can push
          // another view or change the very panel whose sections are being walked.
          nav().executeAction(action.get());
          // Gives events the action queued a turn before the caller checks its effects. Work that
          // takes longer still needs waitUntil or finishWrites in the test.
          QCoreApplication::processEvents();
          return true;
        }
    return false;
  }

  testsupport::FakeSnippetServer server; // outlives the service in the launcher's registry
  HeadlessLauncher fixture;
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
  std::vector<std::string> huds;
};

// --- the snippet form ---

struct FormFields {
  // The defaults make a form that can be saved: a title over the two-character minimum, a content
  // with a single cursor, and no keyword or phrase to clash. A case therefore changes only the
  // field it is about.
  QString name = u"Greeting"_s;
  QString content = u"Hello {cursor}"_s;
  QString keyword{};
  QString voicePhrase{};
  bool expandAsWord = true;
  QStringList apps{};
};

// Writes all six fields, so a default left in the struct replaces what the form had loaded. For an
// edit or a duplicate, read the form into the struct first, as the table test does, or the stored
// values are overwritten.
void fill(SnippetFormViewHost &form, const FormFields &fields) {
  form.setName(fields.name);
  form.setContent(fields.content);
  form.setKeyword(fields.keyword);
  form.setVoicePhrase(fields.voicePhrase);
  form.setExpandAsWord(fields.expandAsWord);
  form.setApps(fields.apps);
}

// Submits, and lets the store's write come back as the form waits for it.
void submit(SnippetFormViewHost &form) {
  // A form that saves closes itself and may be deleted while the wait runs its events. The guarded
  // pointer turns null then, which ends the wait without touching the form; a refused form ends it
  // by no longer saving.
  const QPointer<SnippetFormViewHost> open(&form);
  form.submit();
  // A timeout here leaves only this helper, as ASSERT returns from the function it stands in. The
  // calling test goes on and will most likely fail at its next check too.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !open || !open->saving(); }, std::chrono::seconds(30)));
}

// Joins the errors that are set with " | " in the order title, content, keyword, phrase, so a
// single string shows both which fields complain and that the others do not. The save error is
// separate and is read through saveError().
std::string errorsOf(const SnippetFormViewHost &form) {
  std::string text;
  for (const QString &error : {form.nameError(), form.contentError(), form.keywordError(), form.voicePhraseError()})
    if (!error.isEmpty())
      text += (text.empty() ? "" : " | ") + error.toStdString();
  return text;
}

TEST(SnippetForm, RefusesWhatItCanTellIsWrongAndLeavesTheRestToTheStore) {
  // How the form is opened: empty, on the stored snippet, or on a copy of it. The clash cases turn
  // on this, since an edit may keep the snippet's own keyword and phrase while a duplicate may
  // not.
  enum Open { Create, EditStored, DuplicateStored };
  struct Case {
    // The change is applied to the form's starting fields before they are written back. The
    // expected toast also says whether the save should succeed, so a new case must give the full
    // toast text with its style.
    const char *name;
    Open open;
    std::function<void(FormFields &)> change;
    std::string errors; // the error texts, in field order
    std::string toast;
  };
  // The cases mark the edges of each rule. Two blanks pass as a title, because its length is
  // counted untrimmed; a keyword of 32 characters passes and one of 33 does not. "HELLO, world"
  // clashes with the stored "Hello World", so phrases are compared without regard to case or the
  // comma. A taken keyword leaves the field errors empty and shows only in the toast, as the store
  // refuses it after the form's own checks have passed.
  const Case cases[] = {
      {"one-character title", Create, [](FormFields &f) { f.name = u"A"_s; }, "2 chars min.", "Validation failed danger"},
      {"title of two blanks", Create, [](FormFields &f) { f.name = u"  "_s; }, "", "Snippet successfully created success"},
      {"no content", Create, [](FormFields &f) { f.content.clear(); }, "Content should not be empty",
       "Validation failed danger"},
      {"two cursors", Create, [](FormFields &f) { f.content = u"{cursor}a{cursor}"_s; },
       "Only one {cursor} placeholder is allowed", "Validation failed danger"},
      {"argument and unknown placeholders", Create,
       [](FormFields &f) { f.content = u"{cursor} {argument name=\"q\"} {whatever}"_s; }, "",
       "Snippet successfully created success"},
      {"keyword of 32 characters", Create, [](FormFields &f) { f.keyword = QString(32, u'k'); }, "",
       "Snippet successfully created success"},
      {"keyword of 33 characters", Create, [](FormFields &f) { f.keyword = QString(33, u'k'); },
       "Keyword exceeds maximum length of 32", "Validation failed danger"},
      {"keyword with a blank", Create, [](FormFields &f) { f.keyword = u"a b"_s; },
       "Keyword must only contain printable ASCII characters (no spaces)", "Validation failed danger"},
      {"keyword with é", Create, [](FormFields &f) { f.keyword = u"caf\u00e9"_s; },
       "Keyword must only contain printable ASCII characters (no spaces)", "Validation failed danger"},
      {"phrase of punctuation", Create, [](FormFields &f) { f.voicePhrase = u" ?! "_s; },
       "Must contain a letter or a number", "Validation failed danger"},
      {"phrase clashing by case", Create, [](FormFields &f) { f.voicePhrase = u"HELLO, world"_s; },
       "Already used by \"Stored\"", "Validation failed danger"},
      {"everything wrong at once", Create,
       [](FormFields &f) {
         // Each field breaks a rule of its own. All four errors are expected together, which holds
         // only if the form runs every check instead of stopping at the first failure.
         f.name = u"x"_s;
         f.content = u"{cursor}{cursor}"_s;
         f.keyword = u" "_s;
         f.voicePhrase = u"-"_s;
       },
       "2 chars min. | Only one {cursor} placeholder is allowed | Keyword must only contain printable ASCII characters "
       "(no spaces) | Must contain a letter or a number",
       "Validation failed danger"},
      {"a taken keyword is the store's to refuse", Create, [](FormFields &f) { f.keyword = u";st"_s; }, "",
       "keyword already assigned to \"Stored\" danger"},
      {"editing keeps its own phrase and keyword", EditStored, [](FormFields &f) { f.name = u"Renamed"_s; }, "",
       "Snippet updated success"},
      {"a duplicate must change the phrase", DuplicateStored, [](FormFields &) {}, "Already used by \"Stored\"",
       "Validation failed danger"},
      {"and the keyword", DuplicateStored, [](FormFields &f) { f.voicePhrase.clear(); }, "",
       "keyword already assigned to \"Stored\" danger"},
      {"then it is created", DuplicateStored,
       [](FormFields &f) {
         // A duplicate starts with the phrase and the keyword of its source, and both clash.
         // Clearing the phrase gets it past the form, and changing ";st" to ";st2" gets it past
         // the store.
         f.voicePhrase.clear();
         f.keyword = u";st2"_s;
       },
       "", "Snippet successfully created success"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a bench of its own, so no record, toast or server call of one case can decide
    // the next.
    ViewsBench bench;
    // The snippet the clash cases run into: keyword ";st", phrase "Hello World" and one
    // application. It is also what the edit and duplicate cases open.
    const SerializedSnippet stored =
        bench.add(textSnippet("Stored", "stored text", ";st", "Hello World", {"code"}));
    SnippetFormViewHost *form =
        c.open == Create ? bench.push(new SnippetFormViewHost)
                         : bench.push(new SnippetFormViewHost(stored, c.open == EditStored ? SnippetFormViewHost::Edit
                                                                                           : SnippetFormViewHost::Duplicate));
    // For an edit or a duplicate the struct takes the form's loaded values, listed in the order of
    // its members, so untouched fields are written back unchanged. Adding a member to FormFields
    // means extending that list in the same place.
    FormFields fields;
    if (c.open != Create)
      fields = {form->name(), form->content(), form->keyword(), form->voicePhrase(), form->expandAsWord(), form->apps()};
    c.change(fields);
    fill(*form, fields);
    const std::size_t before = bench.store().records().size();

    submit(*form);
    EXPECT_EQ(errorsOf(*form), c.errors);
    EXPECT_EQ(bench.toast(), c.toast);
    // Whether the form should close is taken from the expected toast: "Snippet updated success"
    // means saved, "Validation failed danger" means refused.
    const bool saved = c.toast.ends_with("success");
    EXPECT_EQ(bench.nav().currentView() == form, !saved) << "a refused form stays open";
    if (!saved) {
      // Nothing typed is lost.
      EXPECT_EQ(form->name(), fields.name);
      EXPECT_EQ(form->content(), fields.content);
      EXPECT_EQ(form->keyword(), fields.keyword);
      EXPECT_EQ(form->voicePhrase(), fields.voicePhrase);
    }
    // Only Stored is there before, so a successful create or duplicate takes the count from 1 to
    // 2, while an edit or a refusal leaves it at 1.
    EXPECT_EQ(bench.store().records().size(), before + (saved && c.open != EditStored ? 1 : 0));
  }
}

TEST(SnippetForm, StoresWhatWasTypedAndKeepsTheServersKeywordsInStep) {
  ViewsBench bench;
  SnippetFormViewHost *form = bench.push(new SnippetFormViewHost);
  EXPECT_EQ(form->qmlComponentUrl().toString(), u"qrc:/qt/qml/Orvanta/forms/SnippetFormView.qml"_s);
  EXPECT_TRUE(form->expandAsWord());
  // The application id "term" is not known to the application service here and is expected in the
  // store all the same: the form keeps ids it cannot look up.
  fill(*form, {.name = u"Sig"_s, .content = u"Best, {cursor}"_s, .keyword = u";sig"_s, .voicePhrase = u"  sign off "_s,
               .expandAsWord = false, .apps = {u"code"_s, u"term"_s}});
  submit(*form);
  ASSERT_EQ(bench.store().records().size(), 1u);
  const SerializedSnippet created = bench.store().records()[0];
  EXPECT_EQ(created.name, "Sig");
  EXPECT_EQ(created.data, SnippetData(TextData{"Best, {cursor}"}));
  EXPECT_EQ(created.expansion, (Expansion{";sig", std::nullopt, false}));
  EXPECT_EQ(created.voicePhrase, "sign off") << "trimmed";
  EXPECT_THAT(created.apps, ElementsAre("code", "term"));
  EXPECT_FALSE(created.shellNeedsApproval);
  // The server is told the keyword and how it expands: "plain" because expand as a word was turned
  // off, where the default would give "word".
  EXPECT_THAT(bench.server.calls, ElementsAre("add ;sig plain"));
  bench.server.calls.clear();

  // Edited: the old keyword goes before the new one comes.
  form = bench.push(new SnippetFormViewHost(created, SnippetFormViewHost::Edit));
  EXPECT_EQ(bench.nav().currentViewState()->navigationTitle, u"Edit \"Sig\""_s);
  EXPECT_EQ(form->apps(), (QStringList{u"code"_s, u"term"_s}));
  form->setKeyword(u";bye"_s);
  submit(*form);
  EXPECT_THAT(bench.server.calls, ElementsAre("remove ;sig", "add ;bye plain"));
  // Changing the keyword keeps the id, so the edit replaces the record in place, even though the
  // server sees a remove followed by an add.
  EXPECT_EQ(bench.store().records()[0].id, created.id);
  bench.server.calls.clear();

  // Without keyword and phrase the applications mean nothing and are dropped.
  form = bench.push(new SnippetFormViewHost(bench.store().records()[0], SnippetFormViewHost::Edit));
  form->setKeyword(QString());
  form->setVoicePhrase(QString());
  submit(*form);
  EXPECT_TRUE(bench.store().records()[0].apps.empty());
  EXPECT_FALSE(bench.store().records()[0].expansion);
  // The old keyword is withdrawn and nothing is added after it, because an empty keyword leaves
  // the snippet without an expansion.
  EXPECT_THAT(bench.server.calls, ElementsAre("remove ;bye"));
}

// Nothing the user typed is lost to a failed write: the form stays open with it and says why (the
// store's toast does not say it twice), leaving it asks nothing until more is typed, the snippet
// works at once but is marked unsaved, a second "Submit" changes that snippet (no
// second one, no keyword said to be taken), and once the folder is back the store writes it by
// itself and says so; the form then closes as saved.
TEST(SnippetForm, AFailedWriteKeepsTheFormAndLandsOnceTheFolderIsBack) {
  // A way to make the store's write fail and to undo it again, with the system's error text for
  // it, which the form repeats in its message. The two ways fail at different points: at the
  // temporary file, and at the folder that holds it.
  struct Blocker {
    const char *name;
    std::function<void(const fs::path &file)> block, unblock;
    std::string reason;
  };
  // concat adds to the file name without a separator, so the obstacle is a folder named
  // snippets.json.tmp, just where the temporary file has to be opened. The file put inside keeps
  // it from being an empty folder, which a plain remove could clear away.
  const std::vector<Blocker> blockers = {
      {"a folder in the temporary file's place",
       [](const fs::path &file) { testsupport::writeFile(fs::path(file).concat(".tmp") / "keep", "blocks"); },
       [](const fs::path &file) { fs::remove_all(fs::path(file).concat(".tmp")); }, "Is a directory"},
      {"a regular file in the folder's place",
       [](const fs::path &file) {
         // The folder is moved aside and not deleted, so what it holds comes back later. With a
         // regular file under its name, every path below it fails with "Not a directory".
         fs::rename(file.parent_path(), fs::path(file.parent_path()).concat(".away"));
         testsupport::writeFile(file.parent_path(), "not a folder");
       },
       [](const fs::path &file) {
         fs::remove(file.parent_path());
         fs::rename(fs::path(file.parent_path()).concat(".away"), file.parent_path());
       },
       "Not a directory"},
  };
  for (const Blocker &blocker : blockers) {
    SCOPED_TRACE(blocker.name);
    ViewsBench bench;
    const fs::path file = bench.store().path();
    auto *form = bench.push(new SnippetFormViewHost);
    const FormFields typed{.name = u"Sig"_s, .content = u"Best"_s, .keyword = u";sig"_s};
    fill(*form, typed);
    // Blocked only once the service is up and the form is filled, so the store starts normally and
    // the submit is the first thing to meet the failure.
    blocker.block(file);

    submit(*form);
    // For the first blocker this reads "Not saved: Is a directory. Saved as soon as it can be
    // written."
    const std::string failure = "Not saved: " + blocker.reason + ". Saved as soon as it can be written.";
    ASSERT_EQ(bench.nav().currentView(), form) << "the form stays";
    EXPECT_EQ(form->saveError().toStdString(), failure);
    EXPECT_EQ(bench.toast(), "") << "the form says it; the store does not say it again";
    EXPECT_EQ(form->name(), typed.name);
    EXPECT_EQ(form->content(), typed.content);
    EXPECT_EQ(form->keyword(), typed.keyword);
    ASSERT_EQ(bench.store().records().size(), 1u);
    // The id is kept to show later that the record on disk is this very one, and not a second
    // snippet made by the repeated submit.
    const std::string id = bench.store().records()[0].id;
    EXPECT_TRUE(bench.store().isUnsaved(id));
    EXPECT_THAT(bench.server.calls, ElementsAre("add ;sig word")) << "it expands meanwhile";
    // The store keeps what was typed and writes it once it can: going back loses nothing, so it
    // asks nothing; what is typed after it would be lost, and that is asked about.
    EXPECT_FALSE(form->hasUnsavedEdits());
    // Written through the Qt property by name, the way a QML field writes it, so the test covers
    // that path to the form's unsaved state as well as the setter used by fill().
    form->setProperty("content", u"Best regards"_s);
    EXPECT_TRUE(form->hasUnsavedEdits());

    submit(*form);
    EXPECT_EQ(bench.nav().currentView(), form);
    // The second submit carries ";sig" again, which the unsaved record already holds. It is
    // accepted because the form now changes that record; taken as a new snippet it would be
    // refused for its keyword.
    EXPECT_EQ(errorsOf(*form), "");
    EXPECT_EQ(form->saveError().toStdString(), failure);
    EXPECT_EQ(bench.store().records().size(), 1u) << "the same snippet, changed";

    blocker.unblock(file);
    // Nothing is submitted between the unblocking and this wait, so the save that lands is the
    // store's own retry.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bench.store().unsaved(); }, std::chrono::seconds(30)));
    EXPECT_EQ(bench.toast(), "Snippets saved to snippets.json success");
    EXPECT_FALSE(bench.store().isUnsaved(id));
    EXPECT_EQ(form->saveError(), QString()) << "nothing left to say";
    // A second database opened on the same file reads what is on disk; the bench's own store would
    // show the record even if it had not been written.
    const SnippetDatabase reread(file);
    ASSERT_EQ(reread.records().size(), 1u);
    EXPECT_EQ(reread.records()[0].id, id);
    EXPECT_EQ(reread.records()[0].name, "Sig");

    submit(*form);
    EXPECT_NE(bench.nav().currentView(), form);
    // The toast still says "created" although the record was there already: for the user this form
    // is where the snippet was made. The count stays at 1.
    EXPECT_EQ(bench.toast(), "Snippet successfully created success");
    EXPECT_EQ(bench.store().records().size(), 1u);
  }
}

TEST(SnippetForm, ADuplicateIsANewSnippetUnderTheCopyTitle) {
  ViewsBench bench;
  // The source has no keyword or phrase, so its copy clashes with nothing and can be submitted
  // untouched, unlike the duplicates in the table above.
  const SerializedSnippet stored = bench.add(textSnippet("Stored", "text"));
  auto *form = bench.push(new SnippetFormViewHost(stored, SnippetFormViewHost::Duplicate));
  EXPECT_EQ(form->name(), u"Copy of Stored"_s);
  EXPECT_EQ(bench.nav().currentViewState()->navigationTitle, u"Duplicate \"Stored\""_s);
  submit(*form);
  ASSERT_EQ(bench.store().records().size(), 2u);
  EXPECT_NE(bench.store().records()[1].id, stored.id);
  EXPECT_EQ(bench.store().records()[1].name, "Copy of Stored");
}

TEST(SnippetForm, AFileSnippetSavedThroughTheFormBecomesTextOfItsPath) {
  ViewsBench bench;
  SnippetPayload file;
  file.name = "File";
  file.data = FileData{"/home/me/notes.txt"};
  const SerializedSnippet stored = bench.add(file);
  auto *form = bench.push(new SnippetFormViewHost(stored, SnippetFormViewHost::Edit));
  EXPECT_EQ(form->content(), u"/home/me/notes.txt"_s);
  // No field is changed before this submit. Saving is enough to turn the file snippet into text,
  // because the form has only a text content to store and shows the path there.
  submit(*form);
  EXPECT_EQ(bench.store().records()[0].data, SnippetData(TextData{"/home/me/notes.txt"}));
}

// A stored text too long for its field reaches QML as its start with a note, and the field's writes
// (the binding's own first one, or anything typed) are ignored: saving an edit keeps the held text
// exactly as stored while the other fields change, and a duplicate takes the whole of it. So does a
// text of eight lines each just within the line bound, which together cost too much to edit.
TEST(SnippetForm, ATextTooLongForItsFieldIsShownFromItsStartAndSavedAsItWas) {
  const std::string huge = "Dear {argument name=\"who\"}, " + std::string(30'000'000, 'x');
  // This text is held for its middle line, one character over the line bound, and not for its
  // length. It covers the case where the field can show the whole text and yet must not edit it.
  const std::string wideLine = "intro\n" + std::string(core::kMaxEditedLineLength + 1, 'w') + "\nend";
  const std::string hugeName = "Contract " + std::string(core::kMaxEditedLength, 'n');
  std::string lines;
  // Adds 80 characters a round and stops before the total would pass the bound, which gives the
  // longest such text that may still be edited. Were the bound 1000, it would stop at 960, because
  // 960 + 80 is over it.
  while (lines.size() + 80 <= std::size_t(core::kMaxEditedLength))
    lines += std::string(79, 'p') + "\n";
  std::string wideLines;
  for (int i = 0; i < 8; ++i)
    wideLines += std::string(core::kMaxEditedLineLength - 1, char('a' + i)) + "\n";
  struct Case {
    const char *name;
    SnippetPayload stored;
    SnippetFormViewHost::Mode mode;
    // The names of the fields the form should hold back from editing, compared with the keys of
    // heldTexts(). An empty list means that every field takes what is typed.
    QStringList held;
  };
  const Case cases[] = {
      {"a content of 30 MB", textSnippet("Letter", huge), SnippetFormViewHost::Edit, {u"content"_s}},
      {"a line too wide", textSnippet("Wide", wideLine, ";wide"), SnippetFormViewHost::Edit, {u"content"_s}},
      {"a name too long", textSnippet(hugeName, "short text"), SnippetFormViewHost::Edit, {u"name"_s}},
      {"eight lines each within the line bound", textSnippet("Wide", wideLines), SnippetFormViewHost::Edit,
       {u"content"_s}},
      {"a duplicate", textSnippet("Letter", huge), SnippetFormViewHost::Duplicate, {u"content"_s}},
      {"nothing too long", textSnippet("Plain", lines), SnippetFormViewHost::Edit, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewsBench bench;
    const SerializedSnippet stored = bench.add(c.stored);
    const std::size_t count = bench.store().records().size();
    auto *form = bench.push(new SnippetFormViewHost(stored, c.mode));
    EXPECT_EQ(form->heldTexts().keys(), c.held);
    if (form->heldTexts().contains(u"content"_s)) {
      // Each held field has an entry with the text to show and a note for the user. The full text
      // is not in it; it stays with the form and is what gets saved.
      const QVariantMap held = form->heldTexts().value(u"content"_s).toMap();
      // The breaks a long word gets to wrap aside.
      const QString shown = held.value(u"shown"_s).toString().remove(core::kInsertedBreak);
      const QString whole = QString::fromStdString(contentText(stored.data));
      // The extra character is the ellipsis that marks a cut. With it chopped off, the rest must
      // be an exact prefix of the stored text.
      EXPECT_LE(shown.size(), core::kHeldAreaLength + 1);
      // Cut with an ellipsis, or whole when it is held only for a line too wide.
      EXPECT_TRUE(shown.endsWith(QChar(0x2026)) ? whole.startsWith(shown.chopped(1)) : shown == whole);
      EXPECT_FALSE(held.value(u"note"_s).toString().isEmpty());
    }
    if (form->heldTexts().contains(u"name"_s)) {
      EXPECT_LE(form->heldTexts().value(u"name"_s).toMap().value(u"shown"_s).toString().size(),
                core::kMaxShownLineChars + 1);
    }
    // The 20 leaves room for the words around the shortened name: Duplicate with its space and two
    // quotes takes 12 characters, and an ellipsis one more.
    EXPECT_LE(bench.nav().currentViewState()->navigationTitle.size(), core::kMaxShownLineChars + 20);

    // What a held field writes back is its start, or what was typed into it: neither is taken.
    form->setContent(u"typed"_s);
    form->setName(u"Typed name"_s);
    // The keyword is held in none of the cases, so it has to change in all of them. That shows the
    // save went through and did not just leave the record alone.
    form->setKeyword(u";new"_s);
    submit(*form);
    EXPECT_EQ(errorsOf(*form), "");
    ASSERT_EQ(bench.store().records().size(), c.mode == SnippetFormViewHost::Duplicate ? count + 1 : count);
    // A duplicate is appended, so it is the last record; an edit is looked up by the id it keeps.
    const SerializedSnippet &saved =
        c.mode == SnippetFormViewHost::Duplicate ? bench.store().records().back() : *bench.store().findById(stored.id);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both values on a failure, and
    // these can be 30 MB long. A field that is not held must have taken the typed text, so both
    // outcomes are checked.
    EXPECT_TRUE(contentText(saved.data) == (c.held.contains(u"content"_s) ? contentText(stored.data) : "typed"));
    EXPECT_TRUE(saved.name == (c.held.contains(u"name"_s) ? stored.name : "Typed name"));
    ASSERT_TRUE(saved.expansion);
    EXPECT_EQ(saved.expansion->keyword, ";new");
  }
}

// A field the person edits is never held, whatever reaches it: its editor keeps its text within
// the bound, and a text written past it by other means is kept as it came, still editable, and
// saved whole; its placeholders are still checked.
TEST(SnippetForm, ATextWrittenPastTheBoundsStaysEditableAndIsSavedWhole) {
  // Unlike the loop in the test before, this one ends only once the text is over the bound. Each
  // line has a {clipboard}, which may be repeated freely; only {cursor} is limited to one.
  QString lines;
  while (lines.size() <= core::kMaxEditedLength)
    lines += u"Line of a long paste, {clipboard} and words\n"_s;
  const QString wideName = QString(core::kMaxEditedLineLength + 1, u'n');
  struct Case {
    const char *name;
    FormFields fields;
    std::string errors;
  };
  const Case cases[] = {
      {"a content past the length bound", {.content = lines}, ""},
      {"a name past the line bound", {.name = wideName}, ""},
      {"a content past the bound with two cursors", {.content = u"{cursor} {cursor}"_s + lines},
       "Only one {cursor} placeholder is allowed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewsBench bench;
    auto *form = bench.push(new SnippetFormViewHost);
    EXPECT_EQ(form->editBound(), core::kMaxEditedLength);
    fill(*form, c.fields);
    // The texts are just as long as ones that would be held if loaded from the store. What matters
    // is where they come from: a text set on a new form is the user's and stays editable.
    EXPECT_TRUE(form->heldTexts().isEmpty());
    submit(*form);
    EXPECT_EQ(errorsOf(*form), c.errors);
    if (!c.errors.empty()) {
      // The form's refusal stores nothing at all, so there is no record to compare and the case
      // ends here.
      EXPECT_TRUE(bench.store().records().empty());
      continue;
    }
    ASSERT_EQ(bench.store().records().size(), 1u);
    const SerializedSnippet &saved = bench.store().records()[0];
    EXPECT_TRUE(contentText(saved.data) == c.fields.content.toStdString());
    EXPECT_TRUE(saved.name == c.fields.name.toStdString());
  }
}

TEST(SnippetForm, OffersThePlaceholdersAndTheServersState) {
  ViewsBench bench;
  auto *form = bench.push(new SnippetFormViewHost);
  ASSERT_EQ(form->contentCompletions().size(), 6);
  std::vector<std::string> rows;
  for (const QVariant &entry : form->contentCompletions()) {
    const QVariantMap item = entry.toMap();
    // Puts an entry into one line: value, title and icon name, then the template and cursor offset
    // for entries that have them. The offset puts the cursor just before the closing quote:
    // {argument name=" is 16 characters long and {shell code=" is 13, while {date format=" is 14
    // and its 16-character format brings it to 30.
    rows.push_back((item.value(u"value"_s).toString() + u" "_s + item.value(u"title"_s).toString() + u" "_s +
                    ImageURL::fromUrlString(item.value(u"iconSource"_s).toString()).name() +
                    (item.contains(u"template"_s)
                         ? u" "_s + item.value(u"template"_s).toString() + u" "_s +
                               QString::number(item.value(u"cursorOffset"_s).toInt())
                         : QString()))
                       .toStdString());
  }
  EXPECT_THAT(rows, ElementsAre("cursor Cursor Position text-cursor", "clipboard Clipboard Text copy-clipboard",
                                "uuid UUID fingerprint",
                                R"(date Date calendar {date format="yyyy-MM-dd hh:mm"} 30)",
                                R"(argument Argument text-cursor {argument name=""} 16)",
                                R"(shell PowerShell Command powershell {shell code=""} 13)"));
  ASSERT_TRUE(form->appSelectorModel());
  // The form is the selector's parent, so the selector is deleted along with it.
  EXPECT_EQ(form->appSelectorModel()->parent(), form);
  EXPECT_EQ(form->appSelectorModel()->model()->count(), 1);
  EXPECT_TRUE(form->serverRunning());
  // The flag is flipped on the fake without any signal, so the form must ask the server each time
  // and not remember the state it was opened with.
  bench.server.running = false;
  EXPECT_FALSE(form->serverRunning());
}

// --- the manage-snippets view ---

class ManageBench : public ViewsBench {
public:
  ManageBench() {
    // Questions arrive as a general dialog widget, and the cast relies on every one asked in these
    // tests being a CallbackAlertWidget. Tests answer by calling confirm() or cancel() on it.
    QObject::connect(&nav(), &NavigationController::confirmAlertRequested,
                     [this](DialogContentWidget *widget) { alert = static_cast<CallbackAlertWidget *>(widget); });
  }
  ManageSnippetsViewHost *open() {
    // The view is remembered for model(), rows(), select() and metadata(), which all go through
    // this pointer; it is null until open() has been called, so open() comes first.
    view = push(new ManageSnippetsViewHost);
    return view;
  }
  SectionListModel &model() { return *view->listModel(); }
  // One line per row: "# <header>" or "<title> [<accessory>]".
  std::vector<std::string> rows() {
    // Reads the rows through the model's roles, so the tests see headers, titles and accessories
    // as the list presents them and not the service's records.
    std::vector<std::string> lines;
    for (int row = 0; row < model().rowCount(); ++row) {
      const QModelIndex index = model().index(row);
      if (index.data(SectionListModel::IsSectionRole).toBool()) {
        lines.push_back("# " + index.data(SectionListModel::SectionNameRole).toString().toStdString());
        continue;
      }
      std::string line = index.data(SectionListModel::TitleRole).toString().toStdString();
      // Accessories keep their order, so an unsaved snippet with a keyword reads "New [Not saved]
      // [;new]".
      for (const QVariant &accessory : index.data(SectionListModel::ItemAccessoryRole).toList())
        line += " [" + accessory.toMap().value(u"text"_s).toString().toStdString() + "]";
      lines.push_back(line);
    }
    return lines;
  }
  // The index counts the header too. With two snippets, row 0 is "# Snippets (2)", so select(1)
  // picks the first snippet and select(2) the second.
  void select(int row) { model().setSelectedIndex(row); }
  std::vector<std::string> metadata() {
    // Gives one line per entry: "Keyword: ;full" for a plain value, or the label followed by
    // "(icon|tooltip)" for each icon. An application that cannot be looked up has no icon name and
    // shows its id, as in "(|gone)".
    std::vector<std::string> lines;
    for (const QVariant &entry : view->detailMetadata()) {
      const QVariantMap row = entry.toMap();
      std::string line = row.value(u"label"_s).toString().toStdString();
      if (row.value(u"type"_s) == u"icons"_s) {
        for (const QVariant &icon : row.value(u"icons"_s).toList())
          line += " (" + ImageURL::fromUrlString(icon.toMap().value(u"icon"_s).toString()).name().toStdString() + "|" +
                  icon.toMap().value(u"tooltip"_s).toString().toStdString() + ")";
      } else {
        line += ": " + row.value(u"value"_s).toString().toStdString();
      }
      lines.push_back(line);
    }
    return lines;
  }

  ManageSnippetsViewHost *view = nullptr;
  // The last one asked; the launcher window's alert model owns it.
  QPointer<CallbackAlertWidget> alert;
};

TEST(ManageSnippets, WithoutSnippetsShowsTheEmptyStateAndOffersOnlyCreate) {
  ManageBench bench;
  ManageSnippetsViewHost *view = bench.open();
  EXPECT_EQ(bench.model().rowCount(), 0);
  EXPECT_EQ(view->emptyTitle(), u"No snippets"_s);
  EXPECT_EQ(view->emptyDescription(), u"Create a snippet to get started"_s);
  EXPECT_EQ(view->emptyIcon(), ImageURL(BuiltinIcon::Snippets));
  EXPECT_EQ(bench.nav().currentViewState()->searchPlaceholderText, u"Search for snippets..."_s);
  EXPECT_EQ(view->qmlComponentUrl().toString(), u"qrc:/qt/qml/Orvanta/lists/DetailListView.qml"_s);

  // The panel works with no row selected, so the first snippet can be made from the empty list.
  ASSERT_TRUE(bench.run(u"Create snippet"_s));
  auto *form = qobject_cast<SnippetFormViewHost *>(bench.nav().currentView());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->mode(), SnippetFormViewHost::Create);
}

TEST(ManageSnippets, ListsEverySnippetAndFindsThemByNameAboveKeyword) {
  ManageBench bench;
  // The snippets are added out of alphabetical order, and the unfiltered list must show them in
  // the order they were added. With a filter the rank of the match decides, and clearing it brings
  // the first order back.
  bench.add(textSnippet("Greeting", "hi", ";sig"));
  bench.add(textSnippet("Signature", "Best"));
  SnippetPayload file;
  file.name = "Notes file";
  file.data = FileData{"/tmp/notes.txt"};
  bench.add(file);
  bench.open();
  EXPECT_THAT(bench.rows(), ElementsAre("# Snippets (3)", "Greeting [;sig]", "Signature", "Notes file"));
  // These indexes count snippets only, without the header: 0 is Greeting and 2 is the file
  // snippet.
  EXPECT_EQ(bench.view->section().itemIcon(0)->name(), u"text-input"_s);
  EXPECT_EQ(bench.view->section().itemIcon(2)->name(), u"blank-document"_s);

  // "sig" is Signature's name and only Greeting's keyword: the name counts more.
  bench.model().setFilter(u"sig"_s);
  EXPECT_THAT(bench.rows(), ElementsAre("# Snippets (2)", "Signature", "Greeting [;sig]"));
  bench.model().setFilter(u"notes"_s);
  EXPECT_THAT(bench.rows(), ElementsAre("# Snippets (1)", "Notes file"));
  bench.model().setFilter(QString());
  EXPECT_THAT(bench.rows(), ElementsAre("# Snippets (3)", "Greeting [;sig]", "Signature", "Notes file"));
}

TEST(ManageSnippets, ShowsTheSelectedSnippetsDetailsAndItsPanel) {
  ManageBench bench;
  bench.add(textSnippet("Full", "Hello", ";full", "say full", {"code", "gone"}));
  SnippetPayload file;
  file.name = "File";
  file.data = FileData{"/tmp/a"};
  const SerializedSnippet fileSnippet = bench.add(file);
  bench.open();

  bench.select(1);
  // The time is computed as the view should show it, from seconds since the epoch in Qt's text
  // format, so the check does not depend on when or in which time zone the test runs.
  const std::string created = QDateTime::fromSecsSinceEpoch(qint64(bench.store().records()[0].createdAt))
                                  .toString(Qt::TextDate)
                                  .toStdString();
  EXPECT_THAT(bench.metadata(), ElementsAre("Type: Text", "Created at: " + created, "Keyword: ;full",
                                            "Voice phrase: say full", "Apps (hammer|Code Editor) (|gone)"));
  EXPECT_TRUE(bench.view->hasDetail());
  EXPECT_EQ(bench.view->detailContent().toStdString(), "Hello");
  EXPECT_FALSE(bench.view->detailMarkdown());

  auto *list = qobject_cast<ActionListView *>(bench.view->actionPanelView());
  ASSERT_TRUE(list && list->state());
  std::vector<std::string> actions;
  // Looks the keys up by their binding, so the check follows the configured shortcuts and changing
  // a default does not break it.
  const auto keys = [](Keybind bind) { return Keyboard::Shortcut::fromKeybind(bind).toString().toStdString(); };
  // Only the first section is read; actions in later sections would not show up in this check.
  for (const auto &action : list->state()->sections().at(0)->actions()) {
    std::string line = action->title().toStdString() + " " + action->icon()->name().toStdString();
    for (const Keyboard::Shortcut &shortcut : action->shortcuts)
      line += " " + shortcut.toString().toStdString();
    if (action->style == AbstractAction::Style::Danger)
      line += " (danger)";
    actions.push_back(line);
  }
  // Return and Shift+Return go to the first two, which keep their own keys second.
  EXPECT_THAT(actions, ElementsAre("Copy to clipboard copy-clipboard RETURN",
                                   "Edit snippet pencil shift+RETURN " + keys(Keybind::EditAction),
                                   "Duplicate snippet duplicate " + keys(Keybind::DuplicateAction),
                                   "Remove snippet trash " + keys(Keybind::RemoveAction) + " (danger)"));

  // A file snippet has no preview and no completer, but its metadata.
  bench.select(2);
  EXPECT_THAT(bench.metadata(), ElementsAre("Type: File", testing::StartsWith("Created at: ")));
  EXPECT_EQ(bench.view->detailContent().toStdString(), "");
  EXPECT_FALSE(bench.nav().hasCompletion());

  ASSERT_TRUE(bench.run(u"Edit snippet"_s));
  auto *form = qobject_cast<SnippetFormViewHost *>(bench.nav().currentView());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->mode(), SnippetFormViewHost::Edit);
  // Row 2 is still selected, so the form must have been opened on the file snippet and not on the
  // one shown first.
  EXPECT_EQ(form->editedSnippet()->id, fileSnippet.id);
}

TEST(ManageSnippets, ArgumentsGetTheCompleterWhoseValuesFillThePreviewAsTyped) {
  ManageBench bench;
  bench.add(textSnippet("Hi", R"(Hi {argument name="who"}, from {argument name="me" default="us"} {uuid})"));
  bench.add(textSnippet("Plain", "plain"));
  // A name snippets do not know asks for an argument of that name, as the copy fills it.
  bench.add(textSnippet("Sign", "Yours, {signer}"));
  bench.open();
  bench.select(1);
  ASSERT_TRUE(bench.nav().hasCompletion());
  const CompleterState &completer = *bench.nav().currentViewState()->completer;
  ASSERT_EQ(completer.args.size(), 2u);
  EXPECT_EQ(completer.args[0].name, u"who"_s);
  EXPECT_EQ(completer.args[0].placeholder, u"who"_s);
  EXPECT_TRUE(completer.args[0].required);
  EXPECT_FALSE(completer.args[1].required) << "it has a default";
  EXPECT_EQ(completer.icon, ImageURL(BuiltinIcon::TextInput));
  // Before anything is typed both arguments are empty in the preview, even the one with a default.
  // That leaves two spaces after "from", one on either side of the missing value, and then the 36
  // characters of the UUID.
  EXPECT_THAT(bench.view->detailContent().toStdString(), testing::MatchesRegex("Hi , from  [-0-9a-f]{36}"));

  bench.nav().setCompletionValues({{u"who"_s, u"Bob"_s}, {u"me"_s, u"Ann"_s}});
  // Only the start is compared, since the UUID at the end is not known beforehand.
  EXPECT_THAT(bench.view->detailContent().toStdString(), testing::StartsWith("Hi Bob, from Ann "));

  // Selecting a snippet without arguments must also remove the completer the previous row had put
  // up.
  bench.select(2);
  EXPECT_FALSE(bench.nav().hasCompletion());
  EXPECT_EQ(bench.view->detailContent().toStdString(), "plain");

  bench.select(3);
  ASSERT_TRUE(bench.nav().hasCompletion());
  ASSERT_EQ(bench.nav().currentViewState()->completer->args.size(), 1u);
  EXPECT_EQ(bench.nav().currentViewState()->completer->args[0].name, u"signer"_s);
  bench.nav().setCompletionValues({{u"signer"_s, u"Ann"_s}});
  EXPECT_EQ(bench.view->detailContent().toStdString(), "Yours, Ann");

  // Leaving the view takes the detail and the completer with it.
  bench.select(1);
  bench.nav().popCurrentView();
  EXPECT_FALSE(bench.view->hasDetail());
  EXPECT_TRUE(bench.view->detailMetadata().isEmpty());
}

// A snippet of 30 MB: its row holds the start of its name and keyword, its preview the start of
// its expansion and a last line that says how much is not shown, while the completer, the form
// and the copy take the whole snippet.
TEST(ManageSnippets, AHugeSnippetIsShownBoundedAndKeptWhole) {
  ManageBench bench;
  // The argument comes after the 30 million characters, far past what the preview shows, so the
  // completer finds it only if the whole text is searched.
  const std::string text = std::string(30'000'000, 'x') + R"({argument name="who"})";
  bench.add(textSnippet(std::string(5000, 'N'), text, std::string(2000, 'k')));
  bench.open();
  EXPECT_THAT(bench.rows(), ElementsAre("# Snippets (1)", std::string(core::kRowPreviewLength, 'N') + " [" +
                                                              std::string(core::kRowPreviewLength, 'k') + "]"));
  bench.select(1);
  const QString preview = bench.view->detailContent();
  // The preview is exactly the first part of the text, with no ellipsis or note mixed in, so
  // taking text from it brings nothing foreign along.
  EXPECT_EQ(preview, QString(core::kDetailPreviewLength, u'x'));
  // The note stands apart from the text, which a copy takes.
  const QString note = u"\u2026 The preview shows the first %L1 of %L2 characters."_s.arg(core::kDetailPreviewLength)
                           .arg(qsizetype(text.size()));
  EXPECT_EQ(bench.view->detailNote(), note);
  EXPECT_THAT(bench.metadata(), testing::Contains("Keyword: " + std::string(core::kRowPreviewLength, 'k')));
  // The list holds the start of each text, not a copy of the 30 MB; the actions read the store.
  ASSERT_EQ(bench.view->section().items().size(), 1u);
  // The size here is in UTF-8 bytes while the preview length counts UTF-16 units, and one unit
  // takes at most three bytes; hence the factor of three.
  EXPECT_LE(contentText(bench.view->section().items()[0].data).size(), std::size_t(3 * core::kDetailPreviewLength));
  ASSERT_TRUE(bench.view->currentSnippet());
  EXPECT_LE(contentText(bench.view->currentSnippet()->data).size(), std::size_t(3 * core::kDetailPreviewLength));
  // The argument at the very end still reaches the completer.
  ASSERT_TRUE(bench.nav().hasCompletion());
  EXPECT_EQ(bench.nav().currentViewState()->completer->args.at(0).name, u"who"_s);

  ASSERT_TRUE(bench.run(u"Edit snippet"_s));
  auto *form = qobject_cast<SnippetFormViewHost *>(bench.nav().currentView());
  ASSERT_TRUE(form && form->editedSnippet());
  EXPECT_EQ(std::get<TextData>(form->editedSnippet()->data).text, text);
  EXPECT_EQ(form->editedSnippet()->name.size(), 5000u);
  // Back to the manage view first, because completion values and panel actions go to whichever
  // view is current.
  bench.nav().popCurrentView();

  bench.nav().setCompletionValues({{u"who"_s, u"!"_s}});
  ASSERT_TRUE(bench.run(u"Copy to clipboard"_s));
  ASSERT_FALSE(bench.clipboardServer->written.empty());
  // The 30,000,000 characters plus the one typed for the argument: the copy is made from the
  // stored text, not from the shortened one in the list.
  EXPECT_EQ(bench.clipboardServer->written.back().text.size(), 30'000'001);
  EXPECT_TRUE(bench.clipboardServer->written.back().text.endsWith(u"x!"_s));
  EXPECT_EQ(std::get<TextData>(bench.store().records()[0].data).text, text) << "the store keeps it whole";
}

// The filter reads the start of each name: a name of 30 MB is found by its first words, and a word
// only its far end holds finds it no more.
TEST(ManageSnippets, AHugeNameIsFoundByItsStart) {
  ManageBench bench;
  bench.add(textSnippet("Contract draft " + std::string(30'000'000, 'x') + " appendix", "text"));
  bench.add(textSnippet("Greeting", "hi"));
  bench.open();
  // "Contract draft " is 15 characters long, so the filler brings the row to exactly the preview
  // length. " appendix" lies far beyond that.
  const std::string shown = "Contract draft " + std::string(core::kRowPreviewLength - 15, 'x');
  const struct {
    const char *filter;
    // A filter that matches nothing leaves no rows at all, not even the section header, so the
    // expected list is empty.
    std::vector<std::string> rows;
  } cases[] = {
      {"contract", {"# Snippets (1)", shown}},
      {"contract draft", {"# Snippets (1)", shown}},
      {"appendix", {}},
      {"greeting", {"# Snippets (1)", "Greeting"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.filter);
    bench.model().setFilter(QString::fromLatin1(c.filter));
    EXPECT_EQ(bench.rows(), c.rows);
  }
}

TEST(ManageSnippets, CopyRunsTheShellCodeThePreviewOnlyShows) {
  ManageBench bench;
  bench.add(textSnippet("Shell", R"(got {shell code="echo ran" exec="bash"} for {argument name="who"})"));
  bench.open();
  bench.select(1);
  EXPECT_EQ(bench.view->detailContent().toStdString(), "got $(echo ran) for ");
  bench.nav().setCompletionValues({{u"who"_s, u"you"_s}});
  // Counted after the preview has been built, so the copy must account for exactly one more write.
  const std::size_t writes = bench.clipboardServer->written.size();

  ASSERT_TRUE(bench.run(u"Copy to clipboard"_s));
  ASSERT_EQ(bench.clipboardServer->written.size(), writes + 1);
  EXPECT_EQ(bench.clipboardServer->written.back().text, u"got ran for you"_s);
  // The copy is marked as concealed when it goes to the clipboard server.
  EXPECT_TRUE(bench.clipboardServer->written.back().options.concealed);
  EXPECT_THAT(bench.huds, ElementsAre("Copied to clipboard"));
  EXPECT_FALSE(bench.nav().isWindowVisible());
  // The preview takes up the typed argument but still shows the command as $(echo ran), even after
  // the copy has run it.
  EXPECT_EQ(bench.view->detailContent().toStdString(), "got $(echo ran) for you");
}

TEST(ManageSnippets, ARefusedCopyAndAFailedRemoveSaySo) {
  ManageBench bench;
  bench.add(textSnippet("One", "1", ";one"));
  bench.open();
  bench.select(1);
  // With the server refusing, the copy is not announced and the window stays open, so the user is
  // still there to read the toast. A copy that succeeds hides the window.
  bench.clipboardServer->refuse = true;
  ASSERT_TRUE(bench.run(u"Copy to clipboard"_s));
  EXPECT_EQ(bench.toast(), "Failed to copy to clipboard danger");
  EXPECT_TRUE(bench.huds.empty());
  EXPECT_TRUE(bench.nav().isWindowVisible());

  // The remove is made once confirmed; the write that fails says so.
  const fs::path temporary = fs::path(bench.store().path()).concat(".tmp");
  testsupport::writeFile(temporary / "keep", "blocks the save");
  ASSERT_TRUE(bench.run(u"Remove snippet"_s));
  ASSERT_TRUE(bench.alert);
  bench.alert->confirm();
  // The write goes on after confirm() returns, so the toast about its failure can only be checked
  // once the pending writes are done.
  bench.store().finishWrites();
  EXPECT_EQ(bench.toast(), "Is a directory: snippets not saved to snippets.json danger");
  // A failed write does not bring the snippet back: it has left the list and its keyword is
  // withdrawn, though the file could not be updated.
  EXPECT_THAT(bench.rows(), ElementsAre());
  EXPECT_THAT(bench.server.calls, ElementsAre("remove ;one"));
}

// A snippet a failed write left out of the file is marked so, with "Save again" (which, still
// blocked, says the failure again); the mark goes once the folder is back and the write lands.
TEST(ManageSnippets, ASnippetLeftOutOfTheFileIsMarkedUntilItsWriteLands) {
  ManageBench bench;
  bench.add(textSnippet("Kept", "1"));
  // The first snippet has to be on disk before the folder is moved away. Otherwise it would be
  // unsaved as well, and both rows would carry the mark.
  bench.store().finishWrites();
  const fs::path folder = bench.store().path().parent_path();
  fs::rename(folder, fs::path(folder).concat(".away"));
  testsupport::writeFile(folder, "not a folder");
  bench.add(textSnippet("New", "2", ";new"));
  bench.open();
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.store().unsaved(); }));
  EXPECT_THAT(bench.rows(), ElementsAre("# Snippets (2)", "Kept", "New [Not saved] [;new]"));
  bench.select(2);
  // The first failure may still be showing the same text. With it cleared, the toast checked below
  // can only come from the new attempt.
  bench.fixture.services().toastService()->clear();
  ASSERT_TRUE(bench.run(u"Save again"_s));
  bench.store().finishWrites();
  EXPECT_TRUE(bench.store().unsaved());
  EXPECT_EQ(bench.toast(), "Not a directory: snippets not saved to snippets.json danger") << "said again";
  EXPECT_THAT(bench.rows(), ElementsAre("# Snippets (2)", "Kept", "New [Not saved] [;new]"));

  fs::remove(folder);
  fs::rename(fs::path(folder).concat(".away"), folder);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !bench.store().unsaved(); }, std::chrono::seconds(30)));
  EXPECT_THAT(bench.rows(), ElementsAre("# Snippets (2)", "Kept", "New [;new]"));
  // Read afresh from disk: the late write added the new snippet and kept the one that was saved
  // before the folder was moved.
  EXPECT_EQ(SnippetDatabase(bench.store().path()).records().size(), 2u);
}

TEST(ManageSnippets, RemovingASnippetWithdrawsItsKeywordAndTheListFollows) {
  ManageBench bench;
  bench.add(textSnippet("One", "1", ";one"));
  bench.add(textSnippet("Two", "2"));
  bench.open();
  bench.select(1);
  // Asked first, naming the snippet: cancelled, it stays.
  ASSERT_TRUE(bench.run(u"Remove snippet"_s));
  ASSERT_TRUE(bench.alert);
  EXPECT_EQ(bench.alert->message(), u"The snippet \"One\" will be removed."_s);
  EXPECT_EQ(bench.alert->confirmText(), u"Remove"_s);
  bench.alert->cancel();
  EXPECT_THAT(bench.rows(), ElementsAre("# Snippets (2)", "One [;one]", "Two"));
  // Cancelling leaves the server alone, so the keyword must not be withdrawn until the question is
  // confirmed.
  EXPECT_TRUE(bench.server.calls.empty());
  ASSERT_TRUE(bench.run(u"Remove snippet"_s));
  ASSERT_TRUE(bench.alert);
  bench.alert->confirm();
  // No wait is needed here: confirming withdraws the keyword and updates the list at once, and
  // only the file is written later.
  EXPECT_THAT(bench.server.calls, ElementsAre("remove ;one"));
  EXPECT_THAT(bench.rows(), ElementsAre("# Snippets (1)", "Two"));
  EXPECT_EQ(bench.store().findByKeyword(";one"), nullptr);
  // A remove that succeeds shows no toast; the row going away is the only sign of it.
  EXPECT_EQ(bench.toast(), "");
  bench.server.calls.clear();
  // Has the fake server report the removed keyword as typed. An expansion would appear in its log,
  // which was emptied just before.
  bench.server.typeKeyword(";one");
  EXPECT_TRUE(bench.server.calls.empty()) << "the keyword no longer expands";

  // A change made elsewhere reaches the list too.
  bench.add(textSnippet("Three", "3"));
  EXPECT_THAT(bench.rows(), ElementsAre("# Snippets (2)", "Two", "Three"));
}

// Rows are told apart by id: moving from one of two same-named snippets to the other shows the
// other's text, not the first one's again.
TEST(ManageSnippets, SameNamedSnippetsShowTheirOwnDetails) {
  ManageBench bench;
  bench.add(textSnippet("Same", "first text"));
  bench.add(textSnippet("Same", R"(second {argument name="x"})"));
  bench.open();
  bench.select(1);
  EXPECT_EQ(bench.view->detailContent().toStdString(), "first text");
  EXPECT_FALSE(bench.nav().hasCompletion());
  bench.select(2);
  EXPECT_EQ(bench.view->detailContent().toStdString(), "second ");
  // Only the second snippet has an argument, so the completer has to follow the id as well; a
  // match by name would leave it out.
  EXPECT_TRUE(bench.nav().hasCompletion());
}

} // namespace

// --- the question before shell code from outside runs ---

class ApprovalBench : public ManageBench {
public:
  ApprovalBench() {
    // Routes the service's question about shell code to an alert in this launcher, so a copy in
    // the test waits until the alert has been answered.
    service().setShellApproval(shellApprovalByAlert(&nav()));
    // The launcher window's alert model owns the alert and deletes it once answered.
    QObject::connect(&nav(), &NavigationController::confirmAlertRequested, [this](DialogContentWidget *widget) {
      alert = static_cast<CallbackAlertWidget *>(widget);
    });
  }
  QPointer<CallbackAlertWidget> alert;
};

TEST(ShellApprovalAlert, NamesTheSnippetAndItsCommandsAndGivesBackTheFocusItTook) {
  struct Case {
    const char *name;
    // Whether the launcher was open when the question came. If not, it must be hidden again after
    // the answer; if so, it stays open.
    bool windowShown;
    std::function<void(CallbackAlertWidget &)> answer;
    bool yes;
  };
  // Dismissing the alert counts as a no, so the commands run only on an outright confirmation.
  const Case cases[] = {
      {"yes, typed elsewhere", false, [](CallbackAlertWidget &alert) { alert.confirm(); }, true},
      {"no, typed elsewhere", false, [](CallbackAlertWidget &alert) { alert.cancel(); }, false},
      {"dismissed", false, [](CallbackAlertWidget &alert) { alert.onDismiss(); }, false},
      {"yes, in the launcher", true, [](CallbackAlertWidget &alert) { alert.confirm(); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ApprovalBench bench;
    if (!c.windowShown)
      bench.nav().closeWindow();
    // Left empty until the callback runs, which keeps "not answered yet" apart from "no". A plain
    // bool could not tell the two apart.
    std::optional<bool> answer;
    shellApprovalByAlert(&bench.nav())(u"Imported"_s, {u"bash: echo hi"_s, u"Get-Date"_s},
                                       [&answer](bool yes) { answer = yes; });
    ASSERT_TRUE(bench.alert);
    EXPECT_TRUE(bench.nav().isWindowVisible()) << "the question shows the window";
    EXPECT_EQ(bench.alert->title(), u"Run shell commands?"_s);
    EXPECT_EQ(bench.alert->message(),
              u"The snippet \"Imported\" was not written in this launcher. Expanding it runs:\nbash: echo hi\nGet-Date"_s);
    EXPECT_EQ(bench.alert->confirmText(), u"Run"_s);
    EXPECT_EQ(bench.alert->cancelText(), u"Don't run"_s);

    c.answer(*bench.alert);
    EXPECT_FALSE(answer) << "the answer follows on the next turn";
    // The window is already back in its earlier state before the answer is delivered, so whatever
    // acts on a yes no longer finds the launcher in front if it was hidden before.
    EXPECT_EQ(bench.nav().isWindowVisible(), c.windowShown);
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.yes);
  }
}

TEST(ShellApprovalAlert, CopyingASnippetFromOutsideAsksFirst) {
  ApprovalBench bench;
  // Goes to the service directly because add() marks snippets as the user's own, and for those no
  // question is asked.
  auto added = bench.service().addSnippet(textSnippet("Imported", R"(got {shell code="echo ran" exec="bash"})"),
                                          Origin::Outside);
  ASSERT_TRUE(added);
  bench.open();
  bench.select(1);
  ASSERT_TRUE(bench.run(u"Copy to clipboard"_s));
  ASSERT_TRUE(bench.alert);
  // A command is listed with the program that runs it in front, so exec="bash" gives "bash: echo
  // ran".
  EXPECT_THAT(bench.alert->message().toStdString(), testing::EndsWith("\nbash: echo ran"));
  EXPECT_TRUE(bench.huds.empty());

  bench.alert->confirm();
  // The answer comes a turn later and the command runs after it, so the copy is finished only when
  // its HUD message appears; until then the clipboard must not be checked.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !bench.huds.empty(); }));
  EXPECT_EQ(bench.clipboardServer->written.back().text, u"got ran"_s);
  // A yes is recorded in the stored snippet: it no longer needs approval after this.
  EXPECT_FALSE(bench.store().findById(added->id)->shellNeedsApproval);
}
