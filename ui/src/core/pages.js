// View id → page component. The dashboard is part of the entry; every other page is its own
// module, fetched the first time it is shown. An id missing here shows an empty main area.
import { defineAsyncComponent } from 'vue';
import Dashboard from '@/pages/Dashboard.vue';
import { isMac } from './store.js';

export const pageTable = {
  dashboard: Dashboard,
  // Chosen at first load, always after start-up, so the platform is known by then.
  appearance: defineAsyncComponent(() =>
    isMac.value ? import('../pages/MacDesktop.vue') : import('../pages/Appearance.vue'),
  ),
  audio: defineAsyncComponent(() => import('../pages/Audio.vue')),
  system: defineAsyncComponent(() => import('../pages/System.vue')),
  feedback: defineAsyncComponent(() => import('../pages/Feedback.vue')),
  settings: defineAsyncComponent(() => import('../pages/Settings.vue')),
  windows: defineAsyncComponent(() => import('../pages/Windows.vue')),
  displays: defineAsyncComponent(() => import('../pages/Displays.vue')),
  scenarios: defineAsyncComponent(() => import('../pages/Scenarios.vue')),
  start: defineAsyncComponent(() => import('../pages/StartTaskbar.vue')),
};

export function isPage(view) {
  return typeof view === 'string' && Object.hasOwn(pageTable, view);
}
