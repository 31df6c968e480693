import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh } from './fresh.js';

const stub = 'Fonction disponible uniquement sous Windows (pas encore sur Mac)';
let fake;
const load = async (name) => (await import(`@/overlay/${name}.vue`)).default;

beforeEach(async () => {
  ({ fake } = await fresh());
});
afterEach(() => {
  vi.useRealTimers();
});

describe('screensaver', () => {
  const saver = async (data, at = new Date(2026, 11, 16, 21, 5, 50)) => {
    vi.useFakeTimers({ now: at });
    return mount(await load('Screensaver'), { props: { data: { kind: 'saver', ...data } } });
  };

  it('draws the clock mode: glows, big clock in "fr-BE", the logo', async () => {
    const wrapper = await saver({});
    expect(wrapper.findAll('.blob')).toHaveLength(4);
    expect(wrapper.get('.clock').classes()).toContain('big');
    expect(wrapper.get('.time').text()).toBe('21:05');
    expect(wrapper.get('.date').text()).toBe('Mercredi 16 décembre');
    expect(wrapper.find('.mark').exists()).toBe(true);
  });

  it.each([
    ['slideshow without file', { mode: 'slideshow' }, true, false],
    ['slideshow without file, clock on', { mode: 'slideshow', clock: true }, true, true],
    ['image without file', { mode: 'image', files: [] }, true, false],
    ['scr with the clock asked', { mode: 'scr', clock: true }, false, false],
    ['aurora with the clock', { mode: 'aurora', clock: true }, false, true],
    ['black', { mode: 'black' }, false, false],
    ['black with the clock', { mode: 'black', clock: true }, false, true],
  ])('%s: hint %s, clock %s', async (_, data, hint, clock) => {
    const wrapper = await saver(data);
    expect(wrapper.find('.hint').exists()).toBe(hint);
    if (hint) expect(wrapper.get('.hint').text()).toBe('Choisis un fichier dans Lumivane › Écrans');
    expect(wrapper.find('.clock').exists()).toBe(clock);
  });

  it('keeps a lone slideshow picture and fades to the next of two every 12 s', async () => {
    const one = await saver({ mode: 'slideshow', files: ['C:\\a.jpg'] });
    await vi.advanceTimersByTimeAsync(36000);
    expect(one.findAll('img.media').map((i) => i.attributes('src'))).toEqual([
      'asset://localhost/C%3A%5Ca.jpg',
    ]);
    one.unmount();

    const two = await saver({ mode: 'slideshow', files: ['/a.jpg', '/b.jpg'] });
    const first = two.get('img.media').attributes('src');
    await vi.advanceTimersByTimeAsync(11000);
    expect(two.findAll('img.media')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1000);
    const layers = two.findAll('img.media');
    const next = first === '/a.jpg' ? '/b.jpg' : '/a.jpg';
    expect(layers.map((i) => i.attributes('src'))).toEqual([first, next]);
    expect(layers[1].classes()).toContain('fadein');
  });

  it('moves the clock at each new minute, by whole units within 4', async () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.99);
    const wrapper = await saver({ mode: 'black', clock: true });
    expect(wrapper.get('.clock').classes()).toContain('big');
    const style = () => wrapper.get('.clock').attributes('style');
    expect(style()).toContain('--ox: 0');
    await vi.advanceTimersByTimeAsync(5000);
    expect(style()).toContain('--ox: 0');
    await vi.advanceTimersByTimeAsync(6000);
    expect(style()).toContain('--ox: 4; --oy: 4');
    expect(wrapper.get('.time').text()).toBe('21:06');
  });

  it('stops its timer when it goes', async () => {
    const wrapper = await saver({ mode: 'slideshow', files: ['/a', '/b'] });
    expect(vi.getTimerCount()).toBe(1);
    wrapper.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('tray panel', () => {
  const displays = [
    {
      id: 'd1',
      number: 1,
      name: 'Intégré',
      active: true,
      primary: true,
      width: 1512,
      height: 982,
      x: 0,
      y: 0,
      inches: 14.2,
    },
    {
      id: 'd2',
      number: 2,
      name: 'U27',
      brand: 'DELL',
      model: 'U2723QE',
      alias: 'Bureau',
      active: true,
      primary: false,
      width: 2560,
      height: 1440,
      x: 1512,
      y: 0,
      inches: 27,
    },
  ];
  const settings = () => ({
    general: {},
    displays: {
      disabled: ['d2'],
      warmthEnabled: false,
      savers: [{ displayId: 'd1', enabled: true, mode: 'slideshow' }],
    },
    power: { keepAwake: false },
    taskbar: { effect: 'normal', color: '#112233' },
    windows: { titleButtons: true },
    scenarios: [{ id: 's1', name: 'Soir', color: '' }],
  });

  async function tray() {
    fake.answers = {
      get_settings: settings(),
      get_appearance: { appsDark: true, systemDark: true, notifications: false },
      audio_state: { outputs: [], inputs: [{ id: '5', default: true, muted: true }] },
      list_displays: displays,
      platform_info: { os: 'macos', version: '1.3.1' },
      pending_update: null,
      save_settings: (args) => args.settings,
    };
    const wrapper = mount(await load('TrayPanel'), { props: { data: { kind: 'tray' } } });
    await flushPromises();
    return wrapper;
  }
  const toggle = (wrapper, label) => wrapper.get(`[role="switch"][aria-label="${label}"]`);

  it('loads the six answers in parallel and draws the switches from them', async () => {
    const wrapper = await tray();
    expect(fake.names().slice(0, 6).sort()).toEqual([
      'audio_state',
      'get_appearance',
      'get_settings',
      'list_displays',
      'pending_update',
      'platform_info',
    ]);
    expect(wrapper.get('header').text()).toContain('par Quenmark · 1.3.1');
    const on = (label) => toggle(wrapper, label).attributes('aria-checked');
    expect(on('Mode sombre')).toBe('true');
    expect(on('Micro coupé')).toBe('true');
    expect(on('Anti-veille')).toBe('false');
    expect(on('Écran de veille sur Écran 1')).toBe('true');
    expect(on('Écran de veille sur Bureau')).toBe('false');
    expect(wrapper.text()).toContain('14″ · Diaporama');
  });

  it('sends a switch’s command, disables it meanwhile, reloads, and shows a failure', async () => {
    const wrapper = await tray();
    let release;
    fake.answers.set_taskbar_effect = () => new Promise((_, reject) => (release = reject));
    fake.calls = [];
    await toggle(wrapper, 'Barre des tâches invisible').trigger('click');
    expect(fake.invoked('set_taskbar_effect')[0].args).toEqual({
      effect: 'invisible',
      color: '#112233',
    });
    expect(toggle(wrapper, 'Barre des tâches invisible').attributes('disabled')).toBeDefined();
    await toggle(wrapper, 'Barre des tâches invisible').trigger('click');
    expect(fake.invoked('set_taskbar_effect')).toHaveLength(1);
    release(stub);
    await flushPromises();
    expect(wrapper.get('.err').text()).toBe(stub);
    expect(toggle(wrapper, 'Barre des tâches invisible').attributes('disabled')).toBeUndefined();
    expect(fake.invoked('get_settings')).toHaveLength(1);
  });

  it('saves a screensaver switch on a copy of the settings', async () => {
    const wrapper = await tray();
    await toggle(wrapper, 'Écran de veille sur Bureau').trigger('click');
    await flushPromises();
    const sent = fake.invoked('save_settings')[0].args.settings;
    expect(sent.displays.savers).toEqual([
      { displayId: 'd1', enabled: true, mode: 'slideshow' },
      {
        displayId: 'd2',
        enabled: true,
        delaySeconds: 300,
        mode: 'clock',
        file: null,
        clock: true,
        skipFullscreen: true,
      },
    ]);
    expect(sent.scenarios).toEqual(settings().scenarios);
  });

  it('leaves the settings switches alone when the settings did not load', async () => {
    fake.failures.get_settings = 'nope';
    const wrapper = await tray();
    await toggle(wrapper, 'Boutons dans les fenêtres').trigger('click');
    await flushPromises();
    expect(fake.invoked('save_settings')).toHaveLength(0);
  });

  it('runs a scenario, opens the main window on Escape', async () => {
    const wrapper = await tray();
    fake.answers.run_scenario = ['Thème : refusé'];
    await wrapper.get('.scen button').trigger('click');
    await flushPromises();
    expect(fake.invoked('run_scenario')[0].args).toEqual({ id: 's1' });
    expect(wrapper.get('.err').text()).toBe('Thème : refusé');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(fake.invoked('show_main_window')[0].args).toEqual({ view: null });
    wrapper.unmount();
  });
});

describe('start menu', () => {
  const apps = [
    { id: 'w', name: 'Word' },
    { id: 'mw', name: 'Microsoft Word' },
    { id: 'p', name: 'Password' },
    { id: 'x', name: 'Excel' },
  ];
  async function menu(stored = { startMenu: { pinned: [], showFolders: true } }) {
    fake.answers = {
      start_menu_data: {
        apps,
        recent: [{ path: '/r/a.png', name: 'a.png', ext: 'png' }],
        user: 'Jeanne',
      },
      get_settings: stored,
      save_settings: (args) => args.settings,
    };
    const wrapper = mount(await load('StartMenu'), {
      props: { data: { kind: 'start' } },
      attachTo: document.body,
    });
    await flushPromises();
    return wrapper;
  }
  const rows = (wrapper) => wrapper.findAll('.results li').map((li) => li.find('b').text());
  const key = (key, init = {}) => document.activeElement.dispatchEvent(
    new KeyboardEvent('keydown', { key, bubbles: true, ...init }),
  );

  it('computes, ranks, searches files and the web', async () => {
    const wrapper = await menu();
    await wrapper.get('input').setValue('2+3*4');
    expect(rows(wrapper)).toEqual([
      '= 14',
      'Chercher « 2+3*4 » dans mes fichiers',
      'Rechercher « 2+3*4 » sur le web',
    ]);
    await wrapper.get('input').setValue('word');
    expect(rows(wrapper).slice(0, 3)).toEqual(['Word', 'Microsoft Word', 'Password']);
    wrapper.unmount();
  });

  it('moves the highlight round the list, runs it with Enter, resets on a new query', async () => {
    const wrapper = await menu();
    await wrapper.get('input').setValue('word');
    wrapper.get('input').element.focus();
    key('ArrowUp');
    await flushPromises();
    expect(wrapper.get('li.hi').text()).toContain('sur le web');
    key('ArrowDown');
    key('ArrowDown');
    await flushPromises();
    key('Enter');
    await flushPromises();
    expect(fake.invoked('start_menu_launch')[0].args).toEqual({ id: 'mw', admin: false });
    await wrapper.get('input').setValue('wor');
    expect(wrapper.get('li.hi').text()).toContain('Word');
    wrapper.unmount();
  });

  it('closes the menu, then clears the query, then toggles on Escape', async () => {
    const wrapper = await menu();
    await wrapper.get('input').setValue('ex');
    await wrapper.findAll('.results li')[0].trigger('contextmenu');
    expect(wrapper.find('.ctx').exists()).toBe(true);
    key('Escape');
    await flushPromises();
    expect(wrapper.find('.ctx').exists()).toBe(false);
    expect(wrapper.get('input').element.value).toBe('ex');
    key('Escape');
    await flushPromises();
    expect(wrapper.get('input').element.value).toBe('');
    expect(fake.invoked('start_menu_toggle')).toHaveLength(0);
    fake.failures.start_menu_toggle = stub;
    key('Escape');
    await flushPromises();
    expect(fake.invoked('start_menu_toggle')).toHaveLength(1);
    wrapper.unmount();
  });

  it('pins from the context menu, saving the list as shown, defaults included', async () => {
    const wrapper = await menu();
    expect(wrapper.findAll('.pin .name').map((n) => n.text())).toEqual(['Word', 'Excel']);
    await wrapper.get('input').setValue('pass');
    const far = { clientX: 5000, clientY: 5000 };
    await wrapper.findAll('.results li')[0].trigger('contextmenu', far);
    const ctx = wrapper.get('.ctx');
    expect(ctx.attributes('style')).toContain(`left: ${window.innerWidth - 230}px`);
    expect(ctx.findAll('button').map((b) => b.text())).toEqual([
      'Épingler',
      'Exécuter en administrateur',
    ]);
    await ctx.findAll('button')[0].trigger('click');
    await flushPromises();
    const sent = fake.invoked('save_settings')[0].args.settings;
    expect(sent.startMenu.pinned).toEqual(['w', 'x', 'p']);
    await wrapper.get('input').setValue('');
    const pins = wrapper.findAll('.pin .name').map((n) => n.text());
    expect(pins).toEqual(['Word', 'Excel', 'Password']);
    wrapper.unmount();
  });

  it('shows the footer, the folders, the recents, and a failure in its line', async () => {
    const wrapper = await menu({ startMenu: { pinned: ['gone'], showFolders: false } });
    expect(wrapper.find('.folders').exists()).toBe(false);
    expect(wrapper.text()).toContain('Clic droit sur une appli › Épingler');
    expect(wrapper.get('.avatar').text()).toBe('J');
    expect(wrapper.get('.me b').text()).toBe('Jeanne');
    fake.failures.start_menu_open = stub;
    await wrapper.findAll('.line').at(-1).trigger('click');
    await flushPromises();
    expect(fake.invoked('start_menu_open')[0].args).toEqual({ target: '/r/a.png' });
    expect(wrapper.get('.err').text()).toBe(stub);
    wrapper.unmount();
  });
});

describe('placement panel', () => {
  const data = {
    kind: 'snap',
    hwnd: 77,
    title: 'Notes',
    topmost: true,
    opacity: 235,
    screens: [
      {
        number: 2,
        name: 'Studio',
        gdi: 'g2',
        current: false,
        x: 1920,
        y: 0,
        width: 2560,
        height: 1080,
        named: true,
        inches: 34.1,
      },
      {
        number: 1,
        name: 'Built-in',
        gdi: 'g1',
        current: true,
        x: 0,
        y: 0,
        width: 1920,
        height: 1200,
        named: false,
      },
    ],
  };
  const flyout = async (extra = {}) =>
    mount(await load('SnapFlyout'), { props: { data: { ...data, ...extra } } });

  it('names the zones, marks the opacity within 8 and offers the move', async () => {
    const wrapper = await flyout();
    const zones = wrapper.findAll('.zone').map((z) => z.attributes('aria-label'));
    expect(zones.slice(0, 3)).toEqual([
      'Deux moitiés, zone 1',
      'Deux moitiés, zone 2',
      'Trois colonnes, zone 1',
    ]);
    expect(zones).toHaveLength(26);
    expect(wrapper.findAll('.opacity .primary').map((b) => b.text())).toEqual(['90 %']);
    expect(wrapper.text()).toContain('Premier plan ✓');
    expect(wrapper.find('.move').exists()).toBe(false);
    expect(wrapper.get('.layout').attributes('style')).toContain(`aspect-ratio: ${1920 / 1200}`);
    await wrapper.findAll('.smap .tile')[1].trigger('click');
    expect(wrapper.get('.move').text()).toBe('Déplacer sur « Studio » sans changer la taille');
    expect(wrapper.get('.layout').attributes('style')).toContain(`aspect-ratio: ${2560 / 1080}`);
    wrapper.unmount();
  });

  it('sends one action at a time, with absent members as null, and shows the failure', async () => {
    const wrapper = await flyout();
    let fail;
    fake.answers.flyout_action = () => new Promise((_, reject) => (fail = reject));
    await wrapper.findAll('.zone')[1].trigger('click');
    await wrapper.get('.actions button').trigger('click');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(fake.invoked('flyout_action').map((c) => c.args)).toEqual([
      {
        hwnd: 77,
        action: 'zone',
        zone: { x: 0.5, y: 0, w: 0.5, h: 1 },
        monitor: 'g1',
        value: null,
      },
    ]);
    fail(stub);
    await flushPromises();
    expect(wrapper.get('.err').text()).toBe(stub);
    fake.answers.flyout_action = null;
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    await flushPromises();
    expect(fake.invoked('flyout_action')[1].args).toEqual({
      hwnd: 77, action: 'close', zone: null, monitor: null, value: null,
    });
    wrapper.unmount();
  });

  it('sends nothing outside the shell', async () => {
    fake.bridge = false;
    const wrapper = await flyout();
    await wrapper.get('.actions button').trigger('click');
    expect(fake.invoked('flyout_action')).toHaveLength(0);
    wrapper.unmount();
  });
});
