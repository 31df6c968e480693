import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fresh, sampleSettings } from './fresh.js';

let core;
let query;
const root = () => document.documentElement;
const themeClasses = () =>
  ['theme-light', 'theme-dark'].filter((c) => root().classList.contains(c)).join(' ');

beforeEach(async () => {
  query = { matches: false, handlers: [], addEventListener: (_, h) => query.handlers.push(h) };
  vi.stubGlobal('matchMedia', () => query);
  core = await fresh();
});

describe('theme resolution', () => {
  it.each([
    // preference, system light flag, media query match, light?
    ['light', false, false, true],
    ['dark', true, true, false],
    ['auto', true, false, true],
    ['auto', false, true, false],
    ['auto', undefined, true, true],
    ['auto', undefined, false, false],
    ['blue', true, false, true], // an unknown preference is "auto"
    [undefined, undefined, true, true],
  ])('%s with system %s and media query %s gives light=%s', (pref, os, matches, light) => {
    query.matches = matches;
    core.setOsLight(os);
    core.applyTheme(pref);
    expect(core.themeState.light).toBe(light);
    expect(themeClasses()).toBe(light ? 'theme-light' : 'theme-dark');
    expect(root().style.colorScheme).toBe(light ? 'light' : 'dark');
  });

  it('falls back to dark when the web view has no media queries', () => {
    vi.stubGlobal('matchMedia', undefined);
    core.applyTheme('auto');
    expect(themeClasses()).toBe('theme-dark');
  });

  it('ignores a system flag that is not a boolean', () => {
    core.setOsLight(true);
    core.applyTheme('auto');
    core.setOsLight('light');
    core.setOsLight(null);
    expect(themeClasses()).toBe('theme-light');
  });

  it('follows the media query when it changes', async () => {
    const { initTheme } = await import('@/core/theme.js');
    initTheme();
    expect(themeClasses()).toBe('theme-dark');
    query.handlers.forEach((h) => h({ matches: true }));
    expect(themeClasses()).toBe('theme-light');
  });

  it.each([
    [{ pref: 'dark', light: false }, 'theme-dark'],
    [{ pref: 'auto', light: true }, 'theme-light'],
    [{ pref: 'light', light: 'x' }, 'theme-light'],
  ])('an overlay window takes its first theme from the hint %o', async (hint, expected) => {
    query.matches = !expected.endsWith('light');
    globalThis.__LMVN_THEME__ = hint;
    const { initTheme } = await import('@/core/theme.js');
    initTheme();
    expect(themeClasses()).toBe(expected);
  });
});

describe('text size', () => {
  it.each([
    ['large', '1.18', true],
    ['normal', '1', false],
    ['huge', '1', false],
    [undefined, '1', false],
  ])('%s gives zoom %s', (size, zoom, large) => {
    core.applyTextSize('large');
    core.applyTextSize(size);
    expect(root().style.zoom).toBe(zoom);
    expect(root().classList.contains('text-large')).toBe(large);
  });
});

describe('setTheme and setTextSize', () => {
  const toasts = () => core.appStore.toasts.map((t) => t.text);

  it.each([
    ['auto', 'Thème : comme Windows'],
    ['dark', 'Thème Lumivan nuit'],
    ['light', 'Thème Lumivan jour'],
  ])('setTheme %s shows the theme at once and stores it', async (pref, text) => {
    core.appStore.settings = sampleSettings();
    core.fake.answers.save_settings = ({ settings }) => settings;
    const saving = core.setTheme(pref);
    expect(themeClasses()).not.toBe(''); // applied before the save answers
    await saving;
    expect(core.fake.invoked('save_settings')[0].args.settings.general.theme).toBe(pref);
    expect(core.appStore.settings.general.theme).toBe(pref);
    expect(toasts()).toEqual([text]);
  });

  it.each([
    ['large', 'Texte agrandi'],
    ['normal', 'Texte de taille normale'],
  ])('setTextSize %s stores the size with its toast', async (size, text) => {
    core.appStore.settings = sampleSettings();
    core.fake.answers.save_settings = ({ settings }) => settings;
    await core.setTextSize(size);
    expect(core.appStore.settings.general.textSize).toBe(size);
    expect(toasts()).toEqual([text]);
  });

  it('before the settings are loaded changes the look but stores nothing', async () => {
    await core.setTextSize('large');
    await core.setTheme('light');
    expect(root().style.zoom).toBe('1.18');
    expect(themeClasses()).toBe('theme-light');
    expect(core.fake.calls).toEqual([]);
    expect(toasts()).toEqual([]);
  });

  it('keeps the new look but the old settings when the save fails', async () => {
    core.appStore.settings = sampleSettings();
    core.fake.failures.save_settings = 'Écriture impossible';
    await core.setTheme('light');
    expect(themeClasses()).toBe('theme-light');
    expect(core.appStore.settings.general.theme).toBe('dark');
    expect(toasts()).toEqual(['Écriture impossible']);
  });
});
