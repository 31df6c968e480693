// Texts that name displays, shortcut and delay texts, and stable colours for names.
import { callCommand } from '@/core/commands.js';
import { isMac } from '@/core/store.js';
import { badgePalette, saverDelaySteps } from './tables.js';

const aliasOf = (d) => (typeof d?.alias === 'string' ? d.alias.trim() : '');

export function brandModel(d) {
  if (d.brand) return `${d.brand} ${d.model || d.name}`.trim();
  return d.name;
}

export function displayTitle(d) {
  return aliasOf(d) || brandModel(d);
}

export function shortLabel(d) {
  return aliasOf(d) || `Écran ${d.number}`;
}

export function numberedLabel(d) {
  return aliasOf(d) || `Écran ${d.number} · ${brandModel(d)}`;
}

export function inchesLabel(inches) {
  return inches > 5 ? `${Math.round(inches)}″` : '';
}

export function displaySubLine(d) {
  const named = aliasOf(d) ? brandModel(d) : '';
  const parts = d.active
    ? [
        named,
        inchesLabel(d.inches),
        `${d.width}×${d.height}`,
        d.refresh ? `${d.refresh} Hz` : '',
        d.connector,
      ]
    : [named, 'Éteint par Lumivane', d.connector];
  return parts.filter(Boolean).join(' · ');
}

/** One tile of the display map; `extra` members override the computed ones. */
export function toMapScreen(d, extra = {}) {
  const named = aliasOf(d) !== '';
  const size = d.active ? `${d.width}×${d.height}` : 'Éteint';
  const screen = {
    id: d.id,
    x: d.x,
    y: d.y,
    w: d.active ? d.width : 0,
    h: d.active ? d.height : 0,
    number: d.number,
    title: displayTitle(d),
    sub: [inchesLabel(d.inches), named ? brandModel(d) : size].filter(Boolean).join(' · '),
    tone: d.active ? 'normal' : 'off',
    named,
  };
  if (d.widthMm > 0) screen.mmW = d.widthMm;
  if (d.heightMm > 0) screen.mmH = d.heightMm;
  if (d.primary) screen.tag = 'Principal';
  return { ...screen, ...extra };
}

export function monitorLabel(m, fallback = '') {
  if (!m) return fallback;
  const primary = m.primary ? ' (principal)' : '';
  const alias = aliasOf(m);
  if (alias) return alias + primary;
  return `Écran ${m.number || '?'}${primary} · ${m.label || m.gdiName}`;
}

/** Shows the number card on one display, or on every display when no id is given. */
export async function identifyDisplay(id) {
  try {
    await callCommand('identify_displays', { id: id ?? null });
  } catch {
    // a missing card is not worth a message
  }
}

const arrows = { ArrowLeft: '←', ArrowRight: '→', ArrowUp: '↑', ArrowDown: '↓' };
const macModifiers = {
  Ctrl: '⌃',
  Control: '⌃',
  Alt: '⌥',
  Option: '⌥',
  Shift: '⇧',
  Cmd: '⌘',
  Super: '⌘',
  Meta: '⌘',
};

export function formatKey(key) {
  if (Object.hasOwn(arrows, key)) return arrows[key];
  if (key === 'Enter') return isMac.value ? '↩' : 'Entrée';
  if (isMac.value) return Object.hasOwn(macModifiers, key) ? macModifiers[key] : key;
  return key === 'Shift' ? 'Maj' : key;
}

export function formatHotkey(shortcut) {
  return String(shortcut)
    .split('+')
    .map(formatKey)
    .join(isMac.value ? ' ' : ' + ');
}

/** A colour of the badge palette that depends only on the text. */
export function colorFor(text) {
  let h = 0;
  for (const ch of String(text ?? '')) h = (Math.imul(h, 31) + ch.charCodeAt(0)) >>> 0;
  return badgePalette[h % badgePalette.length];
}

export function formatDelay(seconds) {
  return seconds < 60 ? `${seconds} s` : `${Math.round(seconds / 60)} min`;
}

export function nearestDelayStep(seconds) {
  let best = 0;
  for (let i = 1; i < saverDelaySteps.length; i++) {
    if (Math.abs(saverDelaySteps[i] - seconds) < Math.abs(saverDelaySteps[best] - seconds)) best = i;
  }
  return best;
}

export function defaultSaver(displayId) {
  return {
    displayId,
    enabled: true,
    delaySeconds: 300,
    mode: 'clock',
    file: null,
    clock: true,
    skipFullscreen: true,
  };
}
