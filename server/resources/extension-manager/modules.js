'use strict';
// The packages this script carries (React, its JSX runtime, the reconciler), served to the
// extension under their usual names so that an extension and the renderer share one React, the
// API package and its Raycast compatibility layer, and the JSX globals of extensions compiled to
// call them. Every other name resolves as usual.

const fs = require('node:fs');
const Module = require('node:module');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

// The carried packages. NODE_ENV says which build a package is while it loads; it is set only
// for that moment, so that the extension sees the environment it was started with.
function loadCarriedPackages(environment) {
  const previous = process.env.NODE_ENV;
  process.env.NODE_ENV = environment;
  try {
    return {
      react: require('react'),
      'react/jsx-runtime': require('react/jsx-runtime'),
      'react-reconciler': require('react-reconciler'),
      'react-reconciler/constants': require('react-reconciler/constants'),
    };
  } finally {
    if (previous === undefined) delete process.env.NODE_ENV;
    else process.env.NODE_ENV = previous;
  }
}

// `served`: module name -> exports. Applies to CommonJS requires, which is what extensions are
// compiled to.
function serveModules(served) {
  const load = Module._load;
  Module._load = function loadServed(request, parent, isMain) {
    if (typeof request === 'string' && Object.hasOwn(served, request)) return served[request];
    return load.call(this, request, parent, isMain);
  };
}

// Called once the launch data are in place: the Raycast layer takes the preferences then.
function installModules(environment) {
  const carried = loadCarriedPackages(environment);
  const jsxRuntime = carried['react/jsx-runtime'];
  // After React: the package renders with the carried copy.
  const api = require('./api/index');
  const { buildRaycastApi } = require('./api/raycast');
  serveModules({
    react: carried.react,
    'react/jsx-runtime': jsxRuntime,
    'react-reconciler': carried['react-reconciler'],
    '@orvanta/api': api,
    '@raycast/api': buildRaycastApi(),
  });
  globalThis._jsx = jsxRuntime.jsx;
  globalThis._jsxs = jsxRuntime.jsxs;
  globalThis._jsxFragment = jsxRuntime.Fragment;
  return carried;
}

// The folders of the commands loaded here, whose files load as CommonJS.
const bundleFolders = new Set();

function inBundle(filename) {
  for (const folder of bundleFolders) {
    const relative = path.relative(folder, filename);
    if (relative !== '' && !relative.startsWith('..') && !path.isAbsolute(relative) &&
        !relative.split(path.sep).includes('node_modules'))
      return true;
  }
  return false;
}

// A built command is a CommonJS bundle, whatever its package.json says of the module type: a
// manifest with "type": "module" (copied from the extension's sources) would have Node take the
// bundle for an ES module, where `module` and `exports` are not defined. Its own files (not its
// node_modules) load as CommonJS; an .mjs file, or one written as an ES module after all, is
// imported as one. Resolves to the module's exports.
async function loadCommand(entrypoint) {
  const filename = path.resolve(entrypoint);
  if (path.extname(filename) === '.mjs') return (await import(pathToFileURL(filename).href)).default;
  if (bundleFolders.size === 0) {
    const loadJs = Module._extensions['.js'];
    Module._extensions['.js'] = function loadCommandFile(module, file) {
      if (!inBundle(file)) return loadJs.call(this, module, file);
      return module._compile(fs.readFileSync(file, 'utf8'), file);
    };
  }
  bundleFolders.add(path.dirname(filename));
  try {
    const loaded = require(filename);
    // Where Node takes an ES module through require, it gives its namespace.
    return loaded?.[Symbol.toStringTag] === 'Module' ? loaded.default : loaded;
  } catch (error) {
    if (!(error instanceof SyntaxError) || !/\b(import|export)\b/.test(error.message)) throw error;
    return (await import(pathToFileURL(filename).href)).default;
  }
}

module.exports = { installModules, loadCommand };
