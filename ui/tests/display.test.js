import { beforeEach, describe, expect, it } from 'vitest';
import { fresh } from './fresh.js';

let core;
let d;
let tables;
beforeEach(async () => {
  core = await fresh();
  d = await import('@/lib/display.js');
  tables = await import('@/lib/tables.js');
});

const onMac = (mac) => {
  core.appStore.platform = mac ? { os: 'macos' } : { os: 'windows' };
};

describe('formatHotkey', () => {
  it.each([
    ['Ctrl+Alt+Shift+M', '⌃ ⌥ ⇧ M', 'Ctrl + Alt + Maj + M'],
    ['Ctrl+Alt+Enter', '⌃ ⌥ ↩', 'Ctrl + Alt + Entrée'],
    ['Control+Option+ArrowLeft', '⌃ ⌥ ←', 'Control + Option + ←'],
    ['Cmd+ArrowUp', '⌘ ↑', 'Cmd + ↑'],
    ['Super+ArrowRight', '⌘ →', 'Super + →'],
    ['Meta+Shift+ArrowDown', '⌘ ⇧ ↓', 'Meta + Maj + ↓'],
    ['F5', 'F5', 'F5'],
  ])('%s reads %s on macOS and %s elsewhere', (shortcut, mac, other) => {
    onMac(true);
    expect(d.formatHotkey(shortcut)).toBe(mac);
    onMac(false);
    expect(d.formatHotkey(shortcut)).toBe(other);
  });

  it('uses the non-macOS form until the platform is known', () => {
    expect(d.formatHotkey('Shift+Enter')).toBe('Maj + Entrée');
  });
});

describe('colorFor', () => {
  // Reference: 31-fold hash over whole characters, each by its first 16-bit unit, mod 2^32.
  const reference = (text) => {
    let h = 0n;
    for (const ch of text) h = (h * 31n + BigInt(ch.charCodeAt(0))) % 2n ** 32n;
    return tables.badgePalette[Number(h % 7n)];
  };

  it.each([
    ['', '#2EC4B6'],
    ['a', '#F97316'], // 97 % 7 = 6
    ['😀', '#8B5CF6'], // one character: 0xD83D % 7 = 1
  ])('%j gives %s', (text, colour) => {
    expect(d.colorFor(text)).toBe(colour);
  });

  it.each(['Safari', 'Visual Studio Code', 'Finder — 東京 😀 café', 'x'.repeat(500)])(
    'wraps at 32 bits like the reference for %j',
    (text) => {
      expect(d.colorFor(text)).toBe(reference(text));
    },
  );
});

describe('display texts', () => {
  const dell = {
    name: 'U2723QE',
    brand: 'DELL',
    model: 'U2723QE',
    alias: '',
    number: 2,
    active: true,
    inches: 27.2,
    width: 2560,
    height: 1440,
    refresh: 60,
    connector: '',
  };

  it('names a display by alias, else brand and model', () => {
    expect(d.brandModel(dell)).toBe('DELL U2723QE');
    expect(d.brandModel({ ...dell, model: '' })).toBe('DELL U2723QE');
    expect(d.brandModel({ ...dell, brand: '', name: 'Écran 3' })).toBe('Écran 3');
    expect(d.displayTitle({ ...dell, alias: '  Bureau ' })).toBe('Bureau');
    expect(d.displayTitle({ ...dell, alias: '   ' })).toBe('DELL U2723QE');
    expect(d.shortLabel(dell)).toBe('Écran 2');
    expect(d.numberedLabel(dell)).toBe('Écran 2 · DELL U2723QE');
  });

  it.each([
    [27.2, '27″'],
    [5, ''],
    [0, ''],
    [13.3, '13″'],
  ])('inchesLabel(%s) is %j', (inches, label) => {
    expect(d.inchesLabel(inches)).toBe(label);
  });

  it('builds the sub-line of an active and of a switched-off display', () => {
    expect(d.displaySubLine(dell)).toBe('27″ · 2560×1440 · 60 Hz');
    expect(d.displaySubLine({ ...dell, alias: 'Gauche', refresh: 0, connector: 'Intégré' })).toBe(
      'DELL U2723QE · 27″ · 2560×1440 · Intégré',
    );
    expect(d.displaySubLine({ ...dell, active: false, connector: 'HDMI' })).toBe(
      'Éteint par Lumivane · HDMI',
    );
  });

  it.each([
    [null, 'Aucun', 'Aucun'],
    [{ number: 0, primary: true, label: 'Studio', gdiName: '7', alias: '' }, '', 'Écran ? (principal) · Studio'],
    [{ number: 0, primary: true, label: '', gdiName: '7', alias: '' }, '', 'Écran ? (principal) · 7'],
    [{ number: 3, primary: false, label: 'Studio', alias: ' Gauche ' }, '', 'Gauche'],
    [{ number: 1, primary: true, label: 'Studio', alias: 'Centre' }, '', 'Centre (principal)'],
  ])('monitorLabel(%o)', (monitor, fallback, label) => {
    expect(d.monitorLabel(monitor, fallback)).toBe(label);
  });

  it('identifyDisplay asks for one display or all, and swallows a failure', async () => {
    await d.identifyDisplay('610-a050-u1');
    await d.identifyDisplay();
    core.fake.failures.identify_displays = 'refusé';
    await expect(d.identifyDisplay()).resolves.toBeUndefined();
    expect(core.fake.invoked('identify_displays').map((c) => c.args)).toEqual([
      { id: '610-a050-u1' },
      { id: null },
      { id: null },
    ]);
  });
});

describe('screensaver delays', () => {
  it.each([
    [30, '30 s'],
    [59, '59 s'],
    [60, '1 min'],
    [90, '2 min'],
    [3600, '60 min'],
  ])('formatDelay(%s) is %s', (seconds, text) => {
    expect(d.formatDelay(seconds)).toBe(text);
  });

  it.each([
    [90, 1],
    [0, 0],
    [250, 4],
    [99999, 10],
  ])('nearestDelayStep(%s) is %s', (seconds, index) => {
    expect(d.nearestDelayStep(seconds)).toBe(index);
  });

  it('defaultSaver is a fresh enabled clock record', () => {
    const a = d.defaultSaver('x');
    expect(a).toEqual({
      displayId: 'x',
      enabled: true,
      delaySeconds: 300,
      mode: 'clock',
      file: null,
      clock: true,
      skipFullscreen: true,
    });
    expect(d.defaultSaver('x')).not.toBe(a);
  });
});

describe('fixed tables', () => {
  it('hold the zones and layouts in order, thirds as exact fractions', () => {
    expect(tables.snapZones.map((z) => z.name)).toHaveLength(14);
    expect(tables.snapZones[10]).toEqual({
      name: 'Dernier tiers',
      zone: { x: 2 * (1 / 3), y: 0, w: 1 / 3, h: 1 },
    });
    expect(tables.layoutPresets.map((p) => [p.id, p.zones.length])).toEqual([
      ['halves', 2],
      ['thirds', 3],
      ['focus', 3],
      ['main-side', 3],
      ['quarters', 4],
      ['grid6', 6],
      ['rows', 2],
      ['wide', 3],
    ]);
    expect(tables.layoutPresets[5].zones[1]).toEqual({ x: 0, y: 0.5, w: 1 / 3, h: 0.5 });
    expect(tables.accentPalette).toHaveLength(12);
    expect(tables.saverDelaySteps).toHaveLength(11);
  });
});
