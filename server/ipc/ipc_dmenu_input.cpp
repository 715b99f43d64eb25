/*
 * Collects a picker's pieces until finish joins them to the last one, keeping s_heldByAll equal,
 * between calls, to the sum of every instance's m_text size.
 */
#include "server/ipc/ipc_dmenu_input.h"

#include <format>
#include <utility>

std::optional<std::string> DMenuInput::take(std::string_view piece) {
  // A refusal sticks until finish, so a later, smaller piece cannot slip in after a gap.
  if (m_refusal)
    return m_refusal;
  if (m_text.size() + piece.size() > ipc::kMaxDMenuBytes) {
    m_refusal = std::format("the input exceeds the limit of {} bytes", ipc::kMaxDMenuBytes);
  } else if (s_heldByAll + piece.size() > kTotalCap) {
    m_refusal = std::format("the server holds {} bytes of other pickers' input, and takes no more than {} bytes at "
                            "once; try again once they are shown",
                            s_heldByAll - m_text.size(), kTotalCap);
  }
  if (m_refusal) {
    drop();
    return m_refusal;
  }
  m_text.append(piece);
  s_heldByAll += piece.size();
  return std::nullopt;
}

std::optional<std::string> DMenuInput::finish(std::string &last) {
  if (std::optional<std::string> refused = std::exchange(m_refusal, std::nullopt)) {
    drop();
    return refused;
  }
  if (m_text.empty())
    return std::nullopt;
  // Comes before the append: last was never counted, so subtracting the joined size would take off
  // too much.
  s_heldByAll -= m_text.size();
  m_text.append(last);
  last = std::exchange(m_text, {});
  return std::nullopt;
}

void DMenuInput::drop() {
  s_heldByAll -= m_text.size();
  m_text = {};
}
