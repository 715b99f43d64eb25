'use strict';
// The API package's components: each renders one host element of the render tree the server
// reads ("list", "list-item", "action", ...), with its props converted (images, colours, counted
// values, clipboard content) and the elements the extension passes as props ("actions",
// "detail", "searchBarAccessory", "metadata") moved into its children in the order the server
// expects them. Every prop not converted here travels unchanged; functions become handler ids in
// the renderer.

const { randomUUID } = require('node:crypto');
const React = require('react');
const {
  compact,
  countedValue,
  isObject,
  toClipboardContent,
  toColor,
  toDateLabel,
  toImage,
  toLabel,
  toShortcut,
} = require('./values');

const { createContext, createElement: h, useCallback, useContext, useEffect, useImperativeHandle, useRef, useState } = React;

// --- Hooks the components share ---

// A random id kept for the life of the mounted component.
function useStableId() {
  const [id] = useState(randomUUID);
  return id;
}

// The callback the extension gave last, behind one function.
function useLatest(value) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

// A controlled input: its value goes out with the change count of the last change event the
// server delivered for it (the server's second argument), so that the server can tell the value
// answering its latest edit from one that predates it. The extension's callback gets only the
// value. With `keepNull` a null value goes out too (a date picker the extension clears).
function useEventCounted(value, onChange, { keepNull = false } = {}) {
  const count = useRef(0);
  const latest = useLatest(onChange);
  const handler = useCallback(
    (text, eventCount) => {
      if (Number.isFinite(eventCount)) count.current = eventCount;
      return latest.current?.(text);
    },
    [latest],
  );
  const counted = keepNull && value === null ? { value: null, eventCount: count.current } : countedValue(value, count.current);
  return { value: counted, onChange: handler };
}

// The server asks for more while it shows the list's end: the extension's loader runs unless its
// last call is still running or there is nothing more to load.
function useLoadMore(pagination) {
  const latest = useLatest(pagination);
  const running = useRef(false);
  return useCallback(() => {
    const current = latest.current;
    if (running.current || !current?.hasMore || typeof current.onLoadMore !== 'function') return;
    running.current = true;
    let result;
    try {
      result = current.onLoadMore();
    } finally {
      if (typeof result?.then !== 'function') running.current = false;
    }
    if (typeof result?.then === 'function') {
      const done = () => {
        running.current = false;
      };
      result.then(done, done);
    }
  }, [latest]);
}

// Copies `props` without the keys listed and without undefined values.
function without(props, keys) {
  const out = {};
  for (const [key, value] of Object.entries(props)) if (!keys.includes(key) && value !== undefined) out[key] = value;
  return out;
}

// Assigns the converted props that are set.
function withConverted(element, converted) {
  for (const [key, value] of Object.entries(converted)) if (value !== undefined) element[key] = value;
  return element;
}

function named(name, component, statics = {}) {
  Object.defineProperty(component, 'displayName', { value: name });
  return Object.assign(component, statics);
}

// --- Lists and grids ---

// What lists and grids share: filtering, pagination and the counted search text.
function useSearchView(props) {
  const search = useEventCounted(props.searchText, props.onSearchTextChange);
  const loadMore = useLoadMore(props.pagination);
  const element = without(props, [
    'children',
    'searchBarAccessory',
    'actions',
    'enableFiltering',
    'pagination',
    'searchText',
    'onSearchTextChange',
  ]);
  if (props.filtering === undefined && props.enableFiltering !== undefined) element.filtering = props.enableFiltering;
  element.paginationHasMore = props.pagination?.hasMore === true;
  if (props.pagination) element.paginationOnLoadMore = loadMore;
  if (search.value !== undefined) element.searchText = search.value;
  if (props.searchText !== undefined || props.onSearchTextChange !== undefined) element.onSearchTextChange = search.onChange;
  return element;
}

const accessory = (item) =>
  isObject(item)
    ? compact({
        icon: toImage(item.icon),
        tooltip: item.tooltip,
        tag: item.tag === undefined ? undefined : toLabel(item.tag),
        text: item.text === undefined ? undefined : toLabel(item.text),
        date: toDateLabel(item.date),
      })
    : item;

// The one accessory of the older API ("accessoryTitle" with "accessoryIcon"), which extensions
// still pass: after the accessories the item gives, the icon before the title as it was drawn.
function itemAccessories(props) {
  const given = Array.isArray(props.accessories) ? props.accessories.map(accessory) : undefined;
  const title = props.accessoryTitle ?? undefined;
  const icon = toImage(props.accessoryIcon);
  if (title === undefined && icon === undefined) return given;
  return [...(given ?? []), compact({ icon, text: title === undefined ? undefined : String(title) })];
}

const dragContent = (content) => (content === undefined || content === null ? undefined : toClipboardContent(content));

function listItemIcon(icon) {
  if (isObject(icon) && Object.hasOwn(icon, 'value')) return compact({ value: toImage(icon.value), tooltip: icon.tooltip });
  return toImage(icon);
}

const ListItemDetail = named(
  'List.Item.Detail',
  (props) => h('list-item-detail', without(props, ['children', 'metadata']), props.metadata),
);

const ListItem = named(
  'List.Item',
  (props) => {
    const stableId = useStableId();
    const element = without(props, [
      'children',
      'icon',
      'accessories',
      'accessoryTitle',
      'accessoryIcon',
      'dragContent',
      'id',
      'detail',
      'actions',
    ]);
    withConverted(element, {
      icon: listItemIcon(props.icon),
      accessories: itemAccessories(props),
      dragContent: dragContent(props.dragContent),
      id: props.id ?? stableId,
    });
    return h('list-item', element, props.detail, props.actions);
  },
  { Detail: ListItemDetail },
);

const ListSection = named('List.Section', (props) => h('list-section', without(props, ['children']), props.children));

const EmptyView = named('EmptyView', (props) =>
  h('empty-view', withConverted(without(props, ['children', 'icon', 'actions']), { icon: toImage(props.icon) }), props.actions),
);

const DropdownItem = named('Dropdown.Item', (props) =>
  h('dropdown-item', compact({ title: props.title, value: props.value, icon: toImage(props.icon), keywords: props.keywords })),
);
const DropdownSection = named('Dropdown.Section', (props) =>
  h('dropdown-section', compact({ title: props.title }), props.children),
);
// "storeValue" always: the dropdown keeps its pick for the next launch only when asked to.
const Dropdown = named(
  'Dropdown',
  (props) => h('dropdown', { ...without(props, ['children', 'storeValue']), storeValue: props.storeValue === true }, props.children),
  { Item: DropdownItem, Section: DropdownSection },
);

const ITEM_COLUMNS = { small: 8, medium: 5, large: 3 };
const ASPECT_RATIO = /^\s*(\d+(?:\.\d+)?)\s*\/\s*(\d+(?:\.\d+)?)\s*$/;

// "16/9" as the number it stands for.
function aspectRatio(value) {
  if (value === undefined || value === null) return undefined;
  if (typeof value === 'number') return value;
  const match = ASPECT_RATIO.exec(String(value));
  if (match) return Number(match[1]) / Number(match[2]);
  const number = Number(value);
  return Number.isFinite(number) ? number : undefined;
}

const GridFit = Object.freeze({ Contain: 'contain', Fill: 'fill' });
const GridInset = Object.freeze({ Zero: 'zero', Small: 'small', Medium: 'medium', Large: 'large' });
const GridItemSize = Object.freeze({ Small: 'small', Medium: 'medium', Large: 'large' });

function gridContent(content) {
  const inner = isObject(content) && Object.hasOwn(content, 'value') ? content.value : content;
  if (isObject(inner) && Object.hasOwn(inner, 'color') && !Object.hasOwn(inner, 'source')) return { color: toColor(inner.color) };
  return toImage(inner);
}

const GridItem = named('Grid.Item', (props) => {
  const stableId = useStableId();
  const element = without(props, ['children', 'content', 'accessory', 'dragContent', 'id', 'detail', 'actions']);
  const content = props.content;
  withConverted(element, {
    content: content === undefined ? undefined : gridContent(content),
    tooltip: isObject(content) && content.tooltip !== undefined ? content.tooltip : undefined,
    accessory: isObject(props.accessory) ? compact({ icon: toImage(props.accessory.icon), tooltip: props.accessory.tooltip }) : undefined,
    dragContent: dragContent(props.dragContent),
    id: props.id ?? stableId,
  });
  return h('grid-item', element, props.detail, props.actions);
});

const GridSection = named('Grid.Section', (props) => {
  const element = without(props, ['children', 'aspectRatio']);
  withConverted(element, { aspectRatio: aspectRatio(props.aspectRatio) });
  return h('grid-section', element, props.children);
});

const Grid = named(
  'Grid',
  (props) => {
    const element = useSearchView(props);
    delete element.itemSize;
    element.fit = props.fit ?? GridFit.Contain;
    element.throttle = props.throttle ?? false;
    element.aspectRatio = aspectRatio(props.aspectRatio ?? '1');
    const columns = props.columns ?? ITEM_COLUMNS[props.itemSize];
    if (columns !== undefined) element.columns = columns;
    return h('grid', element, props.searchBarAccessory, props.children, props.actions);
  },
  { Item: GridItem, Section: GridSection, EmptyView, Dropdown, Fit: GridFit, Inset: GridInset, ItemSize: GridItemSize },
);

// --- Details and metadata ---

const MetadataLabel = named('Metadata.Label', (props) =>
  h(
    'metadata-label',
    withConverted(without(props, ['children', 'icon', 'text']), {
      icon: toImage(props.icon),
      text: isObject(props.text) ? toLabel(props.text) : props.text,
    }),
  ),
);
const MetadataSeparator = named('Metadata.Separator', () => h('metadata-separator'));
const MetadataLink = named('Metadata.Link', (props) =>
  h('metadata-link', compact({ title: props.title, target: props.target, text: props.text })),
);
const TagListItem = named('Metadata.TagList.Item', (props) =>
  h('tag-item', withConverted(without(props, ['children', 'color', 'icon']), { color: toColor(props.color), icon: toImage(props.icon) })),
);
const TagList = named('Metadata.TagList', (props) => h('tag-list', compact({ title: props.title }), props.children), {
  Item: TagListItem,
});
const Metadata = named('Metadata', (props) => h('metadata', without(props, ['children']), props.children), {
  Label: MetadataLabel,
  Separator: MetadataSeparator,
  Link: MetadataLink,
  TagList,
});

ListItemDetail.Metadata = Metadata;

const Detail = named(
  'Detail',
  (props) => h('detail', without(props, ['children', 'actions', 'metadata']), props.actions, props.metadata),
  { Metadata },
);

// --- Action panels and actions ---

const ActionPanelSection = named('ActionPanel.Section', (props) =>
  h('action-panel-section', compact({ title: props.title }), props.children),
);

const ActionPanelSubmenu = named('ActionPanel.Submenu', (props) => {
  const stableId = useStableId();
  const element = without(props, ['children', 'icon', 'shortcut']);
  withConverted(element, { icon: toImage(props.icon), shortcut: toShortcut(props.shortcut), stableId });
  return h('action-panel-submenu', element, props.children);
});

const ActionPanel = named(
  'ActionPanel',
  (props) => {
    const stableId = useStableId();
    return h('action-panel', { ...without(props, ['children']), stableId }, props.children);
  },
  { Section: ActionPanelSection, Submenu: ActionPanelSubmenu },
);

const ActionStyle = Object.freeze({ Regular: 'regular', Destructive: 'destructive' });

const Action = named(
  'Action',
  (props) => {
    const stableId = useStableId();
    const element = without(props, ['children', 'icon', 'shortcut']);
    withConverted(element, { icon: toImage(props.icon), shortcut: toShortcut(props.shortcut), stableId });
    return h('action', element);
  },
  { Style: ActionStyle },
);

// --- Forms ---

// What a form knows of its fields beyond their props: the ids of its date pickers, whose values
// its submit hands the extension as dates.
const FormFields = createContext(null);

// A submitted value of a date picker as the extension's Date, or null.
const toDate = (value) => (value === undefined || value === null || value === '' ? null : new Date(value));

// The values of a submit with each date picker's as a date.
function withDates(values, dates) {
  if (!isObject(values) || !dates || dates.size === 0) return values;
  const out = { ...values };
  for (const id of dates) if (Object.hasOwn(out, id)) out[id] = toDate(out[id]);
  return out;
}

// A field's focus and blur events as extensions receive them.
const fieldEvent = (type, props, value) => ({
  type,
  target: { id: props.id, value: value !== undefined ? value : props.value !== undefined ? props.value : props.defaultValue },
});

// A form field: "onFocus" and "onBlur" always, a ref whose focus and reset do nothing (the server
// keeps the focus), the change handler of its kind, and "storeValue" always, so that a field
// keeps its value for the next launch only when the extension asks. `changed` turns the server's
// value into the extension's; `counted` fields send their value with the count of the change it
// answers, and `keepNull` ones a null value too.
function formField(name, type, { counted = false, keepNull = false, changed = (value) => value } = {}) {
  return named(name, (props) => {
    useImperativeHandle(props.ref, () => ({ focus() {}, reset() {} }), []);
    const latest = useLatest(props);
    const event = useCallback(
      (kind, value) => fieldEvent(kind, latest.current, value === undefined ? undefined : changed(value)),
      [latest],
    );
    const onFocus = useCallback((value) => latest.current.onFocus?.(event('focus', value)), [latest, event]);
    const onBlur = useCallback((value) => latest.current.onBlur?.(event('blur', value)), [latest, event]);
    const onChange = useCallback((value) => latest.current.onChange?.(changed(value)), [latest]);
    const countedChange = useEventCounted(props.value, onChange, { keepNull });
    const element = without(props, ['children', 'ref', 'onFocus', 'onBlur', 'onChange', 'storeValue']);
    element.storeValue = props.storeValue === true;
    element.onFocus = onFocus;
    element.onBlur = onBlur;
    if (counted) {
      delete element.value;
      if (countedChange.value !== undefined) element.value = countedChange.value;
      if (props.onChange !== undefined || props.value !== undefined) element.onChange = countedChange.onChange;
    } else if (props.onChange !== undefined) {
      element.onChange = onChange;
    }
    return h(type, element, props.children);
  });
}

const DatePickerType = Object.freeze({ DateTime: 'dateTime', Date: 'date' });

// The server sends the date the typed text names, as ISO text, once per new date, and null while
// the text names none; it keeps what the user types while the extension hands the same date
// back, so a controlled picker takes its value with the change count.
const DatePickerField = formField('Form.DatePicker', 'date-picker-field', { counted: true, keepNull: true, changed: toDate });
const DatePicker = named('Form.DatePicker', (props) => {
  const fields = useContext(FormFields);
  const { id } = props;
  if (fields && id !== undefined) fields.dates.add(id);
  useEffect(() => () => fields?.dates.delete(id), [fields, id]);
  return h(DatePickerField, props);
});
DatePicker.Type = DatePickerType;
DatePicker.isFullDay = (date) =>
  date instanceof Date &&
  date.getHours() === 0 &&
  date.getMinutes() === 0 &&
  date.getSeconds() === 0 &&
  date.getMilliseconds() === 0;

const FormDropdown = formField('Form.Dropdown', 'dropdown-field');
FormDropdown.Item = DropdownItem;
FormDropdown.Section = DropdownSection;

const TagPickerItem = named('Form.TagPicker.Item', (props) =>
  h('tag-picker-item', withConverted(without(props, ['children', 'icon']), { icon: toImage(props.icon) })),
);
const TagPicker = formField('Form.TagPicker', 'tag-picker-field');
TagPicker.Item = TagPickerItem;

const Form = named(
  'Form',
  (props) => {
    const [fields] = useState(() => ({ dates: new Set() }));
    return h(
      FormFields.Provider,
      { value: fields },
      h(
        'form',
        compact({ enableDrafts: props.enableDrafts ?? false, isLoading: props.isLoading ?? false, navigationTitle: props.navigationTitle }),
        props.searchBarAccessory,
        props.children,
        props.actions,
      ),
    );
  },
  {
    TextField: formField('Form.TextField', 'text-field', { counted: true }),
    PasswordField: formField('Form.PasswordField', 'password-field', { counted: true }),
    TextArea: formField('Form.TextArea', 'text-area-field', { counted: true }),
    DatePicker,
    Checkbox: formField('Form.Checkbox', 'checkbox-field'),
    Dropdown: FormDropdown,
    TagPicker,
    FilePicker: formField('Form.FilePicker', 'file-picker-field'),
    Description: named('Form.Description', (props) => h('form-description', without(props, ['children']))),
    Separator: named('Form.Separator', () => h('separator')),
    LinkAccessory: named('Form.LinkAccessory', (props) =>
      h('link-accessory', compact({ target: props.target, text: props.text })),
    ),
  },
);

// The form's submitted values as the extension's handler takes them: its date pickers' as dates.
function useFormSubmit(onSubmit) {
  const fields = useContext(FormFields);
  const latest = useLatest(onSubmit);
  return useCallback((values) => latest.current?.(withDates(values, fields?.dates)), [latest, fields]);
}

// --- The list, last: it holds the item kinds above ---

const List = named(
  'List',
  (props) => h('list', useSearchView(props), props.searchBarAccessory, props.children, props.actions),
  { Item: ListItem, Section: ListSection, EmptyView, Dropdown },
);

// --- Menu bar commands: the server shows none, so their elements carry no props ---

const menuElement = (name, type) => named(name, (props) => h(type, null, props.children));
const MenuBarExtra = Object.assign(menuElement('MenuBarExtra', 'menu-bar'), {
  Item: menuElement('MenuBarExtra.Item', 'menu-bar-item'),
  Submenu: menuElement('MenuBarExtra.Submenu', 'menu-bar-submenu'),
  Section: menuElement('MenuBarExtra.Section', 'menu-bar-section'),
  Separator: menuElement('MenuBarExtra.Separator', 'separator'),
});

module.exports = {
  List,
  Grid,
  Detail,
  Form,
  ActionPanel,
  Action,
  MenuBarExtra,
  useEventCounted,
  useFormSubmit,
  useStableId,
};
