#!/usr/bin/env node
// Plays an agent program for the tests of the agent provider. It speaks one JSON text per line
// and follows the scenario in the JSON file named by ORVANTA_TEST_ACP_SCENARIO; every line it
// reads is appended to the file named by ORVANTA_TEST_ACP_LOG, and its arguments and the
// environment variables named in the scenario's "reportEnv" go there first.
//
// Scenario keys:
//   "onStart":  lines written at once (texts, written as they are, malformed ones too)
//   "stderr":   text written to standard error at once
//   "<method>": what a request of that method gets: one action, or a list used in turn (the last
//               one repeats). An action may hold
//                 "result" (any JSON) or "error" (an object): the reply
//                 "ignore": true    no reply
//                 "before", "after": lines written around the reply; "$ID" stands for the raw id
//                                    and "$SESSION" for the request's "sessionId"
//                 "replyId":         the raw id text the reply carries instead
//                 "awaitAnswers": n  the reply (and "after") waits until n more answers to the
//                                    agent's own requests (say, from "before") have come in
//                 "answered":        lines written once those answers came, before the reply (what
//                                    an agent says after its request was answered)
//                 "mcpTools": true   before the reply, starts the session's MCP server "orvanta"
//                                    with the MCP SDK's client (tests/support/mcp), in the SDK's
//                                    default environment plus the entry's "env", lists its tools
//                                    and says their names, space-separated, as a message chunk
//                 "exit": code       leave after the reply (with "exitMessage" on stderr)
//                 "hang": true       from now on read on, answer nothing and ignore a closed input
//                 "stderr":          text written to standard error after "before"
//                 "signal": name     after "before" and "stderr", sends itself that signal
//                                    ("SIGKILL") instead of a reply
//                 "leaveHelper": true after "before" and "stderr", starts a program that holds its
//                                    standard output for ten minutes, as a helper left running
//                                    would, and logs "HELPER <pid>"
//                 "signalParent": name after "before" and "stderr", sends its parent (a wrapper that
//                                    started it) that signal and from now on reads on, answering
//                                    nothing, until its input closes
//                 "closeOutput": true after "before" and "stderr", closes its standard output and
//                                    from now on reads on, answering nothing, until its input
//                                    closes (with "hang", for ever)
// Its process id goes to the log first, as "PID <n>".
// Without an action "initialize" and "session/new" get plain successful replies (sessions are
// numbered "session-1", ...), every other request an empty result; notifications get nothing.
'use strict';

const fs = require('fs');
const path = require('path');
const readline = require('readline');

const scenario = process.env.ORVANTA_TEST_ACP_SCENARIO
  ? JSON.parse(fs.readFileSync(process.env.ORVANTA_TEST_ACP_SCENARIO, 'utf8'))
  : {};
const logPath = process.env.ORVANTA_TEST_ACP_LOG;
const seen = {};
let sessions = 0;
let hanging = false;
let closed = false; // its standard output
let mute = false; // answers nothing from now on
// The MCP servers each session was given.
const mcpServersOf = {};
// Answers to the agent's own requests so far, and the replies waiting for them.
let answers = 0;
const waiting = [];

function log(text) {
  if (logPath) fs.appendFileSync(logPath, text + '\n');
}

function write(line) {
  fs.writeSync(1, line + '\n');
}

log('PID ' + process.pid);
log('ARGS ' + JSON.stringify(process.argv.slice(2)));
for (const name of scenario.reportEnv || [])
  log('ENV ' + name + '=' + (name in process.env ? process.env[name] : '<unset>'));
log('CWD ' + process.cwd());
if (scenario.stderr) fs.writeSync(2, scenario.stderr);
for (const line of scenario.onStart || []) write(line);

function actionFor(method) {
  const count = seen[method] || 0;
  seen[method] = count + 1;
  const rule = scenario[method];
  if (rule === undefined) return {};
  if (Array.isArray(rule)) return rule[Math.min(count, rule.length - 1)];
  return rule;
}

function defaultResult(method) {
  if (method === 'initialize')
    return { protocolVersion: 1, agentCapabilities: { promptCapabilities: { image: false } } };
  return {};
}

function rawIdOf(line) {
  // The id as it stands in the line, so that tests see it echoed byte for byte.
  const match = /"id":("(?:[^"\\]|\\.)*"|[^,}]+)/.exec(line);
  return match ? match[1] : 'null';
}

// The names of the tools of the session's MCP server "orvanta", as its SDK client lists them.
async function listMcpTools(session) {
  const sdk = require(path.join(__dirname, '..', 'mcp', 'mcp-sdk-client.js'));
  const server = (mcpServersOf[session] || []).find((entry) => entry.name === 'orvanta');
  if (!server) return 'no MCP server "orvanta"';
  // As the agents built on the SDK do: the server gets the SDK's few default variables (HOME,
  // PATH, USER, ...) and the entry's own, nothing else of the agent's environment.
  const env = {};
  for (const variable of server.env || []) env[variable.name] = variable.value;
  const transport = new sdk.StdioClientTransport({ command: server.command, args: server.args, env, stderr: 'inherit' });
  const client = new sdk.Client({ name: 'test-agent', version: '1.0.0' });
  try {
    await client.connect(transport);
    const { tools } = await client.listTools();
    return tools.map((tool) => tool.name).join(' ');
  } catch (error) {
    return 'MCP failed: ' + (error.message || error);
  } finally {
    await client.close().catch(() => {});
  }
}

function flushWaiting() {
  while (waiting.length && waiting[0].needed <= answers) waiting.shift().reply();
}

const input = readline.createInterface({ input: process.stdin });
input.on('line', (line) => {
  log(line);
  if (hanging || closed || mute) return;
  let message;
  try {
    message = JSON.parse(line);
  } catch (e) {
    return;
  }
  if (message.method === undefined && message.id !== undefined) {
    ++answers;
    flushWaiting();
    return;
  }
  if (message.method === undefined || message.id === undefined) return;
  const action = actionFor(message.method);
  const id = action.replyId !== undefined ? action.replyId : rawIdOf(line);
  const session = message.params && typeof message.params.sessionId === 'string' ? message.params.sessionId : '';
  const fill = (text) => text.split('$ID').join(id).split('$SESSION').join(session);
  for (const extra of action.before || []) write(fill(extra));
  if (action.stderr) fs.writeSync(2, action.stderr);
  if (action.leaveHelper) {
    const helper = require('child_process').spawn('sleep', ['600'], { stdio: ['ignore', 'inherit', 'ignore'], detached: true });
    log('HELPER ' + helper.pid);
    helper.unref();
  }
  if (action.signal) {
    process.kill(process.pid, action.signal);
    return;
  }
  if (action.signalParent) {
    process.kill(process.ppid, action.signalParent);
    mute = true;
    return;
  }
  if (action.closeOutput) {
    fs.closeSync(1);
    closed = true;
  }
  if (action.hang) {
    hanging = true;
    setInterval(() => {}, 1000);
    return;
  }
  if (closed) return;
  const reply = () => {
    if (!action.ignore) {
      if (action.error !== undefined) {
        write(`{"jsonrpc":"2.0","id":${id},"error":${JSON.stringify(action.error)}}`);
      } else {
        let result = action.result !== undefined ? action.result : defaultResult(message.method);
        if (message.method === 'session/new' && typeof result === 'object' && result !== null && !('sessionId' in result)) {
          result = Object.assign({ sessionId: 'session-' + ++sessions }, result);
          mcpServersOf[result.sessionId] = (message.params && message.params.mcpServers) || [];
        }
        write(`{"jsonrpc":"2.0","id":${id},"result":${JSON.stringify(result)}}`);
      }
    }
    for (const extra of action.after || []) write(fill(extra));
    if (action.exit !== undefined) {
      if (action.exitMessage) fs.writeSync(2, action.exitMessage);
      process.exit(action.exit);
    }
  };
  if (action.mcpTools) {
    listMcpTools(session).then((names) => {
      write(JSON.stringify({ jsonrpc: '2.0', method: 'session/update',
        params: { sessionId: session, update: { sessionUpdate: 'agent_message_chunk', content: { type: 'text', text: names } } } }));
      reply();
    });
    return;
  }
  if (action.awaitAnswers) {
    waiting.push({ needed: answers + action.awaitAnswers, reply: () => {
      for (const extra of action.answered || []) write(fill(extra));
      reply();
    } });
    flushWaiting();
    return;
  }
  reply();
});
input.on('close', () => {
  if (!hanging) process.exit(0);
});
