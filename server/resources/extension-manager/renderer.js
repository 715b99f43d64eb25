'use strict';
// The renderer of a view command: React's reconciler with a host config that keeps host elements
// as plain nodes, and the "UI/render" updates that send them to the server as render trees.
//
// The rendered tree is an error boundary, a suspense boundary without fallback and the navigation
// stack, each stack entry inside a host element "view". A host node becomes {"$t": type, props...,
// "children": [...]} and text {"$t": "#text", "text"}; a function prop becomes a handler id.
//
// Every mutation stamps the changed node and its ancestors with the current generation. After a
// commit one update is scheduled (never two at once), `interval` ms later; it sends one entry per
// stack entry, with the entry's top element only when that changed in the generation, and starts
// the next generation. So a burst of commits costs one payload, and an unchanged view costs none.
//
// React and the reconciler are handed in (the carried copies), so this module loads without them.

const { HandlerRegistry } = require('./handlers');

const TEXT = '#text';
// 60 updates a second at most.
const RENDER_INTERVAL_MS = 1000 / 60;

function renderInterval(env) {
  const text = env.ORVANTA_RENDER_INTERVAL_MS;
  const value = Number(text);
  return text !== undefined && text !== '' && Number.isFinite(value) && value >= 0 ? value : RENDER_INTERVAL_MS;
}

// The text a failed view ends its worker with: the error's name and message.
function errorText(error) {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return String(error);
}

// What a view's crash report shows: the error's text followed by its stack frames, so that the
// person reading it can find where it was thrown.
function crashText(error) {
  const head = errorText(error);
  if (!(error instanceof Error) || typeof error.stack !== 'string') return head;
  const frames = error.stack.split('\n').filter((line) => /^\s+at /.test(line));
  return frames.length > 0 ? `${head}\n${frames.join('\n')}` : head;
}

class HostNode {
  constructor(type, generation) {
    this.type = type;
    this.props = {};
    this.children = [];
    this.parent = null;
    this.generation = generation;
    this.hidden = false;
    this.handlerIds = new Map(); // prop key -> handler id
    this.sent = null; // of a "view": the top element the last update sent
  }
}

class TextNode {
  constructor(text, generation) {
    this.type = TEXT;
    this.text = text;
    this.parent = null;
    this.generation = generation;
    this.hidden = false;
  }
}

// The wire form of a node; text is left out of children lists, but a node whose children are all
// text still says it has children.
function nodeJson(node) {
  const json = { $t: node.type, ...node.props };
  if (node.children.length > 0) {
    const children = [];
    for (const child of node.children) if (child.type !== TEXT && !child.hidden) children.push(nodeJson(child));
    json.children = children;
  }
  return json;
}

class ViewRenderer {
  // `send(json)` sends one "UI/render" and returns its promise; `pushView()` and `popView()` ask
  // the server; `warn(text)` writes to the worker's standard error; `fatal(error)` ends the worker;
  // `timers` holds the setTimeout and clearTimeout that pace the updates, and the setImmediate
  // that answers a handler which changed nothing.
  constructor(options) {
    const { React, createReconciler, constants, interval, send, pushView, popView, warn, fatal } = options;
    const timers = options.timers ?? globalThis;
    this.React = React;
    this.constants = constants;
    this.interval = interval;
    this.timers = {
      setTimeout: timers.setTimeout,
      clearTimeout: timers.clearTimeout,
      setImmediate: timers.setImmediate ?? globalThis.setImmediate,
    };
    this.send = send;
    this.pushViewRequest = pushView;
    this.popViewRequest = popView;
    this.warn = warn;
    this.fatal = fatal;
    this.handlers = new HandlerRegistry({ warn });
    this.generation = 1;
    this.timer = null;
    this.stopped = false;
    this.stack = []; // {key, element}
    this.nextKey = 1;
    this.updatePriority = constants.NoEventPriority;
    this.container = { children: [] };
    this.ErrorBoundary = errorBoundary(React, (error) => this.fail(error));
    this.reconciler = createReconciler(this.hostConfig());
    const report = (error) => this.fail(error);
    this.root = this.reconciler.createContainer(
      this.container,
      constants.ConcurrentRoot,
      null, // hydration callbacks
      false, // strict mode
      null, // concurrent updates by default
      '', // identifier prefix
      report, // uncaught errors: the boundary's own failure
      () => {}, // errors the boundary caught: it reports them itself
      (error) => warn(`Recoverable error: ${error?.stack ?? error}`),
      null, // transition callbacks
    );
  }

  // Renders the command's component as the first stack entry.
  start(component, props) {
    this.stack.push({ key: this.nextKey++, element: this.React.createElement(component, props) });
    this.renderStack();
  }

  // The operations the API package offers as navigation.
  navigationContext() {
    return {
      push: (element) => this.push(element),
      pop: () => this.pop(),
    };
  }

  // The view appears once the server has pushed its side.
  async push(element) {
    await this.pushViewRequest();
    if (this.stopped) return;
    this.stack.push({ key: this.nextKey++, element });
    this.renderStack();
  }

  // The entry goes when the server says it went ("UI/viewPoped").
  pop() {
    return this.popViewRequest();
  }

  onViewPopped() {
    if (this.stopped || this.stack.length === 0) return;
    this.stack.pop();
    this.renderStack();
  }

  activateHandler(id, args) {
    // As a user's click in a browser: the updates it makes render at once, together.
    const previous = this.updatePriority;
    this.updatePriority = this.constants.DiscreteEventPriority;
    let result;
    try {
      result = this.reconciler.batchedUpdates(() => this.handlers.activate(id, args));
    } finally {
      this.updatePriority = previous;
    }
    // The server keeps what is typed after an action for the view the action may push, until the
    // extension answers. A handler that changed nothing answers once it is done; a rejection is
    // passed on, so it still reaches the worker's own report.
    const answer = () => this.timers.setImmediate(() => this.answer());
    if (typeof result?.then === 'function') {
      result.then(answer, (error) => {
        answer();
        throw error;
      });
    } else {
      answer();
    }
  }

  // An update on its way answers for the handler; otherwise one that says no view changed.
  answer() {
    if (this.stopped || this.timer !== null) return;
    const views = this.container.children.map(() => ({ dirty: false }));
    Promise.resolve(this.send(JSON.stringify({ views }))).catch((error) =>
      this.warn(`UI/render failed: ${errorText(error)}`),
    );
  }

  // Unmounts everything, running the effects' cleanups before it returns; nothing is sent after.
  unmount() {
    if (this.stopped) return;
    this.stopped = true;
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
    this.reconciler.updateContainerSync(null, this.root, null, null);
    this.reconciler.flushSyncWork();
    this.reconciler.flushPassiveEffects();
  }

  renderStack() {
    const { createElement, Suspense } = this.React;
    const views = this.stack.map(({ key, element }) => createElement('view', { key }, element));
    this.reconciler.updateContainer(
      createElement(this.ErrorBoundary, null, createElement(Suspense, null, views)),
      this.root,
      null,
      null,
    );
  }

  fail(error) {
    if (error instanceof Error && error.stack) this.warn(error.stack);
    this.fatal(crashText(error));
  }

  // Stamps `node` and its ancestors as changed in this generation.
  touch(node) {
    for (let at = node; at && at !== this.container; at = at.parent) at.generation = this.generation;
  }

  applyProps(node, props) {
    const values = {};
    const functionKeys = new Set();
    for (const key of Object.keys(props)) {
      if (key === 'children' || key === 'ref' || key === '$t') continue;
      const value = props[key];
      if (typeof value === 'function') {
        let id = node.handlerIds.get(key);
        if (id === undefined || this.handlers.isDropped(id)) {
          id = this.handlers.add(value);
          node.handlerIds.set(key, id);
        } else {
          this.handlers.replace(id, value);
        }
        values[key] = id;
        functionKeys.add(key);
      } else if (this.React.isValidElement(value)) {
        this.warn(`React element in props is ignored for key ${key}`);
      } else if (value !== undefined) {
        values[key] = value;
      }
    }
    for (const [key, id] of node.handlerIds) {
      if (functionKeys.has(key)) continue;
      this.handlers.drop(id);
      node.handlerIds.delete(key);
    }
    node.props = values;
  }

  // A node leaving the tree takes its handlers with it.
  dropHandlers(node) {
    if (node.type === TEXT) return;
    for (const id of node.handlerIds.values()) this.handlers.drop(id);
    node.handlerIds.clear();
    for (const child of node.children) this.dropHandlers(child);
  }

  // Appends `child` to `parent`, or moves it there, before `before` when given.
  attach(parent, child, before) {
    const children = parent.children;
    if (child.parent === parent) children.splice(children.indexOf(child), 1);
    const index = before ? children.indexOf(before) : -1;
    if (index >= 0) children.splice(index, 0, child);
    else children.push(child);
    child.parent = parent;
  }

  detach(parent, child) {
    const index = parent.children.indexOf(child);
    if (index >= 0) parent.children.splice(index, 1);
    child.parent = null;
    this.dropHandlers(child);
  }

  scheduleUpdate() {
    if (this.timer !== null || this.stopped) return;
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.update();
    }, this.interval);
  }

  // One entry per stack entry: its top element when that changed, or {"dirty": true} alone when
  // the entry shows nothing a view could be made of.
  payload() {
    const views = [];
    for (const view of this.container.children) {
      const top = view.children[view.children.length - 1];
      if (view.hidden || !top || top.type === TEXT || top.hidden) {
        view.sent = null;
        views.push({ dirty: true });
        continue;
      }
      // Another element on top (its sibling went) is a change even when it was not touched.
      const dirty = top.generation === this.generation || top !== view.sent;
      view.sent = top;
      views.push(dirty ? { dirty: true, root: nodeJson(top) } : { dirty: false });
    }
    return JSON.stringify({ views });
  }

  update() {
    if (this.stopped) return;
    const json = this.payload();
    this.handlers.completeUpdate();
    this.generation++;
    Promise.resolve(this.send(json)).catch((error) => this.warn(`UI/render failed: ${errorText(error)}`));
  }

  hostConfig() {
    const renderer = this;
    const { DefaultEventPriority, NoEventPriority } = this.constants;
    const noop = () => {};
    return {
      rendererPackageName: 'orvanta-extension-manager',
      rendererVersion: this.React.version,
      supportsMutation: true,
      supportsPersistence: false,
      supportsHydration: false,
      supportsMicrotasks: true,
      scheduleMicrotask: queueMicrotask,
      isPrimaryRenderer: true,
      warnsIfNotActing: false,
      scheduleTimeout: setTimeout,
      cancelTimeout: clearTimeout,
      noTimeout: -1,
      NotPendingTransition: null,
      HostTransitionContext: this.React.createContext(null),

      getRootHostContext: () => null,
      getChildHostContext: (parentContext) => parentContext,
      getPublicInstance: (instance) => instance,
      getInstanceFromNode: () => null,
      getInstanceFromScope: () => null,
      prepareScopeUpdate: noop,
      beforeActiveInstanceBlur: noop,
      afterActiveInstanceBlur: noop,
      detachDeletedInstance: noop,
      prepareForCommit: () => null,
      resetAfterCommit: () => renderer.scheduleUpdate(),
      preparePortalMount: noop,
      shouldSetTextContent: () => false,
      resetTextContent: noop,

      createInstance(type, props) {
        const node = new HostNode(type, renderer.generation);
        renderer.applyProps(node, props);
        return node;
      },
      createTextInstance: (text) => new TextNode(text, renderer.generation),
      appendInitialChild: (parent, child) => renderer.attach(parent, child, null),
      finalizeInitialChildren: () => false,
      commitMount: noop,

      appendChild(parent, child) {
        renderer.attach(parent, child, null);
        renderer.touch(parent);
      },
      appendChildToContainer: (container, child) => renderer.attach(container, child, null),
      insertBefore(parent, child, before) {
        renderer.attach(parent, child, before);
        renderer.touch(parent);
      },
      insertInContainerBefore: (container, child, before) => renderer.attach(container, child, before),
      removeChild(parent, child) {
        renderer.detach(parent, child);
        renderer.touch(parent);
      },
      removeChildFromContainer: (container, child) => renderer.detach(container, child),
      clearContainer(container) {
        for (const child of [...container.children]) renderer.detach(container, child);
      },
      commitUpdate(node, type, oldProps, newProps) {
        renderer.applyProps(node, newProps);
        renderer.touch(node);
      },
      commitTextUpdate(node, oldText, newText) {
        node.text = newText;
        renderer.touch(node);
      },
      hideInstance(node) {
        node.hidden = true;
        renderer.touch(node);
      },
      hideTextInstance(node) {
        node.hidden = true;
        renderer.touch(node);
      },
      unhideInstance(node) {
        node.hidden = false;
        renderer.touch(node);
      },
      unhideTextInstance(node) {
        node.hidden = false;
        renderer.touch(node);
      },

      setCurrentUpdatePriority(priority) {
        renderer.updatePriority = priority;
      },
      getCurrentUpdatePriority: () => renderer.updatePriority,
      resolveUpdatePriority: () =>
        renderer.updatePriority !== NoEventPriority ? renderer.updatePriority : DefaultEventPriority,
      resolveEventType: () => null,
      resolveEventTimeStamp: () => -1.1,
      trackSchedulerEvent: noop,
      shouldAttemptEagerTransition: () => false,
      requestPostPaintCallback: noop,
      resetFormInstance: noop,
      maySuspendCommit: () => false,
      preloadInstance: () => true,
      startSuspendingCommit: noop,
      suspendInstance: noop,
      waitForCommitToBeReady: () => null,
    };
  }
}

// Catches what a view throws and ends the worker with it, showing nothing meanwhile.
function errorBoundary(React, onError) {
  return class ViewErrorBoundary extends React.Component {
    constructor(props) {
      super(props);
      this.state = { failed: false };
    }

    static getDerivedStateFromError() {
      return { failed: true };
    }

    componentDidCatch(error) {
      onError(error);
    }

    render() {
      return this.state.failed ? null : this.props.children;
    }
  };
}

module.exports = { ViewRenderer, renderInterval, errorText, crashText, RENDER_INTERVAL_MS };
