import { describe, expect, it } from 'vitest';
import { evalCalc } from '@/lib/calc.js';
import {
  defaultPinned,
  foldName,
  greeting,
  letterGroups,
  pinnedApps,
  rankApps,
  recentIcon,
  scoreApp,
} from '@/lib/startMenu.js';
import { hotkeyFromEvent } from '@/lib/hotkey.js';
import { actionChips, scenarioTemplates, withScenario, removeScenario } from '@/lib/scenarios.js';
import { clockOffset, saverModeName, saverSource, shuffled } from '@/lib/saver.js';

describe('evalCalc', () => {
  it.each([
    ['10%de250', '25'],
    ['10 % OF 250', '25'],
    ['2+3*4', '14'],
    ['50%', '0,5'],
    ['1,5+1', '2,5'],
    ['-(2+3)*2', '-10'],
    ['2 × 3 ÷ 4', '1,5'],
    ['8-2-1', '5'],
    ['12/3/2', '2'],
    ['1/3', '0,33333333'],
    ['200*10%', '20'],
    ['0.1+0.2', '0,3'],
    ['--3+1', '4'],
    ['1234*1000', '1\u202f234\u202f000'],
  ])('%s gives %s', (query, text) => {
    expect(evalCalc(query)).toBe(text);
  });

  it.each(['3', 'abc', '1/0', '2+', '2**', '(2+3', '2+3)', '()+1', '1.2.3+1', '-3', '(5)%+1', ''])(
    '%s is no calculation',
    (query) => {
      expect(evalCalc(query)).toBeNull();
    },
  );
});

describe('start menu search', () => {
  const apps = ['Password', 'Microsoft Word', 'Word', 'WordPad', 'Éditeur', 'Notes'].map(
    (name, i) => ({ id: `a${i}`, name }),
  );

  it('folds accents and case', () => {
    expect(foldName('Éditeur Été')).toBe('editeur ete');
    expect(scoreApp('Éditeur', 'EDIT')).toBe(1);
  });

  it.each([
    ['Word', 'word', 0],
    ['WordPad', 'word', 1],
    ['Microsoft Word', 'word', 2],
    ['my-word', 'word', 2],
    ['a_word', 'word', 2],
    ['x.word', 'word', 2],
    ['Password', 'word', 3],
    ['Notes', 'word', null],
  ])('%s for %s ranks %s', (name, query, rank) => {
    expect(scoreApp(name, query)).toBe(rank);
  });

  it('ranks Word, WordPad, Microsoft Word, then Password', () => {
    expect(rankApps(apps, 'word').map((a) => a.name)).toEqual([
      'Word',
      'WordPad',
      'Microsoft Word',
      'Password',
    ]);
    expect(rankApps(apps, 'edi').map((a) => a.name)).toEqual(['Éditeur']);
  });

  it('keeps at most eight, ties by name', () => {
    const many = 'JIHGFEDCBA'.split('').map((l) => ({ id: l, name: `App ${l}` }));
    expect(rankApps(many, 'app').map((a) => a.id)).toEqual('ABCDEFGH'.split(''));
  });

  it('picks the defaults in their order, without repeats, equal or followed by a blank', () => {
    const known = [
      'Word 2016',
      'Wordle',
      'Paramètres',
      'Settings',
      'Google Chrome',
      'Firefox Nightly',
      'Notepad++',
    ].map((name, i) => ({ id: `d${i}`, name }));
    expect(defaultPinned(known).map((a) => a.name)).toEqual([
      'Google Chrome',
      'Firefox Nightly',
      'Paramètres',
      'Settings',
      'Word 2016',
    ]);
    const lots = Array.from({ length: 20 }, (_, i) => ({ id: `${i}`, name: `Photos ${i}` }));
    for (const name of ['Teams', 'Excel', 'Outlook', 'Word', 'Spotify']) {
      lots.push({ id: name, name });
    }
    expect(defaultPinned(lots).length).toBeLessThanOrEqual(12);
  });

  it('shows the stored pins in order, dropping unknown ids, or the defaults', () => {
    const known = [
      { id: 'x', name: 'Excel' },
      { id: 'w', name: 'Word' },
    ];
    expect(pinnedApps(known, ['w', 'gone', 'x']).map((a) => a.id)).toEqual(['w', 'x']);
    expect(pinnedApps(known, []).map((a) => a.id)).toEqual(['w', 'x']);
  });

  it('groups by letter with "#" last', () => {
    const groups = letterGroups([
      { id: 1, name: 'zoom' },
      { id: 2, name: '7-Zip' },
      { id: 3, name: 'Édition' },
      { id: 4, name: 'Excel' },
    ]);
    expect(groups.map((g) => [g.letter, g.apps.map((a) => a.id)])).toEqual([
      ['E', [3, 4]],
      ['Z', [1]],
      ['#', [2]],
    ]);
  });

  it.each([
    ['PNG', 'image'],
    ['heic', 'image'],
    ['mov', 'play'],
    ['flac', 'music'],
    ['pdf', 'file'],
    ['', 'folder'],
    [undefined, 'folder'],
  ])('a recent %s shows %s', (ext, icon) => {
    expect(recentIcon(ext)).toBe(icon);
  });

  it.each([
    [0, 'Bonne nuit'],
    [5, 'Bonne nuit'],
    [6, 'Bonjour'],
    [17, 'Bonjour'],
    [18, 'Bonsoir'],
  ])('at %s h says %s', (hour, text) => {
    expect(greeting(hour)).toBe(text);
  });
});

describe('hotkeyFromEvent', () => {
  const press = (code, mods = {}) => hotkeyFromEvent({ code, key: '', ...mods });
  it.each([
    ['a lone letter', press('KeyU'), null],
    ['F5 alone', press('F5'), { value: 'F5' }],
    ['F12 with Shift', press('F12', { shiftKey: true }), { value: 'Shift+F12' }],
    [
      'Control and Option with U',
      press('KeyU', { ctrlKey: true, altKey: true }),
      { value: 'Ctrl+Alt+U' },
    ],
    [
      'every modifier, Super last',
      press('KeyK', { metaKey: true, shiftKey: true, altKey: true, ctrlKey: true }),
      { value: 'Ctrl+Alt+Shift+Super+K' },
    ],
    ['a digit', press('Digit7', { ctrlKey: true }), { value: 'Ctrl+7' }],
    ['Numpad3', press('Numpad3', { altKey: true }), { value: 'Alt+Numpad3' }],
    [
      'an arrow',
      press('ArrowLeft', { ctrlKey: true, altKey: true }),
      { value: 'Ctrl+Alt+ArrowLeft' },
    ],
    ['Space', press('Space', { metaKey: true }), { value: 'Super+Space' }],
    ['a lone modifier', press('ControlLeft', { ctrlKey: true }), null],
    ['an unlisted key', press('Minus', { ctrlKey: true }), null],
    ['Numpad add', press('NumpadAdd', { ctrlKey: true }), null],
    ['Backspace', press('Backspace'), { value: null }],
    ['Escape', press('Escape', { ctrlKey: true }), { stop: true }],
  ])('%s', (_, result, want) => {
    expect(result).toEqual(want);
  });
});

describe('scenario chips', () => {
  const known = {
    plans: [{ guid: 'p1', name: 'Performances élevées' }],
    outputs: [{ id: '42', name: 'Haut-parleurs' }],
    profiles: [{ id: 'l1', name: 'Bureau' }],
  };
  it.each([
    [{}, ['Aucune action']],
    [{ darkMode: null, volume: null }, ['Aucune action']],
    [{ displaysOff: ['a', 'b'] }, ['2 écran(s) éteint(s)']],
    [{ displaysOff: [] }, ['Tous les écrans allumés']],
    [{ powerPlan: 'p1' }, ['Performances élevées']],
    [{ powerPlan: 'gone' }, ['Alimentation']],
    [{ darkMode: true, keepAwake: false }, ['Thème sombre', 'Veille normale']],
    [{ darkMode: false, keepAwake: true }, ['Thème clair', 'Anti-veille']],
    [{ taskbarEffect: 'clear' }, ['Barre transparente']],
    [{ audioOutput: '42', volume: 0.30000001192092896 }, ['Haut-parleurs', 'Volume 30 %']],
    [{ audioOutput: '7' }, ['Sortie audio']],
    [{ layoutProfile: 'l1' }, ['Bureau']],
    [{ layoutProfile: 'x' }, ['Disposition']],
    [{ warmth: 55 }, ['Lumière chaude 55 %']],
    [{ warmth: 0 }, ['Sans filtre']],
    [{ notifications: true }, ['Notifications']],
    [{ notifications: false }, ['Sans notifications']],
  ])('%o gives %o', (actions, chips) => {
    expect(actionChips(actions, known)).toEqual(chips);
  });

  it('fills the templates from the displays and power plans', () => {
    const displays = [
      { id: 'm1', primary: true },
      { id: 'm2', primary: false },
    ];
    const [game, evening, talk, focus] = scenarioTemplates(displays, [
      { guid: 'b', name: 'Équilibré' },
      { guid: 'h', name: 'Hautes PERFormances' },
    ]);
    expect(game).toMatchObject({ name: 'Mode jeu' });
    expect(game.actions).toEqual({
      keepAwake: true,
      notifications: false,
      taskbarEffect: 'clear',
      displaysOff: ['m2'],
      powerPlan: 'h',
    });
    expect(evening.actions).toEqual({ darkMode: true, warmth: 55, volume: 0.3 });
    expect(talk.actions).toEqual({ keepAwake: true, notifications: false });
    expect(focus.actions).toEqual({ notifications: false, displaysOff: ['m2'] });
    expect(scenarioTemplates(displays, [])[0].actions).not.toHaveProperty('powerPlan');
  });

  it('replaces by id, appends new ones, and clears the start-up choice on delete', () => {
    const list = [
      { id: 'a', name: 'A' },
      { id: 'b', name: 'B' },
    ];
    expect(withScenario(list, { id: 'a', name: 'A2' }).map((s) => s.name)).toEqual(['A2', 'B']);
    expect(withScenario(list, { id: 'c', name: 'C' }).map((s) => s.id)).toEqual(['a', 'b', 'c']);
    const settings = { scenarios: list, general: { startupScenario: 'b' } };
    removeScenario(settings, 'b');
    expect(settings).toEqual({
      scenarios: [{ id: 'a', name: 'A' }],
      general: { startupScenario: null },
    });
    removeScenario(settings, 'z');
    expect(settings.scenarios).toHaveLength(1);
  });
});

describe('screensaver helpers', () => {
  it.each([
    ['C:\\Images\\a b.jpg', 'asset://localhost/C%3A%5CImages%5Ca%20b.jpg'],
    ['d:/x.png', 'asset://localhost/d%3A%2Fx.png'],
    ['\\\\nas\\pics\\x.png', 'asset://localhost/%5C%5Cnas%5Cpics%5Cx.png'],
    ['/Users/me/x.png', '/Users/me/x.png'],
    ['C:x.png', 'C:x.png'],
    ['https://example.org/x.png', 'https://example.org/x.png'],
    ['\\single\\x.png', '\\single\\x.png'],
  ])('%s is shown from %s', (path, url) => {
    expect(saverSource(path)).toBe(url);
  });

  it('shuffles a copy and offsets the clock by whole units within 4', () => {
    const files = ['a', 'b', 'c'];
    expect(shuffled(files, () => 0)).toEqual(['b', 'c', 'a']);
    expect(files).toEqual(['a', 'b', 'c']);
    expect(clockOffset(() => 0)).toEqual({ x: -4, y: -4 });
    expect(clockOffset(() => 0.9999)).toEqual({ x: 4, y: 4 });
  });

  it.each([
    ['slideshow', 'Diaporama'],
    ['scr', 'Fichier .scr'],
    ['weird', 'Horloge'],
    ['constructor', 'Horloge'],
  ])('mode %s reads %s', (mode, name) => {
    expect(saverModeName(mode)).toBe(name);
  });
});
