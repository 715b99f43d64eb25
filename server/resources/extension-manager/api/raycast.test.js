'use strict';
// The "@raycast/api" layer: the package's members under Raycast's names and flat aliases,
// applications, windows and desktops in Raycast's shapes, its own objects, and placeholders for
// what it lacks.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { workerExit } = require('../test-peer');
const { withApi } = require('./test-server');

const TIMEOUT = { timeout: 60000 };

// Raycast's name -> the package's member it is.
const ALIASES = {
  'ActionPanel.Item': 'Action',
  'ActionPanel.Section': 'ActionPanel.Section',
  ActionPanelItem: 'Action',
  ActionPanelSection: 'ActionPanel.Section',
  ActionPanelSubmenu: 'ActionPanel.Submenu',
  AlertActionStyle: 'Alert.ActionStyle',
  CopyToClipboardAction: 'Action.CopyToClipboard',
  FormCheckbox: 'Form.Checkbox',
  FormDatePicker: 'Form.DatePicker',
  FormDropdown: 'Form.Dropdown',
  FormDropdownItem: 'Form.Dropdown.Item',
  FormDropdownSection: 'Form.Dropdown.Section',
  FormSeparator: 'Form.Separator',
  FormTagPicker: 'Form.TagPicker',
  FormTagPickerItem: 'Form.TagPicker.Item',
  FormTextArea: 'Form.TextArea',
  FormTextField: 'Form.TextField',
  ImageMask: 'Image.Mask',
  ListItem: 'List.Item',
  ListSection: 'List.Section',
  OpenAction: 'Action.Open',
  OpenInBrowserAction: 'Action.OpenInBrowser',
  OpenWithAction: 'Action.OpenWith',
  PasteAction: 'Action.Paste',
  PushAction: 'Action.Push',
  SubmitFormAction: 'Action.SubmitForm',
  ToastStyle: 'Toast.Style',
  TrashAction: 'Action.Trash',
  List: 'List',
  Detail: 'Detail',
  LocalStorage: 'LocalStorage',
  showToast: 'showToast',
  unstable_AI: 'AI',
};

test('Raycast names are the package members they stand for', TIMEOUT, () =>
  withApi(async (server) => {
    await server.launch(`exports.default = async () => {
      const member = (root, name) => name.split('.').reduce((object, key) => object[key], root);
      const aliases = ${JSON.stringify(ALIASES)};
      const same = Object.entries(aliases).filter(([raycastName, name]) => member(raycast, raycastName) !== member(api, name)).map(([name]) => name);
      // As an ES module import compiled to CommonJS sees the layer.
      const copied = {};
      for (const key of Object.getOwnPropertyNames(raycast)) Object.defineProperty(copied, key, { get: () => raycast[key] });
      await report('names', {
        different: same,
        actionPanelIsOwn: raycast.ActionPanel !== api.ActionPanel && api.ActionPanel.Item === undefined,
        copied: copied.Action === api.Action && copied.environment.commandName === 'command-1',
        interop: [raycast.__esModule, raycast.default, raycast.then].map((value) => value === undefined),
        icons: Object.keys(api.Icon).length,
        addPerson: api.Icon.AddPerson,
        specialKeys: raycast.specialKeys,
        preferences: raycast.preferences,
        launchType: raycast.environment.launchType,
        id: typeof raycast.randomId(),
      });
    };`, { preferences: { token: 'abc', count: 3 } });
    const names = await server.report('names');
    assert.deepEqual(names.different, []);
    assert.equal(names.actionPanelIsOwn, true);
    assert.equal(names.copied, true);
    assert.deepEqual(names.interop, [true, true, true]);
    assert.equal(names.icons, 868);
    assert.equal(names.addPerson, 'add-person');
    const keys = ['return', 'delete', 'deleteForward', 'tab', 'arrowUp', 'arrowDown', 'arrowLeft', 'arrowRight', 'pageUp', 'pageDown', 'home', 'end', 'space', 'escape', 'enter', 'backspace'];
    assert.deepEqual(names.specialKeys, Object.fromEntries(keys.map((key) => [key, key])));
    assert.deepEqual(names.preferences, { token: { name: 'token', value: 'abc' }, count: { name: 'count', value: 3 } });
    assert.equal(names.launchType, 'userInitiated');
    assert.equal(names.id, 'string');
  }));

test('what the layer lacks says so when it is used', TIMEOUT, () =>
  withApi(async (server) => {
    const { sessionId, opts, ready } = await server.launch(`exports.default = async () => {
      const attempts = {
        'MenuBarExtra()': () => raycast.MenuBarExtra(),
        'new Unknown()': () => new raycast.SomethingNew(),
        'Nested.call()': () => raycast.Nested.deep.call(),
        'useUnstableAI()': () => raycast.useUnstableAI(),
        'getContent()': () => raycast.BrowserExtension.getContent(),
        'render()': () => raycast.render(),
      };
      const thrown = {};
      for (const [what, attempt] of Object.entries(attempts)) {
        try {
          attempt();
          thrown[what] = 'nothing';
        } catch (error) {
          thrown[what] = error.message;
        }
      }
      const placeholder = raycast.SomethingNew;
      thrown.name = placeholder.name;
      thrown.nestedName = raycast.A.b.name;
      thrown.reactMembers = ['$$typeof', 'displayName', 'defaultProps', 'propTypes', 'contextTypes', 'then'].map((key) => placeholder[key] === undefined);
      thrown.finder = await raycast.getSelectedFinderItems().then(() => 'resolved', (error) => error.message);
      raycast.captureException(new Error('noticed'));
      await report('thrown', thrown);
    };`);
    assert.deepEqual(await server.report('thrown'), {
      'MenuBarExtra()': "'MenuBarExtra' from @raycast/api is not supported by Orvanta",
      'new Unknown()': "'SomethingNew' from @raycast/api is not supported by Orvanta",
      'Nested.call()': "'Nested.deep.call' from @raycast/api is not supported by Orvanta",
      'useUnstableAI()': "'useUnstableAI' from @raycast/api is not supported by Orvanta",
      'getContent()': "'BrowserExtension.getContent' from @raycast/api is not supported by Orvanta",
      'render()': "'render' from @raycast/api is not supported by Orvanta",
      name: 'SomethingNew',
      nestedName: 'A.b',
      reactMembers: [true, true, true, true, true, true],
      finder: 'getSelectedFinderItems is not implemented',
    });
    assert.deepEqual((await ready).result, {});
    await workerExit(server.peer, opts);
    const stderr = fs.readFileSync(path.join(opts.orvanta_path, 'extension-output', opts.extension_id, 'stderr.txt'), 'utf8');
    assert.match(stderr, /captureException called on Error: noticed/);
    assert.deepEqual(server.sent(sessionId), []);
  }));

test('a placeholder rendered in a view ends the command with its text', TIMEOUT, () =>
  withApi(async (server) => {
    const { sessionId } = await server.launch("exports.default = () => h(raycast.MenuBarExtra, { title: 'm' });", { mode: 'View' });
    const crash = await server.peer.notification('Manager/extensionCrash', (params) => params.session_id === sessionId);
    assert.match(crash.params.reason, /'MenuBarExtra' from @raycast\/api is not supported by Orvanta/);
  }));

test('applications, windows and desktops in Raycast\'s shapes; the clipboard conceals transient copies', TIMEOUT, () =>
  withApi(async (server) => {
    const zed = { id: 'zed', name: 'Zed', path: '/apps/zed', icon: 'icon://zed' };
    const window = (id, workspaceId, app) => ({
      id,
      title: `w${id}`,
      workspaceId,
      active: id === '1',
      fullscreen: false,
      bounds: { x: 1, y: 2, width: 3, height: 4 },
      ...(app ? { app } : {}),
    });
    server
      .answer('Application/list', [zed])
      .answer('Application/getDefault', zed)
      .answer('WindowManagement/getActiveWindow', window('1', '', zed))
      .answer('WindowManagement/getActiveWorkspace', { id: 'd1', name: 'One', active: true, fullscreen: false })
      .answer('WindowManagement/getWorkspaces', [
        { id: 'd1', name: 'One', active: true, fullscreen: false, monitor: 'DP-1' },
        { id: 'd2', name: 'Two', active: false, fullscreen: false },
      ])
      .answer('WindowManagement/getWindows', [window('2', 'd1')]);
    const { sessionId } = await server.launch(`exports.default = async () => {
      await raycast.Clipboard.copy('one-time code', { transient: true });
      await raycast.Clipboard.copy('plain');
      await raycast.copyTextToClipboard('text');
      await raycast.showInFinder('/tmp/a.txt');
      await report('shapes', {
        applications: await raycast.getApplications(),
        defaultApplication: await raycast.getDefaultApplication('/tmp/a.txt'),
        frontmost: await raycast.getFrontmostApplication(),
        activeWindow: await raycast.WindowManagement.getActiveWindow(),
        desktops: await raycast.WindowManagement.getDesktops(),
        onDesktop: await raycast.WindowManagement.getWindowsOnActiveDesktop(),
      });
    };`);
    const shapes = await server.report('shapes');
    const application = { bundleId: 'zed', name: 'Zed', path: '/apps/zed', localizedName: 'Zed', windowsAppId: 'zed' };
    const bounds = { position: { x: 1, y: 2 }, size: { width: 3, height: 4 } };
    assert.deepEqual(shapes, {
      applications: [application],
      defaultApplication: application,
      frontmost: application,
      activeWindow: { id: '1', fullScreenSettable: true, positionable: true, resizable: true, active: true, bounds, desktopId: '0', application },
      desktops: [
        { id: 'd1', screenId: 'DP-1', size: { width: 0, height: 0 }, active: true, type: 0 },
        { id: 'd2', screenId: '', size: { width: 0, height: 0 }, active: false, type: 0 },
      ],
      onDesktop: [{ id: '2', fullScreenSettable: true, positionable: true, resizable: true, active: false, bounds, desktopId: 'd1' }],
    });
    assert.deepEqual(server.sent(sessionId).slice(0, 4), [
      ['Clipboard/copy', { content: { text: 'one-time code' }, options: { concealed: true } }],
      ['Clipboard/copy', { content: { text: 'plain' }, options: { concealed: false } }],
      ['Clipboard/copy', { content: { text: 'text' }, options: { concealed: false } }],
      ['Application/showInFileBrowser', { target: '/tmp/a.txt', select: true }],
    ]);
  }));

test('AI.ask as extensions import it streams the server\'s answer; another store\'s model name asks the default', TIMEOUT, () =>
  withApi(async (server) => {
    server.answer('AI/ask', () => 'c1');
    const { sessionId } = await server.launch(`exports.default = async () => {
      const { AI, environment } = raycast;
      if (!environment.canAccess(AI)) return report('answer', 'no access');
      const chunks = [];
      const answer = await AI.ask('Summarise this', { creativity: 'low', model: AI.Model['OpenAI_GPT4o-mini'] }).on('data', (chunk) => chunks.push(chunk));
      await report('answer', { answer, chunks, same: raycast.unstable_AI.ask === AI.ask });
    };`);
    const ask = await server.request('AI/ask');
    assert.deepEqual(ask.message.params, { prompt: 'Summarise this', options: {} });
    await server.notify(sessionId, 'AI/dataReceived', { completionId: 'c1', data: 'Short', done: false });
    await server.notify(sessionId, 'AI/dataReceived', { completionId: 'c1', data: ' text', done: true });
    assert.deepEqual(await server.report('answer'), { answer: 'Short text', chunks: ['Short', ' text'], same: true });
  }));

test('Icon names the built-in list lacks: counterparts where there are, one log line per missing name', TIMEOUT, () =>
  withApi(async (server) => {
    const { opts, ready } = await server.launch(`exports.default = async () => {
      const { Icon } = raycast;
      await report('icons', {
        own: [Icon.Star, Icon.CopyClipboard, Icon.AddPerson],
        counterparts: [Icon.Clipboard, Icon.Gear, Icon.Document, Icon.Info, Icon.Globe, Icon.EyeSlash],
        missing: [Icon.NoSuchIcon, Icon.NoSuchIcon, Icon.AlsoMissing].map((value) => value === undefined),
        interop: [Icon.then, Icon.$$typeof, Icon.toJSON].map((value) => value === undefined),
        keys: Object.keys(Icon).length === Object.keys(api.Icon).length,
        json: JSON.parse(JSON.stringify({ icon: Icon.Clipboard })),
      });
    };`);
    assert.deepEqual(await server.report('icons'), {
      own: ['star', 'copy-clipboard', 'add-person'],
      counterparts: ['copy-clipboard', 'cog', 'blank-document', 'info-01', 'globe-01', 'eye-disabled'],
      missing: [true, true, true],
      interop: [true, true, true],
      keys: true,
      json: { icon: 'copy-clipboard' },
    });
    assert.deepEqual((await ready).result, {});
    await workerExit(server.peer, opts);
    const stderr = fs.readFileSync(path.join(opts.orvanta_path, 'extension-output', opts.extension_id, 'stderr.txt'), 'utf8');
    const lines = stderr.split('\n').filter((line) => line.includes('@raycast/api has no built-in icon'));
    assert.deepEqual(lines, [
      'Icon.NoSuchIcon from @raycast/api has no built-in icon; it shows none',
      'Icon.AlsoMissing from @raycast/api has no built-in icon; it shows none',
    ]);
  }));

test('shortcuts given per platform go out as the Windows entry; plain ones and common names as they are', TIMEOUT, () =>
  withApi(async (server) => {
    const ctrlK = { modifiers: ['ctrl'], key: 'k' };
    const cmdK = { modifiers: ['cmd'], key: 'k' };
    // [title, shortcut as the extension writes it, what the server receives (absent: no key)]
    const cases = [
      ['both platforms', { macOS: cmdK, Windows: ctrlK }, ctrlK],
      ['Windows only', { Windows: ctrlK }, ctrlK],
      ['macOS only', { macOS: cmdK }, cmdK],
      ['plain', ctrlK, ctrlK],
      ['common name', 'copy', 'copy'],
      ['per platform, neither readable', { macOS: 'nonsense object', Windows: { modifiers: ['ctrl'] } }, undefined],
      ['null', null, null],
    ];
    const { sessionId } = await server.launch(`exports.default = () => {
      const cases = ${JSON.stringify(cases)};
      const cmdK = ${JSON.stringify(cmdK)};
      const { Action, ActionPanel, List } = raycast;
      return h(List, null, h(List.Item, { title: 'x', actions: h(ActionPanel, null,
        ...cases.map(([title, shortcut]) => h(Action, { key: title, title, shortcut, onAction() {} })),
        h(ActionPanel.Submenu, { key: 'menu', title: 'menu', shortcut: { macOS: cmdK, Windows: ${JSON.stringify(ctrlK)} } }),
      ) }));
    };`, { mode: 'View' });
    const render = await server.render(sessionId);
    const panel = render.views[0].root.children[0].children[0];
    const shortcuts = Object.fromEntries(panel.children.map((node) => [node.title, node.shortcut]));
    assert.deepEqual(shortcuts, { ...Object.fromEntries(cases.map(([title, , expected]) => [title, expected])), menu: ctrlK });
  }));

test('a submit action without onAction submits without a word about a missing handler', TIMEOUT, () =>
  withApi(async (server) => {
    const { sessionId, opts } = await server.launch(`exports.default = () => {
      const { Action, ActionPanel, Form } = raycast;
      return h(Form, { actions: h(ActionPanel, null, h(Action.SubmitForm, { title: 'Save', onSubmit: (values) => report('submitted', values) })) },
        h(Form.TextField, { id: 'name', title: 'Name' }));
    };`, { mode: 'View' });
    const render = await server.render(sessionId);
    const find = (node) => (node.$t === 'action' ? node : (node.children ?? []).map(find).find(Boolean));
    const action = find(render.views[0].root);
    assert.equal(action.onAction, undefined);
    // As the server runs the action: its (empty) "onAction" first, then "onSubmit" with the values.
    for (const values of [{ name: 'Ada' }, { name: 'Grace' }]) {
      await server.notify(sessionId, 'EventCore/handlerActivated', { id: '', args: [] });
      await server.notify(sessionId, 'EventCore/handlerActivated', { id: action.onSubmit, args: [values] });
    }
    assert.deepEqual(await server.report('submitted'), { name: 'Ada' });
    assert.deepEqual(await server.report('submitted', { index: 1 }), { name: 'Grace' });
    assert.equal(await server.peer.result('Manager/unload', { session_id: sessionId }), true);
    await workerExit(server.peer, opts);
    const stderr = fs.readFileSync(path.join(opts.orvanta_path, 'extension-output', opts.extension_id, 'stderr.txt'), 'utf8');
    assert.doesNotMatch(stderr, /no handler registered/);
  }, { ORVANTA_VIEW_GRACE_MS: '0' }));
