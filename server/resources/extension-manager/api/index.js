'use strict';
// The extension API package, served to extensions as "@orvanta/api": components that describe
// views, functions that reach the server through the worker's API client, and the package's own
// logic (toasts, the on-disk cache, the OAuth PKCE client, streamed AI answers). Loaded by the
// host once the carried React is in place, so that extensions and the renderer share one React.

const { Action } = require('./actions');
const { AI } = require('./ai');
const { Cache } = require('./cache');
const { ActionPanel, Detail, Form, Grid, List, MenuBarExtra, useEventCounted } = require('./components');
const { environ, navigation } = require('./context');
const { Color, Image, Keyboard, LaunchType, PopToRootType } = require('./enums');
const functions = require('./functions');
const Icon = require('./icons');
const { OAuth } = require('./oauth');
const { Toast, showToast } = require('./toast');

const Alert = Object.freeze({
  ActionStyle: Object.freeze({ Default: 'default', Destructive: 'destructive', Cancel: 'cancel' }),
});

// push(element) shows a view on top of this one once the server has pushed its side; pop()
// returns to the one below.
function useNavigation() {
  const context = navigation();
  return { push: (element) => context.push(element), pop: () => context.pop() };
}

const api = {
  Action,
  ActionPanel,
  AI,
  Alert,
  Cache,
  Color,
  Detail,
  Form,
  Grid,
  Icon,
  Image,
  Keyboard,
  LaunchType,
  List,
  MenuBarExtra,
  OAuth,
  PopToRootType,
  Toast,
  showToast,
  useEventCounted,
  useNavigation,
  ...functions,
};

// The launch's environment, read when asked for: the package is loaded before any launch.
Object.defineProperty(api, 'environment', { enumerable: true, get: environ });

module.exports = api;
