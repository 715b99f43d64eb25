// The client programs' names for the IPC records: ipc_gen's own, every record, method and codec
// entry under the same name in ipc, so that both ends can only change together and a new record
// needs no line here.
#pragma once

#include "common/ipc_codec.h"

namespace ipc {

using namespace ipc_gen;

// The codec's entry points, found here before any other read or write the calls inside ipc
// could reach.
using ipc_gen::errorText;
using ipc_gen::fromJson;
using ipc_gen::read;
using ipc_gen::toJson;
using ipc_gen::write;
using ipc_gen::writeIndented;

} // namespace ipc
