'use strict';
// What a launched command learns about its launch: the "environ" object of `globalThis.orvanta`
// and the launch properties handed to its entry function.

const LAUNCH_TYPES = { User: 'userInitiated', Background: 'background', CommandLine: 'commandLine' };

// The API namespaces whose availability depends on the server, by the capability flag that says so.
const CAPABILITY_OF = {
  WindowManagement: 'windowManagement',
  BrowserExtension: 'browserExtension',
  Wallpaper: 'wallpaper',
  FileSearch: 'fileSearch',
};

// The API package names its namespace objects with this symbol, so that canAccess takes either
// a namespace or its name.
const NAMESPACE = Symbol.for('orvanta.apiNamespace');

function namespaceName(namespace) {
  if (typeof namespace === 'string') return namespace;
  if (namespace !== null && (typeof namespace === 'object' || typeof namespace === 'function')) {
    const name = namespace[NAMESPACE];
    if (typeof name === 'string') return name;
  }
  return null;
}

function buildEnviron(data, { development, env }) {
  const capabilities = data.capabilities ?? {};
  return {
    theme: 'dark',
    appearance: 'dark',
    textSize: 'medium',
    canAccess(namespace) {
      const name = namespaceName(namespace);
      if (name === 'AI') return true;
      if (name !== null && Object.hasOwn(CAPABILITY_OF, name)) return capabilities[CAPABILITY_OF[name]] === true;
      return false;
    },
    isDevelopment: development,
    commandName: data.command_name,
    commandMode: data.mode === 'View' ? 'view' : 'no-view',
    supportPath: data.support_path,
    assetsPath: data.asset_path,
    raycastVersion: '1.0.0',
    launchType: LAUNCH_TYPES[data.launch_type],
    extensionName: data.extension_name,
    ownerOrAuthorName: data.owner_or_author_name,
    orvantaVersion: { tag: env.ORVANTA_VERSION || 'unknown', commit: env.ORVANTA_COMMIT || 'unknown' },
    isRaycast: data.is_raycast,
  };
}

function isEmpty(value) {
  if (value === undefined || value === null) return true;
  return typeof value === 'object' && !Array.isArray(value) && Object.keys(value).length === 0;
}

// The properties a command's entry function is called with; keys the launch did not give are left out.
function launchProperties(data) {
  const props = { launchType: LAUNCH_TYPES[data.launch_type], arguments: data.argumentValues ?? {} };
  if (!isEmpty(data.launch_context)) props.launchContext = data.launch_context;
  if (data.cwd !== undefined && data.cwd !== null) props.cwd = data.cwd;
  if (data.fallbackText !== undefined && data.fallbackText !== null) props.fallbackText = data.fallbackText;
  return props;
}

module.exports = { buildEnviron, launchProperties, NAMESPACE };
