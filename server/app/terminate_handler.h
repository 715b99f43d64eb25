#pragma once

// Installs the last-resort handler for exceptions that escape anywhere: it names the
// exception on standard error, as a "FATAL" line, and aborts.
void installTerminateHandler();
