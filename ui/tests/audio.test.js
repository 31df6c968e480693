import { beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh } from './fresh.js';
import { holdAnswer } from './pending.js';

let core;

const state = () => ({
  outputs: [
    { id: 'spk', name: 'Haut-parleurs MacBook', default: true, volume: 0.5, muted: false },
    { id: 'dell', name: 'DELL U2720Q', default: false, volume: 0.8, muted: false },
  ],
  inputs: [
    { id: 'mic', name: 'Micro MacBook', default: true, volume: 1, muted: false },
    { id: 'usb', name: 'Micro USB', default: false, volume: 1, muted: true },
  ],
});

beforeEach(async () => {
  core = await fresh();
  core.appStore.platform = { os: 'macos' };
  core.fake.answers.audio_state = state();
  core.fake.failures.audio_sessions =
    'Fonction disponible uniquement sous Windows (pas encore sur Mac)';
});

async function page() {
  const wrapper = mount((await import('@/pages/Audio.vue')).default);
  await flushPromises();
  return wrapper;
}

const toasts = () => core.appStore.toasts.map((t) => [t.text, t.kind]);
const cards = (wrapper) => wrapper.findAll('.out');
const micRows = (wrapper) => wrapper.findAll('.mics .row');

async function drag(slider, values) {
  const input = slider.get('input');
  for (const v of values) {
    input.element.value = String(v);
    await input.trigger('input');
  }
  await input.trigger('change');
  await flushPromises();
}

describe('Audio page', () => {
  it('loads the state, then the sessions, quietly, and shows outputs and microphones', async () => {
    const wrapper = await page();
    expect(core.fake.names()).toEqual(['audio_state', 'audio_sessions']);
    expect(toasts()).toEqual([]);
    expect(cards(wrapper).map((c) => [c.get('.name').text(), c.get('.chip').text()])).toEqual([
      ['Haut-parleurs MacBook', 'Par défaut'],
      ['DELL U2720Q', 'Utiliser'],
    ]);
    expect(cards(wrapper)[1].get('.val').text()).toBe('80%');
    expect(wrapper.get('.mics .sub').text()).toBe('Raccourci global : ⌃ ⌥ ⇧ M');
    const mic = (r) => [r.get('b').text(), r.get('small').text(), r.get('.state').text()];
    expect(micRows(wrapper).map(mic)).toEqual([
      ['Micro MacBook', 'Micro par défaut', 'Actif'],
      ['Micro USB', '', 'Coupé'],
    ]);
    expect(wrapper.find('.apps').exists()).toBe(false);
  });

  it.each([
    ['no input device', () => ({ outputs: state().outputs, inputs: [] }), 2],
    ['a failed state', null, 0],
  ])('with %s says "Aucun micro détecté"', async (_, answer, outputs) => {
    if (answer) core.fake.answers.audio_state = answer();
    else core.fake.failures.audio_state = 'CoreAudio ne répond pas';
    const wrapper = await page();
    expect(cards(wrapper)).toHaveLength(outputs);
    expect(wrapper.get('.mics .empty').text()).toBe('Aucun micro détecté');
    expect(toasts()).toEqual([]);
  });

  it('sends one volume, divided by 100, on release; a failure returns to the last', async () => {
    core.fake.answers.set_audio_volume = null;
    const wrapper = await page();
    const slider = cards(wrapper)[1];
    await drag(slider, [79, 60, 45, 37]);
    expect(core.fake.invoked('set_audio_volume').map((c) => c.args)).toEqual([
      { id: 'dell', volume: 0.37 },
    ]);
    expect(slider.get('.val').text()).toBe('37%');

    core.fake.failures.set_audio_volume = 'Le volume se règle sur l’appareil';
    await drag(slider, [38, 90]);
    expect(core.fake.invoked('set_audio_volume').map((c) => c.args.volume)).toEqual([0.37, 0.9]);
    expect(slider.get('.val').text()).toBe('37%');
    expect(toasts()).toEqual([['Le volume se règle sur l’appareil', 'error']]);
  });

  it.each([
    [true, 'Réactiver', 'mute'],
    [false, 'Couper', 'volume'],
  ])('output mute succeeding %s shows %s', async (succeeds, tooltip) => {
    const answer = holdAnswer(core.fake, 'set_audio_mute', {
      fail: succeeds ? undefined : 'Coupure du son impossible',
    });
    const wrapper = await page();
    const button = cards(wrapper)[0].get('button.mute');
    await button.trigger('click');
    await flushPromises();
    expect(button.attributes('aria-label')).toBe('Couper'); // unmoved until the answer
    answer();
    await flushPromises();
    expect(core.fake.invoked('set_audio_mute').map((c) => c.args)).toEqual([
      { id: 'spk', input: false, muted: true },
    ]);
    expect(button.attributes('aria-label')).toBe(tooltip);
    expect(button.attributes('title')).toBe(tooltip);
    expect(toasts()).toEqual(succeeds ? [] : [['Coupure du son impossible', 'error']]);
  });

  it.each([
    [0, true, 'Micro coupé', { id: 'mic', input: true, muted: true }],
    [1, true, 'Micro réactivé', { id: 'usb', input: true, muted: false }],
    [0, false, 'Micro coupé', { id: 'mic', input: true, muted: true }],
  ])('microphone %i switched, success %s', async (row, succeeds, text, args) => {
    const answer = holdAnswer(core.fake, 'set_audio_mute', {
      fail: succeeds ? undefined : 'Micro introuvable',
    });
    const wrapper = await page();
    const toggle = micRows(wrapper)[row].get('[role="switch"]');
    const before = toggle.attributes('aria-checked');
    expect(toggle.attributes('aria-label')).toBe(micRows(wrapper)[row].get('b').text());
    await toggle.trigger('click');
    await flushPromises();
    expect(toggle.attributes('aria-checked')).toBe(before);
    answer();
    await flushPromises();
    expect(core.fake.invoked('set_audio_mute').map((c) => c.args)).toEqual([args]);
    const after = succeeds ? String(before !== 'true') : before;
    expect(toggle.attributes('aria-checked')).toBe(after);
    expect(micRows(wrapper)[row].get('.state').text()).toBe(after === 'true' ? 'Actif' : 'Coupé');
    expect(toasts()).toEqual([succeeds ? [text, 'success'] : ['Micro introuvable', 'error']]);
  });

  it.each([
    ['a click', (card) => card.trigger('click')],
    ['Enter', (card) => card.trigger('keydown', { key: 'Enter' })],
    ['Space', (card) => card.trigger('keydown', { key: ' ' })],
  ])('%s on another output makes it the default and takes the answer', async (_, act) => {
    const next = state();
    next.outputs[0].default = false;
    next.outputs[1].default = true;
    core.fake.answers.set_default_audio = next;
    const wrapper = await page();
    await act(cards(wrapper)[1]);
    await flushPromises();
    expect(core.fake.invoked('set_default_audio').map((c) => c.args)).toEqual([{ id: 'dell' }]);
    expect(toasts()).toEqual([['Son envoyé vers DELL U2720Q', 'success']]);
    expect(cards(wrapper).map((c) => c.get('.chip').text())).toEqual(['Utiliser', 'Par défaut']);
    expect(cards(wrapper)[1].attributes('tabindex')).toBeUndefined();
  });

  it('keeps the default output when its card, or another card’s controls, are used', async () => {
    core.fake.answers.set_audio_mute = null;
    core.fake.answers.set_audio_volume = null;
    const wrapper = await page();
    const [first, second] = cards(wrapper);
    await first.trigger('click');
    await first.trigger('keydown', { key: 'Enter' });
    await second.get('button.mute').trigger('click');
    await second.get('button.mute').trigger('keydown', { key: 'Enter' });
    await drag(second, [20]);
    await second.get('.controls').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('set_default_audio')).toEqual([]);
    expect(core.fake.invoked('set_audio_mute')).toHaveLength(1);
    expect(core.fake.invoked('set_audio_volume')).toHaveLength(1);
  });

  describe('per-application volume', () => {
    const sessions = () => [
      { id: 4120, name: 'Lecteur', volume: 0.5 },
      { id: 88, name: 'Visio', volume: 1 },
    ];
    const rows = (wrapper) => wrapper.findAll('.apps .row');

    beforeEach(() => {
      delete core.fake.failures.audio_sessions;
      core.fake.answers.audio_sessions = sessions();
      core.fake.answers.set_session_volume = null;
    });

    it('sends one volume per release; a failure returns to the last confirmed', async () => {
      core.appStore.platform = { os: 'windows' };
      const wrapper = await page();
      const row = (r) => [r.get('b').text(), r.get('.val').text()];
      expect(rows(wrapper).map(row)).toEqual([
        ['Lecteur', '50%'],
        ['Visio', '100%'],
      ]);
      await drag(rows(wrapper)[1], [80, 61, 42]);
      expect(core.fake.invoked('set_session_volume').map((c) => c.args)).toEqual([
        { id: 88, volume: 0.42 },
      ]);
      expect(rows(wrapper)[1].get('.val').text()).toBe('42%');

      core.fake.failures.set_session_volume = 'Session audio introuvable';
      await drag(rows(wrapper)[1], [90]);
      const volumes = core.fake.invoked('set_session_volume').map((c) => c.args.volume);
      expect(volumes).toEqual([0.42, 0.9]);
      expect(rows(wrapper).map(row)).toEqual([
        ['Lecteur', '50%'],
        ['Visio', '42%'],
      ]);
      expect(toasts()).toEqual([['Session audio introuvable', 'error']]);
      expect(core.fake.invoked('set_audio_volume')).toEqual([]);
    });

    it('is neither drawn nor sent on macOS, even with sessions answered', async () => {
      const wrapper = await page();
      expect(wrapper.find('.apps').exists()).toBe(false);
      expect(wrapper.text()).not.toContain('Volume par application');
      for (const card of cards(wrapper)) await drag(card, [10]);
      expect(core.fake.invoked('set_audio_volume')).toHaveLength(2);
      expect(core.fake.invoked('set_session_volume')).toEqual([]);
    });
  });

  it('reloads on "Actualiser"', async () => {
    const wrapper = await page();
    core.fake.answers.audio_state = { outputs: [], inputs: [] };
    await wrapper.get('button[aria-label="Actualiser"]').trigger('click');
    await flushPromises();
    expect(core.fake.names()).toEqual([
      'audio_state',
      'audio_sessions',
      'audio_state',
      'audio_sessions',
    ]);
    expect(cards(wrapper)).toHaveLength(0);
  });
});
