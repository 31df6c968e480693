// View id → page component. Every page is its own module, fetched the first time it is shown;
// an id missing here shows an empty main area. Pages join the table as they are written.
import { defineAsyncComponent } from 'vue';
import { isMac } from './store.js';

export const pageTable = {
  // Chosen at first load: the macOS page is not written yet, so it shows nothing here.
  appearance: defineAsyncComponent(() =>
    isMac.value ? Promise.resolve({ render: () => null }) : import('../pages/Appearance.vue'),
  ),
  scenarios: defineAsyncComponent(() => import('../pages/Scenarios.vue')),
  start: defineAsyncComponent(() => import('../pages/StartTaskbar.vue')),
};

export function isPage(view) {
  return typeof view === 'string' && Object.hasOwn(pageTable, view);
}
