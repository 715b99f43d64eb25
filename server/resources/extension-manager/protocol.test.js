'use strict';
// The manager's side of the pipe: frames, the four requests, and what it answers when something
// is wrong.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { frame, withManager } = require('./test-peer');

const TIMEOUT = { timeout: 30000 };

test('requests about sessions that do not exist', TIMEOUT, () =>
  withManager(async (peer) => {
    const cases = [
      ['Manager/ready', { session_id: 'x' }, { error: 'No extension with session id x' }],
      ['Manager/unload', { session_id: 'x' }, false],
      ['Manager/messageExtension', { session_id: 'x', payload: '{}' }, true],
    ];
    for (const [method, params, expected] of cases) {
      const answer = await peer.call(method, params);
      assert.equal(answer.jsonrpc, '2.0');
      assert.deepEqual(answer.result, expected, method);
    }
  }));

test('an unknown method and a failing handler get error answers', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const unknown = await peer.call('Manager/restart', {});
    assert.deepEqual(unknown, { jsonrpc: '2.0', id: unknown.id, error: 'Method not found: Manager/restart' });

    assert.equal((await peer.call('Manager/load', {})).error, 'Missing load options');

    // The data folder is a file: no folder can be made in it.
    const file = path.join(sandbox.root, 'a-file');
    fs.writeFileSync(file, '');
    const failed = await peer.call('Manager/load', { opts: sandbox.options(sandbox.extension('() => {}'), { orvanta_path: file }) });
    assert.match(failed.error, /ENOTDIR|EEXIST/);
    assert.equal(failed.result, undefined);
    await peer.log('Uncaught exception from handler:');
  }));

test('frames split into single bytes and frames sharing one write are handled in order', TIMEOUT, () =>
  withManager(async (peer) => {
    const bytes = frame({ jsonrpc: '2.0', id: 100, method: 'Manager/unload', params: { session_id: 'a' } });
    for (const byte of bytes) {
      await new Promise((resolve) => peer.child.stdin.write(Buffer.of(byte), resolve));
    }
    assert.equal((await peer.answerTo(100)).result, false);

    peer.write(
      Buffer.concat([
        frame({ jsonrpc: '2.0', id: 201, method: 'Manager/ready', params: { session_id: 'b' } }),
        frame({ jsonrpc: '2.0', id: 202, method: 'Manager/unload', params: { session_id: 'b' } }),
        frame({ jsonrpc: '2.0', id: 203, method: 'Manager/messageExtension', params: { session_id: 'b', payload: '' } }),
      ]),
    );
    await peer.answerTo(203);
    const answers = peer.messages.items.filter((m) => m.id > 200).map((m) => [m.id, m.result]);
    assert.deepEqual(answers, [
      [201, { error: 'No extension with session id b' }],
      [202, false],
      [203, true],
    ]);
  }));

test('messages that are no request are passed over', TIMEOUT, () =>
  withManager(async (peer) => {
    peer.write(frame('')); // an empty frame
    peer.write(frame('{"jsonrpc":')); // not JSON
    peer.write(frame({ jsonrpc: '2.0', method: 'Manager/unload', params: { session_id: 'a' } })); // no id
    peer.write(frame({ jsonrpc: '2.0', id: 50, method: 'Manager/unload' })); // no params
    peer.write(frame({ jsonrpc: '2.0', id: 51, params: {} })); // no method
    assert.equal(await peer.result('Manager/unload', { session_id: 'a' }), false);
    // Everything before the last request would have been answered before it.
    assert.deepEqual(
      peer.messages.items.map((m) => m.id),
      [1],
    );
    await peer.log('Failed to decode message:');
  }));

test('a frame header above the limit ends the manager', TIMEOUT, () =>
  withManager(async (peer) => {
    const header = Buffer.alloc(4);
    header.writeUInt32BE(16 * 1024 * 1024 + 1, 0);
    peer.write(header);
    const { code } = await peer.exit;
    assert.equal(code, 1);
    await peer.log('Message of 16777217 bytes exceeds the limit of 16777216 bytes');
  }));
