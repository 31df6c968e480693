import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fresh, sampleSettings, settle } from './fresh.js';

const wait = { timeout: 5000 };

let core;
let boot;
let frames;
let appsDark;

const runFrame = () => frames.splice(0).forEach((cb) => cb(performance.now()));
const invokedNames = () => core.fake.calls.filter((c) => typeof c === 'object').map((c) => c.name);
const listened = () => core.fake.calls.filter((c) => typeof c === 'string' && c.startsWith('listen:'));
const themeClasses = () =>
  ['theme-light', 'theme-dark'].filter((c) => document.documentElement.classList.contains(c));

function setHidden(hidden) {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
}

beforeEach(async () => {
  frames = [];
  vi.stubGlobal('requestAnimationFrame', (cb) => frames.push(cb));
  setHidden(false);
  core = await fresh();
  boot = await import('@/core/boot.js');
  appsDark = true;
  Object.assign(core.fake.answers, {
    platform_info: { os: 'macos', arch: 'x86_64' },
    get_settings: sampleSettings(),
    get_appearance: () => ({ appsDark }),
    system_info: { os: 'macOS Sonoma', version: '14.5', build: 0 },
    check_update: null,
    ui_ready: null,
  });
});

describe('start-up sequence', () => {
  it('loads in order, reveals the window after two frames, then listens', async () => {
    await expect(boot.startApp()).resolves.toBe(true);
    await settle();
    expect(core.fake.names().slice(0, 5)).toEqual([
      'platform_info',
      'get_settings',
      'get_appearance',
      'focus',
      'system_info',
    ]);
    expect(core.appStore).toMatchObject({
      ready: true,
      platform: { os: 'macos' },
      settings: sampleSettings(),
      system: { build: 0 },
    });
    expect(core.isMac.value).toBe(true);
    expect(invokedNames()).toContain('check_update');
    expect(listened()).toEqual(
      expect.arrayContaining(['listen:update-available', 'listen:update-progress']),
    );
    expect(listened().filter((l) => !l.startsWith('listen:update'))).toEqual([
      'listen:settings-changed',
      'listen:mic-toggled',
      'listen:saver-scr-failed',
      'listen:open-view',
    ]);

    expect(invokedNames()).not.toContain('ui_ready');
    runFrame();
    await settle();
    expect(invokedNames()).not.toContain('ui_ready');
    runFrame();
    await settle();
    expect(core.fake.invoked('ui_ready')).toHaveLength(1);
  });

  it('applies the stored text size and theme before the system is asked', async () => {
    core.fake.answers.get_settings = {
      general: { theme: 'light', textSize: 'large', reviewAsked: true },
    };
    let seen;
    core.fake.answers.get_appearance = () => {
      seen = { zoom: document.documentElement.style.zoom, theme: themeClasses() };
      return { appsDark: true };
    };
    await boot.startApp();
    expect(seen).toEqual({ zoom: '1.18', theme: ['theme-light'] });
  });

  it('with the automatic theme follows the system at start and on every focus', async () => {
    core.fake.answers.get_settings = { general: { theme: 'auto', textSize: 'normal' } };
    await boot.startApp();
    await vi.waitFor(() => expect(themeClasses()).toEqual(['theme-dark']), wait);
    appsDark = false;
    core.fake.focus(false); // losing the focus asks nothing
    await settle();
    expect(themeClasses()).toEqual(['theme-dark']);
    core.fake.focus(true);
    await vi.waitFor(() => expect(themeClasses()).toEqual(['theme-light']), wait);
    expect(invokedNames()).not.toContain('save_settings');
  });

  it('while the document is hidden, reveals the window without waiting for frames', async () => {
    setHidden(true);
    await boot.startApp();
    await vi.waitFor(() => expect(core.fake.invoked('ui_ready')).toHaveLength(1), wait);
    runFrame();
    runFrame();
    await settle();
    expect(core.fake.invoked('ui_ready')).toHaveLength(1);
  });

  it('while visible, waits for the frames however long they take', async () => {
    await boot.startApp();
    await new Promise((resolve) => setTimeout(resolve, 120));
    expect(core.fake.invoked('ui_ready')).toHaveLength(0);
  });

  it.each(['platform_info', 'get_settings'])(
    'stops when %s fails: no page, no update check, no ui_ready, no listener',
    async (failing) => {
      core.fake.failures[failing] = 'Erreur interne';
      await expect(boot.startApp()).resolves.toBe(false);
      runFrame();
      runFrame();
      await settle();
      expect(core.appStore.ready).toBe(false);
      expect(invokedNames()).not.toEqual(
        expect.arrayContaining([expect.stringMatching(/system_info|check_update|ui_ready/)]),
      );
      expect(listened()).toEqual([]);
      expect(core.appStore.toasts).toEqual([]);
    },
  );

  it('goes on without a system block when system_info fails', async () => {
    core.fake.failures.system_info = 'sw_vers : introuvable';
    await expect(boot.startApp()).resolves.toBe(true);
    expect(core.appStore).toMatchObject({ ready: true, system: null });
  });

  it('ignores failures of the update check, the appearance and ui_ready', async () => {
    core.updateStore.update = { version: 'old' };
    core.fake.failures.check_update = 'Connexion impossible : x';
    core.fake.failures.get_appearance = 'osascript : refusé';
    core.fake.failures.ui_ready = 'refusé';
    await expect(boot.startApp()).resolves.toBe(true);
    runFrame();
    runFrame();
    await settle();
    expect(core.updateStore.update).toBeNull();
    expect(core.fake.invoked('ui_ready')).toHaveLength(1);
    expect(core.appStore.toasts).toEqual([]);
  });
});

describe('events', () => {
  beforeEach(async () => {
    await boot.startApp();
    await settle();
  });

  it('"settings-changed" reloads the settings, re-applies the look and ticks', async () => {
    core.fake.answers.get_settings = {
      general: { theme: 'light', textSize: 'large', reviewAsked: true },
    };
    await core.fake.emit('settings-changed', null);
    expect(core.appStore.settings.general.theme).toBe('light');
    expect(themeClasses()).toEqual(['theme-light']);
    expect(document.documentElement.style.zoom).toBe('1.18');
    expect(core.appStore.tick).toBe(1);
  });

  it('"settings-changed" whose reload fails changes nothing', async () => {
    const before = core.appStore.settings;
    core.fake.failures.get_settings = 'Lecture impossible';
    await expect(core.fake.emit('settings-changed', null)).rejects.toBe('Lecture impossible');
    expect(core.appStore.settings).toBe(before);
    expect(core.appStore.tick).toBe(0);
    expect(themeClasses()).toEqual(['theme-dark']);
  });

  it.each([
    [true, 'Micro coupé'],
    [false, 'Micro réactivé'],
  ])('"mic-toggled" %s shows an info toast', async (muted, text) => {
    await core.fake.emit('mic-toggled', muted);
    expect(core.appStore.toasts.map((t) => [t.text, t.kind])).toEqual([[text, 'info']]);
  });

  it('"saver-scr-failed" shows its text as an error', async () => {
    await core.fake.emit('saver-scr-failed', 'Économiseur introuvable');
    expect(core.appStore.toasts.map((t) => [t.text, t.kind])).toEqual([
      ['Économiseur introuvable', 'error'],
    ]);
  });

  it('"open-view" shows a known page, even one the sidebar hides, and ignores the rest', async () => {
    core.pageTable.scenarios = {};
    try {
      await core.fake.emit('open-view', 'scenarios');
      expect(core.appStore.view).toBe('scenarios');
      for (const stray of ['nope', 42, null, 'toString', '__proto__']) {
        await core.fake.emit('open-view', stray);
      }
      expect(core.appStore.view).toBe('scenarios');
    } finally {
      delete core.pageTable.scenarios;
    }
  });

  it('a view change drops the native tooltip, even when the window refuses', async () => {
    core.appStore.view = 'system';
    await settle();
    expect(core.fake.window.dropTooltip).toHaveBeenCalledTimes(1);
    core.fake.window.dropTooltip.mockRejectedValueOnce('refused');
    core.appStore.view = 'audio';
    await settle();
    expect(core.fake.window.dropTooltip).toHaveBeenCalledTimes(2);
  });

  it('"update-available" replaces the update and leaves the dismissal as it is', async () => {
    core.updateStore.updateDismissed = true;
    const update = { current: '1.3.1', version: '1.5.0', notes: '', date: '', pageUrl: '' };
    await core.fake.emit('update-available', update);
    expect(core.updateStore).toMatchObject({ update, updateDismissed: true });
  });

  it.each([
    [[5, 10], 0.5],
    [[10, 10], 1],
    [[5, 0], null],
    [null, null],
  ])('"update-progress" %j sets the progress to %s', async (payload, progress) => {
    core.updateStore.progress = 0.2;
    await core.fake.emit('update-progress', payload);
    expect(core.updateStore.progress).toBe(progress);
  });
});
