// The bug-report link: its query items and their order, the encoding of the title, the system line
// from a release file or from Qt, and the body against its template.
#include "server/extensions/core/bug_report_url.h"

#include "build_info.h"
#include "tests/support/test_files.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

// Spells the whole body out a second time, so a change to the template has to be repeated here.
// Version, commit and channel come from build_info, which lets the test hold for any build; only
// the OS line differs between the cases.
QString expectedBody(const QString &os) {
  return u"**System information**\n\n- Version: "_s + QString::fromUtf8(build_info::version) + u" ("_s +
         QString::fromUtf8(build_info::commit) + u")\n- Build info: "_s +
         QString::fromUtf8(build_info::buildDescription) + u"\n- Provenance: "_s +
         QString::fromUtf8(build_info::channel) + u"\n- OS: "_s + os + u"\n- QT Platform: "_s +
         QGuiApplication::platformName() +
         u"\n- DE: Explorer\n\n**Describe the bug**\n\nA clear and concise description of what the bug is.\n\n"
         u"**To Reproduce**\n\nSteps to reproduce the behavior.\n\n**Expected behavior**\n\nA clear and concise "
         u"description of what you expected to happen.\n\n**Screenshots**\n\nIf applicable, add screenshots to help "
         u"explain your problem.\n\n**Additional context**\n\nAdd any other context about the problem here.\n"_s;
}

TEST(BugReportUrl, QueryItemsSystemLineAndBody) {
  QTemporaryDir dir;
  const std::filesystem::path release = std::filesystem::path(dir.path().toStdString()) / "os-release";
  // The expected system line joins PRETTY_NAME and VERSION_ID: "Debian GNU/Linux 13 (trixie)" and
  // "13" give "Debian GNU/Linux 13 (trixie) - 13". NAME and ID are present but must not show up in
  // it.
  testsupport::writeFile(release, "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 13 (trixie)\"\n"
                                  "VERSION_ID=\"13\"\nID=debian\n");
  // Never created, which forces the fallback to Qt's description of the system.
  const std::filesystem::path missing = std::filesystem::path(dir.path().toStdString()) / "none";
  const QString qtSystem = u"%1 (%2)"_s.arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture());

  struct Case {
    QString title;
    std::filesystem::path release;
    QStringList keys;
    QString os;
    // The start of the encoded query.
    std::string queryStart;
  };
  // The first case has no title and so expects no title key. In the second, the space becomes %20,
  // the ampersand %26 and "ü" its two UTF-8 bytes, %C3%BC.
  const Case cases[] = {
      {{}, release, {u"body"_s, u"type"_s}, u"Debian GNU/Linux 13 (trixie) - 13"_s, "body=**System%20information**"},
      {u"a b & ü"_s, release, {u"title"_s, u"body"_s, u"type"_s}, u"Debian GNU/Linux 13 (trixie) - 13"_s,
       "title=a%20b%20%26%20%C3%BC&body="},
      {u"crash"_s, missing, {u"title"_s, u"body"_s, u"type"_s}, qtSystem, "title=crash&body="},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    const QUrl url = makeBugReportUrl(c.title, c.release);
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), QString::fromUtf8(build_info::repositoryUrl) + u"/issues/new"_s);
    const QUrlQuery query(url);
    QStringList keys;
    // Collected in query order, so the comparison checks the order of the items as well as their
    // presence.
    for (const auto &[key, value] : query.queryItems())
      keys.append(key);
    EXPECT_EQ(keys, c.keys);
    // A missing item reads as an empty string, which equals the empty title of the first case.
    EXPECT_EQ(query.queryItemValue(u"title"_s, QUrl::FullyDecoded), c.title);
    EXPECT_EQ(query.queryItemValue(u"body"_s, QUrl::FullyDecoded), expectedBody(c.os));
    EXPECT_EQ(query.queryItemValue(u"type"_s), u"bug"_s);
    // Compared in encoded form, since decoding would hide how a character was written.
    EXPECT_TRUE(url.query(QUrl::FullyEncoded).toStdString().starts_with(c.queryStart))
        << url.query(QUrl::FullyEncoded).toStdString();
    EXPECT_TRUE(url.query(QUrl::FullyEncoded).endsWith(u"&type=bug"_s));
  }
}

} // namespace
