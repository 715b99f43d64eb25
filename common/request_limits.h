// What one request may hand the launcher to show: the lines of a dmenu picker and a text put in
// the search field from outside (a link's fallbackText, a launch's query). Both the server, which
// refuses a request beyond them, and the command-line client, which refuses before sending and
// stops reading its input past them, check against these.
//
// Why these numbers: a picker line and the search text are each laid out as one line of text on
// the GUI thread and matched on every keystroke, so 16 KiB is far past anything a person reads in
// a row yet keeps either one cheap. 256 MiB of picker text holds `find / -xdev` and
// `apt-cache dumpavail` many times over; the picker filters more than twenty thousand lines on the
// thread pool, so 8 million lines keep a keystroke's frame, and each line costs the server
// 24 bytes beside its text (192 MiB at most). Picker text travels in pieces of at most
// kDMenuPieceBytes, cut after a line feed: escaping grows a piece at most sixfold, which stays
// below the 16 MiB frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ipc {

inline constexpr std::size_t kMaxDMenuBytes = 256u * 1024u * 1024u;
inline constexpr std::size_t kMaxDMenuLines = 8'000'000;
inline constexpr std::size_t kDMenuPieceBytes = 2u * 1024u * 1024u;
inline constexpr std::size_t kMaxDMenuLineBytes = 16u * 1024u;
inline constexpr std::size_t kMaxSearchTextBytes = 16u * 1024u;

// Why the picker text is refused, or nothing when it is within every limit. Lines are counted
// as the picker splits them (a final line feed ends the last line).
std::optional<std::string> dmenuContentError(std::string_view content);

// Why a text for the search field is refused (`what` names it in the message), or nothing.
std::optional<std::string> searchTextError(std::string_view what, std::size_t utf8Bytes);

} // namespace ipc
