'use strict';
// The pace of a view's updates, with the renderer driven directly and its timer in the test's
// hand: commits wait for the timer, any number of them make one update, and nothing is sent
// after unmount. The carried packages are taken from vendor/ as the joined script takes them.

const test = require('node:test');
const assert = require('node:assert/strict');
const Module = require('node:module');
const path = require('node:path');
const { ViewRenderer, renderInterval } = require('./renderer');

const VENDOR = {
  react: 'react.production.js',
  'react-reconciler': 'react-reconciler.production.js',
  'react-reconciler/constants': 'react-reconciler-constants.production.js',
  scheduler: 'scheduler.production.js',
};
const resolve = Module._resolveFilename;
Module._resolveFilename = function resolveVendored(request, ...rest) {
  if (Object.hasOwn(VENDOR, request)) return path.join(__dirname, 'vendor', VENDOR[request]);
  return resolve.call(this, request, ...rest);
};
const React = require('react');
const createReconciler = require('react-reconciler');
const constants = require('react-reconciler/constants');

// Timers that fire only when told to.
class ManualTimers {
  constructor() {
    this.pending = new Map(); // handle -> {fn, ms}
    this.next = 1;
    this.setTimeout = (fn, ms) => {
      const handle = this.next++;
      this.pending.set(handle, { fn, ms });
      return handle;
    };
    this.clearTimeout = (handle) => this.pending.delete(handle);
  }

  fire() {
    const entries = [...this.pending];
    this.pending.clear();
    for (const [, { fn }] of entries) fn();
  }
}

// React renders on its scheduler's turns; these are event-loop turns, not a clock.
async function settle() {
  for (let turn = 0; turn < 20; ++turn) await new Promise((done) => setImmediate(done));
}

function harness(component) {
  const timers = new ManualTimers();
  const sent = [];
  const renderer = new ViewRenderer({
    React,
    createReconciler,
    constants,
    interval: 25,
    timers,
    send: (json) => sent.push(JSON.parse(json)),
    pushView: async () => null,
    popView: async () => null,
    warn: () => {},
    fatal: (error) => {
      throw new Error(`view failed: ${error}`);
    },
  });
  renderer.start(component, {});
  return { renderer, timers, sent };
}

test('the render interval is a sixtieth of a second unless the environment says otherwise', () => {
  assert.equal(renderInterval({}), 1000 / 60);
  assert.equal(renderInterval({ ORVANTA_RENDER_INTERVAL_MS: '0' }), 0);
  assert.equal(renderInterval({ ORVANTA_RENDER_INTERVAL_MS: '250' }), 250);
  assert.equal(renderInterval({ ORVANTA_RENDER_INTERVAL_MS: 'often' }), 1000 / 60);
});

test('commits wait for the interval, and all of them make one update', async () => {
  let bump = null;
  const Counter = () => {
    const [count, setCount] = React.useState(0);
    bump = () => setCount((c) => c + 1);
    return React.createElement('list', { title: String(count) });
  };
  const { renderer, timers, sent } = harness(Counter);
  await settle();
  assert.deepEqual([...timers.pending.values()].map(({ ms }) => ms), [25]);
  assert.deepEqual(sent, []);

  // Three more commits while the update waits: still one timer.
  for (let i = 0; i < 3; ++i) {
    bump();
    await settle();
  }
  assert.equal(timers.pending.size, 1);
  timers.fire();
  assert.deepEqual(sent, [{ views: [{ dirty: true, root: { $t: 'list', title: '3' } }] }]);

  // Nothing changed, nothing scheduled; the next commit schedules again.
  await settle();
  assert.equal(timers.pending.size, 0);
  bump();
  await settle();
  timers.fire();
  assert.deepEqual(sent[1], { views: [{ dirty: true, root: { $t: 'list', title: '4' } }] });

  // Unmounting cancels a waiting update and sends nothing more.
  bump();
  await settle();
  assert.equal(timers.pending.size, 1);
  renderer.unmount();
  assert.equal(timers.pending.size, 0);
  assert.equal(sent.length, 2);
});

// The server keeps what is typed after an action until the extension answers it: a handler that
// changes nothing answers with an update in which no view changed, once it is done; one that
// changes its view answers with that update alone.
test('a handler answers with its update, or with one that changes nothing once it is done', async () => {
  let finish = null;
  const Actions = () => {
    const [count, setCount] = React.useState(0);
    return React.createElement('list', {
      title: String(count),
      onIdle: () => {},
      onBump: () => setCount((c) => c + 1),
      onLater: () => new Promise((done) => (finish = done)),
    });
  };
  const { renderer, timers, sent } = harness(Actions);
  await settle();
  timers.fire();
  const { onIdle, onBump, onLater } = sent[0].views[0].root;

  renderer.activateHandler(onIdle, []);
  await settle();
  assert.deepEqual(sent.slice(1), [{ views: [{ dirty: false }] }]);

  renderer.activateHandler(onBump, []);
  await settle();
  assert.equal(sent.length, 2);
  timers.fire();
  assert.deepEqual(sent.slice(2).map(({ views }) => views[0].root?.title), ['1']);

  renderer.activateHandler(onLater, []);
  await settle();
  assert.equal(sent.length, 3);
  finish();
  await settle();
  assert.deepEqual(sent.slice(3), [{ views: [{ dirty: false }] }]);

  // A handler the server no longer knows is answered too, and nothing goes after unmount.
  renderer.activateHandler('handler-00000000000000000000000000000000', []);
  renderer.unmount();
  await settle();
  assert.equal(sent.length, 4);
});
