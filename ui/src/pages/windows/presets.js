// The macOS face's placing table and shortcut reminders, and the shortcut tab's groups.
import { formatKey } from '@/lib/display.js';

const third = 1 / 3;
const zone = (x, y, w, h) => ({ x, y, w, h });

export const macSnapPresets = [
  { name: 'Moitié gauche', zone: zone(0, 0, 0.5, 1) },
  { name: 'Moitié droite', zone: zone(0.5, 0, 0.5, 1) },
  { name: 'Moitié haute', zone: zone(0, 0, 1, 0.5) },
  { name: 'Moitié basse', zone: zone(0, 0.5, 1, 0.5) },
  { name: 'Haut gauche', zone: zone(0, 0, 0.5, 0.5) },
  { name: 'Haut droit', zone: zone(0.5, 0, 0.5, 0.5) },
  { name: 'Bas gauche', zone: zone(0, 0.5, 0.5, 0.5) },
  { name: 'Bas droit', zone: zone(0.5, 0.5, 0.5, 0.5) },
  { name: 'Premier tiers', zone: zone(0, 0, third, 1) },
  { name: 'Tiers central', zone: zone(third, 0, third, 1) },
  { name: 'Dernier tiers', zone: zone(2 * third, 0, third, 1) },
  { name: 'Plein écran', zone: zone(0, 0, 1, 1) },
];

export const macShortcutHints = [
  ['Ctrl+Alt+ArrowLeft', 'Moitié gauche'],
  ['Ctrl+Alt+ArrowRight', 'Moitié droite'],
  ['Ctrl+Alt+ArrowUp', 'Moitié haute'],
  ['Ctrl+Alt+ArrowDown', 'Moitié basse'],
  ['Ctrl+Alt+U', 'Quart haut gauche'],
  ['Ctrl+Alt+I', 'Quart haut droit'],
  ['Ctrl+Alt+J', 'Quart bas gauche'],
  ['Ctrl+Alt+K', 'Quart bas droit'],
  ['Ctrl+Alt+D', 'Premier tiers'],
  ['Ctrl+Alt+F', 'Tiers central'],
  ['Ctrl+Alt+G', 'Dernier tiers'],
  ['Ctrl+Alt+Enter', 'Plein écran (sans le mode plein écran)'],
  ['Ctrl+Alt+N', 'Écran suivant'],
  ['Ctrl+Alt+M', 'Masquer les autres applis'],
].map(([keys, label]) => ({ keys, label }));

const groupIcons = { Fenêtres: 'layout', Sécurité: 'shield', Son: 'mic' };

/** Shortcut rows grouped by their group, groups in the order they first occur. */
export function groupHotkeys(rows) {
  const groups = new Map();
  for (const row of rows) {
    if (!groups.has(row.group)) groups.set(row.group, []);
    groups.get(row.group).push(row);
  }
  return [...groups].map(([name, items]) => ({
    name,
    icon: groupIcons[name] ?? 'sparkles',
    items,
  }));
}

/** A shortcut's keys as the caps to draw. */
export const keysOf = (shortcut) => String(shortcut).split('+').map(formatKey);
