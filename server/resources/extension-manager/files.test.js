'use strict';
// The files of an extension under the data folder.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { withManager, launch, workerExit } = require('./test-peer');

const TIMEOUT = { timeout: 30000 };

// Every path under `folder`, relative to it.
function tree(folder) {
  return fs.readdirSync(folder, { recursive: true }).map(String).sort();
}

test("a command's standard output and error are written to files that each load rewrites", TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const output = path.join(sandbox.data, 'extension-output', 'sample');
    const read = (name) => fs.readFileSync(path.join(output, name), 'utf8');

    const first = sandbox.options(
      sandbox.extension("() => { console.log('hello', { n: 1 }); console.error('oops'); process.stdout.write('tail'); }"),
    );
    assert.deepEqual((await launch(peer, first)).ready, {});
    await workerExit(peer, first);
    assert.equal(read('stdout.txt'), "hello { n: 1 }\ntail");
    assert.equal(read('stderr.txt'), 'oops\n');

    const second = sandbox.options(sandbox.extension("() => { console.log('second'); }"), { command_name: 'other' });
    assert.deepEqual((await launch(peer, second)).ready, {});
    await workerExit(peer, second);
    assert.equal(read('stdout.txt'), 'second\n');
    assert.equal(read('stderr.txt'), '');
  }));

test('an extension id that is not one folder name is refused before anything is made', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const before = tree(sandbox.root);
    for (const id of ['../x', '..', '.', '', 'a/b', 'a\\b', 'a\0b', '/abs', 5, null]) {
      const answer = await peer.call('Manager/load', { opts: sandbox.options(sandbox.extension('() => {}'), { extension_id: id }) });
      assert.equal(answer.error, `Invalid extension id: ${JSON.stringify(id)}`, String(id));
    }
    const made = tree(sandbox.root).filter((entry) => !entry.startsWith('command-'));
    assert.deepEqual(made, before);
  }));
