// The sign-in overlay host on a headless launcher: the Windows application database over the
// simulated desktop names the default browser and records, through the simulated shell, what it
// opened; the running-applications runtime of the test desktop records what it brought to the
// front. The host is checked through its properties, as its view binds them.
#include "server/extensions/oauth/oauth_overlay_host.h"

#include "server/apps/app_service.h"
#include "server/core/main_database.h"
#include "server/core/service_registry.h"
#include "server/extensions/oauth/extension_image_value.h"
#include "server/extensions/oauth/oauth_service.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/overlay_controller.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include "win32/simulated_desktop.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

namespace {

// Takes the overlay host through opening the browser, success, abort and replacement. Each test
// builds its own OverlayWorld: a headless launcher with a real OAuth service and an application
// service over the simulated desktop, which is one instance for the whole process. A test calls
// the host directly and then reads the effects elsewhere: shell executions, runtime activations,
// pending futures and the overlay controller's current host. Hosts are deleted later, so tests
// that let one go keep a QPointer and run the deferred deletions before they check. The address
// carries its state escaped, as st%201, while the OAuth service is asked about "st 1".
constexpr const char *kAuthorizeUrl = "https://auth.example.com/authorize?client_id=c1&state=st%201";

class PlainView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(u"qrc:/Plain.qml"_s); }
  QVariantMap qmlProperties() const override { return {}; }
};

// Runs the deferred deletions until the object is gone; false when it stays.
bool deleted(const QPointer<OAuthOverlayHost> &object) {
  return testsupport::waitUntil([&] {
    // Turning the event loop by hand can leave DeferredDelete events in the queue, since Qt ties
    // them to the loop level of the deleteLater call. Sending them explicitly on each poll makes
    // sure they run; the null receiver means every object of this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return object.isNull();
  });
}

OAuthRequest request(std::string url = kAuthorizeUrl, std::optional<QJsonObject> icon = std::nullopt) {
  return OAuthRequest{.clientName = "GitHub",
                      .clientId = "github",
                      .clientDescription = "Connect to your account",
                      .clientIcon = std::move(icon),
                      .url = std::move(url)};
}

// A headless launcher over the simulated desktop (an empty Start Menu), with the OAuth service on
// a plain main database, the root view and a command view above it.
struct OverlayWorld {
  OverlayWorld() {
    // The desktop instance outlives a single test, so associations and shell executions left by an
    // earlier one would otherwise count in this one.
    desktop.reset();
    const fs::path base = folder.path().toStdString();
    // All four folders lead to the same fresh temporary directory, so shortcuts of the machine
    // that runs the test play no part.
    for (const auto known : {win32sim::KnownFolder::CommonPrograms, win32sim::KnownFolder::Programs,
                             win32sim::KnownFolder::Desktop, win32sim::KnownFolder::PublicDesktop})
      desktop.setKnownFolder(known, base.string());
    ServiceRegistry &services = launcher.services();
    // False asks for a database without a key; the token store's tests run with both settings.
    testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
    EXPECT_TRUE(opened.database) << opened.database.error();
    services.setMainDatabase(std::make_unique<core::MainDatabase>(std::move(opened.database)));
    // The service takes its connection from the registry's main database, so the database has to
    // be moved in before this line.
    services.setOauthTokenStore(std::make_unique<OAuthService>(services.mainDatabase()->connection()));
    services.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }));

    launcher.nav().pushView(new PlainView);
    // Set between the two pushes, while the root view is the current one: the abort test later
    // finds this text cleared once the command view is gone.
    launcher.nav().setSearchText(u"typed"_s);
    launcher.nav().pushView(new PlainView);
    // Connected after the set-up, so the counter starts with the first overlay a test installs.
    QObject::connect(&launcher.overlay(), &OverlayController::overlayChanged, [this] { ++overlayChanges; });
  }
  ~OverlayWorld() { desktop.reset(); }

  // The default browser answers http and https links; `alsoScheme` is registered as a URL
  // protocol it opens as well.
  void installBrowser(const std::string &alsoScheme = {}) {
    for (std::string scheme : {std::string("http"), std::string("https"), alsoScheme}) {
      // The default of no further scheme arrives here as an empty string and registers nothing.
      if (scheme.empty())
        continue;
      desktop.setAssociation(scheme, win32sim::Association{browserPath, "Browser"});
      // Windows takes a class key for a URL scheme when it has a value of this name, so the
      // association alone would not be the whole registration.
      desktop.setRegistryString(win32sim::RegistryView::ClassesRoot, scheme, "URL Protocol", "");
    }
  }
  // The application runtime of the test desktop, which records what it brings to the front.
  void installRuntime() {
    // The raw pointer is kept for reading the recorded calls while ownership moves to the
    // registry. It stays null in a world that never calls this, so a test must install the runtime
    // before it reads runtime->calls.
    runtime = desk.runtime;
    launcher.services().setAppRuntime(std::move(desk.appRuntime));
  }

  OAuthService &oauth() { return *launcher.services().oauthTokenStore(); }
  AppService &apps() { return *launcher.services().appService(); }
  // Installed as the current overlay, which owns it.
  OAuthOverlayHost *install(const OAuthRequest &r = request()) {
    auto *host = new OAuthOverlayHost(&launcher.context(), r);
    launcher.overlay().setHost(host);
    return host;
  }
  std::vector<std::string> opened() const {
    std::vector<std::string> texts;
    // File and parameters are joined by one space. An execution without parameters keeps that
    // space at its end, so an expected text has to include it.
    for (const win32sim::ShellExecution &execution : desktop.shellExecutions())
      texts.push_back(execution.file + " " + execution.parameters.value_or(""));
    return texts;
  }

  win32sim::SimulatedDesktop &desktop = win32sim::SimulatedDesktop::instance();
  QTemporaryDir folder;
  // Built from folder and therefore declared after it, as members are initialised in the order of
  // their declaration. The associations need a path to name; no test here writes a program to it.
  const std::string browserPath = (fs::path(folder.path().toStdString()) / "browser.exe").string();
  testsupport::TestDesktopServices desk;
  testsupport::TestAppRuntime *runtime = nullptr;
  // Declared after folder and desk, so it is destroyed before them and what it holds can still use
  // them while it goes.
  testsupport::HeadlessLauncher launcher;
  int overlayChanges = 0;
};

TEST(OAuthOverlayHost, ShowsTheRequestsTexts) {
  OverlayWorld w;
  const QJsonObject icon{{u"source"_s, QJsonObject{{u"raw"_s, u"key"_s}}}};
  // This host lives on the stack and is never given to the overlay controller, which would take
  // ownership and delete it.
  const OAuthOverlayHost withIcon(&w.launcher.context(), request(kAuthorizeUrl, icon));
  EXPECT_EQ(withIcon.qmlComponentUrl(), QUrl(u"qrc:/qt/qml/Orvanta/extensions/OAuthOverlayView.qml"_s));
  EXPECT_EQ(withIcon.providerName(), u"GitHub"_s);
  EXPECT_EQ(withIcon.providerDescription(), u"Connect to your account"_s);
  EXPECT_EQ(withIcon.providerIconSource(), resolveExtensionImage(icon).toUrl().toString());
  // The comparison above would also hold if both sides came out empty; this one shows that the
  // icon's name really reached the address.
  EXPECT_TRUE(withIcon.providerIconSource().contains(u"key"_s)) << withIcon.providerIconSource().toStdString();
  EXPECT_FALSE(withIcon.success());
  EXPECT_EQ(withIcon.state(), u"st 1"_s) << "the query item, decoded";
  // Goes through the meta-object, so it needs a declared property; the C++ getter alone would
  // leave this empty.
  EXPECT_EQ(withIcon.property("providerName").toString(), u"GitHub"_s) << "as QML reads it";

  const OAuthOverlayHost withoutIcon(&w.launcher.context(), request());
  EXPECT_EQ(withoutIcon.providerIconSource(), QString());
}

TEST(OAuthOverlayHost, OpensTheAddressInTheDefaultBrowser) {
  {
    SCOPED_TRACE("no default browser: nothing opens, and the address waits to be opened by hand");
    // Each block ends its world before the next one begins, which matters because they share the
    // desktop that the constructor and destructor reset.
    OverlayWorld w;
    w.installRuntime();
    OAuthOverlayHost *host = w.install();
    EXPECT_FALSE(host->waiting());
    // The spy starts after the installation, so it counts what openBrowser() emits and nothing
    // earlier.
    QSignalSpy changed(host, &OAuthOverlayHost::stateChanged);
    host->openBrowser();
    EXPECT_TRUE(w.opened().empty());
    EXPECT_TRUE(w.runtime->calls.empty());
    EXPECT_EQ(w.launcher.overlay().host(), host) << "the overlay stays";
    // Waiting means that the user has been sent to sign in, not that a browser was found: it turns
    // true here although nothing opened.
    EXPECT_TRUE(host->waiting());
    EXPECT_EQ(host->browserName(), QString());
    EXPECT_EQ(host->webAddress(), QString::fromLatin1(kAuthorizeUrl));
    EXPECT_EQ(changed.count(), 1);
    host->openBrowser();
    EXPECT_EQ(changed.count(), 1) << "asked again, nothing changed";
  }
  {
    SCOPED_TRACE("a browser and a runtime: opened, then brought to the front");
    OverlayWorld w;
    w.installBrowser();
    w.installRuntime();
    OAuthOverlayHost *host = w.install();
    host->openBrowser();
    // The address must arrive exactly as the request gave it. The escape st%201 stays, even though
    // state() returns the same item decoded.
    EXPECT_EQ(w.opened(), std::vector<std::string>{w.browserPath + " " + kAuthorizeUrl});
    const ApplicationPtr browser = w.apps().webBrowser();
    ASSERT_TRUE(browser);
    // Comparing the whole list shows one activation, of the very application that opened the
    // address.
    EXPECT_EQ(w.runtime->calls, std::vector<std::string>{"activate " + browser->id().toStdString()});
    EXPECT_EQ(w.launcher.overlay().host(), host);
    EXPECT_TRUE(host->waiting());
    EXPECT_EQ(host->browserName(), browser->name());
    EXPECT_FALSE(host->browserName().isEmpty());
  }
  {
    SCOPED_TRACE("a browser without a runtime: opened");
    OverlayWorld w;
    w.installBrowser();
    w.install()->openBrowser();
    EXPECT_EQ(w.opened(), std::vector<std::string>{w.browserPath + " " + kAuthorizeUrl});
  }
}

// The address comes from an extension: one that is not http or https is not handed to the system,
// although the system has a handler for it.
TEST(OAuthOverlayHost, RefusesAnAddressThatIsNotAWebPage) {
  OverlayWorld w;
  w.installBrowser("javascript");
  w.installRuntime();
  const QString script = u"javascript:alert(document.cookie)"_s;
  // Without this precondition the test would prove little: nothing would open either if the scheme
  // simply had no handler.
  ASSERT_TRUE(w.apps().findDefaultOpener(script)) << "the system would open it";

  testsupport::LogCapture log;
  OAuthOverlayHost *host = w.install(request(script.toStdString()));
  EXPECT_EQ(host->webAddress(), QString()) << "nor is it offered to be opened by hand";
  host->openBrowser();
  EXPECT_TRUE(w.opened().empty());
  EXPECT_TRUE(w.runtime->calls.empty());
  EXPECT_TRUE(host->waiting());
  EXPECT_EQ(host->browserName(), QString());
  // The message carries the scheme and leaves out the address. Comparing the whole list also
  // requires that constructing the host, asking for its address and opening it give one warning
  // between them.
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>{"OAuthOverlayHost: not opening an authorisation URL of scheme javascript"});
}

TEST(OAuthOverlayHost, AbortLeavesTheCommandAndCancelsItsRequest) {
  OverlayWorld w;
  // The state has to equal the decoded one in the default address, because that is how abort()
  // finds the request to cancel.
  QFuture<QString> code = w.oauth().registerRequest(u"st 1"_s);
  QFuture<QString> other = w.oauth().registerRequest(u"other"_s);
  const QPointer<OAuthOverlayHost> host = w.install();
  ASSERT_EQ(w.launcher.nav().viewCount(), 2u);

  host->abort();
  EXPECT_EQ(w.launcher.nav().viewCount(), 1u);
  EXPECT_EQ(w.launcher.nav().searchText(), QString()) << "the root's search is cleared";
  EXPECT_EQ(w.launcher.overlay().host(), nullptr);
  EXPECT_EQ(w.overlayChanges, 2); // installed, removed
  EXPECT_FALSE(w.oauth().hasRequest(u"st 1"_s));
  EXPECT_TRUE(code.isCanceled());
  // A cancelled QFuture is not necessarily finished, and whoever waits for it is released when it
  // finishes, so both are checked.
  EXPECT_TRUE(code.isFinished());
  EXPECT_TRUE(w.oauth().hasRequest(u"other"_s)) << "another sign-in waits on";
  EXPECT_FALSE(other.isFinished());
  EXPECT_TRUE(deleted(host)) << "deleted later";
}

TEST(OAuthOverlayHost, SuccessShowsTheWindowAndGoesAfterTwoSeconds) {
  OverlayWorld w;
  const QPointer<OAuthOverlayHost> host = w.install();
  int changes = 0;
  QObject::connect(host, &OAuthOverlayHost::stateChanged, [&] { ++changes; });
  // The window must start hidden, or its being visible below would say nothing about
  // showSuccess().
  ASSERT_FALSE(w.launcher.nav().isWindowVisible());

  host->showSuccess();
  EXPECT_TRUE(host->success());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(w.launcher.nav().isWindowVisible());
  EXPECT_EQ(w.launcher.overlay().host(), host.data()) << "the success state shows first";
  QTimer &timer = host->successTimer();
  EXPECT_TRUE(timer.isActive());
  EXPECT_TRUE(timer.isSingleShot());
  EXPECT_EQ(timer.interval(), 2000);

  // Restarting with 0 replaces the interval and spares the test two seconds, so the check of 2000
  // has to come first. The timer then fires while deleted() turns the event loop.
  timer.start(0);
  ASSERT_TRUE(deleted(host));
  EXPECT_EQ(w.launcher.overlay().host(), nullptr);
  EXPECT_EQ(w.overlayChanges, 2);
  EXPECT_EQ(w.launcher.nav().viewCount(), 2u) << "back to the command's view";
}

TEST(OAuthOverlayHost, AbortDuringSuccessRemovesTheOverlayOnce) {
  OverlayWorld w;
  const QPointer<OAuthOverlayHost> host = w.install();
  host->showSuccess();
  // The success timer is still running here, so two paths could remove the overlay: this call and
  // the time-out.
  host->abort();
  EXPECT_EQ(w.launcher.overlay().host(), nullptr);
  ASSERT_TRUE(deleted(host)) << "the timer goes with the host";

  // A later overlay is not removed by the aborted one's time running out.
  OAuthOverlayHost *next = w.install(request("https://auth.example.com/authorize?state=next"));
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(w.launcher.overlay().host(), next);
  // Removing the aborted host a second time, or removing the next one, would raise this to 4.
  EXPECT_EQ(w.overlayChanges, 3); // installed, aborted, the next installed
}

TEST(OAuthOverlayHost, ASecondRequestReplacesTheFirst) {
  OverlayWorld w;
  QFuture<QString> firstCode = w.oauth().registerRequest(u"st 1"_s);
  const QPointer<OAuthOverlayHost> first = w.install();
  first->showSuccess();
  OAuthOverlayHost *second = w.install(request("https://auth.example.com/authorize?state=two"));
  EXPECT_EQ(w.launcher.overlay().host(), second);
  EXPECT_FALSE(second->success()) << "the new one asks afresh";

  // The replaced host's time runs out before its deletion: the new overlay stays.
  QMetaObject::invokeMethod(&first->successTimer(), "timeout", Qt::DirectConnection);
  // The time-out was invoked directly, so its slots have already run while the first host still
  // awaited deletion. A time-out may therefore clear the overlay just when its own host is the
  // current one.
  EXPECT_EQ(w.launcher.overlay().host(), second);

  ASSERT_TRUE(deleted(first)) << "deleted later";
  // Replacing a host differs from abort(): the request stays registered and its future open, so a
  // late redirect can still deliver the code.
  EXPECT_TRUE(w.oauth().hasRequest(u"st 1"_s)) << "answered only if its redirect still comes";
  EXPECT_FALSE(firstCode.isFinished());
  w.oauth().completeRequest(u"st 1"_s, u"late"_s);
  ASSERT_TRUE(firstCode.isFinished());
  EXPECT_EQ(firstCode.result(), u"late"_s);
}

} // namespace
