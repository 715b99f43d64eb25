'use strict';
// The ready-made actions: "action" elements with an "onAction" of their own (copy, paste, open,
// trash, ...), added to `Action` as its members. An action that fails says so in a failure toast
// and in the extension's log instead of ending the command: the user pressed a key and deserves
// to see why nothing happened.

const React = require('react');
const { Action, ActionPanel, useFormSubmit } = require('./components');
const { navigation, warn } = require('./context');
const {
  Clipboard,
  closeMainWindow,
  getApplications,
  open,
  runInTerminal,
  showInFileBrowser,
  trash,
} = require('./functions');
const { Toast, showToast } = require('./toast');

const { createElement: h, useState } = React;

function describe(error) {
  return error instanceof Error ? error.message : String(error);
}

async function reportFailure(title, error) {
  warn(`${title}: ${error instanceof Error ? (error.stack ?? error.message) : error}`);
  try {
    await showToast({ style: Toast.Style.Failure, title, message: describe(error) });
  } catch (toastError) {
    warn(`Could not show the toast "${title}": ${describe(toastError)}`);
  }
}

// The action's work, with its failure reported as `failure`.
const guarded = (failure, work) => async () => {
  try {
    await work();
  } catch (error) {
    await reportFailure(failure, error);
  }
};

// `Action` with the props it consumes taken out.
function omit(props, keys) {
  const out = { ...props };
  for (const key of keys) delete out[key];
  return out;
}

function CopyToClipboard(props) {
  const { content, concealed = false, onCopy } = props;
  return h(Action, {
    ...omit(props, ['content', 'concealed', 'onCopy']),
    title: props.title ?? 'Copy to clipboard',
    icon: props.icon ?? 'copy-clipboard',
    onAction: guarded('Failed to copy to clipboard', async () => {
      await Clipboard.copy(content, { concealed });
      await closeMainWindow();
      onCopy?.(content);
    }),
  });
}

function Paste(props) {
  const { content, onPaste } = props;
  return h(Action, {
    ...omit(props, ['content', 'onPaste']),
    title: props.title ?? 'Paste to active window',
    icon: props.icon ?? 'copy-clipboard',
    onAction: guarded('Failed to paste', async () => {
      await closeMainWindow();
      await Clipboard.paste(content);
      onPaste?.(content);
    }),
  });
}

function Open(props) {
  const { target, application, onOpen } = props;
  return h(Action, {
    ...omit(props, ['target', 'application', 'onOpen']),
    onAction: guarded('Failed to open', async () => {
      await open(target, application);
      onOpen?.(target);
    }),
  });
}

// A submenu of the applications that open the path, listed when it opens.
function OpenWith(props) {
  const { path, onOpen } = props;
  const [applications, setApplications] = useState([]);
  const list = async () => {
    try {
      setApplications((await getApplications(path)) ?? []);
    } catch (error) {
      warn(`Could not list the applications for ${path}: ${describe(error)}`);
    }
  };
  const choose = (application) => async () => {
    try {
      await closeMainWindow();
      await open(path, application);
      onOpen?.(application);
    } catch (error) {
      await reportFailure('Failed to open app', error);
    }
  };
  return h(
    ActionPanel.Submenu,
    { ...omit(props, ['path', 'onOpen']), title: props.title ?? 'Open with...', onOpen: list },
    applications.map((application) =>
      h(Action, {
        key: application.id,
        title: `Open in ${application.name}`,
        icon: application.icon,
        onAction: choose(application),
      }),
    ),
  );
}

function Trash(props) {
  const { paths, onTrash } = props;
  return h(Action, {
    ...omit(props, ['paths', 'onTrash']),
    title: props.title ?? (Array.isArray(paths) ? 'Delete items' : 'Delete item'),
    onAction: guarded('Failed to move to the trash', async () => {
      await trash(paths);
      onTrash?.(paths);
    }),
  });
}

function OpenInBrowser(props) {
  const { url } = props;
  return h(Action, {
    ...omit(props, ['url']),
    title: props.title ?? 'Open in Browser',
    icon: props.icon ?? 'globe-01',
    onAction: guarded('Failed to open in the browser', async () => {
      await open(url);
      await closeMainWindow();
    }),
  });
}

function ShowInFinder(props) {
  const { path, select } = props;
  return h(Action, {
    ...omit(props, ['path', 'select']),
    title: props.title ?? 'Show in file browser',
    onAction: guarded('Failed to show in the file browser', async () => {
      await showInFileBrowser(path, { select: select !== false });
      await closeMainWindow();
    }),
  });
}

function Push(props) {
  const { target, onPush } = props;
  return h(Action, {
    ...omit(props, ['target', 'onPush', 'onPop']),
    onAction: guarded('Failed to open the view', async () => {
      await navigation().push(target);
      onPush?.();
    }),
  });
}

// Its "onSubmit" travels as a prop: the server calls it with the form's values, which reach the
// extension with its date pickers' values as dates.
function SubmitForm(props) {
  const onSubmit = useFormSubmit(props.onSubmit);
  return h(Action, { ...props, title: props.title ?? 'Submit', ...(props.onSubmit === undefined ? {} : { onSubmit }) });
}

function CreateQuicklink(props) {
  const quicklink = props.quicklink ?? {};
  const application = quicklink.application;
  return h(Action, {
    ...omit(props, ['quicklink']),
    title: props.title ?? 'Create Quicklink',
    type: 'create-quicklink',
    quicklink: {
      link: quicklink.link,
      name: quicklink.name,
      application: typeof application === 'object' && application !== null ? application.name : application,
      icon: quicklink.icon,
    },
  });
}

// command: the program and its arguments (or one command text); hold, appId and
// workingDirectory as for runInTerminal.
function RunInTerminal(props) {
  const { command, hold, appId, workingDirectory } = props;
  return h(Action, {
    ...omit(props, ['command', 'hold', 'appId', 'workingDirectory']),
    icon: props.icon ?? 'terminal',
    onAction: guarded('Failed to run in the terminal', async () => {
      await runInTerminal(command, { hold, appId, workingDirectory });
      await closeMainWindow();
    }),
  });
}

const nothing = () => null;

Object.assign(Action, {
  CopyToClipboard,
  Paste,
  Open,
  OpenWith,
  Trash,
  OpenInBrowser,
  ShowInFinder,
  Push,
  SubmitForm,
  CreateQuicklink,
  RunInTerminal,
  ToggleQuickLook: nothing,
  CreateSnippet: nothing,
  PickDate: nothing,
});

module.exports = { Action };
