#pragma once

struct ServerLaunchOptions;

// Runs the whole server: start-up, the event loop and teardown. Returns the exit code.
int startServer(const ServerLaunchOptions &options);
