'use strict';
// What a command finds in `globalThis.orvanta`.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { buildEnviron, NAMESPACE } = require('./environ');
const { withManager, launch } = require('./test-peer');

const TIMEOUT = { timeout: 30000 };

const REPORT = `() => {
  const { environ, preferences, client } = globalThis.orvanta;
  const access = {};
  for (const name of ['AI', 'WindowManagement', 'BrowserExtension', 'Wallpaper', 'FileSearch', 'Clipboard', 'toString'])
    access[name] = environ.canAccess(name);
  return { ...environ, canAccess: access, preferences, client: typeof client.Storage.get };
}`;

for (const [title, env, opts, expected] of [
  [
    'a production launch from the launcher',
    { ORVANTA_VERSION: 'v1.2.3', ORVANTA_COMMIT: '0123abc' },
    { is_raycast: true, preferences: { token: 'a' } },
    {
      isDevelopment: false,
      launchType: 'userInitiated',
      isRaycast: true,
      orvantaVersion: { tag: 'v1.2.3', commit: '0123abc' },
      preferences: { token: 'a' },
    },
  ],
  [
    'a development launch from the command line, without version variables',
    { ORVANTA_VERSION: undefined, ORVANTA_COMMIT: undefined },
    { env: 'Development', launch_type: 'CommandLine', cwd: '/tmp' },
    {
      isDevelopment: true,
      launchType: 'commandLine',
      isRaycast: false,
      orvantaVersion: { tag: 'unknown', commit: 'unknown' },
      preferences: {},
    },
  ],
]) {
  test(`environ of ${title}`, TIMEOUT, () =>
    withManager(async (peer, sandbox) => {
      const { ready } = await launch(peer, sandbox.options(sandbox.extension(REPORT), { mode: 'Tool', ...opts }));
      const environ = JSON.parse(ready.output);
      const supportPath = path.join(sandbox.data, 'support', 'sample');
      const assetsPath = path.join(sandbox.data, 'extensions', 'sample', 'assets');
      assert.deepEqual(environ, {
        theme: 'dark',
        appearance: 'dark',
        textSize: 'medium',
        canAccess: {
          AI: true,
          WindowManagement: true,
          BrowserExtension: false,
          Wallpaper: false,
          FileSearch: true,
          Clipboard: false,
          toString: false,
        },
        commandName: 'command',
        commandMode: 'no-view',
        supportPath,
        assetsPath,
        raycastVersion: '1.0.0',
        extensionName: 'sample-extension',
        ownerOrAuthorName: 'someone',
        client: 'function',
        ...expected,
      });
      assert.ok(fs.statSync(assetsPath).isDirectory());
      // The launcher's output of the command is kept out of the extension's own folder.
      assert.deepEqual(fs.readdirSync(supportPath), []);
      assert.ok(fs.statSync(path.join(sandbox.data, 'extension-output', 'sample')).isDirectory());
    }, env));
}

test('environ by launch data', () => {
  const data = {
    mode: 'NoView',
    launch_type: 'User',
    capabilities: { browserExtension: true, windowManagement: false, wallpaper: true, fileSearch: false },
  };
  const cases = [
    [{}, { commandMode: 'no-view', launchType: 'userInitiated' }],
    [{ mode: 'View' }, { commandMode: 'view', launchType: 'userInitiated' }],
    [{ mode: 'Tool', launch_type: 'Background' }, { commandMode: 'no-view', launchType: 'background' }],
    [{ launch_type: 'CommandLine' }, { commandMode: 'no-view', launchType: 'commandLine' }],
  ];
  for (const [overrides, expected] of cases) {
    const environ = buildEnviron({ ...data, ...overrides }, { development: false, env: {} });
    assert.deepEqual({ commandMode: environ.commandMode, launchType: environ.launchType }, expected);
  }

  const { canAccess } = buildEnviron(data, { development: false, env: {} });
  const namespace = (name) => ({ [NAMESPACE]: name });
  assert.deepEqual(
    [namespace('BrowserExtension'), namespace('WindowManagement'), 'Wallpaper', namespace('AI'), {}, null, 'Storage'].map(
      canAccess,
    ),
    [true, false, true, true, false, false, false],
  );
});
