// New extension projects: the files laid out, package.json as valid JSON (read by python3, not
// by us) with the command list, slugs and escaped texts, and every failure that a test can bring
// about.
#include "server/extensions/extension_boilerplate_generator.h"

#include "tests/support/program_runner.h"
#include "tests/support/test_files.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using Generator = ExtensionBoilerplateGenerator;

namespace {

const QString kList = QStringLiteral(":boilerplate/tmpl-list");
const QString kNoView = QStringLiteral(":boilerplate/tmpl-no-view");

// Gives each test its own temporary folder to generate into, with helpers that read a project back
// by other means than the generator's: a directory walk, the Qt resources and python3.
class BoilerplateTest : public testing::Test {
protected:
  fs::path target() const { return fs::path(m_dir.path().toStdString()); }

  static std::vector<std::string> filesBelow(const fs::path &folder) {
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file())
        files.push_back(fs::relative(entry.path(), folder).generic_string());
    // Directory iteration has no fixed order, so the list is sorted to be comparable with a
    // literal one. The paths use forward slashes on every platform for the same reason.
    std::ranges::sort(files);
    return files;
  }

  static QByteArray resource(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }

  // package.json as python3's json module reads it, written back compactly; fails the test when
  // python3 cannot parse it.
  static QJsonObject parsedByPython(const fs::path &manifest) {
    // The path goes in as sys.argv[1] and not as part of the script, so it needs no Python
    // quoting. json.dumps writes ASCII by default, which keeps the output independent of the
    // locale's encoding.
    const auto run = testsupport::runCommand(
        QStandardPaths::findExecutable(QStringLiteral("python3")),
        {QStringLiteral("-c"), QStringLiteral("import json, sys; print(json.dumps(json.load(open(sys.argv[1]))))"),
         QString::fromStdString(manifest.string())},
        QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // If python3 failed, the output parses to nothing and this is an empty object, so the callers'
    // comparisons fail as well instead of crashing.
    return QJsonDocument::fromJson(run.standardOutput).object();
  }

  QTemporaryDir m_dir;
};

TEST_F(BoilerplateTest, LaysOutTheProjectWithOneSourcePerCommand) {
  Generator::Request request{"Jane", "Fruit Basket", "Shows fruit", {}};
  // One command per template, named after it: "Simple List" becomes the file simple-list.tsx. A
  // template added to templates() changes the file list and the command count expected below.
  for (const auto &tmpl : Generator::templates())
    request.commands.push_back({tmpl.name, "Made from " + tmpl.name, tmpl.resource});
  const auto project = Generator(QStringLiteral("v1.4.0")).generate(target(), request);
  ASSERT_TRUE(project) << project.error().toStdString();
  EXPECT_EQ(*project, target() / "fruit-basket");

  // Comparing the whole sorted list also catches files that should not be there. The command
  // without a view is a .ts file, the others are .tsx.
  EXPECT_EQ(filesBelow(*project),
            (std::vector<std::string>{".gitignore", "README.md", "assets/extension_icon.png", "package.json",
                                      "src/controlled-list.tsx", "src/list-with-detail.tsx", "src/no-view.ts",
                                      "src/simple-detail.tsx", "src/simple-list.tsx", "tsconfig.json"}));
  const std::pair<const char *, QString> sources[] = {
      {"src/simple-list.tsx", kList},
      {"src/list-with-detail.tsx", ":boilerplate/tmpl-list-detail"},
      {"src/controlled-list.tsx", ":boilerplate/tmpl-controlled-list"},
      {"src/simple-detail.tsx", ":boilerplate/tmpl-simple-detail"},
      {"src/no-view.ts", kNoView},
      {"tsconfig.json", ":boilerplate/tsconfig.json"},
      {"README.md", ":boilerplate/README.md"},
  };
  for (const auto &[file, from] : sources) {
    const QByteArray content = resource(from);
    // Without this check a missing resource and an empty generated file would compare equal in the
    // next line.
    EXPECT_FALSE(content.isEmpty()) << file;
    EXPECT_EQ(QByteArray::fromStdString(testsupport::readFile(*project / file)), content) << file;
    // Files in Qt resources are read-only, and a plain copy of one inherits that. The generator
    // has to leave its copies writable.
    const auto permissions = fs::status(*project / file).permissions();
    EXPECT_NE(permissions & fs::perms::owner_write, fs::perms::none) << file << " is the author's to edit";
  }
  EXPECT_EQ(testsupport::readFile(*project / ".gitignore"), "node_modules\norvanta-env.d.ts\n");
  EXPECT_TRUE(resource(kNoView).contains("Hello from no view!"));
  // An image that cannot be decoded is null and has size 0 by 0, so the size check also proves
  // that the file is a readable picture.
  const QImage icon(QString::fromStdString((*project / "assets/extension_icon.png").string()));
  EXPECT_EQ(icon.size(), QSize(512, 512));

  const QJsonObject manifest = parsedByPython(*project / "package.json");
  EXPECT_EQ(manifest["name"].toString(), "fruit-basket");
  EXPECT_EQ(manifest["title"].toString(), "Fruit Basket");
  EXPECT_EQ(manifest["author"].toString(), "Jane");
  EXPECT_EQ(manifest["icon"].toString(), "extension_icon.png");
  // The generator was built with "v1.4.0"; the leading v gives way to a caret, which lets npm take
  // later 1.x releases.
  EXPECT_EQ(manifest["dependencies"].toObject()["@orvanta/api"].toString(), "^1.4.0");
  const QJsonArray commands = manifest["commands"].toArray();
  // An assertion, not an expectation, because the lines below index into the array up to element
  // 4.
  ASSERT_EQ(commands.size(), 5);
  // The whole object is compared, so an extra key in a command entry would fail too. The order of
  // keys plays no part here.
  EXPECT_EQ(commands[0].toObject(), (QJsonObject{{"name", "simple-list"},
                                                 {"title", "Simple List"},
                                                 {"description", "Made from Simple List"},
                                                 {"mode", "view"}}));
  EXPECT_EQ(commands[4].toObject()["mode"].toString(), "no-view");
  EXPECT_EQ(commands[4].toObject()["name"].toString(), "no-view");
  // Keys stay in the template's order.
  const std::string text = testsupport::readFile(*project / "package.json");
  // QJsonObject sorts its keys, so the order has to be looked up in the raw text.
  EXPECT_LT(text.find("\"$schema\""), text.find("\"name\""));
  EXPECT_LT(text.find("\"commands\""), text.find("\"preferences\""));
}

TEST_F(BoilerplateTest, SlugsNameFoldersAndEscapedTextsKeepTheManifestValid) {
  // Each text carries something that would break the JSON if pasted in unescaped: quotes,
  // backslashes, line breaks, a tab and a control character. Two also contain placeholder names,
  // which a substitution running over text already filled in would replace again.
  const Generator::Request request{
      "Ann \"the\\coder\"",
      "My  Cool_Extension!",
      "Line one\nline\ttwo \x01 by %AUTHOR%",
      {{"Say \"Hi\"\nto %COMMAND_LIST%", "back\\slash", kList}, {"  Run__It!  ", "", kNoView}}};
  const auto project = Generator().generate(target(), request);
  ASSERT_TRUE(project) << project.error().toStdString();
  // The double space and the underscore each become one hyphen, capitals are lowered and the
  // exclamation mark is dropped: "My  Cool_Extension!" gives "my-cool-extension".
  EXPECT_EQ(project->filename(), "my-cool-extension");
  // The quotes, the line break, the percent signs and the underscore all take part: "Say "Hi"\nto
  // %COMMAND_LIST%" gives "say-hi-to-command-list", with no hyphen left at the end.
  EXPECT_TRUE(fs::exists(*project / "src/say-hi-to-command-list.tsx")) << testing::PrintToString(filesBelow(*project));
  EXPECT_TRUE(fs::exists(*project / "src/run-it.ts"));

  const QJsonObject manifest = parsedByPython(*project / "package.json");
  EXPECT_EQ(manifest["author"].toString(), "Ann \"the\\coder\"");
  // White space is simplified before escaping, so line breaks become single spaces; a
  // placeholder's name in a text stays as typed.
  EXPECT_EQ(manifest["description"].toString(), QString::fromUtf8("Line one line two \x01 by %AUTHOR%"));
  const QJsonArray commands = manifest["commands"].toArray();
  ASSERT_EQ(commands.size(), 2);
  EXPECT_EQ(commands[0].toObject()["title"].toString(), "Say \"Hi\" to %COMMAND_LIST%");
  EXPECT_EQ(commands[0].toObject()["description"].toString(), "back\\slash");
  // The title loses its outer spaces but keeps the double underscore and the capitals, which are
  // lowered and joined for the file name run-it.ts alone.
  EXPECT_EQ(commands[1].toObject()["title"].toString(), "Run__It!");
}

TEST_F(BoilerplateTest, JsonEscapeEscapesQuotesBackslashesAndControls) {
  // The input's single backslash becomes two, the quote gains one, and line feed, carriage return
  // and tab turn into their two-character forms.
  EXPECT_EQ(jsonEscape(QStringLiteral("a\\b\"c\nd\re\tf")), QStringLiteral("a\\\\b\\\"c\\nd\\re\\tf"));
  // Control characters without a short form become four-digit escapes, while é is valid in JSON as
  // it is and stays.
  EXPECT_EQ(jsonEscape(QString::fromUtf8("\x01\x1f ok \xc3\xa9")), QString::fromUtf8("\\u0001\\u001f ok \xc3\xa9"));
}

TEST_F(BoilerplateTest, NoCommandsGiveAnEmptyList) {
  const auto project = Generator().generate(target(), {"", "Empty", "", {}});
  ASSERT_TRUE(project) << project.error().toStdString();
  // The list's brackets stay with an empty line between them, since there is no entry to put
  // there. The text is checked as well as the parsed array, because it pins the layout.
  EXPECT_NE(testsupport::readFile(*project / "package.json").find("\"commands\": [\n\n  ],"), std::string::npos);
  EXPECT_TRUE(parsedByPython(*project / "package.json")["commands"].toArray().isEmpty());
  // The src folder is made even when no command puts a file in it; is_empty would throw if it were
  // missing.
  EXPECT_TRUE(fs::is_empty(*project / "src"));
}

TEST_F(BoilerplateTest, ApiVersionFollowsOnlyAVersionOfThreeParts) {
  const std::pair<const char *, const char *> cases[] = {
      {"v1.2.3", "^1.2.3"}, {"v0.10.0", "^0.10.0"}, {"1.2.3", "latest"},   {"v1.2", "latest"},
      {"v1.2.3.4", "latest"}, {"V1.2.3", "latest"}, {"v", "latest"},        {"", "latest"},
  };
  for (const auto &[version, expected] : cases)
    EXPECT_EQ(Generator::apiVersion(QString::fromLatin1(version)), QString::fromLatin1(expected)) << version;
  EXPECT_EQ(Generator::defaultVersionText().front(), u'v');
}

TEST_F(BoilerplateTest, FailuresAreReportedAsTexts) {
  const Generator::Request request{"", "Twice", "", {}};
  const fs::path file = target() / "a-file";
  testsupport::writeFile(file, "x");
  const fs::path missing = target() / "missing";

  const auto notFolder = [](const fs::path &path) {
    return QString::fromStdString(path.string()) +
           " is not a directory. The boilerplate generator will not create the containing directory for you";
  };
  // A path that does not exist and one that is a plain file give the same text.
  for (const fs::path &bad : {missing, file}) {
    const auto result = Generator().generate(bad, request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), notFolder(bad));
  }
  EXPECT_FALSE(fs::exists(missing)) << "nothing is created";

  // The first run has to succeed so that the second finds the folder "twice" in its way.
  ASSERT_TRUE(Generator().generate(target(), request));
  const auto again = Generator().generate(target(), request);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), QString::fromStdString((target() / "twice").string()) + " already exists. Won't override.");

  // An unknown template stops the generation; what was made stays.
  const auto unknown =
      Generator().generate(target(), {"", "Unknown", "", {{"Good", "", kList}, {"Bad", "", ":boilerplate/tmpl-nope"}}});
  // The commands' sources are written in order and before the manifest: good.tsx is there,
  // package.json is not. A caller that sees this error is left with a partial folder.
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Unknown template with id :boilerplate/tmpl-nope");
  EXPECT_TRUE(fs::exists(target() / "unknown/src/good.tsx"));
  EXPECT_FALSE(fs::exists(target() / "unknown/package.json"));

  // A name too long for the file system: the folders cannot be made.
  const auto tooLong = Generator().generate(target(), {"", QString(300, u'x'), "", {}});
  // 300 characters exceed the 255 that common file systems allow for one name, so the failure
  // comes from the system and not from a rule on titles.
  ASSERT_FALSE(tooLong);
  EXPECT_TRUE(tooLong.error().startsWith("Failed to create directory ")) << tooLong.error().toStdString();

  // Resources without the manifest template.
  const QString empty = QString::fromStdString((target() / "no-resources").string()) + "/";
  fs::create_directories(empty.toStdString());
  // An existing but empty folder takes the place of the built-in resources. With no commands in
  // the request, the manifest template is what the run fails on.
  const auto noManifest = Generator(QStringLiteral("v1.0.0"), empty).generate(target(), {"", "Lacking", "", {}});
  ASSERT_FALSE(noManifest);
  EXPECT_EQ(noManifest.error(), "Cannot open package.json boilerplate");
}

} // namespace
