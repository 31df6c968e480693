// View id → page component. Every page is its own module, fetched the first time it is shown;
// an id missing here shows an empty main area. Pages join the table as they are written.
import { defineAsyncComponent } from 'vue';

export const pageTable = {
  windows: defineAsyncComponent(() => import('../pages/Windows.vue')),
  displays: defineAsyncComponent(() => import('../pages/Displays.vue')),
};

export function isPage(view) {
  return typeof view === 'string' && Object.hasOwn(pageTable, view);
}
