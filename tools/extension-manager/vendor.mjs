#!/usr/bin/env node
// Carries React into the extension-manager script: copies the CommonJS production builds of the
// pinned react, react-reconciler and scheduler, unchanged, with their licence texts, into
// server/resources/extension-manager/vendor/, where the build joins them into the script. Run by
// hand when the pins in package.json change; the build only uses the committed files and never
// needs the network.
//
//   cd tools/extension-manager && npm ci && node vendor.mjs
//   node vendor.mjs --check      writes nothing; fails when a committed file differs from the packages
//
// Only production builds are carried: the script serves the same copies in development mode too.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const modules = path.join(here, 'node_modules');
const outDir = path.join(repo, 'server/resources/extension-manager/vendor');
const check = process.argv.includes('--check');

// Per package: the files carried, by their name in vendor/.
const PACKAGES = {
  react: {
    'react.production.js': 'cjs/react.production.js',
    'react-jsx-runtime.production.js': 'cjs/react-jsx-runtime.production.js',
    'react.LICENSE': 'LICENSE',
  },
  'react-reconciler': {
    'react-reconciler.production.js': 'cjs/react-reconciler.production.js',
    'react-reconciler-constants.production.js': 'cjs/react-reconciler-constants.production.js',
    'react-reconciler.LICENSE': 'LICENSE',
  },
  scheduler: {
    'scheduler.production.js': 'cjs/scheduler.production.js',
    'scheduler.LICENSE': 'LICENSE',
  },
};

function fail(message) {
  process.stderr.write(`vendor.mjs: ${message}\n`);
  process.exit(1);
}

const pins = JSON.parse(fs.readFileSync(path.join(here, 'package.json'), 'utf8')).dependencies;
const wanted = new Map();
for (const [name, files] of Object.entries(PACKAGES)) {
  const pin = pins[name];
  if (!/^\d+\.\d+\.\d+$/.test(pin ?? '')) fail(`package.json must pin ${name} to an exact version`);
  const root = path.join(modules, name);
  let manifest;
  try {
    manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
  } catch {
    fail(`${name} is not installed; run npm ci first`);
  }
  if (manifest.version !== pin) fail(`${name} ${manifest.version} is installed, package.json pins ${pin}; run npm ci`);
  if (manifest.license !== 'MIT') fail(`${name} ${pin} is not under the MIT licence any more (${manifest.license})`);
  for (const [target, source] of Object.entries(files)) wanted.set(target, fs.readFileSync(path.join(root, source)));
}
const notes = Object.keys(PACKAGES)
  .map((name) => `- ${name} ${pins[name]}: ${Object.keys(PACKAGES[name]).join(', ')}`)
  .join('\n');
wanted.set(
  'README.md',
  Buffer.from(`# Carried packages

Copied unchanged from the npm registry by tools/extension-manager/vendor.mjs; do not edit. Each
package is under the MIT licence, whose text lies beside its files.

${notes}
`),
);

if (check) {
  const present = fs.existsSync(outDir) ? fs.readdirSync(outDir) : [];
  const differing = [...wanted].filter(([name, bytes]) => {
    const file = path.join(outDir, name);
    return !fs.existsSync(file) || !fs.readFileSync(file).equals(bytes);
  });
  const stray = present.filter((name) => !wanted.has(name));
  for (const [name] of differing) process.stderr.write(`vendor.mjs: ${name} differs from the pinned packages\n`);
  for (const name of stray) process.stderr.write(`vendor.mjs: ${name} does not come from the pinned packages\n`);
  if (differing.length > 0 || stray.length > 0) process.exit(1);
  process.stdout.write(`vendor.mjs: ${wanted.size} files match the pinned packages\n`);
} else {
  fs.rmSync(outDir, { recursive: true, force: true });
  fs.mkdirSync(outDir, { recursive: true });
  for (const [name, bytes] of wanted) fs.writeFileSync(path.join(outDir, name), bytes);
  process.stdout.write(`vendor.mjs: wrote ${wanted.size} files into ${path.relative(repo, outDir)}\n`);
}
