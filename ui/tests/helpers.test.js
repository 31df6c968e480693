import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fresh, sampleSettings } from './fresh.js';

const wait = { timeout: 5000 };

let core;
beforeEach(async () => {
  core = await fresh();
});
afterEach(() => vi.useRealTimers());

describe('errorText', () => {
  it.each([
    ['a string is shown as it is', 'PERM: Accessibilité refusée', 'PERM: Accessibilité refusée'],
    ['the empty string stays empty', '', ''],
    ['an object with a message', { message: 'Fenêtre introuvable' }, 'Fenêtre introuvable'],
    ['an Error', new Error('boom'), 'boom'],
    ['an object without a message', { code: 3 }, 'Une erreur est survenue'],
    ['null', null, 'Une erreur est survenue'],
    ['undefined', undefined, 'Une erreur est survenue'],
    ['a number', 42, 'Une erreur est survenue'],
  ])('%s', (_, failure, text) => {
    expect(core.errorText(failure)).toBe(text);
  });
});

describe('runToast', () => {
  const toasts = () => core.appStore.toasts.map(({ text, kind }) => [text, kind]);

  it.each([
    ['an object', { ok: 1 }],
    ['null', null],
    ['false', false],
    ['zero', 0],
  ])('answers %s and shows the success text', async (_, answer) => {
    await expect(core.runToast(async () => answer, 'Enregistré')).resolves.toBe(answer);
    expect(toasts()).toEqual([['Enregistré', 'success']]);
  });

  it('shows nothing on success without a text', async () => {
    await core.runToast(async () => true);
    await core.runToast(async () => true, '');
    expect(toasts()).toEqual([]);
  });

  it.each([
    ['a rejected promise', () => Promise.reject('Volume : périphérique absent')],
    [
      'an action that throws at once',
      () => {
        throw 'Volume : périphérique absent';
      },
    ],
  ])('turns %s into an error toast and no value', async (_, action) => {
    await expect(core.runToast(action, 'Enregistré')).resolves.toBeUndefined();
    expect(toasts()).toEqual([['Volume : périphérique absent', 'error']]);
  });

  it('shows an object failure without message as the generic text', async () => {
    await core.runToast(() => Promise.reject({ code: 1 }));
    expect(toasts()).toEqual([['Une erreur est survenue', 'error']]);
  });
});

describe('mutateSettings', () => {
  it('does nothing before the settings are loaded', async () => {
    const change = vi.fn();
    await core.mutateSettings(change, 'Enregistré');
    expect(change).not.toHaveBeenCalled();
    expect(core.fake.calls).toEqual([]);
    expect(core.appStore.toasts).toEqual([]);
  });

  it('saves a changed copy and adopts the stored answer', async () => {
    const before = sampleSettings();
    core.appStore.settings = before;
    const stored = { ...sampleSettings(), stored: true };
    core.fake.answers.save_settings = () => stored;
    await core.mutateSettings((s) => {
      s.general.theme = 'light';
    }, 'Thème Lumivan jour');
    const [{ args }] = core.fake.invoked('save_settings');
    expect(args.settings.general.theme).toBe('light');
    expect(before.general.theme).toBe('dark'); // the copy was changed, not the store
    expect(core.appStore.settings).toEqual(stored);
    expect(core.appStore.toasts.map((t) => t.text)).toEqual(['Thème Lumivan jour']);
  });

  it('keeps the old settings after a failed save and shows the failure', async () => {
    core.appStore.settings = sampleSettings();
    core.fake.failures.save_settings = 'Écriture impossible : disque plein';
    await core.mutateSettings((s) => {
      s.general.reviewAsked = true;
    }, 'Enregistré');
    expect(core.appStore.settings.general.reviewAsked).toBe(false);
    expect(core.appStore.toasts.map(({ text, kind }) => [text, kind])).toEqual([
      ['Écriture impossible : disque plein', 'error'],
    ]);
  });

  it('keeps the answer that arrives last when two saves overlap', async () => {
    core.appStore.settings = sampleSettings();
    const pending = [];
    core.fake.answers.save_settings = ({ settings }) =>
      new Promise((resolve) => pending.push(() => resolve(settings)));
    const first = core.mutateSettings((s) => (s.general.theme = 'light'));
    const second = core.mutateSettings((s) => (s.general.textSize = 'large'));
    await vi.waitFor(() => expect(pending).toHaveLength(2), wait);
    pending[1]();
    await second;
    pending[0]();
    await first;
    // each save carried the settings as they were when it started
    expect(core.appStore.settings.general).toMatchObject({ theme: 'light', textSize: 'normal' });
  });
});

describe('pushToast', () => {
  it('keeps success and info toasts 2.6 s and error toasts 5.2 s, each on its own', () => {
    vi.useFakeTimers();
    core.pushToast('Enregistré');
    vi.advanceTimersByTime(300);
    core.pushToast('Échec', 'error');
    vi.advanceTimersByTime(300);
    core.pushToast('Micro coupé', 'info');
    const shown = () => core.appStore.toasts.map((t) => `${t.id}:${t.kind}`);
    expect(shown()).toEqual(['1:success', '2:error', '3:info']);
    vi.advanceTimersByTime(2600 - 600 - 1); // 1 ms before the first leaves
    expect(shown()).toEqual(['1:success', '2:error', '3:info']);
    vi.advanceTimersByTime(1);
    expect(shown()).toEqual(['2:error', '3:info']);
    vi.advanceTimersByTime(600);
    expect(shown()).toEqual(['2:error']);
    vi.advanceTimersByTime(5200 - 2600 - 300 - 1);
    expect(shown()).toEqual(['2:error']);
    vi.advanceTimersByTime(1);
    expect(shown()).toEqual([]);
  });

  it('gives every toast a new id, counting from 1', () => {
    vi.useFakeTimers();
    for (let i = 0; i < 3; i++) core.pushToast(`t${i}`);
    vi.runAllTimers();
    core.pushToast('again');
    expect(core.appStore.toasts.map((t) => t.id)).toEqual([4]);
  });
});

describe('newId', () => {
  it('is the time in hexadecimal followed by up to four random hexadecimal digits', () => {
    vi.spyOn(Date, 'now').mockReturnValue(0x18f2a3b4c5d);
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    expect(core.newId()).toBe('18f2a3b4c5d8');
    Math.random.mockReturnValue(0.123456789);
    expect(core.newId()).toMatch(/^18f2a3b4c5d[0-9a-f]{4}$/);
  });
});

describe('updates', () => {
  const update = { current: '1.3.1', version: '1.4.0', notes: '', date: '', pageUrl: 'https://x' };

  it('checkUpdate stores what it finds and shows a dismissed banner again', async () => {
    core.updateStore.updateDismissed = true;
    core.fake.answers.check_update = update;
    await expect(core.checkUpdate()).resolves.toEqual(update);
    expect(core.updateStore).toMatchObject({ update, updateDismissed: false });
  });

  it('checkUpdate empties the slot when there is no update, leaving the dismissal', async () => {
    core.updateStore.update = update;
    core.updateStore.updateDismissed = true;
    core.fake.answers.check_update = null;
    await expect(core.checkUpdate()).resolves.toBeNull();
    expect(core.updateStore).toMatchObject({ update: null, updateDismissed: true });
  });

  it('checkUpdate answers null on failure, or rejects when asked to', async () => {
    core.updateStore.update = update;
    core.fake.failures.check_update = 'Connexion impossible : délai dépassé';
    await expect(core.checkUpdate()).resolves.toBeNull();
    expect(core.updateStore.update).toBeNull();
    await expect(core.checkUpdate(true)).rejects.toBe('Connexion impossible : délai dépassé');
  });

  it('installUpdate puts the progress back to null when it fails', async () => {
    const seen = [];
    core.fake.answers.install_update = () => {
      seen.push(core.updateStore.progress);
      throw 'Télécharge la nouvelle version';
    };
    core.fake.failures = {};
    await expect(core.installUpdate()).rejects.toBe('Télécharge la nouvelle version');
    expect(seen).toEqual([0]);
    expect(core.updateStore.progress).toBeNull();
  });

  it('installUpdate leaves the progress alone on success', async () => {
    core.fake.answers.install_update = null;
    await core.installUpdate();
    expect(core.updateStore.progress).toBe(0);
  });
});

describe('openLink', () => {
  it('opens the address with the system handler and lets a failure through', async () => {
    await core.openLink('https://quenmark.be');
    expect(core.fake.invoked('opener.openUrl')[0].args.url).toBe('https://quenmark.be');
    core.fake.failures['opener.openUrl'] = 'refusé';
    await expect(core.openLink('file:///etc/passwd')).rejects.toBe('refusé');
  });
});
