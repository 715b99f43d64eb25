// The text rules of launching: argument quoting (checked against the Windows command-line
// splitting rules), caret escaping for cmd.exe, target classification, and the cmd.exe and
// PowerShell command lines.
#include "server/platform/windows/windows_launching.h"

#include "server/platform/windows/tests/simulated_world.h"

#include <gtest/gtest.h>

namespace {

using namespace testworld;
using namespace Qt::StringLiterals;
using winlaunch::AssociationKey;
using Kind = winlaunch::AssociationKey::Kind;

// The arguments the Windows parser (CommandLineToArgvW, the C runtime since 2008) reads from a
// command line after the program name: white space separates outside quotes; 2n backslashes and
// a quote give n backslashes and a quote that opens or closes; 2n+1 backslashes and a quote give
// n backslashes and a literal quote; other backslashes are literal; "" inside quotes is a quote.
QStringList splitWindowsArguments(QStringView line) {
  QStringList arguments;
  qsizetype at = 0;
  const auto blank = [&](qsizetype i) { return line[i] == u' ' || line[i] == u'\t'; };
  for (;;) {
    while (at < line.size() && blank(at))
      ++at;
    if (at >= line.size())
      return arguments;
    QString argument;
    bool quoted = false;
    while (at < line.size() && (quoted || !blank(at))) {
      if (line[at] == u'\\') {
        qsizetype count = 0;
        while (at < line.size() && line[at] == u'\\')
          ++count, ++at;
        if (at < line.size() && line[at] == u'"') {
          argument += QString(count / 2, u'\\');
          if (count % 2) {
            argument += u'"';
            ++at;
          }
        } else {
          argument += QString(count, u'\\');
        }
      } else if (line[at] == u'"') {
        if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
          argument += u'"';
          at += 2;
        } else {
          quoted = !quoted;
          ++at;
        }
      } else {
        argument += line[at++];
      }
    }
    arguments.push_back(argument);
  }
}

TEST(ArgumentQuoting, QuotesOnlyWhatTheParserWouldSplitAndRoundTrips) {
  struct Case {
    QString argument;
    QString quoted;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"with space", "\"with space\""},
      {"", "\"\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"tab\there", "\"tab\there\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"\\\\server\\share\\x y", "\"\\\\server\\share\\x y\""},
      {"trailing\\\\", "trailing\\\\"},
      {"two \\\\", "\"two \\\\\\\\\""},
      {"\"", "\"\\\"\""},
  };
  QStringList all;
  for (const Case &test : cases) {
    SCOPED_TRACE(text(test.argument));
    const QString quoted = winlaunch::quoteArgument(test.argument);
    EXPECT_EQ(text(quoted), text(test.quoted));
    EXPECT_EQ(splitWindowsArguments(quoted), QStringList{test.argument}) << "the parser gives it back";
    all.push_back(test.argument);
  }
  EXPECT_EQ(splitWindowsArguments(winlaunch::joinArguments(all)), all) << "joined, every argument comes back";
  EXPECT_EQ(text(winlaunch::joinArguments({"a", "b c"})), "a \"b c\"");
}

TEST(CaretEscaping, EscapesEachOfTheTenCharactersAndNothingElse) {
  const QString special = QStringLiteral("()%!^\"<>&|");
  for (const QChar c : special)
    EXPECT_EQ(text(winlaunch::caretEscape(QString(c))), text(QStringLiteral("^") + c));
  EXPECT_EQ(text(winlaunch::caretEscape(special)), "^(^)^%^!^^^\"^<^>^&^|");
  EXPECT_EQ(text(winlaunch::caretEscape(u"plain text, \\ / ; = * ? ~é"_s)), "plain text, \\ / ; = * ? ~é");
  EXPECT_EQ(text(winlaunch::caretEscape(u"^^"_s)), "^^^^") << "a caret is escaped too, never taken as an escape";
}

TEST(TargetClassification, SchemesExtensionsAndFolders) {
  const World world;
  const fs::path folder = world.root / "data.d";
  fs::create_directories(folder);
  struct Case {
    QString target;
    std::optional<AssociationKey> key;
  };
  const Case cases[] = {
      {"HTTPS://Example.org/x.html", AssociationKey{Kind::Scheme, "https"}},
      {"mailto:someone@example.org", AssociationKey{Kind::Scheme, "mailto"}},
      {"ms-settings:display", AssociationKey{Kind::Scheme, "ms-settings"}},
      {"file:///C:/docs/Report.PDF", AssociationKey{Kind::Extension, ".pdf"}},
      {"C:\\docs\\Report.PDF", AssociationKey{Kind::Extension, ".pdf"}},
      {"C:notes.TXT", AssociationKey{Kind::Extension, ".txt"}},
      {World::text(world.root / "missing/archive.tar.GZ"), AssociationKey{Kind::Extension, ".gz"}},
      {"name.", AssociationKey{Kind::Extension, "."}},
      {World::text(folder), AssociationKey{Kind::Directory, "Directory"}},
      {"README", std::nullopt},
      {".bashrc", std::nullopt},
      {World::text(world.root / "missing") + "/..", std::nullopt},
      {World::text(world.root / "missing") + "/..", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(text(test.target));
    const auto key = winlaunch::classifyTarget(test.target);
    ASSERT_EQ(key.has_value(), test.key.has_value());
    if (key) {
      EXPECT_EQ(key->kind, test.key->kind);
      EXPECT_EQ(text(key->key), text(test.key->key));
    }
  }
}

TEST(TargetClassification, ANetworkPathIsNeverAskedOfTheDisk) {
  // A folder whose name starts with two backslashes: asked of the disk, it would be a Directory.
  const World world;
  const fs::path previous = fs::current_path();
  fs::current_path(world.root);
  fs::create_directories("\\\\server.d");
  const auto key = winlaunch::classifyTarget(QStringLiteral("\\\\server.d"));
  fs::current_path(previous);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->kind, Kind::Extension);
  EXPECT_EQ(text(key->key), ".d");
}

TEST(TerminalParameters, HoldTitleAndEscapedCommandLine) {
  struct Case {
    const char *name;
    QStringList commandLine;
    RunInTerminalOptions options;
    const char *parameters;
  };
  const Case cases[] = {
      {"no hold, no title", {"ping", "localhost"}, {}, "/c ping localhost"},
      {"hold and title", {"tool", "my file.txt"}, {.hold = true, .title = "Build"},
       "/k title Build & tool ^\"my file.txt^\""},
      {"title with specials", {"x"}, {.title = "a&b (1)"}, "/c title a^&b ^(1^) & x"},
      {"ampersand in an argument", {"echo", "a&b"}, {}, "/c echo a^&b"},
      {"percent and bang", {"echo", "%PATH%", "!x!"}, {}, "/c echo ^%PATH^% ^!x^!"},
      {"pipe and redirection", {"echo", "a|b>c<d"}, {}, "/c echo a^|b^>c^<d"},
      {"quote inside an argument", {"say", "\"hi\" there"}, {}, "/c say ^\"\\^\"hi\\^\" there^\""},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    const QString parameters = winlaunch::terminalParameters(test.commandLine, test.options);
    EXPECT_EQ(text(parameters), test.parameters);
    if (!test.options.title)
      EXPECT_FALSE(parameters.contains(u"title "));
  }
}

TEST(ShellProcess, EncodesTheScriptAsBase64OfUtf16LittleEndian) {
  EXPECT_EQ(text(winlaunch::encodeShellScript(u"dir"_s)), "ZABpAHIA");
  EXPECT_EQ(text(winlaunch::encodeShellScript(u"é€"_s)), "6QCsIA==") << "units beyond ASCII, low byte first";
  EXPECT_EQ(text(winlaunch::encodeShellScript({})), "");
}

} // namespace
