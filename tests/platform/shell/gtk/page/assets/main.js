// Exercises the bridge, the scheme and the content policy; each check reports to the host.
import { currentWindow, dialog, invoke, listen, opener } from '/assets/shell.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const nest = (levels) => {
  let value = 1;
  for (let i = 0; i < levels; i += 1) value = [value];
  return value;
};
const rejection = async (promise) => {
  try {
    await promise;
    return undefined;
  } catch (error) {
    return error;
  }
};

const checks = {
  'round-trip': async () => {
    const args = { list: [1, 'é ’ ×', { nothing: null }], yes: true };
    return JSON.stringify(await invoke('echo', args)) === JSON.stringify(args);
  },
  'worker-answer': async () => (await invoke('worker', { n: 7 })) === 7,
  'failure-value': async () => (await rejection(invoke('fail'))) === 'Échec voulu',
  'not-found': async () => (await rejection(invoke('x'))) === 'Command x not found',
  // The argument object is one level: 127 arrays inside make 128, 128 make 129.
  'depth-128-accepted': async () => (await invoke('echo', { v: nest(127) })) !== undefined,
  'depth-129-refused': async () => typeof (await rejection(invoke('echo', { v: nest(128) }))) === 'string',
  event: async () => {
    let received;
    const unlisten = await listen('test-event', (record) => {
      received = record;
    });
    await invoke('emit', { event: 'test-event', payload: { n: 3, text: 'é\u2028' } });
    for (let i = 0; i < 50 && !received; i += 1) await sleep(20);
    unlisten();
    return received?.event === 'test-event' && received.payload.n === 3 && received.payload.text === 'é\u2028';
  },
  'inline-script-blocked': async () => window.__inlineRan !== true,
  'lazy-module': async () => (await import('/assets/lazy.js')).answer === 42,
  font: async () => {
    const faces = await document.fonts.load("16px 'Shell Test Font'");
    return faces.length === 1 && faces[0].status === 'loaded';
  },
  'window-label': async () => currentWindow().label === 'main',
  'new-window-refused': async () => window.open('lumivane://app/index.html') === null,
  'unknown-asset-serves-index': async () => {
    const response = await fetch('/assets/missing-12345678.js');
    return response.ok && (await response.text()).includes('<title>Shell test</title>');
  },
  'grant-refused-for-show': async () => typeof (await rejection(currentWindow().show())) === 'string',
  'navigation-refused': async () => {
    window.location.href = 'https://example.org/';
    await sleep(800);
    return window.location.protocol === 'lumivane:';
  },
};

// Windows other than "main" check what their grants allow.
const label = currentWindow().label;
const refused = async (promise) => typeof (await rejection(promise)) === 'string';
const byLabel = {
  main: checks,
  'tray-1': {
    'command-allowed': async () => (await invoke('echo', { a: 1 })).a === 1,
    'listen-allowed': async () => typeof (await listen('x', () => {})) === 'function',
    'is-maximized-allowed': async () => (await currentWindow().isMaximized()) === false,
    'dialog-refused': async () => refused(dialog.open({})),
    'close-refused': async () => refused(currentWindow().close()),
    'opener-refused': async () => refused(opener.openUrl('https://example.org/')),
  },
  'ident-1': {
    'command-allowed': async () => (await invoke('echo', { a: 1 })).a === 1,
    'listen-refused': async () => refused(listen('x', () => {})),
    'is-maximized-refused': async () => refused(currentWindow().isMaximized()),
  },
};
checks['opener-file-refused'] = async () => refused(opener.openUrl('file:///etc/passwd'));
checks['opener-with-refused'] = async () => refused(opener.openUrl('https://example.org/', 'firefox'));

for (const [name, check] of Object.entries(byLabel[label] ?? {})) {
  let ok = false;
  let detail = '';
  try {
    ok = (await check()) === true;
  } catch (error) {
    detail = `threw ${typeof error === 'string' ? error : error?.message}`;
  }
  await invoke('report', { name, ok, detail });
}
await invoke('done');
