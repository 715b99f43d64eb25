'use strict';
// The compatibility layer served as "@raycast/api": extensions written against the Raycast
// extension API run on the package's own members under Raycast's names, with its flat aliases
// ("ListItem", "CopyToClipboardAction"), applications and windows in Raycast's shapes, and its
// "preferences" and "specialKeys" objects.
//
// A name the layer does not provide is a placeholder: it can be imported and passed around, and
// says what it is only when it is used (called, constructed, rendered), so that an extension
// fails on the one feature we lack and not on load.

const { randomUUID } = require('node:crypto');
const api = require('./index');
const { warn } = require('./context');
const { namespace } = require('./enums');

// Names that are read by module loaders and interop helpers to learn what a module is.
const UNDEFINED_NAMES = new Set(['__esModule', 'default', 'then']);
const UNDEFINED_MEMBERS = new Set(['$$typeof', 'displayName', 'defaultProps', 'propTypes', 'contextTypes', 'then']);

function unsupported(name) {
  const fail = () => {
    throw new Error(`'${name}' from @raycast/api is not supported by Orvanta`);
  };
  return new Proxy(function placeholder() {}, {
    apply: fail,
    construct: fail,
    get(target, key) {
      if (typeof key === 'symbol') return undefined;
      if (key === 'name') return name;
      if (UNDEFINED_MEMBERS.has(key)) return undefined;
      return unsupported(`${name}.${key}`);
    },
  });
}

const toApplication = (app) =>
  app && { bundleId: app.id, name: app.name, path: app.path, localizedName: app.name, windowsAppId: app.id };

const toWindow = (window) => ({
  id: window.id,
  fullScreenSettable: true,
  positionable: true,
  resizable: true,
  active: window.active,
  bounds: window.bounds,
  desktopId: window.workspaceId || '0',
  application: toApplication(window.application),
});

const toDesktop = (workspace) => ({
  id: workspace.id,
  screenId: workspace.monitorId ?? '',
  size: { width: 0, height: 0 },
  active: workspace.active,
  type: 0,
});

// Icon names extensions use that the built-in list carries under another name.
const ICON_COUNTERPARTS = Object.freeze({
  Clipboard: 'copy-clipboard',
  Document: 'blank-document',
  TextDocument: 'blank-document',
  Gear: 'cog',
  Info: 'info-01',
  Important: 'important-01',
  Globe: 'globe-01',
  Shield: 'shield-01',
  Livestream: 'livestream-01',
  LivestreamDisabled: 'livestream-disabled-01',
  QuestionMark: 'question-mark-circle',
  Window: 'app-window',
  Sidebar: 'app-window-sidebar-left',
  List: 'bullet-points',
  EyeSlash: 'eye-disabled',
  MemoryChip: 'computer-chip',
  Wrench: 'wrench-screwdriver',
  Message: 'speech-bubble',
  People: 'two-people',
});

// `Icon` with the counterparts above; any other name it lacks is undefined (no icon), said once
// per name in the extension's log so that its author can tell why an icon is missing.
function raycastIcons(icons) {
  const reported = new Set();
  return new Proxy(icons, {
    get(target, key, receiver) {
      if (typeof key === 'symbol' || key in target) return Reflect.get(target, key, receiver);
      if (Object.hasOwn(ICON_COUNTERPARTS, key)) return ICON_COUNTERPARTS[key];
      if (!UNDEFINED_MEMBERS.has(key) && !UNDEFINED_NAMES.has(key) && key !== 'toJSON' && !reported.has(key)) {
        reported.add(key);
        warn(`Icon.${key} from @raycast/api has no built-in icon; it shows none`);
      }
      return undefined;
    },
  });
}

const SPECIAL_KEYS = [
  'return',
  'delete',
  'deleteForward',
  'tab',
  'arrowUp',
  'arrowDown',
  'arrowLeft',
  'arrowRight',
  'pageUp',
  'pageDown',
  'home',
  'end',
  'space',
  'escape',
  'enter',
  'backspace',
];

// Built at each launch, once the launch data are in place: "preferences" is taken then.
function buildRaycastApi() {
  const { Action, ActionPanel, Alert, Form, Image, List, Toast } = api;

  const RaycastActionPanel = Object.assign((props) => ActionPanel(props), ActionPanel, { Item: Action });
  Object.defineProperty(RaycastActionPanel, 'displayName', { value: 'ActionPanel' });

  const Clipboard = Object.freeze({
    copy: (content, options = {}) =>
      api.Clipboard.copy(content, { concealed: options?.concealed === true || options?.transient === true }),
    paste: (content) => api.Clipboard.paste(content),
    read: () => api.Clipboard.read(),
    readText: () => api.Clipboard.readText(),
    clear: () => api.Clipboard.clear(),
  });

  const WindowManagement = Object.freeze({
    async getActiveWindow() {
      return toWindow(await api.WindowManagement.getActiveWindow());
    },
    async getDesktops() {
      return (await api.WindowManagement.getWorkspaces()).map(toDesktop);
    },
    async getWindowsOnActiveDesktop() {
      return (await api.WindowManagement.getWindowsOnActiveWorkspace()).map(toWindow);
    },
  });

  // The package's AI under the name extensions import. Their model names are another store's:
  // every `AI.Model` member reads as undefined, which asks the default model.
  const RaycastAI = namespace('AI', { ask: api.AI.ask, getModels: api.AI.getModels, Model: Object.freeze({}) });
  Object.freeze(RaycastAI);

  const preferences = {};
  for (const [name, value] of Object.entries(api.getPreferenceValues() ?? {})) preferences[name] = { name, value };

  const layer = {
    Action,
    Alert,
    Cache: api.Cache,
    Color: api.Color,
    Detail: api.Detail,
    Form,
    Grid: api.Grid,
    Icon: raycastIcons(api.Icon),
    Image,
    Keyboard: api.Keyboard,
    LaunchType: api.LaunchType,
    List,
    LocalStorage: api.LocalStorage,
    OAuth: api.OAuth,
    PopToRootType: api.PopToRootType,
    Toast,
    clearSearchBar: api.clearSearchBar,
    closeMainWindow: api.closeMainWindow,
    confirmAlert: api.confirmAlert,
    getPreferenceValues: api.getPreferenceValues,
    getSelectedText: api.getSelectedText,
    launchCommand: api.launchCommand,
    open: api.open,
    openCommandPreferences: api.openCommandPreferences,
    openExtensionPreferences: api.openExtensionPreferences,
    popToRoot: api.popToRoot,
    showHUD: api.showHUD,
    showInFileBrowser: api.showInFileBrowser,
    showToast: api.showToast,
    trash: api.trash,
    updateCommandMetadata: api.updateCommandMetadata,
    useNavigation: api.useNavigation,

    ActionPanel: RaycastActionPanel,
    ActionPanelItem: Action,
    ActionPanelSection: ActionPanel.Section,
    ActionPanelSubmenu: ActionPanel.Submenu,
    AlertActionStyle: Alert.ActionStyle,
    CopyToClipboardAction: Action.CopyToClipboard,
    FormCheckbox: Form.Checkbox,
    FormDatePicker: Form.DatePicker,
    FormDropdown: Form.Dropdown,
    FormDropdownItem: Form.Dropdown.Item,
    FormDropdownSection: Form.Dropdown.Section,
    FormSeparator: Form.Separator,
    FormTagPicker: Form.TagPicker,
    FormTagPickerItem: Form.TagPicker.Item,
    FormTextArea: Form.TextArea,
    FormTextField: Form.TextField,
    ImageMask: Image.Mask,
    ListItem: List.Item,
    ListSection: List.Section,
    OpenAction: Action.Open,
    OpenInBrowserAction: Action.OpenInBrowser,
    OpenWithAction: Action.OpenWith,
    PasteAction: Action.Paste,
    PushAction: Action.Push,
    SubmitFormAction: Action.SubmitForm,
    ToastStyle: Toast.Style,
    TrashAction: Action.Trash,

    Clipboard,
    copyTextToClipboard: (text) => Clipboard.copy(text),
    pasteText: (text) => Clipboard.paste(text),
    clearClipboard: () => Clipboard.clear(),

    allLocalStorageItems: () => api.LocalStorage.allItems(),
    getLocalStorageItem: (key) => api.LocalStorage.getItem(key),
    setLocalStorageItem: (key, value) => api.LocalStorage.setItem(key, value),
    removeLocalStorageItem: (key) => api.LocalStorage.removeItem(key),
    clearLocalStorage: () => api.LocalStorage.clear(),

    getApplications: async (path) => (await api.getApplications(path)).map(toApplication),
    getDefaultApplication: async (path) => toApplication(await api.getDefaultApplication(path)),
    getFrontmostApplication: async () => toApplication(await api.getFrontmostApplication()),

    WindowManagement,
    BrowserExtension: Object.freeze({
      getTabs: () => api.BrowserExtension.getTabs(),
      getContent: unsupported('BrowserExtension.getContent'),
    }),
    showInFinder: (path) => api.showInFileBrowser(path, { select: true }),
    unstable_AI: api.AI,
    preferences,
    specialKeys: Object.freeze(Object.fromEntries(SPECIAL_KEYS.map((key) => [key, key]))),
    randomId: () => randomUUID(),
    captureException: (value) => warn(`captureException called on ${value?.stack ?? value}`),
    getSelectedFinderItems: async () => {
      throw new Error('getSelectedFinderItems is not implemented');
    },
    AI: RaycastAI,
    MenuBarExtra: unsupported('MenuBarExtra'),
    useUnstableAI: unsupported('useUnstableAI'),
    useActionPanel: unsupported('useActionPanel'),
    useId: unsupported('useId'),
    render: unsupported('render'),
    unsupported,
  };
  Object.defineProperty(layer, 'environment', { enumerable: true, get: () => api.environment });

  return new Proxy(layer, {
    get(target, key, receiver) {
      if (Object.hasOwn(target, key)) return Reflect.get(target, key, receiver);
      if (typeof key === 'symbol' || UNDEFINED_NAMES.has(key)) return undefined;
      return unsupported(key);
    },
  });
}

module.exports = { buildRaycastApi, unsupported };
