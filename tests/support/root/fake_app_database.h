// An application database whose answers the test sets and whose calls it reads back: the
// applications, the openers per target, the search paths, and whether launching, revealing and
// uninstalling succeed. Calls are logged as "<operation> <application id> [arguments]".
#pragma once

#include "server/desktop/abstract_app_database.h"

#include "tests/support/desktop/test_desktop.h"

#include <QProcess>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Every call makes a new object, so a test that wants one application in several of the tables
// below has to store the same pointer in each.
inline ApplicationPtr app(const QString &id, const QString &name) {
  return std::make_shared<testsupport::TestApplication>(id, name);
}

// The tables are independent and are read at the moment of each call, so a test may change them
// between calls. An application placed only in `openers` is not found by findById, which walks
// `applications`.
class FakeAppDatabase final : public AbstractAppDatabase {
public:
  std::vector<ApplicationPtr> applications;
  std::vector<std::filesystem::path> paths;
  std::map<QString, std::vector<ApplicationPtr>> openers;
  // Not derived from `openers`: a target with openers but no entry here has a null default opener.
  std::map<QString, ApplicationPtr> defaultOpeners;
  std::map<QString, ApplicationPtr> byKey;
  std::map<QString, std::vector<ApplicationPtr>> mimeOpeners;
  std::map<QString, ApplicationPtr> mimeDefaultOpeners;
  ApplicationPtr location; // what shows an application's file, or none
  ApplicationPtr files;    // the file browser, or none
  ApplicationPtr editor; // the default text editor, or none
  ApplicationPtr browser; // the default web browser, or none
  // The outcome flags only choose what a method returns. The call is logged first, so a launch
  // that reports failure still appears in `calls`.
  bool launches = true;
  bool runsInTerminal = true;
  bool reveals = true;
  bool showsFiles = true; // showInFileBrowser succeeds
  bool uninstallable = true;
  bool uninstalls = true;
  int scans = 0;
  // One list for all logged operations, so it also shows their order relative to each other.
  // Lookups and scans leave no entry.
  std::vector<std::string> calls;
  // The platform shell's process for a script; a process with no program when unset. Called on
  // whichever thread asks.
  std::function<std::unique_ptr<QProcess>(const QString &script)> shellProcess;

  std::vector<std::filesystem::path> defaultSearchPaths() const override { return paths; }
  std::vector<std::filesystem::path> searchPaths() const override { return paths; }
  bool scan() override {
    ++scans;
    // An empty application list doubles as a failed scan; the count has gone up by then either
    // way.
    return !applications.empty();
  }
  bool launch(const AbstractApplication &application, const QStringList &arguments) override {
    log("launch", application, arguments);
    return launches;
  }
  bool runInTerminal(const QStringList &commandLine, const RunInTerminalOptions &options) override {
    // The brackets are written even for an empty command line, unlike in log(). Without a
    // terminal, the command line {"top", "-d"} gives "terminal none [top,-d]".
    calls.push_back("terminal " + (options.terminal ? options.terminal->id() : QStringLiteral("none")).toStdString() +
                    " [" + commandLine.join(',').toStdString() + "]");
    return runsInTerminal;
  }
  std::unique_ptr<QProcess> startShellProcess(const QString &script) override {
    // Calling an empty std::function would throw, so the unset case gets its own process object.
    return shellProcess ? shellProcess(script) : std::make_unique<QProcess>();
  }
  // Ignored and not logged: both path getters keep returning `paths`.
  void setCustomSearchPaths(const std::vector<std::string> &) override {}
  std::vector<ApplicationPtr> findOpeners(const QString &target) override {
    const auto found = openers.find(target);
    // Uses find() because operator[] would add an empty entry for each unknown target.
    return found == openers.end() ? std::vector<ApplicationPtr>{} : found->second;
  }
  ApplicationPtr findDefaultOpener(const QString &target) override {
    const auto found = defaultOpeners.find(target);
    return found == defaultOpeners.end() ? nullptr : found->second;
  }
  std::vector<ApplicationPtr> findOpenersForMime(const QString &mimeType) override {
    const auto found = mimeOpeners.find(mimeType);
    return found == mimeOpeners.end() ? std::vector<ApplicationPtr>{} : found->second;
  }
  ApplicationPtr findDefaultOpenerForMime(const QString &mimeType) override {
    const auto found = mimeDefaultOpeners.find(mimeType);
    return found == mimeDefaultOpeners.end() ? nullptr : found->second;
  }
  ApplicationPtr findById(const QString &id) const override {
    // With duplicate ids the first one in list order wins.
    for (const ApplicationPtr &application : applications)
      if (application->id() == id)
        return application;
    return nullptr;
  }
  std::vector<ApplicationPtr> list() const override { return applications; }
  ApplicationPtr findByKey(const QString &key) const override {
    const auto found = byKey.find(key);
    return found == byKey.end() ? nullptr : found->second;
  }
  ApplicationPtr fileBrowser() override { return files; }
  ApplicationPtr textEditor() override { return editor; }
  ApplicationPtr webBrowser() override { return browser; }
  // Callers find no terminal emulator here, yet runInTerminal still reports `runsInTerminal`.
  ApplicationPtr terminalEmulator() override { return nullptr; }
  bool revealApp(const AbstractApplication &application) override {
    log("reveal", application);
    return reveals;
  }
  ApplicationPtr locationOpener(const AbstractApplication &) override { return location; }
  // Separate from `uninstalls`, so a test can offer an uninstall that then fails. uninstall() does
  // not consult this flag, and it leaves `applications` as it was.
  bool canUninstall(const AbstractApplication &) const override { return uninstallable; }
  bool uninstall(const AbstractApplication &application) override {
    log("uninstall", application);
    return uninstalls;
  }
  bool showInFileBrowser(const std::filesystem::path &path, bool select) override {
    calls.push_back("show " + path.string() + (select ? " selected" : ""));
    return showsFiles;
  }
  std::expected<void, QString> moveToTrash(const std::vector<std::filesystem::path> &paths) override {
    // One entry per path, in the given order: /a and /b give "trash /a" and "trash /b". An empty
    // list logs nothing and still succeeds.
    for (const std::filesystem::path &path : paths)
      calls.push_back("trash " + path.string());
    return {};
  }

private:
  void log(const char *operation, const AbstractApplication &application, const QStringList &arguments = {}) {
    std::string line = std::string(operation) + " " + application.id().toStdString();
    // Without arguments the brackets are left out: "reveal x", but "launch x [a,b]" for the
    // arguments a and b. A comma inside an argument looks the same as the separator.
    if (!arguments.isEmpty())
      line += " [" + arguments.join(',').toStdString() + "]";
    calls.push_back(line);
  }
};

} // namespace testsupport
