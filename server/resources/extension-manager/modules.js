'use strict';
// The packages this script carries (React, its JSX runtime, the reconciler), served to the
// extension under their usual names so that an extension and the renderer share one React, the
// API package and its Raycast compatibility layer, and the JSX globals of extensions compiled to
// call them. Every other name resolves as usual.

const Module = require('node:module');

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

module.exports = { installModules };
