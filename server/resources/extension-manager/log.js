'use strict';
// Log lines for the server, on standard error: the level word, a tab and the message. The server
// splits what it reads at line feeds, so each line of a long message carries the level itself.

const util = require('node:util');

function log(level, ...parts) {
  const text = util.formatWithOptions({ colors: false }, ...parts);
  let out = '';
  for (const line of text.split('\n')) out += `${level}\t${line}\n`;
  process.stderr.write(out);
}

module.exports = {
  info: (...parts) => log('info', ...parts),
  error: (...parts) => log('error', ...parts),
  // Dropped by the server's log; tests read it to know that something did not happen.
  debug: (...parts) => log('debug', ...parts),
};
