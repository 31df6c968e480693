import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh } from './fresh.js';

let core;
let page;
let presets;
let ZonePreview;
let ScreenMap;

const monitor = (gdiName, number, extra = {}) => ({
  gdiName,
  primary: number === 1,
  x: (number - 1) * 1440,
  y: 0,
  width: 1440,
  height: 900,
  number,
  label: `Écran ${gdiName}`,
  alias: '',
  widthMm: 0,
  heightMm: 0,
  inches: 0,
  ...extra,
});

const settings = (windows = {}) => ({
  general: { theme: 'dark', textSize: 'normal' },
  windows: { hotkeys: true, gap: 12, profiles: [], rules: [], ...windows },
  displays: { aliases: {}, savers: [] },
});

beforeEach(async () => {
  core = await fresh();
  core.appStore.platform = { os: 'macos' };
  core.appStore.settings = settings();
  core.fake.answers.mac_accessibility = true;
  core.fake.answers.mac_last_app = '';
  core.fake.failures.list_windows = 'Fonction disponible uniquement sous Windows';
  page = await import('@/pages/Windows.vue');
  presets = await import('@/pages/windows/presets.js');
  ZonePreview = (await import('@/pages/windows/ZonePreview.js')).default;
  ScreenMap = (await import('@/components/ScreenMap.vue')).default;
});

let mounted = [];
afterEach(() => {
  mounted.forEach((w) => w.unmount());
  mounted = [];
  vi.useRealTimers();
});

async function mountPage() {
  const wrapper = mount(page.default, { attachTo: document.body });
  mounted.push(wrapper);
  await flushPromises();
  return wrapper;
}

const button = (wrapper, text) =>
  wrapper.findAll('button').find((b) => b.text().replace(/\s+/g, ' ').trim() === text);
const toasts = () => core.appStore.toasts.map((t) => [t.kind, t.text]);
const pick = async (wrapper, id) => {
  wrapper.findComponent(ScreenMap).vm.$emit('pick', id);
  await flushPromises();
};

describe('ZonePreview', () => {
  const rects = (props) => {
    const svg = mount(ZonePreview, { props }).get('svg');
    const all = svg.findAll('rect').map((r) => {
      const a = (name) => r.attributes(name);
      return {
        x: Number(a('x')),
        y: Number(a('y')),
        w: Number(a('width')),
        h: Number(a('height')),
        fill: a('fill'),
        opacity: a('fill-opacity') === undefined ? undefined : Number(a('fill-opacity')),
      };
    });
    return { svg, background: all[0], zones: all.slice(1) };
  };

  it('draws a 120 × 72 frame by default with each zone inset', () => {
    const { svg, background, zones } = rects({ zones: [{ x: 0.5, y: 0, w: 0.5, h: 1 }] });
    expect([svg.attributes('width'), svg.attributes('height')]).toEqual(['120', '72']);
    expect(svg.attributes('viewBox')).toBe('0 0 120 72');
    expect(background).toMatchObject({ x: 0.5, y: 0.5, w: 119, h: 71, fill: 'rgba(0,0,0,.35)' });
    expect(zones).toEqual([{ x: 61.5, y: 5.5, w: 53, h: 61, fill: '#2EC4B6', opacity: 0.85 }]);
  });

  it.each([
    ['a sliver keeps 2 px', { x: 0, y: 0, w: 0.01, h: 0.01 }, 150, 80, { w: 2, h: 2 }],
    ['a third at 150 × 80', { x: 1 / 3, y: 0, w: 1 / 3, h: 1 }, 150, 80, { x: 52.83, w: 44.33 }],
  ])('%s', (_, zone, width, height, want) => {
    const [drawn] = rects({ zones: [zone], width, height }).zones;
    for (const [key, value] of Object.entries(want)) expect(drawn[key]).toBeCloseTo(value, 2);
  });

  it('colours zones in turn modulo 6 and dims all but the active one', () => {
    const zones = Array.from({ length: 8 }, (_, i) => ({ x: i / 8, y: 0, w: 1 / 8, h: 1 }));
    const drawn = rects({ zones, active: 6 }).zones;
    expect(drawn.map((r) => r.fill)).toEqual([
      '#2EC4B6',
      '#8B5CF6',
      '#FF6B6B',
      '#FFB547',
      '#2DD4BF',
      '#0EA5E9',
      '#2EC4B6',
      '#8B5CF6',
    ]);
    expect(drawn.map((r) => r.opacity)).toEqual([0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.85, 0.25]);
  });
});

describe('Windows page: placing a window', () => {
  it.each([
    ['Moitié gauche', { x: 0, y: 0, w: 0.5, h: 1 }],
    ['Tiers central', { x: 0.3333333333333333, y: 0, w: 0.3333333333333333, h: 1 }],
    ['Dernier tiers', { x: 0.6666666666666666, y: 0, w: 0.3333333333333333, h: 1 }],
    ['Bas droit', { x: 0.5, y: 0.5, w: 0.5, h: 0.5 }],
  ])('"%s" sends its zone as an object, on the first monitor', async (name, zone) => {
    core.fake.answers.list_monitors = [monitor('M1', 1), monitor('M2', 2)];
    const wrapper = await mountPage();
    await button(wrapper, name).trigger('click');
    await flushPromises();
    expect(core.fake.invoked('snap_window').map((c) => c.args)).toEqual([
      { zone, monitor: 'M1' },
    ]);
  });

  it('sends monitor null while there is no display to target', async () => {
    const wrapper = await mountPage();
    await button(wrapper, 'Plein écran').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('snap_window')[0].args).toEqual({
      zone: { x: 0, y: 0, w: 1, h: 1 },
      monitor: null,
    });
  });

  it.each([
    ['Safari', 'Safari', 'Safari : moitié haute'],
    ['', 'Clique d’abord sur la fenêtre à placer', 'Fenêtre : moitié haute'],
  ])('with the last application %j names it and toasts %j', async (app, shown, toast) => {
    core.fake.answers.mac_last_app = app;
    const wrapper = await mountPage();
    expect(wrapper.get('.app').text()).toBe(shown);
    await button(wrapper, 'Moitié haute').trigger('click');
    await flushPromises();
    expect(toasts()).toEqual([['success', toast]]);
  });

  it('shows a refusal as the native text, prefix included', async () => {
    core.fake.failures.snap_window = 'PERM:Autorise Lumivane';
    const wrapper = await mountPage();
    await button(wrapper, 'Moitié gauche').trigger('click');
    await flushPromises();
    expect(toasts()).toEqual([['error', 'PERM:Autorise Lumivane']]);
  });

  it.each([
    ['Centrer', 'center', 'Fenêtre centrée'],
    ['Écran suivant', 'next_monitor', 'Fenêtre envoyée sur l’écran suivant'],
  ])('"%s" runs the action %s without a display', async (label, action, toast) => {
    core.fake.answers.list_monitors = [monitor('M1', 1)];
    const wrapper = await mountPage();
    await button(wrapper, label).trigger('click');
    await flushPromises();
    expect(core.fake.invoked('window_action').map((c) => c.args)).toEqual([{ action }]);
    expect(toasts()).toEqual([['success', toast]]);
  });
});

describe('Windows page: loading and the target display', () => {
  it('asks for the lists one after the other, and a failed one is an empty list', async () => {
    let release;
    core.fake.failures = {};
    core.fake.answers.list_windows = () =>
      new Promise((_, reject) => {
        release = () => reject('Fonction disponible uniquement sous Windows');
      });
    core.fake.answers.list_monitors = [monitor('M1', 1)];
    core.fake.answers.list_hotkeys = [{ keys: 'Ctrl+Alt+M', label: 'Masquer', group: 'Fenêtres' }];
    const wrapper = await mountPage();
    const lists = () => core.fake.names().filter((n) => /^list_/.test(n));
    expect(lists()).toEqual(['list_windows']);
    release();
    await flushPromises();
    expect(lists()).toEqual(['list_windows', 'list_monitors', 'list_hotkeys']);
    await button(wrapper, 'Raccourcis').trigger('click');
    await flushPromises();
    expect(wrapper.findAll('.group h2').map((g) => g.text())).toEqual(['Fenêtres']);
    expect(toasts()).toEqual([]);
  });

  it('targets the first monitor, keeps a pick, and chooses again once it is gone', async () => {
    const snapTo = async (wrapper) => {
      await button(wrapper, 'Moitié gauche').trigger('click');
      await flushPromises();
      return core.fake.invoked('snap_window').at(-1).args.monitor;
    };
    core.fake.answers.list_monitors = [monitor('M1', 1), monitor('M2', 2)];
    const wrapper = await mountPage();
    expect(await snapTo(wrapper)).toBe('M1');
    const tones = () => wrapper.findComponent(ScreenMap).props('screens').map((s) => s.tone);
    expect(tones()).toEqual(['selected', 'normal']);

    await pick(wrapper, 'M2');
    expect(tones()).toEqual(['normal', 'selected']);
    core.fake.answers.list_monitors = [monitor('M3', 1), monitor('M2', 2)];
    core.appStore.tick += 1;
    await flushPromises();
    expect(await snapTo(wrapper)).toBe('M2');

    core.fake.answers.list_monitors = [monitor('M3', 1)];
    core.appStore.tick += 1;
    await flushPromises();
    expect(await snapTo(wrapper)).toBe('M3');
  });

  it('builds the picker tiles from the monitors', async () => {
    core.fake.answers.list_monitors = [
      monitor('M1', 1, { alias: '  Bureau ', inches: 27.2, widthMm: 597, heightMm: 336 }),
      monitor('M2', 0, { label: '', inches: 4 }),
    ];
    const wrapper = await mountPage();
    const map = wrapper.findComponent(ScreenMap);
    expect(map.props('height')).toBe(96);
    expect(map.props('clickable')).toBe(true);
    expect(map.props('screens')).toEqual([
      {
        id: 'M1',
        x: 0,
        y: 0,
        w: 1440,
        h: 900,
        number: 1,
        title: 'Bureau',
        named: true,
        sub: '27″',
        mmW: 597,
        mmH: 336,
        tone: 'selected',
      },
      {
        id: 'M2',
        x: -1440,
        y: 0,
        w: 1440,
        h: 900,
        number: '?',
        title: 'M2',
        named: false,
        tone: 'normal',
      },
    ]);
  });

  it.each([
    ['the matching display', [{ id: 'a', gdiName: 'M1' }, { id: 'b', gdiName: 'M2' }], 'b'],
    ['every display when none matches', [{ id: 'a', gdiName: 'M1' }], null],
  ])('a pick identifies %s', async (_, displays, id) => {
    core.fake.answers.list_monitors = [monitor('M1', 1), monitor('M2', 2)];
    core.fake.answers.list_displays = displays;
    const wrapper = await mountPage();
    await pick(wrapper, 'M2');
    const after = core.fake.names().filter((n) => n !== 'mac_last_app').slice(-2);
    expect(after).toEqual(['list_displays', 'identify_displays']);
    expect(core.fake.invoked('identify_displays')[0].args).toEqual({ id });
    expect(toasts()).toEqual([]);
  });
});

describe('Windows page: permission and last application', () => {
  it('turns the card to "Prêt" when the window regains focus after the grant', async () => {
    core.fake.answers.mac_accessibility = false;
    const wrapper = await mountPage();
    expect(wrapper.get('.access b').text()).toBe('Autorise Lumivane à déplacer tes fenêtres');
    core.fake.answers.mac_accessibility = true;
    core.fake.focus(false);
    await flushPromises();
    expect(core.fake.invoked('mac_accessibility')).toHaveLength(1);
    core.fake.focus(true);
    await flushPromises();
    expect(core.fake.invoked('mac_accessibility').map((c) => c.args)).toEqual([
      { prompt: false },
      { prompt: false },
    ]);
    expect(wrapper.get('.access b').text()).toBe('Prêt');
  });

  it('"Autoriser" prompts and opens the settings pane without waiting', async () => {
    core.fake.answers.mac_accessibility = false;
    const wrapper = await mountPage();
    core.fake.answers.mac_accessibility = () => new Promise(() => {});
    core.fake.failures.mac_open_settings = 'ignored';
    await button(wrapper, 'Autoriser').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('mac_accessibility').at(-1).args).toEqual({ prompt: true });
    expect(core.fake.invoked('mac_open_settings').map((c) => c.args)).toEqual([
      { pane: 'accessibility' },
    ]);
    expect(toasts()).toEqual([]);
  });

  it.each([
    ['fails', 'mac_accessibility'],
    ['answers nothing', null],
  ])('counts a check that %s as granted', async (_, failing) => {
    if (failing) core.fake.failures[failing] = 'non';
    else core.fake.answers.mac_accessibility = null;
    const wrapper = await mountPage();
    expect(wrapper.get('.access b').text()).toBe('Prêt');
  });

  it('polls the last application each second; leaving ends it and the focus check', async () => {
    vi.useFakeTimers();
    let names = ['Finder', 'Safari', 'Notes'];
    core.fake.answers.mac_last_app = () => names.shift() ?? 'Notes';
    const wrapper = await mountPage();
    expect(wrapper.get('.app').text()).toBe('Finder');
    await vi.advanceTimersByTimeAsync(2000);
    expect(core.fake.invoked('mac_last_app')).toHaveLength(3);
    expect(wrapper.get('.app').text()).toBe('Notes');

    mounted = [];
    wrapper.unmount();
    const checks = core.fake.invoked('mac_accessibility').length;
    await vi.advanceTimersByTimeAsync(5000);
    core.fake.focus(true);
    await vi.advanceTimersByTimeAsync(10);
    expect(core.fake.invoked('mac_last_app')).toHaveLength(3);
    expect(core.fake.invoked('mac_accessibility')).toHaveLength(checks);
    expect(core.fake.focusHandlers).toEqual([]);
  });
});

describe('Windows page: the gap', () => {
  const label = (wrapper) => wrapper.get('.gap .val').text();
  const drag = async (wrapper, values) => {
    const input = wrapper.get('.gap input');
    for (const v of values) {
      input.element.value = String(v);
      await input.trigger('input');
    }
    return input;
  };

  it('follows a drag without sending, then saves once on release, quietly', async () => {
    const wrapper = await mountPage();
    expect(label(wrapper)).toBe('12 px');
    const input = await drag(wrapper, [13, 16, 20]);
    expect(label(wrapper)).toBe('20 px');
    expect(core.fake.invoked('save_settings')).toEqual([]);
    core.fake.answers.save_settings = ({ settings: s }) => s;
    await input.trigger('change');
    await flushPromises();
    const saves = core.fake.invoked('save_settings');
    expect(saves).toHaveLength(1);
    expect(saves[0].args.settings.windows.gap).toBe(20);
    expect(label(wrapper)).toBe('20 px');
    expect(core.appStore.settings.windows.gap).toBe(20);
    expect(toasts()).toEqual([]);
  });

  it('returns to the stored gap when the save fails', async () => {
    const wrapper = await mountPage();
    core.fake.failures.save_settings = 'Écriture impossible';
    const input = await drag(wrapper, [30]);
    await input.trigger('change');
    await flushPromises();
    expect(label(wrapper)).toBe('12 px');
    expect(core.appStore.settings.windows.gap).toBe(12);
    expect(toasts()).toEqual([['error', 'Écriture impossible']]);
  });

  it('shows 8 while the settings have no gap', async () => {
    core.appStore.settings = { general: {}, windows: {} };
    expect(label(await mountPage())).toBe('8 px');
  });
});

describe('Windows page: the shortcut tab', () => {
  const rows = [
    { keys: 'Ctrl+Alt+Shift+M', label: 'Couper le micro', group: 'Son', registered: true },
    { keys: 'Ctrl+Alt+ArrowLeft', label: 'Moitié gauche', group: 'Fenêtres', registered: true },
    { keys: 'Ctrl+Alt+Enter', label: 'Plein écran', group: 'Fenêtres', registered: false },
    { keys: 'Ctrl+Alt+L', label: 'Verrouiller', group: 'Sécurité', registered: true },
    { keys: 'Ctrl+Alt+1', label: 'Soirée', group: 'Scénarios', registered: true },
    { keys: 'Ctrl+Alt+V', label: 'Volume', group: 'Son', registered: true },
  ];

  async function openTab() {
    core.fake.answers.list_hotkeys = rows;
    const wrapper = await mountPage();
    await button(wrapper, 'Raccourcis').trigger('click');
    await flushPromises();
    return wrapper;
  }

  it('groups the rows in order of first occurrence, with their icons and key caps', async () => {
    const summary = (g) => [g.name, g.icon, g.items.map((r) => r.label)];
    expect(presets.groupHotkeys(rows).map(summary)).toEqual([
      ['Son', 'mic', ['Couper le micro', 'Volume']],
      ['Fenêtres', 'layout', ['Moitié gauche', 'Plein écran']],
      ['Sécurité', 'shield', ['Verrouiller']],
      ['Scénarios', 'sparkles', ['Soirée']],
    ]);
    const wrapper = await openTab();
    const groups = wrapper.findAll('.group');
    expect(groups.map((g) => g.get('h2').text())).toEqual([
      'Son',
      'Fenêtres',
      'Sécurité',
      'Scénarios',
    ]);
    const fenetres = groups[1].findAll('.row');
    expect(fenetres[0].findAll('kbd').map((k) => k.text())).toEqual(['⌃', '⌥', '←']);
    expect(fenetres[0].find('.chip').exists()).toBe(false);
    const busy = fenetres[1].get('.chip.warn');
    expect(busy.text()).toBe('occupé');
    expect(busy.attributes('title')).toBe('Déjà utilisé par une autre application');
    expect(wrapper.findAll('.chip.warn')).toHaveLength(1);
  });

  it.each([
    [null, ['success', 'Raccourcis désactivés']],
    ['Écriture impossible', ['error', 'Écriture impossible']],
  ])('the switch saves, toasts and reloads the list (save failure %j)', async (failure, toast) => {
    const wrapper = await openTab();
    if (failure) core.fake.failures.save_settings = failure;
    else core.fake.answers.save_settings = ({ settings: s }) => s;
    core.fake.answers.list_hotkeys = rows.filter((r) => r.group === 'Son');
    const before = core.fake.calls.length;
    const toggle = wrapper.get('[role="switch"]');
    expect(toggle.attributes('aria-label')).toBe('Raccourcis de placement des fenêtres');
    await toggle.trigger('click');
    await flushPromises();
    const after = core.fake.names().slice(before);
    expect(after).toEqual(['save_settings', 'list_windows', 'list_monitors', 'list_hotkeys']);
    expect(core.fake.invoked('save_settings')[0].args.settings.windows.hotkeys).toBe(false);
    expect(toasts()).toEqual([toast]);
    expect(wrapper.findAll('.group h2').map((g) => g.text())).toEqual(['Son']);
  });
});

describe('Windows page: the macOS face', () => {
  it('shows the fourteen shortcut reminders as key caps and only the two macOS tabs', async () => {
    const wrapper = await mountPage();
    expect(wrapper.findAll('[role="tab"]').map((t) => t.text())).toEqual(['Grilles', 'Raccourcis']);
    const hints = wrapper.findAll('.hints .row');
    expect(hints).toHaveLength(14);
    expect(hints[11].get('.lbl').text()).toBe('Plein écran (sans le mode plein écran)');
    expect(hints[11].findAll('kbd').map((k) => k.text())).toEqual(['⌃', '⌥', '↩']);
    expect(wrapper.findAll('.presets .preset').map((b) => b.text())).toEqual(
      presets.macSnapPresets.map((p) => p.name),
    );
    expect(wrapper.get('button[aria-label="Actualiser"]').attributes('title')).toBe('Actualiser');
    expect(wrapper.text()).not.toContain('Range ton bureau');
    expect(wrapper.get('.page-head p').text()).toBe(
      'Place tes fenêtres au clavier : moitiés, quarts, tiers, plein écran et écran suivant, ' +
        'sur tous tes écrans.',
    );
    expect(wrapper.get('.hint').text()).toBe(
      'Astuce : clic droit sur l’icône de Lumivane dans la barre des menus pour placer une ' +
        'fenêtre sans ouvrir l’app.',
    );
  });

  it.each([
    [
      true,
      'Place la fenêtre active avec les raccourcis ci-dessous, même quand Lumivane est fermé.',
    ],
    [
      false,
      'macOS le demande une seule fois : Réglages Système › Confidentialité et sécurité › ' +
        'Accessibilité › active Lumivane.',
    ],
  ])('words the permission card (granted: %s)', async (granted, line) => {
    core.fake.answers.mac_accessibility = granted;
    const wrapper = await mountPage();
    expect(wrapper.get('.access .muted').text()).toBe(line);
  });
});

describe('Windows page: the other edition’s face', () => {
  it('opens on the grids of five tabs, arranges a layout, asks nothing of macOS', async () => {
    core.appStore.platform = { os: 'windows' };
    core.fake.answers.list_monitors = [monitor('M1', 1)];
    const wrapper = await mountPage();
    expect(wrapper.findAll('[role="tab"]').map((t) => [t.text(), t.classes('active')])).toEqual([
      ['Fenêtres ouvertes', false],
      ['Grilles', true],
      ['Dispositions', false],
      ['Règles auto', false],
      ['Raccourcis', false],
    ]);
    expect(wrapper.get('.page-head p').text()).toBe(
      'Range ton bureau en un clic : zones, dispositions mémorisées, règles par application et ' +
        'raccourcis clavier.',
    );
    await wrapper.findAll('.layouts .preset')[1].trigger('click');
    await flushPromises();
    const [call] = core.fake.invoked('arrange_windows');
    expect(call.args.monitor).toBe('M1');
    expect(call.args.zones.map((z) => z.x)).toEqual([0, 1 / 3, 2 / 3]);
    expect(core.fake.names()).not.toContain('mac_accessibility');
    expect(core.fake.names()).not.toContain('mac_last_app');
  });
});
