// Light or dark look and text size, as classes and zoom on the root element.
import { reactive } from 'vue';
import { callCommand } from './commands.js';

export const themeState = reactive({ light: false });

let preference = 'auto';
let osLight; // unset until the system or the media query tells

const lightQuery = () => globalThis.matchMedia?.('(prefers-color-scheme: light)') ?? null;

function normalise(pref) {
  return pref === 'light' || pref === 'dark' ? pref : 'auto';
}

// True when the preference, with what is known of the system, gives the light look.
function resolveLight(pref, systemLight, query = lightQuery()) {
  const p = normalise(pref);
  if (p !== 'auto') return p === 'light';
  if (typeof systemLight === 'boolean') return systemLight;
  return query ? query.matches : false;
}

function render() {
  const light = resolveLight(preference, osLight);
  themeState.light = light;
  const root = document.documentElement;
  root.classList.toggle('theme-light', light);
  root.classList.toggle('theme-dark', !light);
  root.style.colorScheme = light ? 'light' : 'dark';
}

export function applyTheme(pref) {
  preference = normalise(pref);
  render();
}

export function setOsLight(value) {
  if (typeof value !== 'boolean') return;
  osLight = value;
  render();
}

/** Asks the system whether its applications are dark; a failure keeps what was known. */
export async function syncOsTheme() {
  try {
    const appearance = await callCommand('get_appearance');
    setOsLight(!appearance?.appsDark);
  } catch {
    // the last known flag stays
  }
}

export function applyTextSize(size) {
  const factor = size === 'large' ? 1.18 : 1;
  const root = document.documentElement;
  root.style.zoom = String(factor);
  root.classList.toggle('text-large', factor > 1);
}

/** First paint of the theme, before any command: overlay windows carry a hint. */
export function initTheme() {
  const hint = globalThis.__LMVN_THEME__;
  if (hint && typeof hint === 'object') {
    preference = normalise(hint.pref);
    if (typeof hint.light === 'boolean') osLight = hint.light;
  }
  lightQuery()?.addEventListener?.('change', (event) => setOsLight(event.matches));
  render();
}
