'use strict';
// The carried React as extensions meet it: under its module names, and as the JSX globals.

const test = require('node:test');
const assert = require('node:assert/strict');
const { withManager, launch, treeOf } = require('./test-peer');

const TIMEOUT = { timeout: 30000 };

test('an extension requires the carried React, reconciler and JSX runtime', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const report = `() => {
      const React = require('react');
      const runtime = require('react/jsx-runtime');
      return {
        version: React.version,
        reconciler: typeof require('react-reconciler'),
        jsx: runtime.jsx === _jsx && runtime.jsxs === _jsxs,
        fragment: _jsxFragment === React.Fragment,
        nodeEnv: process.env.NODE_ENV ?? null,
      };
    }`;
    const expected = { version: '19.1.0', reconciler: 'function', jsx: true, fragment: true };
    for (const [env, nodeEnv] of [
      ['Production', null],
      ['Development', null],
    ]) {
      const opts = sandbox.options(sandbox.extension(report), { mode: 'Tool', env, command_name: env });
      const { ready } = await launch(peer, opts);
      assert.deepEqual(JSON.parse(ready.output), { ...expected, nodeEnv }, env);
    }
  }));

test('a NODE_ENV the manager was started with is what the extension sees', TIMEOUT, () =>
  withManager(
    async (peer, sandbox) => {
      const opts = sandbox.options(sandbox.extension("() => [require('react').version, process.env.NODE_ENV]"), {
        mode: 'Tool',
      });
      const { ready } = await launch(peer, opts);
      assert.deepEqual(JSON.parse(ready.output), ['19.1.0', 'staging']);
    },
    { NODE_ENV: 'staging' },
  ));

test('the JSX runtime module and the JSX globals render the same tree', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    // jsx(type, props, key), as compilers call it.
    const tree = (jsx, jsxs, Fragment) => `(props) => ${jsxs}('list', { title: 'both', children: [
        ${jsx}('item', { title: 'a' }, 'key-a'),
        ${jsx}(${Fragment}, {
          children: ${jsxs}('section', { title: 's', children: [${jsx}('item', { title: 'b' })] }),
        }),
      ] })`;
    const variants = [
      `(() => { const r = require('react/jsx-runtime'); return ${tree('r.jsx', 'r.jsxs', 'r.Fragment')}; })()`,
      tree('_jsx', '_jsxs', '_jsxFragment'),
    ];
    const payloads = [];
    for (const [index, body] of variants.entries()) {
      const opts = sandbox.options(sandbox.extension(body), { mode: 'View', command_name: `jsx-${index}` });
      const { sessionId } = await launch(peer, opts);
      const render = await peer.extensionMessage(sessionId, (m) => m.method === 'UI/render');
      payloads.push(treeOf(render));
    }
    assert.deepEqual(payloads[0], {
      views: [
        {
          dirty: true,
          root: {
            $t: 'list',
            title: 'both',
            children: [
              { $t: 'item', title: 'a' },
              { $t: 'section', title: 's', children: [{ $t: 'item', title: 'b' }] },
            ],
          },
        },
      ],
    });
    assert.deepEqual(payloads[1], payloads[0]);
  }));

// A built bundle is CommonJS, also where its package.json says "type": "module", as manifests
// copied from an extension's sources do; its own chunks too, and a real ES module still loads.
test('a command whose package.json says "type": "module" loads as the CommonJS bundle it is', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const fs = require('node:fs');
    const path = require('node:path');
    const folder = path.join(sandbox.root, 'typed');
    fs.mkdirSync(folder);
    fs.writeFileSync(path.join(folder, 'package.json'), '{"name":"typed","type":"module"}');
    fs.writeFileSync(path.join(folder, 'chunk.js'), "'use strict';\nexports.word = 'chunk';\n");
    fs.writeFileSync(
      path.join(folder, 'command.js'),
      "'use strict';\nconst { word } = require('./chunk.js');\n" +
        "exports.default = () => [typeof module, word, require('react').version];\n",
    );
    fs.writeFileSync(path.join(folder, 'esm.js'), 'export default { default: () => ["an ES module"] };\n');
    for (const [file, expected] of [
      ['command.js', ['object', 'chunk', '19.1.0']],
      ['esm.js', ['an ES module']],
    ]) {
      const opts = sandbox.options(path.join(folder, file), { mode: 'Tool', command_name: file });
      const { ready } = await launch(peer, opts);
      assert.equal(typeof ready.output, 'string', `${file}: ${JSON.stringify(ready)}`);
      assert.deepEqual(JSON.parse(ready.output), expected, file);
    }
  }));
