// The copy and paste entries of action panels against a real clipboard service over a loopback server, the
// base of form views with the keywords form and the empty page on a real navigation controller,
// and the check whether a view's component is in the QML module.
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/paste_service.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/wallpaper_manager.h"
#include "server/images/image_url_qml.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/edit_keywords_view_host.h"
#include "server/views/empty_view_host.h"
#include "server/views/paste_to_focused_window_action.h"
#include "server/views/set_wallpaper_action.h"
#include "server/views/view_components.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include "tests/support/views/navigation_fixtures.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QFuture>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using launchertest::NavigationBench;

namespace {

// A shown launcher over a registry with toasts and a clipboard service whose server loops back.
class CopyBench : public NavigationBench {
public:
  CopyBench() {
    // The folder must exist before the clipboard service is built, because its database file is
    // placed there.
    fs::create_directories(core::dataDir());
    registry.setToastService(std::make_unique<ToastService>());
    registry.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(server)));
    clipboard().setMonitoring(true);
    application.services = &registry;
    nav.pushView(new launchertest::TestView("root", &journal));
    nav.showWindow();
    // Drops what pushing the root view and showing the window wrote, so a test starts with an
    // empty journal.
    journal.clear();
    // A HUD is kept as its title, then a space and the icon's name if it has one: the title
    // "Copied to clipboard" with the icon "copy-clipboard" becomes "Copied to clipboard
    // copy-clipboard".
    QObject::connect(&nav, &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &icon) {
                       huds.push_back(title.toStdString() + (icon ? " " + icon->name().toStdString() : ""));
                     });
  }
  // The views go before the services they may still reach.
  ~CopyBench() {
    // The registry is a member of this class and is destroyed before anything in the base class.
    // Left to the base, the views would outlive the services, so they are dropped here and their
    // pending deletions settled first.
    owned.reset();
    launchertest::settleDeletions();
  }

  // Needs a registered service. The refused-copy test takes the service away in one case and must
  // not call this or historyRows() afterwards.
  ClipboardService &clipboard() { return *registry.clipboard(); }
  // "<title> <style>" of the toast shown, or empty.
  std::string toast() const {
    const Toast *shown = registry.toastService()->current();
    if (!shown)
      return {};
    return shown->title().toStdString() + (shown->style() == ToastStyle::danger ? " danger" : " other");
  }
  // Storing goes on after a copy has returned, so this waits for it to end; counting at once could
  // miss the newest row. result() then blocks until the listing is there.
  int historyRows() {
    testsupport::waitUntil([&] { return !clipboard().isStoring(); });
    return clipboard().listAll(100, 0, {}).result().totalCount;
  }

  // Declared before the registry and so destroyed after it: the clipboard service closes its
  // database while the profile still exists.
  testsupport::TempProfile profile;
  ServiceRegistry registry;
  // Not owned. It is handed to the factory in the constructor, and tests read it to see what was
  // written or to make the server refuse.
  testsupport::LoopbackClipboardServer *server = nullptr;
  std::vector<std::string> huds; // "<title> <icon>"
};

// Counts keystrokes; answers whether it can paste as told.
class CountingPasteBackend final : public AbstractPasteService {
public:
  CountingPasteBackend(bool supports, int *pastes) : m_supports(supports), m_pastes(pastes) {}
  bool supportsPaste() const override { return m_supports; }
  // Reports failure every time, so a test that sees the window close knows that this did not
  // depend on a successful paste.
  bool paste(const AbstractWindowManager::AbstractWindow *, const AbstractApplication *) override {
    ++*m_pastes;
    return false;
  }

private:
  bool m_supports;
  int *m_pastes;
};

// The copy bench with the test desktop and a paste service over it.
struct PasteBench : CopyBench {
  explicit PasteBench(bool supports) {
    testsupport::TestDesktopServices desktop;
    // The plain pointer is kept because the owning pointers move into the registry below; a test
    // uses it to change the application in front.
    runtime = desktop.runtime;
    registry.setWindowManager(std::move(desktop.windowManager));
    registry.setAppRuntime(std::move(desktop.appRuntime));
    // Comes last because it takes references to the clipboard service and the window manager,
    // which must both be registered by now. The lookup function finds no application for any name.
    registry.setPasteService(std::make_unique<PasteService>(
        clipboard(), *registry.windowManager(), [](const QString &) { return ApplicationPtr(); },
        std::make_unique<CountingPasteBackend>(supports, &pastes)));
  }
  testsupport::TestAppRuntime *runtime = nullptr;
  int pastes = 0;
};

TEST(PasteToFocusedWindowAction, NamedAfterTheApplicationInFront) {
  PasteBench bench(true);
  EXPECT_TRUE(canPasteToFocusedWindow(&bench.registry));
  const PasteToFocusedWindowAction action(ClipboardText{u"x"_s}, bench.registry.appRuntime());
  EXPECT_EQ(action.title(), u"Paste to active window"_s);
  ASSERT_TRUE(action.icon());
  EXPECT_EQ(action.icon()->name(), u"copy-clipboard"_s);

  // The action already exists when the application in front changes. That its title and icon
  // follow shows that they are worked out when asked for, not fixed at construction.
  bench.runtime->changeFrontmost(std::make_shared<testsupport::TestApplication>(
      u"notepad"_s, u"Notepad"_s, QStringList{},
      testsupport::TestApplicationTraits{.icon = ImageURL(BuiltinIcon::Text)}));
  EXPECT_EQ(action.title(), u"Paste to Notepad"_s);
  EXPECT_EQ(action.icon()->name(), u"text"_s);
}

TEST(PasteToFocusedWindowAction, ClosesTheWindowWhateverThePasteReports) {
  for (bool supports : {true, false}) {
    SCOPED_TRACE(supports);
    PasteBench bench(supports);
    EXPECT_EQ(canPasteToFocusedWindow(&bench.registry), supports);
    PasteToFocusedWindowAction action(ClipboardText{u"pasted"_s}, bench.registry.appRuntime());
    bench.nav.executeAction(&action);
    EXPECT_FALSE(bench.nav.isWindowVisible());
    EXPECT_TRUE(bench.huds.empty());
    // Without paste support nothing is written to the clipboard, so its content is left alone, yet
    // the window closes in both cases.
    ASSERT_EQ(bench.server->written.size(), supports ? 1u : 0u);
    if (supports) {
      EXPECT_EQ(bench.server->written[0].text, u"pasted"_s);
      EXPECT_FALSE(bench.server->written[0].options.concealed);
    }
  }
  // A null registry gives the answer no instead of being dereferenced.
  EXPECT_FALSE(canPasteToFocusedWindow(nullptr));
}

// Takes every request and answers success.
class AcceptingWallpaperBackend final : public AbstractWallpaperBackend {
public:
  explicit AcceptingWallpaperBackend(std::vector<std::string> *paths) : m_paths(paths) {}
  std::string id() const override { return "test"; }
  bool isAvailable() const override { return true; }
  bool supportsPerScreen() const override { return false; }
  QFuture<WallpaperResult> setWallpaper(const WallpaperRequest &request) override {
    m_paths->push_back(request.path);
    // The future is already finished when it is returned, so the backend adds no delay of its own.
    return QtFuture::makeReadyValueFuture(WallpaperResult());
  }

private:
  std::vector<std::string> *m_paths;
};

TEST(SetWallpaperAction, AnImageBecomesTheWallpaperAndAFolderIsRefused) {
  CopyBench bench;
  // With no wallpaper manager registered the action is not on offer; the same question gets yes
  // once one with an available backend is set.
  EXPECT_FALSE(FileActions::canSetWallpaper(&bench.registry));
  std::vector<std::string> paths;
  // The manager is given a function that makes its candidate backends, not the backends
  // themselves. This one offers a single backend, which notes each requested path.
  bench.registry.setWallpaperManager(std::make_unique<WallpaperManager>([&paths] {
    std::vector<std::unique_ptr<AbstractWallpaperBackend>> candidates;
    candidates.push_back(std::make_unique<AcceptingWallpaperBackend>(&paths));
    return candidates;
  }));
  EXPECT_TRUE(FileActions::canSetWallpaper(&bench.registry));

  const fs::path folder = core::dataDir() / "pictures";
  fs::create_directories(folder);
  FileActions::SetWallpaperAction refused(folder);
  EXPECT_EQ(refused.title(), u"Set as wallpaper"_s);
  EXPECT_EQ(refused.icon()->name(), u"image"_s);
  ASSERT_EQ(refused.shortcuts.size(), 1);
  EXPECT_EQ(refused.shortcuts[0], Keyboard::Shortcut(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier));
  refused.execute(&bench.application);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !bench.toast().empty(); }));
  EXPECT_EQ(bench.toast(), "Failed to set wallpaper danger");
  // The folder does exist, but it is reported like a missing file: the path has to name a file,
  // not just something that is there.
  EXPECT_EQ(bench.registry.toastService()->current()->message(),
            u"No such file: "_s + QString::fromStdString(folder.string()));
  EXPECT_TRUE(bench.nav.isWindowVisible());
  // The refusal comes before the backend is asked, so no path was noted.
  EXPECT_TRUE(paths.empty());

  const fs::path image = folder / "sky.png";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the action runs. Its three bytes are no real image, so the test relies on the content not
  // being decoded.
  std::ofstream(image) << "png";
  FileActions::SetWallpaperAction accepted(image);
  accepted.execute(&bench.application);
  // The change finishes off the GUI thread; the window stays until it has.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !bench.huds.empty(); }));
  EXPECT_EQ(bench.huds, std::vector<std::string>{"Wallpaper set image"});
  EXPECT_EQ(paths, std::vector<std::string>{image.string()});
}

TEST(CopyToClipboardAction, TitleAndIconDefaults) {
  const CopyToClipboardAction plain(ClipboardText{u"x"_s});
  EXPECT_EQ(plain.title(), u"Copy to clipboard"_s);
  ASSERT_TRUE(plain.icon());
  EXPECT_EQ(plain.icon()->name(), u"copy-clipboard"_s);
  EXPECT_TRUE(plain.shortcuts.isEmpty());
  EXPECT_FALSE(plain.primary);
  EXPECT_EQ(plain.style, AbstractAction::Style::Regular);

  // The braces leave the copy options at their defaults; only the title and the icon are replaced.
  const CopyToClipboardAction own(ClipboardText{u"x"_s}, u"Copy name"_s, {}, ImageURL(BuiltinIcon::Link));
  EXPECT_EQ(own.title(), u"Copy name"_s);
  EXPECT_EQ(own.icon()->name(), u"link"_s);
}

TEST(CopyToClipboardAction, CopiesWhatItHoldsAndConfirms) {
  struct Case {
    const char *name;
    ClipboardContent content;
    ClipboardCopyOptions options;
    QStringList formats; // written, in any order
    // False for concealed text: it is written to the clipboard with an extra marker format but
    // adds no row to the history.
    bool recorded;       // lands in the history
  };
  const Case cases[] = {
      {"text", ClipboardText{u"hello"_s}, {}, {u"text/plain"_s, u"text/plain;charset=utf-8"_s}, true},
      {"file path", ClipboardFilePath{u"/tmp/report.txt"_s}, {}, {u"text/uri-list"_s}, true},
      {"urls", ClipboardUrlList{{QUrl(u"https://a.test/"_s), QUrl(u"https://b.test/"_s)}}, {}, {u"text/uri-list"_s},
       true},
      {"concealed text", ClipboardText{u"secret"_s}, {.concealed = true},
       {u"text/plain"_s, u"text/plain;charset=utf-8"_s, u"orvanta/concealed"_s}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CopyBench bench;
    // The empty title keeps the default one.
    CopyToClipboardAction action(c.content, {}, c.options);
    // The history is compared with its size before the copy, so the test does not depend on it
    // starting empty.
    const int rowsBefore = bench.historyRows();

    bench.nav.executeAction(&action);
    ASSERT_EQ(bench.server->written.size(), 1u);
    QStringList formats = bench.server->written[0].formats;
    formats.sort();
    QStringList expected = c.formats;
    expected.sort();
    // Each expected format must be among those written; further ones do not fail the test.
    for (const QString &format : expected)
      EXPECT_TRUE(formats.contains(format)) << format.toStdString();
    EXPECT_EQ(bench.server->written[0].options.concealed, c.options.concealed);
    EXPECT_EQ(bench.huds, std::vector<std::string>{"Copied to clipboard copy-clipboard"});
    EXPECT_FALSE(bench.nav.isWindowVisible());
    EXPECT_EQ(bench.historyRows(), rowsBefore + (c.recorded ? 1 : 0));

    // The content is not used up: a second run copies it again and confirms again.
    bench.nav.showWindow();
    bench.nav.executeAction(&action);
    EXPECT_EQ(bench.server->written.size(), 2u);
    EXPECT_EQ(bench.huds.size(), 2u);
    // Success is told by the HUD alone, since the window that would show a toast is closed.
    EXPECT_EQ(bench.toast(), "");
  }
}

// The user must not paste stale data unawares: a refused copy says so and keeps the window.
TEST(CopyToClipboardAction, ARefusedCopyShowsADangerToastAndKeepsTheWindow) {
  struct Case {
    const char *name;
    ClipboardContent content;
    bool refuse;
    bool service;
  };
  const Case cases[] = {
      {"no data", std::monostate{}, false, true},
      {"server refuses", ClipboardText{u"x"_s}, true, true},
      {"no clipboard service", ClipboardText{u"x"_s}, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CopyBench bench;
    // Set while the service is still registered; the pointer is not used again once the service
    // has been removed below.
    bench.server->refuse = c.refuse;
    if (!c.service)
      bench.registry.setClipboard(std::unique_ptr<ClipboardService>());
    CopyToClipboardAction action(c.content);
    bench.nav.executeAction(&action);
    EXPECT_TRUE(bench.huds.empty());
    EXPECT_TRUE(bench.nav.isWindowVisible());
    EXPECT_EQ(bench.toast(), "Failed to copy to clipboard danger");
    // Checked only while the service is there, because the server was made for it and may be gone
    // with it.
    if (c.service)
      EXPECT_TRUE(bench.server->written.empty());
  }
}

class KeywordsForm : public testing::Test {
protected:
  KeywordsForm() {
    registry.setToastService(std::make_unique<ToastService>());
    bench.application.services = &registry;
    bench.nav.pushView(new launchertest::TestView("root", &bench.journal));
  }

  // The setter notes each text it gets, but stores it only if told to, and returns the same flag
  // as its report of success. A test can thus tell a text that arrived from one that was kept.
  EditKeywordsViewHost *open(bool stores) {
    auto *form = new EditKeywordsViewHost([this] { return stored; },
                                          [this, stores](const QString &keywords) {
                                            received.push_back(keywords);
                                            if (stores)
                                              stored = keywords;
                                            return stores;
                                          },
                                          u"Additional keywords"_s);
    // The spy is attached before the form is pushed, so it also catches the notification sent
    // while the form opens. Attached later, it would miss that one and the counts in the tests
    // would be off by one.
    formChanges = std::make_unique<QSignalSpy>(form, &EditKeywordsViewHost::formChanged);
    bench.nav.pushView(form);
    return form;
  }
  std::string toast() const {
    const Toast *shown = registry.toastService()->current();
    if (!shown)
      return {};
    return shown->title().toStdString() + (shown->style() == ToastStyle::danger ? " danger" : " success");
  }
  // Null if the form's panel is not an action list, so a caller has to check before using it.
  ActionPanelState *panel(EditKeywordsViewHost *form) {
    auto *list = qobject_cast<ActionListView *>(form->actionPanelView());
    return list ? list->state() : nullptr;
  }

  // Declared before the bench and so destroyed after it: the views go while the services still
  // exist.
  ServiceRegistry registry;
  NavigationBench bench;
  QString stored = u"smile happy"_s;
  QStringList received;
  std::unique_ptr<QSignalSpy> formChanges;
};

TEST_F(KeywordsForm, OpensWithTheStoredKeywordsAndOneSubmitAction) {
  EditKeywordsViewHost *form = open(true);
  EXPECT_EQ(form->keywords(), u"smile happy"_s);
  EXPECT_EQ(form->infoText(), u"Additional keywords"_s);
  // Loading the stored keywords on opening notifies once; the counts further down build on this
  // one.
  EXPECT_EQ(formChanges->count(), 1);
  EXPECT_EQ(form->qmlComponentUrl(), QUrl(u"qrc:/qt/qml/Orvanta/forms/EditKeywordsFormView.qml"_s));
  EXPECT_EQ(form->qmlProperties().value(u"host"_s).value<QObject *>(), form);
  EXPECT_EQ(form->listModel(), nullptr);
  EXPECT_TRUE(form->searchAccessoryUrl().isEmpty());
  // A form's fields take the typing: the search bar shows but takes none.
  ASSERT_TRUE(bench.nav.currentViewState());
  EXPECT_FALSE(bench.nav.currentViewState()->searchInteractive);
  EXPECT_TRUE(bench.nav.currentViewState()->searchVisible);
  EXPECT_TRUE(bench.nav.currentViewState()->statusBarVisible);
  QKeyEvent digit(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier, u"1"_s);
  EXPECT_FALSE(form->inputFilter(&digit));

  ActionPanelState *actions = panel(form);
  ASSERT_TRUE(actions);
  ASSERT_EQ(actions->actionCount(), 1);
  actions->prepare();
  AbstractAction *submit = actions->primaryAction();
  ASSERT_TRUE(submit);
  EXPECT_EQ(submit->title(), u"Submit"_s);
  EXPECT_EQ(submit->icon()->name(), u"enter-key"_s);
  // value(0) gives a default shortcut for an empty list, so a missing shortcut fails the
  // comparison instead of reading out of range.
  EXPECT_EQ(submit->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::ControlModifier));

  // Only a change notifies.
  form->setKeywords(u"smile happy"_s);
  EXPECT_EQ(formChanges->count(), 1);
  form->setKeywords(u"grin"_s);
  EXPECT_EQ(formChanges->count(), 2);
}

TEST_F(KeywordsForm, ASubmittedTextReachesTheSetterAsItIsAndThePageCloses) {
  EditKeywordsViewHost *form = open(true);
  // Clearing the field is a valid edit: the empty text is submitted like any other and not held
  // back.
  form->setKeywords(QString());
  bench.nav.executePrimaryAction();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !received.isEmpty(); }));
  // One empty string in the list means that the setter ran with an empty text; had it not run, the
  // list would be empty.
  EXPECT_EQ(received, QStringList{QString()});
  EXPECT_EQ(toast(), "Keywords edited success");
  EXPECT_TRUE(bench.nav.isAtRoot());
}

TEST_F(KeywordsForm, AFailingSetterKeepsTheFormAndTheTypedText) {
  EditKeywordsViewHost *form = open(false);
  // The uneven blanks would show any trimming or tidying, both in what the setter receives and in
  // what the form keeps.
  form->setKeywords(u"  a,  b "_s);
  form->submit();
  EXPECT_EQ(received, QStringList{u"  a,  b "_s});
  EXPECT_EQ(toast(), "Failed to edit keywords danger");
  EXPECT_EQ(bench.nav.currentView(), form);
  // The stored text is still "smile happy" because the setter refused, so this also shows that the
  // form did not load it again over the typed text.
  EXPECT_EQ(form->keywords(), u"  a,  b "_s);
}

TEST(EmptyViewHost, PassesItsTextsAndOnlyAValidIcon) {
  const EmptyViewHost withIcon(u"Nothing here"_s, u"Try again"_s, ImageURL(BuiltinIcon::Link));
  EXPECT_EQ(withIcon.qmlComponentUrl(), QUrl(u"qrc:/qt/qml/Orvanta/launcher/EmptyView.qml"_s));
  const QVariantMap shown = withIcon.qmlProperties();
  EXPECT_EQ(shown.value(u"title"_s), u"Nothing here"_s);
  EXPECT_EQ(shown.value(u"description"_s), u"Try again"_s);
  EXPECT_EQ(shown.value(u"icon"_s).value<ImageUrl>().url(), ImageURL(BuiltinIcon::Link));
  EXPECT_FALSE(withIcon.searchInteractive());
  EXPECT_EQ(withIcon.listModel(), nullptr);

  // The page's own magnifying glass stands in for an invalid icon.
  const EmptyViewHost without{QString(), QString(), ImageURL()};
  // The whole map is compared, so an invalid icon must leave its key out altogether; an entry with
  // an empty value would fail here.
  EXPECT_EQ(without.qmlProperties(), (QVariantMap{{u"title"_s, QString()}, {u"description"_s, QString()}}));
}

TEST(ViewComponents, ATypeNameGivesItsFileInItsFolder) {
  EXPECT_EQ(orvantaComponentUrl(u"EditKeywordsFormView"_s), QUrl(u"qrc:/qt/qml/Orvanta/forms/EditKeywordsFormView.qml"_s));
  EXPECT_EQ(orvantaComponentUrl(u"LauncherWindowWindows"_s),
            QUrl(u"qrc:/qt/qml/Orvanta/launcher/LauncherWindowWindows.qml"_s));
  // An unknown name still gives a URL, directly under the module's root and without a type folder,
  // so a URL that comes back does not prove that the component exists.
  EXPECT_EQ(orvantaComponentUrl(u"NoSuchView"_s), QUrl(u"qrc:/qt/qml/Orvanta/NoSuchView.qml"_s));
}

} // namespace
