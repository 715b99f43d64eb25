'use strict';
// `Cache` on disk: eviction of the least recently used, the index's revision, expiry on a clock
// the extension holds, the oversize error, subscribers, the namespace check, and an index that is
// replaced, never rewritten in place.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { withApi } = require('./test-server');

const TIMEOUT = { timeout: 60000 };

const cacheFolder = (opts, namespace) =>
  path.join(opts.orvanta_path, 'support', opts.extension_id, '.cache', ...(namespace ? [namespace] : []));
const readIndex = (folder) => JSON.parse(fs.readFileSync(path.join(folder, 'index.json'), 'utf8'));

// Runs `body` (statements using `cache` helpers) in a no-view command and returns its report.
async function run(server, body, overrides) {
  const { sessionId, opts, ready } = await server.launch(`exports.default = async () => {
    // The cache reads the time through Date.now: the extension holds the clock.
    let now = 1000000;
    Date.now = () => now;
    const advance = (ms) => { now += ms; };
    const out = {};
    ${body}
    await report('out', out);
  };`, overrides);
  const out = await server.report('out', { sessionId });
  const answer = await ready;
  assert.deepEqual(answer.result, {}, answer.result?.error);
  return { out, opts };
}

test('a full cache drops the least recently used entry', TIMEOUT, () =>
  withApi(async (server) => {
    const { out, opts } = await run(
      server,
      `const cache = new api.Cache({ capacity: 10 });
      cache.set('a', 'aaaa');
      advance(1);
      cache.set('b', 'bbbb');
      advance(1);
      out.a = cache.get('a');
      advance(1);
      cache.set('c', 'cccc');
      out.held = ['a', 'b', 'c'].map((key) => cache.has(key));
      out.b = cache.get('b') ?? null;`,
    );
    assert.deepEqual(out, { a: 'aaaa', held: [true, false, true], b: null });
    const folder = cacheFolder(opts);
    assert.deepEqual(readIndex(folder), {
      revision: '1',
      keys: { a: { size: 4 }, c: { size: 4 } },
      lru: [
        { key: 'c', lastUsedAt: 1000003 },
        { key: 'a', lastUsedAt: 1000002 },
      ],
      size: 8,
    });
    // One file per key held, named by the key's MD5 digest.
    assert.deepEqual(fs.readdirSync(path.join(folder, 'data')).sort(), [
      '0cc175b9c0f1b6a831c399e269772661',
      '4a8a08f09d37b73795649038408b5f33',
    ]);
    assert.match(fs.readFileSync(path.join(folder, 'index.json'), 'utf8'), /^\{\n {2}"revision": "1",\n/);
  }));

test('an index of another revision, or none of ours, starts an empty cache', TIMEOUT, () =>
  withApi(async (server, sandbox) => {
    const opts = sandbox.options('unused');
    for (const [what, index] of [
      ['another revision', JSON.stringify({ revision: '0', keys: { old: { size: 3 } }, lru: [{ key: 'old', lastUsedAt: 1 }], size: 3 })],
      ['no JSON', '{"revision": "1", '],
      ['an inconsistent list', JSON.stringify({ revision: '1', keys: { old: { size: 3 } }, lru: [], size: 3 })],
    ]) {
      const folder = cacheFolder(opts);
      fs.rmSync(folder, { recursive: true, force: true });
      fs.mkdirSync(path.join(folder, 'data'), { recursive: true });
      fs.writeFileSync(path.join(folder, 'index.json'), index);
      fs.writeFileSync(path.join(folder, 'data', 'stale'), 'old');
      const { out } = await run(server, `const cache = new api.Cache(); out.empty = cache.isEmpty; out.old = cache.get('old') ?? null;`);
      assert.deepEqual(out, { empty: true, old: null }, what);
      assert.deepEqual(fs.readdirSync(path.join(folder, 'data')), [], what);
      assert.deepEqual(readIndex(folder), { revision: '1', keys: {}, lru: [], size: 0 }, what);
    }
  }));

test('an expired entry is removed on get and on opening', TIMEOUT, () =>
  withApi(async (server) => {
    const { out, opts } = await run(
      server,
      `const cache = new api.Cache({ ttl: 100 });
      cache.set('short', 'x', 10);
      cache.set('default', 'y');
      cache.set('forever', 'z', null);
      advance(50);
      out.early = [cache.get('short') ?? null, cache.get('default')];
      advance(60);
      out.late = [cache.has('default'), cache.get('forever')];
      const reopened = new api.Cache({ ttl: 100 });
      out.reopened = [reopened.has('forever'), reopened.isEmpty];
      advance(1e9);
      out.keys = ['default', 'forever'].filter((key) => new api.Cache().has(key));`,
    );
    assert.deepEqual(out, { early: [null, 'y'], late: [false, 'z'], reopened: [true, false], keys: ['forever'] });
    assert.deepEqual(Object.keys(readIndex(cacheFolder(opts)).keys), ['forever']);
    assert.equal(fs.readdirSync(path.join(cacheFolder(opts), 'data')).length, 1);
  }));

test('an entry bigger than the capacity is refused at once', TIMEOUT, () =>
  withApi(async (server) => {
    const { out } = await run(
      server,
      `const cache = new api.Cache({ capacity: 10 });
      try {
        cache.set('big', 'x'.repeat(11));
      } catch (error) {
        out.error = error.message;
      }
      out.empty = cache.isEmpty;`,
    );
    assert.deepEqual(out, {
      error:
        "A single cache entry cannot be bigger than the total capacity of the cache. The data for key big is 11 bytes long while the capacity is set to 10. You should either reduce the amount of data stored or increase the cache's capacity.",
      empty: true,
    });
  }));

test('subscribers hear of sets, removals and clears until they leave', TIMEOUT, () =>
  withApi(async (server) => {
    const { out, opts } = await run(
      server,
      `const cache = new api.Cache({ namespace: 'photos' });
      out.calls = [];
      const leave = cache.subscribe((key, data) => out.calls.push([key, data ?? null]));
      cache.set('a', '1');
      cache.set('b', '2');
      cache.remove('a');
      cache.clear();
      cache.set('c', '3');
      cache.clear({ notifySubscribers: false });
      leave();
      cache.set('d', '4');`,
    );
    assert.deepEqual(out.calls, [
      ['a', '1'],
      ['b', '2'],
      ['a', null],
      ['b', null],
      ['c', '3'],
    ]);
    assert.deepEqual(Object.keys(readIndex(cacheFolder(opts, 'photos')).keys), ['d']);
  }));

test('a namespace is one folder name', TIMEOUT, () =>
  withApi(async (server) => {
    const { out, opts } = await run(
      server,
      `out.refused = [];
      for (const namespace of ['../x', '..', '.', '', 'a/b', 'a\\\\b']) {
        try {
          new api.Cache({ namespace });
        } catch (error) {
          out.refused.push(error.message);
        }
      }`,
    );
    assert.deepEqual(out.refused, [
      'Invalid cache namespace: "../x"',
      'Invalid cache namespace: ".."',
      'Invalid cache namespace: "."',
      'Invalid cache namespace: ""',
      'Invalid cache namespace: "a/b"',
      'Invalid cache namespace: "a\\\\b"',
    ]);
    const support = path.join(opts.orvanta_path, 'support');
    assert.equal(fs.existsSync(path.join(support, 'x')), false);
    assert.equal(fs.existsSync(path.join(support, opts.extension_id, 'x')), false);
  }));

test('the index is replaced by a complete new file on every change', TIMEOUT, () =>
  withApi(async (server, sandbox) => {
    const opts = sandbox.options('unused');
    const folder = cacheFolder(opts);
    const { out } = await run(
      server,
      `const fs = require('node:fs');
      const file = require('node:path').join(api.environment.supportPath, '.cache', 'index.json');
      const cache = new api.Cache();
      cache.set('a', '1');
      const first = fs.statSync(file).ino;
      cache.get('a');
      out.replaced = fs.statSync(file).ino !== first;`,
    );
    assert.deepEqual(out, { replaced: true });
    assert.deepEqual(fs.readdirSync(folder).sort(), ['data', 'index.json'], 'no temporary file is left');
  }));

test('a value file that is not the one recorded counts as lost, a FIFO included', TIMEOUT, () =>
  withApi(async (server, sandbox) => {
    const { execFileSync } = require('node:child_process');
    const opts = sandbox.options('unused');
    await run(server, `const cache = new api.Cache(); cache.set('grown', 'abc'); cache.set('pipe', 'abc');`);
    const data = path.join(cacheFolder(opts), 'data');
    const md5 = (key) => require('node:crypto').createHash('md5').update(key).digest('hex');
    fs.writeFileSync(path.join(data, md5('grown')), 'abcdef');
    fs.rmSync(path.join(data, md5('pipe')));
    execFileSync('mkfifo', [path.join(data, md5('pipe'))]);
    const { out } = await run(server, `const cache = new api.Cache(); out.values = [cache.get('grown') ?? null, cache.get('pipe') ?? null]; out.empty = cache.isEmpty;`);
    assert.deepEqual(out, { values: [null, null], empty: true });
  }));

// Two caches of one folder at once, as two commands of one extension running side by side (or
// two instances in one command) have: neither loses the other's entries when it writes.
test('caches sharing a folder keep each other\'s entries', TIMEOUT, () =>
  withApi(async (server) => {
    const { out, opts } = await run(
      server,
      `const a = new api.Cache();
      const b = new api.Cache();
      a.set('x', '1');
      b.set('y', '2');
      a.set('z', '3');
      b.remove('x');
      out.fresh = ['x', 'y', 'z'].map((key) => new api.Cache().get(key) ?? null);
      out.seen = [a.get('y') ?? null, b.get('z') ?? null, a.has('x')];`,
    );
    assert.deepEqual(out, { fresh: [null, '2', '3'], seen: ['2', '3', false] });
    assert.deepEqual(Object.keys(readIndex(cacheFolder(opts)).keys).sort(), ['y', 'z']);

    const writer = (name) => `const cache = new api.Cache();
      for (let i = 0; i < 200; ++i) cache.set('${name}' + i, String(i));
      out.done = true;`;
    const first = await server.launch(`exports.default = async () => { const out = {}; ${writer('p')} await report('out', out); };`);
    const second = await server.launch(`exports.default = async () => { const out = {}; ${writer('q')} await report('out', out); };`);
    await server.report('out', { sessionId: first.sessionId });
    await server.report('out', { sessionId: second.sessionId });
    await first.ready;
    await second.ready;
    const keys = Object.keys(readIndex(cacheFolder(opts)).keys);
    for (const name of ['p', 'q'])
      for (let i = 0; i < 200; ++i) assert.ok(keys.includes(name + i), `${name}${i} was lost`);
  }));
