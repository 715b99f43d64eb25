'use strict';
// `AI`: answers of the server's models, streamed. "AI/ask" answers a completion id; the answer's
// pieces then arrive as "AI/dataReceived" events of that id, the last with "done", or the
// completion fails with one "AI/completionFailed". Events of other completions pass by.
//
// The events are listened to before "AI/ask" is sent, and those that come before its answer are
// kept until the id is known, so no piece is lost whatever the order of arrival.

const { client, unawaited } = require('./context');
const { namespace } = require('./enums');

function ask(prompt, options = {}) {
  const { model, signal } = options ?? {};
  const listeners = [];
  let settle = null;
  const promise = new Promise((resolve, reject) => {
    settle = { resolve, reject };
  });
  promise.on = (event, listener) => {
    if (event === 'data' && typeof listener === 'function') listeners.push(listener);
    return promise;
  };
  // Settled ones are not listened to; a rejection nobody awaits is the extension's own.
  if (signal?.aborted) {
    settle.reject(signal.reason);
    return promise;
  }

  const api = client().AI;
  let completionId = null;
  let answer = '';
  let done = false;
  const early = []; // events before the id is known: [kind, params]
  const stops = [];

  function finish() {
    done = true;
    for (const stop of stops) stop();
    signal?.removeEventListener('abort', onAbort);
  }

  function handle(kind, params) {
    if (done || params?.completionId !== completionId) return;
    if (kind === 'failed') {
      finish();
      settle.reject(new Error(String(params.error ?? '')));
      return;
    }
    const piece = String(params.data ?? '');
    answer += piece;
    for (const listener of [...listeners]) listener(piece);
    if (params.done === true) {
      finish();
      settle.resolve(answer);
    }
  }

  function receive(kind, params) {
    if (completionId === null) early.push([kind, params]);
    else handle(kind, params);
  }

  function onAbort() {
    if (done) return;
    finish();
    if (completionId !== null) unawaited(api.abort(completionId), 'AI/abort');
    settle.reject(signal.reason);
  }

  stops.push(api.subscribe('dataReceived', (params) => receive('data', params)));
  stops.push(api.subscribe('completionFailed', (params) => receive('failed', params)));
  signal?.addEventListener('abort', onAbort);

  api.ask(String(prompt), model === undefined || model === null ? {} : { model: String(model) }).then(
    (id) => {
      completionId = id;
      if (done) {
        // Aborted while the answer was on its way: the server's completion is still running.
        unawaited(api.abort(id), 'AI/abort');
        return;
      }
      for (const [kind, params] of early.splice(0)) handle(kind, params);
    },
    (error) => {
      if (done) return;
      finish();
      settle.reject(error);
    },
  );
  return promise;
}

async function getModels() {
  return (await client().AI.listModels()) ?? [];
}

const AI = namespace('AI', { ask, getModels });

module.exports = { AI };
