// How the display map arranges its tiles: by physical size and shared edges when every active
// display knows its millimetres, else by pixels; displays that are off stand in a side column.
// Pure functions, so the component only draws.

// Desktop edges this many pixels apart still count as shared (rounded scaled coordinates).
const touchSlack = 4;

export const isActiveScreen = (s) => s.w > 0 && s.h > 0;

const touches = (a, b) => Math.abs(a - b) <= touchSlack;
const centre = (at, size) => at + size / 2;

// Where M goes beside the placed P (rectangle r), or null when they share no edge.
function placeBeside(m, p, r) {
  const scale = p.mmW / p.w;
  const alongY = () => centre(r.y, r.h) + (centre(m.y, m.h) - centre(p.y, p.h)) * scale - m.mmH / 2;
  const alongX = () => centre(r.x, r.w) + (centre(m.x, m.w) - centre(p.x, p.w)) * scale - m.mmW / 2;
  const rect = (x, y) => ({ x, y, w: m.mmW, h: m.mmH });
  if (touches(m.x, p.x + p.w)) return rect(r.x + r.w, alongY());
  if (touches(m.x + m.w, p.x)) return rect(r.x - m.mmW, alongY());
  if (touches(m.y, p.y + p.h)) return rect(alongX(), r.y + r.h);
  if (touches(m.y + m.h, p.y)) return rect(alongX(), r.y - m.mmH);
  return null;
}

/**
 * Rectangles in millimetres for the active screens, in their order, or null when a screen
 * lacks its physical size. Screens are chained edge to edge from the first one; those that
 * share no edge with a placed one fall back to their pixels times the average scale.
 */
export function physicalLayout(active) {
  if (!active.length || !active.every((s) => s.mmW > 0 && s.mmH > 0)) return null;
  const placed = active.map(() => null);
  placed[0] = { x: 0, y: 0, w: active[0].mmW, h: active[0].mmH };
  let progressed = true;
  while (progressed && placed.includes(null)) {
    progressed = false;
    active.forEach((m, i) => {
      if (placed[i]) return;
      for (let j = 0; j < active.length; j++) {
        if (!placed[j]) continue;
        const rect = placeBeside(m, active[j], placed[j]);
        if (rect) {
          placed[i] = rect;
          progressed = true;
          return;
        }
      }
    });
  }
  const averageScale = active.reduce((sum, s) => sum + s.mmW / s.w, 0) / active.length;
  return placed.map(
    (r, i) =>
      r ?? {
        x: active[i].x * averageScale,
        y: active[i].y * averageScale,
        w: active[i].mmW,
        h: active[i].mmH,
      },
  );
}

const mean = (values, fallback) =>
  values.length ? values.reduce((a, b) => a + b, 0) / values.length : fallback;

/**
 * The whole arrangement in abstract units: `tiles` (each { screen, index, x, y, w, h }, in the
 * order of `screens`), `width` and `height`.
 */
export function arrangeScreens(screens) {
  const list = screens ?? [];
  const active = list.filter(isActiveScreen);
  const inactive = list.filter((s) => !isActiveScreen(s));
  if (!active.length && !inactive.length) return { tiles: [], width: 16, height: 9 };

  const physical = physicalLayout(active);
  const rects = physical ?? active.map(({ x, y, w, h }) => ({ x, y, w, h }));
  const minX = Math.min(...rects.map((r) => r.x));
  const minY = Math.min(...rects.map((r) => r.y));
  const shifted = rects.map((r) => ({ ...r, x: r.x - minX, y: r.y - minY }));
  const extentW = Math.max(0, ...shifted.map((r) => r.x + r.w));
  const extentH = Math.max(0, ...shifted.map((r) => r.y + r.h));
  const meanW = mean(
    shifted.map((r) => r.w),
    1920,
  );
  const meanH = mean(
    shifted.map((r) => r.h),
    1080,
  );

  const gap = meanW * 0.12;
  const columnX = active.length ? extentW + gap : 0;
  let runY = 0;
  let widest = 0;
  const side = inactive.map((s) => {
    const scaled = physical && s.mmW > 0 && s.mmH > 0;
    const w = scaled ? s.mmW * 0.8 : meanW * 0.62;
    const h = scaled ? s.mmH * 0.8 : meanH * 0.62;
    const rect = { x: columnX, y: runY, w, h };
    runY += h + gap * 0.6;
    widest = Math.max(widest, w);
    return rect;
  });

  let width = Math.max(extentW, inactive.length ? columnX + widest : 0);
  let height = Math.max(extentH, inactive.length ? runY - gap * 0.6 : 0);
  if (width === 0) width = 16;
  if (height === 0) height = 9;

  let nextActive = 0;
  let nextSide = 0;
  const tiles = list.map((screen, index) => {
    const rect = isActiveScreen(screen) ? shifted[nextActive++] : side[nextSide++];
    return { screen, index, ...rect };
  });
  return { tiles, width, height };
}

/** How much taller than `height` the map may grow for an arrangement of aspect ratio r. */
export function growthFactor(r, tallGrow = 1.7) {
  if (r < 1.2) return tallGrow;
  if (r < 2) return 1 + ((tallGrow - 1) * (2 - r)) / 0.8;
  return 1;
}

/** The map's largest drawn height in whole pixels. */
export function maxMapHeight(height, r, tallGrow = 1.7) {
  return Math.round(height * growthFactor(r, tallGrow));
}

/** The tile's tooltip, also its accessible name. */
export function tileTooltip(s) {
  const lead = s.named ? '' : `Écran ${s.number} · `;
  return `${lead}${s.title}${s.sub ? ` · ${s.sub}` : ''}`;
}

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

/** Text sizes in px for a tile of w × h px, and which lines fit. */
export function faceSizes(w, h, titleLength = 0) {
  return {
    number: clamp(Math.min(h * 0.4, w * 0.26), 16, 64),
    namedTitle: clamp(Math.min(h * 0.26, (w * 0.82) / Math.max(titleLength, 4)), 9, 44),
    title: clamp(Math.min(h * 0.12, w * 0.075), 10, 17),
    sub: clamp(Math.min(h * 0.095, w * 0.06), 9, 13),
    badge: clamp(Math.min(h * 0.09, w * 0.055), 8, 12),
    showSub: h >= 74,
    showBadge: h >= 70,
    showTitle: h >= 46,
  };
}

/**
 * The face's lines that fit in a tile h pixels high, on top of faceSizes' own limits: while the
 * stacked lines are taller than the face's room, the sub line goes first, then the badge, then
 * the title line, so a line is dropped rather than cut or covered. `lines` says which optional
 * lines the tile has.
 */
export function fitFace(sizes, h, { named = false, sub = false, tag = false } = {}) {
  const room = h - 16; // the face's 4 px inset and 4 px padding, above and below
  const gap = 2;
  const lineHeight = 1.2; // the normal line height of the text font
  const heights = {
    showTitle: sizes.title * lineHeight,
    showSub: sub ? sizes.sub * lineHeight : 0,
    showBadge: tag ? sizes.badge * lineHeight + 4 : 0, // its padding and margin
  };
  const fitted = { ...sizes };
  const used = () =>
    Object.entries(heights).reduce(
      (sum, [flag, height]) => sum + (fitted[flag] && height ? height + gap : 0),
      named ? sizes.namedTitle : sizes.number,
    );
  for (const flag of ['showSub', 'showBadge', 'showTitle']) {
    if (used() <= room) break;
    fitted[flag] = false;
  }
  return fitted;
}
