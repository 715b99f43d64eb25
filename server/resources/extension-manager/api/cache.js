'use strict';
// `Cache`: text values kept on disk in the extension's support folder, synchronously, up to a
// capacity in bytes, the least recently used going first when a new value needs the room.
//
// Layout: the storage folder is ".cache" in the support folder (a namespace is a subfolder of
// it); each value is a file in its "data" folder named by the MD5 digest of the key, so that no
// key becomes a path; "index.json" beside it holds, per key, the size and the expiry time, the
// keys most recently used first, and the total size. The index is rewritten after every change,
// through a temporary file that replaces it, so a crash leaves the old index or the new one.
//
// Invariant kept by every operation: `size` is the sum of the sizes of the keys held, and the
// list holds exactly the keys held, each once.
//
// Several caches may share the folder at once (two commands of one extension, each in its own
// worker, or two instances in one command): every operation first takes the index as the disk
// has it when another writer replaced it since, and changes are made under a lock folder beside
// the index, so one writer's entries are never lost to another's older picture.

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { threadId } = require('node:worker_threads');
const { environ, warn } = require('./context');

const REVISION = '1';
const DEFAULT_CAPACITY = 10_000_000;
// An index larger than this is not one we wrote: it is read as no index.
const INDEX_SIZE_LIMIT = 64 * 1024 * 1024;
// A lock older than this was left by a writer that died: it is taken over.
const STALE_LOCK_MS = 5000;
const pause = new Int32Array(new SharedArrayBuffer(4));
// The lock's ages are read on the real clocks: an extension may replace Date.now.
const wallClock = Date.now.bind(Date);
const monotonicMs = () => Number(process.hrtime.bigint() / 1_000_000n);

// A namespace names a folder, so it must be one path component.
function checkNamespace(namespace) {
  if (typeof namespace !== 'string' || namespace === '' || namespace === '.' || namespace === '..' || /[/\\\0]/.test(namespace))
    throw new Error(`Invalid cache namespace: ${JSON.stringify(namespace)}`);
  return namespace;
}

function writeReplacing(file, text) {
  const temporary = `${file}.${process.pid}-${threadId}.tmp`;
  const fd = fs.openSync(temporary, 'w', 0o600);
  try {
    fs.writeSync(fd, text);
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
  fs.renameSync(temporary, file);
}

// The text of a file we wrote, or undefined when it is missing or is no regular file.
function readOwnFile(file, limit = Infinity) {
  let stat;
  try {
    stat = fs.lstatSync(file);
  } catch (error) {
    if (error.code === 'ENOENT') return undefined;
    throw error;
  }
  if (!stat.isFile() || stat.size > limit) return undefined;
  return fs.readFileSync(file, 'utf8');
}

function emptyIndex() {
  return { keys: new Map(), lru: [], size: 0 };
}

// The index as written, or null when the text is not an index of this revision.
function parseIndex(text) {
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    return null;
  }
  if (json === null || typeof json !== 'object' || json.revision !== REVISION) return null;
  if (json.keys === null || typeof json.keys !== 'object' || !Array.isArray(json.lru)) return null;
  const index = emptyIndex();
  for (const [key, entry] of Object.entries(json.keys)) {
    if (entry === null || typeof entry !== 'object' || !Number.isFinite(entry.size)) return null;
    index.keys.set(key, { size: entry.size, expiresAt: Number.isFinite(entry.expiresAt) ? entry.expiresAt : undefined });
    index.size += entry.size;
  }
  const listed = new Set();
  for (const item of json.lru) {
    if (item === null || typeof item !== 'object' || !index.keys.has(item.key) || listed.has(item.key)) return null;
    listed.add(item.key);
    index.lru.push({ key: item.key, lastUsedAt: Number(item.lastUsedAt) || 0 });
  }
  if (listed.size !== index.keys.size) return null;
  return index;
}

class Cache {
  // options: capacity (bytes, default 10 MB), ttl (the default time to live in ms, none by
  // default), namespace (a subfolder of the extension's cache).
  constructor(options = {}) {
    const { capacity = DEFAULT_CAPACITY, ttl, namespace } = options ?? {};
    let folder = path.join(environ().supportPath, '.cache');
    if (namespace !== undefined) folder = path.join(folder, checkNamespace(namespace));
    this.capacity = capacity;
    this.ttl = ttl;
    this.storageDirectory = folder;
    this.dataDirectory = path.join(folder, 'data');
    this.indexFile = path.join(folder, 'index.json');
    this.subscribers = [];
    fs.mkdirSync(this.dataDirectory, { recursive: true });
    this.lockDirectory = path.join(folder, 'index.lock');
    this.stamp = undefined;
    this.index = this.locked(() => this.openIndex());
  }

  // Runs `change` while no other cache of this folder changes it. The wait is short: every change
  // is a few synchronous file operations.
  locked(change) {
    const started = monotonicMs();
    for (;;) {
      try {
        fs.mkdirSync(this.lockDirectory);
        break;
      } catch (error) {
        if (error.code !== 'EEXIST') throw error;
        let age = 0;
        try {
          age = wallClock() - fs.statSync(this.lockDirectory).mtimeMs;
        } catch {
          continue; // released meanwhile
        }
        if (age > STALE_LOCK_MS || monotonicMs() - started > STALE_LOCK_MS) {
          fs.rmSync(this.lockDirectory, { recursive: true, force: true });
          continue;
        }
        Atomics.wait(pause, 0, 0, 1);
      }
    }
    try {
      return change();
    } finally {
      fs.rmSync(this.lockDirectory, { recursive: true, force: true });
    }
  }

  // The index file's identity: each write replaces it by a new file.
  indexStamp() {
    try {
      const stat = fs.statSync(this.indexFile, { bigint: true });
      return `${stat.ino}:${stat.mtimeNs}:${stat.size}`;
    } catch {
      return undefined;
    }
  }

  // Takes the index from the disk when another cache of the folder wrote it since this one last
  // read or wrote it.
  refresh() {
    const stamp = this.indexStamp();
    if (stamp === undefined || stamp === this.stamp) return;
    const text = readOwnFile(this.indexFile, INDEX_SIZE_LIMIT);
    const index = text === undefined ? null : parseIndex(text);
    if (index !== null) this.index = index;
    this.stamp = stamp;
  }

  openIndex() {
    const text = readOwnFile(this.indexFile, INDEX_SIZE_LIMIT);
    if (text === undefined) return emptyIndex();
    const index = parseIndex(text);
    if (index === null) {
      // Another revision, or no index of ours: what the data folder holds cannot be trusted.
      fs.rmSync(this.dataDirectory, { recursive: true, force: true });
      fs.mkdirSync(this.dataDirectory, { recursive: true });
      this.index = emptyIndex();
      this.writeIndex();
      return this.index;
    }
    this.index = index;
    const now = Date.now();
    let expired = false;
    for (const [key, entry] of [...index.keys]) {
      if (this.isExpired(entry, now)) {
        this.drop(key);
        expired = true;
      }
    }
    if (expired) this.writeIndex();
    else this.stamp = this.indexStamp();
    return index;
  }

  get isEmpty() {
    this.locked(() => this.refresh());
    return this.index.keys.size === 0;
  }

  get(key) {
    return this.locked(() => this.getLocked(key));
  }

  getLocked(key) {
    this.refresh();
    const entry = this.index.keys.get(key);
    if (entry === undefined) return undefined;
    if (this.isExpired(entry, Date.now())) {
      this.drop(key);
      this.writeIndex();
      return undefined;
    }
    // A file of another size is not the one recorded: it counts as lost.
    const data = readOwnFile(this.fileOf(key), entry.size);
    if (data === undefined || Buffer.byteLength(data) !== entry.size) {
      this.drop(key);
      this.writeIndex();
      return undefined;
    }
    this.touch(key);
    this.writeIndex();
    return data;
  }

  has(key) {
    return this.locked(() => this.hasLocked(key));
  }

  hasLocked(key) {
    this.refresh();
    const entry = this.index.keys.get(key);
    if (entry === undefined) return false;
    if (this.isExpired(entry, Date.now())) {
      this.drop(key);
      this.writeIndex();
      return false;
    }
    return true;
  }

  // ttl: this entry's time to live in ms, the cache's default when not given.
  set(key, data, ttl = this.ttl) {
    const text = String(data);
    const size = Buffer.byteLength(text);
    if (size > this.capacity) {
      throw new Error(
        `A single cache entry cannot be bigger than the total capacity of the cache. The data for key ${key} is ${size} bytes long while the capacity is set to ${this.capacity}. You should either reduce the amount of data stored or increase the cache's capacity.`,
      );
    }
    this.locked(() => {
      this.refresh();
      if (this.index.keys.has(key)) this.forget(key);
      while (this.index.size + size > this.capacity && this.index.lru.length > 0) {
        this.drop(this.index.lru[this.index.lru.length - 1].key);
      }
      const expiresAt = ttl === undefined || ttl === null ? undefined : Date.now() + ttl;
      this.index.keys.set(key, { size, expiresAt });
      this.index.size += size;
      this.touch(key);
      writeReplacing(this.fileOf(key), text);
      this.writeIndex();
    });
    this.notify(key, text);
  }

  remove(key) {
    this.locked(() => {
      this.refresh();
      if (this.index.keys.has(key)) {
        this.drop(key);
        this.writeIndex();
      }
    });
    this.notify(key, undefined);
  }

  // options.notifySubscribers: false to clear without telling them.
  clear(options = {}) {
    const held = this.locked(() => {
      this.refresh();
      const keys = [...this.index.keys.keys()];
      fs.rmSync(this.dataDirectory, { recursive: true, force: true });
      fs.mkdirSync(this.dataDirectory, { recursive: true });
      this.index = emptyIndex();
      this.writeIndex();
      return keys;
    });
    if (options?.notifySubscribers === false) return;
    for (const key of held) this.notify(key, undefined);
  }

  // Returns the function that ends the subscription.
  subscribe(subscriber) {
    this.subscribers.push(subscriber);
    return () => {
      const at = this.subscribers.indexOf(subscriber);
      if (at >= 0) this.subscribers.splice(at, 1);
    };
  }

  // --- inside ---

  fileOf(key) {
    return path.join(this.dataDirectory, crypto.createHash('md5').update(key).digest('hex'));
  }

  isExpired(entry, now) {
    return entry.expiresAt !== undefined && entry.expiresAt <= now;
  }

  // Moves the key to the front of the list.
  touch(key) {
    const list = this.index.lru;
    const at = list.findIndex((item) => item.key === key);
    if (at >= 0) list.splice(at, 1);
    list.unshift({ key, lastUsedAt: Date.now() });
  }

  // Takes the key out of the index, keeping its file.
  forget(key) {
    const entry = this.index.keys.get(key);
    this.index.keys.delete(key);
    this.index.size -= entry.size;
    const at = this.index.lru.findIndex((item) => item.key === key);
    if (at >= 0) this.index.lru.splice(at, 1);
  }

  // Takes the key out of the index and its file off the disk.
  drop(key) {
    this.forget(key);
    fs.rmSync(this.fileOf(key), { force: true });
  }

  writeIndex() {
    const json = {
      revision: REVISION,
      keys: Object.fromEntries([...this.index.keys].map(([key, { size, expiresAt }]) => [key, { size, expiresAt }])),
      lru: this.index.lru,
      size: this.index.size,
    };
    writeReplacing(this.indexFile, JSON.stringify(json, null, 2));
    this.stamp = this.indexStamp();
  }

  notify(key, data) {
    for (const subscriber of [...this.subscribers]) {
      try {
        subscriber(key, data);
      } catch (error) {
        warn(`Cache subscriber failed: ${error?.stack ?? error}`);
      }
    }
  }
}

module.exports = { Cache };
