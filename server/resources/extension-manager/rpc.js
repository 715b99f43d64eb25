'use strict';
// A JSON-RPC 2.0 peer over a channel that carries whole message texts: the manager's side of a
// worker's Lifecycle protocol, the worker's side of it, and the extension's API client.
//
// A message with a non-empty "method" and an "id" is a request, one with a method and no id a
// notification, one with an id and no method (or an empty one) a response: the server answers a
// failed call with "method": "" so that it is not taken for a request.

// Params that are already JSON text (a render tree the renderer wrote): spliced into the message
// as they are, so that a large tree is not written into a string a second time. The text must be
// one JSON value; the manager checks every message before it passes it on.
class RawJson {
  constructor(text) {
    this.text = text;
  }
}

// The text of a message whose members other than "params" are `head`.
function messageText(head, params) {
  if (!(params instanceof RawJson)) return JSON.stringify({ ...head, params });
  const text = JSON.stringify(head);
  return `${text.slice(0, -1)},"params":${params.text}}`;
}

function describe(error) {
  if (error instanceof Error) return error.message;
  return String(error);
}

class Peer {
  // post(text) sends one message. `handlers` (method -> function of the params, returning the
  // result or a promise of it) makes the peer answer requests, "Method not found: <method>" for
  // the others; without it requests pass by unanswered (they are meant for someone else).
  // `onHandlerError(error, method)`, when given, takes a handler's failure instead of an error
  // answer.
  constructor(post, { handlers = null, onHandlerError = null } = {}) {
    this.post = post;
    this.handlers = handlers;
    this.onHandlerError = onHandlerError;
    this.nextId = 1;
    this.pending = new Map();
    this.subscribers = new Map();
  }

  // Resolves with the answer's "result"; rejects with its "error" as sent.
  request(method, params = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      try {
        this.post(messageText({ jsonrpc: '2.0', id, method }, params));
      } catch (error) {
        this.pending.delete(id);
        reject(describe(error));
      }
    });
  }

  // A request whose answer nobody waits for: it keeps no entry, so a busy receiver that answers
  // late (or never) holds nothing here, and its answer finds no entry and is dropped. Throws
  // when the channel is gone.
  send(method, params = {}) {
    this.post(messageText({ jsonrpc: '2.0', id: this.nextId++, method }, params));
  }

  notify(method, params = {}) {
    this.post(messageText({ jsonrpc: '2.0', method }, params));
  }

  // Returns the function that ends the subscription.
  subscribe(method, handler) {
    let list = this.subscribers.get(method);
    if (!list) this.subscribers.set(method, (list = []));
    list.push(handler);
    return () => {
      const index = list.indexOf(handler);
      if (index >= 0) list.splice(index, 1);
    };
  }

  // Every call still waiting fails with `reason` (the other side is gone).
  failPending(reason) {
    const pending = [...this.pending.values()];
    this.pending.clear();
    for (const entry of pending) entry.reject(reason);
  }

  // One received message, already parsed.
  handle(message) {
    if (message === null || typeof message !== 'object' || Array.isArray(message)) return;
    const hasMethod = typeof message.method === 'string' && message.method !== '';
    const hasId = message.id !== undefined && message.id !== null;
    if (hasMethod && hasId) this.serve(message);
    else if (hasMethod) this.deliver(message.method, message.params);
    else if (hasId) this.settle(message);
  }

  serve({ id, method, params }) {
    if (!this.handlers) return;
    const handler = Object.hasOwn(this.handlers, method) ? this.handlers[method] : null;
    if (!handler) {
      this.answerError(id, `Method not found: ${method}`);
      return;
    }
    Promise.resolve()
      .then(() => handler(params ?? {}))
      .then(
        (result) => this.post(JSON.stringify({ jsonrpc: '2.0', id, result: result === undefined ? null : result })),
        (error) => {
          if (this.onHandlerError) this.onHandlerError(error, method);
          else this.answerError(id, describe(error));
        },
      );
  }

  answerError(id, text) {
    this.post(JSON.stringify({ jsonrpc: '2.0', id, error: text }));
  }

  deliver(method, params) {
    const list = this.subscribers.get(method);
    if (!list) return;
    for (const handler of [...list]) {
      try {
        handler(params);
      } catch (error) {
        // A failing subscriber fails like a throwing event listener, after the others ran.
        process.nextTick(() => {
          throw error;
        });
      }
    }
  }

  settle(message) {
    const entry = this.pending.get(message.id);
    if (!entry) return;
    this.pending.delete(message.id);
    const { error } = message;
    if (error !== undefined && error !== null && error !== '') entry.reject(error);
    else entry.resolve(message.result);
  }
}

module.exports = { Peer, RawJson, describe };
