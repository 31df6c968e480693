import { vi } from 'vitest';

/** A fresh interface core (new stores, counters and theme state) over a fresh fake bridge. */
export async function fresh() {
  vi.resetModules();
  document.documentElement.className = '';
  document.documentElement.removeAttribute('style');
  delete globalThis.__LMVN_THEME__;
  delete globalThis.__LMVN_OVERLAY__;
  const { fake } = await import('@/bridge/bridge.js');
  fake.reset();
  const core = await import('@/core/index.js');
  return { fake, ...core };
}

/** Lets every pending promise callback run. */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

export const sampleSettings = () => ({
  general: { theme: 'dark', textSize: 'normal', reviewAsked: false },
  power: { keepAwake: false },
});
