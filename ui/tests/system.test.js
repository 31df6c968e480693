import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh, sampleSettings } from './fresh.js';

const otherEditionOnly = 'Fonction disponible uniquement sous Windows (pas encore sur Mac)';
let core;

beforeEach(async () => {
  core = await fresh();
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  core.appStore.platform = { os: 'macos' };
  core.appStore.settings = sampleSettings();
  for (const name of ['power_plans', 'get_power_timer', 'clear_clipboard']) {
    core.fake.failures[name] = otherEditionOnly;
  }
  core.fake.answers.list_radios = [{ kind: 'wifi', name: 'Wi-Fi', on: true }];
  core.fake.answers.power_action = null;
});

afterEach(() => {
  vi.useRealTimers();
});

async function page() {
  const wrapper = mount((await import('@/pages/System.vue')).default);
  await flushPromises();
  return wrapper;
}

const toasts = () => core.appStore.toasts.map((t) => [t.text, t.kind]);
const powerLabels = (wrapper) => wrapper.findAll('.powers button').map((b) => b.text());
const armed = (wrapper) => wrapper.findAll('.powers button.danger').map((b) => b.text());
const sentActions = () => core.fake.invoked('power_action').map((c) => c.args.action);

async function press(wrapper, label) {
  const button = wrapper.findAll('.powers button').find((b) => b.text() === label);
  await button.trigger('click');
  await flushPromises();
}

async function wait(ms) {
  vi.advanceTimersByTime(ms);
  await flushPromises();
}

describe('System page, loads', () => {
  it('reads plans, radios and the timer once each, quietly, never the timer again', async () => {
    const wrapper = await page();
    expect(core.fake.names()).toEqual(['power_plans', 'list_radios', 'get_power_timer']);
    await wait(5000);
    expect(core.fake.names()).toHaveLength(3);
    expect(toasts()).toEqual([]);
    expect(powerLabels(wrapper)).toEqual(['Verrouiller', 'Veille', 'Redémarrer', 'Arrêter']);
    expect(wrapper.findAll('.plan')).toHaveLength(0);
  });

  it('re-reads a known timer each second while it stays known', async () => {
    delete core.fake.failures.get_power_timer;
    let left = 2;
    const known = { action: 'shutdown', remaining: 60 };
    core.fake.answers.get_power_timer = () => (left-- > 0 ? known : null);
    await page();
    await wait(1000);
    await wait(1000);
    await wait(1000);
    expect(core.fake.invoked('get_power_timer')).toHaveLength(3);
  });

  it.each([
    ['a failed list', null],
    ['no radio', []],
  ])('with %s says "Aucun adaptateur sans fil"', async (_, radios) => {
    if (radios) core.fake.answers.list_radios = radios;
    else core.fake.failures.list_radios = 'Aucun appareil Wi-Fi';
    const wrapper = await page();
    expect(wrapper.text()).toContain('Aucun adaptateur sans fil');
    expect(toasts()).toEqual([]);
  });
});

describe('System page, power buttons', () => {
  it.each([
    ['Verrouiller', [], 'lock'],
    ['Veille', [], 'sleep'],
    ['Redémarrer', ['Redémarrer'], 'restart'],
    ['Arrêter', ['Arrêter'], 'shutdown'],
  ])('%s acts after clicks %j plus one', async (label, first, action) => {
    const wrapper = await page();
    for (const click of first) {
      await press(wrapper, click);
      expect(sentActions()).toEqual([]);
      expect(armed(wrapper)).toEqual(['Confirmer ?']);
    }
    await press(wrapper, label === 'Verrouiller' || label === 'Veille' ? label : 'Confirmer ?');
    expect(sentActions()).toEqual([action]);
    expect(armed(wrapper)).toEqual([]);
    expect(toasts()).toEqual([]);
  });

  it('disarms 3 s after arming, and the next click arms again', async () => {
    const wrapper = await page();
    await press(wrapper, 'Redémarrer');
    await wait(2999);
    expect(armed(wrapper)).toEqual(['Confirmer ?']);
    await wait(1);
    expect(powerLabels(wrapper)).toEqual(['Verrouiller', 'Veille', 'Redémarrer', 'Arrêter']);
    await press(wrapper, 'Redémarrer');
    expect(sentActions()).toEqual([]);
    expect(armed(wrapper)).toEqual(['Confirmer ?']);
  });

  it('an older arming does not disarm a newer one', async () => {
    const wrapper = await page();
    await press(wrapper, 'Redémarrer');
    await wait(2000);
    await press(wrapper, 'Arrêter');
    expect(powerLabels(wrapper)).toEqual(['Verrouiller', 'Veille', 'Redémarrer', 'Confirmer ?']);
    await wait(2900);
    expect(armed(wrapper)).toEqual(['Confirmer ?']);
    await wait(100);
    expect(armed(wrapper)).toEqual([]);
  });

  it('a confirmed action leaves no timer to fire later', async () => {
    const wrapper = await page();
    await press(wrapper, 'Redémarrer');
    await press(wrapper, 'Confirmer ?');
    await press(wrapper, 'Arrêter');
    await wait(2999);
    expect(armed(wrapper)).toEqual(['Confirmer ?']);
  });

  it('unmounting clears the confirmation timer and the interval', async () => {
    const wrapper = await page();
    await press(wrapper, 'Arrêter');
    expect(vi.getTimerCount()).toBeGreaterThan(0);
    wrapper.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('shows a failed action as an error toast', async () => {
    core.fake.failures.power_action = 'Autorise Lumivane à contrôler System Events';
    const wrapper = await page();
    await press(wrapper, 'Veille');
    expect(toasts()).toEqual([['Autorise Lumivane à contrôler System Events', 'error']]);
  });
});

describe('System page, switches and clean-up', () => {
  it.each([
    [true, 'Anti-veille activé', true],
    [false, 'Anti-veille impossible', false],
  ])('keep-awake succeeding %s', async (succeeds, text, stored) => {
    if (succeeds) core.fake.answers.set_keep_awake = null;
    else core.fake.failures.set_keep_awake = text;
    const wrapper = await page();
    const toggle = wrapper.get('[role="switch"][aria-label="Anti-veille"]');
    await toggle.trigger('click');
    await flushPromises();
    expect(core.fake.invoked('set_keep_awake').map((c) => c.args)).toEqual([{ on: true }]);
    expect(core.appStore.settings.power.keepAwake).toBe(stored);
    expect(toggle.attributes('aria-checked')).toBe(String(stored));
    expect(toasts()).toEqual([[text, succeeds ? 'success' : 'error']]);
  });

  it('a radio switch sends its kind and takes the answered list', async () => {
    core.fake.answers.set_radio = [{ kind: 'wifi', name: 'Wi-Fi', on: false }];
    const wrapper = await page();
    const toggle = wrapper.get('[role="switch"][aria-label="Wi-Fi"]');
    expect(toggle.attributes('aria-checked')).toBe('true');
    await toggle.trigger('click');
    await flushPromises();
    const sent = core.fake.invoked('set_radio').map((c) => c.args);
    expect(sent).toEqual([{ kind: 'wifi', on: false }]);
    expect(toggle.attributes('aria-checked')).toBe('false');
    expect(toasts()).toEqual([['Wi-Fi désactivé', 'success']]);
  });

  it.each([
    ['Vider la corbeille', 'empty_recycle_bin', ['Corbeille vidée', 'success']],
    ['Vider le presse-papiers', 'clear_clipboard', [otherEditionOnly, 'error']],
    ['Relancer le Finder', 'restart_explorer', ['Finder relancé', 'success']],
    ['Relancer le Dock', 'restart_dock', ['Dock relancé', 'success']],
  ])('"%s" runs %s', async (label, command, toast) => {
    const wrapper = await page();
    const button = wrapper.findAll('.span-all button').find((b) => b.text() === label);
    await button.trigger('click');
    await flushPromises();
    expect(core.fake.names().slice(3)).toEqual([command]);
    expect(toasts()).toEqual([toast]);
  });
});

describe('System page, the timer', () => {
  const known = (action, remaining) => ({ action, remaining });
  const timerCard = (wrapper) => wrapper.find('.timer');
  const shown = (wrapper) => ['b', '.left'].map((part) => timerCard(wrapper).get(part).text());
  const startButton = (wrapper) =>
    timerCard(wrapper).findAll('button').find((b) => b.text() === 'Démarrer');

  beforeEach(() => {
    core.appStore.platform = { os: 'windows' };
    delete core.fake.failures.get_power_timer;
    core.fake.answers.get_power_timer = null;
    core.fake.answers.set_power_timer = null;
  });

  // Inputs as they start or as chosen; the time left answered is the minutes plus 5 s.
  it.each([
    [null, null, { action: 'shutdown', minutes: 60 }, 'Arrêter', ['1:00:05', '1:00:04']],
    ['hibernate', 15, { action: 'hibernate', minutes: 15 }, 'Veille prolongée', ['15:05', '15:04']],
  ])('action %s, minutes %s: starts, follows the time left, cancels', async (...row) => {
    const [action, minutes, body, label, times] = row;
    const wrapper = await page();
    const card = timerCard(wrapper);
    expect(card.get('select').element.value).toBe('shutdown');
    expect(card.findAll('option').map((o) => o.text())).toEqual([
      'Arrêter',
      'Redémarrer',
      'Veille',
      'Veille prolongée',
    ]);
    if (action) await card.get('select').setValue(action);
    if (minutes) await card.get('input[type="number"]').setValue(minutes);

    let left = body.minutes * 60 + 5;
    core.fake.answers.get_power_timer = () => known(body.action, left--);
    await startButton(wrapper).trigger('click');
    await flushPromises();
    expect(core.fake.invoked('set_power_timer').map((c) => c.args)).toEqual([body]);
    expect(core.fake.names().slice(3)).toEqual(['set_power_timer', 'get_power_timer']);
    expect(shown(wrapper)).toEqual([label, `Dans ${times[0]}`]);
    await wait(1000);
    expect(shown(wrapper)).toEqual([label, `Dans ${times[1]}`]);

    const cancel = timerCard(wrapper).findAll('button').find((b) => b.text() === 'Annuler');
    core.fake.answers.get_power_timer = null;
    await cancel.trigger('click');
    await flushPromises();
    expect(core.fake.invoked('set_power_timer').map((c) => c.args)).toEqual([
      body,
      { action: null, minutes: 0 },
    ]);
    expect(core.fake.names().slice(-2)).toEqual(['set_power_timer', 'get_power_timer']);
    expect(startButton(wrapper).exists()).toBe(true);
    await wait(3000);
    expect(core.fake.invoked('get_power_timer')).toHaveLength(4);
    expect(toasts()).toEqual([]);
  });

  it('shows a refused start as an error toast and reads the timer again', async () => {
    core.fake.failures.set_power_timer = 'Arrêt programmé impossible';
    const wrapper = await page();
    await startButton(wrapper).trigger('click');
    await flushPromises();
    expect(toasts()).toEqual([['Arrêt programmé impossible', 'error']]);
    expect(core.fake.invoked('get_power_timer')).toHaveLength(2);
    expect(startButton(wrapper).exists()).toBe(true);
  });

  it.each(['0', '2.5', ''])('refuses %j minutes', async (minutes) => {
    const wrapper = await page();
    await timerCard(wrapper).get('input[type="number"]').setValue(minutes);
    expect(startButton(wrapper).attributes('disabled')).toBeDefined();
    await startButton(wrapper).trigger('click');
    await flushPromises();
    expect(core.fake.invoked('set_power_timer')).toEqual([]);
  });

  it('is neither drawn nor sent on macOS, even with a known timer', async () => {
    core.appStore.platform = { os: 'macos' };
    core.fake.answers.get_power_timer = known('shutdown', 120);
    const wrapper = await page();
    expect(timerCard(wrapper).exists()).toBe(false);
    expect(wrapper.text()).not.toContain('Minuteur');
    for (const button of wrapper.findAll('button')) await button.trigger('click');
    await flushPromises();
    expect(core.fake.invoked('set_power_timer')).toEqual([]);
  });
});

describe('System page, the other edition', () => {
  it('shows the power plans, "Veille prolongée" and its own clean-up buttons', async () => {
    core.appStore.platform = { os: 'windows' };
    delete core.fake.failures.power_plans;
    core.fake.answers.power_plans = [
      { guid: 'a', name: 'Équilibré', active: true },
      { guid: 'b', name: 'Performances élevées', active: false },
    ];
    core.fake.answers.set_power_plan = null;
    const wrapper = await page();
    expect(powerLabels(wrapper)).toEqual([
      'Verrouiller',
      'Veille',
      'Veille prolongée',
      'Redémarrer',
      'Arrêter',
    ]);
    expect(wrapper.findAll('.span-all button').map((b) => b.text())).toEqual([
      'Vider la corbeille',
      'Supprimer les fichiers temporaires',
      'Vider le presse-papiers',
      'Relancer l’Explorateur',
    ]);
    expect(wrapper.text()).toContain('Empêche le PC et les écrans de se mettre en veille');
    await wrapper.findAll('.plan')[1].trigger('click');
    await flushPromises();
    expect(core.fake.invoked('set_power_plan').map((c) => c.args)).toEqual([{ guid: 'b' }]);
    expect(core.fake.invoked('power_plans')).toHaveLength(2);
  });
});
