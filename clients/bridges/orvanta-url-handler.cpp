// orvanta-url-handler: the shell starts it with one opened link of the product's schemes; it hands
// that link, unchanged, to the running server as one "Ipc/deeplink" call and exits 0 when the
// server accepted it, else 1. It never starts the server: with no server running the link is
// dropped, and so is a link the server answered with a refusal of its own. A link the server had
// no place for, or whose answer never came, is one the person opened and saw nothing of: that is
// shown to them in a message box, the only place a program without a window or console has.
#include "clients/ipc/ipc_client.h"
#include "common/paths.h"
#include "common/utf8.h"

#include "win32/message_box.h"

#include <string>

namespace {

void tellPerson(const std::string &error) {
  const std::u16string text = utf8::toUtf16("Failed to open the link: " + error);
  MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(u"Orvanta"),
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

int urlHandlerMain(int argc, char **argv) {
  core::setUtf8Locale();
  if (argc != 2)
    return 1;
  const std::string_view link = argv[1];
  if (!cli::isDeeplink(link))
    return 1;
  const auto sent = cli::sendDeeplink(link, {});
  if (sent)
    return 0;
  // Turned away or left unanswered: the link did not arrive, and nobody else would say so.
  if (const ipc::IpcErrorCode code = sent.error().code;
      code == ipc::IpcErrorCode::ServerBusy || code == ipc::IpcErrorCode::ConnectionLost)
    tellPerson(sent.error().message);
  return 1;
}

} // namespace

int main(int argc, char **argv) { return urlHandlerMain(argc, argv); }
