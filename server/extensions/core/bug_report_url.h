// The pre-filled bug-report link: the source repository's new-issue page with the user's title
// (when there is one, first), a body naming the build and the system, and the type "bug". The
// report-bug command and the settings window's and launcher's report-bug entries open it.
#pragma once

#include <QString>
#include <QUrl>

#include <filesystem>

// `osReleaseFile` is the freedesktop release file that names the system where there is one;
// without it the system is named by Qt's product name and CPU architecture.
QUrl makeBugReportUrl(const QString &title, const std::filesystem::path &osReleaseFile = "/etc/os-release");
