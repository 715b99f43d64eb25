'use strict';
// View commands: the render trees they send, their handlers, navigation, failure and unload. The
// test plays the server: it reads "UI/render", answers "UI/pushView", and sends handler
// activations and "UI/viewPoped". Every wait is for a message or a log line; the render interval
// is the real one, as nothing here depends on how long it is.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { intervals } = require('./manager');
const { withManager, launch, workerExit, treeOf, viewUpdates } = require('./test-peer');

const TIMEOUT = { timeout: 30000 };
const HANDLER_ID = /^handler-[0-9a-f]{32}$/;

// A view extension: `body` is the source of the module after React is required as `React`, `h`
// is its createElement and `call` a request to the server; it assigns `exports.default`.
function viewExtension(sandbox, body) {
  const prelude = [
    "'use strict';",
    "const React = require('react');",
    'const h = React.createElement;',
    'const call = (method, params) => globalThis.orvanta.client.request(method, params);',
  ];
  return sandbox.extension(`${prelude.join('\n')}\n${body}\n`, { raw: true });
}

// The server's side of one running view command.
class ViewSession {
  constructor(peer, sessionId, opts) {
    this.peer = peer;
    this.sessionId = sessionId;
    this.opts = opts;
    this.rendersSeen = 0;
  }

  static async start(peer, sandbox, body, overrides = {}) {
    const opts = sandbox.options(viewExtension(sandbox, body), { mode: 'View', ...overrides });
    const { sessionId, ready } = await launch(peer, opts);
    assert.deepEqual(ready, {});
    return new ViewSession(peer, sessionId, opts);
  }

  // The payload of the next update of the views not yet taken.
  async nextRender() {
    const index = this.rendersSeen++;
    let count = 0;
    const isUpdate = viewUpdates();
    const message = await this.peer.extensionMessage(
      this.sessionId,
      (m) => m.method === 'UI/render' && isUpdate(m) && count++ === index,
    );
    return treeOf(message);
  }

  // The first "Test/<name>" request the extension made after the ones already taken.
  request(name, index = 0) {
    let count = 0;
    return this.peer.extensionMessage(this.sessionId, (m) => m.method === `Test/${name}` && count++ === index);
  }

  requests(name) {
    return this.peer.extensionMessages(this.sessionId).filter((m) => m.method === `Test/${name}`);
  }

  activate(id, args = []) {
    return this.notify('EventCore/handlerActivated', { id, args });
  }

  notify(method, params) {
    return this.peer.reply(this.sessionId, { jsonrpc: '2.0', method, params });
  }

  answer(message, result = null) {
    return this.peer.reply(this.sessionId, { jsonrpc: '2.0', id: message.id, result });
  }

  // Unloads at once and returns what the worker wrote, complete once it has exited.
  async finish() {
    assert.equal(await this.peer.result('Manager/unload', { session_id: this.sessionId }), true);
    await workerExit(this.peer, this.opts);
    const folder = path.join(this.opts.orvanta_path, 'extension-output', this.opts.extension_id);
    return {
      stdout: fs.readFileSync(path.join(folder, 'stdout.txt'), 'utf8'),
      stderr: fs.readFileSync(path.join(folder, 'stderr.txt'), 'utf8'),
    };
  }
}

// Managers whose view workers end as soon as they are unloaded.
const QUICK_UNLOAD = { ORVANTA_VIEW_GRACE_MS: '0' };

test('the first render sends one dirty view, its top element without text children', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      `exports.default = (props) =>
        h('list', { title: 'Fruit', filtering: false, launch: props.launchType, hint: undefined },
          'loose text',
          h('item', { title: 'apple', subtitle: null }, 'text only'),
          h('item', { title: 'pear' }, h('detail', { markdown: '# Pear' })));`,
    );
    assert.deepEqual(await view.nextRender(), {
      views: [
        {
          dirty: true,
          root: {
            $t: 'list',
            title: 'Fruit',
            filtering: false,
            launch: 'userInitiated',
            children: [
              { $t: 'item', title: 'apple', subtitle: null, children: [] },
              { $t: 'item', title: 'pear', children: [{ $t: 'detail', markdown: '# Pear' }] },
            ],
          },
        },
      ],
    });
  }));

// The tree is JSON all the way into the frame, never a string holding it: a tree of texts full of
// quotes and backslashes takes its own size in the frame, not that size doubled once per string
// it was written into.
test('a render tree travels as JSON, so its frame is the size of the tree', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const markdown = '"\\'.repeat(1024 * 1024); // 2 MiB of characters that a JSON string escapes
    const view = await ViewSession.start(
      peer,
      sandbox,
      `exports.default = () => h('detail', { markdown: ${JSON.stringify(markdown)} });`,
    );
    const message = await peer.extensionMessage(view.sessionId, (m) => m.method === 'UI/render');
    assert.equal(typeof message.params.json, 'object');
    assert.deepEqual(message.params.json, { views: [{ dirty: true, root: { $t: 'detail', markdown } }] });
    const treeBytes = Buffer.byteLength(JSON.stringify(message.params.json));
    assert.ok(Math.max(...peer.frameSizes) < treeBytes + 1024, `${Math.max(...peer.frameSizes)} for ${treeBytes}`);
  }));

test('a view showing nothing, or ending in text, is dirty without a root', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const cases = [
      "exports.default = () => 'just text';",
      'exports.default = () => null;',
      "exports.default = () => [h('list', { key: 'a' }), 'trailing text'];",
    ];
    for (const [index, body] of cases.entries()) {
      const view = await ViewSession.start(peer, sandbox, body, { command_name: `view-${index}` });
      assert.deepEqual(await view.nextRender(), { views: [{ dirty: true }] }, body);
    }
  }));

test('a prop holding a React element is dropped and named on standard error', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      "exports.default = () => h('list', { title: 'kept', accessory: h('tag', { text: 'lost' }) });",
    );
    assert.deepEqual(await view.nextRender(), { views: [{ dirty: true, root: { $t: 'list', title: 'kept' } }] });
    const { stderr } = await view.finish();
    assert.match(stderr, /React element in props is ignored for key accessory/);
  }, QUICK_UNLOAD));

test('a handler making a hundred updates costs one render with the final state', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      `exports.default = () => {
        const [count, setCount] = React.useState(0);
        const add = () => { for (let i = 0; i < 100; ++i) setCount((c) => c + 1); };
        const one = () => setCount((c) => c + 1);
        return h('list', { title: String(count), onAction: add, onOne: one });
      };`,
    );
    const first = (await view.nextRender()).views[0].root;
    assert.equal(first.title, '0');
    await view.activate(first.onAction);
    // Had the hundred updates gone out one by one, a count below 100 would come first, and had
    // one gone out twice, the next activation's render would not follow.
    assert.equal((await view.nextRender()).views[0].root.title, '100');
    await view.activate(first.onOne);
    assert.equal((await view.nextRender()).views[0].root.title, '101');
  }));

test('a handler keeps its id when the function changes, and receives the activation arguments', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      `exports.default = () => {
        const [count, setCount] = React.useState(0);
        const onAction = (...args) => { call('Test/called', { count, args }); setCount(count + 1); };
        return h('list', { title: String(count), onAction });
      };`,
    );
    const first = (await view.nextRender()).views[0].root;
    assert.match(first.onAction, HANDLER_ID);
    await view.activate(first.onAction, ['x', 2, { a: [true, null] }]);
    assert.deepEqual((await view.request('called')).params, { count: 0, args: ['x', 2, { a: [true, null] }] });

    const second = (await view.nextRender()).views[0].root;
    assert.deepEqual(second, { $t: 'list', title: '1', onAction: first.onAction });
    // The same id now calls the function of the second render.
    await view.activate(first.onAction);
    assert.deepEqual((await view.request('called', 1)).params, { count: 1, args: [] });
  }));

test('a handler whose prop went away is not called, and is forgotten one update later', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      `exports.default = () => {
        const [shown, setShown] = React.useState(true);
        const [count, setCount] = React.useState(0);
        return h('list', { title: String(count), onBump: () => setCount((c) => c + 1) },
          shown ? h('item', { onAction: () => call('Test/item'), onHide: () => setShown(false) }) : null);
      };`,
    );
    const { onBump, children } = (await view.nextRender()).views[0].root;
    const [{ onAction, onHide }] = children;
    await view.activate(onHide);
    assert.deepEqual((await view.nextRender()).views[0].root, { $t: 'list', title: '0', onBump });

    // Dropped by the update just sent: ignored without a word, and never called.
    await view.activate(onAction);
    await view.activate(onBump);
    assert.equal((await view.nextRender()).views[0].root.title, '1');
    // One update after the one that dropped it, the id is unknown.
    await view.activate(onAction);
    await view.activate('handler-00000000000000000000000000000000');
    await view.activate(onBump);
    assert.equal((await view.nextRender()).views[0].root.title, '2');

    const { stderr } = await view.finish();
    assert.deepEqual(view.requests('item'), []);
    const warnings = stderr.split('\n').filter((line) => line.startsWith('activateHandler:'));
    assert.deepEqual(warnings, [
      `activateHandler: no handler registered for id ${onAction}`,
      'activateHandler: no handler registered for id handler-00000000000000000000000000000000',
    ]);
  }, QUICK_UNLOAD));

test("what the server warns of goes to the extension's log, line by line", TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      `exports.default = () => {
        const [n, setN] = React.useState(0);
        return h('list', { title: String(n), onBump: () => setN((x) => x + 1) });
      };`,
    );
    const { onBump } = (await view.nextRender()).views[0].root;
    await view.notify('UI/warning', { message: 'Orvanta keeps the shortcut Ctrl+H for itself.' });
    await view.notify('UI/warning', { message: 42 });
    // Handled in order: once the next render is back, the warnings before it were written.
    await view.activate(onBump);
    assert.equal((await view.nextRender()).views[0].root.title, '1');
    const { stderr } = await view.finish();
    assert.deepEqual(
      stderr.split('\n').filter((line) => line.startsWith('Orvanta')),
      ['Orvanta keeps the shortcut Ctrl+H for itself.'],
    );
  }, QUICK_UNLOAD));

test('navigation: a pushed view shows once the server pushed it, and goes when the server popped it', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      `function Pushed() {
        const [count, setCount] = React.useState(0);
        return h('detail', { markdown: String(count), onBump: () => setCount(count + 1),
          onPop: () => globalThis.orvanta.navigationContext.pop() });
      }
      exports.default = () => {
        const [count, setCount] = React.useState(0);
        return h('list', { title: String(count), onBump: () => setCount(count + 1),
          onPush: () => globalThis.orvanta.navigationContext.push(h(Pushed)) });
      };`,
    );
    const root = (await view.nextRender()).views[0].root;
    await view.activate(root.onPush);
    const pushRequest = await peer.extensionMessage(view.sessionId, (m) => m.method === 'UI/pushView');
    assert.deepEqual(pushRequest.params, {});

    // Not yet answered: the root view changes alone.
    await view.activate(root.onBump);
    assert.deepEqual(await view.nextRender(), { views: [{ dirty: true, root: { ...root, title: '1' } }] });

    await view.answer(pushRequest);
    const pushed = await view.nextRender();
    assert.equal(pushed.views.length, 2);
    assert.deepEqual(pushed.views[0], { dirty: false });
    const detail = pushed.views[1].root;
    assert.deepEqual(detail, { $t: 'detail', markdown: '0', onBump: detail.onBump, onPop: detail.onPop });

    // A change in the pushed view leaves the root view clean.
    await view.activate(detail.onBump);
    assert.deepEqual(await view.nextRender(), {
      views: [{ dirty: false }, { dirty: true, root: { ...detail, markdown: '1' } }],
    });

    // Popping asks the server; the view stays until the server says it went.
    await view.activate(detail.onPop);
    await peer.extensionMessage(view.sessionId, (m) => m.method === 'UI/popView');
    await view.notify('UI/viewPoped', {});
    assert.deepEqual(await view.nextRender(), { views: [{ dirty: false }] });
    await view.activate(root.onBump);
    assert.deepEqual(await view.nextRender(), { views: [{ dirty: true, root: { ...root, title: '2' } }] });
  }));

test('a view whose top element changes for an untouched sibling is sent again', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      `exports.default = () => {
        const [both, setBoth] = React.useState(true);
        return [h('list', { key: 'a', title: 'under' }),
          both ? h('grid', { key: 'b', onDrop: () => setBoth(false) }) : null];
      };`,
    );
    const top = (await view.nextRender()).views[0].root;
    assert.equal(top.$t, 'grid');
    await view.activate(top.onDrop);
    assert.deepEqual(await view.nextRender(), { views: [{ dirty: true, root: { $t: 'list', title: 'under' } }] });
  }));

test('children moved, inserted and removed arrive in their new order with their handler ids', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      `exports.default = () => {
        const [keys, setKeys] = React.useState(['a', 'b', 'c', 'd']);
        return h('list', { onShuffle: () => setKeys(['d', 'b', 'x', 'a']) },
          keys.map((key) => h('item', { key, title: key, onAction: () => {} })));
      };`,
    );
    const before = (await view.nextRender()).views[0].root;
    const ids = Object.fromEntries(before.children.map((item) => [item.title, item.onAction]));
    await view.activate(before.onShuffle);
    const after = (await view.nextRender()).views[0].root;
    assert.deepEqual(
      after.children.map((item) => item.title),
      ['d', 'b', 'x', 'a'],
    );
    for (const item of after.children) {
      if (item.title === 'x') assert.ok(!Object.values(ids).includes(item.onAction));
      else assert.equal(item.onAction, ids[item.title], item.title);
    }
  }));

test('a view that suspends shows once what it waits for arrives', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      `const data = call('Test/data', {});
      exports.default = () => h('detail', { markdown: React.use(data) });`,
    );
    const request = await view.request('data');
    await view.answer(request, 'loaded');
    let payload;
    do payload = await view.nextRender();
    while (payload.views.length === 0);
    assert.deepEqual(payload, { views: [{ dirty: true, root: { $t: 'detail', markdown: 'loaded' } }] });
    assert.deepEqual(peer.notifications('Manager/extensionCrash'), []);
  }));

test('a component that throws ends its worker with the error and its stack as the crash reason', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      "function explode() { throw new TypeError('x'); }\nexports.default = () => explode();",
    );
    const crash = await peer.notification('Manager/extensionCrash', (p) => p.session_id === view.sessionId);
    // The report says where it was thrown, not only what: the frames follow the message.
    assert.match(crash.params.reason, /^TypeError: x\n/);
    assert.match(crash.params.reason, /^\s+at explode /m);
    await workerExit(peer, view.opts);
    assert.equal(peer.notifications('Manager/extensionCrash').length, 1);
  }));

test('a view worker lives on for five seconds after unload unless the environment says otherwise', () => {
  assert.equal(intervals({}).viewGrace, 5000);
  assert.equal(intervals({ ORVANTA_VIEW_GRACE_MS: '40' }).viewGrace, 40);
});

test('unloading a view runs its effect cleanups, then ends the worker', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      `exports.default = () => {
        React.useEffect(() => { console.log('mounted'); return () => console.log('cleaned up'); }, []);
        return h('list', {});
      };`,
    );
    await view.nextRender();
    const { stdout } = await view.finish();
    assert.equal(stdout, 'mounted\ncleaned up\n');
    assert.deepEqual(peer.notifications('Manager/extensionCrash'), []);
  }, QUICK_UNLOAD));

test('a view that crashes after unload, before its worker is ended, is not reported', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const view = await ViewSession.start(
      peer,
      sandbox,
      `exports.default = () => {
        React.useEffect(() => () => setImmediate(() => { throw new Error('after unload'); }), []);
        return h('list', {});
      };`,
    );
    await view.nextRender();
    assert.equal(await peer.result('Manager/unload', { session_id: view.sessionId }), true);
    // The grace is an hour here: the worker ends by its own crash.
    const exit = await workerExit(peer, view.opts);
    assert.match(exit.text, /exited with code 1$/);
    assert.equal(exit.level, 'error', 'a worker that ends by its own crash failed');
    await peer.log('worker error:');
    assert.deepEqual(peer.notifications('Manager/extensionCrash'), []);
  }, { ORVANTA_VIEW_GRACE_MS: '3600000' }));
