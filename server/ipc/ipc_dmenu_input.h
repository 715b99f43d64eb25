// The lines of a picker too long for one frame: they come in pieces, "Ipc/dmenu" requests with
// "moreFollows" set, and are kept here, per connection, until its last request takes them.
//
// What they may make the server hold: one connection at most ipc::kMaxDMenuBytes, all
// connections together at most kTotalCap. A piece past either is refused with why and what its
// connection held is dropped; the connection's last request is then refused with the same words,
// so a picker never shows part of its lines. A connection that goes away gives its pieces back.
//
// GUI thread only.
#pragma once

#include "common/request_limits.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class DMenuInput {
public:
  // One picker's input at its largest, over all connections: a second script that pipes as much
  // at the same moment is told to wait for the first.
  static constexpr std::size_t kTotalCap = ipc::kMaxDMenuBytes;

  DMenuInput() = default;
  DMenuInput(const DMenuInput &) = delete;
  DMenuInput &operator=(const DMenuInput &) = delete;
  ~DMenuInput() { drop(); }

  // Keeps a piece; why not, when it is past a cap.
  std::optional<std::string> take(std::string_view piece);
  // Puts the kept pieces before `last`, the last request's own piece, and starts anew; why not,
  // when a piece was refused since the last finish.
  std::optional<std::string> finish(std::string &last);

  std::size_t held() const { return m_text.size(); }
  // What every connection holds together.
  static std::size_t heldByAll() { return s_heldByAll; }

private:
  void drop();

  std::string m_text;
  std::optional<std::string> m_refusal;
  static inline std::size_t s_heldByAll = 0;
};
