'use strict';
// The JSON-RPC peer on its own: what it keeps while answers are outstanding.

const test = require('node:test');
const assert = require('node:assert/strict');
const { Peer } = require('./rpc');

test('requests sent without waiting keep nothing, however late their answers come', () => {
  const sent = [];
  const peer = new Peer((text) => sent.push(JSON.parse(text)));
  for (let i = 0; i < 5000; i += 1) peer.send('Lifecycle/send_message', { msg: `m${i}` });
  assert.equal(peer.pending.size, 0);
  assert.equal(sent.length, 5000);
  assert.deepEqual(sent[4999], { jsonrpc: '2.0', id: 5000, method: 'Lifecycle/send_message', params: { msg: 'm4999' } });

  // Their ids are not reused by a waited request, and their answers settle nothing.
  const waited = peer.request('Test/echo', {});
  const waitedId = sent.at(-1).id;
  assert.equal(waitedId, 5001);
  peer.handle({ jsonrpc: '2.0', id: 17, result: true });
  assert.equal(peer.pending.size, 1);
  peer.handle({ jsonrpc: '2.0', id: waitedId, result: 'echoed' });
  return waited.then((result) => {
    assert.equal(result, 'echoed');
    assert.equal(peer.pending.size, 0);
  });
});

test('a send on a channel that is gone throws and keeps nothing', () => {
  const peer = new Peer(() => {
    throw new Error('worker ended');
  });
  assert.throws(() => peer.send('Lifecycle/send_message', { msg: 'x' }), /worker ended/);
  assert.equal(peer.pending.size, 0);
});
