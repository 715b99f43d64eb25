/*
 * Answers an extension's Application requests by calling the application index and turning what it
 * returns into records, flags or error texts. UTF-8 strings from the request become Qt strings or
 * filesystem paths on the way in, and toApplication converts the index's entries on the way out.
 * Each method finishes its work before returning, so the future it hands back is already complete.
 * Without an index, listing is empty, running in a terminal answers false and showing a path still
 * succeeds, while opening, finding the default and trashing fail.
 */
#include "server/extensions/api/ext_application_service.h"

#include "server/apps/app_service.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <filesystem>

Q_LOGGING_CATEGORY(lcExtApps, "orvanta.extensions.applications")

namespace {

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

std::optional<QString> optionalText(const std::optional<std::string> &utf8) {
  return utf8 ? std::optional<QString>(text(*utf8)) : std::nullopt;
}

// Going through char8_t makes std::filesystem read the bytes as UTF-8. A path built from a plain
// std::string is read in the platform's narrow encoding, which on Windows can garble names outside
// ASCII.
std::filesystem::path toPath(const std::string &utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string applicationText(const char *source) {
  return QCoreApplication::translate("ExtApplicationService", source).toStdString();
}

} // namespace

namespace tsapi {

Application toApplication(const ::AbstractApplication &application) {
  // u8string gives UTF-8 whatever the native path encoding is. It does not convert to std::string,
  // hence the copy by iterators below.
  const std::u8string path = application.path().u8string();
  return Application{.id = application.id().toStdString(),
                     .name = application.name().toStdString(),
                     .icon = application.icon().toUrl().toString().toStdString(),
                     .path = std::string(path.begin(), path.end())};
}

} // namespace tsapi

ExtApplicationService::ExtApplicationService(tsapi::RpcTransport *channel, AppService *apps)
    : tsapi::AbstractApplication(channel), m_apps(apps) {}

tsapi::Future<std::vector<tsapi::Application>> ExtApplicationService::list(std::optional<std::string> target) {
  std::vector<tsapi::Application> records;
  if (m_apps) {
    // Only the presence of a target is tested, so an empty string still asks for openers. The
    // openers keep the order findOpeners gives them; alphabetical order is requested for the full
    // list alone.
    const std::vector<ApplicationPtr> apps =
        target ? m_apps->findOpeners(text(*target)) : m_apps->list({.sortAlphabetically = true});
    records.reserve(apps.size());
    for (const ApplicationPtr &app : apps)
      records.push_back(tsapi::toApplication(*app));
  }
  return tsapi::ready<std::vector<tsapi::Application>>(std::move(records));
}

tsapi::Future<void> ExtApplicationService::open(std::string target, std::optional<std::string> appId) {
  const QString targetText = text(target);
  ApplicationPtr app;
  if (m_apps && appId)
    app = m_apps->findById(text(*appId));
  // An appId that findById does not find is no error: the target then goes to its default opener,
  // just as if no appId had been sent.
  if (m_apps && !app)
    app = m_apps->findDefaultOpener(targetText);
  // The extension learns when nothing was opened rather than believing it was.
  if (!app)
    return tsapi::failed<void>(
        QCoreApplication::translate("ExtApplicationService", "No application found for %1").arg(targetText).toStdString());
  // The index needs no test here, because app can only have been set through it and a null app has
  // already returned.
  if (!m_apps->launch(*app, {targetText}))
    return tsapi::failed<void>(QCoreApplication::translate("ExtApplicationService", "Failed to open %1 with %2")
                                   .arg(targetText, app->name())
                                   .toStdString());
  return tsapi::succeeded();
}

tsapi::Future<tsapi::Application> ExtApplicationService::getDefault(std::string target) {
  const ApplicationPtr app = m_apps ? m_apps->findDefaultOpener(text(target)) : nullptr;
  if (!app)
    return tsapi::failed<tsapi::Application>(applicationText("No default application found"));
  return tsapi::ready<tsapi::Application>(tsapi::toApplication(*app));
}

tsapi::Future<void> ExtApplicationService::showInFileBrowser(std::string target, bool select) {
  // A refusal is only logged; the extension is told of success either way.
  if (m_apps && !m_apps->showInFileBrowser(toPath(target), select))
    qCDebug(lcExtApps) << "The file browser did not show the path";
  return tsapi::succeeded();
}

tsapi::Future<bool> ExtApplicationService::runInTerminal(tsapi::RunInTerminalOptions options) {
  // An absent "cmdline" arrives as an empty list and answers false rather than an error.
  if (!m_apps || options.cmdline.empty())
    return tsapi::ready<bool>(false);
  QStringList commandLine;
  commandLine.reserve(qsizetype(options.cmdline.size()));
  for (const std::string &part : options.cmdline)
    commandLine.push_back(text(part));
  // Outside namespace tsapi this name means the global struct, not the request's record of the
  // same name, so the members are converted one by one.
  const RunInTerminalOptions terminal{.hold = options.hold,
                                      .appId = optionalText(options.appId),
                                      .workingDirectory = optionalText(options.workingDirectory),
                                      .title = optionalText(options.title)};
  return tsapi::ready<bool>(m_apps->runInTerminal(commandLine, terminal));
}

tsapi::Future<void> ExtApplicationService::trash(std::vector<std::string> paths) {
  if (!m_apps)
    return tsapi::failed<void>(applicationText("The application index is not available"));
  std::vector<std::filesystem::path> files;
  files.reserve(paths.size());
  for (const std::string &path : paths)
    files.push_back(toPath(path));
  // All paths go to the index in one call, and its error text reaches the extension unchanged.
  if (const std::expected<void, QString> moved = m_apps->moveToTrash(files); !moved)
    return tsapi::failed<void>(moved.error().toStdString());
  return tsapi::succeeded();
}
