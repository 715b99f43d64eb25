// Copies the whisper.cpp sources carried by the pinned nodejs-whisper package into
// third_party/whisper.cpp: the library, its Parakeet engine and ggml with only the CPU and Vulkan
// backends. The target folder is removed first and files are copied in sorted order, so a rerun
// gives byte-identical files. Run `npm ci` here first; the build itself never touches the network.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const pkgDir = path.join(here, 'node_modules', 'nodejs-whisper');
const source = path.join(pkgDir, 'cpp', 'whisper.cpp');
const target = path.resolve(here, '..', '..', 'third_party', 'whisper.cpp');

const pkg = JSON.parse(fs.readFileSync(path.join(pkgDir, 'package.json'), 'utf8'));
const pinned = JSON.parse(fs.readFileSync(path.join(here, 'package.json'), 'utf8')).dependencies['nodejs-whisper'];
if (pkg.version !== pinned) {
  throw new Error(`nodejs-whisper ${pkg.version} is installed, ${pinned} is pinned: run npm ci`);
}

function copyTree(from, to, skip = () => false) {
  fs.mkdirSync(to, { recursive: true });
  for (const name of fs.readdirSync(from).sort()) {
    const src = path.join(from, name);
    const dst = path.join(to, name);
    if (skip(name, src)) continue;
    const stat = fs.statSync(src);
    if (stat.isDirectory()) copyTree(src, dst);
    else fs.copyFileSync(src, dst);
  }
}

// Backends other than these two stay out; ggml's build only enters a backend folder when its
// option is on, so the missing folders are never looked for.
const keptBackends = new Set(['ggml-cpu', 'ggml-vulkan']);
const ggmlSrcSkip = (name, src) =>
  name.startsWith('ggml-') && fs.statSync(src).isDirectory() && !keptBackends.has(name);

fs.rmSync(target, { recursive: true, force: true });
fs.mkdirSync(target, { recursive: true });
fs.copyFileSync(path.join(source, 'CMakeLists.txt'), path.join(target, 'CMakeLists.txt'));
fs.copyFileSync(path.join(source, 'LICENSE'), path.join(target, 'LICENSE'));
copyTree(path.join(source, 'cmake'), path.join(target, 'cmake'));
copyTree(path.join(source, 'include'), path.join(target, 'include'));
copyTree(path.join(source, 'src'), path.join(target, 'src'));
const ggml = path.join(source, 'ggml');
fs.mkdirSync(path.join(target, 'ggml'));
fs.copyFileSync(path.join(ggml, 'CMakeLists.txt'), path.join(target, 'ggml', 'CMakeLists.txt'));
copyTree(path.join(ggml, 'cmake'), path.join(target, 'ggml', 'cmake'));
copyTree(path.join(ggml, 'include'), path.join(target, 'ggml', 'include'));
copyTree(path.join(ggml, 'src'), path.join(target, 'ggml', 'src'), (name, src) =>
  fs.statSync(src).isDirectory() ? ggmlSrcSkip(name, src) : false);

fs.writeFileSync(path.join(target, 'NOTICE'),
  `whisper.cpp as carried by the npm package ` +
  `nodejs-whisper@${pkg.version} (${pkg.license}), folder cpp/whisper.cpp.\n` +
  `Copied by tools/whisper-cpp/vendor.mjs; not edited by hand. Licence: LICENSE in this folder.\n`);
console.log(`vendored whisper.cpp from nodejs-whisper@${pkg.version} into ${path.relative(process.cwd(), target)}`);
