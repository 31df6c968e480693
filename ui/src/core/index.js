// What components and pages use of the interface's core.
export { appStore, updateStore, isMac } from './store.js';
export { callCommand, callList, callOr, errorText, runToast, newId } from './commands.js';
export { pushToast } from './toasts.js';
export { mutateSettings, reloadSettings, setTheme, setTextSize } from './settings.js';
export { themeState, applyTheme, setOsLight, syncOsTheme, applyTextSize } from './theme.js';
export { checkUpdate, installUpdate } from './update.js';
export { openLink, makerSite } from './links.js';
// Reached from here, the overlay root stays in the entry when a lazy page embeds it.
export { default as Overlay } from '../overlay/Overlay.vue';
export { pageTable, isPage } from './pages.js';
export { onTick, useInterval, onWindowFocus } from './lifecycle.js';
