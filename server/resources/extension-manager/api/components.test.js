'use strict';
// The API package's components as the server receives them: one table of extension code and the
// host element it becomes, then the components whose props answer the server's events (counted
// values, focus and blur, dates, pagination) and the ready-made actions' own work.

const test = require('node:test');
const assert = require('node:assert/strict');
const { withApi } = require('./test-server');

const TIMEOUT = { timeout: 60000 };
const HANDLER = /^handler-[0-9a-f]{32}$/;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

// Handler ids and stable ids are random: compared by their form.
function normalized(value) {
  if (typeof value === 'string') return HANDLER.test(value) ? '<handler>' : UUID.test(value) ? '<uuid>' : value;
  if (Array.isArray(value)) return value.map(normalized);
  if (value !== null && typeof value === 'object')
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, normalized(item)]));
  return value;
}

// [what, extension code making an element, the element the server receives]
const CASES = [
  [
    'a large grid has 3 columns, its aspect ratio is a number',
    "h(api.Grid, { itemSize: 'large', aspectRatio: '16/9', navigationTitle: 'Photos' })",
    { $t: 'grid', navigationTitle: 'Photos', paginationHasMore: false, fit: 'contain', throttle: false, aspectRatio: 1.7777777777777777, columns: 3 },
  ],
  [
    'given columns win over the item size; the ratio defaults to 1',
    "h(api.Grid, { columns: 6, itemSize: 'small', fit: 'fill', inset: 'small' })",
    { $t: 'grid', fit: 'fill', inset: 'small', paginationHasMore: false, throttle: false, aspectRatio: 1, columns: 6 },
  ],
  [
    'a list filters by enableFiltering and paginates',
    'h(api.List, { enableFiltering: true, pagination: { hasMore: true, pageSize: 20, onLoadMore() {} } })',
    { $t: 'list', filtering: true, paginationHasMore: true, paginationOnLoadMore: '<handler>' },
  ],
  [
    'a list puts its accessory first and its actions last',
    "h(api.List, { searchBarAccessory: h(api.List.Dropdown, { tooltip: 'Kind' }, h(api.List.Dropdown.Item, { title: 'All', value: 'all', icon: 'star', keywords: ['x'] })), actions: h(api.ActionPanel, null) }, h(api.List.Item, { id: 'a', title: 'A' }))",
    {
      $t: 'list',
      paginationHasMore: false,
      children: [
        { $t: 'dropdown', tooltip: 'Kind', storeValue: false, children: [{ $t: 'dropdown-item', title: 'All', value: 'all', icon: { source: { raw: 'star' } }, keywords: ['x'] }] },
        { $t: 'list-item', title: 'A', id: 'a' },
        { $t: 'action-panel', stableId: '<uuid>' },
      ],
    },
  ],
  [
    'list item accessories: tag and text objects with colours, plain values as they are',
    "h(api.List.Item, { title: 'Mail', icon: { value: api.Icon.AddPerson, tooltip: 'From Ada' }, accessories: [{ tag: { value: 'new', color: api.Color.Red } }, { text: { value: '3', color: { light: '#000', dark: '#fff' } } }, { icon: api.Icon.Star, tooltip: 'starred', text: 'plain' }, { tag: 'bare' }], dragContent: 'some text', detail: h(api.List.Item.Detail, { markdown: '# Mail', metadata: h(api.List.Item.Detail.Metadata, null) }), actions: h(api.ActionPanel, null) })",
    {
      $t: 'list-item',
      title: 'Mail',
      icon: { value: { source: { raw: 'add-person' } }, tooltip: 'From Ada' },
      accessories: [
        { tag: { color: { raw: 'red' }, value: 'new' } },
        { text: { color: { dynamic: { light: '#000', dark: '#fff' } }, value: '3' } },
        { icon: { source: { raw: 'star' } }, tooltip: 'starred', text: 'plain' },
        { tag: 'bare' },
      ],
      dragContent: { text: 'some text' },
      id: '<uuid>',
      children: [
        { $t: 'list-item-detail', markdown: '# Mail', children: [{ $t: 'metadata' }] },
        { $t: 'action-panel', stableId: '<uuid>' },
      ],
    },
  ],
  [
    'accessory dates go as ISO texts, a colour kept; an invalid Date as a text naming no time',
    "h(api.List.Item, { id: 'd', title: 'D', accessories: [{ date: new Date(Date.UTC(2026, 2, 1, 9)), tooltip: 'due' }, { date: '2026-03-01T09:00:00+01:00' }, { date: { value: new Date(Date.UTC(2026, 2, 1, 9)), color: api.Color.Red } }, { date: new Date('garbage') }, { date: Date.UTC(2026, 2, 1, 9) }, { date: null, text: 'x' }] })",
    {
      $t: 'list-item',
      title: 'D',
      accessories: [
        { tooltip: 'due', date: '2026-03-01T09:00:00.000Z' },
        { date: '2026-03-01T09:00:00+01:00' },
        { date: { color: { raw: 'red' }, value: '2026-03-01T09:00:00.000Z' } },
        { date: 'Invalid Date' },
        { date: '2026-03-01T09:00:00.000Z' },
        { text: 'x' },
      ],
      id: 'd',
    },
  ],
  [
    'the older accessoryTitle and accessoryIcon make one accessory after the given ones',
    "h('many', null, h(api.List.Item, { id: 'a', title: 'A', accessories: [{ text: 'first' }], accessoryTitle: 'old', accessoryIcon: api.Icon.Star }), h(api.List.Item, { id: 'b', title: 'B', accessoryTitle: 42 }), h(api.List.Item, { id: 'c', title: 'C', accessoryIcon: 'c.png', accessoryTitle: null }))",
    {
      $t: 'many',
      children: [
        { $t: 'list-item', title: 'A', accessories: [{ text: 'first' }, { icon: { source: { raw: 'star' } }, text: 'old' }], id: 'a' },
        { $t: 'list-item', title: 'B', accessories: [{ text: '42' }], id: 'b' },
        { $t: 'list-item', title: 'C', accessories: [{ icon: { source: { raw: 'c.png' } } }], id: 'c' },
      ],
    },
  ],
  [
    'drag content of a file is its URL',
    "h(api.List.Item, { id: 'f', title: 'F', dragContent: { file: '/tmp/a b.txt' } })",
    { $t: 'list-item', title: 'F', dragContent: { urls: ['file:///tmp/a%20b.txt'] }, id: 'f' },
  ],
  ['a text or URL image', "h(api.Action, { title: 'a', icon: 'https://example.com/a.png' })", { $t: 'action', title: 'a', icon: { source: { raw: 'https://example.com/a.png' } }, stableId: '<uuid>' }],
  ['a URL object image', "h(api.Action, { title: 'a', icon: new URL('file:///tmp/x.png') })", { $t: 'action', title: 'a', icon: { source: { raw: 'file:///tmp/x.png' } }, stableId: '<uuid>' }],
  ['a file icon', "h(api.Action, { title: 'a', icon: { fileIcon: '/tmp/app.exe' } })", { $t: 'action', title: 'a', icon: { fileIcon: '/tmp/app.exe' }, stableId: '<uuid>' }],
  [
    'an image with a source, fallback, circle mask and tint',
    "h(api.Action, { title: 'a', icon: { source: 'a.png', fallback: 'b.png', mask: api.Image.Mask.Circle, tintColor: api.Color.Blue } })",
    { $t: 'action', title: 'a', icon: { source: { raw: 'a.png' }, fallback: { raw: 'b.png' }, mask: 'Circle', tintColor: { raw: 'blue' } }, stableId: '<uuid>' },
  ],
  [
    'a themed image with a dynamic tint and a rounded mask',
    "h(api.Action, { title: 'a', icon: { source: { light: 'l.png', dark: 'd.png' }, mask: 'roundedRectangle', tintColor: { light: '#111', dark: '#eee', adjustContrast: false } } })",
    {
      $t: 'action',
      title: 'a',
      icon: { source: { themed: { light: 'l.png', dark: 'd.png' } }, mask: 'RoundedRectangle', tintColor: { dynamic: { light: '#111', dark: '#eee', adjustContrast: false } } },
      stableId: '<uuid>',
    },
  ],
  ['any other image is the question mark', "h(api.Action, { title: 'a', icon: 42 })", { $t: 'action', title: 'a', icon: { source: { raw: 'question-mark-circle' } }, stableId: '<uuid>' }],
  [
    'an image whose source names an icon the package lacks is none, or its fallback',
    "h('many', null, h(api.Action, { title: 'a', icon: { source: api.Icon.NoSuchIcon, tintColor: api.Color.Red } }), h(api.Action, { title: 'b', icon: { source: null, fallback: 'b.png', tintColor: api.Color.Red } }))",
    {
      $t: 'many',
      children: [
        { $t: 'action', title: 'a', stableId: '<uuid>' },
        { $t: 'action', title: 'b', icon: { source: { raw: 'b.png' }, tintColor: { raw: 'red' } }, stableId: '<uuid>' },
      ],
    },
  ],
  [
    'copy to clipboard: its default title and icon, or its own',
    "h('many', null, h(api.Action.CopyToClipboard, { content: 'x', shortcut: api.Keyboard.Shortcut.Common.Copy }), h(api.Action.CopyToClipboard, { content: 'x', title: 'Copy link', icon: 'link' }))",
    {
      $t: 'many',
      children: [
        { $t: 'action', shortcut: 'copy', title: 'Copy to clipboard', icon: { source: { raw: 'copy-clipboard' } }, onAction: '<handler>', stableId: '<uuid>' },
        { $t: 'action', title: 'Copy link', icon: { source: { raw: 'link' } }, onAction: '<handler>', stableId: '<uuid>' },
      ],
    },
  ],
  [
    'the other ready-made actions and their titles',
    "h('many', null, h(api.Action.Paste, { content: 'x' }), h(api.Action.Trash, { paths: ['/a', '/b'] }), h(api.Action.Trash, { paths: '/a' }), h(api.Action.OpenInBrowser, { url: 'https://example.com' }), h(api.Action.ShowInFinder, { path: '/a' }), h(api.Action.SubmitForm, { onSubmit() {} }), h(api.Action.RunInTerminal, { title: 'Run', command: ['ls'] }), h(api.Action.ToggleQuickLook), h(api.Action.CreateSnippet), h(api.Action.PickDate))",
    {
      $t: 'many',
      children: [
        { $t: 'action', title: 'Paste to active window', icon: { source: { raw: 'copy-clipboard' } }, onAction: '<handler>', stableId: '<uuid>' },
        { $t: 'action', title: 'Delete items', onAction: '<handler>', stableId: '<uuid>' },
        { $t: 'action', title: 'Delete item', onAction: '<handler>', stableId: '<uuid>' },
        { $t: 'action', title: 'Open in Browser', icon: { source: { raw: 'globe-01' } }, onAction: '<handler>', stableId: '<uuid>' },
        { $t: 'action', title: 'Show in file browser', onAction: '<handler>', stableId: '<uuid>' },
        { $t: 'action', onSubmit: '<handler>', title: 'Submit', stableId: '<uuid>' },
        { $t: 'action', title: 'Run', icon: { source: { raw: 'terminal' } }, onAction: '<handler>', stableId: '<uuid>' },
      ],
    },
  ],
  [
    'a quicklink action carries its link',
    "h(api.Action.CreateQuicklink, { quicklink: { link: 'https://x/{q}', name: 'X', application: { id: 'ff', name: 'Firefox' } } })",
    { $t: 'action', title: 'Create Quicklink', type: 'create-quicklink', quicklink: { link: 'https://x/{q}', name: 'X', application: 'Firefox' }, stableId: '<uuid>' },
  ],
  [
    'action panel sections keep only their title, submenus their icon and a stable id',
    "h(api.ActionPanel, { title: 'Panel' }, h(api.ActionPanel.Section, { title: 'S', extra: 1 }, h(api.ActionPanel.Submenu, { title: 'More', icon: 'star', onOpen() {} })))",
    {
      $t: 'action-panel',
      title: 'Panel',
      stableId: '<uuid>',
      children: [
        {
          $t: 'action-panel-section',
          title: 'S',
          children: [{ $t: 'action-panel-submenu', title: 'More', onOpen: '<handler>', icon: { source: { raw: 'star' } }, stableId: '<uuid>' }],
        },
      ],
    },
  ],
  [
    'a detail puts its actions before its metadata',
    "h(api.Detail, { markdown: '# Hi', actions: h(api.ActionPanel, null), metadata: h(api.Detail.Metadata, null, h(api.Detail.Metadata.Label, { title: 'L', text: { value: 'v', color: 'green' }, icon: 'star' }), h(api.Detail.Metadata.Separator, { extra: 1 }), h(api.Detail.Metadata.Link, { title: 'K', target: 'https://x', text: 'x', extra: 1 }), h(api.Detail.Metadata.TagList, { title: 'T', extra: 1 }, h(api.Detail.Metadata.TagList.Item, { text: 't', color: 'red', icon: 'star' }))) })",
    {
      $t: 'detail',
      markdown: '# Hi',
      children: [
        { $t: 'action-panel', stableId: '<uuid>' },
        {
          $t: 'metadata',
          children: [
            { $t: 'metadata-label', title: 'L', icon: { source: { raw: 'star' } }, text: { color: { raw: 'green' }, value: 'v' } },
            { $t: 'metadata-separator' },
            { $t: 'metadata-link', title: 'K', target: 'https://x', text: 'x' },
            { $t: 'tag-list', title: 'T', children: [{ $t: 'tag-item', text: 't', color: { raw: 'red' }, icon: { source: { raw: 'star' } } }] },
          ],
        },
      ],
    },
  ],
  [
    'a grid item: colour content, an image content with a tooltip, its accessory',
    "h('many', null, h(api.Grid.Item, { id: 'c', content: { color: 'red' } }), h(api.Grid.Item, { id: 'i', content: { value: 'a.png', tooltip: 'tip' }, accessory: { icon: 'star', tooltip: 't' } }), h(api.Grid.Section, { title: 'S', aspectRatio: '3/2', fit: 'fill', inset: 'zero' }))",
    {
      $t: 'many',
      children: [
        { $t: 'grid-item', content: { color: { raw: 'red' } }, id: 'c' },
        { $t: 'grid-item', content: { source: { raw: 'a.png' } }, tooltip: 'tip', accessory: { icon: { source: { raw: 'star' } }, tooltip: 't' }, id: 'i' },
        { $t: 'grid-section', title: 'S', fit: 'fill', inset: 'zero', aspectRatio: 1.5 },
      ],
    },
  ],
  [
    'a form keeps only its own props; its fields get focus and blur handlers, and say whether they keep their values',
    "h(api.Form, { navigationTitle: 'New', extra: 1, actions: h(api.ActionPanel, null) }, h(api.Form.TextField, { id: 'name', title: 'Name', value: 'Ada', onChange() {} }), h(api.Form.Checkbox, { id: 'ok', label: 'OK', storeValue: true }), h(api.Form.Dropdown, { id: 'd' }, h(api.Form.Dropdown.Item, { title: 'One', value: '1' }), h(api.Form.Dropdown.Item, { title: 'Two', value: '2', keywords: ['deux', 'zwei'] })), h(api.Form.TagPicker, { id: 't' }, h(api.Form.TagPicker.Item, { title: 'x', value: 'x', icon: 'star' })), h(api.Form.Separator, { extra: 1 }), h(api.Form.Description, { text: 'About' }), h(api.Form.LinkAccessory, { target: 'https://x', text: 'x', extra: 1 }))",
    {
      $t: 'form',
      enableDrafts: false,
      isLoading: false,
      navigationTitle: 'New',
      children: [
        { $t: 'text-field', id: 'name', title: 'Name', storeValue: false, onFocus: '<handler>', onBlur: '<handler>', value: { value: 'Ada', eventCount: 0 }, onChange: '<handler>' },
        { $t: 'checkbox-field', id: 'ok', label: 'OK', storeValue: true, onFocus: '<handler>', onBlur: '<handler>' },
        { $t: 'dropdown-field', id: 'd', storeValue: false, onFocus: '<handler>', onBlur: '<handler>', children: [{ $t: 'dropdown-item', title: 'One', value: '1' }, { $t: 'dropdown-item', title: 'Two', value: '2', keywords: ['deux', 'zwei'] }] },
        { $t: 'tag-picker-field', id: 't', storeValue: false, onFocus: '<handler>', onBlur: '<handler>', children: [{ $t: 'tag-picker-item', title: 'x', value: 'x', icon: { source: { raw: 'star' } } }] },
        { $t: 'separator' },
        { $t: 'form-description', text: 'About' },
        { $t: 'link-accessory', target: 'https://x', text: 'x' },
        { $t: 'action-panel', stableId: '<uuid>' },
      ],
    },
  ],
  [
    'an empty view and a menu bar command',
    "h('many', null, h(api.List.EmptyView, { title: 'Nothing', icon: 'star', actions: h(api.ActionPanel, null) }), h(api.MenuBarExtra, { title: 'M' }, h(api.MenuBarExtra.Item, { title: 'i' }), h(api.MenuBarExtra.Separator)))",
    {
      $t: 'many',
      children: [
        { $t: 'empty-view', title: 'Nothing', icon: { source: { raw: 'star' } }, children: [{ $t: 'action-panel', stableId: '<uuid>' }] },
        { $t: 'menu-bar', children: [{ $t: 'menu-bar-item' }, { $t: 'separator' }] },
      ],
    },
  ],
];

test('components become the host elements the server reads', TIMEOUT, () =>
  withApi(async (server) => {
    const elements = CASES.map(([, code], index) => `h(React.Fragment, { key: ${index} }, ${code})`).join(',\n');
    const { sessionId } = await server.launch(`exports.default = () => h('cases', null, ${elements});`, { mode: 'View' });
    const render = await server.render(sessionId);
    const cases = render.views[0].root.children;
    assert.equal(cases.length, CASES.length);
    CASES.forEach(([what, , expected], index) => assert.deepEqual(normalized(cases[index]), expected, what));
  }));

// The first element of a render tree with the host type `type` (and, when given, prop values).
function find(node, type, props = {}) {
  if (node === null || typeof node !== 'object') return undefined;
  if (node.$t === type && Object.entries(props).every(([key, value]) => node[key] === value)) return node;
  for (const child of node.children ?? []) {
    const found = find(child, type, props);
    if (found) return found;
  }
  return undefined;
}

// The root of the latest render that has one.
async function nextRoot(server, sessionId, index) {
  const render = await server.render(sessionId, index);
  return render.views[render.views.length - 1].root;
}

test('a search text goes out with the count of the change event it answers', TIMEOUT, () =>
  withApi(async (server) => {
    const { sessionId } = await server.launch(`exports.default = () => {
      const [text, setText] = React.useState('');
      return h(api.List, {
        searchText: text,
        onSearchTextChange: (...args) => { report('change', args); setText(args[0]); },
      });
    };`, { mode: 'View' });
    const first = await nextRoot(server, sessionId, 0);
    assert.deepEqual(first.searchText, { value: '', eventCount: 0 });
    assert.match(first.onSearchTextChange, HANDLER);
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: first.onSearchTextChange, args: ['abc', 4] });
    assert.deepEqual(await server.report('change'), ['abc']);
    const second = await nextRoot(server, sessionId, 1);
    assert.deepEqual(second.searchText, { value: 'abc', eventCount: 4 });
  }));

test('form fields: counted values, focus and blur events, dates', TIMEOUT, () =>
  withApi(async (server) => {
    const { sessionId } = await server.launch(`exports.default = () => {
      const [name, setName] = React.useState('A');
      const ref = React.useRef(null);
      React.useEffect(() => {
        ref.current.focus();
        ref.current.reset();
        report('ref', Object.keys(ref.current));
      }, []);
      return h(api.Form, null,
        h(api.Form.TextField, { id: 'name', value: name, ref, onChange: (value) => { setName(value); report('name', value); },
          onFocus: (event) => report('focus', event), onBlur: (event) => report('blur', event) }),
        h(api.Form.TextArea, { id: 'notes', defaultValue: 'draft', onFocus: (event) => report('notes-focus', event) }),
        h(api.Form.DatePicker, { id: 'when', onChange: (date) => report('date', date === null ? null :
          { iso: date.toISOString(), isDate: date instanceof Date, fullDay: api.Form.DatePicker.isFullDay(date) }) }));
    };`, { mode: 'View' });
    assert.deepEqual(await server.report('ref'), ['focus', 'reset']);
    const form = await nextRoot(server, sessionId, 0);
    const name = find(form, 'text-field', { id: 'name' });
    assert.equal(name.ref, undefined);
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: name.onChange, args: ['Ada', 2] });
    assert.equal(await server.report('name'), 'Ada');
    assert.deepEqual(find(await nextRoot(server, sessionId, 1), 'text-field').value, { value: 'Ada', eventCount: 2 });

    await server.notify(sessionId, 'EventCore/handlerActivated', { id: name.onFocus, args: [] });
    assert.deepEqual(await server.report('focus'), { type: 'focus', target: { id: 'name', value: 'Ada' } });
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: name.onBlur, args: ['typed'] });
    assert.deepEqual(await server.report('blur'), { type: 'blur', target: { id: 'name', value: 'typed' } });
    const notes = find(form, 'text-area-field');
    assert.equal(notes.value, undefined, 'an uncontrolled field sends no value');
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: notes.onFocus, args: [] });
    assert.deepEqual(await server.report('notes-focus'), { type: 'focus', target: { id: 'notes', value: 'draft' } });

    const when = find(form, 'date-picker-field');
    const midnight = new Date(2024, 4, 6).toISOString();
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: when.onChange, args: [midnight] });
    assert.deepEqual(await server.report('date'), { iso: midnight, isDate: true, fullDay: true });
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: when.onChange, args: [''] });
    assert.equal(await server.report('date', { index: 1 }), null);
  }));

// A controlled date picker as the server meets it: its value goes with the count of the change it
// answers, null too, so that the server keeps what the user types while the extension hands back
// the date it heard of; its focus events and the form's submit give the extension dates.
test('a controlled date picker: counted dates, focus events and a submit with dates', TIMEOUT, () =>
  withApi(async (server) => {
    const { sessionId } = await server.launch(`exports.default = () => {
      const [due, setDue] = React.useState(new Date('2026-12-28T15:00:00.000Z'));
      const describe = (value) => value instanceof Date ? 'date ' + value.toISOString() : value;
      return h(api.Form, { actions: h(api.ActionPanel, null, h(api.Action.SubmitForm, { onSubmit: (values) =>
          report('submit', Object.fromEntries(Object.entries(values).map(([key, value]) => [key, describe(value)]))) })) },
        h(api.Form.DatePicker, { id: 'due', value: due, type: api.Form.DatePicker.Type.Date,
          onChange: (date) => { setDue(date); report('due', describe(date)); },
          onFocus: (event) => report('focus', describe(event.target.value)) }),
        h(api.Form.TextField, { id: 'name', storeValue: true }));
    };`, { mode: 'View' });
    const form = await nextRoot(server, sessionId, 0);
    const due = find(form, 'date-picker-field');
    assert.deepEqual(due.value, { value: '2026-12-28T15:00:00.000Z', eventCount: 0 });
    assert.equal(due.type, 'date');
    assert.equal(due.storeValue, false);
    assert.equal(find(form, 'text-field').storeValue, true);

    await server.notify(sessionId, 'EventCore/handlerActivated', { id: due.onChange, args: ['2027-01-04T15:00:00.000Z', 2] });
    assert.equal(await server.report('due'), 'date 2027-01-04T15:00:00.000Z');
    assert.deepEqual(find(await nextRoot(server, sessionId, 1), 'date-picker-field').value, { value: '2027-01-04T15:00:00.000Z', eventCount: 2 });
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: due.onChange, args: [null, 3] });
    assert.equal(await server.report('due', { index: 1 }), null);
    assert.deepEqual(find(await nextRoot(server, sessionId, 2), 'date-picker-field').value, { value: null, eventCount: 3 });

    await server.notify(sessionId, 'EventCore/handlerActivated', { id: due.onFocus, args: ['2027-01-04T15:00:00.000Z'] });
    assert.equal(await server.report('focus'), 'date 2027-01-04T15:00:00.000Z');
    const submit = find(form, 'action', { title: 'Submit' });
    await server.notify(sessionId, 'EventCore/handlerActivated', {
      id: submit.onSubmit,
      args: [{ due: '2027-01-04T15:00:00.000Z', name: 'Ada' }],
    });
    assert.deepEqual(await server.report('submit'), { due: 'date 2027-01-04T15:00:00.000Z', name: 'Ada' });
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: submit.onSubmit, args: [{ due: null, name: '' }] });
    assert.deepEqual(await server.report('submit', { index: 1 }), { due: null, name: '' });
  }));

test('a list loads more only when there is more and no load is running', TIMEOUT, () =>
  withApi(async (server) => {
    const { sessionId } = await server.launch(`exports.default = () => {
      const [hasMore, setHasMore] = React.useState(true);
      return h(api.List, {
        pagination: { hasMore, pageSize: 10, onLoadMore: async () => {
          await report('load');
          setHasMore(false);
        } },
        actions: h(api.ActionPanel, null, h(api.Action, { title: 'Barrier', onAction: () => report('barrier') })),
      });
    };`, { mode: 'View' });
    server.hold('Test/load');
    const list = await nextRoot(server, sessionId, 0);
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: list.paginationOnLoadMore, args: [] });
    const load = await server.request('Test/load');
    // Asked again while the first load runs: nothing.
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: list.paginationOnLoadMore, args: [] });
    await server.reply(load, null);
    const after = await nextRoot(server, sessionId, 1);
    assert.equal(after.paginationHasMore, false);
    // Nothing more to load: nothing.
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: after.paginationOnLoadMore, args: [] });
    // The session's events are handled in order: once the barrier reports, the others were.
    const barrier = find(after, 'action', { title: 'Barrier' });
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: barrier.onAction, args: [] });
    await server.report('barrier');
    assert.equal(server.requests.filter((r) => r.message.method === 'Test/load').length, 1);
  }));

test('ready-made actions do their work when chosen, and say when it fails', TIMEOUT, () =>
  withApi(async (server) => {
    server.answer('Application/list', () => [{ id: 'zed', name: 'Zed', path: '/apps/zed' }]);
    server.answer('Application/open', (params) => {
      if (params.appId === 'zed') throw new Error('Zed is gone');
    });
    const { sessionId } = await server.launch(`exports.default = () =>
      h(api.ActionPanel, null,
        h(api.Action.CopyToClipboard, { content: 'secret', concealed: true, onCopy: (content) => report('copied', content) }),
        h(api.Action.Trash, { paths: ['/tmp/a', '/tmp/b'], onTrash: (paths) => report('trashed', paths) }),
        h(api.Action.OpenWith, { path: '/tmp/a.txt', onOpen: (app) => report('opened', app) }),
        h(api.Action.Push, { title: 'Next', target: h(api.Detail, { markdown: 'next' }), onPush: () => report('pushed') }));`,
    { mode: 'View' });
    const panel = await nextRoot(server, sessionId, 0);
    const [copy, trash, openWith, push] = panel.children;

    await server.notify(sessionId, 'EventCore/handlerActivated', { id: copy.onAction, args: [] });
    assert.equal(await server.report('copied'), 'secret');
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: trash.onAction, args: [] });
    assert.deepEqual(await server.report('trashed'), ['/tmp/a', '/tmp/b']);
    assert.deepEqual(server.sent(sessionId).filter(([method]) => method !== 'UI/render'), [
      ['Clipboard/copy', { content: { text: 'secret' }, options: { concealed: true } }],
      ['UI/closeMainWindow', { clearRoot: false, popToRoot: 'Default' }],
      ['Application/trash', { paths: ['/tmp/a', '/tmp/b'] }],
    ]);

    // The submenu lists the applications when it opens; the one chosen fails to start.
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: openWith.onOpen, args: [] });
    const listed = await nextRoot(server, sessionId, 1);
    const openInZed = find(listed, 'action', { title: 'Open in Zed' });
    assert.ok(openInZed, 'one action per application');
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: openInZed.onAction, args: [] });
    const toast = await server.request('UI/showToast', { sessionId });
    assert.deepEqual({ ...toast.message.params, id: undefined }, {
      id: undefined,
      title: 'Failed to open app',
      message: 'Zed is gone',
      style: 'Error',
    });
    assert.deepEqual(server.sent(sessionId).find(([method]) => method === 'Application/open'), [
      'Application/open',
      { target: '/tmp/a.txt', appId: 'zed' },
    ]);

    server.hold('UI/pushView');
    await server.notify(sessionId, 'EventCore/handlerActivated', { id: push.onAction, args: [] });
    const pushView = await server.request('UI/pushView', { sessionId });
    await server.reply(pushView, null);
    assert.equal(await server.report('pushed'), null);
    const pushed = await server.render(sessionId, 2);
    assert.equal(pushed.views.length, 2);
    assert.equal(pushed.views[1].root.$t, 'detail');
  }));
