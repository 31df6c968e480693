import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh, sampleSettings } from './fresh.js';

let core;
beforeEach(async () => {
  core = await fresh();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 11, 16, 10, 0));
});
afterEach(() => vi.useRealTimers());

const display = (number, more = {}) => ({
  id: `610-a050-${number}`,
  name: 'Dell U2720Q',
  active: true,
  primary: number === 1,
  x: (number - 1) * 2560,
  y: 0,
  width: 2560,
  height: 1440,
  number,
  alias: '',
  brand: 'Dell',
  model: 'U2720Q',
  widthMm: 597,
  heightMm: 336,
  inches: 27.2,
  ...more,
});
const audio = (muted) => ({
  outputs: [],
  inputs: [
    { id: '40', name: 'Autre', default: false, volume: 1, muted: !muted },
    { id: '41', name: 'Micro intégré', default: true, volume: 1, muted },
  ],
});

async function showDashboard({ os = 'macos', settings = sampleSettings(), answers = {} } = {}) {
  core.appStore.platform = { os };
  core.appStore.settings = settings;
  core.appStore.system = { user: 'Lou' };
  core.fake.answers = {
    list_displays: [display(1), display(2)],
    get_appearance: { appsDark: false },
    audio_state: audio(false),
    ...answers,
  };
  const Dashboard = (await import('@/pages/Dashboard.vue')).default;
  const wrapper = mount(Dashboard);
  await flushPromises();
  return wrapper;
}

const loads = () =>
  core.fake
    .names()
    .filter((n) => ['list_displays', 'get_appearance', 'audio_state'].includes(n));
const card = (wrapper, title) => wrapper.findAll('.cards .card').find((c) => c.get('h2').text() === title);
const toasts = () => core.appStore.toasts.map(({ text, kind }) => [text, kind]);

describe('Dashboard greeting', () => {
  it.each([
    [5, 59, 'Bonne nuit'],
    [6, 0, 'Bonjour'],
    [12, 0, 'Bon après-midi'],
    [18, 0, 'Bonsoir'],
  ])('at %d:%d says %s and keeps it', async (hour, minute, greeting) => {
    vi.setSystemTime(new Date(2026, 11, 16, hour, minute));
    const wrapper = await showDashboard();
    expect(wrapper.get('.hello').text()).toBe(`${greeting}, Lou`);
    vi.setSystemTime(new Date(2026, 11, 16, hour + 1, minute));
    core.appStore.tick += 1;
    await flushPromises();
    expect(wrapper.get('.hello').text()).toBe(`${greeting}, Lou`);
  });

  it.each([null, { user: '' }])('has no name with system facts %o', async (system) => {
    const wrapper = await showDashboard();
    core.appStore.system = system;
    await flushPromises();
    expect(wrapper.get('.hello').text()).toBe('Bonjour');
  });
});

describe('Dashboard state', () => {
  it.each([
    ['one display', [display(1)], '1 écran'],
    ['two displays', [display(1), display(2)], '2 écrans'],
  ])('counts %s and draws them on the map', async (_name, list, chip) => {
    const wrapper = await showDashboard({ answers: { list_displays: list } });
    expect(wrapper.get('.chip.on').text()).toBe(chip);
    expect(wrapper.findAll('.smap button.tile')).toHaveLength(list.length);
  });

  it('loads one command after the other, then once more per tick', async () => {
    let answerDisplays;
    const wrapper = await showDashboard({
      answers: { list_displays: () => new Promise((resolve) => (answerDisplays = resolve)) },
    });
    expect(loads()).toEqual(['list_displays']);
    answerDisplays([display(1)]);
    await flushPromises();
    expect(loads()).toEqual(['list_displays', 'get_appearance', 'audio_state']);
    core.fake.answers.list_displays = [display(1)];
    core.appStore.tick += 1;
    await flushPromises();
    expect(loads()).toHaveLength(6);
    wrapper.unmount();
    core.appStore.tick += 1;
    await flushPromises();
    expect(loads()).toHaveLength(6);
  });

  it.each([
    ['list_displays', (w) => w.get('.chip.on').text(), '0 écran'],
    ['get_appearance', (w) => card(w, 'Mode sombre').get('.state').text(), 'Désactivé'],
    ['audio_state', (w) => card(w, 'Micro').get('.state').text(), 'Actif'],
  ])('a failed %s gives the neutral state, silently', async (command, read, neutral) => {
    const wrapper = await showDashboard({
      answers: { get_appearance: { appsDark: true }, audio_state: audio(true) },
    });
    core.fake.failures[command] = 'Indisponible';
    core.appStore.tick += 1;
    await flushPromises();
    expect(read(wrapper)).toBe(neutral);
    expect(core.appStore.toasts).toEqual([]);
  });

  it('labels its switches with their card titles', async () => {
    const wrapper = await showDashboard();
    expect(wrapper.findAll('[role="switch"]').map((s) => s.attributes('aria-label'))).toEqual([
      'Mode sombre',
      'Anti-veille',
      'Micro',
    ]);
  });

  it('opens the displays page when a display is picked', async () => {
    const wrapper = await showDashboard();
    await wrapper.findAll('.smap button.tile')[1].trigger('click');
    expect(core.appStore.view).toBe('displays');
  });
});

describe('Dashboard switches', () => {
  const flip = async (wrapper, title) => {
    await card(wrapper, title).get('[role="switch"]').trigger('click');
    await flushPromises();
  };

  it('dark mode follows the answer, and stays put after a refusal', async () => {
    const wrapper = await showDashboard({
      answers: { set_appearance: { appearance: { appsDark: true }, restartExplorer: false } },
    });
    await flip(wrapper, 'Mode sombre');
    expect(core.fake.invoked('set_appearance')[0].args).toEqual({ key: 'darkMode', value: true });
    expect(card(wrapper, 'Mode sombre').get('.state').text()).toBe('Activé');
    core.fake.failures.set_appearance = 'Réglage refusé';
    await flip(wrapper, 'Mode sombre');
    expect(core.fake.invoked('set_appearance')[1].args.value).toBe(false);
    expect(card(wrapper, 'Mode sombre').get('[role="switch"]').attributes('aria-checked')).toBe(
      'true',
    );
    expect(toasts()).toEqual([
      ['Mode sombre activé', 'success'],
      ['Réglage refusé', 'error'],
    ]);
  });

  it('keep-awake changes the settings copy only when the command succeeded', async () => {
    const wrapper = await showDashboard({ answers: { set_keep_awake: null } });
    await flip(wrapper, 'Anti-veille');
    expect(core.fake.invoked('set_keep_awake')[0].args).toEqual({ on: true });
    expect(core.appStore.settings.power.keepAwake).toBe(true);
    expect(card(wrapper, 'Anti-veille').get('.state').text()).toBe('Activé');
    expect(wrapper.findAll('.chip.on').map((c) => c.text())).toContain('Anti-veille actif');

    core.fake.failures.set_keep_awake = 'caffeinate : introuvable';
    await flip(wrapper, 'Anti-veille');
    expect(core.fake.invoked('set_keep_awake')[1].args).toEqual({ on: false });
    expect(core.appStore.settings.power.keepAwake).toBe(true);
    expect(card(wrapper, 'Anti-veille').get('[role="switch"]').attributes('aria-checked')).toBe(
      'true',
    );
    expect(toasts()).toEqual([
      ['Le PC ne se mettra plus en veille', 'success'],
      ['caffeinate : introuvable', 'error'],
    ]);
  });

  it('keep-awake off says so', async () => {
    const settings = sampleSettings();
    settings.power.keepAwake = true;
    const wrapper = await showDashboard({ settings, answers: { set_keep_awake: null } });
    await flip(wrapper, 'Anti-veille');
    expect(core.appStore.settings.power.keepAwake).toBe(false);
    expect(toasts()).toEqual([['Mise en veille normale', 'success']]);
  });

  it('a muted microphone gives the info toast and one reload', async () => {
    const wrapper = await showDashboard({ answers: { toggle_mic: true } });
    expect(card(wrapper, 'Micro').get('.state').text()).toBe('Actif');
    expect(card(wrapper, 'Micro').findComponent({ name: 'Icon' }).props('name')).toBe('mic');
    core.fake.answers.audio_state = audio(true);
    await flip(wrapper, 'Micro');
    expect(toasts()).toEqual([['Micro coupé', 'info']]);
    expect(loads()).toEqual([
      'list_displays',
      'get_appearance',
      'audio_state',
      'list_displays',
      'get_appearance',
      'audio_state',
    ]);
    expect(card(wrapper, 'Micro').get('.state').text()).toBe('Coupé');
    expect(card(wrapper, 'Micro').findComponent({ name: 'Icon' }).props('name')).toBe('micoff');
    expect(card(wrapper, 'Micro').get('[role="switch"]').attributes('aria-checked')).toBe('false');
  });

  it('a failed microphone toggle gives neither info toast nor reload', async () => {
    const wrapper = await showDashboard();
    core.fake.failures.toggle_mic = 'Aucun micro';
    await flip(wrapper, 'Micro');
    expect(toasts()).toEqual([['Aucun micro', 'error']]);
    expect(loads()).toHaveLength(3);
  });

  it('shows the shortcut of the microphone in the macOS form', async () => {
    const wrapper = await showDashboard();
    expect(card(wrapper, 'Micro').get('.sub').text()).toBe('Raccourci : ⌃ ⌥ ⇧ M');
  });
});

describe('Dashboard quick actions', () => {
  it('on macOS runs the six actions in order, each with its toast', async () => {
    const wrapper = await showDashboard();
    const buttons = wrapper.findAll('.qa');
    expect(buttons.map((b) => [b.get('.ql').text(), b.get('.qh').text()])).toEqual([
      ['Écrans en veille', 'Éteint l’image ; la souris les rallume'],
      ['Masquer les autres applis', 'Garde seulement l’appli active'],
      ['Verrouiller', 'Écran de verrouillage, tout reste ouvert'],
      ['Vider la corbeille', 'Libère de la place sur le disque'],
      ['Relancer le Finder', 'Si le Finder ne répond plus'],
      ['Relancer le Dock', 'Si le Dock ou Mission Control bloque'],
    ]);
    for (const button of buttons) {
      await button.trigger('click');
      await flushPromises();
    }
    const actions = core.fake.calls.filter(
      (c) => typeof c === 'object' && !loads().includes(c.name),
    );
    expect(actions).toEqual([
      { name: 'monitors_off', args: {} },
      { name: 'minimize_others', args: {} },
      { name: 'power_action', args: { action: 'lock' } },
      { name: 'empty_recycle_bin', args: {} },
      { name: 'restart_explorer', args: {} },
      { name: 'restart_dock', args: {} },
    ]);
    expect(toasts()).toEqual([
      ['Les autres applis sont masquées', 'success'],
      ['Corbeille vidée', 'success'],
      ['Finder relancé', 'success'],
      ['Dock relancé', 'success'],
    ]);
    expect(wrapper.text()).not.toContain('Scénarios');
    expect(wrapper.findAll('.chip').map((c) => c.text())).toEqual(['2 écrans', 'Veille normale']);
  });

  it('a failing action shows the command’s message', async () => {
    const wrapper = await showDashboard();
    core.fake.failures.power_action = 'PERM: autorise Lumivane';
    await wrapper.findAll('.qa')[2].trigger('click');
    await flushPromises();
    expect(toasts()).toEqual([['PERM: autorise Lumivane', 'error']]);
  });
});

describe('Dashboard, the other edition', () => {
  const otherEditionSettings = () => ({
    ...sampleSettings(),
    taskbar: { effect: 'blur' },
    displays: { disabled: ['610-a050-2'] },
    scenarios: [
      { id: 's1', name: 'Mode jeu', color: '#FF6B6B', hotkey: 'Ctrl+Alt+J' },
      { id: 's2', name: 'Soirée', color: '#8B5CF6' },
    ],
  });

  it('shows its own chips, texts and actions', async () => {
    const wrapper = await showDashboard({
      os: 'windows',
      settings: otherEditionSettings(),
      answers: { list_displays: [display(1), display(2, { active: false })] },
    });
    expect(wrapper.get('h1').text()).toBe('Ton Windows, exactement comme tu l’aimes.');
    expect(wrapper.findAll('.chip').map((c) => c.text())).toEqual([
      '1 / 2 écrans allumés',
      'Barre : Floue',
      'Veille normale',
      '2 scénarios',
    ]);
    expect(card(wrapper, 'Mode sombre').get('.sub').text()).toBe('Windows et applications');
    expect(card(wrapper, 'Anti-veille').get('.sub').text()).toBe(
      'Garder le PC et les écrans éveillés',
    );
    expect(card(wrapper, 'Micro').get('.sub').text()).toBe('Raccourci : Ctrl + Alt + Maj + M');
    expect(wrapper.findAll('.qa').map((b) => b.get('.ql').text())).toEqual([
      'Rallumer les écrans',
      'Écrans en veille',
      'Réduire les autres fenêtres',
      'Verrouiller',
      'Vider la corbeille',
      'Relancer l’Explorateur',
    ]);
    expect(wrapper.findAll('.scene').map((s) => s.text())).toEqual(['Mode jeuCtrlAltJ', 'Soirée']);
  });

  it('"Rallumer les écrans" adopts the answered list and clears the disabled ones', async () => {
    const wrapper = await showDashboard({
      os: 'windows',
      settings: otherEditionSettings(),
      answers: {
        enable_all_displays: [display(1), display(2), display(3)],
        save_settings: (args) => args.settings,
      },
    });
    await wrapper.findAll('.qa')[0].trigger('click');
    await flushPromises();
    expect(wrapper.get('.chip.on').text()).toBe('3 / 3 écrans allumés');
    expect(core.fake.invoked('save_settings')[0].args.settings.displays.disabled).toEqual([]);
    expect(core.appStore.settings.displays.disabled).toEqual([]);
    expect(toasts()).toEqual([['Tous les écrans sont allumés', 'success']]);
  });

  it('"Rallumer les écrans" refused saves nothing', async () => {
    const wrapper = await showDashboard({ os: 'windows', settings: otherEditionSettings() });
    core.fake.failures.enable_all_displays = 'Réservé à Windows';
    await wrapper.findAll('.qa')[0].trigger('click');
    await flushPromises();
    expect(core.fake.invoked('save_settings')).toEqual([]);
    expect(toasts()).toEqual([['Réservé à Windows', 'error']]);
  });

  it.each([
    [[], ['Scénario « Mode jeu » appliqué', 'success']],
    [['Son : introuvable', 'Wi-Fi : refusé'], ['Son : introuvable · Wi-Fi : refusé', 'error']],
  ])('runs a scenario answering %o', async (answer, toast) => {
    const wrapper = await showDashboard({
      os: 'windows',
      settings: otherEditionSettings(),
      answers: { run_scenario: answer },
    });
    await wrapper.get('.scene').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('run_scenario')[0].args).toEqual({ id: 's1' });
    expect(toasts()).toEqual([toast]);
  });

  it('invites to create a scenario when there is none, and links to the scenarios', async () => {
    const wrapper = await showDashboard({ os: 'windows' });
    expect(wrapper.get('.empty').text()).toBe(
      'Crée ton premier scénario : un clic pour passer en « Mode jeu », « Soirée » ou « Présentation ».',
    );
    await wrapper.get('.section-row .btn').trigger('click');
    expect(core.appStore.view).toBe('scenarios');
  });
});
