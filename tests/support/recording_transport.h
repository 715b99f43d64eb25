// A transport for a JSON-RPC peer under test: keeps every message the peer sends, in order.
#pragma once

#include "common/ipc_rpc_transport.h"

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class RecordingTransport : public ipc::AbstractTransport {
public:
  bool send(std::string_view message) override {
    sent.emplace_back(message);
    return true;
  }
  std::vector<std::string> sent;
};

} // namespace testsupport
