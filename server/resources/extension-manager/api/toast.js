'use strict';
// Toasts. A toast is known to the server by the id it is shown with: showing it again with the
// same id updates it in place. So every change of what the server shows (style, title) while the
// toast is up is one more "UI/showToast"; a new message is only kept, and goes out with the next
// one, as the server shows no message of its own accord.

const { randomBytes } = require('node:crypto');
const { client, unawaited } = require('./context');
const { TOAST_STYLE, wireName } = require('./values');

const Style = Object.freeze({ Success: 'success', Failure: 'failure', Animated: 'animated' });

class Toast {
  static Style = Style;

  constructor(options = {}) {
    this.id = `toast_${randomBytes(16).toString('hex')}`;
    this._style = options.style ?? Style.Success;
    this._title = options.title ?? '';
    this._message = options.message;
    this.primaryAction = options.primaryAction;
    this.secondaryAction = options.secondaryAction;
    this._shown = false;
  }

  get style() {
    return this._style;
  }
  set style(style) {
    this._style = style;
    this._update();
  }

  get title() {
    return this._title;
  }
  set title(title) {
    this._title = title;
    this._update();
  }

  get message() {
    return this._message;
  }
  set message(message) {
    this._message = message;
  }

  show() {
    this._shown = true;
    return this._send();
  }

  hide() {
    this._shown = false;
    return client().UI.hideToast(this.id);
  }

  _send() {
    return client().UI.showToast(this.id, String(this._title ?? ''), String(this._message ?? ''), wireName(TOAST_STYLE, this._style));
  }

  _update() {
    if (this._shown) unawaited(this._send(), 'UI/showToast');
  }
}

// showToast(options), or showToast(style, title, message).
async function showToast(styleOrOptions, title, message) {
  const options = typeof styleOrOptions === 'object' && styleOrOptions !== null ? styleOrOptions : { style: styleOrOptions, title, message };
  const toast = new Toast(options);
  await toast.show();
  return toast;
}

module.exports = { Toast, showToast };
