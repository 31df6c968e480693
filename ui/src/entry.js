// Which root a window gets: overlay windows carry their data in a global set before the page.
import { createApp } from 'vue';
import App from './App.vue';
import Overlay from './overlay/Overlay.vue';
import { currentWindow } from './bridge/bridge.js';
import { afterFirstPaint } from './core/boot.js';
import { initTheme } from './core/theme.js';
import { pageKit } from './components/pageKit.js';

export function mountInterface(target = '#app') {
  initTheme();
  const overlay = globalThis.__LMVN_OVERLAY__;
  if (overlay && typeof overlay === 'object') {
    document.documentElement.classList.add('lmvn-overlay');
    const mounted = createApp(Overlay, { data: overlay }).mount(target);
    // The native side shows an overlay's window only once it has something to show.
    afterFirstPaint()
      .then(() => currentWindow()?.painted())
      .catch(() => {});
    return mounted;
  }
  return createApp(App).use(pageKit).mount(target);
}
