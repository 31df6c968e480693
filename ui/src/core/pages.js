import { defineAsyncComponent } from 'vue';

// View id → page component. Every page is its own module, fetched the first time it is shown;
// an id missing here shows an empty main area. Pages join the table as they are written.
export const pageTable = {
  feedback: defineAsyncComponent(() => import('../pages/Feedback.vue')),
  settings: defineAsyncComponent(() => import('../pages/Settings.vue')),
};

export function isPage(view) {
  return typeof view === 'string' && Object.hasOwn(pageTable, view);
}
