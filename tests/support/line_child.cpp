// orvanta-test-line-child STEP...: a child program that plays an agent for the tests of the
// JSON-line process. It runs its steps in order:
//   out:TEXT      writes TEXT to standard output ("\n", "\r", "\t" and "\\" in it are escapes), flushed
//   err:N         writes N bytes of the letters a to z, repeated, to standard error
//   errtext:TEXT  writes TEXT to standard error (escapes as for out:)
//   closeout      closes standard output and runs on
//   bigline:N     writes N bytes "x" to standard output, no newline
//   lines:N:SIZE  writes N lines "<n> yyy..." of SIZE bytes each (the newline counted) to standard output
//   touch:PATH    makes an empty file PATH, to tell that the steps before it are done
//   env:NAME      writes "NAME=<value>" and a newline ("NAME unset" when it is not set)
//   cwd           writes the working folder and a newline
//   nofile        writes "nofile <soft descriptor limit>" and a newline
//   waitline      waits for one line on standard input
//   echo          writes every line of standard input back, until its end
//   ignore-eof    reads standard input to its end, then keeps running for an hour
//   sleep:MS      waits MS milliseconds
//   crash         ends by abort()
//   exit:N        ends with status N
// Without an exit or crash step it ends with status 0.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include <sys/resource.h>

namespace {

std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

void writeOut(const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view step(argv[i]);
    const auto value = [&](std::string_view prefix) { return step.substr(prefix.size()); };
    if (step.starts_with("out:")) {
      writeOut(unescape(value("out:")));
    } else if (step.starts_with("err:")) {
      const long count = std::strtol(std::string(value("err:")).c_str(), nullptr, 10);
      std::string bytes;
      for (long n = 0; n < count; ++n)
        bytes += char('a' + n % 26);
      std::fwrite(bytes.data(), 1, bytes.size(), stderr);
      std::fflush(stderr);
    } else if (step.starts_with("errtext:")) {
      const std::string text = unescape(value("errtext:"));
      std::fwrite(text.data(), 1, text.size(), stderr);
      std::fflush(stderr);
    } else if (step == "closeout") {
      std::fclose(stdout);
    } else if (step.starts_with("bigline:")) {
      long left = std::strtol(std::string(value("bigline:")).c_str(), nullptr, 10);
      const std::string chunk(64 * 1024, 'x');
      while (left > 0) {
        const long piece = std::min<long>(left, long(chunk.size()));
        std::fwrite(chunk.data(), 1, std::size_t(piece), stdout);
        left -= piece;
      }
      std::fflush(stdout);
    } else if (step.starts_with("lines:")) {
      const std::string shape(value("lines:"));
      const long count = std::strtol(shape.c_str(), nullptr, 10);
      const long size = std::strtol(shape.substr(shape.find(':') + 1).c_str(), nullptr, 10);
      for (long n = 0; n < count; ++n) {
        std::string line = std::to_string(n) + ' ';
        line.resize(std::size_t(std::max<long>(size - 1, long(line.size()))), 'y');
        writeOut(line + '\n');
      }
    } else if (step.starts_with("touch:")) {
      std::FILE *file = std::fopen(std::string(value("touch:")).c_str(), "w");
      if (file)
        std::fclose(file);
    } else if (step.starts_with("env:")) {
      const std::string name(value("env:"));
      const char *set = std::getenv(name.c_str());
      writeOut(set ? name + "=" + set + "\n" : name + " unset\n");
    } else if (step == "nofile") {
      rlimit limit{};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      writeOut("nofile " + std::to_string(limit.rlim_cur) + "\n");
    } else if (step == "cwd") {
      writeOut(std::filesystem::current_path().string() + "\n");
    } else if (step == "waitline") {
      std::string line;
      std::getline(std::cin, line);
    } else if (step == "echo") {
      for (std::string line; std::getline(std::cin, line);)
        writeOut(line + "\n");
    } else if (step == "ignore-eof") {
      for (std::string line; std::getline(std::cin, line);) {
      }
      std::this_thread::sleep_for(std::chrono::hours(1));
    } else if (step.starts_with("sleep:")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(std::string(value("sleep:")).c_str(), nullptr, 10)));
    } else if (step == "crash") {
      std::abort();
    } else if (step.starts_with("exit:")) {
      return int(std::strtol(std::string(value("exit:")).c_str(), nullptr, 10));
    } else {
      std::fprintf(stderr, "unknown step: %s\n", argv[i]);
      return 2;
    }
  }
  return 0;
}
