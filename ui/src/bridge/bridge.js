// The only door to the native side: every command, event, window call, dialog and link goes
// through here, so tests can swap this one module for a fake.
import * as shell from '@lumivane/shell';

/** Runs a native command; rejects with the command's failure value unchanged. */
export function invoke(name, args = {}) {
  return shell.invoke(name, args);
}

/** Whether the page runs inside the shell, where commands have somewhere to go. */
export function hasBridge() {
  return Boolean(globalThis.webkit?.messageHandlers?.lumivane);
}

/** Listens to a native event; resolves with the function that stops listening. */
export function listen(event, handler) {
  return shell.listen(event, handler);
}

/** The window this page runs in, or null when the shell cannot give one. */
export function currentWindow() {
  try {
    return shell.currentWindow() ?? null;
  } catch {
    return null;
  }
}

export function openDialog(options) {
  return shell.dialog.open(options);
}

export function saveDialog(options) {
  return shell.dialog.save(options);
}

export function openUrl(url, withApp) {
  return shell.opener.openUrl(url, withApp);
}
