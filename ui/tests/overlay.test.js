import { beforeEach, describe, expect, it, vi } from 'vitest';
import { mount } from '@vue/test-utils';
import { fresh } from './fresh.js';

let Overlay;
let core;
beforeEach(async () => {
  core = await fresh();
  Overlay = (await import('@/overlay/Overlay.vue')).default;
});

const card = (data) => mount(Overlay, { props: { data: { kind: 'identify', ...data } } });

describe('identification card', () => {
  it('shows the number, the name, the primary pill and the detail line', () => {
    const wrapper = card({
      number: 2,
      name: 'DELL U2723QE',
      model: 'DELL U2723QE',
      inches: 27,
      primary: true,
      resolution: '2560×1440',
      refresh: 60,
      connector: 'DisplayPort',
    });
    expect(wrapper.get('.num').text()).toBe('2');
    expect(wrapper.get('.name').text()).toBe('DELL U2723QE');
    expect(wrapper.get('.pill').text()).toBe('Écran principal');
    expect(wrapper.get('.detail').text()).toBe('2560×1440 · 60 Hz · DisplayPort');
  });

  it.each([
    [
      'a built-in display without a rate',
      { name: 'Écran intégré', model: 'Apple Retina', resolution: '1512×982', refresh: 0, connector: 'Intégré' },
      'Apple Retina · 1512×982 · Intégré',
    ],
    ['nothing to tell', { name: 'X', model: '', resolution: '', refresh: 0, connector: '' }, ''],
    ['missing members', { name: 'Y' }, ''],
  ])('drops the empty parts for %s', (_, data, detail) => {
    const wrapper = card({ number: 1, primary: false, ...data });
    expect(wrapper.get('.detail').text()).toBe(detail);
    expect(wrapper.find('.pill').exists()).toBe(false);
  });

  it('draws an empty name line rather than a placeholder', () => {
    const wrapper = card({ number: 3, name: '' });
    expect(wrapper.get('.name').text()).toBe('');
  });

  it('can be drawn inside a page', () => {
    expect(
      mount(Overlay, { props: { data: { kind: 'identify', number: 1 }, embedded: true } })
        .get('.ident')
        .classes(),
    ).toContain('embedded');
  });

  it('chooses the other edition’s views by kind, the screensaver for any other', () => {
    const views = {
      tray: '.tray',
      start: '.start',
      snap: '.snap',
      saver: '.saver',
      'anything else': '.saver',
    };
    for (const [kind, selector] of Object.entries(views)) {
      const wrapper = mount(Overlay, { props: { data: { kind } } });
      expect(wrapper.find(selector).exists(), kind).toBe(true);
      expect(wrapper.find('.ident').exists(), kind).toBe(false);
      wrapper.unmount();
    }
  });
});

describe('entry', () => {
  beforeEach(() => {
    document.body.innerHTML = '<div id="app"></div>';
  });

  it('mounts the overlay when the window carries overlay data', async () => {
    globalThis.__LMVN_OVERLAY__ = { kind: 'identify', number: 4, name: 'Studio' };
    globalThis.__LMVN_THEME__ = { pref: 'dark', light: false };
    const { mountInterface } = await import('@/entry.js');
    mountInterface();
    const root = document.documentElement;
    expect(root.classList.contains('lmvn-overlay')).toBe(true);
    expect(root.classList.contains('theme-dark')).toBe(true);
    expect(document.querySelector('#app .num').textContent).toBe('4');
  });

  it('tells the native side once the overlay has painted, so its window shows drawn', async () => {
    await new Promise((resolve) => setTimeout(resolve, 100)); // earlier mounts' frames run out
    core.fake.window.painted.mockClear();
    const frames = [];
    vi.stubGlobal('requestAnimationFrame', (cb) => frames.push(cb));
    try {
      globalThis.__LMVN_OVERLAY__ = { kind: 'identify', number: 1, name: 'Studio' };
      const { mountInterface } = await import('@/entry.js');
      mountInterface();
      frames.splice(0).forEach((cb) => cb(0));
      expect(core.fake.window.painted).not.toHaveBeenCalled(); // one frame is not enough
      frames.splice(0).forEach((cb) => cb(0));
      await vi.waitFor(() => expect(core.fake.window.painted).toHaveBeenCalledTimes(1));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('mounts the main interface otherwise, whatever the window', async () => {
    globalThis.__LMVN_WINDOW__ = { label: 'ident-1' };
    try {
      const { mountInterface } = await import('@/entry.js');
      mountInterface();
      expect(document.documentElement.classList.contains('lmvn-overlay')).toBe(false);
      expect(document.querySelector('#app .shell .tb')).not.toBeNull();
      expect(document.querySelector('#app .ident')).toBeNull();
    } finally {
      delete globalThis.__LMVN_WINDOW__;
    }
  });
});
