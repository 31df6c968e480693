// Work a page does while it is shown, ended with the page. Call these from a component's setup.
import { onUnmounted, watch } from 'vue';
import { currentWindow } from '@/bridge/bridge.js';
import { appStore } from './store.js';

/** Runs `fn` after each reload caused by "settings-changed". */
export function onTick(fn) {
  watch(
    () => appStore.tick,
    () => fn(),
  );
}

/** A repeating timer that stops with the page. */
export function useInterval(fn, ms) {
  const timer = setInterval(fn, ms);
  onUnmounted(() => clearInterval(timer));
  return timer;
}

/** Runs `fn` each time the window gains the focus. */
export function onWindowFocus(fn) {
  let gone = false;
  let stop = null;
  onUnmounted(() => {
    gone = true;
    stop?.();
    stop = null;
  });
  let pending;
  try {
    pending = currentWindow()?.onFocusChanged(({ payload }) => {
      if (payload && !gone) fn();
    });
  } catch {
    return; // no window to watch
  }
  // The registration may resolve after the page has gone; its listener must not outlive it.
  Promise.resolve(pending)
    .then((unlisten) => {
      if (typeof unlisten !== 'function') return;
      if (gone) unlisten();
      else stop = unlisten;
    })
    .catch(() => {});
}
