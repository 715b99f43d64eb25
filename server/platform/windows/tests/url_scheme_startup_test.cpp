// orvanta-server registers the deep-link schemes with orvanta-url-handler after its single-instance
// check. Run as the built program in a private profile whose simulated registry lives in a desktop
// file; the registered command is then run as the shell would run it.
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"

#include "win32/simulated_desktop.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using testsupport::ServerProcess;
using testsupport::TempProfile;
using win32sim::RegistryView;
using win32sim::SimulatedDesktop;

namespace {

const QByteArray kStarted = R"(Orvanta server successfully started. Call "orvanta toggle" to toggle the window)";
const char *const kSchemes[] = {"orvanta", "raycast", "com.raycast"};

// The raw string ends in a backslash, so the scheme follows directly, while "below" must bring its
// own leading backslash: "raycast" with "\shell\open\command" gives
// Software\Classes\raycast\shell\open\command.
std::string classesKey(const std::string &scheme, const char *below = "") {
  return R"(Software\Classes\)" + scheme + below;
}

// Shares a simulated desktop with the programs under test through a JSON file whose path is put in
// an environment variable. The test's own SimulatedDesktop serves just as a scratch copy for
// reading and changing that file. Both are process-wide, so two of these objects must not be alive
// at once.
class DesktopFile {
public:
  explicit DesktopFile(const TempProfile &profile) : m_path((profile.root() + "/desktop.json").toStdString()) {
    qputenv(win32sim::kSimulatedDesktopVariable, QByteArray::fromStdString(m_path));
  }
  ~DesktopFile() {
    qunsetenv(win32sim::kSimulatedDesktopVariable);
    SimulatedDesktop::instance().reset();
  }

  // Loads the file, applies the change, saves and clears the scratch copy. Before the first save
  // there is no file and the change starts from an empty desktop. A failed ASSERT returns from
  // this function alone: the change is then not applied, but the calling test runs on.
  void edit(const std::function<void(SimulatedDesktop &)> &change) {
    auto &desktop = SimulatedDesktop::instance();
    desktop.reset();
    if (fs::exists(m_path))
      ASSERT_TRUE(desktop.loadFile(m_path).has_value());
    change(desktop);
    ASSERT_TRUE(desktop.saveFile(m_path));
    desktop.reset();
  }

  // An empty name means the key's default value. Reading goes through edit(), so it also writes
  // the loaded desktop back to the file. The result is nullopt when the value is absent, or when
  // the file could not be loaded.
  std::optional<std::string> value(const std::string &key, const std::string &name = "") {
    std::optional<std::string> text;
    edit([&](SimulatedDesktop &desktop) {
      if (const auto value = desktop.registryValue(RegistryView::CurrentUser, key, name)) {
        std::u16string wide(reinterpret_cast<const char16_t *>(value->data.data()), value->data.size() / 2);
        if (!wide.empty() && wide.back() == u'\0')
          wide.pop_back();
        text = QString::fromStdU16String(wide).toStdString();
      }
    });
    return text;
  }

private:
  std::string m_path;
};

// Both parts are quoted so that a program path or a link containing spaces stays one argument:
// C:/a b/h.exe becomes "C:/a b/h.exe" "%1".
std::string handlerCommand(const QString &handler) { return "\"" + handler.toStdString() + "\" \"%1\""; }

void expectRegistered(DesktopFile &desktop, const std::string &scheme, const QString &handler) {
  const std::string server = testsupport::programPath(QStringLiteral("orvanta-server")).toStdString();
  EXPECT_EQ(desktop.value(classesKey(scheme)), "URL:" + scheme);
  // Windows recognises a link scheme by the presence of this value, whose content is empty.
  // Comparing the optional with "" fails when the value is absent, so its presence is checked too.
  EXPECT_EQ(desktop.value(classesKey(scheme), "URL Protocol"), "");
  // ",0" selects the first icon in the server program, so the scheme shows the server's icon and
  // not the handler's.
  EXPECT_EQ(desktop.value(classesKey(scheme, R"(\DefaultIcon)")), server + ",0");
  EXPECT_EQ(desktop.value(classesKey(scheme, R"(\shell\open\command)")), handlerCommand(handler));
}

TEST(UrlSchemeStartup, SchemesAreTakenUnlessAnotherProgramOpensThem) {
  const QString handler = testsupport::programPath(QStringLiteral("orvanta-url-handler"));
  struct Case {
    const char *name;
    std::optional<std::string> raycastCommand;
    std::optional<std::string> comRaycastCommand;
    bool raycastKept;
  };
  // What decides is the program named in the existing command. other.exe is foreign, so raycast
  // stays untouched. The last command names orvanta-url-handler.exe in another folder, which
  // counts as the server's own, so it is replaced with the present path.
  const std::vector<Case> cases = {
      {"nothing registered", std::nullopt, std::nullopt, false},
      {"raycast names another program", R"("C:\Program Files\Other\other.exe" "%1")", std::nullopt, true},
      {"com.raycast names a moved handler", std::nullopt, R"("D:\old\orvanta-url-handler.exe" "%1")", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempProfile profile;
    DesktopFile desktop(profile);
    desktop.edit([&](SimulatedDesktop &state) {
      if (c.raycastCommand)
        state.setRegistryString(RegistryView::CurrentUser, classesKey("raycast", R"(\shell\open\command)"), "",
                                *c.raycastCommand);
      if (c.comRaycastCommand)
        state.setRegistryString(RegistryView::CurrentUser, classesKey("com.raycast", R"(\shell\open\command)"), "",
                                *c.comRaycastCommand);
    });
    // The server starts after the edit, so that it finds the prepared commands in its registry.
    ServerProcess server(profile, {});
    ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();
    // The server is stopped before the checks, which load and rewrite the desktop file.
    server.stop();

    expectRegistered(desktop, "orvanta", handler);
    expectRegistered(desktop, "com.raycast", handler);
    // The notification identity, written by the same start.
    const QString icon = profile.localAppData() + "/orvanta/data/app-icon.png";
    const std::string identity = R"(Software\Classes\AppUserModelId\com.vevuderiv.Orvanta)";
    EXPECT_EQ(desktop.value(identity, "DisplayName"), "Orvanta");
    EXPECT_EQ(desktop.value(identity, "IconUri"), QDir::toNativeSeparators(icon).toStdString());
    QImageReader reader(icon);
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.size(), QSize(256, 256));
    // A kept scheme must hold exactly what the case wrote: its command, with neither a default
    // value nor an icon added. This rules out a half-taken scheme that has the other program's
    // command under the server's icon.
    if (c.raycastKept) {
      EXPECT_EQ(desktop.value(classesKey("raycast", R"(\shell\open\command)")), c.raycastCommand);
      EXPECT_EQ(desktop.value(classesKey("raycast")), std::nullopt);
      EXPECT_EQ(desktop.value(classesKey("raycast", R"(\DefaultIcon)")), std::nullopt);
    } else {
      expectRegistered(desktop, "raycast", handler);
    }
  }
}

TEST(UrlSchemeStartup, WithoutTheHandlerNothingIsWritten) {
  TempProfile profile;
  DesktopFile desktop(profile);
  // Makes the server believe it runs from a folder in which the test has put no handler. The real
  // program is still the one started.
  const std::string lonely = (profile.root() + "/lonely/orvanta-server").toStdString();
  desktop.edit([&](SimulatedDesktop &state) { state.setModuleFileName(lonely); });

  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();
  // The count must be exactly one: the message covers the three schemes together and is not
  // repeated for each.
  EXPECT_EQ(server.log().count("url-scheme: orvanta-url-handler binary not found, skipping registration"), 1)
      << server.log().toStdString();
  server.stop();
  // Here edit() is used for looking. Checking that the keys themselves are missing is stricter
  // than checking their values, as it would also catch an empty key left behind.
  desktop.edit([](SimulatedDesktop &state) {
    for (const char *scheme : kSchemes)
      EXPECT_FALSE(state.registryKeyExists(RegistryView::CurrentUser, classesKey(scheme))) << scheme;
  });
}

TEST(UrlSchemeStartup, ASecondInstanceWritesNothingAndTheRegisteredCommandReachesTheServer) {
  TempProfile profile;
  DesktopFile desktop(profile);
  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();

  // The running server's registration is removed; an instance that exits at the check leaves it so.
  desktop.edit([](SimulatedDesktop &state) {
    // "gone" is a marker no registration would write, so if the second instance registered
    // anything, the handler's command would replace it.
    for (const char *scheme : kSchemes)
      state.setRegistryString(RegistryView::CurrentUser, classesKey(scheme, R"(\shell\open\command)"), "", "gone");
  });
  // It gets the same profile as the running server, which is how it meets that server at the
  // single-instance check. Leaving for that reason counts as success, hence exit code 0.
  const auto second = testsupport::runProgram(QStringLiteral("orvanta-server"), {}, profile.environment());
  EXPECT_EQ(second.exitCode, 0);
  for (const char *scheme : kSchemes)
    EXPECT_EQ(desktop.value(classesKey(scheme, R"(\shell\open\command)")), "gone") << scheme;

  // The command as registered at start-up, with the link in place of %1.
  const QString handler = testsupport::programPath(QStringLiteral("orvanta-url-handler"));
  // The registry now holds the marker, so the handler is started directly with the link as its one
  // argument, which is what the shell would make of the registered command.
  const auto open = [&](const QString &link) {
    return testsupport::runCommand(handler, {link}, profile.environment()).exitCode;
  };
  // Serves as a probe of the launcher's state: "open" is refused while the launcher is open and
  // succeeds while it is closed. A successful probe opens it, so the order of the steps below
  // matters.
  const auto cliOpen = [&] { return testsupport::runProgram(QStringLiteral("orvanta"), {"open"}, profile.environment()); };
  EXPECT_EQ(open(QStringLiteral("orvanta://open")), 0);
  EXPECT_EQ(cliOpen().standardError.toStdString(), "Failed to open: Already opened\n") << "the launcher is open";
  EXPECT_EQ(open(QStringLiteral("raycast://toggle")), 0);
  EXPECT_EQ(cliOpen().exitCode, 0) << "the toggle closed it";
  // A link may open or toggle the launcher but not end the server: the handler reports failure and
  // the server goes on running.
  EXPECT_EQ(open(QStringLiteral("orvanta://kill")), 1);
  EXPECT_TRUE(server.running());
  server.stop();
}

} // namespace

namespace {

// A folder in the icon file's place makes the export fail; the identity is registered anyway.
TEST(UrlSchemeStartup, AnIconThatCannotBeExportedStillRegistersTheIdentity) {
  TempProfile profile;
  DesktopFile desktop(profile);
  const QString icon = profile.localAppData() + "/orvanta/data/app-icon.png";
  // Creates the parents and a directory named app-icon.png, so no file can be written at that
  // path. The server is a separate process, so a switch set in the test's memory would not reach
  // it, whereas the folder does.
  ASSERT_TRUE(QDir().mkpath(icon));
  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();
  EXPECT_EQ(server.log().count("notification: failed to export app icon to " + QDir::toNativeSeparators(icon).toUtf8()),
            1)
      << server.log().toStdString();
  server.stop();
  const std::string identity = R"(Software\Classes\AppUserModelId\com.vevuderiv.Orvanta)";
  EXPECT_EQ(desktop.value(identity, "DisplayName"), "Orvanta");
  // The path is registered even though a folder and not an image is there, so the value alone does
  // not show that the export worked.
  EXPECT_EQ(desktop.value(identity, "IconUri"), QDir::toNativeSeparators(icon).toStdString());
}

} // namespace
