#include "clients/cli/log_follower.h"

#include <chrono>
#include <ostream>
#include <system_error>
#include <thread>
#include <vector>

namespace cli {

namespace {

constexpr std::int64_t kBlockSize = 8192;

} // namespace

LogFollower::LogFollower(std::filesystem::path path) : m_path(std::move(path)) { open(); }

void LogFollower::open() { m_stream.open(m_path, std::ios::in | std::ios::binary); }

void LogFollower::tailLogFile(std::uint64_t count, std::ostream &output) {
  if (!m_stream.is_open())
    return;
  m_position = findTailStart(count);
  m_stream.clear();
  m_stream.seekg(m_position);
  copyNewBytes(output);
}

std::int64_t LogFollower::findTailStart(std::uint64_t count) {
  std::error_code error;
  const auto fileSize = std::filesystem::file_size(m_path, error);
  if (error)
    return 0;
  const auto size = std::int64_t(fileSize);
  if (size == 0 || count == 0)
    return size;
  std::vector<char> block(kBlockSize);
  std::uint64_t found = 0;
  std::int64_t end = size;
  bool first = true;
  while (end > 0) {
    const std::int64_t start = end > kBlockSize ? end - kBlockSize : 0;
    const auto length = std::streamsize(end - start);
    m_stream.clear();
    m_stream.seekg(start);
    m_stream.read(block.data(), length);
    std::int64_t index = std::int64_t(m_stream.gcount()) - 1;
    // A final line feed ends the last line; it does not begin an empty one.
    if (first && index >= 0 && block[std::size_t(index)] == '\n')
      --index;
    first = false;
    for (; index >= 0; --index) {
      if (block[std::size_t(index)] == '\n' && ++found == count)
        return start + index + 1;
    }
    end = start;
  }
  return 0;
}

std::int64_t LogFollower::copyNewBytes(std::ostream &output) {
  std::vector<char> buffer(kBlockSize);
  std::int64_t total = 0;
  for (;;) {
    m_stream.read(buffer.data(), std::streamsize(buffer.size()));
    const auto got = m_stream.gcount();
    if (got <= 0)
      break;
    output.write(buffer.data(), got);
    total += got;
  }
  m_stream.clear();
  output.flush();
  m_position += total;
  return total;
}

void LogFollower::reopenLogFile(std::ostream &output) {
  m_stream.close();
  m_stream.clear();
  open();
  m_position = 0;
  if (m_stream.good())
    copyNewBytes(output);
}

void LogFollower::pollOnce(std::ostream &output) {
  std::error_code error;
  const auto fileSize = std::filesystem::file_size(m_path, error);
  if (error)
    return;
  const auto size = std::int64_t(fileSize);
  if (m_stream.is_open()) {
    if (!(m_position > 0 && size < m_position)) {
      if (size == m_position)
        return;
      m_stream.clear();
      m_stream.seekg(m_position);
      if (copyNewBytes(output) > 0)
        return;
    }
  }
  reopenLogFile(output);
}

void LogFollower::followLogFile(std::ostream &output) {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pollOnce(output);
  }
}

} // namespace cli
