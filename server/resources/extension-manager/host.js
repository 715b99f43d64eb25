'use strict';
// The extension host: this script's role in a worker thread. It runs one command of one extension,
// started by the manager's "Lifecycle/launch", and answers the manager's other Lifecycle requests
// on the same port: "Lifecycle/shutdown" before the worker is ended, "Lifecycle/send_message" with
// each message the server has for the extension. The extension reaches the server through the API
// client in `globalThis.orvanta.client`, whose messages travel on this port as well.
//
// A command's own failure is not caught here (except a tool's, which is its result): the worker
// ends with it and the manager reports the crash. A view's failure comes after ready was answered
// (rendering has started by then), so the server learns of it from the crash alone.

const { Peer, RawJson, describe } = require('./rpc');
const { ApiClient } = require('./api-client');
const { checkEntrypoint } = require('./entrypoint');
const { buildEnviron, launchProperties } = require('./environ');
const { installModules, loadCommand } = require('./modules');
const { ViewRenderer, renderInterval } = require('./renderer');

function crash(error) {
  process.nextTick(() => {
    throw error;
  });
}

// JSON text of a tool's result: the empty string for no value, a string as it is.
function toolOutput(value) {
  if (value === undefined || value === null) return '';
  if (typeof value === 'string') return value;
  return JSON.stringify(value) ?? '';
}

function startHost(port, workerData) {
  const development = workerData?.environment === 'development';
  const post = (text) => port.postMessage(text);
  const client = new ApiClient(post);
  let carried = null;
  let renderer = null;
  let shutDown = false;

  async function importEntry(data) {
    // Checked at the load already; again here, for a file put in its place since.
    checkEntrypoint(data.entrypoint);
    const exports = await loadCommand(data.entrypoint);
    return exports?.default;
  }

  // The manager ends the worker soon after a command asks to be unloaded: what the command wrote
  // last must have left by then. A write to the worker's output waits until the manager took the
  // one before, so the last would be lost with the worker.
  function outputWritten() {
    return Promise.all([process.stdout, process.stderr].map((stream) => new Promise((done) => stream.write('', done))));
  }

  async function runTool(data) {
    const entry = await importEntry(data);
    let result;
    try {
      if (typeof entry !== 'function') throw new Error('tool does not export a function as its default export');
      result = { output: toolOutput(await entry(data.argumentValues)) };
    } catch (error) {
      result = { error: describe(error) };
    }
    await outputWritten();
    lifecycle.notify('Lifecycle/unload_requested');
    return result;
  }

  async function runNoView(data) {
    const entry = await importEntry(data);
    if (typeof entry !== 'function') throw new Error('no-view command does not export a function as its default export');
    await entry(launchProperties(data));
    await outputWritten();
    lifecycle.notify('Lifecycle/unload_requested');
    return {};
  }

  async function runView(data) {
    const entry = await importEntry(data);
    // Unloaded while its module loaded: nothing to show any more.
    if (shutDown) return {};
    renderer = new ViewRenderer({
      React: carried.react,
      createReconciler: carried['react-reconciler'],
      constants: carried['react-reconciler/constants'],
      interval: renderInterval(process.env),
      // The tree goes into the request as JSON, not as a string holding JSON: written once.
      send: (json) => client.request('UI/render', new RawJson(`{"json":${json}}`)),
      pushView: () => client.UI.pushView(),
      popView: () => client.UI.popView(),
      warn: (text) => process.stderr.write(`${text}\n`),
      fatal: crash,
    });
    globalThis.orvanta.navigationContext = renderer.navigationContext();
    client.EventCore.subscribe('handlerActivated', (params) => renderer.activateHandler(params?.id, params?.args));
    client.UI.subscribe('viewPoped', () => renderer.onViewPopped());
    // What the launcher has to tell the extension's author goes to its log, beside its own output.
    client.UI.subscribe('warning', (params) => {
      if (typeof params?.message === 'string') process.stderr.write(`${params.message}\n`);
    });
    renderer.start(entry, launchProperties(data));
    return {};
  }

  function launch(data) {
    globalThis.orvanta = {
      environ: buildEnviron(data, { development, env: process.env }),
      preferences: data.preferenceValues ?? {},
      client,
      navigationContext: null,
    };
    carried = installModules(development ? 'development' : 'production');
    if (!development) process.noDeprecation = true;
    switch (data.mode) {
      case 'Tool':
        return runTool(data);
      case 'NoView':
        return runNoView(data);
      case 'View':
        return runView(data);
      default:
        return { error: `Unknown command mode: ${JSON.stringify(data.mode)}` };
    }
  }

  const lifecycle = new Peer(post, {
    handlers: {
      'Lifecycle/launch': (params) => launch(params.data ?? {}),
      'Lifecycle/shutdown': () => {
        shutDown = true;
        renderer?.unmount();
        return true;
      },
      'Lifecycle/send_message': (params) => {
        client.handleMessage(params.msg);
        return true;
      },
    },
    onHandlerError: crash,
  });

  port.on('message', (text) => {
    let message;
    try {
      message = JSON.parse(text);
    } catch (error) {
      process.stderr.write(`Dropped a message from the manager that is no JSON: ${error.message}\n`);
      return;
    }
    lifecycle.handle(message);
  });
}

module.exports = { startHost };
