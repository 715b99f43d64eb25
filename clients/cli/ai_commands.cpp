/*
 * Asks a model a question and prints its answer, or lists the models that can be asked. For both
 * commands setup binds the options to members, which CLI11 fills before run reads them. Asking
 * first checks piped input and attachments, so bad ones are refused before any connection is made;
 * it then sends the request and follows the answer by its completion id. Results go to stdout and
 * problems to stderr, and run returns false where the command as a whole failed.
 */
#include "clients/cli/commands.h"
#include "clients/cli/help_formatter.h"

#include "clients/ipc/ipc_client.h"
#include "win32/console.h"

#include <cstdio>
#include <filesystem>
#include <format>
#include <iostream>
#include <iterator>
#include <system_error>

namespace cli {

namespace {

// Exactly this many bytes of piped input are still accepted.
constexpr std::size_t kMaxContextBytes = 1024 * 1024;
constexpr std::string_view kNoModels =
    "no AI provider offers a model that can answer; check the AI providers in the settings";
// Left open at the end: AiModelsCommand::run adds "it has started" or "they have started".
constexpr std::string_view kNoModelsYet = "no AI provider offers a model that can answer yet; ask again once ";

// Describes what AiAskCommand::run does when the stream ends in an error, so the two have to
// change together.
constexpr const char *kAskExitHelp =
    "The exit status is 0 only for a whole answer. An answer cut off (finish reason \"length\" or\n"
    "\"content_filter\") or broken off exits with 1: the text that came is still printed on stdout,\n"
    "and why it is not whole on stderr.\n";

// u8string() gives UTF-8 whatever the platform's narrow encoding is, but as char8_t text, which
// does not convert to std::string; hence the copy.
std::string utf8(const std::filesystem::path &path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

} // namespace

void AiAskCommand::setup(CLI::App *app) {
  app->add_option("prompt", m_prompt, "What to ask")->required();
  app->add_option("-m,--model", m_model, "Model id, see `orvanta ai models` (default: the configured one)");
  app->add_option("-s,--system", m_system, "System prompt");
  app->add_option("-a,--attach", m_attach, "Attach an image or text file, repeatable");
  app->add_flag("--stream", m_stream, "Print the answer as it arrives (default when stdout is a terminal)");
  app->add_flag("--no-stream", m_noStream, "Print the answer once complete (default otherwise)");
  app->footer(kAskExitHelp);
}

bool AiAskCommand::run(CLI::App *) {
  ipc::AiAskRequest request{.prompt = m_prompt, .model = m_model, .system = m_system};

  // Piped or redirected input becomes the context of the question. A terminal is not read, or the
  // command would wait for typing.
  if (!isTerminalDescriptor(0)) {
    // In text mode Windows would turn \r\n into \n and take a 0x1A byte as the end of the input.
    _setmode(_fileno(stdin), _O_BINARY);
    // One byte past the limit is enough to refuse; the rest is counted without being kept.
    std::string input;
    std::size_t total = 0;
    char buffer[65536];
    for (;;) {
      const std::size_t got = std::fread(buffer, 1, sizeof(buffer), stdin);
      if (got == 0)
        break;
      total += got;
      // The check keeps the unsigned subtraction below from wrapping. With 1048576 bytes held and
      // 65536 more read, one byte is appended; input is then past the limit and grows no further.
      if (input.size() <= kMaxContextBytes)
        input.append(buffer, std::min(got, kMaxContextBytes + 1 - input.size()));
    }
    // total has the real size where input stops one byte past the limit: 3 MiB is reported as 3072
    // KB.
    if (total > kMaxContextBytes) {
      std::cerr << std::format("Input is too large ({} KB), the limit is {} KB", total / 1024, kMaxContextBytes / 1024)
                << '\n';
      return false;
    }
    // Empty input, as from a null device, counts as no context at all.
    if (!input.empty())
      request.context = std::move(input);
  }

  for (const std::string &value : m_attach) {
    std::error_code error;
    // The server is another process, so a relative path would be resolved against its working
    // directory and not the caller's.
    const auto absolute = std::filesystem::absolute(std::filesystem::path(value), error);
    // Directories are refused like missing files, and the first bad attachment ends the command.
    if (error || !std::filesystem::is_regular_file(absolute, error)) {
      std::cerr << value << ": no such file\n";
      return false;
    }
    request.attachments.push_back(utf8(absolute));
  }

  const bool outputIsTerminal = isTerminalDescriptor(1);
  // --stream wins if both flags are given. With neither, a terminal streams and a file or pipe
  // gets the answer in one piece.
  const bool streaming = m_stream || (!m_noStream && outputIsTerminal);

  auto client = IpcClient::connect();
  if (!client) {
    std::cerr << "Failed to connect: " << client.error() << '\n';
    return false;
  }
  auto reply = client->aiAsk(std::move(request));
  if (!reply) {
    std::cerr << reply.error() << '\n';
    return false;
  }

  std::string collected;
  bool printed = false;
  // The last byte written to stdout, which tells whether a line feed is due before something else
  // is printed. It has a meaning only once printed is true.
  char lastPrinted = 0;
  auto outcome = client->streamCompletion(reply->completionId, [&](std::string_view chunk) {
    if (streaming) {
      std::cout.write(chunk.data(), std::streamsize(chunk.size()));
      // Without the flush, chunks could sit in the buffer and show up in bursts.
      std::cout.flush();
      printed = true;
      lastPrinted = chunk.back();
    } else {
      collected.append(chunk);
    }
  }, [&](std::string_view notice) {
    // Said where the person looks without mixing into the answer a script may be reading.
    if (streaming && printed && lastPrinted != '\n') {
      std::cout << '\n';
      // Remembered so that a second notice in a row does not add an empty line.
      lastPrinted = '\n';
    }
    // stdout is flushed first so that on a terminal the notice appears after the text that came
    // before it.
    std::cout.flush();
    std::cerr << notice << '\n';
  });
  if (!outcome) {
    // What came is printed in both modes, a line of its own: an answer cut off or broken off is
    // still what the model wrote, and the exit status tells a script it is not whole.
    if (!streaming && !collected.empty()) {
      std::cout << collected;
      printed = true;
      // Brings the collected text to the same state as streamed text, so the line feed check below
      // serves both modes.
      lastPrinted = collected.back();
    }
    if (printed && lastPrinted != '\n')
      std::cout << '\n';
    std::cout.flush();
    std::cerr << outcome.error() << '\n';
    return false;
  }
  if (streaming) {
    // A stream into a file or pipe gets no byte the model did not send. On a terminal the next
    // prompt needs a fresh line, even after an empty answer.
    if (outputIsTerminal && (!printed || lastPrinted != '\n'))
      std::cout << '\n';
  } else {
    std::cout << collected;
    if (collected.empty() || collected.back() != '\n')
      std::cout << '\n';
  }
  std::cout.flush();
  return true;
}

void AiModelsCommand::setup(CLI::App *app) { app->add_flag("--json", m_json, "Print as JSON"); }

bool AiModelsCommand::run(CLI::App *) {
  // The lambda joins a failed connection and a failed request into one result, so both are
  // reported in the same place.
  auto reply = [] -> ipc::Result<ipc::AiListModelsResponse> {
    auto client = IpcClient::connect();
    if (!client)
      return std::unexpected(std::move(client.error()));
    return client->aiListModels();
  }();
  if (!reply) {
    std::cerr << "Failed to list models: " << reply.error() << '\n';
    return false;
  }
  // Why a provider lists nothing goes beside the list, which stays what can be used; one still
  // starting lists its models once it has started.
  std::size_t starting = 0;
  // These problems alone do not fail the command: with at least one model listed it still
  // succeeds. A missing list is read as an empty one.
  for (const ipc::AiProviderProblem &problem : reply->unavailable.value_or(std::vector<ipc::AiProviderProblem>{})) {
    if (problem.starting.value_or(false)) {
      ++starting;
      std::cerr << std::format("{} (\"{}\") is still starting: its models are listed once it has started",
                               problem.name, problem.provider)
                << '\n';
      continue;
    }
    std::cerr << std::format("Failed to list the models of {} (\"{}\"): {}", problem.name, problem.provider,
                             problem.reason)
              << '\n';
  }
  // Printing nothing would look like success; a script asking for JSON still gets its list.
  if (reply->models.empty() && !m_json) {
    // One provider still starting is enough for the advice to ask again, even if others have
    // failed.
    if (starting > 0)
      std::cerr << "Failed to list models: " << kNoModelsYet << (starting == 1 ? "it has" : "they have")
                << " started\n";
    else
      std::cerr << "Failed to list models: " << kNoModels << '\n';
    return false;
  }
  if (m_json) {
    std::string json;
    // write returns true on an error, the reverse of the results tested above.
    if (ipc::write(reply->models, json)) {
      std::cerr << "Failed to serialize models\n";
      return false;
    }
    std::cout << json << '\n';
    return true;
  }
  // The first pass finds the widest id and name, the second pads to them: ids of 1 and 4
  // characters both take 4, then two spaces.
  std::size_t idWidth = 0;
  std::size_t nameWidth = 0;
  for (const auto &model : reply->models) {
    idWidth = std::max(idWidth, model.id.size());
    nameWidth = std::max(nameWidth, model.name.size());
  }
  for (const auto &model : reply->models) {
    std::string capabilities;
    for (const auto &capability : model.capabilities)
      capabilities += (capabilities.empty() ? "" : ",") + capability;
    std::cout << std::format("{:<{}}  {:<{}}  {}", model.id, idWidth, model.name, nameWidth, capabilities) << '\n';
  }
  return true;
}

} // namespace cli
