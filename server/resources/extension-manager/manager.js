'use strict';
// The manager: this script's role on the main thread. It reads the server's framed requests on
// standard input and answers them on standard output, which carries nothing else. Each loaded
// command runs in a worker thread of its own (a session); in production one spare worker waits
// so that a load does not wait for a thread to start. The manager speaks the Lifecycle protocol
// with each worker and carries the extension's API messages between the worker and the server
// while the session runs.
//
// A session goes from "awaiting_handshake" (load) to "running" (ready) to "unloading" (unload, the
// worker's own request once a tool or no-view command has finished, or a missing ready) and ends
// when its worker exits. Every request the server sends is answered, with an error answer when
// its handler fails: the server would otherwise wait for ever.

const fs = require('node:fs');
const path = require('node:path');
const { randomUUID } = require('node:crypto');
const { performance } = require('node:perf_hooks');
const { finished } = require('node:stream');
const { Worker } = require('node:worker_threads');
const { FrameReader, encodeFrame, encodeTextFrame, frameTooLargeError } = require('./framing');
const log = require('./log');
const { Peer, describe } = require('./rpc');
const { extensionFolders } = require('./folders');
const { checkEntrypoint } = require('./entrypoint');

// The server has to send "Manager/ready" this soon after the answer to "Manager/load".
const HANDSHAKE_MS = 1000;
// How long a worker may take to answer "Lifecycle/shutdown" before it is ended anyway: a command
// stuck in a loop never reads its port.
const SHUTDOWN_MS = 5000;
// A view command's worker lives on this long after unload.
const VIEW_GRACE_MS = 5000;
// Crash reasons are cut to this many characters; an extension's error message can be any size.
const REASON_LIMIT = 64 * 1024;

function intervalFrom(env, name, fallback) {
  const text = env[name];
  const value = Number(text);
  return text !== undefined && text !== '' && Number.isFinite(value) && value >= 0 ? value : fallback;
}

// Tests shorten or lengthen the intervals through the environment, so that no outcome depends on
// how fast the machine is.
function intervals(env) {
  return {
    handshake: intervalFrom(env, 'ORVANTA_HANDSHAKE_TIMEOUT_MS', HANDSHAKE_MS),
    shutdown: intervalFrom(env, 'ORVANTA_SHUTDOWN_TIMEOUT_MS', SHUTDOWN_MS),
    viewGrace: intervalFrom(env, 'ORVANTA_VIEW_GRACE_MS', VIEW_GRACE_MS),
  };
}

function crashReason(error) {
  const text = error instanceof Error ? (error.stack ?? `${error.name}: ${error.message}`) : String(error);
  return text.length > REASON_LIMIT ? `${text.slice(0, REASON_LIMIT)}...` : text;
}

// One server message to a session's worker. The worker's "true" is not waited for: a worker busy
// for a long time would otherwise leave one waiting entry per message here. A worker that is gone
// loses the message, as it would have lost the request.
function sendMessage(session, msg) {
  try {
    session.client.send('Lifecycle/send_message', { msg });
  } catch {
    // the worker has ended
  }
}

function isRequest(message) {
  return (
    message !== null &&
    typeof message === 'object' &&
    typeof message.method === 'string' &&
    message.method !== '' &&
    message.id !== undefined &&
    message.id !== null
  );
}

class Manager {
  constructor({ scriptPath, input, output, env }) {
    this.scriptPath = scriptPath;
    this.input = input;
    this.output = output;
    this.intervals = intervals(env);
    this.sessions = new Map(); // session id -> session
    this.sessionOf = new Map(); // worker -> session
    this.pool = [];
  }

  start() {
    const reader = new FrameReader(
      (body) => this.onFrame(body),
      (length) => {
        // What follows the header cannot be cut into frames any more.
        log.error(`${frameTooLargeError(length)}; closing the connection`);
        process.exit(1);
      },
    );
    this.input.on('data', (chunk) => reader.push(chunk));
    // The server is gone; the spare worker would otherwise keep this process alive.
    this.input.on('end', () => process.exit(0));
    this.input.on('error', (error) => {
      log.error('Failed to read standard input:', error);
      process.exit(1);
    });
    this.output.on('error', (error) => {
      log.error('Failed to write standard output:', error);
      process.exit(1);
    });
    this.pool.push(this.createWorker('production'));
  }

  // Writes one message; returns the size error instead when it is too large to be sent.
  write(message) {
    return this.writeFrame(encodeFrame, message);
  }

  // The same for a message that is already JSON text.
  writeText(text) {
    return this.writeFrame(encodeTextFrame, text);
  }

  writeFrame(encode, message) {
    let error = null;
    const frame = encode(message, (length) => {
      error = frameTooLargeError(length);
    });
    if (frame) this.output.write(frame);
    return error;
  }

  answer(id, result) {
    const error = this.write({ jsonrpc: '2.0', id, result });
    if (error) this.answerError(id, error);
  }

  answerError(id, text) {
    this.write({ jsonrpc: '2.0', id, error: text });
  }

  onFrame(body) {
    let message;
    try {
      message = JSON.parse(body.toString('utf8'));
    } catch (error) {
      log.error('Failed to decode message:', error.message);
      return;
    }
    if (message === null || typeof message !== 'object') return;
    const { id, method, params } = message;
    if (id === undefined || id === null || typeof method !== 'string' || params === undefined) return;
    const handler = Manager.handlers[method];
    if (!handler) {
      this.answerError(id, `Method not found: ${method}`);
      return;
    }
    // Handled as they arrive; an answer that is known at once leaves at once, so such answers
    // keep the order of their requests.
    const fail = (error) => {
      log.error('Uncaught exception from handler:', error);
      this.answerError(id, describe(error));
    };
    let result;
    try {
      result = handler.call(this, params ?? {});
    } catch (error) {
      fail(error);
      return;
    }
    if (result instanceof Promise) result.then((value) => this.answer(id, value), fail);
    else this.answer(id, result);
  }

  createWorker(environment) {
    const worker = new Worker(this.scriptPath, {
      stdout: true,
      stderr: true,
      resourceLimits: { maxOldGenerationSizeMb: 1000 },
      workerData: { environment },
      env: { ...process.env },
    });
    worker.on('message', (text) => this.guard(() => this.onWorkerMessage(worker, text)));
    worker.on('error', (error) => this.guard(() => this.onWorkerError(worker, error)));
    worker.on('exit', (code) => this.guard(() => this.onWorkerExit(worker, code)));
    return worker;
  }

  guard(fn) {
    try {
      fn();
    } catch (error) {
      log.error('Uncaught exception from handler:', error);
    }
  }

  takeSpare() {
    let worker = this.pool.shift();
    if (!worker) {
      log.error('no worker in pool!');
      worker = this.createWorker('production');
    }
    this.pool.push(this.createWorker('production'));
    return worker;
  }

  load({ opts }) {
    if (opts === null || typeof opts !== 'object') throw new Error('Missing load options');
    // Checks and folders first: a load that fails here takes no worker.
    checkEntrypoint(opts.entrypoint);
    const folders = extensionFolders(opts.orvanta_path, opts.extension_id);
    fs.mkdirSync(folders.support, { recursive: true });
    fs.mkdirSync(folders.assets, { recursive: true });
    fs.mkdirSync(folders.output, { recursive: true });

    const id = randomUUID();
    const worker = opts.env === 'Development' ? this.createWorker('development') : this.takeSpare();
    const session = {
      id,
      worker,
      client: new Peer((text) => worker.postMessage(text)),
      status: 'awaiting_handshake',
      displayId: `${opts.extension_id}:${opts.command_name}`,
      payload: {
        entrypoint: opts.entrypoint,
        argumentValues: opts.arguments,
        preferenceValues: opts.preferences,
        launch_context: opts.launch_context,
        mode: opts.mode,
        support_path: folders.support,
        asset_path: folders.assets,
        is_raycast: opts.is_raycast,
        extension_name: opts.extension_name,
        owner_or_author_name: opts.owner_or_author_name,
        command_name: opts.command_name,
        launch_type: opts.launch_type,
        capabilities: opts.capabilities,
        cwd: opts.cwd,
        fallbackText: opts.fallbackText,
      },
      startedAt: null,
      pendingTermination: null,
      terminated: false, // the manager ended the worker
      unloaded: null, // the unload under way
      ended: false, // the worker has exited and the session is forgotten
      crashReported: false,
      failed: false, // the worker failed (an uncaught error), whoever ended it
      outputsWritten: null,
    };
    this.sessions.set(id, session);
    this.sessionOf.set(worker, session);
    session.client.subscribe('Lifecycle/unload_requested', () => this.unloadSession(session));
    session.outputsWritten = this.captureOutput(session, folders.output);

    log.info('Loaded extension', session.displayId);
    setTimeout(() => {
      if (session.status !== 'awaiting_handshake') return;
      log.error('worker for command', session.displayId, 'did not complete handshake under 1s, unloading...');
      this.unloadSession(session);
    }, this.intervals.handshake);
    return { session_id: id };
  }

  // The worker's standard output and error go to files that each load rewrites. Resolves once
  // both files hold everything the worker wrote.
  captureOutput(session, folder) {
    return Promise.all(
      ['stdout', 'stderr'].map((name) => {
        const source = session.worker[name];
        const file = fs.createWriteStream(path.join(folder, `${name}.txt`));
        file.on('error', (error) => {
          log.error(`Failed to write ${name}.txt of ${session.displayId}:`, error.message);
          source.unpipe(file);
          source.resume();
        });
        source.pipe(file);
        return new Promise((resolve) => finished(file, () => resolve()));
      }),
    );
  }

  ready({ session_id }) {
    const session = this.sessions.get(session_id);
    // A session being unloaded is as good as gone: starting it would turn its exit into a crash.
    if (!session || session.status === 'unloading') return { error: `No extension with session id ${session_id}` };
    if (session.status === 'running') return { error: `Extension with session id ${session_id} has already started` };
    return this.launch(session);
  }

  async launch(session) {
    session.status = 'running';
    session.startedAt = performance.now();
    log.info(`Started extension ${session.payload.extension_name}:${session.payload.command_name}`);
    try {
      return await session.client.request('Lifecycle/launch', { data: session.payload });
    } catch (reason) {
      // The worker crashed or exited before its launch was over.
      return { error: describe(reason) };
    }
  }

  messageExtension({ session_id, payload }) {
    const session = this.sessions.get(session_id);
    if (session) sendMessage(session, payload);
    return true;
  }

  unload({ session_id }) {
    const session = this.sessions.get(session_id);
    if (!session) return false;
    return this.unloadSession(session).then(() => true);
  }

  unloadSession(session) {
    if (session.ended) return Promise.resolve();
    if (session.unloaded) return session.unloaded;
    session.status = 'unloading';
    session.unloaded = (async () => {
      const answer = await this.shutdown(session);
      if (answer === 'timeout')
        log.error('worker for command', session.displayId, `did not answer shutdown under ${this.intervals.shutdown} ms, ending it`);
      if (answer === 'answered' && session.payload.mode === 'View')
        session.pendingTermination = setTimeout(() => this.terminate(session), this.intervals.viewGrace);
      else this.terminate(session);
      const ranFor = session.startedAt === null ? 0 : Math.floor(performance.now() - session.startedAt) / 1000;
      log.info('Unloaded extension', session.displayId, `(ran for ${ranFor} s)`);
    })();
    return session.unloaded;
  }

  // A worker that the manager ends exits with code 1, which is no failure of the command.
  terminate(session) {
    session.terminated = true;
    session.worker.terminate();
  }

  // "answered", "gone" (the worker ended first) or "timeout".
  shutdown(session) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve('timeout'), this.intervals.shutdown);
      const settle = (answer) => {
        clearTimeout(timer);
        resolve(answer);
      };
      session.client.request('Lifecycle/shutdown', {}).then(
        () => settle('answered'),
        () => settle('gone'),
      );
    });
  }

  onWorkerMessage(worker, text) {
    const session = this.sessionOf.get(worker);
    if (!session) return; // a spare worker has nothing to say
    if (typeof text !== 'string') {
      log.error(`Failed to decode message of worker ${session.displayId}: not a text`);
      return;
    }
    let message;
    try {
      message = JSON.parse(text);
    } catch (error) {
      log.error(`Failed to decode message of worker ${session.displayId}:`, error.message);
      return;
    }
    if (session.status === 'running') this.forward(session, text, message);
    else if (session.status === 'awaiting_handshake') log.debug(`message of ${session.displayId} before ready not forwarded`);
    session.client.handle(message);
  }

  // The worker's text goes into the frame as JSON, not as a string holding it, so that a render
  // tree is neither escaped again nor grown by its escapes. That is safe because the text was just
  // parsed: it is exactly one JSON value and cannot reach past its place in the frame.
  forward(session, text, message) {
    const head = JSON.stringify({ jsonrpc: '2.0', method: 'Manager/extensionMessage' });
    const error = this.writeText(
      `${head.slice(0, -1)},"params":{"session_id":${JSON.stringify(session.id)},"payload":${text}}}`,
    );
    if (!error) return;
    log.error(`Message of ${session.displayId} not sent:`, error);
    // The call that needed the frame fails instead of waiting for an answer that cannot come.
    if (isRequest(message)) {
      const answer = JSON.stringify({ jsonrpc: '2.0', method: '', id: message.id, error });
      sendMessage(session, answer);
    }
  }

  reportCrash(session, reason) {
    if (session.crashReported) return; // the first cause is the one worth telling
    session.crashReported = true;
    this.write({ jsonrpc: '2.0', method: 'Manager/extensionCrash', params: { session_id: session.id, reason } });
  }

  onWorkerError(worker, error) {
    log.error('worker error:', error);
    const session = this.sessionOf.get(worker);
    if (!session) return;
    const reason = crashReason(error);
    session.failed = true;
    if (session.status === 'running') this.reportCrash(session, reason);
    // The worker is ending: nothing it was asked will be answered.
    session.client.failPending(reason);
  }

  onWorkerExit(worker, code) {
    const session = this.sessionOf.get(worker);
    if (!session) {
      const index = this.pool.indexOf(worker);
      if (index >= 0) this.pool.splice(index, 1);
      log.error('spare worker exited with code', code);
      return;
    }
    // The files are complete before anyone hears of the exit.
    session.outputsWritten.then(() => this.guard(() => this.endSession(session, code)));
  }

  endSession(session, code) {
    // Only a worker that ended by itself, before its unload or with a failure, is a fault worth
    // the error log: the ends the manager asked for come with every closed command. A failure
    // stays one where the manager ended the worker too, as it does when the failure came before
    // the answer to its shutdown.
    if (!session.failed && (session.terminated || (session.status === 'unloading' && code === 0)))
      log.info('Worker', session.displayId, 'ended');
    else log.error('Worker', session.displayId, 'exited with code', code);
    let reason = 'Extension was unloaded';
    if (session.status !== 'unloading') {
      reason = `Extension exited prematurely with exit code ${code}`;
      if (session.status === 'running') this.reportCrash(session, reason);
    } else {
      clearTimeout(session.pendingTermination);
    }
    session.ended = true;
    session.client.failPending(reason);
    this.sessions.delete(session.id);
    this.sessionOf.delete(session.worker);
  }
}

Manager.handlers = {
  'Manager/load': Manager.prototype.load,
  'Manager/ready': Manager.prototype.ready,
  'Manager/messageExtension': Manager.prototype.messageExtension,
  'Manager/unload': Manager.prototype.unload,
};
Object.setPrototypeOf(Manager.handlers, null);

function startManager(scriptPath) {
  const manager = new Manager({ scriptPath, input: process.stdin, output: process.stdout, env: process.env });
  manager.start();
  return manager;
}

module.exports = { startManager, intervals };
