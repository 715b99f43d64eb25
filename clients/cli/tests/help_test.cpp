// The help pages, byte for byte, and the exit statuses of the command line itself.
#include "clients/cli/tests/cli_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using clitest::programName;
using clitest::runOrvanta;

// The pages as a pipe gets them: plain text, the styling is for a terminal (terminal_test.cpp).
const std::string B = "";
const std::string R = "";

// One line of the options list. The names are padded to 28 characters behind an indent of two:
// `-h, --help` has 10 and gets 18 blanks. Names of 28 or more get two blanks instead. The size is
// cast to int so that longer names give a negative number rather than a huge unsigned one.
std::string option(const std::string &names, const std::string &text) {
  const int fill = 28 - int(names.size());
  return "  " + names + R + std::string(fill > 0 ? fill : 2, ' ') + text + "\n";
}

// The command list is padded differently from the options: its text column depends on the longest
// name in the list, plus 8 blanks. With `ask` and `models` the longest is 6, so `ask` gets 6 - 3 +
// 8 = 11 blanks and `models` gets 8.
std::string commands(const std::vector<std::pair<std::string, std::string>> &list) {
  std::size_t longest = 0;
  for (const auto &[name, text] : list)
    longest = std::max(longest, name.size());
  std::string out = B + "Commands:\n" + R;
  for (const auto &[name, text] : list)
    out += "  " + name + R + std::string(longest - name.size() + 8, ' ') + text + "\n";
  return out;
}

// Initialised when the program starts, in the order of definition within the file, so it has to
// stay below the strings that option() uses.
const std::string kHelpOption = option("-h, --help", "Print this help message and exit");

// The expected page lists the commands in the order in which they must appear, not sorted.
// `dictation`, with 9 characters, sets the column, so `ping` is followed by 13 blanks. A longer
// command name would move the text of the whole list.
std::string rootHelp() {
  return B + "A keyboard-driven launcher for your desktop" + R + "\n\n" + B + "Usage: " + R + programName() +
         " <command> [...flags] [...args]\n\n" + B + "Options:\n" + R + kHelpOption + "\n" +
         commands({{"version", "Show version and build information"},
                   {"ping", "Ping the orvanta server"},
                   {"toggle", "Toggle the orvanta window"},
                   {"open", "Open the orvanta window"},
                   {"close", "Close the orvanta window"},
                   {"dictation", "Control dictation"},
                   {"ai", "Use the AI models configured in Orvanta"},
                   {"mcp", "Run an MCP server over stdio, exposing the tools of the running Orvanta instance"},
                   {"cmd", "Command utilities"},
                   {"deeplink", "Open a deeplink"},
                   {"dmenu", "Render a list view from stdin"},
                   {"theme", "Theme-related commands"},
                   {"fs", "File search related commands"},
                   {"app", "System application commands"},
                   {"config", "Config commands"},
                   {"script", "Script command utilities"},
                   {"state", "Query orvanta state"},
                   {"logs", "Show the orvanta server logs"}}) +
         "\nLearn more about Orvanta:        https://docs.orvanta.app" + R +
         "\nJoin our Discord community:      https://discord.gg/orvanta" + R + "\n";
}

// The caller passes the name for the usage line because it depends on how the page was reached:
// `ai` alone shows just the group, `ai -h` the program name too.
std::string aiHelp(const std::string &usageName) {
  return B + "Use the AI models configured in Orvanta" + R + "\n\n" + B + "Usage: " + R + usageName +
         " [...flags] [...args]\n\n" + B + "Options:\n" + R + kHelpOption + "\n" +
         commands({{"ask", "Ask a model a one-off question, stdin is passed as context"},
                   {"models", "List the models usable for ask"}});
}

class HelpTest : public ::testing::Test {
protected:
  testsupport::TempProfile profile;
};

// No arguments at all count as a request for help: status 0, the page on stdout and nothing on
// stderr.
TEST_F(HelpTest, RootHelpWithoutArgumentsAndWithTheHelpFlagIsTheSame) {
  // Written to a pipe, the styling sequences stay.
  for (const QStringList &arguments : {QStringList{}, QStringList{"-h"}, QStringList{"--help"}}) {
    const auto run = runOrvanta(profile, arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, rootHelp()) << arguments.join(' ').toStdString();
    EXPECT_EQ(run.err, "");
  }
}

// A group without a subcommand is no error either. Its page ends with one more newline than the
// page asked for with -h.
TEST_F(HelpTest, GroupAloneNamesOnlyTheGroupAndAddsAnEmptyLine) {
  const auto alone = runOrvanta(profile, {"ai"});
  EXPECT_EQ(alone.exitCode, 0);
  EXPECT_EQ(alone.out, aiHelp("ai") + "\n");

  const auto flag = runOrvanta(profile, {"ai", "-h"});
  EXPECT_EQ(flag.exitCode, 0);
  EXPECT_EQ(flag.out, aiHelp(programName() + " ai"));
}

// The whole page of one leaf command, with its options in order: help first, then the positional,
// then the rest. The four blanks before a name such as --stream stand in for a short name and its
// comma, so that the long names line up.
TEST_F(HelpTest, LeafHelpListsPositionalsAndAlignsLongOnlyOptions) {
  const auto ask = runOrvanta(profile, {"ai", "ask", "--help"});
  EXPECT_EQ(ask.exitCode, 0);
  EXPECT_EQ(ask.out, B + "Ask a model a one-off question, stdin is passed as context" + R + "\n\n" + B + "Usage: " +
                         R + programName() + " ai ask [...flags] [...args]\n\n" + B + "Options:\n" + R +
                         kHelpOption + option("prompt", "What to ask") +
                         option("-m, --model", "Model id, see `orvanta ai models` (default: the configured one)") +
                         option("-s, --system", "System prompt") +
                         option("-a, --attach", "Attach an image or text file, repeatable") +
                         option("    --stream", "Print the answer as it arrives (default when stdout is a terminal)") +
                         option("    --no-stream", "Print the answer once complete (default otherwise)") + "\n" +
                         "The exit status is 0 only for a whole answer. An answer cut off (finish reason \"length\" or\n"
                         "\"content_filter\") or broken off exits with 1: the text that came is still printed on stdout,\n"
                         "and why it is not whole on stderr.\n\n");

  // "--json,-j" is shown short name first, lined up with "--json" of `ai models`.
  const auto models = runOrvanta(profile, {"ai", "models", "-h"});
  // Searching for a full option() line pins its padding and, through the newline at its end, that
  // nothing follows the text. The page is printed on failure, since a failed search alone says
  // little.
  EXPECT_NE(models.out.find(option("    --json", "Print as JSON")), std::string::npos) << models.out;
  const auto ls = runOrvanta(profile, {"cmd", "ls", "-h"});
  EXPECT_NE(ls.out.find(option("-j, --json", "Output command list as json")), std::string::npos) << ls.out;
}

// Looks up single lines instead of whole pages, so other options can change without touching this
// test.
TEST_F(HelpTest, OptionTextsThatNeedBuilding) {
  const auto dmenu = runOrvanta(profile, {"dmenu", "-h"});
  EXPECT_NE(dmenu.out.find(option("-f, --format", "Control the format of the output (data,index)")), std::string::npos)
      << dmenu.out;
  // 28 characters or more of names: two blanks.
  EXPECT_NE(dmenu.out.find(option("-n, --navigation-title", "Set the navigation title")), std::string::npos);
  // Asked through the alias `q`, which must lead to the page of `query`.
  const auto fs = runOrvanta(profile, {"fs", "q", "-h"});
  EXPECT_NE(fs.out.find(option("-c, --category", "filter by file category: image, video, audio, document, archive, "
                                                 "application, directory, other")),
            std::string::npos)
      << fs.out;
  const auto link = runOrvanta(profile, {"link", "-h"});
  EXPECT_NE(link.out.find(option("link", "The deeplink to open. See https://docs.orvanta.app/deeplinks")),
            std::string::npos)
      << link.out;
  // An option without a description still gets its padding: `-q, --query` has 11 characters, so 17
  // blanks stand before the line end.
  const auto launch = runOrvanta(profile, {"command", "launch", "-h"});
  EXPECT_NE(launch.out.find(option("-q, --query", "")), std::string::npos) << launch.out;
}

// The dmenu page ends with its line count and dmenu's own flags, which it takes for scripts
// written for dmenu.
TEST_F(HelpTest, DMenuHelpNamesTheFlagsOfDMenu) {
  const auto dmenu = runOrvanta(profile, {"dmenu", "--help"});
  EXPECT_EQ(dmenu.exitCode, 0);
  // Only the end of the page is compared, but there without gaps: an option added after
  // --case-insensitive, or text after the last line, fails the test. The compatibility lines are
  // written out by hand in the same 28-character column.
  EXPECT_TRUE(dmenu.out.ends_with(
      option("    --password", "Redact the search bar input") +
      option("-l, --lines", "Number of list rows to show, fewer where the screen has no room") +
      option("    --case-insensitive",
             "A line equal to the typed text but for case counts as typed, first among lines of its score") +
      "\n" +
      "Accepted for dmenu compatibility:\n"
      "  -p PROMPT                   Same as --placeholder\n"
      "  -l LINES                    Same as --lines\n"
      "  -i                          Same as --case-insensitive\n"
      "  -b, -f                      Ignored (-f data and -f index are --format)\n"
      "  -m MONITOR, -w WINDOWID     Ignored\n"
      "  -fn FONT                    Ignored: the theme sets the font\n"
      "  -nb, -nf, -sb, -sf COLOR    Ignored: the theme sets the colours\n\n"))
      << dmenu.out;
}

// Checks the option() helper itself, without running the program. The names are 29 characters
// long, so the fill is -1 and the two blanks are used.
TEST_F(HelpTest, WideNamesGetTwoBlanks) {
  EXPECT_EQ(option("    --abcdefghijklmnopqrstuvw", "x"), "      --abcdefghijklmnopqrstuvw" + R + "  x\n");
}

// Errors of the command line keep CLI11's codes; standard error is not coloured in a pipe.
TEST_F(HelpTest, CommandLineErrors) {
  // A command line that must be refused before anything is done, with the status it ends in.
  struct Case {
    QStringList arguments;
    int status;
    // The default lets a row leave it out. Left empty, only the status and the closing hint are
    // checked, not the wording.
    std::string error = {}; // the error line, where the case is about its wording
  };
  // The codes are CLI11's: 104 for a value that does not convert, 105 for one that fails
  // validation, 106 for something required that is missing, 109 for arguments left over and 114
  // for a wrong number of values. An unknown first word counts as a missing subcommand, hence 106,
  // while one after a known command is left over, hence 109.
  const Case cases[] = {
      {{"frobnicate"}, 106, "\"frobnicate\" is not a command"},                      // neither a link nor a command
      {{"orvanta://toggle", "extra"}, 106, "\"orvanta://toggle\" is not a command"}, // a link with more is parsed
      {{"--frobnicate"}, 106, "A subcommand is required"},                           // no word to name
      {{"ai", "frobnicate"}, 109, "The following argument was not expected: frobnicate"},
      {{"ai", "ask"}, 106},                                                 // required prompt
      {{"deeplink"}, 106},                                                  // required link
      {{"ping", "extra"}, 109},                                             // unexpected argument
      {{"dmenu", "-f", "list"}, 105, "--format: list not in {data,index}"}, // not one of the formats
      {{"dmenu", "-f", "1"}, 105, "--format: 1 not in {data,index}"},       // nor the number behind one
      {{"fs", "query", "abc", "-c", "music"}, 105,
       "--category: music not in {image,video,audio,document,archive,application,directory,other}"},
      {{"theme", "set"}, 106},
      {{"script", "template"}, 106},
      {{"dmenu", "-W", "wide"}, 104}, // not an integer
      {{"dmenu", "-l", "ten"}, 104, "Could not convert: --lines = ten"},
      {{"dmenu", "-p"}, 114, "--placeholder: 1 required TEXT missing"}, // dmenu's prompt, without one
  };
  for (const Case &c : cases) {
    const auto run = runOrvanta(profile, c.arguments);
    const std::string line = c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.exitCode, c.status) << line;
    // The error goes to stderr alone, so a script reading stdout gets nothing it could take for a
    // result.
    EXPECT_EQ(run.out, "") << line;
    EXPECT_TRUE(run.err.ends_with("\nRun with --help for more information.\n")) << line << ": " << run.err;
    if (!c.error.empty()) {
      EXPECT_EQ(run.err, c.error + "\nRun with --help for more information.\n") << line;
    }
    // Escape sequences begin with the byte 0x1B, so its absence rules them out, whatever the
    // colour.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << line;
  }
}

// Pairs of an alias and the full name. Those with -h compare help pages; `th tmpl` and `ver` run
// the command itself and compare the complete output.
TEST_F(HelpTest, AliasesReachTheSameCommands) {
  const std::pair<QStringList, QStringList> pairs[] = {
      {{"command", "-h"}, {"cmd", "-h"}},         {{"cmd", "list", "-h"}, {"cmd", "ls", "-h"}},
      {{"th", "tmpl"}, {"theme", "template"}},    {{"fs", "q", "-h"}, {"fs", "query", "-h"}},
      {{"link", "-h"}, {"deeplink", "-h"}},       {{"ver"}, {"version"}},
  };
  for (const auto &[alias, full] : pairs) {
    const auto a = runOrvanta(profile, alias);
    const auto b = runOrvanta(profile, full);
    EXPECT_EQ(a.exitCode, 0) << alias.join(' ').toStdString();
    // The usage line names the word as typed; the rest is the same.
    auto body = [](const std::string &text) { return text.substr(text.find("\n\n", text.find("Usage"))); };
    // `body` drops the text up to the blank line after the usage line. It looks for `Usage` first,
    // because the description above ends with a blank line too. Text without a usage line would
    // make substr() throw, so it is applied only to pages asked for with -h.
    if (alias.contains("-h"))
      EXPECT_EQ(body(a.out), body(b.out)) << alias.join(' ').toStdString();
    else
      EXPECT_EQ(a.out, b.out) << alias.join(' ').toStdString();
  }
}

} // namespace
