'use strict';
// `AI.ask`: the answer streamed through its events, whatever their order against the answer to
// "AI/ask"; failures; and aborts before, during and after the request.

const test = require('node:test');
const assert = require('node:assert/strict');
const { withApi } = require('./test-server');

const TIMEOUT = { timeout: 60000 };

const data = (completionId, text, done = false) => ['AI/dataReceived', { completionId, data: text, done }];

test('the answer comes in pieces to the data listeners and whole to the promise', TIMEOUT, () =>
  withApi(async (server) => {
    server.hold('AI/ask');
    const { sessionId } = await server.launch(`exports.default = async () => {
      const results = [];
      for (const prompt of ['first', 'second']) {
        const chunks = [];
        const answer = api.AI.ask(prompt, { model: 'lab:m' }).on('data', (chunk) => chunks.push(chunk));
        results.push({ text: await answer, chunks });
      }
      await report('answers', results);
    };`);
    // The first answer's events come after the answer to "AI/ask", the second's before it.
    const first = await server.request('AI/ask');
    assert.deepEqual(first.message.params, { prompt: 'first', options: { model: 'lab:m' } });
    await server.reply(first, 'c1');
    for (const [method, params] of [data('c0', 'not mine'), data('c1', 'Hel'), data('c1', 'lo'), data('c1', '', true), data('c1', 'late')])
      await server.notify(sessionId, method, params);
    const second = await server.request('AI/ask', { index: 1 });
    for (const [method, params] of [data('c2', 'Wor'), data('c2', 'ld', true)]) await server.notify(sessionId, method, params);
    await server.reply(second, 'c2');
    assert.deepEqual(await server.report('answers'), [
      { text: 'Hello', chunks: ['Hel', 'lo', ''] },
      { text: 'World', chunks: ['Wor', 'ld'] },
    ]);
  }));

test('a failed completion rejects with its text; aborts send AI/abort and reject', TIMEOUT, () =>
  withApi(async (server) => {
    server.answer('AI/ask', (params) => `id-${params.prompt}`).hold('AI/abort');
    const { sessionId } = await server.launch(`exports.default = async () => {
      const outcome = (promise) => promise.then((text) => ({ text }), failure);
      const failing = outcome(api.AI.ask('failing'));
      await report('asked failing');
      const results = { failing: await failing };

      const controller = new AbortController();
      const aborted = outcome(api.AI.ask('aborted', { signal: controller.signal }).on('data', () => report('chunk')));
      await report('asked aborted');
      controller.abort(new Error('stop'));
      results.aborted = await aborted;

      const before = new AbortController();
      before.abort(new Error('never asked'));
      results.before = await outcome(api.AI.ask('before', { signal: before.signal }));
      await report('results', results);
    };`);
    await server.report('asked failing');
    await server.notify(sessionId, 'AI/completionFailed', { completionId: 'id-failing', error: 'The model is gone' });
    await server.report('asked aborted');
    const abort = await server.request('AI/abort');
    assert.deepEqual(abort.message.params, { completionId: 'id-aborted' });
    // The server's last piece comes after the abort: nobody hears it.
    await server.notify(sessionId, ...data('id-aborted', 'late'));
    await server.reply(abort, true);
    assert.deepEqual(await server.report('results'), {
      failing: { message: 'The model is gone' },
      aborted: { message: 'stop' },
      before: { message: 'never asked' },
    });
    assert.deepEqual(
      server.sent(sessionId).map(([method, params]) => `${method} ${params.prompt ?? params.completionId}`),
      ['AI/ask failing', 'AI/ask aborted', 'AI/abort id-aborted'],
    );
    assert.equal(server.requests.filter((r) => r.message.method === 'Test/chunk').length, 0);
  }));

test('an abort while "AI/ask" is on its way aborts the completion it started', TIMEOUT, () =>
  withApi(async (server) => {
    server.hold('AI/ask');
    const { sessionId } = await server.launch(`exports.default = async () => {
      const controller = new AbortController();
      const answer = api.AI.ask('slow', { signal: controller.signal });
      await report('asked');
      controller.abort(new Error('changed my mind'));
      await report('result', await answer.then(() => 'resolved', failure));
      await report('wait');
    };`);
    server.hold('Test/wait');
    const ask = await server.request('AI/ask');
    await server.report('asked');
    assert.deepEqual(await server.report('result'), { message: 'changed my mind' });
    await server.reply(ask, 'c9');
    const abort = await server.request('AI/abort', { sessionId });
    assert.deepEqual(abort.message.params, { completionId: 'c9' });
    await server.reply(await server.request('Test/wait'), null);
  }));
