#!/usr/bin/env node
// An MCP client for the tests, on the bundled SDK (mcp-sdk-client.js): it starts the server
// program given on its command line through the SDK's standard-input/output transport and does
// what the test writes on its own standard input, one JSON command per line, in order:
//
//   {"op":"connect"}                         the SDK's handshake (initialize, then initialized)
//   {"op":"request","method":M,"params":P}   any request; the reply's result
//   {"op":"listTools"}  {"op":"callTool","name":N,"arguments":A}
//   {"op":"startCall","tag":T,"name":N,...}  a call whose end comes later as a "callDone" event
//   {"op":"abort","tag":T}                   cancels a started call (the SDK sends the cancel)
//   {"op":"close"}                           closes the transport and ends
//
// Every command gets one line {"reply":op,"result":...} or {"reply":op,"error":text}; besides,
// every message from the server is written as {"event":"message","message":...} when it arrives,
// and "callDone" events as started calls end. Standard output carries these lines only.
'use strict';

const path = require('path');
const readline = require('readline');
const sdk = require(path.join(__dirname, 'mcp-sdk-client.js'));

function emit(value) {
  process.stdout.write(JSON.stringify(value) + '\n');
}

const [command, ...args] = process.argv.slice(2);
const transport = new sdk.StdioClientTransport({ command, args, env: process.env, stderr: 'inherit' });
const client = new sdk.Client({ name: 'orvanta-tests', version: '1.0.0' });
const started = new Map();

// Every message is shown before the SDK handles it, whatever handler the SDK sets.
let sdkHandler;
Object.defineProperty(transport, 'onmessage', {
  configurable: true,
  get() {
    return sdkHandler && ((message) => {
      emit({ event: 'message', message });
      sdkHandler(message);
    });
  },
  set(handler) {
    sdkHandler = handler;
  },
});

async function run(step) {
  switch (step.op) {
    case 'connect':
      await client.connect(transport);
      return { serverVersion: client.getServerVersion(), capabilities: client.getServerCapabilities() };
    case 'request':
      return client.request({ method: step.method, params: step.params }, sdk.ResultSchema);
    case 'listTools':
      return client.listTools();
    case 'callTool':
      return client.callTool({ name: step.name, arguments: step.arguments });
    case 'startCall': {
      const controller = new AbortController();
      started.set(step.tag, controller);
      client
        .callTool({ name: step.name, arguments: step.arguments }, undefined, { signal: controller.signal, timeout: 600000 })
        .then((result) => emit({ event: 'callDone', tag: step.tag, result }))
        .catch((error) => emit({ event: 'callDone', tag: step.tag, error: String(error.message || error) }));
      return null;
    }
    case 'abort':
      started.get(step.tag).abort('stopped by the test');
      return null;
    case 'close':
      await client.close();
      return null;
    default:
      throw new Error('unknown op ' + step.op);
  }
}

const input = readline.createInterface({ input: process.stdin });
const queue = [];
let busy = false;
async function drain() {
  if (busy) return;
  busy = true;
  while (queue.length) {
    const step = queue.shift();
    try {
      emit({ reply: step.op, result: await run(step) });
    } catch (error) {
      emit({ reply: step.op, error: String(error.message || error) });
    }
    if (step.op === 'close') process.exit(0);
  }
  busy = false;
}
input.on('line', (line) => {
  if (!line.trim()) return;
  queue.push(JSON.parse(line));
  drain();
});
input.on('close', () => {
  queue.push({ op: 'close' });
  drain();
});
