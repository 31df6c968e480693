// Short messages in the window's corner; each one leaves on its own timer.
import { appStore } from './store.js';

const lifetimes = { success: 2600, info: 2600, error: 5200 };
let lastId = 0;

export function pushToast(text, kind = 'success') {
  const id = ++lastId;
  appStore.toasts.push({ id, text, kind });
  setTimeout(() => {
    const at = appStore.toasts.findIndex((toast) => toast.id === id);
    if (at >= 0) appStore.toasts.splice(at, 1);
  }, lifetimes[kind] ?? lifetimes.success);
}
