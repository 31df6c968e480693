import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh } from './fresh.js';

let core;
let Displays;
let ScreenMap;
let mounted = [];

const display = (id, number, extra = {}) => ({
  id,
  name: 'DELL U2720Q',
  gdiName: `G${number}`,
  active: true,
  primary: number === 1,
  x: (number - 1) * 2560,
  y: 0,
  width: 2560,
  height: 1440,
  refresh: 60,
  internal: false,
  number,
  alias: '',
  connector: '',
  widthMm: 597,
  heightMm: 336,
  inches: 27.2,
  brand: 'Dell',
  model: 'U2720Q',
  ...extra,
});

const settings = () => ({
  general: { theme: 'dark', textSize: 'normal' },
  windows: { hotkeys: true, gap: 8 },
  displays: { aliases: { b: 'Bureau' }, savers: [], disabled: [] },
});

// The native side reads the aliases back from the stored settings: so does this one.
function nativeDisplays(list) {
  core.fake.answers.list_displays = () =>
    list.map((d) => ({ ...d, alias: core.appStore.settings.displays.aliases?.[d.id] ?? '' }));
  core.fake.answers.save_settings = ({ settings: s }) => s;
}

beforeEach(async () => {
  core = await fresh();
  core.appStore.platform = { os: 'macos' };
  core.appStore.settings = settings();
  core.fake.failures.get_brightness = 'Fonction disponible uniquement sous Windows';
  Displays = (await import('@/pages/Displays.vue')).default;
  ScreenMap = (await import('@/components/ScreenMap.vue')).default;
});

afterEach(() => {
  mounted.forEach((w) => w.unmount());
  mounted = [];
});

async function mountPage() {
  const wrapper = mount(Displays, { attachTo: document.body });
  mounted.push(wrapper);
  await flushPromises();
  return wrapper;
}

const card = (wrapper, id) => wrapper.get(`.screen[data-id="${id}"]`);
const chip = (c, text) => c.findAll('.chip').find((b) => b.text() === text);
const toasts = () => core.appStore.toasts.map((t) => [t.kind, t.text]);

describe('Displays page: loading and the map', () => {
  it('lists the displays, reads the brightness quietly, and draws them', async () => {
    nativeDisplays([
      display('a', 1, { internal: true, connector: 'Intégré' }),
      display('b', 2, { refresh: 0 }),
    ]);
    core.appStore.settings.displays.savers = [
      { displayId: 'a', enabled: true },
      { displayId: 'b', enabled: false },
    ];
    const wrapper = await mountPage();
    expect(core.fake.names()).toEqual(['list_displays', 'get_brightness']);
    expect(toasts()).toEqual([]);
    const map = wrapper.findComponent(ScreenMap);
    expect(map.props('height')).toBe(290);
    expect(map.props('clickable')).toBe(true);
    const tile = ({ id, title, sub, tag, named }) => ({ id, title, sub, tag, named });
    expect(map.props('screens').map(tile)).toEqual([
      {
        id: 'a',
        title: 'Dell U2720Q',
        sub: '27″ · 2560×1440 · 60 Hz · Intégré',
        tag: 'Principal · Veille',
        named: false,
      },
      {
        id: 'b',
        title: 'Bureau',
        sub: 'Dell U2720Q · 27″ · 2560×1440',
        tag: undefined,
        named: true,
      },
    ]);
    const b = card(wrapper, 'b');
    expect(b.get('.badge').text()).toBe('2');
    expect(b.get('.title').text()).toBe('Bureau');
    expect(b.get('.title').attributes('title')).toBe('Bureau');
    expect(card(wrapper, 'a').get('.title').attributes('title')).toBe('Écran 1 · Dell U2720Q');
    expect(b.get('.details').text()).toBe('Dell U2720Q · 27″ · 2560×1440');
    expect(b.get('button[aria-label="Renommer cet écran"]').attributes('title')).toBe(
      'Renommer cet écran',
    );
    expect(card(wrapper, 'a').findAll('.chips > *').map((c) => c.text())).toEqual([
      'Principal',
      'Identifier',
    ]);
    expect(b.findAll('.chips > *').map((c) => c.text())).toEqual([
      'Identifier',
      'Rendre principal',
    ]);
    expect(wrapper.find('[role="switch"]').exists()).toBe(false);
    expect(wrapper.text()).not.toContain('Tout rallumer');
  });

  it('reloads on each tick', async () => {
    nativeDisplays([display('a', 1)]);
    await mountPage();
    core.appStore.tick += 1;
    await flushPromises();
    expect(core.fake.names()).toEqual([
      'list_displays',
      'get_brightness',
      'list_displays',
      'get_brightness',
    ]);
  });

  it.each([
    ['an active display', 'b', [{ id: 'b' }]],
    ['an unlisted one', 'zz', []],
    ['a display that is off', 'c', []],
  ])('a tile picked on the map identifies %s only', async (_, id, calls) => {
    nativeDisplays([display('a', 1), display('b', 2), display('c', 3, { active: false })]);
    const wrapper = await mountPage();
    wrapper.findComponent(ScreenMap).vm.$emit('pick', id);
    await flushPromises();
    expect(core.fake.invoked('identify_displays').map((c) => c.args)).toEqual(calls);
  });

  it('identifies every display, or one from its chip, with no toast even on failure', async () => {
    nativeDisplays([display('a', 1), display('b', 2)]);
    core.fake.failures.identify_displays = 'Aucun écran à identifier';
    const wrapper = await mountPage();
    await wrapper.findAll('.page-head button')[0].trigger('click');
    await chip(card(wrapper, 'b'), 'Identifier').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('identify_displays').map((c) => c.args)).toEqual([
      { id: null },
      { id: 'b' },
    ]);
    expect(toasts()).toEqual([]);
  });

  it.each([
    [null, []],
    ['Mise en veille impossible', [['error', 'Mise en veille impossible']]],
  ])('"Tout mettre en veille" toasts only a failure (%j)', async (failure, want) => {
    if (failure) core.fake.failures.monitors_off = failure;
    const wrapper = await mountPage();
    await wrapper.findAll('.page-head button')[1].trigger('click');
    await flushPromises();
    expect(core.fake.invoked('monitors_off')).toHaveLength(1);
    expect(toasts()).toEqual(want);
  });
});

describe('Displays page: the primary display', () => {
  it.each([
    [null, ['success', 'Bureau est maintenant l’écran principal']],
    ['Écran introuvable', ['error', 'Écran introuvable']],
  ])('"Rendre principal" toasts and reloads whatever the outcome (%j)', async (failure, toast) => {
    nativeDisplays([display('a', 1), display('b', 2)]);
    if (failure) core.fake.failures.set_primary_display = failure;
    const wrapper = await mountPage();
    await chip(card(wrapper, 'b'), 'Rendre principal').trigger('click');
    await flushPromises();
    expect(core.fake.names().slice(2)).toEqual([
      'set_primary_display',
      'list_displays',
      'get_brightness',
    ]);
    expect(core.fake.invoked('set_primary_display')[0].args).toEqual({ id: 'b' });
    expect(toasts()).toEqual([toast]);
  });

  it('renumbers the cards after the reload', async () => {
    nativeDisplays([display('a', 1), display('b', 2)]);
    const wrapper = await mountPage();
    nativeDisplays([display('b', 1), display('a', 2)]);
    await chip(card(wrapper, 'b'), 'Rendre principal').trigger('click');
    await flushPromises();
    expect(card(wrapper, 'b').get('.badge').text()).toBe('1');
    expect(chip(card(wrapper, 'b'), 'Principal')).toBeTruthy();
    expect(chip(card(wrapper, 'a'), 'Rendre principal')).toBeTruthy();
  });
});

describe('Displays page: the name editor', () => {
  async function openEditor(id) {
    const wrapper = await mountPage();
    await card(wrapper, id).get('button[aria-label="Renommer cet écran"]').trigger('click');
    await flushPromises();
    return { wrapper, input: card(wrapper, id).get('input') };
  }

  it('opens on the alias, focused, at most 32 characters, the name as placeholder', async () => {
    nativeDisplays([display('a', 1), display('b', 2)]);
    const { input } = await openEditor('b');
    expect(input.element.value).toBe('Bureau');
    expect(input.attributes('maxlength')).toBe('32');
    expect(input.attributes('placeholder')).toBe('DELL U2720Q');
    expect(input.attributes('aria-label')).toBeTruthy();
    expect(document.activeElement).toBe(input.element);
  });

  it.each([
    [
      'Enter then blur',
      ['a', '  Gauche ', ['enter', 'blur']],
      { a: 'Gauche', b: 'Bureau' },
      'Écran 1 renommé « Gauche »',
    ],
    ['an emptied name', ['b', '   ', ['enter']], {}, 'Nom d’origine rétabli'],
    [
      'a blur alone',
      ['a', 'Salon', ['blur', 'blur']],
      { a: 'Salon', b: 'Bureau' },
      'Écran 1 renommé « Salon »',
    ],
  ])('%s commits once, then reloads', async (_, [id, text, keys], aliases, toast) => {
    nativeDisplays([display('a', 1), display('b', 2)]);
    const { wrapper, input } = await openEditor(id);
    await input.setValue(text);
    for (const key of keys) {
      if (key === 'enter') await input.trigger('keydown', { key: 'Enter' });
      else await input.trigger('blur');
    }
    await flushPromises();
    const saves = core.fake.invoked('save_settings');
    expect(saves).toHaveLength(1);
    expect(saves[0].args.settings.displays.aliases).toEqual(aliases);
    expect(toasts()).toEqual([['success', toast]]);
    expect(core.fake.names().slice(-2)).toEqual(['list_displays', 'get_brightness']);
    expect(card(wrapper, id).find('input').exists()).toBe(false);
  });

  it.each([
    ['Escape', 'Autre', 'esc'],
    ['an unchanged name', ' Bureau ', 'enter'],
  ])('%s sends nothing', async (_, text, key) => {
    nativeDisplays([display('a', 1), display('b', 2)]);
    const { wrapper, input } = await openEditor('b');
    await input.setValue(text);
    await input.trigger('keydown', { key: key === 'esc' ? 'Escape' : 'Enter' });
    await input.trigger('blur');
    await flushPromises();
    expect(core.fake.invoked('save_settings')).toEqual([]);
    expect(core.fake.names()).toEqual(['list_displays', 'get_brightness']);
    expect(card(wrapper, 'b').get('.title').text()).toBe('Bureau');
  });

  it('warns on both cards of a shared name until one of them is named', async () => {
    core.appStore.settings.displays.aliases = {};
    nativeDisplays([display('a', 1), display('b', 2), display('c', 3, { name: 'Autre' })]);
    const { wrapper, input } = await openEditor('a');
    const warned = () => wrapper.findAll('.screen').filter((c) => c.find('.dup').exists());
    expect(warned().map((c) => c.attributes('data-id'))).toEqual(['a', 'b']);
    expect(warned()[0].get('.dup').text()).toBe(
      'Même nom qu’un autre écran : donne-lui un surnom (Gauche, Bureau…)',
    );
    await input.setValue('Gauche');
    await input.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(warned().map((c) => c.attributes('data-id'))).toEqual(['b']);
  });

  it('shows the stored names again after a failed save', async () => {
    nativeDisplays([display('a', 1), display('b', 2)]);
    const { wrapper, input } = await openEditor('b');
    core.fake.failures.save_settings = 'Écriture impossible';
    await input.setValue('Gauche');
    await input.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(toasts()).toEqual([['error', 'Écriture impossible']]);
    expect(card(wrapper, 'b').get('.title').text()).toBe('Bureau');
  });
});

describe('Displays page: the other edition’s controls', () => {
  it('are there only off macOS', async () => {
    core.appStore.platform = { os: 'windows' };
    nativeDisplays([display('a', 1), display('b', 2)]);
    const wrapper = await mountPage();
    expect(wrapper.text()).toContain('Tout rallumer');
    expect(wrapper.text()).toContain('Raccourci d’urgence pour tout rallumer :');
    expect(card(wrapper, 'b').get('[role="switch"]').attributes('aria-label')).toBe('Bureau');
    expect(chip(card(wrapper, 'b'), 'Rendre principal')).toBeUndefined();
  });

  it('preview each display’s screensaver from its settings, only off macOS', async () => {
    nativeDisplays([display('a', 1), display('b', 2)]);
    core.appStore.settings.displays.savers = [
      {
        displayId: 'a',
        enabled: true,
        mode: 'slideshow',
        file: 'C:\\a.jpg|D:\\b.jpg',
        clock: false,
      },
    ];
    expect((await mountPage()).find('.saver.embedded').exists()).toBe(false);

    core.appStore.platform = { os: 'windows' };
    const wrapper = await mountPage();
    const [rowA, rowB] = wrapper.findAll('.row.saver');
    const preview = rowA.get('.preview .saver.embedded');
    expect(preview.classes()).toContain('mode-slideshow');
    expect(['asset://localhost/C%3A%5Ca.jpg', 'asset://localhost/D%3A%5Cb.jpg']).toContain(
      preview.get('img').attributes('src'),
    );
    expect(preview.find('.clock').exists()).toBe(false);
    expect(rowB.find('.saver.embedded').exists()).toBe(false);

    core.appStore.settings.displays.savers[0].mode = 'black';
    core.appStore.settings.displays.savers[0].clock = true;
    await flushPromises();
    expect(rowA.get('.saver.embedded').classes()).toContain('mode-black');
    expect(rowA.find('.saver.embedded .clock.big').exists()).toBe(true);
  });
});
