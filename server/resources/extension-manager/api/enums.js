'use strict';
// The enumerations of the API package that are plain string values.

const { NAMESPACE } = require('../environ');

const LaunchType = Object.freeze({
  UserInitiated: 'userInitiated',
  Background: 'background',
  CommandLine: 'commandLine',
});

const PopToRootType = Object.freeze({ Default: 'default', Immediate: 'immediate', Suspended: 'suspended' });

const Color = Object.freeze({
  Blue: 'blue',
  Green: 'green',
  Magenta: 'magenta',
  Orange: 'orange',
  Purple: 'purple',
  Red: 'red',
  Yellow: 'yellow',
  PrimaryText: 'primary-text',
  SecondaryText: 'secondary-text',
});

const Image = Object.freeze({ Mask: Object.freeze({ Circle: 'circle', RoundedRectangle: 'roundedRectangle' }) });

// The common shortcut names are the keybind table's (server/config/keybind_manager.cpp), which a
// test holds them against.
const Keyboard = Object.freeze({
  Shortcut: Object.freeze({
    Common: Object.freeze({
      Copy: 'copy',
      CopyDeeplink: 'copy-deeplink',
      CopyName: 'copy-name',
      CopyPath: 'copy-path',
      Save: 'save',
      Duplicate: 'duplicate',
      Edit: 'edit',
      MoveDown: 'move-down',
      MoveUp: 'move-up',
      New: 'new',
      Open: 'open',
      OpenWith: 'open-with',
      Pin: 'pin',
      Refresh: 'refresh',
      Remove: 'remove',
      RemoveAll: 'remove-all',
    }),
  }),
});

// Names a namespace object, so that environment.canAccess takes it as well as its name.
function namespace(name, object) {
  Object.defineProperty(object, NAMESPACE, { value: name });
  return object;
}

module.exports = { LaunchType, PopToRootType, Color, Image, Keyboard, namespace };
