import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh, sampleSettings } from './fresh.js';

const wait = { timeout: 5000 };

let core;
const load = async (path) => (await import(path)).default;

beforeEach(async () => {
  core = await fresh();
});

describe('Sidebar', () => {
  const labels = (wrapper) => wrapper.findAll('.nav').map((b) => b.text());

  it('lists every page until the platform is known, then the macOS list', async () => {
    const wrapper = mount(await load('@/components/frame/Sidebar.vue'));
    expect(labels(wrapper)).toEqual([
      'Accueil',
      'Fenêtres',
      'Écrans',
      'Démarrer et barre',
      'Apparence',
      'Son',
      'Système',
      'Scénarios',
      'Avis et idées',
      'Paramètres',
    ]);
    core.appStore.platform = { os: 'macos' };
    await flushPromises();
    expect(labels(wrapper)).toEqual([
      'Accueil',
      'Fenêtres',
      'Écrans',
      'Bureau et Dock',
      'Son',
      'Système',
      'Avis et idées',
      'Paramètres',
    ]);
  });

  it('marks the current view and changes it on a click', async () => {
    const wrapper = mount(await load('@/components/frame/Sidebar.vue'));
    const button = (text) => wrapper.findAll('.nav').find((b) => b.text() === text);
    expect(button('Accueil').classes()).toContain('active');
    await button('Paramètres').trigger('click');
    expect(core.appStore.view).toBe('settings');
    expect(button('Paramètres').classes()).toContain('active');
    expect(button('Accueil').classes()).not.toContain('active');
  });

  it.each([
    [{ os: 'macOS Sonoma', version: '14.5', build: 0 }, 'macOS Sonoma', '14.5'],
    [{ os: 'Windows 11', version: '23H2', build: 22631 }, 'Windows 11', '23H2 · build 22631'],
  ])('shows the system block for %o', async (system, os, line) => {
    const wrapper = mount(await load('@/components/frame/Sidebar.vue'));
    expect(wrapper.find('.sys').exists()).toBe(false);
    core.appStore.system = system;
    await flushPromises();
    expect(wrapper.get('.sys .os').text()).toBe(os);
    expect(wrapper.get('.sys .ver').text()).toBe(line);
  });

  it('opens the maker’s site from the credit and stays quiet when that fails', async () => {
    const wrapper = mount(await load('@/components/frame/Sidebar.vue'));
    expect(wrapper.get('.credit').text()).toBe('Développé par Quenmark');
    core.fake.failures['opener.openUrl'] = 'refusé';
    await wrapper.get('.credit').trigger('click');
    await vi.waitFor(() => expect(core.fake.invoked('opener.openUrl')).toHaveLength(1), wait);
    expect(core.fake.invoked('opener.openUrl')[0].args.url).toMatch(/^https:\/\//);
    expect(core.appStore.toasts).toEqual([]);
  });
});

describe('TitleBar', () => {
  it('on macOS leaves the window buttons to the system', async () => {
    core.appStore.platform = { os: 'macos' };
    const wrapper = mount(await load('@/components/frame/TitleBar.vue'));
    expect(wrapper.classes()).toEqual(expect.arrayContaining(['tb', 'mac']));
    expect(wrapper.findAll('.ctrl')).toHaveLength(0);
    expect(wrapper.attributes()).toHaveProperty('data-lumivane-drag-region');
    expect(wrapper.get('.brand').attributes()).toHaveProperty('data-lumivane-drag-region');
    expect(wrapper.get('.aa').attributes()).not.toHaveProperty('data-lumivane-drag-region');
  });

  it('elsewhere draws the three window buttons, which act on the current window', async () => {
    const wrapper = mount(await load('@/components/frame/TitleBar.vue'));
    const ctrls = wrapper.findAll('.ctrl');
    expect(ctrls.map((b) => b.attributes('aria-label'))).toEqual(['Réduire', 'Agrandir', 'Fermer']);
    for (const b of ctrls) await b.trigger('click');
    await flushPromises();
    const win = core.fake.window;
    expect([win.minimize, win.toggleMaximize, win.close].map((f) => f.mock.calls.length)).toEqual([
      1, 1, 1,
    ]);
    core.fake.window = null; // no window: the buttons do nothing, quietly
    await ctrls[2].trigger('click');
    await flushPromises();
  });

  it('switches the text size and the theme, and says what a click will do', async () => {
    core.appStore.settings = sampleSettings();
    core.fake.answers.save_settings = ({ settings }) => settings;
    const wrapper = mount(await load('@/components/frame/TitleBar.vue'));
    const [size, theme] = wrapper.findAll('.aa');
    expect(size.attributes('aria-label')).toBe('Agrandir le texte');
    await size.trigger('click');
    await flushPromises();
    expect(document.documentElement.style.zoom).toBe('1.18');
    expect(size.classes()).toContain('on');
    expect(size.attributes('title')).toBe('Texte de taille normale');

    core.applyTheme('dark');
    await flushPromises();
    expect(theme.attributes()).toMatchObject({
      title: 'Passer au thème Lumivan jour (clair)',
      'aria-label': 'Thème clair',
    });
    await theme.trigger('click');
    await flushPromises();
    expect(core.appStore.settings.general.theme).toBe('light');
    expect(theme.attributes('aria-label')).toBe('Thème sombre');
    expect(core.appStore.toasts.map((t) => t.text)).toEqual(['Texte agrandi', 'Thème Lumivan jour']);
  });
});

describe('Toasts', () => {
  it('shows each toast with the icon of its kind, newest last', async () => {
    const wrapper = mount(await load('@/components/frame/Toasts.vue'));
    core.pushToast('Enregistré');
    core.pushToast('Échec', 'error');
    core.pushToast('Micro coupé', 'info');
    await flushPromises();
    const toasts = wrapper.findAll('.toast');
    expect(toasts.map((t) => [t.classes().filter((c) => c !== 'toast'), t.text()])).toEqual([
      [['success'], 'Enregistré'],
      [['error'], 'Échec'],
      [['info'], 'Micro coupé'],
    ]);
    const Icon = await load('@/components/Icon.vue');
    const drawing = (name) => mount(Icon, { props: { name } }).element.innerHTML;
    expect(toasts.map((t) => t.get('svg').element.innerHTML)).toEqual(
      ['check', 'x', 'bell'].map(drawing),
    );
  });
});

describe('UpdateBanner', () => {
  const update = {
    current: '1.3.1',
    version: '1.4.0',
    notes: 'Corrections',
    date: '',
    pageUrl: 'https://quenmark.be/telechargement/lumivane?platform=macos',
  };
  const banner = async () => {
    core.appStore.platform = { os: 'macos' };
    return mount(await load('@/components/frame/UpdateBanner.vue'));
  };

  it('shows an update with its notes on demand', async () => {
    const wrapper = await banner();
    expect(wrapper.find('.upd').exists()).toBe(false);
    core.updateStore.update = update;
    await flushPromises();
    expect(wrapper.get('.upd b').text()).toBe('Lumivane 1.4.0 est disponible');
    expect(wrapper.get('.upd').text()).toContain(' · tu as la 1.3.1');
    expect(wrapper.find('.notes').exists()).toBe(false);
    await wrapper.get('.link').trigger('click');
    expect(wrapper.get('.notes').text()).toBe('Corrections');
    expect(wrapper.get('.link').text()).toBe('Masquer');
    core.updateStore.update = { ...update, notes: '' };
    await flushPromises();
    expect(wrapper.find('.link').exists()).toBe(false);
  });

  it('on macOS downloads from the page: the failure text comes back as a toast', async () => {
    const wrapper = await banner();
    core.updateStore.update = update;
    core.fake.failures.install_update = 'Télécharge la nouvelle version sur la page ouverte';
    await flushPromises();
    const primary = wrapper.get('.btn.primary');
    expect(primary.text()).toBe('Télécharger');
    await primary.trigger('click');
    await flushPromises();
    expect(core.updateStore.progress).toBeNull();
    expect(wrapper.findAll('.actions .btn')).toHaveLength(3);
    expect(core.appStore.toasts.map((t) => [t.text, t.kind])).toEqual([
      ['Télécharge la nouvelle version sur la page ouverte', 'error'],
    ]);
  });

  it.each([
    [0.423, 'Téléchargement 42 %', '42%'],
    [1, 'Installation…', '100%'],
  ])('with progress %s shows %j instead of the buttons', async (progress, text, width) => {
    const wrapper = await banner();
    core.updateStore.update = update;
    core.updateStore.progress = progress;
    await flushPromises();
    expect(wrapper.find('.actions').exists()).toBe(false);
    expect(wrapper.get('.state').text()).toBe(text);
    expect(wrapper.get('.fill').element.style.width).toBe(width);
  });

  it('"Plus tard" hides it until a check finds an update again', async () => {
    const wrapper = await banner();
    core.updateStore.update = update;
    await flushPromises();
    await wrapper.get('[aria-label="Plus tard"]').trigger('click');
    await flushPromises();
    expect(wrapper.find('.upd').exists()).toBe(false);
    core.updateStore.update = { ...update, version: '1.5.0' }; // as "update-available" does
    await flushPromises();
    expect(wrapper.find('.upd').exists()).toBe(false);
    core.fake.answers.check_update = update;
    await core.checkUpdate();
    await flushPromises();
    expect(wrapper.find('.upd').exists()).toBe(true);
  });

  it('opens the download page', async () => {
    const wrapper = await banner();
    core.updateStore.update = update;
    await flushPromises();
    await wrapper.findAll('.actions .btn')[1].trigger('click');
    await vi.waitFor(() => expect(core.fake.invoked('opener.openUrl')).toHaveLength(1), wait);
    expect(core.fake.invoked('opener.openUrl')[0].args.url).toBe(update.pageUrl);
  });
});

describe('ReviewPrompt', () => {
  const prompt = async () => {
    core.appStore.settings = sampleSettings();
    core.fake.answers.save_settings = ({ settings }) => settings;
    return mount(await load('@/components/frame/ReviewPrompt.vue'));
  };
  const button = (wrapper, text) => wrapper.findAll('button').find((b) => b.text() === text);

  it('shows on the home page only, while no review was asked', async () => {
    const wrapper = await prompt();
    expect(wrapper.find('.ask').exists()).toBe(true);
    core.appStore.view = 'audio';
    await flushPromises();
    expect(wrapper.find('.ask').exists()).toBe(false);
    core.appStore.view = 'dashboard';
    await flushPromises();
    expect(wrapper.find('.ask').exists()).toBe(true);
    core.appStore.settings = { ...sampleSettings(), general: { reviewAsked: true } };
    await flushPromises();
    expect(wrapper.find('.ask').exists()).toBe(false);
  });

  it('"Plus tard" puts it off without storing anything', async () => {
    const wrapper = await prompt();
    await button(wrapper, 'Plus tard').trigger('click');
    await flushPromises();
    expect(wrapper.find('.ask').exists()).toBe(false);
    expect(core.fake.calls).toEqual([]);
  });

  it('"Donner mon avis" stores the request and goes to the feedback page at once', async () => {
    const wrapper = await prompt();
    await button(wrapper, 'Donner mon avis').trigger('click');
    expect(core.appStore.view).toBe('feedback');
    await flushPromises();
    expect(core.appStore.settings.general.reviewAsked).toBe(true);
    expect(core.appStore.toasts).toEqual([]);
  });

  it('"Ne plus demander" stores the request and stays; a failed save brings it back', async () => {
    const wrapper = await prompt();
    core.fake.failures.save_settings = 'Écriture impossible';
    await button(wrapper, 'Ne plus demander').trigger('click');
    await flushPromises();
    expect(core.appStore.view).toBe('dashboard');
    expect(wrapper.find('.ask').exists()).toBe(true);
    expect(core.appStore.toasts.map((t) => t.kind)).toEqual(['error']);
    delete core.fake.failures.save_settings;
    await button(wrapper, 'Ne plus demander').trigger('click');
    await flushPromises();
    expect(wrapper.find('.ask').exists()).toBe(false);
  });
});

describe('App', () => {
  it('draws the frame at once and shows the dashboard in the main area once ready', async () => {
    vi.stubGlobal('requestAnimationFrame', () => 0);
    core.fake.answers = {
      platform_info: { os: 'macos' },
      get_settings: sampleSettings(),
      get_appearance: { appsDark: true },
      system_info: { os: 'macOS', version: '14.5', build: 0, user: 'Lou' },
      check_update: null,
      list_displays: [],
      audio_state: null,
    };
    const wrapper = mount(await load('@/App.vue'), {
      global: { stubs: { transition: false, 'transition-group': false } },
    });
    expect(wrapper.find('.shell > .tb').exists()).toBe(true);
    expect(wrapper.find('.shell .body > .sb').exists()).toBe(true);
    expect(wrapper.find('.main .dash').exists()).toBe(false);
    await vi.waitFor(() => expect(core.appStore.ready).toBe(true), wait);
    await flushPromises();
    expect(wrapper.get('.tb').classes()).toContain('mac');
    // the review prompt above the home page
    expect(wrapper.find('.main .ask').exists()).toBe(true);
    expect(wrapper.get('.main .dash .hello').text()).toMatch(/, Lou$/);
    expect(wrapper.get('.main .dash h1').text()).toBe('Ton Mac, exactement comme tu l’aimes.');
    expect(core.fake.names()).toContain('list_displays');
  });
});
