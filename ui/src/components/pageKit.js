// The parts every page may use without importing them: the page header and the setting row.
// Registered by the entry, they are part of it; imported by the lazy pages alone, the bundler
// would split them into a chunk of their own.
import PageHeader from './PageHeader.vue';
import SettingRow from './SettingRow.vue';

export const pageKit = {
  install(app) {
    app.component('PageHeader', PageHeader);
    app.component('SettingRow', SettingRow);
  },
};
