// orvanta-test-inference-stub: plays orvanta-inference for the tests of its client. It reads the
// service's frames from standard input and answers request after request by the steps in
// ORVANTA_INFERENCE_STUB (comma-separated, the last one repeating):
//   answer    load: null; transcribe: text "<samples> samples[|<initial prompt>]", language
//             "<language>" or "en"
//   fail      the error "Failed to transcribe"
//   silent    no answer
//   split     the answer, one byte per write
//   merge     the answer held back and written in one write with the next one
//   garbage   a frame that is no JSON, then the answer
//   huge      a header announcing 17 MiB, and nothing after it
//   crash     ends with status 3
// Standard error: "stub started", a line of blanks, and "part" whose "ial" and newline follow
// with the first request. ORVANTA_INFERENCE_STUB_LOG names a file that gets "args <arguments>",
// "env <name>=<value>" for the two variables the client sets, and "request <method> <id>" lines.
#include "common/inference_records.h"
#include "common/ipc_framing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> steps() {
  std::vector<std::string> out;
  const char *text = std::getenv("ORVANTA_INFERENCE_STUB");
  std::string all = text ? text : "answer";
  std::size_t start = 0;
  while (start <= all.size()) {
    const std::size_t comma = all.find(',', start);
    out.push_back(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return out;
}

void logLine(const std::string &line) {
  if (const char *path = std::getenv("ORVANTA_INFERENCE_STUB_LOG")) {
    std::ofstream out(path, std::ios::app);
    out << line << '\n';
  }
}

void writeAll(const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      return;
    done += std::size_t(n);
  }
}

std::string answerTo(const ipc_gen::RpcMessage &message) {
  const std::int32_t id = message.id.value_or(0);
  if (*message.method == inference_gen::method::load)
    return ipc_gen::toJson(ipc_gen::RpcResponse{.id = id});
  const auto params = inference_gen::fromJson<inference_gen::Inference_transcribe_Params>(message.params);
  if (!params)
    return ipc_gen::toJson(ipc_gen::RpcErrorResponse{.id = id, .error = params.error()});
  std::string text = std::to_string(params->req.samples.size()) + " samples";
  if (params->req.initial_prompt)
    text += "|" + *params->req.initial_prompt;
  const inference_gen::TranscribeResponse response{text, params->req.language.value_or("en")};
  return ipc_gen::toJson(ipc_gen::RpcResponse{.id = id, .result = inference_gen::toJson(response)});
}

} // namespace

int main(int argc, char **argv) {
  std::string args;
  for (int i = 1; i < argc; ++i)
    args += (i > 1 ? " " : "") + std::string(argv[i]);
  logLine("args " + args);
  for (const char *name : {"VK_LOADER_LAYERS_DISABLE", "DISABLE_MANGOHUD", "OMP_WAIT_POLICY", "GOMP_SPINCOUNT"}) {
    const char *value = std::getenv(name);
    logLine(std::string("env ") + name + "=" + (value ? value : "<unset>"));
  }
  std::fputs("stub started\n   \npart", stderr);
  std::fflush(stderr);

  const std::vector<std::string> plan = steps();
  std::size_t handled = 0;
  std::string heldBack;
  ipc::FrameReader reader(ipc::ByteOrder::LittleEndian, 320u * 1024u * 1024u);
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(0, block, sizeof block);
    if (n <= 0)
      return 0;
    reader.append(std::string_view(block, std::size_t(n)));
    for (;;) {
      auto next = reader.next();
      if (!next || !*next)
        break;
      ipc_gen::RpcMessage message;
      if (ipc_gen::read(message, **next) || !message.method || message.method->empty())
        continue;
      if (handled == 0) {
        std::fputs("ial\n", stderr);
        std::fflush(stderr);
      }
      logLine("request " + *message.method + " " + std::to_string(message.id.value_or(0)));
      const std::string step = plan[std::min(handled, plan.size() - 1)];
      ++handled;
      const std::string frame = ipc::encodeFrame(answerTo(message));
      if (step == "crash")
        return 3;
      if (step == "silent")
        continue;
      if (step == "fail") {
        writeAll(ipc::encodeFrame(ipc_gen::toJson(
            ipc_gen::RpcErrorResponse{.id = message.id.value_or(0), .error = "Failed to transcribe"})));
      } else if (step == "split") {
        for (char byte : frame) {
          writeAll(std::string(1, byte));
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      } else if (step == "merge") {
        if (heldBack.empty()) {
          heldBack = frame;
          continue;
        }
        writeAll(heldBack + frame);
        heldBack.clear();
      } else if (step == "garbage") {
        writeAll(ipc::encodeFrame("not json") + frame);
      } else if (step == "huge") {
        writeAll(std::string(ipc::encodeFrameLength(17u * 1024u * 1024u).data(), 4));
      } else {
        if (!heldBack.empty()) {
          writeAll(heldBack + frame);
          heldBack.clear();
        } else {
          writeAll(frame);
        }
      }
    }
  }
}
