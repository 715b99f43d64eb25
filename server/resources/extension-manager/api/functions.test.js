'use strict';
// The API package's functions as the server sees them: the requests each sends, with the
// defaults filled in, and what the extension gets back from the answers.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { withApi } = require('./test-server');

const TIMEOUT = { timeout: 60000 };

// [extension code awaited in turn, the requests it sends, what it gives the extension (when told)]
const CALLS = [
  ["api.showHUD('Copied')", [['UI/showHud', { text: 'Copied', clear_root: false, popToRoot: 'Default' }]]],
  [
    "api.showHUD('Done', { clearRootSearch: true, popToRootType: api.PopToRootType.Immediate })",
    [['UI/showHud', { text: 'Done', clear_root: true, popToRoot: 'Immediate' }]],
  ],
  [
    'api.closeMainWindow({ popToRootType: api.PopToRootType.Suspended })',
    [['UI/closeMainWindow', { clearRoot: false, popToRoot: 'Suspended' }]],
  ],
  ['api.popToRoot()', [['UI/popToRoot', { clearSearchBar: false }]]],
  ['api.clearSearchBar()', [['UI/setSearchText', { text: '' }]]],
  ['api.getSelectedText()', [['UI/getSelectedText', {}]], 'selected words'],
  [
    'api.confirmAlert({})',
    [
      [
        'UI/confirmAlert',
        {
          payload: {
            description: 'Are you sure?',
            rememberUserChoice: false,
            primaryAction: { title: 'Confirm', style: 'Default' },
            dismissAction: { title: 'Cancel', style: 'Cancel' },
          },
        },
      ],
    ],
    false,
  ],
  [
    "api.confirmAlert({ title: 'Drop it?', icon: 'trash', primaryAction: { title: 'Drop', style: api.Alert.ActionStyle.Destructive } })",
    [
      [
        'UI/confirmAlert',
        {
          payload: {
            title: 'Drop it?',
            description: 'Are you sure?',
            rememberUserChoice: false,
            primaryAction: { title: 'Drop', style: 'Destructive' },
            dismissAction: { title: 'Cancel', style: 'Cancel' },
            icon: { source: { raw: 'trash' } },
          },
        },
      ],
    ],
    false,
  ],
  [
    "api.sendDesktopNotification({ title: 'Done', body: 'All of it', icon: 'star' })",
    [['UI/sendDesktopNotification', { data: { title: 'Done', body: 'All of it', icon: { source: { raw: 'star' } }, urgency: 'Normal' } }]],
  ],
  ["api.open('/tmp/a.txt', { id: 'zed', name: 'Zed' })", [['Application/open', { target: '/tmp/a.txt', appId: 'zed' }]]],
  ["api.open('https://example.com')", [['Application/open', { target: 'https://example.com' }]]],
  ['api.getApplications()', [['Application/list', {}]], [{ id: 'zed', name: 'Zed', path: '/apps/zed' }]],
  ["api.getDefaultApplication('/tmp/a.txt')", [['Application/getDefault', { target: '/tmp/a.txt' }]], { id: 'zed', name: 'Zed', path: '/apps/zed' }],
  ["api.showInFileBrowser('/tmp/a.txt')", [['Application/showInFileBrowser', { target: '/tmp/a.txt', select: true }]]],
  [
    "api.runInTerminal(['ls', '-l'], { workingDirectory: '/tmp' })",
    [['Application/runInTerminal', { opts: { cmdline: ['ls', '-l'], hold: false, workingDirectory: '/tmp' } }]],
    true,
  ],
  [
    'api.openExtensionPreferences()',
    [
      ['Command/openExtensionPreferences', {}],
      ['UI/closeMainWindow', { clearRoot: false, popToRoot: 'Default' }],
    ],
  ],
  [
    "api.launchCommand({ name: 'other', type: api.LaunchType.UserInitiated, arguments: { q: 1 } })",
    [['Command/launchCommand', { options: { extensionName: 'sample-extension', name: 'other', ownerOrAuthorName: 'someone', type: 'User', arguments: { q: 1 } } }]],
  ],
  [
    "api.launchCommand({ name: 'sync', extensionName: 'x', ownerOrAuthorName: 'y', type: api.LaunchType.Background, context: { a: 1 } })",
    [['Command/launchCommand', { options: { extensionName: 'x', name: 'sync', ownerOrAuthorName: 'y', type: 'Background', context: { a: 1 } } }]],
  ],
  [
    "api.launchCommand({ name: 'cli', type: api.LaunchType.CommandLine })",
    [['Command/launchCommand', { options: { extensionName: 'sample-extension', name: 'cli', ownerOrAuthorName: 'someone', type: 'CommandLine' } }]],
  ],
  ['api.updateCommandMetadata({ subtitle: null })', [['Command/updateCommandMetadata', { payload: {} }]]],
  ["api.updateCommandMetadata({ subtitle: '3 new' })", [['Command/updateCommandMetadata', { payload: { subtitle: '3 new' } }]]],
  [
    "api.LocalStorage.getItem('missing').then((value) => (value === undefined ? 'no value' : value))",
    [['Storage/get', { key: 'missing' }]],
    'no value',
  ],
  ["api.LocalStorage.setItem('k', 5)", [['Storage/set', { key: 'k', value: 5 }]]],
  ['api.LocalStorage.allItems()', [['Storage/list', {}]], { k: 5 }],
  [
    "api.Clipboard.copy({ html: '<b>x</b>', text: 'x' })",
    [['Clipboard/copy', { content: { html: '<b>x</b>', text: 'x' }, options: { concealed: false } }]],
  ],
  ['api.Clipboard.paste(42)', [['Clipboard/paste', { content: { text: '42' } }]]],
  [
    'api.Clipboard.read()',
    [['Clipboard/readContent', {}]],
    { text: 'a', urls: ['https://example.com', 'file:///tmp/a%20b.txt', 'file:///tmp/c'], file: '/tmp/a b.txt' },
  ],
  ['api.Clipboard.readText()', [['Clipboard/readContent', {}]], 'a'],
  ["api.FileSearch.search('report')", [['FileSearch/search', { q: 'report', opts: { limit: 100, filters: {} } }]], []],
  ["api.Wallpaper.set('/tmp/w.png')", [['Wallpaper/set', { path: '/tmp/w.png', options: {} }]]],
  [
    'api.WindowManagement.getWindowsOnActiveWorkspace()',
    [
      ['WindowManagement/getActiveWorkspace', {}],
      ['WindowManagement/getWindows', { workspaceId: 'ws1' }],
    ],
    [
      {
        id: '7',
        title: 'Notes',
        workspaceId: 'ws1',
        active: true,
        bounds: { position: { x: 1, y: 2 }, size: { width: 30, height: 40 } },
        application: { id: 'notes', name: 'Notes', path: '/apps/notes' },
      },
    ],
  ],
  [
    'api.WindowManagement.getScreens()',
    [['WindowManagement/getScreens', {}]],
    [
      {
        name: 'DP-1',
        make: 'Acme',
        model: 'M1',
        bounds: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 } },
        physicalResolution: { width: 3840, height: 2160 },
        active: true,
      },
    ],
  ],
  ['api.AI.getModels()', [['AI/listModels', {}]], [{ id: 'lab:m', name: 'M', capabilities: [] }]],
];

// The server's answers, by method.
const ANSWERS = {
  'UI/getSelectedText': 'selected words',
  'UI/confirmAlert': false,
  'Application/list': [{ id: 'zed', name: 'Zed', path: '/apps/zed' }],
  'Application/getDefault': { id: 'zed', name: 'Zed', path: '/apps/zed' },
  'Application/runInTerminal': true,
  'Storage/get': null,
  'Storage/list': { k: 5 },
  'Clipboard/readContent': { text: 'a', urls: ['https://example.com', 'file:///tmp/a%20b.txt', 'file:///tmp/c'] },
  'FileSearch/search': [],
  'WindowManagement/getActiveWorkspace': { id: 'ws1', name: 'One', active: true, fullscreen: false },
  'WindowManagement/getWindows': [
    {
      id: '7',
      title: 'Notes',
      workspaceId: 'ws1',
      active: true,
      fullscreen: false,
      bounds: { x: 1, y: 2, width: 30, height: 40 },
      app: { id: 'notes', name: 'Notes', path: '/apps/notes' },
    },
  ],
  'WindowManagement/getScreens': [
    {
      name: 'DP-1',
      model: 'M1',
      make: 'Acme',
      bounds: { x: 0, y: 0, width: 1920, height: 1080 },
      physicalResolution: { width: 3840, height: 2160 },
      active: true,
    },
  ],
  'AI/listModels': [{ id: 'lab:m', name: 'M', capabilities: [] }],
};

test('each function sends its request with its defaults and hands back the answer', TIMEOUT, () =>
  withApi(async (server) => {
    for (const [method, answer] of Object.entries(ANSWERS)) server.answer(method, answer);
    const calls = CALLS.map(([code], index) => `async () => report('result', { index: ${index}, value: await ${code} })`);
    const { sessionId, ready } = await server.launch(`exports.default = async () => {
      for (const call of [${calls.join(',\n')}]) await call();
    };`);
    for (const [index, [code, requests, value]] of CALLS.entries()) {
      const result = await server.report('result', { index });
      assert.equal(result.index, index);
      if (CALLS[index].length > 2) assert.deepEqual(JSON.parse(JSON.stringify(result.value ?? null)), value ?? null, code);
    }
    assert.deepEqual((await ready).result, {});
    const expected = CALLS.flatMap(([, requests]) => requests);
    assert.deepEqual(server.sent(sessionId), expected);
  }));

test('a toast is shown again under its id when its title or style changes, not for a new message', TIMEOUT, () =>
  withApi(async (server) => {
    const { sessionId } = await server.launch(`exports.default = async () => {
      const toast = await api.showToast({ style: api.Toast.Style.Animated, title: 'Saving' });
      toast.message = 'half way';
      await report('message set');
      toast.title = 'Saved';
      toast.message = 'all of it';
      toast.style = api.Toast.Style.Success;
      await toast.hide();
      const failed = await api.showToast(api.Toast.Style.Failure, 'Failed to save', 'disk full');
      await report('done', { first: toast.id, second: failed.id });
    };`);
    await server.report('message set');
    assert.deepEqual(
      server.sent(sessionId).map(([method]) => method),
      ['UI/showToast'],
      'a new message alone sends nothing',
    );
    const { first, second } = await server.report('done');
    assert.match(first, /^toast_[0-9a-f]{32}$/);
    assert.notEqual(first, second);
    assert.deepEqual(server.sent(sessionId), [
      ['UI/showToast', { id: first, title: 'Saving', message: '', style: 'Dynamic' }],
      ['UI/showToast', { id: first, title: 'Saved', message: 'half way', style: 'Dynamic' }],
      ['UI/showToast', { id: first, title: 'Saved', message: 'all of it', style: 'Success' }],
      ['UI/hideToast', { id: first }],
      ['UI/showToast', { id: second, title: 'Failed to save', message: 'disk full', style: 'Error' }],
    ]);
  }));

test('showHUD is not waited for; an alert calls the action chosen', TIMEOUT, () =>
  withApi(async (server) => {
    server.hold('UI/showHud').answer('UI/confirmAlert', (params) => params.payload.title === 'Delete?');
    const { sessionId } = await server.launch(`exports.default = async () => {
      await api.showHUD('Copied');
      await report('hud returned');
      const chosen = [];
      const alert = (title) => ({
        title,
        message: 'For good',
        primaryAction: { title: 'Delete', style: api.Alert.ActionStyle.Destructive, onAction: () => chosen.push(title + ': delete') },
        dismissAction: { title: 'Keep', onAction: () => chosen.push(title + ': keep') },
      });
      const answers = [await api.confirmAlert(alert('Delete?')), await api.confirmAlert(alert('Other'))];
      await report('alerts', { answers, chosen });
    };`);
    await server.report('hud returned');
    const hud = await server.request('UI/showHud', { sessionId });
    await server.reply(hud, null);
    assert.deepEqual(await server.report('alerts'), { answers: [true, false], chosen: ['Delete?: delete', 'Other: keep'] });
    assert.deepEqual(server.sent(sessionId).find(([method]) => method === 'UI/confirmAlert')[1].payload, {
      title: 'Delete?',
      description: 'For good',
      rememberUserChoice: false,
      primaryAction: { title: 'Delete', style: 'Destructive' },
      dismissAction: { title: 'Keep', style: 'Cancel' },
    });
  }));

test('failures: the server\'s error as sent, and no frontmost application', TIMEOUT, () =>
  withApi(async (server) => {
    server
      .answer('Clipboard/readContent', () => {
        throw new Error('Clipboard is not available');
      })
      .answer('WindowManagement/getActiveWindow', { id: '1', title: 'Desktop', workspaceId: '', active: true, fullscreen: false, bounds: { x: 0, y: 0, width: 1, height: 1 } });
    await server.launch(`exports.default = async () => {
      const outcomes = [];
      for (const call of [() => api.Clipboard.readText(), () => api.getFrontmostApplication()]) {
        try {
          outcomes.push({ value: await call() });
        } catch (error) {
          outcomes.push(failure(error));
        }
      }
      await report('outcomes', outcomes);
    };`);
    assert.deepEqual(await server.report('outcomes'), [{ raw: 'Clipboard is not available' }, { message: 'Could not get frontmost application' }]);
  }));

test('trash asks the server to move a folder to the recycle bin and deletes nothing itself', TIMEOUT, () =>
  withApi(async (server, sandbox) => {
    const folder = path.join(sandbox.root, 'old photos');
    fs.mkdirSync(path.join(folder, 'inner'), { recursive: true });
    fs.writeFileSync(path.join(folder, 'inner', 'a.jpg'), 'jpeg');
    const { sessionId, ready } = await server.launch(`exports.default = async () => { await api.trash(${JSON.stringify(folder)}); };`);
    assert.deepEqual((await ready).result, {});
    assert.deepEqual(server.sent(sessionId), [['Application/trash', { paths: [folder] }]]);
    assert.equal(fs.readFileSync(path.join(folder, 'inner', 'a.jpg'), 'utf8'), 'jpeg');
  }));

test('windows and browser tabs can be focused and closed through what was listed', TIMEOUT, () =>
  withApi(async (server) => {
    server
      .answer('WindowManagement/getActiveWindow', { id: '9', title: 'T', workspaceId: 'w', active: true, fullscreen: false, bounds: { x: 0, y: 0, width: 1, height: 1 } })
      .answer('WindowManagement/focusWindow', true)
      .answer('BrowserExtension/getTabs', [{ id: 4, url: 'https://x', active: true, browserId: 'b1', lastAccessed: 1, pinned: false, audible: false }]);
    const { sessionId } = await server.launch(`exports.default = async () => {
      const window = await api.WindowManagement.getActiveWindow();
      const focused = await window.focus();
      const [tab] = await api.BrowserExtension.getTabs();
      await tab.focus();
      await tab.close();
      await report('done', { focused, canAccess: [api.environment.canAccess(api.WindowManagement), api.environment.canAccess(api.BrowserExtension), api.environment.canAccess(api.AI)] });
    };`);
    assert.deepEqual(await server.report('done'), { focused: true, canAccess: [true, false, true] });
    assert.deepEqual(server.sent(sessionId), [
      ['WindowManagement/getActiveWindow', {}],
      ['WindowManagement/focusWindow', { winId: '9' }],
      ['BrowserExtension/getTabs', {}],
      ['BrowserExtension/focusTab', { browserId: 'b1', tabId: 4 }],
      ['BrowserExtension/closeTab', { browserId: 'b1', tabId: 4 }],
    ]);
  }));
