import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh } from './fresh.js';
import { holdAnswer } from './pending.js';

let core;

const appearance = () => ({
  win11: false,
  build: 0,
  appsDark: false,
  systemDark: false,
  autoDark: false,
  showHidden: false,
  showExtensions: true,
  dockAutohide: true,
  dockPosition: 'bottom',
  dockSize: 48,
  dockMagnification: false,
  dockLargeSize: 64,
  dockRecents: true,
  dockMinimizeEffect: 'genie',
  dockMinimizeToApp: false,
  dockHiddenTranslucent: false,
  dockAutohideFast: false,
  menuBarAutohide: false,
  finderPathBar: false,
  finderStatusBar: true,
  finderFoldersFirst: false,
  finderFullPathTitle: false,
  desktopIcons: true,
  screenshotFormat: 'png',
  screenshotShadow: true,
  screenshotLocation: '/Users/lea/Desktop',
  hotCorners: { tl: 1, tr: 7, bl: 5, br: 14 },
});

const display = (id, name, number, x, width, height, widthMm, heightMm) => ({
  id,
  name,
  number,
  x,
  y: 0,
  width,
  height,
  active: true,
  primary: number === 1,
  inches: 0,
  brand: '',
  model: '',
  alias: '',
  widthMm,
  heightMm,
});
const displays = () => [
  display('610-a050-u1', 'Écran Retina intégré', 1, 0, 1440, 900, 286, 179),
  display('10ac-a0c4-2b', 'DELL U2720Q', 2, 1440, 2560, 1440, 597, 336),
];
const sonoma = '/System/Library/Desktop Pictures/Sonoma.heic';

// The key a switch sends differs from the member it shows only for dark mode.
const fieldOf = (key) => (key === 'darkMode' ? 'appsDark' : key);

beforeEach(async () => {
  core = await fresh();
  core.appStore.platform = { os: 'macos' };
  core.fake.answers.get_appearance = appearance();
  core.fake.answers.list_displays = displays();
  core.fake.answers.list_wallpapers = [
    { monitorId: '610-a050-u1', path: sonoma, x: 0, y: 0, width: 1440, height: 900 },
    { monitorId: '10ac-a0c4-2b', path: '', x: 1440, y: 0, width: 2560, height: 1440 },
  ];
  // macOS takes every change: the answer is the state with the change in it.
  core.fake.answers.set_appearance = ({ key, value }) => {
    const next = appearance();
    if (key === 'hotCorner') next.hotCorners[value.corner] = value.action;
    else next[fieldOf(key)] = value;
    return { appearance: next, restartExplorer: false };
  };
});

async function page() {
  const wrapper = mount((await import('@/pages/MacDesktop.vue')).default);
  await flushPromises();
  return wrapper;
}

const toasts = () => core.appStore.toasts.map((t) => [t.text, t.kind]);
const sent = () => core.fake.invoked('set_appearance').map((c) => c.args);
const row = (wrapper, key) => wrapper.get(`[data-key="${key}"]`);
const checked = (wrapper, key) =>
  row(wrapper, key).get('[role="switch"]').attributes('aria-checked');
const activeSegment = (wrapper, key) => row(wrapper, key).get('.seg button.active').text();

async function drag(wrapper, values) {
  const input = row(wrapper, 'dockSize').get('input');
  for (const v of values) {
    input.element.value = String(v);
    await input.trigger('input');
  }
  await input.trigger('change');
}

async function chooseCorner(wrapper, corner, action) {
  const select = row(wrapper, corner).get('select');
  await select.setValue(String(action));
}

// The dialog wrapper is fetched on first use: waits until the dialog was opened.
async function withDialog(use) {
  const before = core.fake.invoked('dialog.open').length;
  await use();
  await vi.waitFor(() => expect(core.fake.invoked('dialog.open')).toHaveLength(before + 1), {
    timeout: 5000,
  });
  await flushPromises();
}

function chooseFolder(wrapper) {
  return withDialog(() => row(wrapper, 'screenshotLocation').get('button').trigger('click'));
}

const switchKeys = [
  ['darkMode', true, 'Mode sombre activé'],
  ['autoDark', true],
  ['menuBarAutohide', true],
  ['dockAutohide', false],
  ['dockAutohideFast', true],
  ['dockMagnification', true],
  ['dockRecents', false],
  ['dockMinimizeToApp', true],
  ['dockHiddenTranslucent', true],
  ['showHidden', true],
  ['showExtensions', false],
  ['finderPathBar', true],
  ['finderStatusBar', false],
  ['finderFoldersFirst', true],
  ['finderFullPathTitle', true],
  ['desktopIcons', false],
  ['screenshotShadow', false],
];

// Every control: how it is used, the {key, value} it sends and its success toast.
const controls = [
  ...switchKeys.map(([key, value, toast]) => [
    `switch ${key}`,
    (w) => row(w, key).get('[role="switch"]').trigger('click'),
    { key, value },
    toast,
  ]),
  ...[
    ['dockPosition', 'Gauche', 'left'],
    ['dockPosition', 'Bas', 'bottom'], // the active one, sent again
    ['dockMinimizeEffect', 'Échelle', 'scale'],
    ['screenshotFormat', 'HEIC', 'heic'],
  ].map(([key, label, value]) => [
    `${key} ${label}`,
    (w) => segment(w, key, label),
    { key, value },
  ]),
  ['Dock size, on release', (w) => drag(w, [50, 61, 72]), { key: 'dockSize', value: 72 }],
  ...[
    ['tl', 13],
    ['br', 1],
  ].map(([corner, action]) => [
    `corner ${corner}`,
    (w) => chooseCorner(w, corner, action),
    { key: 'hotCorner', value: { corner, action } },
  ]),
  [
    'screenshot folder',
    (w) => {
      core.fake.answers['dialog.open'] = '/Users/lea/Captures';
      return chooseFolder(w);
    },
    { key: 'screenshotLocation', value: '/Users/lea/Captures' },
    'Les captures iront dans ce dossier',
  ],
];

function pick(wrapper, id) {
  return withDialog(() => wrapper.findComponent({ name: 'ScreenMap' }).vm.$emit('pick', id));
}

function same(wrapper) {
  return withDialog(() => wrapper.get('.same').trigger('click'));
}

function segment(wrapper, key, label) {
  return row(wrapper, key)
    .findAll('.seg button')
    .find((b) => b.text() === label)
    .trigger('click');
}

describe('MacDesktop, loading', () => {
  it('shows only "Chargement…" until the appearance is known, then the lists in turn', async () => {
    let answer;
    core.fake.answers.get_appearance = () => new Promise((resolve) => (answer = resolve));
    const wrapper = mount((await import('@/pages/MacDesktop.vue')).default);
    await flushPromises();
    expect(wrapper.get('h1').text()).toBe('Bureau et Dock');
    expect(wrapper.get('p.muted').text()).toBe('Chargement…');
    expect(wrapper.findAll('.card')).toHaveLength(0);
    expect(core.fake.names()).toEqual(['get_appearance']);
    answer(appearance());
    await flushPromises();
    expect(core.fake.names()).toEqual(['get_appearance', 'list_displays', 'list_wallpapers']);
    expect(wrapper.findAll('.card h2').map((h) => h.text())).toEqual([
      'Thème de macOS',
      'Dock',
      'Finder',
      'Captures d’écran',
      'Coins actifs',
      'Fond d’écran par écran',
    ]);
  });

  it('stays on "Chargement…" after a failure, until "Actualiser" succeeds', async () => {
    core.fake.failures.get_appearance = 'defaults a échoué';
    const wrapper = await page();
    expect(wrapper.find('.card').exists()).toBe(false);
    expect(toasts()).toEqual([]);
    delete core.fake.failures.get_appearance;
    await wrapper.get('button[aria-label="Actualiser"]').trigger('click');
    await flushPromises();
    expect(wrapper.findAll('.card').length).toBeGreaterThan(0);
    expect(core.fake.names().filter((n) => n === 'get_appearance')).toHaveLength(2);
  });

  it('shows what the answer holds in every control', async () => {
    const wrapper = await page();
    expect(checked(wrapper, 'showExtensions')).toBe('true');
    expect(checked(wrapper, 'darkMode')).toBe('false');
    expect(activeSegment(wrapper, 'dockPosition')).toBe('Bas');
    expect(activeSegment(wrapper, 'screenshotFormat')).toBe('PNG');
    expect(row(wrapper, 'dockSize').get('.val').text()).toBe('48 px');
    expect(row(wrapper, 'screenshotLocation').get('small').text()).toBe('/Users/lea/Desktop');
    const select = (corner) => row(wrapper, corner).get('select').element;
    expect(select('tl').value).toBe('1');
    expect(select('br').value).toBe('14');
    expect(select('tr').selectedIndex).toBe(-1); // 7 is not offered
    expect(row(wrapper, 'tl').get('select').attributes('aria-label')).toBe('En haut à gauche');
  });
});

describe('MacDesktop, changes', () => {
  it.each(controls)('%s sends its key and value', async (_, use, args, toast) => {
    const wrapper = await page();
    await use(wrapper);
    await flushPromises();
    expect(sent()).toEqual([args]);
    expect(toasts()).toEqual(toast ? [[toast, 'success']] : []);
  });

  it('turning dark mode off says "Mode clair activé"', async () => {
    core.fake.answers.get_appearance = { ...appearance(), appsDark: true };
    const wrapper = await page();
    await row(wrapper, 'darkMode').get('[role="switch"]').trigger('click');
    await flushPromises();
    expect(sent()).toEqual([{ key: 'darkMode', value: false }]);
    expect(toasts()).toEqual([['Mode clair activé', 'success']]);
  });

  it('moves a switch and a segment only when the answer comes, to what it holds', async () => {
    const answer = holdAnswer(core.fake, 'set_appearance', {
      value: { appearance: { ...appearance(), showHidden: true, dockPosition: 'right' } },
    });
    const wrapper = await page();
    await row(wrapper, 'showHidden').get('[role="switch"]').trigger('click');
    await segment(wrapper, 'dockPosition', 'Gauche');
    await flushPromises();
    expect(checked(wrapper, 'showHidden')).toBe('false');
    expect(activeSegment(wrapper, 'dockPosition')).toBe('Bas');
    answer();
    await flushPromises();
    expect(checked(wrapper, 'showHidden')).toBe('true');
    expect(activeSegment(wrapper, 'dockPosition')).toBe('Droite'); // what macOS holds
  });

  it('the Dock size follows the thumb and sends nothing before the release', async () => {
    const wrapper = await page();
    const input = row(wrapper, 'dockSize').get('input');
    for (const v of [60, 90]) {
      input.element.value = String(v);
      await input.trigger('input');
    }
    await flushPromises();
    expect(row(wrapper, 'dockSize').get('.val').text()).toBe('90 px');
    expect(sent()).toEqual([]);
    await input.trigger('change');
    await flushPromises();
    expect(sent()).toEqual([{ key: 'dockSize', value: 90 }]);
    expect(Number.isInteger(sent()[0].value)).toBe(true);
    expect(row(wrapper, 'dockSize').get('.val').text()).toBe('90 px');
  });

  it('after a refusal every control shows the last answer again', async () => {
    const refusal = 'Autorise Lumivane à contrôler System Events (Automatisation)';
    core.fake.failures.set_appearance = refusal;
    core.fake.answers['dialog.open'] = '/tmp';
    const wrapper = await page();
    for (const [, use] of controls) {
      await use(wrapper);
      await flushPromises();
    }
    expect(sent()).toHaveLength(controls.length);
    expect(toasts()).toEqual(controls.map(() => [refusal, 'error']));
    for (const [key] of switchKeys) {
      expect(checked(wrapper, key)).toBe(String(appearance()[fieldOf(key)]));
    }
    expect(activeSegment(wrapper, 'dockPosition')).toBe('Bas');
    expect(activeSegment(wrapper, 'dockMinimizeEffect')).toBe('Génie');
    expect(activeSegment(wrapper, 'screenshotFormat')).toBe('PNG');
    expect(row(wrapper, 'dockSize').get('.val').text()).toBe('48 px');
    expect(row(wrapper, 'dockSize').get('input').element.value).toBe('48');
    expect(row(wrapper, 'tl').get('select').element.value).toBe('1');
    expect(row(wrapper, 'br').get('select').element.value).toBe('14');
    expect(row(wrapper, 'screenshotLocation').get('small').text()).toBe('/Users/lea/Desktop');
  });

  it('"Apparition instantanée" cannot change while the Dock does not hide', async () => {
    core.fake.answers.get_appearance = { ...appearance(), dockAutohide: false };
    const wrapper = await page();
    const fast = row(wrapper, 'dockAutohideFast');
    expect(fast.classes()).toContain('disabled');
    expect(fast.get('[role="switch"]').element.disabled).toBe(true);
    await fast.get('[role="switch"]').trigger('click');
    await fast.get('[role="switch"]').trigger('keydown', { key: ' ' });
    await flushPromises();
    expect(sent()).toEqual([]);
    expect(row(wrapper, 'dockAutohide').classes()).not.toContain('disabled');
  });

  it('a stored corner outside the list sends the chosen number', async () => {
    const wrapper = await page();
    await chooseCorner(wrapper, 'tr', 2);
    await flushPromises();
    expect(sent()).toEqual([{ key: 'hotCorner', value: { corner: 'tr', action: 2 } }]);
    expect(row(wrapper, 'tr').get('select').element.value).toBe('2');
  });

  it.each([
    ['cancelled', null],
    ['a list', ['/Users/lea/a', '/Users/lea/b']],
    ['not a text', 42],
  ])('a %s dialog answer sends nothing', async (_, answer) => {
    core.fake.answers['dialog.open'] = answer;
    const wrapper = await page();
    await chooseFolder(wrapper);
    await flushPromises();
    await pick(wrapper, '610-a050-u1');
    await same(wrapper);
    await flushPromises();
    expect(core.fake.invoked('dialog.open').map((c) => c.args)[0]).toEqual({
      directory: true,
      multiple: false,
    });
    expect(core.fake.invoked('dialog.open')).toHaveLength(3);
    expect(sent()).toEqual([]);
    expect(core.fake.invoked('set_wallpaper')).toEqual([]);
    expect(toasts()).toEqual([]);
  });
});

describe('MacDesktop, wallpapers', () => {
  const tiles = (wrapper) => wrapper.findComponent({ name: 'ScreenMap' }).props('screens');

  it('draws one tile per display with the file name or "Aucune image"', async () => {
    const wrapper = await page();
    const map = wrapper.findComponent({ name: 'ScreenMap' });
    expect(map.props('height')).toBe(200);
    expect(map.props('clickable')).toBe(true);
    expect(tiles(wrapper).map((t) => [t.id, t.sub, t.tag])).toEqual([
      ['610-a050-u1', 'Sonoma.heic', 'Changer l’image'],
      ['10ac-a0c4-2b', 'Aucune image', 'Changer l’image'],
    ]);
  });

  it.each([
    ['a tile', (w) => pick(w, '10ac-a0c4-2b'), '10ac-a0c4-2b'],
    ['"Même image partout"', (w) => same(w), null],
  ])('%s sets the chosen image', async (_, use, monitorId) => {
    const path = '/Users/lea/Images/lac.jpg';
    core.fake.answers['dialog.open'] = path;
    core.fake.answers.set_wallpaper = [
      { monitorId: '610-a050-u1', path: sonoma },
      { monitorId: '10ac-a0c4-2b', path },
    ];
    const wrapper = await page();
    await use(wrapper);
    await flushPromises();
    expect(core.fake.invoked('dialog.open')[0].args).toEqual({
      multiple: false,
      filters: [
        { name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'heic', 'webp', 'tiff', 'bmp'] },
      ],
    });
    expect(core.fake.invoked('set_wallpaper').map((c) => c.args)).toEqual([
      { monitorId, path, fit: 'fill' },
    ]);
    expect(toasts()).toEqual([['Fond d’écran changé', 'success']]);
    expect(tiles(wrapper).map((t) => t.sub)).toEqual(['Sonoma.heic', 'lac.jpg']);
  });

  it('a failed change keeps the list', async () => {
    core.fake.answers['dialog.open'] = '/Users/lea/lac.jpg';
    core.fake.failures.set_wallpaper = 'System Events a refusé';
    const wrapper = await page();
    await same(wrapper);
    expect(toasts()).toEqual([['System Events a refusé', 'error']]);
    expect(tiles(wrapper).map((t) => t.sub)).toEqual(['Sonoma.heic', 'Aucune image']);
  });
});

describe('the "appearance" row', () => {
  it.each([
    ['macos', 'MacDesktop'],
    ['windows', undefined],
  ])('on %s loads %s', async (os, name) => {
    core.appStore.platform = { os };
    const page = await core.pageTable.appearance.__asyncLoader();
    expect(page.__name).toBe(name);
  });
});
