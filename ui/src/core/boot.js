// Start-up of the main window: load what the frame needs, then let the native side show it.
import { watch } from 'vue';
import { currentWindow, listen } from '@/bridge/bridge.js';
import { callCommand, callOr, errorText } from './commands.js';
import { isPage } from './pages.js';
import { reloadSettings } from './settings.js';
import { appStore } from './store.js';
import { applyTextSize, applyTheme, syncOsTheme } from './theme.js';
import { pushToast } from './toasts.js';
import { startUpdateWatch } from './update.js';

// A hidden web view hardly runs animation frames, so the window would stay hidden until the
// native watchdog fires; while hidden, a short timer stands in for the two frames.
const hiddenDelayMs = 40;

/** Resolves once the first frame with the page has been drawn. */
export function afterFirstPaint() {
  return new Promise((resolve) => {
    let timer = null;
    const done = () => {
      if (timer !== null) clearTimeout(timer);
      resolve();
    };
    requestAnimationFrame(() => requestAnimationFrame(done));
    if (document.hidden) timer = setTimeout(done, hiddenDelayMs);
  });
}

/** Platform, settings, look and system facts. Stops at the first failure of the first two. */
export async function bootApp() {
  appStore.platform = await callCommand('platform_info');
  const settings = await callCommand('get_settings');
  appStore.settings = settings;
  applyTextSize(settings?.general?.textSize);
  applyTheme(settings?.general?.theme);
  syncOsTheme();
  watchFocus();
  appStore.system = await callOr('system_info', null);
  appStore.ready = true;
}

function watchFocus() {
  try {
    const pending = currentWindow()?.onFocusChanged(({ payload }) => payload && syncOsTheme());
    Promise.resolve(pending).catch(() => {});
  } catch {
    // no window to watch: the theme then follows the media query alone
  }
}

// A page change under a resting pointer would leave the last page's native tooltip up.
function dropTooltipOnViewChange() {
  watch(
    () => appStore.view,
    () => {
      try {
        Promise.resolve(currentWindow()?.dropTooltip?.()).catch(() => {});
      } catch {
        // no window: no native tooltip either
      }
    },
  );
}

export const eventHandlers = {
  'settings-changed': () => reloadSettings(),
  'mic-toggled': ({ payload }) => pushToast(payload ? 'Micro coupé' : 'Micro réactivé', 'info'),
  'saver-scr-failed': ({ payload }) => pushToast(errorText(payload), 'error'),
  'open-view': ({ payload }) => {
    if (isPage(payload)) appStore.view = payload;
  },
};

/** The whole sequence; answers false when start-up stopped before the interface was ready. */
export async function startApp() {
  try {
    await bootApp();
  } catch {
    return false;
  }
  startUpdateWatch().catch(() => {});
  dropTooltipOnViewChange();
  afterFirstPaint()
    .then(() => callCommand('ui_ready'))
    .catch(() => {});
  for (const [event, handler] of Object.entries(eventHandlers)) await listen(event, handler);
  return true;
}
