/*
 * Cuts a blocking byte stream into messages and writes messages out in the same framing. Header
 * and body are both drawn through readExactly, so a short read at either point ends the loop, and
 * the caller is not told which cause ended it.
 */
#include "clients/bridges/native_messaging.h"

#include "common/ipc_framing.h"

#include <algorithm>
#include <array>

namespace bridges {

namespace {

// What a message's buffer holds before its first bytes are in; it then doubles as they come.
constexpr std::size_t kFirstReadStep = 64 * 1024;

} // namespace

bool readExactly(const ByteSource &source, char *buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const std::size_t got = source(buffer + done, count - done);
    if (got == 0)
      return false;
    done += got;
  }
  return true;
}

void readNativeMessages(const ByteSource &source, const std::function<void(std::string body)> &deliver) {
  for (;;) {
    std::array<char, ipc::kFrameHeaderSize> header{};
    if (!readExactly(source, header.data(), header.size()))
      return;
    const std::uint32_t length = ipc::decodeFrameLength(header.data());
    if (length == 0 || length > kMaxNativeMessageSize)
      return;
    // Memory follows the bytes that arrive, not what the header announces.
    std::string body;
    std::size_t received = 0;
    while (received < length) {
      // Each step at most doubles what is in: a 200 KiB body is read as 64, 64 and 72 KiB.
      const std::size_t step = std::min<std::size_t>(length - received, std::max(kFirstReadStep, received));
      body.resize(received + step);
      if (!readExactly(source, body.data() + received, step))
        return;
      received += step;
    }
    deliver(std::move(body));
  }
}

// fread blocks until `count` bytes are in, the input ends or it fails. Asking for more than the
// current message holds would therefore stall until the next one came.
std::size_t readStandardInput(char *buffer, std::size_t count) { return std::fread(buffer, 1, count, stdin); }

void writeNativeMessage(std::FILE *out, std::string_view body) {
  const auto header = ipc::encodeFrameLength(static_cast<std::uint32_t>(body.size()));
  std::fwrite(header.data(), 1, header.size(), out);
  std::fwrite(body.data(), 1, body.size(), out);
  std::fflush(out);
}

} // namespace bridges
