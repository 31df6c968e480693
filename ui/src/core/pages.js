// View id → page component. The dashboard is part of the entry; every other page is its own
// module, fetched the first time it is shown. An id missing here shows an empty main area.
// Pages join the table as they are written.
import Dashboard from '@/pages/Dashboard.vue';

export const pageTable = {
  dashboard: Dashboard,
};

export function isPage(view) {
  return typeof view === 'string' && Object.hasOwn(pageTable, view);
}
