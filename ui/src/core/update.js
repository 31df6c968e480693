// The update banner's state: the newest known update and a running installation.
import { listen } from '@/bridge/bridge.js';
import { callCommand } from './commands.js';
import { updateStore } from './store.js';

/** Asks for an update; answers it or null. A failure answers null unless `rethrow` is set. */
export async function checkUpdate(rethrow = false) {
  let info = null;
  let failure;
  try {
    info = (await callCommand('check_update')) ?? null;
  } catch (error) {
    failure = { error };
  }
  updateStore.update = info;
  if (info) updateStore.updateDismissed = false;
  if (failure && rethrow) throw failure.error;
  return info;
}

export async function installUpdate() {
  updateStore.progress = 0;
  try {
    await callCommand('install_update');
  } catch (error) {
    updateStore.progress = null;
    throw error;
  }
}

export function onUpdateAvailable({ payload }) {
  updateStore.update = payload ?? null;
}

export function onUpdateProgress({ payload }) {
  const [done, total] = Array.isArray(payload) ? payload : [];
  updateStore.progress = total ? done / total : null;
}

/** One check at start, then the native side's announcements. */
export async function startUpdateWatch() {
  await checkUpdate();
  await listen('update-available', onUpdateAvailable);
  await listen('update-progress', onUpdateProgress);
}
