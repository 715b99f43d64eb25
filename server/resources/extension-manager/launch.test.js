'use strict';
// Launching commands: tools and no-view commands, what ready answers, and crashes; a command whose
// file is no regular file of a sane size is refused before any worker imports it.

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { LIMIT, withManager, load, launch, workerExit } = require('./test-peer');

const TIMEOUT = { timeout: 30000 };

test('a tool answers ready with its output or its error, then its session ends', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const cases = [
      ['() => ({ a: 1 })', { output: '{"a":1}' }],
      ["() => 'plain text'", { output: 'plain text' }],
      ['() => undefined', { output: '' }],
      ['async () => 5', { output: '5' }],
      ['(args) => args', { output: '{"q":"x"}' }],
      ["() => { throw new Error('boom'); }", { error: 'boom' }],
      ["async () => { throw 'boom'; }", { error: 'boom' }],
      ['42', { error: 'tool does not export a function as its default export' }],
    ];
    for (const [index, [body, expected]] of cases.entries()) {
      const opts = sandbox.options(sandbox.extension(body), {
        mode: 'Tool',
        command_name: `tool-${index}`,
        arguments: { q: 'x' },
      });
      const { sessionId, ready } = await launch(peer, opts);
      assert.deepEqual(ready, expected, body);
      await workerExit(peer, opts);
      assert.equal(await peer.result('Manager/unload', { session_id: sessionId }), false, body);
    }
    assert.deepEqual(peer.notifications('Manager/extensionCrash'), []);
  }));

test('a no-view command gets the launch properties', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const file = sandbox.extension("(props) => { globalThis.orvanta.client.request('Test/props', props); }");
    const cases = [
      [{}, { launchType: 'userInitiated', arguments: {} }],
      [
        { launch_context: {}, arguments: { name: 'Ada' }, launch_type: 'Background' },
        { launchType: 'background', arguments: { name: 'Ada' } },
      ],
      [
        { launch_context: { from: 'cli' }, launch_type: 'CommandLine', cwd: '/home/ada', fallbackText: 'hi' },
        { launchType: 'commandLine', arguments: {}, launchContext: { from: 'cli' }, cwd: '/home/ada', fallbackText: 'hi' },
      ],
    ];
    for (const [overrides, expected] of cases) {
      const { sessionId, ready } = await launch(peer, sandbox.options(file, overrides));
      assert.deepEqual(ready, {});
      const [message] = peer.extensionMessages(sessionId).filter((m) => m.method === 'Test/props');
      assert.deepEqual(message.params, expected);
    }
  }));

test('ready waits for the promise of a no-view command', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const opts = sandbox.options(
      sandbox.extension("async () => { await globalThis.orvanta.client.Storage.get('k'); }"),
    );
    const sessionId = await load(peer, opts);
    const readyId = peer.send('Manager/ready', { session_id: sessionId });
    const call = await peer.extensionMessage(sessionId, (m) => m.method === 'Storage/get');
    assert.equal(peer.messages.find((m) => m.id === readyId), undefined);
    await peer.reply(sessionId, { id: call.id, jsonrpc: '2.0', result: null });
    assert.deepEqual((await peer.answerTo(readyId)).result, {});
    // Its normal end, which the manager brings about, reads as none of the failures below.
    assert.deepEqual(await workerExit(peer, opts), { level: 'info', text: 'Worker sample:command ended' });
    assert.equal(await peer.result('Manager/unload', { session_id: sessionId }), false);
    assert.deepEqual(peer.notifications('Manager/extensionCrash'), []);
  }));

test('a no-view command that fails answers ready with the reason and crashes once', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const cases = [
      ["() => { throw new Error('broken'); }", /^Error: broken\n\s+at /],
      ["async () => { await null; throw new TypeError('late'); }", /^TypeError: late\n/],
      ['{}', /^Error: no-view command does not export a function as its default export\n/],
      ['() => process.exit(3)', /^Extension exited prematurely with exit code 3$/],
      ['() => {} +', /SyntaxError/],
    ];
    for (const [index, [body, reason]] of cases.entries()) {
      const opts = sandbox.options(sandbox.extension(body), { command_name: `failing-${index}` });
      const { sessionId, ready } = await launch(peer, opts);
      assert.match(ready.error, reason, body);
      const exit = await workerExit(peer, opts);
      assert.equal(exit.level, 'error', body);
      assert.match(exit.text, /^Worker sample:failing-\d exited with code \d$/, body);
      // Answered after anything the session's end wrote.
      assert.equal(await peer.result('Manager/unload', { session_id: sessionId }), false);
      const crashes = peer.notifications('Manager/extensionCrash').filter((m) => m.params.session_id === sessionId);
      assert.deepEqual(
        crashes.map((m) => m.params.reason),
        [ready.error],
        body,
      );
    }
    await peer.log('worker error:');
  }));

test('a view command answers ready once it has started rendering, and stays until unloaded', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const opts = sandbox.options(sandbox.extension('() => null'), { mode: 'View' });
    const { sessionId, ready } = await launch(peer, opts);
    assert.deepEqual(ready, {});
    await peer.extensionMessage(sessionId, (m) => m.method === 'UI/render');
    assert.equal(await peer.result('Manager/unload', { session_id: sessionId }), true);
    assert.deepEqual(peer.notifications('Manager/extensionCrash'), []);
  }));

test('answers and crash reports never exceed the frame limit', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const big = "Buffer.alloc(17 * 1024 * 1024, 'x').toString('latin1')";
    const tool = sandbox.options(sandbox.extension(`() => ${big}`), { mode: 'Tool', command_name: 'big-tool' });
    const toolSession = await load(peer, tool);
    const answer = await peer.call('Manager/ready', { session_id: toolSession });
    assert.match(answer.error, /^Message of \d+ bytes exceeds the limit of 16777216 bytes$/);

    const failing = sandbox.options(sandbox.extension(`() => { throw new Error(${big}); }`), {
      command_name: 'big-error',
    });
    const { sessionId, ready } = await launch(peer, failing);
    assert.ok(ready.error.startsWith('Error: xxx'));
    assert.ok(ready.error.length < 100 * 1024);
    const crash = await peer.notification('Manager/extensionCrash', (p) => p.session_id === sessionId);
    assert.equal(crash.params.reason, ready.error);
    assert.ok(Math.max(...peer.frameSizes) <= LIMIT);
  }));

test('a command whose file is a FIFO, a device or too large is refused at its load, and later ones run', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const place = (name) => path.join(sandbox.root, name);
    const cases = [
      ['a FIFO', (file) => execFileSync('mkfifo', [file]), 'is not a regular file'],
      ['a link to /dev/zero', (file) => fs.symlinkSync('/dev/zero', file), 'is not a regular file'],
      ['a folder', (file) => fs.mkdirSync(file), 'is not a regular file'],
      [
        'a file of 64 MiB and a byte',
        (file) => {
          fs.writeFileSync(file, '');
          fs.truncateSync(file, 64 * 1024 * 1024 + 1); // sparse: nothing is written
        },
        'is larger than 64 MiB',
      ],
      ['missing', () => {}, 'cannot be used: ENOENT'],
    ];
    // More FIFOs than the process has file threads: one that waited would take one for good.
    for (let round = 0; round < 5; ++round)
      cases.push([`FIFO ${round + 2}`, (file) => execFileSync('mkfifo', [file]), 'is not a regular file']);
    for (const [index, [what, make, said]] of cases.entries()) {
      const file = place(`refused-${index}.js`);
      make(file);
      const answer = await peer.call('Manager/load', {
        opts: sandbox.options(file, { command_name: `refused-${index}` }),
      });
      assert.equal(answer.error, `The command's file ${file} ${said}`, what);
    }
    const opts = sandbox.options(sandbox.extension("() => 'still runs'"), { mode: 'Tool', command_name: 'after' });
    assert.deepEqual((await launch(peer, opts)).ready, { output: 'still runs' });
    assert.deepEqual(peer.notifications('Manager/extensionCrash'), []);
  }));

test('a file put in place of the command after its load is refused by the worker, which then ends', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    const file = sandbox.extension('() => {}');
    const opts = sandbox.options(file, { command_name: 'swapped' });
    const sessionId = await load(peer, opts);
    fs.rmSync(file);
    execFileSync('mkfifo', [file]);
    const ready = await peer.result('Manager/ready', { session_id: sessionId });
    assert.ok(ready.error.startsWith(`Error: The command's file ${file} is not a regular file\n`), ready.error);
    await workerExit(peer, opts);
    const after = sandbox.options(sandbox.extension("() => 'next'"), { mode: 'Tool', command_name: 'next' });
    assert.deepEqual((await launch(peer, after)).ready, { output: 'next' });
  }));
