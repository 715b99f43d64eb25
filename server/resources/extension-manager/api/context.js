'use strict';
// What the API package reads of its launch, through `globalThis.orvanta` (set up by the host
// before the extension's module loads). Read at each call, never kept: the package holds no state
// of its own.

function launch() {
  const orvanta = globalThis.orvanta;
  if (!orvanta) throw new Error('The extension API is only available inside a launched command');
  return orvanta;
}

const client = () => launch().client;
const environ = () => launch().environ;
const preferences = () => launch().preferences;

function navigation() {
  const context = launch().navigationContext;
  if (!context) throw new Error('Navigation is only available in a view command');
  return context;
}

// Writes a line to the worker's standard error (the extension's own log file).
function warn(text) {
  process.stderr.write(`${text}\n`);
}

// A request whose answer nobody waits for must not fail unhandled.
function unawaited(promise, what) {
  Promise.resolve(promise).catch((error) => warn(`${what} failed: ${error instanceof Error ? error.message : error}`));
}

module.exports = { client, environ, preferences, navigation, warn, unawaited };
