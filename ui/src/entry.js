// Which root a window gets: overlay windows carry their data in a global set before the page.
import { createApp } from 'vue';
import App from './App.vue';
import Overlay from './overlay/Overlay.vue';
import { initTheme } from './core/theme.js';
import { pageKit } from './components/pageKit.js';

export function mountInterface(target = '#app') {
  initTheme();
  const overlay = globalThis.__LMVN_OVERLAY__;
  if (overlay && typeof overlay === 'object') {
    document.documentElement.classList.add('lmvn-overlay');
    return createApp(Overlay, { data: overlay }).mount(target);
  }
  return createApp(App).use(pageKit).mount(target);
}
