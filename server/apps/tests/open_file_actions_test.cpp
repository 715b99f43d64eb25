// Opening a file or folder with a chosen application, over the Windows database on the simulated
// desktop, which records what reaches the shell; and whether the action panel closes after each.
#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/files/file_service.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/views/action_panel_controller.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/root/fake_file_indexer.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"
#include "win32/simulated_desktop.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class PanelView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(QStringLiteral("qrc:/qt/qml/Orvanta/TestView.qml")); }
  QVariantMap qmlProperties() const override { return {}; }
};

// The application index over the simulated desktop, whose text editor is Notepad, toasts, and a
// navigation controller with its window shown and a view whose panel a controller follows.
class OpenFileBench {
public:
  // The desktop is reset first, then given its folders and the .txt association before AppService
  // is made, so whatever WindowsAppDatabase reads, at construction or later, is already in place.
  OpenFileBench() : m_windir("WINDIR", std::nullopt) {
    desktop().reset();
    const fs::path base = fs::path(profile.root().toStdString()) / "desktop";
    for (const auto &[known, folder] : {std::pair{win32sim::KnownFolder::CommonPrograms, base / "common"},
                                        std::pair{win32sim::KnownFolder::Programs, base / "programs"}}) {
      fs::create_directories(folder);
      desktop().setKnownFolder(known, folder.string());
    }
    // editor() depends on this association: the tests expect the name "Notepad" in the title and
    // this program path in the recorded launch.
    desktop().setAssociation(".txt", win32sim::Association{"/apps/notepad.exe", "Notepad"});
    registry.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }));
    registry.setToastService(std::make_unique<ToastService>());
    context.services = &registry;
    navigation = std::make_unique<NavigationController>(&context);
    context.navigation = navigation.get();
    // The bench keeps only a raw pointer to the view and never deletes it, so the pointer is for
    // use while the navigation controller lives.
    view = new PanelView;
    navigation->pushView(view);
    navigation->showWindow();
  }
  // Teardown is explicit because the order matters: the panel controller follows a view that the
  // navigation controller shows, so it goes first. Pending work and deleteLater requests are then
  // run while the registry and context, destroyed only after this body, still exist. The desktop
  // is a process-wide singleton and is reset last, so nothing recorded here reaches the next test.
  ~OpenFileBench() {
    panels.reset();
    navigation.reset();
    testsupport::settle(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    desktop().reset();
  }

  static win32sim::SimulatedDesktop &desktop() { return win32sim::SimulatedDesktop::instance(); }
  ApplicationPtr editor() const { return registry.appService()->textEditor(); }

  // Runs the action as the panel's primary one from the open pop-up; true when the pop-up is
  // still open once the action has run.
  bool runFromOpenPanel(std::shared_ptr<AbstractAction> action) {
    auto *list = new ActionListView;
    auto state = std::make_unique<ActionPanelState>();
    state->addSection()->addAction(std::move(action));
    list->setState(std::move(state));
    view->setActionPanelView(list);
    // On a second call the new controller is built before the assignment destroys the previous
    // one, so for a moment both exist.
    panels = std::make_unique<ActionPanelController>(&context);
    panels->setView(view);
    panels->open();
    // These checks are EXPECT rather than ASSERT because gtest's ASSERT macros return without a
    // value, which a function returning bool cannot do.
    EXPECT_TRUE(panels->isOpen());
    EXPECT_TRUE(panels->executePrimaryAction());
    testsupport::settle(std::chrono::milliseconds(20)); // the run waits for the next turn
    return panels->isOpen();
  }

  // An empty string means that no toast is showing, so a comparison with a message also fails when
  // none appeared.
  std::string toast() const {
    const Toast *shown = registry.toastService()->current();
    return shown ? shown->title().toStdString() : std::string();
  }

  // Declaration order counts here: members are destroyed from the bottom up, so the registry and
  // its services go before the temporary profile that holds the desktop folders.
  testsupport::TempProfile profile;
  testsupport::ScopedVariable m_windir;
  ServiceRegistry registry;
  ApplicationContext context;
  std::unique_ptr<NavigationController> navigation;
  std::unique_ptr<ActionPanelController> panels;
  PanelView *view = nullptr;
};

TEST(OpenFileActions, OpenWithTheEditorPassesExactlyThePath) {
  OpenFileBench bench;
  const ApplicationPtr notepad = bench.editor();
  ASSERT_TRUE(notepad);
  // The second path holds an accented letter as two UTF-8 bytes, to show that text outside ASCII
  // reaches the shell unchanged.
  for (const char *path : {"/scripts/hi.sh", "/scripts/caf\xc3\xa9.sh"}) {
    SCOPED_TRACE(path);
    // Empties the launch record, so that the count of one below covers this path only. The
    // application was fetched before the loop and needs no new lookup.
    OpenFileBench::desktop().reset();
    // The char8_t string makes fs::path read the bytes as UTF-8; from plain char it would use the
    // platform's narrow encoding, which on Windows need not be UTF-8.
    OpenFileAction action(fs::path(std::u8string(reinterpret_cast<const char8_t *>(path))), notepad);
    EXPECT_EQ(action.title(), "Open with Notepad");
    EXPECT_EQ(action.arguments(), QStringList{QString::fromUtf8(path)});
    EXPECT_FALSE(action.keepsPanelOpen());
    action.execute(&bench.context);
    const std::vector<win32sim::ShellExecution> executions = OpenFileBench::desktop().shellExecutions();
    // Stops the test when nothing was recorded, since the next lines index the first entry.
    ASSERT_EQ(executions.size(), 1u);
    EXPECT_EQ(executions[0].file, "/apps/notepad.exe");
    // The path is the whole parameter text, with no quotes or switches around it; neither sample
    // contains a space.
    EXPECT_EQ(executions[0].parameters, std::string(path));
    EXPECT_FALSE(bench.navigation->isWindowVisible()) << "a launch closes the window";
    // Shown again so that the visibility check in the next round proves that the second launch
    // closed the window, not the first.
    bench.navigation->showWindow();
  }

  // The shell's opener of a type no program is registered for is named "Open".
  EXPECT_EQ(OpenFileAction("/notes.txt", testsupport::app(QStringLiteral("shell-open:.txt"), QStringLiteral("Open"))).title(), "Open");

  // The caller's title is used as it stands, without the "Open with" wording, while the icon still
  // comes from the application.
  const OpenFileInAppAction inApp("/scripts", notepad, "Open script directory");
  EXPECT_EQ(inApp.title(), "Open script directory");
  EXPECT_EQ(inApp.arguments(), QStringList{"/scripts"});
  EXPECT_TRUE(inApp.keepsPanelOpen());
  ASSERT_TRUE(inApp.icon());
  EXPECT_EQ(*inApp.icon(), notepad->icon());
}

TEST(OpenFileActions, AFailedLaunchSaysSoAndThePanelClosesForOpenWithOnly) {
  OpenFileBench bench;
  const ApplicationPtr notepad = bench.editor();
  // Set after the bench is built, because its constructor resets the desktop. From here on a
  // launch of this program counts as failed.
  OpenFileBench::desktop().setShellExecuteResult("/apps/notepad.exe", 2);

  // The panel closes although the launch failed, while the window stays: the first follows from
  // the kind of action, the second from the result.
  EXPECT_FALSE(bench.runFromOpenPanel(std::make_shared<OpenFileAction>("/scripts/hi.sh", notepad)));
  EXPECT_EQ(bench.toast(), "Failed to start app");
  EXPECT_TRUE(bench.navigation->isWindowVisible());

  // Without this the second comparison could pass on the toast left by the first action.
  bench.registry.toastService()->clear();
  EXPECT_TRUE(bench.runFromOpenPanel(std::make_shared<OpenFileInAppAction>("/scripts", notepad, "Open script directory")));
  EXPECT_EQ(bench.toast(), "Failed to start app");
  EXPECT_TRUE(bench.navigation->isWindowVisible());
  // Failed launches are recorded too, so both attempts count.
  EXPECT_EQ(OpenFileBench::desktop().shellExecutions().size(), 2u);
}

TEST(OpenFileActions, BothRecordThePathAsRecentWhateverTheLaunchGave) {
  OpenFileBench bench;
  auto recent = std::make_unique<testsupport::FakeRecentFilesProvider>();
  // Ownership moves into the file service below, so this raw pointer is the way left to read what
  // was recorded; it is valid as long as the bench's registry keeps that service.
  testsupport::FakeRecentFilesProvider *added = recent.get();
  bench.registry.setFileService(
      std::make_unique<FileService>(std::make_unique<testsupport::FakeFileIndexer>(), std::move(recent)));
  const ApplicationPtr notepad = bench.editor();

  OpenFileAction("/notes/caf\xc3\xa9.txt", notepad).execute(&bench.context);
  // Set between the runs: the first action launches normally and the two after it fail, which
  // covers both outcomes.
  OpenFileBench::desktop().setShellExecuteResult("/apps/notepad.exe", 2);
  OpenFileAction("/notes/failed.txt", notepad).execute(&bench.context);
  OpenFileInAppAction("/notes", notepad, "Open folder").execute(&bench.context);

  // The comparison includes the order of the runs, and the folder is recorded just like the files.
  EXPECT_EQ(added->added, (std::vector<fs::path>{"/notes/caf\xc3\xa9.txt", "/notes/failed.txt", "/notes"}));
}

} // namespace
