'use strict';
// The folders of one extension under the per-user data folder. The extension id names a folder,
// and ids come from manifests, so an id must be a single path component: never a way out of the
// data folder.

const path = require('node:path');

function checkExtensionId(id) {
  if (typeof id !== 'string' || id === '' || id === '.' || id === '..' || /[/\\\0]/.test(id))
    throw new Error(`Invalid extension id: ${JSON.stringify(id)}`);
  return id;
}

// The folder the extension keeps its data in, the one its standard output and error are written
// to, and the one holding its assets. The output is the launcher's, kept beside the support
// folder: an extension lists, empties or syncs its support folder as its own.
function extensionFolders(orvantaPath, extensionId) {
  if (typeof orvantaPath !== 'string' || orvantaPath === '')
    throw new Error(`Invalid data folder: ${JSON.stringify(orvantaPath)}`);
  const id = checkExtensionId(extensionId);
  const support = path.join(orvantaPath, 'support', id);
  return {
    support,
    output: path.join(orvantaPath, 'extension-output', id),
    assets: path.join(orvantaPath, 'extensions', id, 'assets'),
  };
}

module.exports = { checkExtensionId, extensionFolders };
