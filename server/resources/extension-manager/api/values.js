'use strict';
// The values the API package converts before they leave the worker: images, colours, counted
// values of controlled inputs, clipboard content, and the enumerations whose wire names differ
// from the extension's. Each converter leaves out what the extension left out, so that the
// server sees exactly the keys it reads.

const { fileURLToPath, pathToFileURL } = require('node:url');

const QUESTION_MARK_ICON = 'question-mark-circle';

const isObject = (value) => value !== null && typeof value === 'object';
const isText = (value) => typeof value === 'string' || value instanceof URL;

// Drops the keys whose value is undefined, so that a record says only what it holds.
function compact(record) {
  const out = {};
  for (const [key, value] of Object.entries(record)) if (value !== undefined) out[key] = value;
  return out;
}

function toColor(color) {
  if (color === undefined || color === null) return undefined;
  if (isObject(color)) return { dynamic: compact({ light: color.light, dark: color.dark, adjustContrast: color.adjustContrast }) };
  return { raw: String(color) };
}

const MASKS = { circle: 'Circle', roundedRectangle: 'RoundedRectangle' };

function toImageSource(source) {
  if (isText(source)) return { raw: String(source) };
  if (isObject(source) && source.light !== undefined && source.dark !== undefined)
    return { themed: { light: String(source.light), dark: String(source.dark) } };
  return undefined;
}

// An image as the server reads it; undefined when the extension gave none.
function toImage(image) {
  if (image === undefined || image === null) return undefined;
  if (isText(image)) return { source: { raw: String(image) } };
  if (isObject(image) && typeof image.fileIcon === 'string') return { fileIcon: image.fileIcon };
  if (isObject(image) && image.source !== undefined && image.source !== null) {
    return compact({
      source: toImageSource(image.source),
      fallback: image.fallback === undefined || image.fallback === null ? undefined : toImageSource(image.fallback),
      mask: MASKS[image.mask],
      tintColor: toColor(image.tintColor),
    });
  }
  // A source that is named but not there, an icon name the package lacks as a rule: the fallback
  // when there is one, else no image, as the extension's log says.
  if (isObject(image) && Object.hasOwn(image, 'source')) {
    if (image.fallback === undefined || image.fallback === null) return undefined;
    return toImage({ ...image, source: image.fallback, fallback: undefined });
  }
  return { source: { raw: QUESTION_MARK_ICON } };
}

// A tag or text of an accessory or metadata label: an object becomes {"color", "value"}; a plain
// value (a text, a date) stays as it is.
function toLabel(label) {
  if (isObject(label) && !(label instanceof Date)) return compact({ color: toColor(label.color), value: label.value });
  return label;
}

// An accessory's date as the server reads it: a Date as its ISO text (an invalid one as a text
// that names no time, which the server leaves out and logs), a number as the time it counts in
// milliseconds, a text as it is; {value, color} keeps its colour. None without a value.
function toDateText(date) {
  if (date === undefined || date === null) return undefined;
  const time = date instanceof Date ? date : typeof date === 'number' ? new Date(date) : undefined;
  if (time === undefined) return String(date);
  return Number.isNaN(time.getTime()) ? 'Invalid Date' : time.toISOString();
}

function toDateLabel(date) {
  if (!isObject(date) || date instanceof Date) return toDateText(date);
  const value = toDateText(date.value);
  return value === undefined ? undefined : compact({ color: toColor(date.color), value });
}

// A controlled input's value with the change count it answers; no value gives no prop.
function countedValue(value, eventCount) {
  if (value === undefined || value === null) return undefined;
  return { value, eventCount };
}

// What the clipboard is given: text alone, a file as its URL, URLs, or HTML with its text.
function toClipboardContent(content) {
  if (!isObject(content)) return { text: String(content) };
  if (content.file !== undefined && content.file !== null) {
    const file = content.file instanceof URL ? content.file.href : pathToFileURL(String(content.file)).href;
    return { urls: [file] };
  }
  if (Array.isArray(content.urls)) return { urls: content.urls.map(String) };
  return compact({ html: content.html, text: content.text });
}

// What the clipboard holds, with "file" the path of its first file URL.
function fromClipboardContent(content) {
  const read = isObject(content) ? content : {};
  const urls = Array.isArray(read.urls) ? read.urls : undefined;
  let file;
  const first = urls?.find((url) => typeof url === 'string' && url.startsWith('file:'));
  if (first !== undefined) {
    try {
      file = fileURLToPath(first);
    } catch {
      file = undefined; // a file URL of another host names no local path
    }
  }
  return { text: read.text, html: read.html, urls, file };
}

// The extension's enumerations by their wire names; a value outside them maps to undefined, which
// leaves its key out.
const POP_TO_ROOT = { default: 'Default', immediate: 'Immediate', suspended: 'Suspended' };
// A shortcut given per platform ({macOS: ..., Windows: ...}) as the one for this one: the Windows
// entry, else the macOS one (its "cmd" reads as Ctrl here). A common name or a {modifiers, key}
// record goes as it is; anything else is no shortcut.
function toShortcut(shortcut) {
  if (!isObject(shortcut)) return shortcut;
  if (Object.hasOwn(shortcut, 'key')) return shortcut;
  const entry = shortcut.Windows ?? shortcut.windows ?? shortcut.macOS;
  return typeof entry === 'string' || (isObject(entry) && Object.hasOwn(entry, 'key')) ? entry : undefined;
}

const ALERT_STYLE = { default: 'Default', destructive: 'Destructive', cancel: 'Cancel' };
const TOAST_STYLE = { success: 'Success', failure: 'Error', animated: 'Dynamic' };
const LAUNCH_TYPE = { userInitiated: 'User', background: 'Background' };

const wireName = (table, value) => (Object.hasOwn(table, value) ? table[value] : undefined);

module.exports = {
  QUESTION_MARK_ICON,
  compact,
  isObject,
  toColor,
  toImage,
  toLabel,
  toDateLabel,
  countedValue,
  toClipboardContent,
  fromClipboardContent,
  toShortcut,
  POP_TO_ROOT,
  ALERT_STYLE,
  TOAST_STYLE,
  LAUNCH_TYPE,
  wireName,
};
