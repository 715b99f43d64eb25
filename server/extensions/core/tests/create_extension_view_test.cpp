// The create-extension form on a headless launcher: its checks, the request it hands the real
// boilerplate generator (which writes into the profile's folders), and how it reports the outcome.
#include "server/extensions/core/create_extension_view_host.h"

#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/core/create_extension_success_view_host.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/completion_model.h"
#include "server/views/navigation_controller.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

namespace {

// A bare view to lie below the form, so that a test can tell a form that was replaced from one
// that was merely covered.
class FormBottomView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(u"qrc:/Plain.qml"_s); }
  QVariantMap qmlProperties() const override { return {}; }
};

// A launcher with two views on its stack: the bottom view and, on top, the form under test. The
// world does not delete the views it points to. After a successful submit the form leaves the
// stack, so `form` must not be used from then on.
struct FormWorld {
  FormWorld() {
    bottom = new FormBottomView;
    launcher.nav().pushView(bottom);
    form = new CreateExtensionViewHost;
    launcher.nav().pushView(form);
  }

  fs::path home() { return fs::path(launcher.profile().home().toStdString()); }
  // A form filled with passing values, the project to go into `location`.
  void fill(const QString &location) {
    // The values sit at or near the limits: "ada" and "Run" have exactly 3 characters and the
    // description exactly 16, so a stricter check would show at once.
    form->setAuthor(u"ada"_s);
    form->setTitle(u"My Extension"_s);
    form->setDescription(u"Sixteen chars ok"_s);
    form->setLocation(location);
    form->setCommandTitle(u"Run"_s);
    form->setCommandDescription(u"Does"_s);
  }
  // The order is author, title, description, location, command title, command description. The
  // expected lists in the tests rely on it.
  std::vector<std::string> errors() const {
    return {form->authorError().toStdString(),      form->titleError().toStdString(),
            form->descriptionError().toStdString(), form->locationError().toStdString(),
            form->commandTitleError().toStdString(), form->commandDescriptionError().toStdString()};
  }
  std::string toast() {
    const Toast *shown = launcher.services().toastService()->current();
    return shown ? shown->title().toStdString() : "<none>";
  }

  testsupport::HeadlessLauncher launcher;
  FormBottomView *bottom = nullptr;
  CreateExtensionViewHost *form = nullptr;
};

TEST(CreateExtensionForm, OffersTheTemplatesAndOneAction) {
  FormWorld w;
  EXPECT_EQ(w.form->qmlComponentUrl(), QUrl(u"qrc:/qt/qml/Orvanta/forms/CreateExtensionFormView.qml"_s));
  CompletionModel *templates = w.form->templateModel();
  // The count is asserted before the rows are read. The order below matters too, because another
  // test picks its template by row number.
  ASSERT_EQ(templates->count(), 5);
  std::vector<std::string> names;
  for (int i = 0; i < templates->count(); ++i) {
    const QVariantMap item = templates->itemDataAt(i);
    names.push_back(item.value(u"displayName"_s).toString().toStdString() + "=" + item.value(u"id"_s).toString().toStdString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Simple List=:boilerplate/tmpl-list",
                                             "List with Detail=:boilerplate/tmpl-list-detail",
                                             "Controlled List=:boilerplate/tmpl-controlled-list",
                                             "Simple Detail=:boilerplate/tmpl-simple-detail",
                                             "No View=:boilerplate/tmpl-no-view"}));
  // The first template is selected before the user has chosen anything.
  EXPECT_EQ(w.form->selectedTemplate().value(u"id"_s).toString(), u":boilerplate/tmpl-list"_s);
  ASSERT_TRUE(w.form->actionPanelView() && w.form->actionPanelView()->primaryAction());
  EXPECT_EQ(w.form->actionPanelView()->primaryAction()->title(), u"Create extension"_s);

  QSignalSpy changed(w.form, &CreateExtensionViewHost::formChanged);
  w.form->setAuthor(u"x"_s);
  w.form->setAuthor(u"x"_s);
  EXPECT_EQ(changed.count(), 1) << "writing the same value is no change";
  EXPECT_EQ(w.form->property("author").toString(), u"x"_s);
}

TEST(CreateExtensionForm, AnUntouchedSubmitMarksEveryField) {
  FormWorld w;
  // Lists everything below the home folder. Comparing the lists from before and after the submit
  // shows that a refused form leaves no new file or folder.
  const auto entries = [&w] {
    std::vector<fs::path> found;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(w.home()))
      found.push_back(entry.path());
    return found;
  };
  const std::vector<fs::path> before = entries();
  QSignalSpy errors(w.form, &CreateExtensionViewHost::errorsChanged);
  w.form->submit();
  // Six fields fail but the signal comes once, so the errors are published together and not field
  // by field.
  EXPECT_EQ(errors.count(), 1);
  // The location is empty here and is reported as "Must exist", while the text fields name their
  // minimum length.
  EXPECT_EQ(w.errors(), (std::vector<std::string>{"Min. 3 chars", "Min. 3 chars", "Min. 16 chars", "Must exist",
                                                  "Min. 3 chars", "Min. 3 chars"}));
  EXPECT_EQ(w.toast(), "Form has errors");
  EXPECT_EQ(w.launcher.nav().currentView(), w.form);
  EXPECT_EQ(entries(), before) << "nothing written";
}

TEST(CreateExtensionForm, LengthAndLocationChecks) {
  struct Case {
    const char *what;
    QString author;
    QString description;
    QString location; // "~/…" or relative to the home folder
    std::vector<std::string> errors;
  };
  // The first two cases stand on either side of the limits: 2 and 15 characters fail, 3 and 16
  // pass. The last two show that a location has to be an existing folder; a file of that name is
  // not enough.
  const std::vector<Case> cases = {
      {"2 and 15 characters", u"ab"_s, u"Fifteen chars!!"_s, u"~/projects"_s,
       {"Min. 3 chars", "", "Min. 16 chars", "", "", ""}},
      {"3 and 16 characters", u"abc"_s, u"Sixteen chars ok"_s, u"~/projects"_s, {"", "", "", "", "", ""}},
      {"a file is no folder", u"abc"_s, u"Sixteen chars ok"_s, u"~/notes.txt"_s, {"", "", "", "Must exist", "", ""}},
      {"a missing folder", u"abc"_s, u"Sixteen chars ok"_s, u"~/nowhere"_s, {"", "", "", "Must exist", "", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh launcher and profile, so no error or folder carries over from the one
    // before.
    FormWorld w;
    fs::create_directories(w.home() / "projects");
    testsupport::writeFile(w.home() / "notes.txt", "n");
    // fill() comes first, as it also sets the author and description, which the case then
    // overwrites.
    w.fill(c.location);
    w.form->setAuthor(c.author);
    w.form->setDescription(c.description);
    // The generator is asked only when every check passes; make that run fail on purpose so
    // that the form stays for the next look.
    fs::create_directories(w.home() / "projects" / "my-extension");
    w.form->submit();
    EXPECT_EQ(w.errors(), c.errors);
  }
}

TEST(CreateExtensionForm, CreatesTheProjectThenRefusesToOverwriteIt) {
  FormWorld w;
  fs::create_directories(w.home() / "projects");
  w.fill(u"~/projects"_s);
  // Row 4 is the fifth and last template, "No View". Choosing one other than the preselected first
  // proves that the selection reaches the generator.
  w.form->selectTemplate(w.form->templateModel()->itemDataAt(4));
  EXPECT_EQ(w.form->selectedTemplate().value(u"displayName"_s).toString(), u"No View"_s);
  w.form->submit();

  // The folder name derives from the title: "My Extension" becomes "my-extension".
  const fs::path project = w.home() / "projects" / "my-extension";
  ASSERT_TRUE(fs::is_directory(project));
  const std::string manifest = testsupport::readFile(project / "package.json");
  EXPECT_NE(manifest.find(R"("mode": "no-view")"), std::string::npos) << manifest;
  auto *success = dynamic_cast<CreateExtensionSuccessViewHost *>(w.launcher.nav().currentView());
  ASSERT_NE(success, nullptr);
  EXPECT_EQ(success->projectDir(), project);
  // The two views are the bottom view and the success page. Had the page been pushed on top of the
  // form, there would be three.
  EXPECT_EQ(w.launcher.nav().viewCount(), 2u) << "the form gave way: back leads below it";
  const NavigationController::ViewState *state = w.launcher.nav().currentViewState();
  EXPECT_EQ(state->navigationTitle, u"Extension created!"_s);
  EXPECT_EQ(state->navigationIcon.toUrl(), ImageURL::emoji(u"🥳"_s).toUrl());

  // A new form is needed because the first one has left the stack. It gets the same title and
  // location, so its project folder already exists. The location is an absolute path this time,
  // where the first form used "~".
  auto *again = new CreateExtensionViewHost;
  w.launcher.nav().pushView(again);
  again->setAuthor(u"ada"_s);
  again->setTitle(u"My Extension"_s);
  again->setDescription(u"Sixteen chars ok"_s);
  again->setLocation(QString::fromStdString((w.home() / "projects").string()));
  again->setCommandTitle(u"Run"_s);
  again->setCommandDescription(u"Does"_s);
  // Starts just before the submit, so the messages counted below belong to this attempt alone.
  testsupport::LogCapture log;
  again->submit();
  EXPECT_EQ(w.toast(), "Failed to create extension");
  EXPECT_EQ(w.launcher.nav().currentView(), again) << "the form stays as filled in";
  EXPECT_EQ(again->title(), u"My Extension"_s);
  const std::vector<std::string> critical = log.texts(QtCriticalMsg);
  // Asserted, not merely expected, because the lines below read critical[0].
  ASSERT_EQ(critical.size(), 1u);
  EXPECT_TRUE(critical[0].starts_with("Failed to create extension with error ")) << critical[0];
  // The toast stays general; the reason for the failure is found in the log.
  EXPECT_NE(critical[0].find("already exists"), std::string::npos) << critical[0];
}

} // namespace
