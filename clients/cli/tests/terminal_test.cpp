// Colours reach a terminal only: standard error turns red before a command-line error, a help
// page is styled, and standard output is reset at exit when it is a terminal.
#include "tests/support/fake_ipc_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct TerminalRun {
  int status = -1;
  std::string terminal; // what reached the terminal
};

// Runs orvanta with the given descriptors (0, 1, 2) on a pseudo-terminal, the others on /dev/null.
TerminalRun runOnTerminal(const std::vector<std::string> &arguments, std::vector<int> onTerminal) {
  TerminalRun run;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
    return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) {
    if (std::find(onTerminal.begin(), onTerminal.end(), fd) != onTerminal.end())
      posix_spawn_file_actions_adddup2(&actions, slave, fd);
    else
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  const std::string program = testsupport::programPath("orvanta").toStdString();
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const auto &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  if (spawned != 0) {
    close(master);
    return run;
  }
  char buffer[4096];
  for (;;) {
    // The end of the output is the child closing the terminal; the time-out only guards against a
    // hang, and a loaded machine running the sanitized build can be silent for seconds.
    pollfd poller{master, POLLIN, 0};
    if (poll(&poller, 1, 30000) <= 0)
      break;
    const ssize_t got = read(master, buffer, sizeof(buffer));
    if (got <= 0)
      break;
    run.terminal.append(buffer, std::size_t(got));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(TerminalTest, ErrorsAreRedOnATerminal) {
  testsupport::TempProfile profile;
  const auto error = runOnTerminal({"frobnicate"}, {2});
  EXPECT_EQ(error.status, 106);
  EXPECT_TRUE(error.terminal.starts_with("\x1b[31m\"frobnicate\" is not a command")) << error.terminal;

  // Standard output on the terminal as well: the styling is reset when the process ends.
  const auto both = runOnTerminal({"frobnicate"}, {1, 2});
  EXPECT_TRUE(both.terminal.starts_with("\x1b[31m")) << both.terminal;
  EXPECT_TRUE(both.terminal.ends_with("\x1b[0m")) << both.terminal;

  // A help request is no error: no red.
  const auto help = runOnTerminal({"ai", "-h"}, {1, 2});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.terminal.find("\x1b[31m"), std::string::npos);
}

// A help page is styled on a terminal (in a pipe it is plain text, help_test.cpp).
TEST(TerminalTest, HelpIsStyledOnATerminal) {
  testsupport::TempProfile profile;
  const auto help = runOnTerminal({"theme", "--help"}, {1});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.terminal.starts_with("\x1b[1mTheme-related commands\x1b[0m\r\n\r\n\x1b[1mUsage: \x1b[0m"))
      << help.terminal;
  EXPECT_NE(help.terminal.find("  \x1b[92m-h, --help\x1b[0m"), std::string::npos) << help.terminal;
  EXPECT_NE(help.terminal.find("  \x1b[33mset\x1b[0m"), std::string::npos) << help.terminal;
}

// On a terminal the answer streams by default and ends on a line of its own.
TEST(TerminalTest, AiAskStreamsToATerminalAndEndsTheLine) {
  testsupport::TempProfile profile;
  using testsupport::FakeIpcServer;
  struct Row {
    std::vector<std::string> chunks;
    std::string terminal; // the terminal turns each line feed into CR LF
  };
  const Row rows[] = {{{"a", "b"}, "ab\r\n"}, {{"a\\n"}, "a\r\n"}, {{""}, "\r\n"}};
  for (const Row &row : rows) {
    FakeIpcServer server([&](const FakeIpcServer::Message &message) {
      FakeIpcServer::Answer answer;
      answer.messages.push_back(FakeIpcServer::result(*message.id, R"({"completionId":"c","model":"m"})"));
      for (std::size_t i = 0; i < row.chunks.size(); ++i)
        answer.messages.push_back(FakeIpcServer::notification(
            "Ipc/aiData", R"({"completionId":"c","data":")" + row.chunks[i] + R"(","done":)" +
                              (i + 1 == row.chunks.size() ? "true" : "false") + "}"));
      return answer;
    });
    const auto run = runOnTerminal({"ai", "ask", "q"}, {1});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.terminal, row.terminal + "\x1b[0m");
  }
}

} // namespace
