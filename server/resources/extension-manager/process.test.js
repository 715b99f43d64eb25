'use strict';
// The process as a whole: where it refuses to run, and when it ends.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { SCRIPT, withManager } = require('./test-peer');

const TIMEOUT = { timeout: 30000 };

// Runs the script with a pseudo-terminal as its standard input, output and error; resolves with
// what it printed and its exit code.
const UNDER_PTY = `
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
out = b''
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
_, status = os.waitpid(pid, 0)
sys.stdout.write(out.decode())
sys.exit(os.waitstatus_to_exitcode(status))
`;

function runUnderPty() {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', ['-c', UNDER_PTY, process.execPath, SCRIPT], { stdio: ['ignore', 'pipe', 'inherit'] });
    let output = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      output += chunk;
    });
    child.on('error', reject);
    child.on('exit', (code) => resolve({ output, code }));
  });
}

test('run from a terminal it says why it cannot and exits with 1', TIMEOUT, async () => {
  const { output, code } = await runUnderPty();
  assert.equal(output.trim(), 'Running the extension manager from a TTY is not supported.');
  assert.equal(code, 1);
});

test('the end of standard input ends the manager and its workers', TIMEOUT, () =>
  withManager(async (peer, sandbox) => {
    // A command that would keep its worker busy for ever.
    const opts = sandbox.options(sandbox.extension('() => new Promise(() => {})'));
    const sessionId = (await peer.result('Manager/load', { opts })).session_id;
    peer.send('Manager/ready', { session_id: sessionId });
    await peer.log('Started extension');
    peer.child.stdin.end();
    assert.deepEqual(await peer.exit, { code: 0, signal: null });
  }));

test('a worker started without worker data does nothing but say so', TIMEOUT, async () => {
  const worker = new Worker(SCRIPT, { stderr: true, stdout: true });
  let output = '';
  worker.stderr.setEncoding('utf8');
  worker.stderr.on('data', (chunk) => {
    output += chunk;
  });
  const ended = new Promise((resolve) => worker.stderr.on('end', resolve));
  assert.equal(await new Promise((resolve) => worker.on('exit', resolve)), 0);
  await ended;
  assert.match(output, /^Unable to get workerData\. Is this code running inside a NodeJS worker\?/);
});
