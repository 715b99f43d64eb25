/*
 * Checks how the command that runs a script is chosen from its "#!" words or, without usable ones,
 * from its file extension. The two plain mappings are tested on their own, then
 * resolveScriptInterpreter, which turns a wanted name into a program path through a finder passed
 * in by the caller. FakeFinder stands in for the search on the machine and records each name asked
 * for, so tests can check the lookups as well as the result. A "#!" program that exists as a file
 * skips the lookup, so tests of the lookup name paths that do not exist, and the others create
 * theirs in a temporary folder.
 */
#include "server/scripts/script_interpreter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

using Words = std::vector<std::string>;

// A program finder over a fixed set of installed programs that remembers what it was asked.
class FakeFinder {
public:
  // Maps a program's name to the path the lookup should give, such as "python" to
  // "/opt/bin/python".
  explicit FakeFinder(std::map<std::string, std::string> installed) : m_installed(std::move(installed)) {}

  // The returned function holds a pointer to this object and writes to its list, so the FakeFinder
  // must outlive it and must not be moved meanwhile.
  ProgramFinder finder() {
    return [this](const std::string &name) -> std::optional<std::filesystem::path> {
      // Noted before the search, so names that are not installed show up in asked() too.
      m_asked.push_back(name);
      const auto it = m_installed.find(name);
      if (it == m_installed.end())
        return std::nullopt;
      return std::filesystem::path(it->second);
    };
  }
  const Words &asked() const { return m_asked; }

private:
  std::map<std::string, std::string> m_installed;
  // Names in the order they were asked, repeats included. The list is never cleared, so a finder
  // used for several calls adds them all up.
  Words m_asked;
};

// An env path that exists nowhere: an existing "#!" program would be taken as written.
const std::string kEnv = "/no-such-folder/usr/bin/env";

// Sets the "#!" words and leaves the other fields at their defaults, since the header text is not
// parsed in these tests.
ScriptMetadata withShebang(Words words) {
  ScriptMetadata metadata;
  metadata.shebang = std::move(words);
  return metadata;
}

TEST(InterpreterForExtensionTest, MatchesWholeExtensionExactly) {
  // The flags end with "-File" because PowerShell takes the word after it as the script to run, so
  // the script's path has to follow directly.
  EXPECT_EQ(interpreterForExtension(".ps1"), (Words{"pwsh", "-NoProfile", "-ExecutionPolicy", "Bypass", "-File"}));
  EXPECT_EQ(interpreterForExtension(".mjs"), Words{"node"});
  EXPECT_EQ(interpreterForExtension(".bash"), Words{"bash"});
  EXPECT_EQ(interpreterForExtension(".php"), Words{"php"});
  // The match is case-sensitive and needs the leading dot, so neither ".PY" nor "py" finds Python.
  EXPECT_TRUE(interpreterForExtension(".PY").empty());
  EXPECT_TRUE(interpreterForExtension("py").empty());
  EXPECT_TRUE(interpreterForExtension(".txt").empty());
  EXPECT_TRUE(interpreterForExtension("").empty());
}

struct ShebangCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char *name;
  Words words;
  // The expected program name and its arguments. Empty means that the words name no program.
  Words command;
};

class InterpreterFromShebangTest : public testing::TestWithParam<ShebangCase> {};

TEST_P(InterpreterFromShebangTest, GivesProgramNameAndArguments) {
  // This mapping shortens the program to its last path part, even for "/bin/bash". Keeping an
  // existing path as written is done by resolveScriptInterpreter.
  EXPECT_EQ(interpreterFromShebang(GetParam().words), GetParam().command);
}

// Both "/" and "\" separate path parts. After env, a "-S" is dropped and the next word is the
// program: env, "-S", "deno", "run", "-A" gives "deno", "run", "-A". With nothing left after env
// the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterpreterFromShebangTest,
    testing::Values(ShebangCase{"NoWords", {}, {}},
                    ShebangCase{"PlainProgram", {"/bin/bash", "-e"}, {"bash", "-e"}},
                    ShebangCase{"WindowsPath", {"C:\\Python\\python.exe", "-u"}, {"python.exe", "-u"}},
                    ShebangCase{"Env", {kEnv, "python3"}, {"python3"}},
                    ShebangCase{"EnvSplitArguments", {kEnv, "-S", "deno", "run", "-A"}, {"deno", "run", "-A"}},
                    ShebangCase{"EnvProgramPathShortened", {"env", "/usr/local/bin/node"}, {"node"}},
                    ShebangCase{"EnvAlone", {kEnv}, {}},
                    ShebangCase{"EnvSplitAlone", {kEnv, "-S"}, {}},
                    // only a word that is exactly "env" is the helper
                    ShebangCase{"EnvExeIsAProgram", {"C:\\bin\\env.exe", "python"}, {"env.exe", "python"}}),
    [](const auto &info) { return std::string(info.param.name); });

class ResolveInterpreterTest : public testing::Test {
protected:
  std::filesystem::path dir() const { return m_dir.path().toStdString(); }
  QTemporaryDir m_dir;
};

TEST_F(ResolveInterpreterTest, EnvPython3FallsBackToPython) {
  // Only "python" is installed, so the lookup of "python3" misses and the alternative is tried.
  FakeFinder finder({{"python", "/opt/bin/python"}});
  const auto command =
      resolveScriptInterpreter(withShebang({kEnv, "python3", "-u"}), "/s/run.py", finder.finder());
  ASSERT_TRUE(command.has_value()) << command.error().toStdString();
  // Only the program changes with the alternative; the "-u" from the "#!" line is kept.
  EXPECT_EQ(*command, (Words{"/opt/bin/python", "-u"}));
  EXPECT_EQ(finder.asked(), (Words{"python3", "python"}));
}

TEST_F(ResolveInterpreterTest, EnvSplitArgumentsKeepsTheRest) {
  FakeFinder finder({{"deno", "/opt/deno/deno"}});
  const auto command =
      resolveScriptInterpreter(withShebang({kEnv, "-S", "deno", "run"}), "/s/x.ts", finder.finder());
  ASSERT_TRUE(command.has_value()) << command.error().toStdString();
  EXPECT_EQ(*command, (Words{"/opt/deno/deno", "run"}));
}

TEST_F(ResolveInterpreterTest, ExistingShebangFileIsTakenAsWritten) {
  // An empty file without execute permission is enough: the check is that the file exists, not
  // that it could run.
  const std::filesystem::path interpreter = dir() / "my-python";
  std::ofstream(interpreter) << "";
  const std::filesystem::path link = dir() / "python-link";
  std::filesystem::create_symlink(interpreter, link);

  for (const auto &program : {interpreter, link}) {
    // With nothing installed, any lookup would end in an error, so success shows that the path was
    // used directly. The link is likewise kept as written, not replaced by its target.
    FakeFinder finder({});
    const Words words{program.string(), "-u", "-X", "utf8"};
    const auto command = resolveScriptInterpreter(withShebang(words), "/s/run.py", finder.finder());
    ASSERT_TRUE(command.has_value()) << command.error().toStdString();
    EXPECT_EQ(*command, words);
    EXPECT_TRUE(finder.asked().empty());
  }
}

TEST_F(ResolveInterpreterTest, ShebangNamingAFolderIsLookedUpByName) {
  // The path exists but is a folder, so it can't be taken as written. Its last part, "bash", is
  // looked up instead.
  std::filesystem::create_directory(dir() / "bash");
  FakeFinder finder({{"bash", "/usr/bin/bash"}});
  const auto command = resolveScriptInterpreter(withShebang({(dir() / "bash").string()}), "/s/a.sh", finder.finder());
  ASSERT_TRUE(command.has_value()) << command.error().toStdString();
  EXPECT_EQ(*command, Words{"/usr/bin/bash"});
}

TEST_F(ResolveInterpreterTest, ShSwitchesToBashWhenMissing) {
  FakeFinder finder({{"bash", "/usr/bin/bash"}});
  // The folder /nowhere must not exist, or the "#!" path would be used as it is. "sh" is not
  // installed in the finder, so bash takes its place with the same arguments.
  const auto command = resolveScriptInterpreter(withShebang({"/nowhere/sh", "-e"}), "/s/a.sh", finder.finder());
  ASSERT_TRUE(command.has_value()) << command.error().toStdString();
  EXPECT_EQ(*command, (Words{"/usr/bin/bash", "-e"}));
}

TEST_F(ResolveInterpreterTest, PowerShellScriptsByExtension) {
  const Words flags{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File"};
  // The first pass finds pwsh directly. The second has only powershell, which is reached as the
  // alternative, and the flags are the same for both.
  for (const auto &[program, path] : {std::pair{"pwsh", "C:/pwsh/pwsh.exe"}, std::pair{"powershell", "C:/ps.exe"}}) {
    FakeFinder finder({{program, path}});
    const auto command = resolveScriptInterpreter(ScriptMetadata{}, "C:/scripts/tidy.ps1", finder.finder());
    ASSERT_TRUE(command.has_value()) << command.error().toStdString();
    Words expected{path};
    expected.insert(expected.end(), flags.begin(), flags.end());
    EXPECT_EQ(*command, expected) << program;
  }
}

TEST_F(ResolveInterpreterTest, NoShebangWordsFallsBackToExtension) {
  FakeFinder finder({{"node", "/n/node"}});
  // Three ways of naming no program: default metadata, an empty word list, and env with nothing
  // after it. Each falls back to ".mjs", which wants node.
  for (const auto &metadata : {ScriptMetadata{}, withShebang({}), withShebang({kEnv})}) {
    const auto command = resolveScriptInterpreter(metadata, "/s/x.mjs", finder.finder());
    ASSERT_TRUE(command.has_value()) << command.error().toStdString();
    EXPECT_EQ(*command, Words{"/n/node"});
  }
}

struct ExtensionCase {
  const char *name;
  const char *path;
  // Empty means that no interpreter is known for the path. That is a successful result with no
  // words, unlike a known interpreter that is not installed, which is an error.
  Words command;
};

class ResolveByExtensionTest : public testing::TestWithParam<ExtensionCase> {};

TEST_P(ResolveByExtensionTest, ChoosesFromTheLastDot) {
  FakeFinder finder({{"python", "/p/python"}, {"bash", "/b/bash"}, {"node", "/n/node"}});
  const auto command = resolveScriptInterpreter(ScriptMetadata{}, GetParam().path, finder.finder());
  ASSERT_TRUE(command.has_value()) << command.error().toStdString();
  EXPECT_EQ(*command, GetParam().command);
  // An unknown extension gives no name to look for, so the finder must not be called at all.
  if (GetParam().command.empty()) {
    EXPECT_TRUE(finder.asked().empty());
  }
}

// A leading dot alone starts a hidden file's name, not an extension: ".sh" has none, while "..sh"
// has ".sh". In "x.sh.py" the last dot gives ".py", and a dot in a folder name doesn't count.
INSTANTIATE_TEST_SUITE_P(Cases, ResolveByExtensionTest,
                         testing::Values(ExtensionCase{"Text", "/s/notes.txt", {}},
                                         ExtensionCase{"CapitalPy", "/s/RUN.PY", {}},
                                         ExtensionCase{"NoDot", "/s/run", {}},
                                         ExtensionCase{"OnlyLeadingDot", "/s/.sh", {}},
                                         ExtensionCase{"DotInFolderOnly", "/s.py/run", {}},
                                         ExtensionCase{"LastDotCounts", "/s/x.sh.py", {"/p/python"}},
                                         ExtensionCase{"TwoLeadingDots", "/s/..sh", {"/b/bash"}},
                                         ExtensionCase{"NonAsciiName", "/s/caf\xc3\xa9.cjs", {"/n/node"}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ResolveInterpreterTest, MissingProgramNamesScriptAndWantedWord) {
  FakeFinder finder({{"bash", "/b/bash"}});
  // The "é" checks that the path reaches the error message undamaged.
  const std::filesystem::path script(u8"/scripts/caf\u00e9.py");
  const auto byExtension = resolveScriptInterpreter(ScriptMetadata{}, script, finder.finder());
  ASSERT_FALSE(byExtension.has_value());
  EXPECT_EQ(byExtension.error(), QStringLiteral(u"No interpreter found for /scripts/caf\u00e9.py (wanted python)"));

  // The wanted word is the one before the alternative was tried.
  const auto byShebang = resolveScriptInterpreter(withShebang({kEnv, "python3"}), script, finder.finder());
  // Both python3 and python are missing from the finder, but the message names python3, the word
  // in the "#!" line.
  ASSERT_FALSE(byShebang.has_value());
  EXPECT_EQ(byShebang.error(), QStringLiteral(u"No interpreter found for /scripts/caf\u00e9.py (wanted python3)"));

  // A program without an alternative is asked for once.
  FakeFinder empty({});
  const auto ruby = resolveScriptInterpreter(ScriptMetadata{}, "/s/a.rb", empty.finder());
  ASSERT_FALSE(ruby.has_value());
  EXPECT_EQ(ruby.error(), QStringLiteral("No interpreter found for /s/a.rb (wanted ruby)"));
  EXPECT_EQ(empty.asked(), Words{"ruby"});
}

} // namespace
