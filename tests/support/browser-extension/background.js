// A browser extension for the end-to-end tests: it connects to the native-messaging host, says
// hello with protocol version 2, opens the pages the test serves, pushes the complete tab list
// on every change, and reports the tab list and every focus request to the test's server.
// config.js, written by the test beside this file, sets self.testBase to that server.
importScripts('config.js');

const port = chrome.runtime.connectNative('com.orvanta.orvanta');

// One report after the other, in the order they were made: fetches made at once may arrive in any
// order, and the test reads the tab list it received last as the newest.
let reported = Promise.resolve();
function report(what, body) {
  reported = reported.then(() =>
    fetch(`${self.testBase}/report/${what}`, {method: 'POST', body: JSON.stringify(body)}).catch(() => {}));
  return reported;
}

async function pushTabs() {
  const tabs = await chrome.tabs.query({});
  const records = tabs.map((tab) => ({
    id: tab.id,
    windowId: tab.windowId,
    title: tab.title || '',
    url: tab.url || '',
    active: !!tab.active,
    muted: !!(tab.mutedInfo && tab.mutedInfo.muted),
    audible: !!tab.audible,
    lastAccessed: tab.lastAccessed || 0,
    pinned: !!tab.pinned,
  }));
  port.postMessage({method: 'browser/tabs-changed', data: records});
  report('tabs', records);
}

port.onMessage.addListener(async (message) => {
  if (message.method === 'browser/focus-tab') {
    await report('focus', {tabId: message.data.tabId});
    port.postMessage({id: message.id, result: null});
  } else if (message.id !== undefined && message.method) {
    port.postMessage({id: message.id, error: 'Not supported by the test extension'});
  }
});
port.onDisconnect.addListener(() => report('disconnected', {error: chrome.runtime.lastError?.message || ''}));

port.postMessage({
  method: 'browser/init',
  data: {id: 'test-chromium', name: 'Chromium', engine: 'chromium', version: '1.0', permissions: [],
         optionalPermissions: [], protocolVersion: 2},
});

chrome.tabs.onCreated.addListener(pushTabs);
chrome.tabs.onRemoved.addListener(pushTabs);
chrome.tabs.onActivated.addListener(pushTabs);
chrome.tabs.onUpdated.addListener((id, change) => {
  if (change.status === 'complete' || change.title)
    pushTabs();
});

(async () => {
  await chrome.tabs.create({url: `${self.testBase}/page/alpha`, active: false});
  await chrome.tabs.create({url: `${self.testBase}/page/beta`, active: true});
  pushTabs();
})();
