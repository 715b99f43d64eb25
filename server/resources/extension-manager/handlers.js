'use strict';
// The functions of a view's props, by the ids the server knows them under. A render tree carries
// "handler-" and 32 hex digits in place of each function; the server answers a user's action with
// "EventCore/handlerActivated" and the id.
//
// An id whose prop went away is not called any more, but it stays known for one more update: the
// server may still act on a tree sent before the prop went away, and such a late activation is
// ignored without a warning. Only an id never handed out, or one long gone, is worth a warning.
// The empty id names no handler at all and is ignored too.

const { randomBytes } = require('node:crypto');

function newHandlerId() {
  return `handler-${randomBytes(16).toString('hex')}`;
}

class HandlerRegistry {
  constructor({ warn }) {
    this.warn = warn;
    this.functions = new Map(); // id -> function
    this.dropped = new Set(); // ids dropped since the last update
    this.retiring = new Set(); // ids dropped before the last update, gone after the next
  }

  add(fn) {
    const id = newHandlerId();
    this.functions.set(id, fn);
    return id;
  }

  replace(id, fn) {
    if (this.functions.has(id) && !this.isDropped(id)) this.functions.set(id, fn);
  }

  drop(id) {
    if (this.functions.has(id)) this.dropped.add(id);
  }

  isDropped(id) {
    return this.dropped.has(id) || this.retiring.has(id);
  }

  // After each update has been sent.
  completeUpdate() {
    for (const id of this.retiring) this.functions.delete(id);
    this.retiring = this.dropped;
    this.dropped = new Set();
  }

  activate(id, args) {
    // The server sends the empty id for an action without a handler of its own ("onAction" of a
    // submit action): nothing to call, and nothing wrong.
    if (id === '' || this.isDropped(id)) return;
    const fn = this.functions.get(id);
    if (!fn) {
      this.warn(`activateHandler: no handler registered for id ${id}`);
      return;
    }
    return fn(...(Array.isArray(args) ? args : []));
  }
}

module.exports = { HandlerRegistry, newHandlerId };
