'use strict';
// The command's file, as a worker may import it: a regular file (links followed) of at most
// MAX_ENTRYPOINT_BYTES, the server's own limit. The import would wait for ever on a FIFO, holding
// one of the process's four file threads (with four such commands no file operation of any
// command runs any more), and would read a device such as /dev/zero until the memory is gone. The
// file is looked at, never opened. The server checks the same before it asks for the load, and
// that the file lies inside the extension's folder, which only it knows.

const fs = require('node:fs');

const MAX_ENTRYPOINT_BYTES = 64 * 1024 * 1024;

function checkEntrypoint(entrypoint) {
  if (typeof entrypoint !== 'string' || entrypoint === '')
    throw new Error(`Invalid entry point: ${JSON.stringify(entrypoint)}`);
  let stats;
  try {
    stats = fs.statSync(entrypoint);
  } catch (error) {
    throw new Error(`The command's file ${entrypoint} cannot be used: ${error.code ?? error.message}`);
  }
  if (!stats.isFile()) throw new Error(`The command's file ${entrypoint} is not a regular file`);
  if (stats.size > MAX_ENTRYPOINT_BYTES)
    throw new Error(`The command's file ${entrypoint} is larger than ${MAX_ENTRYPOINT_BYTES / (1024 * 1024)} MiB`);
}

module.exports = { MAX_ENTRYPOINT_BYTES, checkEntrypoint };
