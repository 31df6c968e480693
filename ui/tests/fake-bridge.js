// Stands in for src/bridge/bridge.js: records every call, answers from a table, and lets a
// test send native events and window focus changes.
import { vi } from 'vitest';

export const fake = {
  calls: [], // every bridge call in order: 'invoke:name', 'listen:event', 'focus', …
  answers: {}, // command name → answer value, or a function (args) => value / Promise
  failures: {}, // command name → failure value to reject with
  listeners: {}, // event → handlers
  focusHandlers: [],
  focusGate: null, // a promise that focus registrations wait for, to answer late
  window: null,
  opened: [],
  bridge: true, // whether hasBridge() answers that the page runs in the shell

  reset() {
    this.calls = [];
    this.answers = {};
    this.failures = {};
    this.listeners = {};
    this.focusHandlers = [];
    this.focusGate = null;
    this.opened = [];
    this.bridge = true;
    this.window = {
      label: 'main',
      minimize: vi.fn(async () => {}),
      toggleMaximize: vi.fn(async () => {}),
      close: vi.fn(async () => {}),
      painted: vi.fn(async () => {}),
      dropTooltip: vi.fn(async () => {}),
      onFocusChanged: async (handler) => {
        fake.calls.push('focus');
        if (fake.focusGate) await fake.focusGate;
        fake.focusHandlers.push(handler);
        return () => {
          fake.focusHandlers = fake.focusHandlers.filter((h) => h !== handler);
        };
      },
    };
  },

  /** Commands that were invoked, with their arguments. */
  invoked(name) {
    return this.calls.filter((c) => typeof c === 'object' && c.name === name);
  },
  names() {
    return this.calls.map((c) => (typeof c === 'object' ? c.name : c));
  },

  /** Sends a native event to every listener; answers what the handlers answered. */
  emit(event, payload) {
    return Promise.all((this.listeners[event] ?? []).map((h) => h({ event, payload })));
  },
  /** Holds focus registrations back until the returned function is called. */
  holdFocus() {
    let release;
    this.focusGate = new Promise((resolve) => {
      release = resolve;
    });
    return release;
  },
  focus(focused = true) {
    this.focusHandlers.forEach((h) => h({ payload: focused }));
  },
};
fake.reset();

export function hasBridge() {
  return fake.bridge;
}

export async function invoke(name, args = {}) {
  fake.calls.push({ name, args });
  if (Object.hasOwn(fake.failures, name)) throw fake.failures[name];
  const answer = fake.answers[name];
  return typeof answer === 'function' ? answer(args) : answer;
}

export async function listen(event, handler) {
  fake.calls.push(`listen:${event}`);
  (fake.listeners[event] ??= []).push(handler);
  return () => {
    fake.listeners[event] = fake.listeners[event].filter((h) => h !== handler);
  };
}

export function currentWindow() {
  return fake.window;
}

export async function openDialog(options) {
  fake.calls.push({ name: 'dialog.open', args: options });
  return fake.answers['dialog.open'] ?? null;
}

export async function saveDialog(options) {
  fake.calls.push({ name: 'dialog.save', args: options });
  return fake.answers['dialog.save'] ?? null;
}

export async function openUrl(url, withApp) {
  fake.calls.push({ name: 'opener.openUrl', args: { url, with: withApp } });
  if (Object.hasOwn(fake.failures, 'opener.openUrl')) throw fake.failures['opener.openUrl'];
}
