// Native open and save dialogs; loaded by the pages that pick files.
import { openDialog, saveDialog } from './bridge.js';

/** Resolves with the chosen path (a list when several may be chosen), or null when cancelled. */
export function open(options = {}) {
  return openDialog(Object.freeze(options));
}

/** Resolves with the chosen path, or null when cancelled. */
export function save(options = {}) {
  return saveDialog(Object.freeze(options));
}
