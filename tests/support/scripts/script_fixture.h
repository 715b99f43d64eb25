// What the tests of running scripts stand on: a private profile with a script folder, a service
// registry (configuration, toasts, a loopback clipboard, the root item manager, the script command
// service, the application index over the Windows database on the simulated desktop) and a
// navigation controller with a root view and its window shown. The fixture writes what the user
// would see into a journal: "closed" (the window hid), "shown", "cleared" (the search text),
// "text <text>", "hud <title>", "alert".
//
// Scripts are real bash and python3 files; their interpreters come from the build root.
#pragma once

#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/paste_service.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/window_manager.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/root/root_item_manager.h"
#include "server/scripts/script_command_file.h"
#include "server/scripts/script_command_service.h"
#include "server/scripts/script_process.h"
#include "server/views/alert_widget.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "win32/simulated_desktop.h"

#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <csignal>

namespace scripttest {

namespace fs = std::filesystem;

// The view at the bottom of the stack.
class BottomView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(QStringLiteral("qrc:/qt/qml/Orvanta/TestView.qml")); }
  QVariantMap qmlProperties() const override { return {}; }
};

// Whether the process is gone: no such process, or one that only waits to be reaped.
inline bool processGone(qint64 pid) {
  if (::kill(pid_t(pid), 0) != 0)
    return true;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return true;
  const QByteArray text = stat.readAll();
  const qsizetype end = text.lastIndexOf(')');
  return end >= 0 && text.mid(end + 2, 1) == "Z";
}

// "#!/bin/bash" with a header of these lines ("@raycast." is added) and a body.
inline std::string bashScript(const std::string &title, const std::vector<std::string> &header, const std::string &body) {
  std::string text = "#!/bin/bash\n# @raycast.schemaVersion 1\n# @raycast.title " + title + "\n";
  for (const std::string &line : header)
    text += "# @raycast." + line + "\n";
  return text + body + "\n";
}

class ScriptFixture {
public:
  // `settings`, when given, is the user's configuration file before anything starts.
  explicit ScriptFixture(const std::string &settings = {})
      : m_comSpec("ComSpec", std::nullopt), m_windir("WINDIR", std::nullopt) {
    desktop().reset();
    const fs::path base = root() / "desktop";
    for (const auto &[known, folder] : {std::pair{win32sim::KnownFolder::CommonPrograms, base / "common"},
                                        std::pair{win32sim::KnownFolder::Programs, base / "programs"}}) {
      fs::create_directories(folder);
      desktop().setKnownFolder(known, folder.string());
    }
    fs::create_directories(core::dataDir());
    if (!settings.empty())
      testsupport::writeFile(root() / "settings.json", settings);
    registry.setConfig(std::make_unique<config::Manager>(root() / "settings.json"));
    registry.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }));
    registry.setToastService(std::make_unique<ToastService>());
    registry.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(clipboardServer)));
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));
    registry.setScriptCommands(std::make_unique<ScriptCommandService>());

    context.services = &registry;
    navigation = std::make_unique<NavigationController>(&context);
    context.navigation = navigation.get();
    navigation->pushView(new BottomView);
    navigation->showWindow();

    QObject::connect(navigation.get(), &NavigationController::windowVisiblityChanged,
                     [this](bool visible) { journal.push_back(visible ? "shown" : "closed"); });
    QObject::connect(navigation.get(), &NavigationController::searchTextTampered, [this](const QString &text) {
      journal.push_back(text.isEmpty() ? std::string("cleared") : "text " + text.toStdString());
    });
    QObject::connect(navigation.get(), &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &) {
                       journal.push_back("hud " + title.toStdString());
                     });
    QObject::connect(navigation.get(), &NavigationController::confirmAlertRequested, [this](DialogContentWidget *widget) {
      journal.push_back("alert");
      alert.reset(static_cast<CallbackAlertWidget *>(widget));
    });
  }
  ~ScriptFixture() {
    // Background runs report into this fixture: none may outlive it.
    EXPECT_TRUE(testsupport::waitUntil([] { return runningScripts().empty(); }));
    navigation.reset();
    testsupport::settle(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    desktop().reset();
  }
  ScriptFixture(const ScriptFixture &) = delete;
  ScriptFixture &operator=(const ScriptFixture &) = delete;

  static win32sim::SimulatedDesktop &desktop() { return win32sim::SimulatedDesktop::instance(); }
  fs::path root() const { return fs::path(profile.root().toStdString()); }
  // The user's script folder.
  static fs::path scriptsDir() { return core::dataDir() / "scripts"; }
  ScriptCommandService &scripts() { return *registry.scriptCommands(); }

  // Writes a script into the script folder and reads its record, as a scan would.
  ScriptCommandFilePtr script(const std::string &name, const std::string &text) {
    const fs::path path = scriptsDir() / name;
    testsupport::writeFile(path, text);
    auto file = ScriptCommandFile::fromFile(path, QString::fromStdString(name).replace(u'/', u'.'));
    EXPECT_TRUE(file.has_value()) << (file ? "" : file.error().toStdString());
    return file ? std::make_shared<ScriptCommandFile>(std::move(*file)) : nullptr;
  }

  // The background runs still going.
  static QList<ScriptProcess *> runningScripts() {
    QList<ScriptProcess *> running;
    for (ScriptProcess *process : QCoreApplication::instance()->findChildren<ScriptProcess *>(Qt::FindDirectChildrenOnly))
      if (process->state() != QProcess::NotRunning)
        running.push_back(process);
    return running;
  }

  // A paste service whose platform can paste or not, counting its keystrokes in `pastes`.
  void enablePaste(bool supports) {
    class Backend final : public AbstractPasteService {
    public:
      Backend(bool supports, int *pastes) : m_supports(supports), m_pastes(pastes) {}
      bool supportsPaste() const override { return m_supports; }
      bool paste(const AbstractWindowManager::AbstractWindow *, const AbstractApplication *) override {
        ++*m_pastes;
        return true;
      }

    private:
      bool m_supports;
      int *m_pastes;
    };
    if (!registry.windowManager())
      registry.setWindowManager(std::make_unique<WindowManager>());
    registry.setPasteService(std::make_unique<PasteService>(*registry.clipboard(), *registry.windowManager(),
                                                            [](const QString &) { return ApplicationPtr(); },
                                                            std::make_unique<Backend>(supports, &pastes)));
  }

  // "<title> <style>" of the toast shown, or empty.
  std::string toast() const {
    const Toast *shown = registry.toastService()->current();
    if (!shown)
      return {};
    static constexpr const char *kStyles[] = {"success", "info", "warning", "danger", "dynamic"};
    return shown->title().toStdString() + " " + kStyles[std::min<int>(int(shown->style()), 4)];
  }

  testsupport::TempProfile profile;
  testsupport::ScopedVariable m_comSpec;
  testsupport::ScopedVariable m_windir;
  ServiceRegistry registry;
  ApplicationContext context;
  std::unique_ptr<NavigationController> navigation;
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
  std::vector<std::string> journal;
  std::unique_ptr<CallbackAlertWidget> alert;
  int pastes = 0;
};

} // namespace scripttest
