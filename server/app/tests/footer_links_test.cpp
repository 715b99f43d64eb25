// The footer menu's web entries as the program wires them: the launcher's menu over the start-up's
// links, the application service over the Windows database on the simulated desktop, whose shell
// records each ShellExecuteW and answers as the test scripts it. The HUD shows only when the shell
// started the browser; a refused start keeps the launcher up with a toast.
#include "server/app/app_footer_links.h"

#include "build_info.h"

#include "server/apps/app_service.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/core/bug_report_url.h"
#include "server/extensions/store/orvanta_store_view_host.h"
#include "server/launcher/footer_menu.h"
#include "server/launcher/launcher_window.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/views/action_panel_controller.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/wait_until.h"

#include "win32/simulated_desktop.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

namespace {

// Runs footer menu entries by their title and checks what reached the simulated shell and what the
// user was told. FooterLinksWorld joins a headless launcher, the real links and an application
// service to that desktop; run() finds an entry in the menu's panel and executes it through the
// navigation controller. The tests then compare the recorded shell executions, the HUD titles, the
// toast and the window's visibility. The desktop is one instance shared by the whole process, so
// each world resets it at both ends and only one world may exist at a time.
class FooterRootView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(u"qrc:/Plain.qml"_s); }
  QVariantMap qmlProperties() const override { return {}; }
};

struct FooterLinksWorld {
  FooterLinksWorld() {
    desktop.reset();
    const fs::path base = folder.path().toStdString();
    // These folders all point at the empty temporary one, so no shortcut found there can add an
    // application.
    for (const auto known : {win32sim::KnownFolder::CommonPrograms, win32sim::KnownFolder::Programs,
                             win32sim::KnownFolder::Desktop, win32sim::KnownFolder::PublicDesktop})
      desktop.setKnownFolder(known, base.string());
    for (const char *scheme : {"http", "https"}) {
      // Windows treats a scheme as a URL protocol when its class key has a "URL Protocol" value,
      // even an empty one, so the association alone would not describe a registered browser.
      desktop.setAssociation(scheme, win32sim::Association{browserPath, "Browser"});
      desktop.setRegistryString(win32sim::RegistryView::ClassesRoot, scheme, "URL Protocol", "");
    }
    ServiceRegistry &services = launcher.services();
    services.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }));
    launcher.launcher().footerMenu()->setLinks(std::make_shared<AppFooterMenuLinks>(services));
    launcher.nav().pushView(new FooterRootView);
    launcher.nav().showWindow();
    // The slot captures this world by address, so the world must stay where it was built.
    QObject::connect(&launcher.nav(), &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &) { huds.push_back(title.toStdString()); });
  }
  ~FooterLinksWorld() {
    // Lets pending work finish, then runs the deferred deletions explicitly, because plain event
    // processing outside an event loop does not. Both happen while the launcher and the desktop's
    // state are still there.
    testsupport::settle(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    desktop.reset();
  }

  void run(const QString &title) {
    auto *list = qobject_cast<ActionListView *>(launcher.launcher().footerMenu()->panel()->panelView());
    ASSERT_NE(list, nullptr);
    for (const auto &section : list->state()->sections())
      for (const auto &action : section->actions())
        if (action->title() == title) {
          // Returns right after the first match, so the loop does not go on over sections the
          // action may have changed.
          launcher.nav().executeAction(action.get());
          // Delivers queued events before the caller looks at HUDs, toasts or views.
          QCoreApplication::processEvents();
          return;
        }
    FAIL() << "no entry " << title.toStdString();
  }

  // "<file> <parameters>" of each shell execution.
  std::vector<std::string> executed() const {
    // An execution without parameters still gets the separating space, so an address opened
    // directly reads as the address followed by one blank.
    std::vector<std::string> texts;
    for (const win32sim::ShellExecution &execution : desktop.shellExecutions())
      texts.push_back(execution.file + " " + execution.parameters.value_or(""));
    return texts;
  }

  std::string toast() {
    const Toast *shown = launcher.services().toastService()->current();
    return shown ? shown->title().toStdString() : std::string("<none>");
  }

  win32sim::SimulatedDesktop &desktop = win32sim::SimulatedDesktop::instance();
  QTemporaryDir folder;
  // Needs `folder` declared before it. It is only a path: no file is created there, as the
  // simulated shell answers for it.
  const std::string browserPath = (fs::path(folder.path().toStdString()) / "browser.exe").string();
  testsupport::HeadlessLauncher launcher;
  std::vector<std::string> huds;
};

TEST(FooterMenuLinks, TheWebEntriesOpenInTheBrowserAndSayOnlyWhatHappened) {
  const std::string docs = build_info::documentationUrl;
  // The encoded form, since the text handed to the shell is compared character by character.
  const std::string bug = QString::fromUtf8(makeBugReportUrl(QString()).toEncoded()).toStdString();
  struct Case {
    const char *title;
    std::string url;
    bool shellStarts;
  };
  for (const Case &c : {Case{"Documentation", docs, true}, Case{"Report a Bug", bug, true},
                        Case{"Documentation", docs, false}, Case{"Report a Bug", bug, false}}) {
    SCOPED_TRACE(std::string(c.title) + (c.shellStarts ? ", the shell starts the browser" : ", the shell refuses"));
    // A new world for each case, so executions, HUDs and toasts of the previous one cannot count
    // here.
    FooterLinksWorld w;
    if (!c.shellStarts)
      w.desktop.setShellExecuteResult(w.browserPath, 2); // file not found
    w.run(QString::fromLatin1(c.title));
    // Expected in both outcomes: a refused start is recorded as well, and there must be no second
    // attempt.
    EXPECT_EQ(w.executed(), std::vector<std::string>{w.browserPath + " " + c.url});
    if (c.shellStarts) {
      EXPECT_EQ(w.huds, std::vector<std::string>{"Opened in browser"});
      EXPECT_FALSE(w.launcher.nav().isWindowVisible());
      EXPECT_EQ(w.toast(), "<none>");
    } else {
      EXPECT_TRUE(w.huds.empty());
      EXPECT_TRUE(w.launcher.nav().isWindowVisible());
      EXPECT_EQ(w.toast(), "Failed to open the page");
    }
  }
}

// With no browser registered the address goes to the shell itself; a shell with no handler for it
// either (SE_ERR_NOASSOC) is a failure the user sees.
TEST(FooterMenuLinks, WithoutABrowserTheShellsRefusalIsShown) {
  FooterLinksWorld w;
  const std::string docs = build_info::documentationUrl;
  // Takes back the browser that the world's constructor registered.
  for (const char *scheme : {"http", "https"})
    w.desktop.setAssociation(scheme, std::nullopt);
  // The scripted answer is keyed by the file being executed, which is now the address itself and
  // not the browser's path.
  w.desktop.setShellExecuteResult(docs, 31);
  w.run(u"Documentation"_s);
  EXPECT_EQ(w.executed(), std::vector<std::string>{docs + " "});
  EXPECT_TRUE(w.huds.empty());
  EXPECT_EQ(w.toast(), "Failed to open the page");
}

TEST(FooterMenuLinks, TheStoreEntryPushesTheOwnStoresListing) {
  FooterLinksWorld w;
  w.run(u"Extension Store"_s);
  // The root view pushed by the world and the store's view above it.
  ASSERT_EQ(w.launcher.nav().viewCount(), 2u);
  EXPECT_NE(qobject_cast<OrvantaStoreViewHost *>(w.launcher.nav().currentView()), nullptr);
}

} // namespace
