'use strict';
// The API package's functions: each one request of the worker's API client (api-client.js), its
// params built from what the extension passed, defaults filled in where the server expects the
// peer to send them, and its answer handed back in the shape extensions expect. A failed request
// rejects with the error as the server sent it.

const { client, environ, preferences, unawaited } = require('./context');
const { namespace } = require('./enums');
const {
  ALERT_STYLE,
  LAUNCH_TYPE,
  POP_TO_ROOT,
  compact,
  fromClipboardContent,
  toClipboardContent,
  toImage,
  wireName,
} = require('./values');

// --- The launcher window ---

function showHUD(title, options = {}) {
  const { clearRootSearch = false, popToRootType = 'default' } = options ?? {};
  unawaited(client().UI.showHud(String(title ?? ''), clearRootSearch, wireName(POP_TO_ROOT, popToRootType)), 'UI/showHud');
  return Promise.resolve();
}

async function closeMainWindow(options = {}) {
  const { clearRootSearch = false, popToRootType = 'default' } = options ?? {};
  await client().UI.closeMainWindow(clearRootSearch, wireName(POP_TO_ROOT, popToRootType));
}

async function popToRoot(options = {}) {
  await client().UI.popToRoot(options?.clearSearchBar ?? false);
}

async function clearSearchBar() {
  await client().UI.setSearchText('');
}

function getSelectedText() {
  return client().UI.getSelectedText();
}

const alertAction = (action, title, style) =>
  compact({ title: action?.title ?? title, style: wireName(ALERT_STYLE, action?.style ?? style) });

async function confirmAlert(options = {}) {
  const payload = compact({
    title: options.title,
    description: options.message ?? 'Are you sure?',
    rememberUserChoice: false,
    primaryAction: alertAction(options.primaryAction, 'Confirm', 'default'),
    dismissAction: alertAction(options.dismissAction, 'Cancel', 'cancel'),
    // The server draws it above the title.
    icon: toImage(options.icon),
  });
  const confirmed = (await client().UI.confirmAlert(payload)) === true;
  const chosen = confirmed ? options.primaryAction : options.dismissAction;
  chosen?.onAction?.();
  return confirmed;
}

async function sendDesktopNotification(options = {}) {
  const data = compact({
    title: options.title,
    body: options.body,
    icon: toImage(options.icon),
    urgency: options.urgency ?? 'Normal',
  });
  await client().UI.sendDesktopNotification(data);
}

// --- Applications ---

// An application is named by its id, or given as the record the server listed.
const applicationId = (application) =>
  typeof application === 'string' ? application : (application?.id ?? undefined);

async function open(target, application) {
  await client().Application.open(String(target), applicationId(application));
}

const pathText = (path) => (path === undefined || path === null ? undefined : path instanceof URL ? path.href : String(path));

function getApplications(path) {
  return client().Application.list(pathText(path));
}

function getDefaultApplication(path) {
  return client().Application.getDefault(pathText(path));
}

async function getFrontmostApplication() {
  const window = await client().WindowManagement.getActiveWindow();
  if (!window?.app) throw new Error('Could not get frontmost application');
  return window.app;
}

async function showInFileBrowser(path, options = {}) {
  await client().Application.showInFileBrowser(pathText(path), options?.select ?? true);
}

function runInTerminal(cmdline, options = {}) {
  const args = Array.isArray(cmdline) ? cmdline.map(String) : [String(cmdline)];
  return client().Application.runInTerminal(
    compact({
      cmdline: args,
      hold: options.hold ?? false,
      appId: applicationId(options.appId),
      title: options.title,
      workingDirectory: options.workingDirectory,
    }),
  );
}

// Into the recycle bin, where the user can restore them from: the server moves them.
async function trash(paths) {
  const list = Array.isArray(paths) ? paths : [paths];
  await client().Application.trash(list.map(pathText));
}

// --- Commands ---

function getPreferenceValues() {
  return preferences();
}

async function openExtensionPreferences() {
  await client().Command.openExtensionPreferences();
  await closeMainWindow();
}

async function openCommandPreferences() {
  await client().Command.openCommandPreferences();
  await closeMainWindow();
}

async function launchCommand(options = {}) {
  const own = environ();
  await client().Command.launchCommand(
    compact({
      extensionName: options.extensionName ?? own.extensionName,
      name: options.name,
      ownerOrAuthorName: options.ownerOrAuthorName ?? own.ownerOrAuthorName,
      type: wireName(LAUNCH_TYPE, options.type) ?? 'CommandLine',
      arguments: options.arguments,
      context: options.context,
    }),
  );
}

async function updateCommandMetadata(metadata = {}) {
  const subtitle = metadata?.subtitle;
  await client().Command.updateCommandMetadata(subtitle === null || subtitle === undefined ? {} : { subtitle });
}

// --- Storage and the clipboard ---

const LocalStorage = Object.freeze({
  async getItem(key) {
    const value = await client().Storage.get(String(key));
    return value === null ? undefined : value;
  },
  async setItem(key, value) {
    await client().Storage.set(String(key), value);
  },
  async removeItem(key) {
    await client().Storage.remove(String(key));
  },
  async allItems() {
    return (await client().Storage.list()) ?? {};
  },
  async clear() {
    await client().Storage.clear();
  },
});

const Clipboard = Object.freeze({
  async copy(content, options = {}) {
    await client().Clipboard.copy(toClipboardContent(content), { concealed: options?.concealed === true });
  },
  async paste(content) {
    await client().Clipboard.paste(toClipboardContent(content));
  },
  async read() {
    return fromClipboardContent(await client().Clipboard.readContent());
  },
  async readText() {
    return (await Clipboard.read()).text ?? '';
  },
  async clear() {
    await client().Clipboard.clear();
  },
});

// --- Files, wallpaper and browser tabs ---

const FileSearch = namespace('FileSearch', {
  search(query, options = {}) {
    return client().FileSearch.search(String(query), { limit: options.limit ?? 100, filters: options.filters ?? {} });
  },
});

const Wallpaper = namespace('Wallpaper', {
  async set(path, options = {}) {
    await client().Wallpaper.set(pathText(path), options ?? {});
  },
});

async function focusTab(tab) {
  await client().BrowserExtension.focusTab(tab.browserId, tab.id);
}

// closeTab(tab), or closeTab(browserId, tabId).
async function closeTab(tabOrBrowserId, tabId) {
  const tab = typeof tabOrBrowserId === 'object' && tabOrBrowserId !== null ? tabOrBrowserId : { browserId: tabOrBrowserId, id: tabId };
  await client().BrowserExtension.closeTab(tab.browserId, tab.id);
}

const BrowserExtension = namespace('BrowserExtension', {
  async getTabs() {
    const tabs = (await client().BrowserExtension.getTabs()) ?? [];
    return tabs.map((tab) => ({ ...tab, focus: () => focusTab(tab), close: () => closeTab(tab) }));
  },
  closeTab,
});

// --- Windows, workspaces and screens ---

const toBounds = (bounds = {}) => ({
  position: { x: bounds.x, y: bounds.y },
  size: { width: bounds.width, height: bounds.height },
});

function toWindow(window) {
  const converted = {
    id: window.id,
    title: window.title,
    workspaceId: window.workspaceId,
    active: window.active,
    bounds: toBounds(window.bounds),
    application: window.app,
  };
  converted.focus = () => WindowManagement.focusWindow(converted);
  return converted;
}

const toWorkspace = (workspace) => ({
  id: workspace.id,
  name: workspace.name,
  active: workspace.active,
  monitorId: workspace.monitor,
});

const toScreen = (screen) => ({
  name: screen.name,
  make: screen.make,
  model: screen.model,
  serial: screen.serial,
  bounds: toBounds(screen.bounds),
  physicalResolution: { width: screen.physicalResolution?.width, height: screen.physicalResolution?.height },
  active: screen.active,
});

const WindowManagement = namespace('WindowManagement', {
  async getWindows(workspaceId) {
    return ((await client().WindowManagement.getWindows(workspaceId)) ?? []).map(toWindow);
  },
  async focusWindow(window) {
    return client().WindowManagement.focusWindow(typeof window === 'string' ? window : window.id);
  },
  async getScreens() {
    return ((await client().WindowManagement.getScreens()) ?? []).map(toScreen);
  },
  async getActiveWorkspace() {
    return toWorkspace(await client().WindowManagement.getActiveWorkspace());
  },
  async getWorkspaces() {
    return ((await client().WindowManagement.getWorkspaces()) ?? []).map(toWorkspace);
  },
  async getWindowsOnActiveWorkspace() {
    const workspace = await client().WindowManagement.getActiveWorkspace();
    return WindowManagement.getWindows(workspace.id);
  },
  async getActiveWindow() {
    return toWindow(await client().WindowManagement.getActiveWindow());
  },
});

module.exports = {
  showHUD,
  closeMainWindow,
  popToRoot,
  clearSearchBar,
  getSelectedText,
  confirmAlert,
  sendDesktopNotification,
  open,
  getApplications,
  getDefaultApplication,
  getFrontmostApplication,
  showInFileBrowser,
  runInTerminal,
  trash,
  getPreferenceValues,
  openExtensionPreferences,
  openCommandPreferences,
  launchCommand,
  updateCommandMetadata,
  LocalStorage,
  Clipboard,
  FileSearch,
  Wallpaper,
  BrowserExtension,
  WindowManagement,
};
