#!/usr/bin/env node
// Bundles the pinned MathJax (package.json, package-lock.json) into the script the server's math
// renderer runs, server/markdown/mathjax/mathjax-tex-svg.js, and copies MathJax's licence beside
// it. Run by hand when the pins change; the build only uses the committed files and never needs
// the network.
//
//   cd tools/mathjax && npm ci && node bundle.mjs

import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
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

// MathJax keeps a node's attributes as a chain of four objects made with Object.create, each node's
// own. Qt's script engine files every new prototype in one shared table and re-checks its caches
// whenever an object used as a prototype gains a property, so building the chain cost about three
// quarters of a formula's layout there. The patched class keeps the node's own objects plain and
// walks the chain itself; every method answers as before, and the bundle is only written once it
// draws every formula of formulas.txt exactly as the unpatched one does.
const attributesPatch = [
  ['var Attributes = (function () {',
   'var hasOwn = function (object, name) { return Object.prototype.hasOwnProperty.call(object, name); };\n' +
   'var Attributes = (function () {'],
  [`        this.defaults = Object.create(global);
        this.inherited = Object.create(this.defaults);
        this.attributes = Object.create(this.inherited);
        Object.assign(this.defaults, defaults);`,
   `        this.defaults = Object.assign(Object.create(global), defaults);
        this.inherited = {};
        this.attributes = {};`],
  ['        var value = this.attributes[name];\n',
   '        var value = hasOwn(this.attributes, name) ? this.attributes[name] : this.getInherited(name);\n'],
  ['        return this.inherited[name];\n',
   '        return hasOwn(this.inherited, name) ? this.inherited[name] : this.defaults[name];\n'],
];

const patchAttributes = {
  name: 'plain-attribute-objects',
  setup(build) {
    build.onLoad({ filter: /mathjax-full[\\/]js[\\/]core[\\/]MmlTree[\\/]Attributes\.js$/ }, async (args) => {
      let source = await fs.promises.readFile(args.path, 'utf8');
      for (const [from, to] of attributesPatch) {
        if (source.split(from).length !== 2)
          throw new Error(`bundle.mjs: ${args.path} no longer reads as expected near: ${from.trim()}`);
        source = source.replace(from, () => to);
      }
      return { contents: source, loader: 'js' };
    });
  },
};

const bundle = async (plugins) => {
  const result = await esbuild.build({
    entryPoints: [path.join(here, 'entry.mjs')],
    plugins,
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
    write: false,
  });
  return result.outputFiles[0].text;
};

// Every formula of formulas.txt, inline and displayed, as the bundle draws it (or the error it
// throws), so the patched bundle is known to draw exactly what MathJax itself draws.
const drawings = (script) => {
  const context = vm.createContext({});
  vm.runInContext(script, context);
  const formulas = fs.readFileSync(path.join(here, 'formulas.txt'), 'utf8').split('\n').filter((line) => line.trim());
  return formulas.flatMap((tex) => [false, true].map((display) => {
    try {
      return context.orvantaTexToSvg(tex, display);
    } catch (error) {
      return `error: ${error.message}`;
    }
  }));
};

const patched = await bundle([patchAttributes]);
const expected = drawings(await bundle([]));
const drawn = drawings(patched);
const differing = drawn.findIndex((svg, index) => svg !== expected[index]);
if (differing >= 0) {
  process.stderr.write(`bundle.mjs: the patched bundle draws formula ${differing >> 1} of formulas.txt differently\n` +
    `MathJax: ${expected[differing]}\npatched: ${drawn[differing]}\n`);
  process.exit(1);
}

fs.mkdirSync(outDir, { recursive: true });
fs.writeFileSync(path.join(outDir, 'mathjax-tex-svg.js'), patched);
fs.copyFileSync(path.join(here, 'node_modules/mathjax-full/LICENSE'), path.join(outDir, 'LICENSE'));
