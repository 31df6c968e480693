// The start menu's pure parts: name folding, ranking, pinned picks, groups and icons.

/** Decomposed, without combining accents, lower case. */
export function foldName(text) {
  return String(text ?? '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

/** 0 equal, 1 begins with, 2 a word begins with, 3 contains; null when left out. */
export function scoreApp(name, query) {
  const n = foldName(name);
  const q = foldName(query).trim();
  if (!q) return null;
  if (n === q) return 0;
  if (n.startsWith(q)) return 1;
  if (n.split(/[\s\-_.]+/).some((word) => word.startsWith(q))) return 2;
  if (n.includes(q)) return 3;
  return null;
}

const byName = (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

/** At most eight applications for a query, best first, ties by name. */
export function rankApps(apps, query, limit = 8) {
  return apps
    .map((app) => ({ app, score: scoreApp(app.name, query) }))
    .filter((entry) => entry.score !== null)
    .sort((a, b) => a.score - b.score || byName(a.app, b.app))
    .slice(0, limit)
    .map((entry) => entry.app);
}

export const defaultPicks = [
  'microsoft edge',
  'google chrome',
  'firefox',
  'explorateur de fichiers',
  'file explorer',
  'parametres',
  'settings',
  'outlook',
  'word',
  'excel',
  'powerpoint',
  'teams',
  'spotify',
  'calculatrice',
  'calculator',
  'bloc-notes',
  'notepad',
  'photos',
  'microsoft store',
  'vlc media player',
];

/** The first application matching each pick (equal, or the pick and a blank), at most 12. */
export function defaultPinned(apps) {
  const picked = [];
  for (const pick of defaultPicks) {
    const app = apps.find((a) => {
      const n = foldName(a.name);
      return (n === pick || n.startsWith(`${pick} `)) && !picked.includes(a);
    });
    if (app) picked.push(app);
    if (picked.length === 12) break;
  }
  return picked;
}

/** The stored pins that name known applications, in order; the default picks when none is. */
export function pinnedApps(apps, pinned) {
  if (!Array.isArray(pinned) || pinned.length === 0) return defaultPinned(apps);
  return pinned.map((id) => apps.find((a) => a.id === id)).filter(Boolean);
}

/** Applications grouped by first letter, A to Z, then "#" for the others. */
export function letterGroups(apps) {
  const groups = new Map();
  for (const app of [...apps].sort((a, b) => foldName(a.name).localeCompare(foldName(b.name)))) {
    const first = foldName(app.name).charAt(0).toUpperCase();
    const letter = /^[A-Z]$/.test(first) ? first : '#';
    if (!groups.has(letter)) groups.set(letter, []);
    groups.get(letter).push(app);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => (a === '#') - (b === '#') || a.localeCompare(b))
    .map(([letter, list]) => ({ letter, apps: list }));
}

const kinds = [
  ['image', ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'heic', 'svg']],
  ['play', ['mp4', 'mkv', 'avi', 'mov', 'webm']],
  ['music', ['mp3', 'wav', 'flac', 'm4a', 'ogg']],
];

/** The icon of a recent entry by its extension; no extension is a folder. */
export function recentIcon(ext) {
  const e = String(ext ?? '').toLowerCase();
  if (!e) return 'folder';
  return kinds.find(([, list]) => list.includes(e))?.[0] ?? 'file';
}

export function greeting(hour) {
  if (hour < 6) return 'Bonne nuit';
  return hour < 18 ? 'Bonjour' : 'Bonsoir';
}

export const searchAddress = (query) => `https://duckduckgo.com/?q=${encodeURIComponent(query)}`;
