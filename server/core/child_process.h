// What every program the server starts gets from it, whatever starts it: the soft limit on open
// descriptors the server itself was started with. The server raises its own limit for its many
// clients; a program that uses select() breaks past 1024 descriptors, so children never see the
// raised one.
//
// Every QProcess of the server goes through prepareChildProcess() before it starts (start() or
// startDetached()); its modifier is the only one the process has.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class QProcess;

namespace core {

// Keeps `soft` as the soft descriptor limit children start with. Only the first call counts:
// called before the process raises its own limit, so a second raise cannot make it the raised one.
void keepChildDescriptorLimit(std::uint64_t soft);

// The soft limit kept for children, if one was.
std::optional<std::uint64_t> childDescriptorLimit();

// Makes `process`'s child set the kept soft limit back before exec, then run `modifier` (which
// runs in the child after fork, so it may only make async-signal-safe calls).
void prepareChildProcess(QProcess &process, std::function<void()> modifier = {});

} // namespace core
