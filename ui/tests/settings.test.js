import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh, sampleSettings } from './fresh.js';

let core;
let Settings;
let wrapper;

const fullSettings = () => ({
  ...sampleSettings(),
  general: {
    autostart: false,
    startMinimized: false,
    closeToTray: true,
    restoreDisplaysOnExit: false,
    reviewAsked: false,
    textSize: 'normal',
    theme: 'dark',
    trayPinned: true,
  },
});

beforeEach(async () => {
  core = await fresh();
  Settings = (await import('@/pages/Settings.vue')).default;
  await import('@/bridge/dialog.js'); // loaded on demand by the page; here before the clicks
  core.appStore.platform = {
    os: 'macos',
    dataPath: '/Users/zoe/Library/Application Support/Lumivane/data.json',
    storageError: null,
    version: '1.3.1',
  };
  core.appStore.system = { os: 'macOS Sonoma' };
  core.fake.answers.save_settings = ({ settings }) => settings;
});

afterEach(() => wrapper?.unmount());

async function page(settings = fullSettings()) {
  core.appStore.settings = settings;
  // The dialog goes to the document's body in the page; here it stays in place to be found.
  wrapper = mount(Settings, { attachTo: document.body, global: { stubs: { teleport: true } } });
  await flushPromises();
  return wrapper;
}

const toasts = () => core.appStore.toasts.map(({ text, kind }) => [kind, text]);
const checked = (w, cls) => w.get(`.${cls}`).attributes('aria-checked');

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('Settings page', () => {
  it('is empty until the shell holds the settings, then shows the macOS face', async () => {
    const w = await page(null);
    expect(w.find('.settings').exists()).toBe(false);
    core.appStore.settings = fullSettings();
    await flushPromises();
    expect(w.get('h1').text()).toBe('Paramètres');
    expect(w.get('.start .row b').text()).toBe('Lancer Lumivane à l’ouverture de session');
    expect(w.find('.tray-pinned').exists()).toBe(false);
    expect(w.find('.emergency').exists()).toBe(false);
    expect(w.get('.data-path').text()).toBe(core.appStore.platform.dataPath);
    expect(w.get('.about .maker').text()).toBe('Développé par Quenmark · quenmark.be');
    expect(w.findAll('.about .chip').map((c) => c.text())).toEqual([
      'Version 1.3.1',
      'macOS Sonoma',
    ]);
    core.appStore.system = null;
    await flushPromises();
    expect(w.get('.about .os').text()).toBe('Windows');
  });

  it('shows storageError with its advice in place of the tip', async () => {
    const w = await page();
    expect(w.get('.tip').text()).toBe(
      'Astuce : Exporter crée un fichier de réglages à importer sur un autre Mac.',
    );
    core.appStore.platform = { ...core.appStore.platform, storageError: 'Disque plein' };
    await flushPromises();
    expect(w.find('.tip').exists()).toBe(false);
    expect(w.get('.storage-error').text()).toBe(
      'Disque plein : place Lumivane.exe dans un dossier modifiable (Bureau, Documents, clé USB).',
    );
  });

  it.each([
    [true, null, 'true', ['success', 'Lumivane démarrera avec Windows']],
    [
      true,
      { fail: "Ouvre Lumivane depuis l'appli (Lumivane.app) pour l'activer" },
      'false',
      ['error', "Ouvre Lumivane depuis l'appli (Lumivane.app) pour l'activer"],
    ],
    [false, null, 'false', ['success', 'Démarrage automatique désactivé']],
  ])('start at login switched to %s (%o): shows %s', async (on, outcome, shown, toast) => {
    const settings = fullSettings();
    settings.general.autostart = !on;
    if (outcome?.fail) core.fake.failures.set_autostart = outcome.fail;
    else core.fake.answers.set_autostart = null;
    const w = await page(settings);
    await w.get('.autostart').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('set_autostart').map((c) => c.args)).toEqual([{ on }]);
    expect(checked(w, 'autostart')).toBe(shown);
    expect(core.appStore.settings.general.autostart).toBe(shown === 'true');
    expect(core.fake.invoked('save_settings')).toEqual([]);
    expect(toasts()).toEqual([toast]);
  });

  it('saves the other switches through save_settings without a toast', async () => {
    const w = await page();
    await w.get('.start-minimized').trigger('click');
    await flushPromises();
    await w.get('.close-to-tray').trigger('click');
    await flushPromises();
    await w.get('.restore-displays').trigger('click');
    await flushPromises();
    const general = core.fake.invoked('save_settings').map((c) => c.args.settings.general);
    expect(general.map((g) => [g.startMinimized, g.closeToTray, g.restoreDisplaysOnExit])).toEqual(
      [
        [true, true, false],
        [true, false, false],
        [true, false, true],
      ],
    );
    expect(checked(w, 'restore-displays')).toBe('true');
    expect(toasts()).toEqual([]);
  });

  it('marks the theme "auto" while unset, and sets theme and text size', async () => {
    const settings = fullSettings();
    delete settings.general.theme;
    const w = await page(settings);
    const theme = () => w.findAll('.theme button');
    expect(theme().map((b) => [b.text(), b.attributes('aria-pressed')])).toEqual([
      ['Comme Windows', 'true'],
      ['Nuit', 'false'],
      ['Jour', 'false'],
    ]);
    await theme()[2].trigger('click');
    await flushPromises();
    expect(document.documentElement.classList.contains('theme-light')).toBe(true);
    expect(core.appStore.settings.general.theme).toBe('light');
    await w.findAll('.text-size button')[1].trigger('click');
    await flushPromises();
    expect(document.documentElement.style.zoom).toBe('1.18');
    expect(core.fake.invoked('save_settings').map((c) => c.args.settings.general.textSize)).toEqual(
      ['normal', 'large'],
    );
  });
});

describe('Settings page: export and import', () => {
  const filters = [{ name: 'Configuration Lumivane', extensions: ['json'] }];

  it('exports to the chosen path, and a cancel sends nothing', async () => {
    const w = await page();
    await w.get('.export').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('dialog.save').map((c) => c.args)).toEqual([
      { defaultPath: 'lumivane-config.json', filters },
    ]);
    expect(core.fake.invoked('export_settings')).toEqual([]);
    expect(toasts()).toEqual([]);

    core.fake.answers['dialog.save'] = '/home/zoe/lumivane-config.json';
    core.fake.answers.export_settings = null;
    await w.get('.export').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('export_settings').map((c) => c.args)).toEqual([
      { path: '/home/zoe/lumivane-config.json' },
    ]);
    expect(toasts()).toEqual([['success', 'Configuration exportée']]);
  });

  it.each([
    ['null', null],
    ['a list', ['/a.json', '/b.json']],
  ])('import: the dialog answering %s does nothing', async (_, answer) => {
    const w = await page();
    core.fake.answers['dialog.open'] = answer;
    await w.get('.import').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('dialog.open').map((c) => c.args)).toEqual([
      { multiple: false, filters },
    ]);
    expect(core.fake.invoked('import_settings')).toEqual([]);
    expect(toasts()).toEqual([]);
  });

  it('import of a path adopts the answer and applies its theme and text size', async () => {
    const w = await page();
    core.applyTheme('dark');
    const imported = fullSettings();
    imported.general.theme = 'light';
    imported.general.textSize = 'large';
    imported.general.closeToTray = false;
    core.fake.answers['dialog.open'] = '/home/zoe/conf.json';
    core.fake.answers.import_settings = imported;
    await w.get('.import').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('import_settings').map((c) => c.args)).toEqual([
      { path: '/home/zoe/conf.json' },
    ]);
    expect(core.appStore.settings).toEqual(imported);
    expect(document.documentElement.classList.contains('theme-light')).toBe(true);
    expect(document.documentElement.style.zoom).toBe('1.18');
    expect(checked(w, 'close-to-tray')).toBe('false');
    expect(toasts()).toEqual([['success', 'Configuration importée']]);
  });

  it('a refused import leaves settings and look as they were', async () => {
    const w = await page();
    core.applyTheme('dark');
    const before = core.appStore.settings;
    core.fake.answers['dialog.open'] = '/etc/hostname';
    core.fake.failures.import_settings = 'Fichier de configuration invalide';
    await w.get('.import').trigger('click');
    await flushPromises();
    expect(core.appStore.settings).toBe(before);
    expect(document.documentElement.classList.contains('theme-dark')).toBe(true);
    expect(toasts()).toEqual([['error', 'Fichier de configuration invalide']]);
  });
});

describe('Settings page: reset dialog', () => {
  const dialog = (w) => w.find('[role="alertdialog"]');

  async function openDialog() {
    const w = await page();
    await w.get('.open-reset').trigger('click');
    await flushPromises();
    return w;
  }

  it('opens on "Tout réinitialiser…" only, labelled by its title, with the focus inside', async () => {
    const w = await openDialog();
    expect(core.fake.invoked('reset_settings')).toEqual([]);
    const d = dialog(w);
    expect(d.attributes('aria-labelledby')).toBe('reset-title');
    expect(w.get('#reset-title').text()).toBe('Tout réinitialiser ?');
    expect(d.element.contains(document.activeElement)).toBe(true);
    expect(w.findAll('.actions button').map((b) => b.text())).toEqual([
      'Exporter d’abord',
      'Annuler',
      'Oui, tout réinitialiser',
    ]);
    await w.get('.cancel').trigger('click');
    await flushPromises();
    expect(dialog(w).exists()).toBe(false);
    expect(document.activeElement).toBe(w.get('.open-reset').element);
  });

  it('closes on a backdrop click and on Escape, but not on a click inside', async () => {
    const w = await openDialog();
    await w.get('.reset .lists').trigger('click');
    expect(dialog(w).exists()).toBe(true);
    await w.get('.overlay').trigger('click');
    await flushPromises();
    expect(dialog(w).exists()).toBe(false);
    await w.get('.open-reset').trigger('click');
    await flushPromises();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await flushPromises();
    expect(dialog(w).exists()).toBe(false);
  });

  it('while resetting: buttons disabled, nothing closes it; then adopts the answer', async () => {
    const pending = deferred();
    core.fake.answers.reset_settings = () => pending.promise;
    const w = await openDialog();
    await w.get('.confirm').trigger('click');
    await flushPromises();
    expect(w.get('.confirm').text()).toBe('Réinitialisation…');
    expect(w.findAll('.actions button').map((b) => b.attributes('disabled'))).toEqual([
      '',
      '',
      '',
    ]);
    await w.get('.overlay').trigger('click');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await flushPromises();
    expect(dialog(w).exists()).toBe(true);

    const after = fullSettings();
    after.general.autostart = true;
    pending.resolve(after);
    await flushPromises();
    expect(dialog(w).exists()).toBe(false);
    expect(core.appStore.settings).toEqual(after);
    expect(core.fake.invoked('reset_settings')).toHaveLength(1);
    expect(toasts()).toEqual([['success', 'Tous les réglages de Lumivane ont été remis à zéro']]);
  });

  it('closes after a failed reset, the settings unchanged', async () => {
    core.fake.failures.reset_settings = 'Écriture impossible : disque plein';
    const w = await openDialog();
    const before = core.appStore.settings;
    await w.get('.confirm').trigger('click');
    await flushPromises();
    expect(dialog(w).exists()).toBe(false);
    expect(core.appStore.settings).toBe(before);
    expect(toasts()).toEqual([['error', 'Écriture impossible : disque plein']]);
    // the page works on: the dialog opens again, not stuck in "resetting"
    await w.get('.open-reset').trigger('click');
    await flushPromises();
    expect(w.get('.confirm').attributes()).not.toHaveProperty('disabled');
  });

  it('"Exporter d’abord" runs the export and keeps the dialog open', async () => {
    core.fake.answers['dialog.save'] = '/tmp/avant.json';
    core.fake.answers.export_settings = null;
    const w = await openDialog();
    await w.get('.export-first').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('export_settings').map((c) => c.args)).toEqual([
      { path: '/tmp/avant.json' },
    ]);
    expect(dialog(w).exists()).toBe(true);
  });
});
