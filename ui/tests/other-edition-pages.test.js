import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh } from './fresh.js';

const stub = 'Fonction disponible uniquement sous Windows (pas encore sur Mac)';
let core;
let fake;
const load = async (path) => (await import(path)).default;
const toasts = () => core.appStore.toasts.map((t) => [t.kind, t.text]);

beforeEach(async () => {
  core = await fresh();
  fake = core.fake;
  core.appStore.settings = {
    general: {},
    startMenu: {
      winKey: false,
      align: 'center',
      pinned: ['x'],
      showFolders: true,
      showRecent: true,
    },
    taskbar: { effect: 'normal', color: '#0B0D1ACC' },
  };
  fake.answers.save_settings = (args) => args.settings;
  fake.failures.start_menu_toggle = stub;
  fake.failures.set_taskbar_effect = stub;
});

describe('StartTaskbar page', () => {
  async function page(appearance = { win11: false, clockSeconds: true }) {
    fake.answers.get_appearance = appearance;
    const wrapper = mount(await load('@/pages/StartTaskbar.vue'));
    await flushPromises();
    return wrapper;
  }
  const labels = (wrapper) => wrapper.findAll('.row .lbl b').map((b) => b.text());

  it('shows the Windows 10 rows while win11 is false, the Windows 11 ones otherwise', async () => {
    const ten = labels(await page());
    expect(ten).toContain('Position');
    expect(ten).toContain('Petits boutons');
    expect(ten).not.toContain('Disposition');
    expect(ten).not.toContain('Fin de tâche au clic droit');
    const eleven = labels(await page({ win11: true }));
    expect(eleven).toContain('Disposition');
    expect(eleven).not.toContain('Position');
  });

  it('gives the Windows-only message for "Ouvrir le menu" and a refused key', async () => {
    const wrapper = await page();
    await wrapper.findAll('button').find((b) => b.text() === 'Ouvrir le menu').trigger('click');
    fake.failures.set_appearance = 'Réglage inconnu : clockSeconds';
    const seconds = wrapper.get('[role="switch"][aria-label="Secondes dans l’horloge"]');
    expect(seconds.attributes('aria-checked')).toBe('true');
    await seconds.trigger('click');
    await flushPromises();
    expect(fake.invoked('set_appearance')[0].args).toEqual({ key: 'clockSeconds', value: false });
    expect(toasts()).toEqual([
      ['error', stub],
      ['error', 'Réglage inconnu : clockSeconds'],
    ]);
    expect(seconds.attributes('aria-checked')).toBe('true');
  });

  it('edits the start menu through the whole settings, and links to Apparence', async () => {
    const wrapper = await page();
    await wrapper.get('[role="switch"][aria-label="Touche Windows"]').trigger('click');
    await flushPromises();
    expect(fake.invoked('save_settings')[0].args.settings.startMenu).toEqual({
      winKey: true,
      align: 'center',
      pinned: ['x'],
      showFolders: true,
      showRecent: true,
    });
    expect(core.appStore.settings.startMenu.winKey).toBe(true);
    await wrapper.get('.link').trigger('click');
    expect(core.appStore.view).toBe('appearance');
  });
});

describe('Appearance page', () => {
  async function page() {
    fake.answers.get_appearance = { appsDark: true, accentColor: '#2ec4b6' };
    fake.answers.list_wallpapers = [];
    fake.answers.list_displays = [];
    const wrapper = mount(await load('@/pages/Appearance.vue'));
    await flushPromises();
    return wrapper;
  }

  it('reads its three lists and sends accent and switch keys', async () => {
    fake.answers.set_appearance = (args) => ({
      appearance: { appsDark: true, [args.key]: args.value },
    });
    const wrapper = await page();
    expect(fake.names()).toEqual(['get_appearance', 'list_wallpapers', 'list_displays']);
    expect(wrapper.get('.swatch.on').attributes('aria-label')).toBe('Accent #2EC4B6');
    await wrapper.findAll('.swatch')[0].trigger('click');
    await wrapper.get('[role="switch"][aria-label="Applis en mode sombre"]').trigger('click');
    await flushPromises();
    expect(fake.invoked('set_appearance').map((c) => c.args)).toEqual([
      { key: 'accentColor', value: '#8B5CF6' },
      { key: 'appsDark', value: false },
    ]);
  });

  it('keeps the taskbar effect of the settings in step only when the effect was set', async () => {
    const wrapper = await page();
    const clear = () => wrapper.findAll('.effects button').find((b) => b.text() === 'Transparente');
    await clear().trigger('click');
    await flushPromises();
    const effect = { effect: 'clear', color: '#0B0D1ACC' };
    expect(fake.invoked('set_taskbar_effect')[0].args).toEqual(effect);
    expect(fake.invoked('save_settings')).toHaveLength(0);
    expect(toasts()).toEqual([['error', stub]]);
    delete fake.failures.set_taskbar_effect;
    fake.answers.set_taskbar_effect = null;
    await clear().trigger('click');
    await flushPromises();
    expect(fake.invoked('save_settings')[0].args.settings.taskbar).toEqual(effect);
  });
});

describe('wallpapers', () => {
  it('labels each display with its picture and sets one picked from the dialog', async () => {
    fake.answers.get_appearance = {};
    fake.answers.list_displays = [
      { id: 'd1', number: 1, name: 'Intégré', active: true, width: 1440, height: 900, x: 0, y: 0 },
      { id: 'd2', number: 2, name: 'U27', active: true, width: 2560, height: 1440, x: 1440, y: 0 },
    ];
    fake.answers.list_wallpapers = [{ monitorId: 'd1', path: '/Pictures/dune.heic' }];
    fake.answers.set_wallpaper = [{ monitorId: 'd2', path: '/x/lac.jpg' }];
    const wrapper = mount(await load('@/pages/Appearance.vue'));
    await flushPromises();
    const tiles = () => wrapper.findAll('.smap .tile').map((t) => t.attributes('aria-label'));
    expect(tiles()).toEqual([
      'Écran 1 · Intégré · dune.heic',
      'Écran 2 · U27 · Aucune image',
    ]);
    fake.answers['dialog.open'] = null;
    await wrapper.findAll('.smap .tile')[1].trigger('click');
    await vi.waitFor(() => expect(fake.invoked('dialog.open')).toHaveLength(1));
    await flushPromises();
    expect(fake.invoked('set_wallpaper')).toHaveLength(0);
    fake.answers['dialog.open'] = '/x/lac.jpg';
    await wrapper.findAll('.smap .tile')[1].trigger('click');
    await vi.waitFor(() => expect(fake.invoked('set_wallpaper')).toHaveLength(1));
    await flushPromises();
    expect(fake.invoked('dialog.open').at(-1).args).toEqual({
      multiple: false,
      filters: [
        { name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'heic', 'webp', 'tiff', 'bmp'] },
      ],
    });
    expect(fake.invoked('set_wallpaper')[0].args).toEqual({
      monitorId: 'd2',
      path: '/x/lac.jpg',
      fit: 'fill',
    });
    expect(tiles()[1]).toBe('Écran 2 · U27 · lac.jpg');
    await wrapper.findAll('button').find((b) => b.text() === 'Même image partout').trigger('click');
    await vi.waitFor(() => expect(fake.invoked('set_wallpaper')).toHaveLength(2));
    await flushPromises();
    expect(fake.invoked('set_wallpaper')[1].args.monitorId).toBeNull();
    expect(toasts()).toEqual([
      ['success', 'Fond d’écran changé'],
      ['success', 'Fond d’écran changé'],
    ]);
  });
});

describe('page rows', () => {
  it('loads the other edition’s pages lazily, Appearance for "appearance" off macOS', async () => {
    const { pageTable } = core;
    for (const view of ['scenarios', 'start', 'appearance']) {
      expect(typeof pageTable[view].__asyncLoader, view).toBe('function');
    }
    const page = await pageTable.appearance.__asyncLoader();
    expect(page.__name ?? page.name).toBe('Appearance');
  });
});
