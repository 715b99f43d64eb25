#!/usr/bin/env node
// Bundles the pinned MathJax (package.json, package-lock.json) into the script the server's math
// renderer runs, server/markdown/mathjax/mathjax-tex-svg.js, and copies MathJax's licence beside
// it. Run by hand when the pins change; the build only uses the committed files and never needs
// the network.
//
//   cd tools/mathjax && npm ci && node bundle.mjs

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const outDir = path.join(repo, 'server/markdown/mathjax');
const pins = JSON.parse(fs.readFileSync(path.join(here, 'package.json'), 'utf8')).dependencies;
const installed = JSON.parse(
  fs.readFileSync(path.join(here, 'node_modules/mathjax-full/package.json'), 'utf8')).version;
if (installed !== pins['mathjax-full']) {
  process.stderr.write(`bundle.mjs: mathjax-full ${installed} installed, ${pins['mathjax-full']} pinned; run npm ci\n`);
  process.exit(1);
}

fs.mkdirSync(outDir, { recursive: true });
await esbuild.build({
  entryPoints: [path.join(here, 'entry.mjs')],
  bundle: true,
  format: 'iife',
  platform: 'neutral',
  mainFields: ['module', 'main'],
  target: 'es2017',
  minify: true,
  legalComments: 'none',
  // Qt's script engine has no globalThis; its top-level this is the global object.
  banner: {
    js: `/* MathJax ${installed} (Apache-2.0, see LICENSE beside this file), bundled by tools/mathjax */\n` +
      'var globalThis = typeof globalThis !== "undefined" ? globalThis : this;',
  },
  outfile: path.join(outDir, 'mathjax-tex-svg.js'),
});
fs.copyFileSync(path.join(here, 'node_modules/mathjax-full/LICENSE'), path.join(outDir, 'LICENSE'));
