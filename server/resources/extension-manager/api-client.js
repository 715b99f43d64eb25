'use strict';
// The extension's client of the server's API. Each call is a JSON-RPC request with ids counted
// from 1, posted to the manager, which carries it to the server; the server's answers and events
// come back through the manager's "Lifecycle/send_message" and are handed to `handleMessage`.
//
// The API is its table: per namespace, each request with the params keys its positional arguments
// fill (client.Storage.set(key, value) sends "Storage/set" with {"key", "value"}), and the events
// one may subscribe to (client.AI.subscribe("dataReceived", handler)). The build writes it from
// the server's method index (api-table.js, by tools/extension-manager/api-table.mjs).

const { Peer } = require('./rpc');
const API = require('./api-table');

class ApiClient {
  // post(text) hands one message to the manager.
  constructor(post) {
    // No handlers: a request from the server is answered "Method not found: <method>".
    this.peer = new Peer(post, { handlers: {} });
    for (const [namespace, { requests, events = [] }] of Object.entries(API)) {
      const operations = {};
      for (const [operation, keys] of Object.entries(requests)) {
        const method = `${namespace}/${operation}`;
        operations[operation] = (...args) => {
          const params = {};
          keys.forEach((key, index) => {
            params[key] = args[index];
          });
          return this.peer.request(method, params);
        };
      }
      operations.subscribe = (event, handler) => {
        if (!events.includes(event)) throw new TypeError(`${namespace} has no event "${event}"`);
        return this.peer.subscribe(`${namespace}/${event}`, handler);
      };
      Object.freeze(operations);
      this[namespace] = operations;
    }
  }

  request(method, params = {}) {
    return this.peer.request(method, params);
  }

  // Returns the function that ends the subscription.
  subscribe(method, handler) {
    return this.peer.subscribe(method, handler);
  }

  // One message text from the server.
  handleMessage(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch (error) {
      process.stderr.write(`Dropped a message from the server that is no JSON: ${error.message}\n`);
      return;
    }
    this.peer.handle(message);
  }
}

module.exports = { ApiClient, API };
