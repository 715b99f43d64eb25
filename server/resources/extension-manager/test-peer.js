'use strict';
// What the tests of the extension-manager script share: the joined script started as the server
// starts it, played with over its framed pipe, and tiny CommonJS extensions written to a temporary
// folder. Nothing waits for a time to pass: every wait is for a message or a log line, and the
// handshake interval is long unless a test shortens it.

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const SCRIPT = process.env.ORVANTA_EXTENSION_MANAGER_SCRIPT;
if (!SCRIPT || !fs.existsSync(SCRIPT))
  throw new Error('ORVANTA_EXTENSION_MANAGER_SCRIPT must name the joined script (the build writes it)');

const LIMIT = 16 * 1024 * 1024;

// The parsed payload of a "Manager/extensionMessage", parsed once: payloads can be megabytes.
const payloads = new WeakMap();
function payloadOf(message) {
  // The manager puts the extension's message into the frame as JSON; a text is the older form.
  const { payload } = message.params;
  if (!payloads.has(message)) payloads.set(message, typeof payload === 'string' ? JSON.parse(payload) : payload);
  return payloads.get(message);
}

// The render tree of a "UI/render" request: JSON in the request, or (from the API's own
// UI.render) a text holding it.
function treeOf(render) {
  const { json } = render.params;
  return typeof json === 'string' ? JSON.parse(json) : json;
}

// A test for a session's renders, each handed to it in order: true for an update of its views,
// false for the render that answers a handler which changed nothing (no view changed, and the
// stack is as long as before).
function viewUpdates() {
  let length = -1;
  return (render) => {
    const { views } = treeOf(render);
    const update = views.length !== length || views.some((view) => view.dirty);
    length = views.length;
    return update;
  };
}

function frame(message) {
  const body = Buffer.from(typeof message === 'string' ? message : JSON.stringify(message), 'utf8');
  const header = Buffer.alloc(4);
  header.writeUInt32BE(body.length, 0);
  return Buffer.concat([header, body]);
}

// Things that arrive and things waited for: a wait is met by what came before it too.
class Inbox {
  constructor() {
    this.items = [];
    this.waiters = [];
    this.listeners = [];
  }
  // `listener(item)` sees every item that arrives from now on, before the waits do.
  listen(listener) {
    this.listeners.push(listener);
  }
  add(item) {
    this.items.push(item);
    for (const listener of this.listeners) listener(item);
    this.waiters = this.waiters.filter(({ test, resolve }) => {
      if (!test(item)) return true;
      resolve(item);
      return false;
    });
  }
  find(test) {
    return this.items.find(test);
  }
  wait(test) {
    const found = this.items.find(test);
    if (found !== undefined) return Promise.resolve(found);
    return new Promise((resolve) => this.waiters.push({ test, resolve }));
  }
}

class ManagerPeer {
  constructor(env) {
    this.child = spawn(process.execPath, [SCRIPT], {
      env: { ...process.env, ORVANTA_HANDSHAKE_TIMEOUT_MS: '3600000', ...env },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    this.messages = new Inbox();
    this.logs = new Inbox();
    this.frameSizes = [];
    this.nextId = 1;
    this.exit = new Promise((resolve) => this.child.on('exit', (code, signal) => resolve({ code, signal })));

    // Chunks are joined once a frame is complete: large frames come in many small chunks.
    let chunks = [];
    let size = 0;
    this.child.stdout.on('data', (chunk) => {
      chunks.push(chunk);
      size += chunk.length;
      for (;;) {
        if (size < 4) return;
        if (chunks[0].length < 4) chunks = [Buffer.concat(chunks)];
        const length = chunks[0].readUInt32BE(0);
        if (size < 4 + length) return;
        const all = chunks.length === 1 ? chunks[0] : Buffer.concat(chunks);
        this.frameSizes.push(length);
        this.messages.add(JSON.parse(all.subarray(4, 4 + length).toString('utf8')));
        const rest = all.subarray(4 + length);
        chunks = rest.length > 0 ? [rest] : [];
        size = rest.length;
      }
    });
    let text = '';
    this.child.stderr.setEncoding('utf8');
    this.child.stderr.on('data', (chunk) => {
      text += chunk;
      let end;
      while ((end = text.indexOf('\n')) >= 0) {
        const line = text.slice(0, end);
        text = text.slice(end + 1);
        const tab = line.indexOf('\t');
        this.logs.add(tab < 0 ? { level: '', text: line } : { level: line.slice(0, tab), text: line.slice(tab + 1) });
      }
    });
    this.child.stdin.on('error', () => {}); // a test may end the process first
  }

  write(bytes) {
    this.child.stdin.write(bytes);
  }

  // Sends a request and returns its id.
  send(method, params) {
    const id = this.nextId++;
    this.write(frame({ jsonrpc: '2.0', id, method, params }));
    return id;
  }

  answerTo(id) {
    return this.messages.wait((m) => m.id === id && m.method === undefined);
  }

  // The response message of a request.
  async call(method, params) {
    return this.answerTo(this.send(method, params));
  }

  // The result of a request, which must not fail.
  async result(method, params) {
    const answer = await this.call(method, params);
    assert.equal(answer.error, undefined, `${method} failed: ${answer.error}`);
    return answer.result;
  }

  notification(method, test = () => true) {
    return this.messages.wait((m) => m.method === method && m.id === undefined && test(m.params));
  }

  notifications(method) {
    return this.messages.items.filter((m) => m.method === method && m.id === undefined);
  }

  // The API messages a session's extension sent, parsed.
  extensionMessages(sessionId) {
    return this.notifications('Manager/extensionMessage')
      .filter((m) => m.params.session_id === sessionId)
      .map(payloadOf);
  }

  extensionMessage(sessionId, test = () => true) {
    return this.messages
      .wait(
        (m) =>
          m.method === 'Manager/extensionMessage' &&
          m.id === undefined &&
          m.params.session_id === sessionId &&
          test(payloadOf(m)),
      )
      .then(payloadOf);
  }

  // Answers an extension's call the way the server does.
  reply(sessionId, message) {
    return this.result('Manager/messageExtension', { session_id: sessionId, payload: JSON.stringify(message) });
  }

  // Log lines and messages travel on two pipes: a line written before an answer may be read after
  // it, so tests wait for lines rather than look whether they are there.
  log(test) {
    const match = typeof test === 'string' ? (line) => line.text.includes(test) : (line) => test.test(line.text);
    return this.logs.wait(match);
  }

  async stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill();
    await this.exit;
  }
}

// A temporary data folder with extensions in it; removed with `remove`.
class Sandbox {
  constructor() {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'orvanta-extension-manager-'));
    this.data = path.join(this.root, 'data');
    fs.mkdirSync(this.data);
    this.count = 0;
  }

  // Writes a CommonJS module whose default export's "default" is `body` (the source of a
  // function expression, or anything else for a module that exports no function).
  extension(body, { raw = false } = {}) {
    const file = path.join(this.root, `command-${++this.count}.js`);
    fs.writeFileSync(file, raw ? body : `'use strict';\nexports.default = ${body};\n`);
    return file;
  }

  options(entrypoint, overrides = {}) {
    return {
      mode: 'NoView',
      env: 'Production',
      orvanta_path: this.data,
      entrypoint,
      is_raycast: false,
      command_name: 'command',
      extension_id: 'sample',
      extension_name: 'sample-extension',
      owner_or_author_name: 'someone',
      arguments: {},
      preferences: {},
      launch_context: null,
      launch_type: 'User',
      capabilities: { browserExtension: false, windowManagement: true, wallpaper: false, fileSearch: true },
      ...overrides,
    };
  }

  remove() {
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}

// Loads a command and returns its session id.
async function load(peer, opts) {
  return (await peer.result('Manager/load', { opts })).session_id;
}

// Loads and starts a command; returns the session id and the answer to ready.
async function launch(peer, opts) {
  const sessionId = await load(peer, opts);
  const ready = await peer.result('Manager/ready', { session_id: sessionId });
  return { sessionId, ready };
}

// Resolves once the session's worker has exited and the session is forgotten: its line says
// "ended" after a normal end, "exited with code N" after any other.
function workerExit(peer, opts) {
  const worker = `Worker ${opts.extension_id}:${opts.command_name} `;
  return peer.log({ test: (text) => text.includes(`${worker}ended`) || text.includes(`${worker}exited with code`) });
}

// Runs `fn(peer, sandbox)` against a fresh manager, stopping and cleaning up whatever happens.
async function withManager(fn, env = {}) {
  const sandbox = new Sandbox();
  const peer = new ManagerPeer(env);
  try {
    return await fn(peer, sandbox);
  } finally {
    await peer.stop();
    sandbox.remove();
  }
}

module.exports = { SCRIPT, LIMIT, frame, payloadOf, treeOf, viewUpdates, ManagerPeer, Sandbox, load, launch, workerExit, withManager };
