import { beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh } from './fresh.js';

let core;
let fake;
const load = async (path) => (await import(path)).default;

const stored = () => ({
  general: { startupScenario: 'b' },
  windows: { profiles: [{ id: 'l1', name: 'Bureau' }] },
  scenarios: [
    {
      id: 'a',
      name: 'Soirée',
      color: '#8B5CF6',
      icon: '',
      hotkey: 'Ctrl+Alt+S',
      schedule: ['22:00'],
      actions: { darkMode: true, volume: 0.3 },
    },
    { id: 'b', name: 'Travail', color: '', icon: '', hotkey: null, schedule: [], actions: {} },
  ],
});

beforeEach(async () => {
  core = await fresh();
  fake = core.fake;
  core.appStore.settings = stored();
  fake.answers = {
    list_displays: [
      { id: 'm1', number: 1, name: 'Intégré', primary: true, active: true },
      { id: 'm2', number: 2, name: 'U27', primary: false, active: true },
    ],
    audio_state: { outputs: [{ id: '42', name: 'Haut-parleurs', default: true }], inputs: [] },
    save_settings: (args) => args.settings,
  };
  fake.failures.power_plans = 'Fonction disponible uniquement sous Windows (pas encore sur Mac)';
});

async function page() {
  const wrapper = mount(await load('@/pages/Scenarios.vue'), { attachTo: document.body });
  await flushPromises();
  return wrapper;
}
const toasts = () => core.appStore.toasts.map((t) => [t.kind, t.text]);
const button = (wrapper, text) => wrapper.findAll('button').find((b) => b.text() === text);
const savedScenarios = () => fake.invoked('save_settings').at(-1).args.settings.scenarios;

describe('Scenarios page', () => {
  it('loads displays, power plans and sound one after the other and draws the cards', async () => {
    const wrapper = await page();
    expect(fake.names()).toEqual(['list_displays', 'power_plans', 'audio_state']);
    const cards = wrapper.findAll('.card.scen');
    expect(cards.map((c) => c.findAll('.chip').map((chip) => chip.text()))).toEqual([
      ['Thème sombre', 'Volume 30 %', 'Ctrl+Alt+S', '22:00'],
      ['Aucune action', 'Au démarrage'],
    ]);
    expect(wrapper.findAll('.tpl b').map((b) => b.text())).toEqual([
      'Mode jeu',
      'Soirée',
      'Présentation',
      'Concentration',
    ]);
    wrapper.unmount();
  });

  it.each([
    [[], ['success', '« Soirée » appliqué']],
    [['Thème : refusé', 'Volume : muet'], ['error', 'Thème : refusé · Volume : muet']],
  ])('"Lancer" answered %o shows %o', async (answer, toast) => {
    fake.answers.run_scenario = answer;
    const wrapper = await page();
    await wrapper.findAll('.card.scen')[0].findAll('button').at(-1).trigger('click');
    await flushPromises();
    expect(fake.invoked('run_scenario')[0].args).toEqual({ id: 'a' });
    expect(toasts()).toEqual([toast]);
    wrapper.unmount();
  });

  it('refuses an empty name and keeps the editor', async () => {
    const wrapper = await page();
    await button(wrapper, 'Nouveau scénario').trigger('click');
    await wrapper.get('[aria-label="Nom du scénario"]').setValue('   ');
    await button(wrapper, 'Enregistrer').trigger('click');
    await flushPromises();
    expect(toasts()).toEqual([['error', 'Donne un nom au scénario']]);
    expect(fake.invoked('save_settings')).toHaveLength(0);
    expect(wrapper.find('[role="dialog"]').exists()).toBe(true);
    wrapper.unmount();
  });

  it('stores a new scenario with its switched-on actions and their defaults, closes', async () => {
    const wrapper = await page();
    await button(wrapper, 'Nouveau scénario').trigger('click');
    expect(wrapper.get('[role="dialog"] h2').text()).toBe('Nouveau scénario');
    await wrapper.get('[aria-label="Nom du scénario"]').setValue(' Nuit ');
    const labels = ['Sortie audio', 'Volume', 'Anti-veille', 'Lumière chaude', 'Écrans éteints'];
    for (const label of labels) {
      await wrapper.get(`[role="switch"][aria-label="${label}"]`).trigger('click');
    }
    await button(wrapper, 'Ajouter').trigger('click');
    await button(wrapper, 'Ajouter').trigger('click');
    await button(wrapper, 'Enregistrer').trigger('click');
    await flushPromises();
    const added = savedScenarios()[2];
    expect(added).toMatchObject({
      name: 'Nuit',
      color: '#8B5CF6',
      hotkey: null,
      schedule: ['22:00'],
      actions: { displaysOff: [], audioOutput: '42', volume: 0.5, keepAwake: true, warmth: 40 },
    });
    expect(Object.keys(added.actions)).toHaveLength(5);
    expect(added.id).toMatch(/^[0-9a-f]+$/);
    expect(toasts()).toEqual([['success', '« Nuit » enregistré']]);
    expect(wrapper.find('[role="dialog"]').exists()).toBe(false);
    wrapper.unmount();
  });

  it('replaces an edited scenario by its id and drops an action switched off', async () => {
    const wrapper = await page();
    await wrapper.get('.card.scen [aria-label="Modifier"]').trigger('click');
    expect(wrapper.get('[role="dialog"] h2').text()).toBe('Modifier le scénario');
    await wrapper.get('[role="switch"][aria-label="Volume"]').trigger('click');
    await button(wrapper, 'Enregistrer').trigger('click');
    await flushPromises();
    expect(savedScenarios().map((s) => [s.id, s.name, s.actions])).toEqual([
      ['a', 'Soirée', { darkMode: true }],
      ['b', 'Travail', {}],
    ]);
    wrapper.unmount();
  });

  it('keeps the editor and what was set in it after a failed save', async () => {
    fake.failures.save_settings = 'Écriture impossible';
    const wrapper = await page();
    await button(wrapper, 'Nouveau scénario').trigger('click');
    await wrapper.get('[aria-label="Nom du scénario"]').setValue('Nuit');
    await button(wrapper, 'Enregistrer').trigger('click');
    await flushPromises();
    expect(toasts()).toEqual([['error', 'Écriture impossible']]);
    expect(wrapper.get('[aria-label="Nom du scénario"]').element.value).toBe('Nuit');
    delete fake.failures.save_settings;
    await button(wrapper, 'Enregistrer').trigger('click');
    await flushPromises();
    expect(wrapper.find('[role="dialog"]').exists()).toBe(false);
    wrapper.unmount();
  });

  it('deletes a scenario and the start-up choice that pointed to it', async () => {
    const wrapper = await page();
    await wrapper.findAll('.card.scen')[1].get('[aria-label="Modifier"]').trigger('click');
    await button(wrapper, 'Supprimer').trigger('click');
    await flushPromises();
    const sent = fake.invoked('save_settings')[0].args.settings;
    expect(sent.scenarios.map((s) => s.id)).toEqual(['a']);
    expect(sent.general.startupScenario).toBeNull();
    expect(toasts()).toEqual([['success', 'Scénario supprimé']]);
    expect(wrapper.findAll('.card.scen')).toHaveLength(1);
    wrapper.unmount();
  });

  it('saves the start-up choice at once, under the id the new scenario will keep', async () => {
    const wrapper = await page();
    await wrapper.findAll('.tpl')[1].trigger('click');
    const startup = '[role="switch"][aria-label="Appliquer au démarrage de Windows"]';
    await wrapper.get(startup).trigger('click');
    await flushPromises();
    const id = fake.invoked('save_settings')[0].args.settings.general.startupScenario;
    expect(id).toMatch(/^[0-9a-f]+$/);
    await button(wrapper, 'Enregistrer').trigger('click');
    await flushPromises();
    expect(savedScenarios()[2]).toMatchObject({
      id,
      name: 'Soirée',
      actions: { darkMode: true, warmth: 55, volume: 0.3 },
    });
    wrapper.unmount();
  });
});

describe('HotkeyInput', () => {
  async function input(value = null) {
    const wrapper = mount(await load('@/pages/scenarios/HotkeyInput.vue'), {
      props: {
        modelValue: value,
        'onUpdate:modelValue': (v) => wrapper.setProps({ modelValue: v }),
      },
      attachTo: document.body,
    });
    return wrapper;
  }
  const keys = (wrapper) => wrapper.findAll('kbd').map((k) => k.text());

  it('records a combination once listening, and stops', async () => {
    const wrapper = await input();
    expect(wrapper.text()).toBe('Aucun raccourci');
    await wrapper.trigger('keydown', { code: 'KeyU', ctrlKey: true, altKey: true });
    expect(wrapper.emitted('update:modelValue')).toBeUndefined();
    await wrapper.trigger('click');
    expect(wrapper.text()).toBe('Appuie sur la combinaison…');
    await wrapper.trigger('keydown', { code: 'KeyU' });
    expect(wrapper.text()).toBe('Appuie sur la combinaison…');
    await wrapper.trigger('keydown', { code: 'KeyU', ctrlKey: true, altKey: true });
    expect(keys(wrapper)).toEqual(['Ctrl', 'Alt', 'U']);
    await wrapper.trigger('click');
    await wrapper.trigger('keydown', { code: 'F5' });
    expect(keys(wrapper)).toEqual(['F5']);
    wrapper.unmount();
  });

  it('clears with Backspace, keeps the value on Escape and on blur', async () => {
    const wrapper = await input('Ctrl+K');
    await wrapper.trigger('click');
    await wrapper.trigger('keydown', { code: 'Escape', key: 'Escape' });
    expect(keys(wrapper)).toEqual(['Ctrl', 'K']);
    await wrapper.trigger('click');
    await wrapper.trigger('blur');
    expect(wrapper.text()).toBe('CtrlK');
    await wrapper.trigger('keydown', { code: 'KeyJ', ctrlKey: true });
    expect(keys(wrapper)).toEqual(['Ctrl', 'K']);
    await wrapper.trigger('click');
    await wrapper.trigger('keydown', { code: 'Backspace', key: 'Backspace' });
    expect(wrapper.text()).toBe('Aucun raccourci');
    wrapper.unmount();
  });
});
