#!/usr/bin/env node
// Generates the built-in icon catalogue and its artwork: server/images/builtin_icon_list.inc (the
// list that the program's enumeration and name table both expand), server/resources/icons/<name>.svg
// for every catalogue name, the product logo orvanta.png beside them, and
// server/resources/icons/NOTICE with the licences of the sets used. Run by hand when the catalogue,
// the pinned sets or the mapping change; the build only uses the committed files and never needs
// the network.
//
//   cd tools/icons && npm ci && node generate.mjs
//   node generate.mjs --check        only reports which source each name resolves to
//   node generate.mjs --list         only writes the catalogue list (needs no packages)
//
// The catalogue is catalogue.txt: one name per line in value order. Each name is resolved by
// mapping.txt when it names the icon there, otherwise by the fallback rule:
//   1. a name that devicon has (a technology or brand): simple-icons' monochrome mark of the same
//      slug, else devicon's "plain" drawing, else its "original" drawing;
//   2. any other name: lucide's icon of that name, else tabler's outline icon of that name.
// A name that resolves to nothing stops the run before any file is written.
//
// Every file is normalised to plain SVG: no comments, titles, metadata, classes, styles or editor
// attributes; the set's own view box, drawn 24 by 24; colours replaced by currentColor (fill for
// the solid sets, stroke for the outline sets) so that the program can tint the shape.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const modules = path.join(here, 'node_modules');
const outDir = path.join(repo, 'server/resources/icons');
const listPath = path.join(repo, 'server/images/builtin_icon_list.inc');
const check = process.argv.includes('--check');
const listOnly = process.argv.includes('--list');

const SETS = {
  lucide: { pkg: 'lucide-static', dir: 'icons', style: 'stroke', licence: 'LICENSE' },
  tabler: { pkg: '@tabler/icons', dir: 'icons/outline', style: 'stroke', licence: 'LICENSE' },
  'tabler-filled': { pkg: '@tabler/icons', dir: 'icons/filled', style: 'fill', licence: 'LICENSE' },
  simple: { pkg: 'simple-icons', dir: 'icons', style: 'fill', licence: 'LICENSE.md' },
  devicon: { pkg: 'devicon', dir: 'icons', style: 'fill', licence: 'LICENSE' },
  original: { style: 'original' },
};

// Drawn here where no set has the meaning: progress pies, stacked exclamation marks, bar stacks
// and the product's own marks. 24 by 24, painted in currentColor.
const STROKE = 'fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"';
const pie = (arc) => `<circle cx="12" cy="12" r="9" ${STROKE}/><path d="M12 12V6${arc}Z"/>`;
const marks = (xs) => xs.map((x) => `<path d="M${x} 4v10" ${STROKE}/><circle cx="${x}" cy="19" r="1.5"/>`).join('');
const bars = (n) =>
  Array.from({ length: n }, (_, i) => `<rect x="3" y="${17 - 5 * i}" width="18" height="3.5" rx="1"/>`).join('');
const ORIGINALS = {
  'circle-progress-25': pie('A6 6 0 0 1 18 12'),
  'circle-progress-50': pie('A6 6 0 0 1 12 18'),
  'circle-progress-75': pie('A6 6 0 1 1 6 12'),
  'circle-progress-100': `<circle cx="12" cy="12" r="9" ${STROKE}/><circle cx="12" cy="12" r="6"/>`,
  exclamationmark: marks([12]),
  'exclamationmark-2': marks([9, 15]),
  'exclamationmark-3': marks([6, 12, 18]),
  'stacked-bars-1': bars(1),
  'stacked-bars-2': bars(2),
  'stacked-bars-3': bars(3),
  'stacked-bars-4': bars(4),
  zephrane: `<rect x="3" y="3" width="18" height="18" rx="5" ${STROKE}/><path d="M8 8h8l-8 8h8" ${STROKE}/>`,
  orvanta: `<circle cx="11" cy="13" r="6.5" ${STROKE}/><path d="M18 2l1.2 2.8L22 6l-2.8 1.2L18 10l-1.2-2.8L14 6l2.8-1.2Z"/>`,
};

// catalogue.txt: one name per line in value order; "#" starts a comment line.
function catalogueNames() {
  const names = [];
  for (const [index, raw] of fs.readFileSync(path.join(here, 'catalogue.txt'), 'utf8').split('\n').entries()) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    if (!/^[a-z0-9]+(-[a-z0-9]+)*$/.test(line)) throw new Error(`catalogue.txt:${index + 1}: bad name ${line}`);
    names.push(line);
  }
  if (new Set(names).size !== names.length) throw new Error('catalogue.txt: a name is listed twice');
  if (new Set(names.map(enumeratorName)).size !== names.length)
    throw new Error('catalogue.txt: two names give the same enumerator');
  return names;
}

// The name in upper camel case, which is how C++ and QML name the icon: add-person is AddPerson.
function enumeratorName(name) {
  return name
    .split('-')
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join('');
}

// Both the enumeration (builtin_icons.h) and the name table (builtin_icons.cpp) expand this list.
function writeCatalogueList(names) {
  const header =
    '// Generated by tools/icons/generate.mjs from tools/icons/catalogue.txt: edit that list, not this\n' +
    '// file. One BUILTIN_ICON(enumerator, name) per icon in value order; the enumeration and the\n' +
    '// name table both expand it.\n';
  const rows = names.map((name) => `BUILTIN_ICON(${enumeratorName(name)}, "${name}")\n`).join('');
  fs.writeFileSync(listPath, header + rows);
}

// mapping.txt: "<name> <set>/<file>" per line; "#" starts a comment that explains the choice.
function readMapping() {
  const map = new Map();
  for (const [index, raw] of fs.readFileSync(path.join(here, 'mapping.txt'), 'utf8').split('\n').entries()) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const [name, source] = line.split(/\s+/);
    const slash = source?.indexOf('/') ?? -1;
    if (slash < 0 || !SETS[source.slice(0, slash)]) throw new Error(`mapping.txt:${index + 1}: bad line`);
    if (map.has(name)) throw new Error(`mapping.txt:${index + 1}: ${name} mapped twice`);
    map.set(name, { set: source.slice(0, slash), file: source.slice(slash + 1) });
  }
  return map;
}

function sourcePath({ set, file }) {
  return set === 'original' ? null : path.join(modules, SETS[set].pkg, SETS[set].dir, file);
}

function sourceExists(source) {
  return source.set === 'original' ? Object.hasOwn(ORIGINALS, source.file) : fs.existsSync(sourcePath(source));
}

function fallback(name) {
  const candidates = fs.existsSync(path.join(modules, 'devicon/icons', name))
    ? [
        { set: 'simple', file: `${name}.svg` },
        { set: 'devicon', file: `${name}/${name}-plain.svg` },
        { set: 'devicon', file: `${name}/${name}-original.svg` },
      ]
    : [
        { set: 'lucide', file: `${name}.svg` },
        { set: 'tabler', file: `${name}.svg` },
      ];
  return candidates.find(sourceExists);
}

const attr = (text, name) => text.match(new RegExp(`\\s${name}\\s*=\\s*"([^"]*)"`))?.[1];

function normalise(text, style, from) {
  let svg = text
    .replace(/<\?xml[\s\S]*?\?>/g, '')
    .replace(/<!DOCTYPE[\s\S]*?>/gi, '')
    .replace(/<!--[\s\S]*?-->/g, '')
    .replace(/<(title|desc|metadata|style|sodipodi:namedview)\b[\s\S]*?<\/\1>/g, '')
    .replace(/<(sodipodi|inkscape):[^>]*\/>/g, '');
  const open = svg.match(/<svg\b[^>]*>/);
  if (!open) throw new Error(`${from}: no svg element`);
  let viewBox = attr(open[0], 'viewBox');
  if (!viewBox) {
    const w = parseFloat(attr(open[0], 'width')), h = parseFloat(attr(open[0], 'height'));
    if (!w || !h) throw new Error(`${from}: no view box`);
    viewBox = `0 0 ${w} ${h}`;
  }
  let body = svg.slice(open.index + open[0].length, svg.lastIndexOf('</svg>'));
  // Editor and presentation attributes go; geometry and references stay.
  body = body
    .replace(/\s(class|id|style|data-[\w-]+|(?:sodipodi|inkscape|xml):[\w-]+|xmlns(?::\w+)?)\s*=\s*"[^"]*"/g, (m, a) =>
      a === 'id' && /url\(#|href="#/.test(svg) ? m : '')
    .replace(/\s(stroke-opacity|fill-opacity|opacity|stop-color|stop-opacity|color)\s*=\s*"[^"]*"/g, '');
  if (style === 'fill') {
    // One colour: every painted fill becomes the inherited currentColor; "none" keeps holes open.
    body = body
      .replace(/\sfill\s*=\s*"(?!none")[^"]*"/g, '')
      .replace(/\sstroke\s*=\s*"(?!none")[^"]*"/g, ' stroke="currentColor"');
  }
  body = body.replace(/>\s+</g, '><').replace(/\s+/g, ' ').replace(/\s+(\/?>)/g, '$1').trim();
  const root =
    style === 'stroke'
      ? `fill="none" stroke="currentColor" stroke-width="${attr(open[0], 'stroke-width') ?? 2}" ` +
        'stroke-linecap="round" stroke-linejoin="round"'
      : 'fill="currentColor"';
  const xlink = body.includes('xlink:') ? ' xmlns:xlink="http://www.w3.org/1999/xlink"' : '';
  return `<svg xmlns="http://www.w3.org/2000/svg"${xlink} width="24" height="24" viewBox="${viewBox}" ${root}>${body}</svg>\n`;
}

// An original mark: a rounded square holding a ring with a spark, in the accent violet.
const LOGO = `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
<rect x="8" y="8" width="240" height="240" rx="56" fill="#5b3df5"/>
<circle cx="128" cy="128" r="64" fill="none" stroke="#ffffff" stroke-width="24"/>
<path d="M176 52 L186 74 L208 84 L186 94 L176 116 L166 94 L144 84 L166 74 Z" fill="#ffd447"/>
</svg>
`;

function main() {
  const names = catalogueNames();
  if (listOnly) {
    writeCatalogueList(names);
    console.log(`wrote ${names.length} names to ${path.relative(repo, listPath)}`);
    return;
  }
  const mapping = readMapping();
  for (const name of mapping.keys()) if (!names.includes(name)) throw new Error(`mapping.txt: unknown name ${name}`);
  const resolved = [];
  const missing = [];
  for (const name of names) {
    const source = mapping.get(name) ?? fallback(name);
    if (!source || !sourceExists(source)) missing.push(name);
    else resolved.push({ name, source });
  }
  if (check) for (const { name, source } of resolved) console.log(`${name} ${source.set}/${source.file}`);
  if (missing.length) {
    console.error(`no artwork for ${missing.length} names:\n${missing.join('\n')}`);
    process.exit(1);
  }
  if (check) return;

  writeCatalogueList(names);
  fs.mkdirSync(outDir, { recursive: true });
  for (const file of fs.readdirSync(outDir)) if (file.endsWith('.svg')) fs.rmSync(path.join(outDir, file));
  // Icons stored under another file name (the build maps them back to their resource name).
  const fileNames = new Map(
    fs.readFileSync(path.join(outDir, 'file-names.txt'), 'utf8')
      .split('\n')
      .filter((line) => line.trim() && !line.startsWith('#'))
      .map((line) => line.trim().split(/\s+/).reverse()),
  );
  const used = new Set();
  for (const { name, source } of resolved) {
    const svg =
      source.set === 'original'
        ? `<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="currentColor">${ORIGINALS[source.file]}</svg>\n`
        : normalise(fs.readFileSync(sourcePath(source), 'utf8'), SETS[source.set].style, `${name}: ${source.file}`);
    fs.writeFileSync(path.join(outDir, fileNames.get(name) ?? `${name}.svg`), svg);
    if (SETS[source.set].pkg) used.add(SETS[source.set].pkg);
  }
  writeLogo();
  writeNotice(used);
  console.log(`wrote ${resolved.length} icons to ${path.relative(repo, outDir)}`);
}

// Drawn as SVG here and rasterised by the first converter found (the build root has none; run
// this where rsvg-convert or ImageMagick is installed). The SVG is kept beside the script.
function writeLogo() {
  const svgPath = path.join(here, 'orvanta-logo.svg');
  const pngPath = path.join(outDir, 'orvanta.png');
  fs.writeFileSync(svgPath, LOGO);
  const converters = [
    ['rsvg-convert', ['-w', '256', '-h', '256', '-o', pngPath, svgPath]],
    ['convert', ['-background', 'none', svgPath, '-strip', `png32:${pngPath}`]],
  ];
  for (const [program, args] of converters) {
    try {
      execFileSync(program, args, { stdio: 'ignore' });
      return;
    } catch {}
  }
  console.warn('no SVG converter found: render tools/icons/orvanta-logo.svg to server/resources/icons/orvanta.png');
}

function writeNotice(used) {
  let notice =
    'The built-in icons in this folder are generated by tools/icons/generate.mjs from these\n' +
    'open-licensed icon sets (tools/icons/mapping.txt tells which icon comes from which set).\n' +
    'Brand marks remain the trademarks of their owners. The product logo orvanta.png is original;\n' +
    'orvanta.ico, the Windows icon, is made from it by tools/icons/windows-icon.py.\n';
  for (const pkg of [...used].sort()) {
    const info = JSON.parse(fs.readFileSync(path.join(modules, pkg, 'package.json'), 'utf8'));
    const set = Object.values(SETS).find((s) => s.pkg === pkg);
    notice += `\n${'='.repeat(78)}\n${pkg} ${info.version} (${info.license}) ${info.homepage ?? ''}\n${'='.repeat(78)}\n\n`;
    notice += fs.readFileSync(path.join(modules, pkg, set.licence), 'utf8').trim() + '\n';
  }
  fs.writeFileSync(path.join(outDir, 'NOTICE'), notice);
}

main();
