#!/usr/bin/env node
// Measures how long a view command takes to reach the server: the joined extension-manager script
// runs a view of a 1,000-item list, and this script, playing the server, times the road from
// "Manager/ready" to the first "UI/render", and from a handler activation that changes one item to
// the "UI/render" that carries it (the whole list goes again: it is the view's top element). Run
// by hand after a build; the figures include the render interval the script is given (the
// default, a sixtieth of a second, unless --interval says).
//
//   node tools/extension-manager/measure-render.mjs [--script build/.../extension-manager.js]
//        [--runs 20] [--interval MS]

import { createRequire } from 'node:module';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const index = args.indexOf(name);
  return index >= 0 && index + 1 < args.length ? args[index + 1] : fallback;
};
process.env.ORVANTA_EXTENSION_MANAGER_SCRIPT = path.resolve(
  option('--script', path.join(repo, 'build/server/resources/extension-manager/extension-manager.js')),
);
const runs = Number(option('--runs', '20'));
const interval = option('--interval', null);

const require = createRequire(import.meta.url);
const { ManagerPeer, Sandbox, load } = require(path.join(repo, 'server/resources/extension-manager/test-peer.js'));

const LIST = `'use strict';
const React = require('react');
const h = React.createElement;
const items = Array.from({ length: 1000 }, (_, i) =>
  ({ id: String(i), title: 'Item ' + i, subtitle: 'Subtitle ' + i }));
exports.default = () => {
  const [changed, setChanged] = React.useState(0);
  return h('list', { filtering: true, onChange: () => setChanged((n) => n + 1) },
    h('list-section', { title: 'All' },
      items.map((item, i) => h('list-item', {
        key: item.id, id: item.id, title: i === 500 ? item.title + ' (' + changed + ')' : item.title,
        subtitle: item.subtitle, onAction: () => {} }))));
};
`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const sandbox = new Sandbox();
const peer = new ManagerPeer(interval === null ? {} : { ORVANTA_RENDER_INTERVAL_MS: interval });
const CHANGES = 5;
const first = [];
const firstChange = [];
const laterChanges = [];
const sizes = [];
try {
  const entrypoint = sandbox.extension(LIST, { raw: true });
  for (let run = 0; run < runs; ++run) {
    const opts = sandbox.options(entrypoint, { mode: 'View', command_name: `list-${run}` });
    const sessionId = await load(peer, opts);
    let renders = 0;
    const nextRender = () => {
      const index = renders++;
      let count = 0;
      return peer.extensionMessage(sessionId, (m) => m.method === 'UI/render' && count++ === index);
    };
    const started = performance.now();
    peer.send('Manager/ready', { session_id: sessionId });
    const payload = JSON.parse((await nextRender()).params.json);
    first.push(performance.now() - started);
    sizes.push(JSON.stringify(payload).length);

    // The first change meets a cold worker; the later ones show the steady state.
    const { onChange } = payload.views[0].root;
    const activation = { jsonrpc: '2.0', method: 'EventCore/handlerActivated', params: { id: onChange, args: [] } };
    for (let step = 0; step < CHANGES; ++step) {
      const changing = performance.now();
      peer.send('Manager/messageExtension', { session_id: sessionId, payload: JSON.stringify(activation) });
      await nextRender();
      (step === 0 ? firstChange : laterChanges).push(performance.now() - changing);
    }
    await peer.result('Manager/unload', { session_id: sessionId });
  }
} finally {
  await peer.stop();
  sandbox.remove();
}

const ms = (value) => `${value.toFixed(1)} ms`;
const fmt = (values) => `median ${ms(median(values))}, min ${ms(Math.min(...values))}, max ${ms(Math.max(...values))}`;
console.log(`render interval: ${interval === null ? 'default (1000/60 ms)' : `${interval} ms`}; ${runs} runs`);
console.log(`ready to first payload of 1,000 items (${sizes[0]} bytes): ${fmt(first)}`);
console.log(`one-item change to its payload, first in the session: ${fmt(firstChange)}`);
console.log(`one-item change to its payload, later ones: ${fmt(laterChanges)}`);
