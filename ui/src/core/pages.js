// View id → page component. Every page is its own module, fetched the first time it is shown;
// an id missing here shows an empty main area. Pages join the table as they are written.
import { defineAsyncComponent } from 'vue';
import { isMac } from './store.js';

export const pageTable = {
  // Chosen at first load: the Windows edition's page is not written yet, so it shows nothing.
  appearance: defineAsyncComponent(() =>
    isMac.value ? import('../pages/MacDesktop.vue') : Promise.resolve({ render: () => null }),
  ),
  audio: defineAsyncComponent(() => import('../pages/Audio.vue')),
  system: defineAsyncComponent(() => import('../pages/System.vue')),
};

export function isPage(view) {
  return typeof view === 'string' && Object.hasOwn(pageTable, view);
}
