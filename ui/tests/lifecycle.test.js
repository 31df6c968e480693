import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh } from './fresh.js';

let core;
let life;
beforeEach(async () => {
  core = await fresh();
  life = await import('@/core/lifecycle.js');
});
afterEach(() => vi.useRealTimers());

// A page whose setup registers one helper.
const pageWith = (register) => mount(defineComponent({ setup: () => (register(), () => h('div')) }));

describe('page life-cycle helpers', () => {
  it('onTick runs on each tick until the page goes', async () => {
    const fn = vi.fn();
    const page = pageWith(() => life.onTick(fn));
    core.appStore.tick += 1;
    await flushPromises();
    core.appStore.tick += 1;
    await flushPromises();
    expect(fn).toHaveBeenCalledTimes(2);
    page.unmount();
    core.appStore.tick += 1;
    await flushPromises();
    expect(fn).toHaveBeenCalledTimes(2);
  });

  it('useInterval stops with the page', () => {
    vi.useFakeTimers();
    const fn = vi.fn();
    const page = pageWith(() => life.useInterval(fn, 1000));
    vi.advanceTimersByTime(3000);
    expect(fn).toHaveBeenCalledTimes(3);
    page.unmount();
    vi.advanceTimersByTime(5000);
    expect(fn).toHaveBeenCalledTimes(3);
  });

  it('onWindowFocus runs on gaining the focus and lets go of the window with the page', async () => {
    const fn = vi.fn();
    const page = pageWith(() => life.onWindowFocus(fn));
    await flushPromises();
    core.fake.focus(false);
    core.fake.focus(true);
    expect(fn).toHaveBeenCalledTimes(1);
    page.unmount();
    expect(core.fake.focusHandlers).toEqual([]);
    core.fake.focus(true);
    expect(fn).toHaveBeenCalledTimes(1);
  });

  it('onWindowFocus lets go even when the page goes before the registration answered', async () => {
    const release = core.fake.holdFocus();
    const fn = vi.fn();
    const page = pageWith(() => life.onWindowFocus(fn));
    await flushPromises();
    page.unmount();
    release();
    await flushPromises();
    expect(core.fake.names()).toContain('focus');
    expect(core.fake.focusHandlers).toEqual([]);
    core.fake.focus(true);
    expect(fn).not.toHaveBeenCalled();
  });

  it('onWindowFocus stays quiet without a window', async () => {
    core.fake.window = null;
    const page = pageWith(() => life.onWindowFocus(vi.fn()));
    await flushPromises();
    expect(() => page.unmount()).not.toThrow();
  });
});
