// The interface's copy of the settings: saved whole, replaced by every answer.
import { callCommand, runToast } from './commands.js';
import { appStore } from './store.js';
import { applyTextSize, applyTheme } from './theme.js';

/** Saves a changed copy of the settings and adopts the stored answer, which it also answers. */
export async function mutateSettings(change, successText) {
  if (!appStore.settings) return;
  const copy = JSON.parse(JSON.stringify(appStore.settings));
  change(copy);
  const saved = await runToast(() => callCommand('save_settings', { settings: copy }), successText);
  if (saved && typeof saved === 'object') {
    appStore.settings = saved;
    return saved;
  }
  return undefined;
}

/** Reloads the settings after another part of the system changed them. Failures escape. */
export async function reloadSettings() {
  const settings = await callCommand('get_settings');
  appStore.settings = settings;
  applyTextSize(settings?.general?.textSize);
  applyTheme(settings?.general?.theme);
  appStore.tick += 1;
}

const themeToasts = { auto: 'Thème : comme Windows', dark: 'Thème Lumivan nuit' };

/** Shows the theme at once, then stores it. */
export function setTheme(pref) {
  applyTheme(pref);
  return mutateSettings((s) => {
    s.general.theme = pref;
  }, themeToasts[pref] ?? 'Thème Lumivan jour');
}

/** Shows the text size at once, then stores it. */
export function setTextSize(size) {
  applyTextSize(size);
  return mutateSettings((s) => {
    s.general.textSize = size;
  }, size === 'large' ? 'Texte agrandi' : 'Texte de taille normale');
}
