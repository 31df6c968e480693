import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import ScreenMap from '@/components/ScreenMap.vue';
import { toMapScreen } from '@/lib/display.js';
import {
  arrangeScreens,
  faceSizes,
  fitFace,
  growthFactor,
  maxMapHeight,
  physicalLayout,
  tileTooltip,
} from '@/lib/screenMap.js';

// A 27-inch 2560 × 1440 panel of 597 × 336 mm unless said otherwise.
const scr = (id, x, y, more = {}) => ({
  id,
  x,
  y,
  w: 2560,
  h: 1440,
  mmW: 597,
  mmH: 336,
  number: 1,
  title: id,
  ...more,
});
const off = (id, more = {}) => scr(id, 0, 0, { w: 0, h: 0, ...more });
const rects = (arrangement) =>
  arrangement.tiles.map(({ screen, x, y, w, h }) => [
    screen.id,
    ...[x, y, w, h].map((n) => Math.round(n * 100) / 100),
  ]);

describe('arrangeScreens', () => {
  // [case, screens, expected tiles [id, x, y, w, h], width, height]
  it.each([
    [
      'two panels side by side, by millimetres',
      [scr('a', 0, 0), scr('b', 2560, 0)],
      [
        ['a', 0, 0, 597, 336],
        ['b', 597, 0, 597, 336],
      ],
      1194,
      336,
    ],
    [
      'edges 3 px apart still touch',
      [scr('a', 0, 0), scr('b', 2563, 0)],
      [
        ['a', 0, 0, 597, 336],
        ['b', 597, 0, 597, 336],
      ],
      1194,
      336,
    ],
    [
      // 2565 px × 597/2560 mm/px = 598.17 mm
      'edges 5 px apart are placed by the average scale',
      [scr('a', 0, 0), scr('b', 2565, 0)],
      [
        ['a', 0, 0, 597, 336],
        ['b', 598.17, 0, 597, 336],
      ],
      1195.17,
      336,
    ],
    [
      // b left of a, c left of b: c uses b, placed earlier in the same pass
      'a chain placed in one pass, shifted to stay positive',
      [scr('a', 0, 0), scr('b', -2560, 0), scr('c', -5120, 0)],
      [
        ['a', 1194, 0, 597, 336],
        ['b', 597, 0, 597, 336],
        ['c', 0, 0, 597, 336],
      ],
      1791,
      336,
    ],
    [
      // c touches a only at a corner: a comes first in the list, so c goes left of a,
      // its centre 1440 px × 597/2560 mm/px lower
      'the first placed neighbour that shares an edge coordinate wins',
      [scr('a', 0, 0), scr('b', -2560, 0), scr('c', -2560, 1440)],
      [
        ['a', 597, 0, 597, 336],
        ['b', 0, 0, 597, 336],
        ['c', 0, 335.81, 597, 336],
      ],
      1194,
      671.81,
    ],
    [
      // b touches only c, which comes after it in the list
      'a screen touching only a later one waits for the second pass',
      [scr('a', 0, 0), scr('b', 5120, 0), scr('c', 2560, 0)],
      [
        ['a', 0, 0, 597, 336],
        ['b', 1194, 0, 597, 336],
        ['c', 597, 0, 597, 336],
      ],
      1791,
      336,
    ],
    [
      'a vertical stack: above and below',
      [scr('a', 0, 0), scr('b', 0, -1440), scr('c', 0, 1440)],
      [
        ['a', 0, 336, 597, 336],
        ['b', 0, 0, 597, 336],
        ['c', 0, 672, 597, 336],
      ],
      597,
      1008,
    ],
    [
      // b's centre is 540 px lower: 125.93 mm below a's centre; b keeps its own size
      'the offset in the other axis is kept, scaled by the placed neighbour',
      [scr('a', 0, 0), scr('b', 2560, 720, { w: 1920, h: 1080, mmW: 344, mmH: 194 })],
      [
        ['a', 0, 0, 597, 336],
        ['b', 597, 196.93, 344, 194],
      ],
      941,
      390.93,
    ],
    [
      // pixels: mean 2240 × 1260, gap 268.8; the off one takes 62 % of the mean
      'one display without millimetres puts every one in pixels',
      [
        scr('a', 0, 0),
        scr('b', 2560, 0, { w: 1920, h: 1080, mmW: 0 }),
        off('c'),
      ],
      [
        ['a', 0, 0, 2560, 1440],
        ['b', 2560, 0, 1920, 1080],
        ['c', 4748.8, 0, 1388.8, 781.2],
      ],
      6137.6,
      1440,
    ],
    [
      // physical: the off one is 80 % of its millimetres, the gap 12 % of the mean width
      'displays that are off stand in a side column',
      [scr('a', 0, 0), off('b'), off('c', { mmW: 0 })],
      [
        ['a', 0, 0, 597, 336],
        ['b', 668.64, 0, 477.6, 268.8],
        ['c', 668.64, 311.78, 370.14, 208.32],
      ],
      1146.24,
      520.1,
    ],
    [
      // no active screen: 62 % of 1920 × 1080, gap 230.4, column at 0
      'only displays that are off: one column at 0',
      [off('a'), off('b')],
      [
        ['a', 0, 0, 1190.4, 669.6],
        ['b', 0, 807.84, 1190.4, 669.6],
      ],
      1190.4,
      1477.44,
    ],
    ['nothing to draw', [], [], 16, 9],
  ])('%s', (_name, screens, tiles, width, height) => {
    const arrangement = arrangeScreens(screens);
    expect(rects(arrangement)).toEqual(tiles);
    expect(arrangement.width).toBeCloseTo(width, 2);
    expect(arrangement.height).toBeCloseTo(height, 2);
  });

  it('has no physical layout when a display lacks its size, or none is on', () => {
    expect(physicalLayout([scr('a', 0, 0), scr('b', 2560, 0, { mmH: 0 })])).toBeNull();
    expect(physicalLayout([])).toBeNull();
  });

  it('keeps repeated identifiers apart, in list order', () => {
    const { tiles } = arrangeScreens([scr('same', 0, 0), scr('same', 2560, 0)]);
    expect(tiles.map((t) => [t.index, t.x])).toEqual([
      [0, 0],
      [1, 597],
    ]);
  });
});

describe('growth of the map', () => {
  it.each([
    [2, 1],
    [3.5, 1],
    [1, 1.7],
    [1.19, 1.7],
    [1.6, 1.35],
    [1.2, 1.7],
  ])('ratio %d grows by %d', (r, factor) => {
    expect(growthFactor(r, 1.7)).toBeCloseTo(factor, 10);
  });

  it.each([
    [2.2, 200, 1.7, 200],
    [1, 200, 1.7, 340],
    [1.6, 200, 1.7, 270],
    [1.6, 150, 1.5, 188],
  ])('ratio %d, height %d, tallGrow %d: at most %d px', (r, height, tallGrow, max) => {
    expect(maxMapHeight(height, r, tallGrow)).toBe(max);
  });
});

describe('toMapScreen', () => {
  const display = (more = {}) => ({
    id: '610-a050-2b',
    name: 'DELL U2720Q',
    active: true,
    primary: false,
    x: 2560,
    y: -10,
    width: 2560,
    height: 1440,
    number: 2,
    alias: '',
    brand: 'Dell',
    model: 'U2720Q',
    widthMm: 597,
    heightMm: 336,
    inches: 27.2,
    ...more,
  });

  it('turns a display into a tile', () => {
    expect(toMapScreen(display({ primary: true }))).toEqual({
      id: '610-a050-2b',
      x: 2560,
      y: -10,
      w: 2560,
      h: 1440,
      number: 2,
      title: 'Dell U2720Q',
      sub: '27″ · 2560×1440',
      tone: 'normal',
      named: false,
      mmW: 597,
      mmH: 336,
      tag: 'Principal',
    });
  });

  it.each([
    ['an alias names the tile and moves the model to the sub line', { alias: ' Bureau ' }, {
      title: 'Bureau',
      named: true,
      sub: '27″ · Dell U2720Q',
    }],
    ['a blank alias does not', { alias: '   ' }, { title: 'Dell U2720Q', named: false }],
    ['a display that is off has no size', { active: false, inches: 0 }, {
      w: 0,
      h: 0,
      tone: 'off',
      sub: 'Éteint',
    }],
    ['an unknown size', { widthMm: 0, heightMm: 0, inches: 0 }, { sub: '2560×1440' }],
  ])('%s', (_name, more, expected) => {
    expect(toMapScreen(display(more))).toMatchObject(expected);
  });

  it('leaves the millimetres out when 0 or missing', () => {
    const tile = toMapScreen(display({ widthMm: 0, heightMm: undefined }));
    expect(tile).not.toHaveProperty('mmW');
    expect(tile).not.toHaveProperty('mmH');
    expect(tile).not.toHaveProperty('tag');
  });

  it('lets extra members override any computed one', () => {
    const tile = toMapScreen(display(), { tone: 'selected', title: 'Autre', zones: 3 });
    expect(tile).toMatchObject({ tone: 'selected', title: 'Autre', zones: 3, number: 2 });
  });
});

describe('tiles', () => {
  it.each([
    [{ number: 2, title: 'Dell U2720Q', sub: '27″ · 2560×1440' }, 'Écran 2 · Dell U2720Q · 27″ · 2560×1440'],
    [{ number: 2, title: 'Dell U2720Q', sub: '' }, 'Écran 2 · Dell U2720Q'],
    [{ number: 2, title: 'Bureau', named: true, sub: 'Dell' }, 'Bureau · Dell'],
    [{ number: 2, title: 'Bureau', named: true }, 'Bureau'],
  ])('%o has the tooltip %j', (tile, tooltip) => {
    expect(tileTooltip(tile)).toBe(tooltip);
  });

  it.each([
    // [w, h, sub, badge, title line]
    [300, 74, true, true, true],
    [300, 73.9, false, true, true],
    [300, 70, false, true, true],
    [300, 69.9, false, false, true],
    [300, 46, false, false, true],
    [300, 45.9, false, false, false],
  ])('a %d × %d px tile shows sub %s, badge %s, title %s', (w, h, sub, badge, title) => {
    expect(faceSizes(w, h)).toMatchObject({ showSub: sub, showBadge: badge, showTitle: title });
  });

  // [case, width, height, lines, expected flags]
  it.each([
    ['a tall tile keeps every line', 300, 200, { sub: true, tag: true }, [true, true, true]],
    ['the sub line goes first', 160, 80, { sub: true, tag: true }, [true, true, false]],
    ['then the badge', 160, 60, { sub: true, tag: true }, [true, false, false]],
    ['a missing line takes no room', 160, 80, { sub: false, tag: true }, [true, true, true]],
    ['a named title is smaller than a number', 300, 76, { named: true, sub: true, tag: true }, [true, true, false]],
    ['where a number leaves no room for the badge', 300, 76, { sub: true, tag: true }, [true, false, false]],
  ])('fitFace: %s', (_, w, h, lines, [title, badge, sub]) => {
    const fitted = fitFace(faceSizes(w, h, 8), h, lines);
    expect([fitted.showTitle, fitted.showBadge, fitted.showSub]).toEqual([title, badge, sub]);
  });

  it('fitFace drops lines until what it keeps fits the face', () => {
    for (const h of [46, 60, 74, 90, 120]) {
      const sizes = faceSizes(200, h, 8);
      const fitted = fitFace(sizes, h, { sub: true, tag: true });
      const used =
        sizes.number +
        (fitted.showTitle ? sizes.title * 1.2 + 2 : 0) +
        (fitted.showSub ? sizes.sub * 1.2 + 2 : 0) +
        (fitted.showBadge ? sizes.badge * 1.2 + 6 : 0);
      expect(used <= h - 16 || !fitted.showTitle).toBe(true);
    }
  });

  it('sizes its texts after the tile, within their bounds', () => {
    expect(faceSizes(400, 100, 6)).toEqual({
      number: 40,
      namedTitle: 26,
      title: 12,
      sub: 9.5,
      badge: 9,
      showSub: true,
      showBadge: true,
      showTitle: true,
    });
    // tiny and huge tiles hit the bounds; a short name counts as four characters
    expect(faceSizes(10, 10, 1)).toMatchObject({ number: 16, namedTitle: 9, title: 10, sub: 9, badge: 8 });
    expect(faceSizes(4000, 4000, 2)).toMatchObject({ number: 64, namedTitle: 44, title: 17, sub: 13, badge: 12 });
    expect(faceSizes(400, 400, 20).namedTitle).toBeCloseTo(16.4, 10);
  });
});

describe('ScreenMap', () => {
  const two = [
    { ...scr('a', 0, 0), number: 1, title: 'Dell', sub: '27″', tag: 'Principal' },
    { ...scr('b', 2560, 0), number: 2, title: 'Bureau', named: true, tone: 'selected' },
    { ...off('c'), number: 3, title: 'LG', tone: 'off' },
  ];

  it('draws buttons that pick their display when clickable', async () => {
    const wrapper = mount(ScreenMap, { props: { screens: two, clickable: true } });
    const buttons = wrapper.findAll('button.tile');
    expect(buttons.map((b) => b.attributes('aria-label'))).toEqual([
      'Écran 1 · Dell · 27″',
      'Bureau',
      'Écran 3 · LG',
    ]);
    await buttons[1].trigger('click');
    expect(wrapper.emitted('pick')).toEqual([['b']]);
  });

  it('draws plain tiles otherwise, with tones, faces and slot', () => {
    const wrapper = mount(ScreenMap, {
      props: { screens: two, hint: 'Clique un écran' },
      slots: { screen: '<template #screen="{ screen }"><i class="extra">{{ screen.id }}</i></template>' },
    });
    expect(wrapper.findAll('button')).toHaveLength(0);
    const tiles = wrapper.findAll('.tile');
    expect(tiles.map((t) => t.classes().find((c) => c.startsWith('tone-')))).toEqual([
      'tone-normal',
      'tone-selected',
      'tone-off',
    ]);
    expect(tiles[0].attributes('title')).toBe('Écran 1 · Dell · 27″');
    expect(tiles[0].get('.num').text()).toBe('1');
    expect(tiles[0].get('.badge').text()).toBe('Principal');
    expect(tiles[1].get('.named').text()).toBe('Bureau');
    expect(tiles[1].get('.line').text()).toBe('n° 2');
    expect(wrapper.findAll('.extra').map((e) => e.text())).toEqual(['a', 'b', 'c']);
    expect(wrapper.get('.hint').text()).toBe('Clique un écran');
  });

  it('places tiles in per cent and never draws wider than the grown height allows', () => {
    const wrapper = mount(ScreenMap, { props: { screens: two.slice(0, 2), height: 270 } });
    const first = wrapper.findAll('.tile')[1].element.style;
    expect(first.left).toBe('50%');
    expect(first.width).toBe('50%');
    const stage = wrapper.get('.stage').element.style;
    // 1194 × 336 is wider than twice its height: at most 270 px high
    expect(parseFloat(stage.maxWidth)).toBeCloseTo((270 * 1194) / 336, 3);
    expect(wrapper.find('.hint').exists()).toBe(false);
  });
});
