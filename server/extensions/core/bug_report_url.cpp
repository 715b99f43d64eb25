#include "server/extensions/core/bug_report_url.h"

#include "build_info.h"
#include "server/desktop/wallpaper_manager.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Issue forms of the repository expect these headings; keep the text as it stands.
constexpr auto kBodyTemplate =
    "**System information**\n\n- Version: %1 (%2)\n- Build info: %3\n- Provenance: %4\n- OS: %5\n"
    "- QT Platform: %6\n- DE: %7\n\n**Describe the bug**\n\nA clear and concise description of what the bug "
    "is.\n\n**To Reproduce**\n\nSteps to reproduce the behavior.\n\n**Expected behavior**\n\nA clear and concise "
    "description of what you expected to happen.\n\n**Screenshots**\n\nIf applicable, add screenshots to help "
    "explain your problem.\n\n**Additional context**\n\nAdd any other context about the problem here.\n"_L1;

QString operatingSystem(const std::filesystem::path &osReleaseFile) {
  const OsRelease release = readOsRelease(osReleaseFile);
  if (release.found)
    return u"%1 - %2"_s.arg(release.prettyName, release.versionId);
  return u"%1 (%2)"_s.arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture());
}

} // namespace

QUrl makeBugReportUrl(const QString &title, const std::filesystem::path &osReleaseFile) {
  // Each value takes the lowest placeholder still present.
  const QString body = QString(kBodyTemplate)
                           .arg(QString::fromUtf8(build_info::version))
                           .arg(QString::fromUtf8(build_info::commit))
                           .arg(QString::fromUtf8(build_info::buildDescription))
                           .arg(QString::fromUtf8(build_info::channel))
                           .arg(operatingSystem(osReleaseFile))
                           .arg(QGuiApplication::platformName())
                           .arg(u"Explorer"_s);

  QUrl url(QString::fromUtf8(build_info::repositoryUrl) + u"/issues/new"_s);
  QUrlQuery query;
  if (!title.isEmpty())
    query.addQueryItem(u"title"_s, title);
  query.addQueryItem(u"body"_s, body);
  query.addQueryItem(u"type"_s, u"bug"_s);
  url.setQuery(query);
  return url;
}
