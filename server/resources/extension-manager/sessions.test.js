'use strict';
// Sessions: one worker each, the handshake that must follow a load, unload.

const test = require('node:test');
const assert = require('node:assert/strict');
const { intervals } = require('./manager');
const { withManager, load, workerExit } = require('./test-peer');

const TIMEOUT = { timeout: 30000 };
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

test('two loads of one command run in two workers', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const opts = sandbox.options(sandbox.extension("() => require('node:worker_threads').threadId"), { mode: 'Tool' });
    const first = await load(peer, opts);
    const second = await load(peer, opts);
    assert.match(first, UUID);
    assert.match(second, UUID);
    assert.notEqual(first, second);
    const threads = [];
    for (const sessionId of [first, second]) {
      const { output } = await peer.result('Manager/ready', { session_id: sessionId });
      threads.push(output);
    }
    assert.notEqual(threads[0], threads[1]);
    await peer.log('Loaded extension sample:command');
    await peer.log('Started extension sample-extension:command');
  }));

test('the handshake interval is one second unless the environment says otherwise', () => {
  assert.equal(intervals({}).handshake, 1000);
  assert.equal(intervals({ ORVANTA_HANDSHAKE_TIMEOUT_MS: '25' }).handshake, 25);
  assert.equal(intervals({ ORVANTA_HANDSHAKE_TIMEOUT_MS: 'soon' }).handshake, 1000);
  assert.equal(intervals({}).shutdown, 5000);
});

test('a session not made ready in time is unloaded', TIMEOUT, () =>
  withManager(
    async (peer, sandbox) => {
      const opts = sandbox.options(sandbox.extension('() => {}'));
      const sessionId = await load(peer, opts);
      const line = await peer.log('did not complete handshake');
      assert.deepEqual(line, {
        level: 'error',
        text: 'worker for command sample:command did not complete handshake under 1s, unloading...',
      });
      // Too late, whether or not its worker has ended yet.
      assert.deepEqual(await peer.result('Manager/ready', { session_id: sessionId }), {
        error: `No extension with session id ${sessionId}`,
      });
      await workerExit(peer, opts);
      assert.deepEqual(await peer.result('Manager/ready', { session_id: sessionId }), {
        error: `No extension with session id ${sessionId}`,
      });
      assert.deepEqual(peer.notifications('Manager/extensionCrash'), []);
    },
    { ORVANTA_HANDSHAKE_TIMEOUT_MS: '0' },
  ));

test('unloading a running command ends its worker and answers its launch', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    // A no-view command that never finishes.
    const opts = sandbox.options(sandbox.extension('() => new Promise(() => {})'));
    const sessionId = await load(peer, opts);
    const readyId = peer.send('Manager/ready', { session_id: sessionId });
    await peer.log('Started extension');

    // Two unloads at once: one shutdown, one log line, both answered true.
    const unloads = [
      peer.call('Manager/unload', { session_id: sessionId }),
      peer.call('Manager/unload', { session_id: sessionId }),
    ];
    assert.deepEqual((await Promise.all(unloads)).map((answer) => answer.result), [true, true]);
    const unloaded = await peer.log('Unloaded extension');
    assert.match(unloaded.text, /^Unloaded extension sample:command \(ran for \d+(\.\d{1,3})? s\)$/);
    assert.equal(unloaded.level, 'info');

    assert.deepEqual((await peer.answerTo(readyId)).result, { error: 'Extension was unloaded' });
    // The manager ended it, which is no failure: no "exited with code 1" that reads as one.
    assert.deepEqual(await workerExit(peer, opts), { level: 'info', text: 'Worker sample:command ended' });
    assert.equal(peer.logs.items.filter((line) => line.text.startsWith('Unloaded extension')).length, 1);
    assert.equal(await peer.result('Manager/unload', { session_id: sessionId }), false);
    assert.deepEqual(peer.notifications('Manager/extensionCrash'), []);
  }));

test('a command that never reads its messages is ended when it does not answer shutdown', TIMEOUT, () =>
  withManager(
    async (peer, sandbox) => {
      // It says so through the API just before it starts spinning.
      const opts = sandbox.options(
        sandbox.extension("() => { globalThis.orvanta.client.Storage.get('spinning'); for (;;) {} }"),
      );
      const sessionId = await load(peer, opts);
      const readyId = peer.send('Manager/ready', { session_id: sessionId });
      await peer.extensionMessage(sessionId, (m) => m.method === 'Storage/get');
      assert.equal(await peer.result('Manager/unload', { session_id: sessionId }), true);
      await peer.log('worker for command sample:command did not answer shutdown under 0 ms, ending it');
      await workerExit(peer, opts);
      assert.deepEqual((await peer.answerTo(readyId)).result, { error: 'Extension was unloaded' });
    },
    { ORVANTA_SHUTDOWN_TIMEOUT_MS: '0' },
  ));

test('ready twice for one session starts it once', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const opts = sandbox.options(sandbox.extension('() => new Promise(() => {})'));
    const sessionId = await load(peer, opts);
    peer.send('Manager/ready', { session_id: sessionId });
    assert.deepEqual(await peer.result('Manager/ready', { session_id: sessionId }), {
      error: `Extension with session id ${sessionId} has already started`,
    });
  }));
