'use strict';
// What the API package's tests share: the server's side of the extension API, played over the
// joined script's pipe. It answers every request of a launched extension (null unless the test
// gives an answer, or holds the method to answer it itself), sends events, and records each
// request so that the test can hold it against the server's method index: a method the server
// does not serve, or a params key it does not read, fails the test.
//
// Extensions are tiny CommonJS modules that import both packages; `report(name, value)` sends
// "Test/<name>" with the value, which the test waits for.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const { withManager, load, payloadOf, treeOf, viewUpdates } = require('../test-peer');

const PRELUDE = `'use strict';
const React = require('react');
const h = React.createElement;
const api = require('@orvanta/api');
const raycast = require('@raycast/api');
const report = (name, value) => globalThis.orvanta.client.request('Test/' + name, value === undefined ? null : value);
const failure = (error) => (error instanceof Error ? { message: error.message } : { raw: error });
`;

// method -> its params keys, as the server's method index lists them.
function readMethodIndex() {
  const file = process.env.ORVANTA_METHOD_INDEX;
  if (!file) throw new Error('ORVANTA_METHOD_INDEX must name the server\'s method_index.h');
  const index = new Map();
  for (const match of fs.readFileSync(file, 'utf8').matchAll(/MethodRow\{"([^"]+)", "([^"]*)",/g))
    index.set(match[1], match[2] === '' ? [] : match[2].split(' '));
  if (index.size === 0) throw new Error(`no methods in ${file}`);
  return index;
}
const METHOD_INDEX = readMethodIndex();

class ApiServer {
  constructor(peer, sandbox) {
    this.peer = peer;
    this.sandbox = sandbox;
    this.answers = new Map(); // method -> function of (params, message) giving the result
    this.held = new Set();
    this.requests = []; // {sessionId, message}
    this.count = 0;
    peer.messages.listen((item) => this.receive(item));
  }

  // Answers `method` with `answer(params, message)`; a throw is an error reply with its message.
  answer(method, answer) {
    this.answers.set(method, typeof answer === 'function' ? answer : () => answer);
    return this;
  }

  // Requests of `method` wait for the test's `reply`.
  hold(method) {
    this.held.add(method);
    return this;
  }

  receive(item) {
    if (item.method !== 'Manager/extensionMessage' || item.id !== undefined) return;
    const message = payloadOf(item);
    if (typeof message.method !== 'string' || message.id === undefined || message.method.startsWith('Lifecycle/')) return;
    const sessionId = item.params.session_id;
    this.requests.push({ sessionId, message });
    if (this.held.has(message.method)) return;
    let reply;
    try {
      const answer = this.answers.get(message.method);
      reply = { result: answer ? (answer(message.params, message) ?? null) : null };
    } catch (error) {
      reply = { method: '', error: error.message };
    }
    // Nobody waits for this reply; a manager that went is the test's failure, seen elsewhere.
    this.peer.reply(sessionId, { jsonrpc: '2.0', id: message.id, ...reply }).catch(() => {});
  }

  reply(request, result) {
    return this.peer.reply(request.sessionId, { jsonrpc: '2.0', id: request.message.id, result });
  }

  fail(request, error) {
    return this.peer.reply(request.sessionId, { jsonrpc: '2.0', id: request.message.id, method: '', error });
  }

  notify(sessionId, method, params) {
    return this.peer.reply(sessionId, { jsonrpc: '2.0', method, params });
  }

  // The index-th request of `method` (of `sessionId` when given), once it has come.
  request(method, { index = 0, sessionId, where = () => true } = {}) {
    let seen = 0;
    const test = (item) => {
      if (item.method !== 'Manager/extensionMessage' || item.id !== undefined) return false;
      if (sessionId !== undefined && item.params.session_id !== sessionId) return false;
      const message = payloadOf(item);
      return message.method === method && message.id !== undefined && where(message) && seen++ === index;
    };
    return this.peer.messages.wait(test).then((item) => ({ sessionId: item.params.session_id, message: payloadOf(item) }));
  }

  // The params of the first "Test/<name>" report.
  async report(name, options) {
    return (await this.request(`Test/${name}`, options)).message.params;
  }

  // The API requests sent so far (no reports), as [method, params].
  sent(sessionId) {
    return this.requests
      .filter((r) => (sessionId === undefined || r.sessionId === sessionId) && !r.message.method.startsWith('Test/'))
      .map((r) => [r.message.method, r.message.params]);
  }

  // Starts a command whose module is PRELUDE + `body` (which assigns `exports.default`); ready is
  // sent but not waited for.
  async launch(body, overrides = {}) {
    const entry = this.sandbox.extension(`${PRELUDE}${body}\n`, { raw: true });
    const opts = this.sandbox.options(entry, { command_name: `command-${++this.count}`, ...overrides });
    const sessionId = await load(this.peer, opts);
    const ready = this.peer.call('Manager/ready', { session_id: sessionId });
    return { sessionId, opts, ready };
  }

  // The index-th update of a session's views, parsed.
  async render(sessionId, index = 0) {
    const request = await this.request('UI/render', { sessionId, index, where: viewUpdates() });
    return treeOf(request.message);
  }

  // Every request sent must be one the server serves, with keys it reads.
  assertRequestsInIndex() {
    for (const { message } of this.requests) {
      if (message.method.startsWith('Test/')) continue;
      const keys = METHOD_INDEX.get(message.method);
      assert.ok(keys, `${message.method} is not in the server's method index`);
      for (const key of Object.keys(message.params ?? {}))
        assert.ok(keys.includes(key), `${message.method} sends "${key}", which the server does not read`);
    }
  }
}

// Runs `fn(server, sandbox)` against a fresh manager; then checks the requests against the index.
function withApi(fn, env = {}) {
  return withManager(async (peer, sandbox) => {
    const server = new ApiServer(peer, sandbox);
    const result = await fn(server, sandbox);
    server.assertRequestsInIndex();
    return result;
  }, env);
}

module.exports = { withApi, METHOD_INDEX };
