'use strict';
// The extension-manager script, run by Node.js as the server's child. One file, two roles: on the
// main thread it is the manager (manager.js), in each worker thread it starts on this same file
// it hosts one extension command (host.js).

const { isMainThread, parentPort, workerData } = require('node:worker_threads');

if (!isMainThread) {
  if (!parentPort || !workerData) {
    console.error(
      'Unable to get workerData. Is this code running inside a NodeJS worker? Manually invoking this runtime is not supported.',
    );
  } else {
    require('./host').startHost(parentPort, workerData);
  }
} else if (process.stdout.isTTY) {
  // Standard output carries frames for the server, nothing a person could read.
  console.error('Running the extension manager from a TTY is not supported.');
  process.exitCode = 1;
} else {
  require('./manager').startManager(__filename);
}
