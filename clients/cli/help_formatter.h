// The help page layout of orvanta and the few colours it puts on the terminal.
#pragma once

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>

namespace cli {

// The one-line tag line: the root's description and the title of its help page.
inline constexpr const char *kRootDescription = "A keyboard-driven launcher for your desktop";
inline constexpr const char *kDocumentationUrl = "https://docs.orvanta.app";
inline constexpr const char *kCommunityUrl = "https://discord.gg/orvanta";
inline constexpr const char *kDeeplinkDocumentationUrl = "https://docs.orvanta.app/deeplinks";

// Replaces CLI11's help page as a whole. Its styling sequences are written only when standard
// output is a terminal; in a file or a pipe the page is plain text.
class Formatter : public CLI::Formatter {
public:
  std::string make_help(const CLI::App *app, std::string name, CLI::AppFormatMode mode) const override;
};

// Colour on a terminal. Only std::cout, std::cerr and std::clog are ever coloured, and only when
// they are terminals; everything else is left untouched.
void writeColor(std::ostream &stream, int code);
void writeStyle(std::ostream &stream, int code);
// Resets the styling of standard output when it is a terminal; registered with atexit.
void resetStyleAtExit();

// Whether standard input, output or error (0, 1, 2) is a terminal.
bool isTerminalDescriptor(int fd);

} // namespace cli
