#!/usr/bin/env node
// Bundles the pinned MCP SDK client (package.json, package-lock.json) into one CommonJS file for
// the tests, tests/support/mcp/mcp-sdk-client.js, and writes the licence of every package the
// bundle holds into LICENSES beside it. Run by hand when the pins change; the build and the tests
// only use the committed files and never need the network.
//
//   cd tools/mcp-client && npm ci && node bundle.mjs

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const outDir = path.join(repo, 'tests/support/mcp');
const sdk = '@modelcontextprotocol/sdk';
const pinned = JSON.parse(fs.readFileSync(path.join(here, 'package.json'), 'utf8')).dependencies[sdk];
const installed = JSON.parse(fs.readFileSync(path.join(here, 'node_modules', sdk, 'package.json'), 'utf8')).version;
if (installed !== pinned) {
  process.stderr.write(`bundle.mjs: ${sdk} ${installed} installed, ${pinned} pinned; run npm ci\n`);
  process.exit(1);
}

fs.mkdirSync(outDir, { recursive: true });
const result = await esbuild.build({
  entryPoints: [path.join(here, 'entry.mjs')],
  bundle: true,
  format: 'cjs',
  platform: 'node',
  target: 'node18',
  legalComments: 'none',
  metafile: true,
  banner: { js: `/* ${sdk} ${installed} and what it needs (see LICENSES beside this file), bundled by tools/mcp-client */` },
  outfile: path.join(outDir, 'mcp-sdk-client.js'),
});

// The packages whose files went into the bundle, each with its licence text.
const packages = new Map();
for (const input of Object.keys(result.metafile.inputs)) {
  const match = /node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(input);
  if (!match)
    continue;
  const folder = input.slice(0, match.index + match[0].length);
  packages.set(folder, match[1]);
}
const sections = [];
for (const [folder, name] of [...packages].sort((a, b) => a[1].localeCompare(b[1]))) {
  const root = path.join(here, folder);
  const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
  const licenceFile = fs.readdirSync(root).find((file) => /^(licen[cs]e|copying)(\.|$)/i.test(file));
  if (!licenceFile) {
    process.stderr.write(`bundle.mjs: ${name} ships no licence file\n`);
    process.exit(1);
  }
  const text = fs.readFileSync(path.join(root, licenceFile), 'utf8').trim();
  sections.push(`${name} ${manifest.version} (${manifest.license})\n\n${text}\n`);
}
fs.writeFileSync(path.join(outDir, 'LICENSES'), sections.join('\n' + '-'.repeat(72) + '\n\n'));
