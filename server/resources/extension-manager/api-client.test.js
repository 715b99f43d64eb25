'use strict';
// The extension's API client, seen from the server: calls that leave as "Manager/extensionMessage",
// answers and events that come back through "Manager/messageExtension".

const test = require('node:test');
const assert = require('node:assert/strict');
const { LIMIT, withManager, load } = require('./test-peer');

const TIMEOUT = { timeout: 60000 };

const CLIENT_EXTENSION = `async () => {
  const client = globalThis.orvanta.client;
  const value = await client.Storage.get('greeting');
  let failure;
  try {
    await client.Clipboard.readContent();
  } catch (error) {
    failure = error;
  }
  const event = await new Promise((resolve) => {
    const stop = client.EventCore.subscribe('handlerActivated', (params) => {
      stop();
      resolve(params);
    });
    client.request('Test/subscribed', {});
  });
  await client.request('Test/report', { value, failure, event });
}`;

test('calls, answers, failures, events and requests to the client', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const sessionId = await load(peer, sandbox.options(sandbox.extension(CLIENT_EXTENSION)));
    const server = (message) => peer.reply(sessionId, message);

    // Before ready: the client answers the stray request, and the answer goes nowhere.
    await server({ jsonrpc: '2.0', id: 99, method: 'Foo/bar', params: {} });
    await peer.log('before ready not forwarded');
    const readyId = peer.send('Manager/ready', { session_id: sessionId });

    const get = await peer.extensionMessage(sessionId, (m) => m.method === 'Storage/get');
    assert.deepEqual(get, { jsonrpc: '2.0', id: 1, method: 'Storage/get', params: { key: 'greeting' } });
    await server({ id: 1, jsonrpc: '2.0', result: 'hello' });

    const read = await peer.extensionMessage(sessionId, (m) => m.method === 'Clipboard/readContent');
    assert.deepEqual(read, { jsonrpc: '2.0', id: 2, method: 'Clipboard/readContent', params: {} });
    await server({ jsonrpc: '2.0', method: '', id: 2, error: 'no clipboard' });

    const subscribed = await peer.extensionMessage(sessionId, (m) => m.method === 'Test/subscribed');
    assert.equal(subscribed.id, 3);
    await server({ jsonrpc: '2.0', method: 'EventCore/handlerActivated', params: { id: 'handler-1', args: [1, 'a'] } });
    await server({ jsonrpc: '2.0', id: 7, method: 'UI/doSomething', params: {} });

    const report = await peer.extensionMessage(sessionId, (m) => m.method === 'Test/report');
    assert.equal(report.id, 4);
    assert.deepEqual(report.params, {
      value: 'hello',
      failure: 'no clipboard',
      event: { id: 'handler-1', args: [1, 'a'] },
    });
    const refused = await peer.extensionMessage(sessionId, (m) => m.id === 7 && m.method === undefined);
    assert.deepEqual(refused, { jsonrpc: '2.0', id: 7, error: 'Method not found: UI/doSomething' });

    await server({ id: 4, jsonrpc: '2.0', result: null });
    assert.deepEqual((await peer.answerTo(readyId)).result, {});
    const forwarded = peer.extensionMessages(sessionId);
    assert.equal(forwarded.find((m) => m.id === 99), undefined);
    assert.deepEqual(
      forwarded.filter((m) => m.method?.includes('/') && !m.method.startsWith('Lifecycle/')).map((m) => m.id),
      [1, 2, 3, 4],
    );
  }));

test('a call whose frame would exceed the limit is refused', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    // The body of the frame that carries a render of n characters "x" with id 1.
    const bodyFor = (n) =>
      Buffer.byteLength(JSON.stringify({
        jsonrpc: '2.0',
        method: 'Manager/extensionMessage',
        params: {
          session_id: '0'.repeat(36),
          payload: { jsonrpc: '2.0', id: 1, method: 'UI/render', params: { json: 'x'.repeat(n) } },
        },
      }));
    // Each further "x" adds one byte: `largest` makes a frame of exactly the limit.
    const largest = LIMIT - bodyFor(0);

    const opts = sandbox.options(
      sandbox.extension(`async (props) => {
        const client = globalThis.orvanta.client;
        const outcomes = [];
        for (const size of props.arguments.sizes) {
          try {
            // A flat string: one made by repeat() is slow to serialize the first time.
            outcomes.push(await client.UI.render(Buffer.alloc(size, 'x').toString('latin1')));
          } catch (error) {
            outcomes.push(error);
          }
        }
        await client.request('Test/report', { outcomes });
      }`),
      { arguments: { sizes: [largest, largest + 1] } },
    );
    const sessionId = await load(peer, opts);
    const readyId = peer.send('Manager/ready', { session_id: sessionId });
    const render = await peer.extensionMessage(sessionId, (m) => m.method === 'UI/render');
    assert.equal(render.params.json.length, largest);
    assert.equal(Math.max(...peer.frameSizes), LIMIT);
    await peer.reply(sessionId, { id: render.id, jsonrpc: '2.0', result: null });

    const report = await peer.extensionMessage(sessionId, (m) => m.method === 'Test/report');
    assert.deepEqual(report.params.outcomes, [null, `Message of ${LIMIT + 1} bytes exceeds the limit of ${LIMIT} bytes`]);
    await peer.reply(sessionId, { id: report.id, jsonrpc: '2.0', result: null });
    assert.deepEqual((await peer.answerTo(readyId)).result, {});
    assert.equal(Math.max(...peer.frameSizes), LIMIT);
    await peer.log('Message of sample:command not sent:');
  }));
