#include "clients/cli/help_formatter.h"

#include "win32/console.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>

namespace cli {

namespace {

// The help page's styling sequences, set only while a page for a terminal is made.
struct HelpStyle {
  const char *bold = "";
  const char *reset = "";
  const char *green = "";
  const char *yellow = "";
  const char *blue = "";
  const char *cyan = "";
};
constexpr HelpStyle kTerminalStyle{"\x1b[1m", "\x1b[0m", "\x1b[92m", "\x1b[33m", "\x1b[34m", "\x1b[36m"};
HelpStyle style;

void writeOptions(std::ostream &out, const CLI::App *app) {
  const auto &[kBold, kReset, kGreen, kYellow, kBlue, kCyan] = style;
  const auto options = app->get_options({});
  if (options.empty())
    return;
  out << kBold << "Options:\n" << kReset;
  for (const CLI::Option *option : options) {
    if (option->get_group().empty())
      continue;
    std::string names;
    const auto &shorts = option->get_snames();
    const auto &longs = option->get_lnames();
    if (!shorts.empty()) {
      names = "-" + shorts.front();
      if (!longs.empty())
        names += ", --" + longs.front();
    } else if (!longs.empty()) {
      names = "    --" + longs.front();
    } else {
      names = option->get_name(true, false);
    }
    const int fill = 28 - int(names.size());
    out << "  " << kGreen << names << kReset << std::string(fill > 0 ? std::size_t(fill) : 2, ' ')
        << option->get_description() << '\n';
  }
  out << '\n';
}

void writeCommands(std::ostream &out, const CLI::App *app) {
  const auto &[kBold, kReset, kGreen, kYellow, kBlue, kCyan] = style;
  const auto commands = app->get_subcommands({});
  if (commands.empty())
    return;
  out << kBold << "Commands:\n" << kReset;
  std::size_t longest = 0;
  for (const CLI::App *command : commands)
    longest = std::max(longest, command->get_name().size());
  for (const CLI::App *command : commands) {
    const std::string &name = command->get_name();
    if (name.empty())
      continue;
    const long fill = long(longest) - long(name.size()) + 8;
    out << "  " << kYellow << name << kReset << std::string(fill > 0 ? std::size_t(fill) : 2, ' ')
        << command->get_description() << '\n';
  }
}

// Cached per stream: whether it is a terminal and whether it takes ANSI sequences.
struct StreamState {
  bool terminal = false;
  bool ansi = false;
};

std::optional<int> descriptorOf(const std::ostream &stream) {
  if (&stream == &std::cout)
    return 1;
  if (&stream == &std::cerr || &stream == &std::clog)
    return 2;
  return std::nullopt;
}

bool isMsysPty(int fd) {
#ifdef _WIN32
  using InfoByHandle = BOOL(WINAPI *)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (!kernel)
    return false;
  const auto query = reinterpret_cast<InfoByHandle>(GetProcAddress(kernel, "GetFileInformationByHandleEx"));
  if (!query)
    return false;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE)
    return false;
  alignas(FILE_NAME_INFO) char buffer[sizeof(DWORD) + 260 * sizeof(WCHAR)] = {};
  if (!query(handle, FileNameInfo, buffer, sizeof(buffer)))
    return false;
  const auto *info = reinterpret_cast<const FILE_NAME_INFO *>(buffer);
  const std::wstring name(info->FileName, info->FileNameLength / sizeof(WCHAR));
  return (name.find(L"msys-") != std::wstring::npos || name.find(L"cygwin-") != std::wstring::npos) &&
         name.find(L"-pty") != std::wstring::npos;
#else
  (void)fd;
  return false; // a pseudo-terminal here is a terminal already
#endif
}

HANDLE consoleHandleOf(int fd) { return GetStdHandle(fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE); }

bool enableVirtualTerminal(HANDLE console) {
  if (console == INVALID_HANDLE_VALUE || console == nullptr)
    return false;
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode))
    return false;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE;
}

const StreamState &stateOf(int fd) {
  static std::optional<StreamState> states[3];
  auto &state = states[fd];
  if (!state) {
    state = StreamState{};
    state->terminal = _isatty(fd) != 0 || isMsysPty(fd);
    if (state->terminal)
      state->ansi = isMsysPty(fd) || enableVirtualTerminal(consoleHandleOf(fd));
  }
  return *state;
}

#ifdef _WIN32
// What a console without ANSI support is set to instead: the state that the codes build up.
struct Attributes {
  int foreground = 7;
  int background = 0;
  bool bold = false;
  bool underline = false;
  bool inverse = false;
  bool conceal = false;
};

Attributes defaultConsoleAttributes() {
  static const Attributes defaults = [] {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    Attributes attributes;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) ||
        GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
      attributes.foreground = info.wAttributes & 0x0F;
      attributes.background = (info.wAttributes >> 4) & 0x0F;
    }
    return attributes;
  }();
  return defaults;
}

void emulate(std::ostream &stream, int fd, int code, bool style) {
  static Attributes current = defaultConsoleAttributes();
  const HANDLE console = consoleHandleOf(fd);
  if (console == INVALID_HANDLE_VALUE || console == nullptr)
    return;
  static constexpr int kColours[] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (!style) {
    if (code >= 30 && code <= 37)
      current.foreground = kColours[code - 30];
    else if (code == 39)
      current.foreground = defaultConsoleAttributes().foreground;
  } else if (code == 0) {
    current = defaultConsoleAttributes();
  } else if (code == 1) {
    current.bold = true;
  } else if (code == 4 || code == 5) {
    current.underline = true;
  } else if (code == 7) {
    current.inverse = true;
  } else if (code == 8) {
    current.conceal = true;
  }
  stream.flush();
  WORD attribute = 0;
  if (current.conceal) {
    const int colour = current.inverse ? current.foreground : current.background;
    attribute = WORD(colour + colour * 16);
    if (current.inverse ? current.bold : current.underline)
      attribute |= 136;
  } else if (current.inverse) {
    attribute = WORD(current.background + current.foreground * 16 + (current.bold ? 128 : 0) +
                     (current.underline ? 8 : 0));
  } else {
    attribute = WORD(current.foreground + current.background * 16 + (current.bold ? 8 : 0) +
                     (current.underline ? 128 : 0));
  }
  SetConsoleTextAttribute(console, attribute);
}
#endif

void writeCode(std::ostream &stream, int code, bool style) {
  const auto fd = descriptorOf(stream);
  if (!fd)
    return;
  const StreamState &state = stateOf(*fd);
  if (!state.terminal)
    return;
  if (state.ansi) {
    stream << "\x1b[" << code << 'm';
    return;
  }
#ifdef _WIN32
  emulate(stream, *fd, code, style);
#else
  (void)style;
#endif
}

} // namespace

std::string Formatter::make_help(const CLI::App *app, std::string name, CLI::AppFormatMode mode) const {
  const bool isRoot = app->get_parent() == nullptr;
  // The page goes to standard output: styled on a terminal that takes the sequences, plain in a
  // pipe or a file, where they would be bytes a script or a pager has to strip.
  style = stateOf(1).terminal && stateOf(1).ansi ? kTerminalStyle : HelpStyle{};
  const auto &[kBold, kReset, kGreen, kYellow, kBlue, kCyan] = style;
  std::ostringstream out;
  const std::string &description = app->get_description();
  out << kBold << (!isRoot && !description.empty() ? description : std::string(kRootDescription)) << kReset << "\n\n";
  out << kBold << "Usage: " << kReset << (name.empty() ? app->get_name() : name)
      << (isRoot ? " <command> [...flags] [...args]" : " [...flags] [...args]") << "\n\n";
  writeOptions(out, app);
  if (const std::string &footer = app->get_footer(); !footer.empty())
    out << footer << '\n';
  writeCommands(out, app);
  if (isRoot && mode == CLI::AppFormatMode::Normal) {
    out << '\n';
    out << "Learn more about Orvanta:        " << kBlue << kDocumentationUrl << kReset << '\n';
    out << "Join our Discord community:      " << kCyan << kCommunityUrl << kReset << '\n';
  }
  return out.str();
}

void writeColor(std::ostream &stream, int code) { writeCode(stream, code, false); }

void writeStyle(std::ostream &stream, int code) { writeCode(stream, code, true); }

void resetStyleAtExit() {
  if (stateOf(1).terminal)
    writeStyle(std::cout, 0);
}

bool isTerminalDescriptor(int fd) { return _isatty(fd) != 0; }

} // namespace cli
