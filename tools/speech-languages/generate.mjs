#!/usr/bin/env node
// Generates server/commands/speech_language_table.cpp: the languages that dictation offers, with
// their English and native names. Run by hand when the pinned data changes; the build only
// compiles the committed output and never needs the network.
//
//   node tools/speech-languages/generate.mjs                 installs the pinned package into a
//                                                             temporary folder, generates, removes it
//   node tools/speech-languages/generate.mjs --packages DIR  uses DIR/node_modules of an earlier install
//
// The codes, their order and the English names are the language table of the Whisper speech
// models (written out below, each name capitalised word by word). The native names are CLDR's
// autonyms (each language's name for itself in its own locale), with the first letter raised when
// the autonym has no capital of its own and its script capitalises ("norsk" → "Norsk", "chiShona"
// kept). The rows in NATIVE_OVERRIDES and ENGLISH_OVERRIDES are written by hand: languages CLDR
// has no locale for, and the names this program shows where they differ from those sources.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const LOCALENAMES = { name: 'cldr-localenames-full', version: '48.2.0' };

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const output = path.join(repo, 'server/commands/speech_language_table.cpp');

// Whisper's table, in its order: code and English name.
const WHISPER = [
  ['en', 'english'], ['zh', 'chinese'], ['de', 'german'], ['es', 'spanish'], ['ru', 'russian'],
  ['ko', 'korean'], ['fr', 'french'], ['ja', 'japanese'], ['pt', 'portuguese'], ['tr', 'turkish'],
  ['pl', 'polish'], ['ca', 'catalan'], ['nl', 'dutch'], ['ar', 'arabic'], ['sv', 'swedish'],
  ['it', 'italian'], ['id', 'indonesian'], ['hi', 'hindi'], ['fi', 'finnish'], ['vi', 'vietnamese'],
  ['he', 'hebrew'], ['uk', 'ukrainian'], ['el', 'greek'], ['ms', 'malay'], ['cs', 'czech'],
  ['ro', 'romanian'], ['da', 'danish'], ['hu', 'hungarian'], ['ta', 'tamil'], ['no', 'norwegian'],
  ['th', 'thai'], ['ur', 'urdu'], ['hr', 'croatian'], ['bg', 'bulgarian'], ['lt', 'lithuanian'],
  ['la', 'latin'], ['mi', 'maori'], ['ml', 'malayalam'], ['cy', 'welsh'], ['sk', 'slovak'],
  ['te', 'telugu'], ['fa', 'persian'], ['lv', 'latvian'], ['bn', 'bengali'], ['sr', 'serbian'],
  ['az', 'azerbaijani'], ['sl', 'slovenian'], ['kn', 'kannada'], ['et', 'estonian'], ['mk', 'macedonian'],
  ['br', 'breton'], ['eu', 'basque'], ['is', 'icelandic'], ['hy', 'armenian'], ['ne', 'nepali'],
  ['mn', 'mongolian'], ['bs', 'bosnian'], ['kk', 'kazakh'], ['sq', 'albanian'], ['sw', 'swahili'],
  ['gl', 'galician'], ['mr', 'marathi'], ['pa', 'punjabi'], ['si', 'sinhala'], ['km', 'khmer'],
  ['sn', 'shona'], ['yo', 'yoruba'], ['so', 'somali'], ['af', 'afrikaans'], ['oc', 'occitan'],
  ['ka', 'georgian'], ['be', 'belarusian'], ['tg', 'tajik'], ['sd', 'sindhi'], ['gu', 'gujarati'],
  ['am', 'amharic'], ['yi', 'yiddish'], ['lo', 'lao'], ['uz', 'uzbek'], ['fo', 'faroese'],
  ['ht', 'haitian creole'], ['ps', 'pashto'], ['tk', 'turkmen'], ['nn', 'nynorsk'], ['mt', 'maltese'],
  ['sa', 'sanskrit'], ['lb', 'luxembourgish'], ['my', 'myanmar'], ['bo', 'tibetan'], ['tl', 'tagalog'],
  ['mg', 'malagasy'], ['as', 'assamese'], ['tt', 'tatar'], ['haw', 'hawaiian'], ['ln', 'lingala'],
  ['ha', 'hausa'], ['ba', 'bashkir'], ['jw', 'javanese'], ['su', 'sundanese'], ['yue', 'cantonese'],
];

const ENGLISH_OVERRIDES = {
  nn: 'Norwegian Nynorsk',
};

// CLDR has no locale for Latin and Tagalog ("tl" is its Filipino); Whisper writes Javanese "jw",
// which CLDR knows as "jv" but names differently; Nynorsk is shown without "norsk"; Occitan keeps
// its English name.
const NATIVE_OVERRIDES = {
  la: 'Latina',
  tl: 'Tagalog',
  jw: 'Basa Jawa',
  nn: 'Nynorsk',
  oc: 'Occitan',
};

// The entries whose two names are the same, which the dropdown then shows once.
const SAME_NAMES = ['en', 'af', 'oc', 'tl', 'mg', 'ha'];

function check(condition, message) {
  if (!condition) {
    console.error(`generate.mjs: ${message}`);
    process.exit(1);
  }
}

function parseArguments() {
  const args = process.argv.slice(2);
  if (args.length === 0)
    return null;
  if (args.length === 2 && args[0] === '--packages')
    return path.resolve(args[1]);
  console.error('usage: generate.mjs [--packages DIR]');
  process.exit(2);
}

function installPackages() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orvanta-speech-languages-'));
  // The peer dependency (cldr-core) holds nothing read here.
  execFileSync('npm', ['install', '--prefix', folder, '--no-audit', '--no-fund', '--ignore-scripts', '--no-save',
                       '--legacy-peer-deps', `${LOCALENAMES.name}@${LOCALENAMES.version}`],
               { stdio: ['ignore', 'inherit', 'inherit'] });
  return folder;
}

function readJson(file) {
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

function capitaliseWords(text) {
  return text.split(' ').map((word) => word[0].toUpperCase() + word.slice(1)).join(' ');
}

// An autonym written all in lower case gets its first letter raised, as the start of a menu entry.
// Only in the bicameral scripts that capitalise a sentence's start: Georgian's capitals (Mtavruli)
// are not used that way.
const CAPITALISED_SCRIPTS = /[\p{Script=Latin}\p{Script=Greek}\p{Script=Cyrillic}\p{Script=Armenian}]/u;
function capitaliseAutonym(text) {
  const [first, ...rest] = [...text];
  if (text !== text.toLowerCase() || !CAPITALISED_SCRIPTS.test(first))
    return text;
  return first.toUpperCase() + rest.join('');
}

function autonym(main, code) {
  const file = path.join(main, code, 'languages.json');
  if (!fs.existsSync(file))
    return null;
  return readJson(file).main[code].localeDisplayNames.languages[code] ?? null;
}

function buildTable(prefix) {
  const modules = path.join(prefix, 'node_modules');
  const manifest = path.join(modules, LOCALENAMES.name, 'package.json');
  check(fs.existsSync(manifest), `${LOCALENAMES.name} is not installed under ${prefix}`);
  const version = readJson(manifest).version;
  check(version === LOCALENAMES.version, `${LOCALENAMES.name} is ${version}, expected ${LOCALENAMES.version}`);
  const main = path.join(modules, LOCALENAMES.name, 'main');

  const table = WHISPER.map(([code, english]) => {
    const englishName = ENGLISH_OVERRIDES[code] ?? capitaliseWords(english);
    let nativeName = NATIVE_OVERRIDES[code];
    if (nativeName === undefined) {
      const cldr = autonym(main, code);
      check(cldr, `CLDR has no autonym for "${code}": add it to NATIVE_OVERRIDES`);
      nativeName = capitaliseAutonym(cldr);
    }
    return { code, englishName, nativeName };
  });

  check(table.length === 100, `${table.length} languages, expected 100`);
  check(new Set(table.map((l) => l.code)).size === table.length, 'a code appears twice');
  for (const l of table)
    check(/^[a-z]{2,3}$/.test(l.code), `"${l.code}" is no code of two or three letters`);
  const same = table.filter((l) => l.englishName === l.nativeName).map((l) => l.code);
  check(JSON.stringify(same) === JSON.stringify(SAME_NAMES),
        `entries with one name: ${same.join(' ')}, expected ${SAME_NAMES.join(' ')}`);
  const expect = { zh: '中文', no: 'Norsk', nn: 'Nynorsk', haw: 'ʻŌlelo Hawaiʻi', yue: '粵語' };
  for (const [code, name] of Object.entries(expect))
    check(table.find((l) => l.code === code).nativeName === name, `native name of "${code}" is not ${name}`);
  return table;
}

function literal(text) {
  check(!/["\\]/.test(text), `unexpected character in ${text}`);
  return `"${text}"`;
}

function render(table) {
  const lines = [
    `// Generated by tools/speech-languages/generate.mjs from ${LOCALENAMES.name} ${LOCALENAMES.version}. Do not edit.`,
    '// The speech languages: code, English name, native name. Licence of the data:',
    '// speech_language_table.NOTICE beside this file.',
    '#include "server/commands/speech_languages.h"',
    '',
    '#include <QtGlobal>',
    '',
    'namespace {',
    '',
    '// The English names are marked for translation in the context the catalogue translates them in.',
    'constexpr SpeechLanguage kSpeechLanguages[] = {',
  ];
  for (const l of table) {
    lines.push(`    {${literal(l.code)}, QT_TRANSLATE_NOOP("SpeechLanguageCatalogue", ${literal(l.englishName)}), ` +
               `${literal(l.nativeName)}},`);
  }
  lines.push('};', '', '} // namespace', '',
             'std::span<const SpeechLanguage> speechLanguages() { return kSpeechLanguages; }', '');
  return lines.join('\n');
}

const given = parseArguments();
const prefix = given ?? installPackages();
try {
  fs.writeFileSync(output, render(buildTable(prefix)));
  console.log(`wrote ${path.relative(repo, output)}`);
} finally {
  if (!given)
    fs.rmSync(prefix, { recursive: true, force: true });
}
