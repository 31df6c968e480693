// The page side of the bridge to the native shell: commands, events, the current window,
// drag regions, native dialogs and the URL opener. docs/bridge.md describes the transport.

const FOCUS_EVENT = 'lumivane://focus-changed';
const DRAG_ATTRIBUTE = 'data-lumivane-drag-region';

// One listener table per page, shared by every copy of this module that a page may load.
const listeners = (window.__LMVN_LISTENERS__ ??= new Map());

// The native side calls this with the event's name and its payload as JSON text.
window.__lmvn_emit ??= (event, payloadText) => {
  const handlers = listeners.get(event);
  if (!handlers) return;
  const payload = JSON.parse(payloadText);
  for (const handler of [...handlers]) {
    try {
      handler({ event, payload });
    } catch (error) {
      console.error(error);
    }
  }
};

// Sends [name, arguments as JSON text]; the reply is "o" or "e" followed by the answer's JSON.
async function send(name, args) {
  const port = window.webkit?.messageHandlers?.lumivane;
  if (!port) throw 'Lumivane bridge unavailable';
  const reply = await port.postMessage([String(name), JSON.stringify(args ?? {}) ?? 'null']);
  const value = JSON.parse(reply.slice(1));
  if (reply[0] === 'o') return value;
  throw value;
}

export function invoke(name, args = {}) {
  return send(name, args);
}

export async function listen(event, handler) {
  await send('shell:event.listen', { event });
  let handlers = listeners.get(event);
  if (!handlers) listeners.set(event, (handlers = new Set()));
  // A handler registered twice gets its own entry each time, as two listen calls should.
  const entry = (record) => handler(record);
  handlers.add(entry);
  return () => {
    handlers.delete(entry);
  };
}

export function currentWindow() {
  const label = window.__LMVN_WINDOW__?.label ?? '';
  const op = (name) => () => send(`shell:window.${name}`, {});
  return {
    label,
    minimize: op('minimize'),
    toggleMaximize: op('toggle_maximize'),
    close: op('close'),
    hide: op('hide'),
    show: op('show'),
    setFocus: op('set_focus'),
    startDragging: op('start_dragging'),
    isMaximized: op('is_maximized'),
    painted: op('painted'),
    dropTooltip: op('drop_tooltip'),
    onFocusChanged: (handler) => listen(FOCUS_EVENT, ({ payload }) => handler({ payload })),
  };
}

export const dialog = {
  open: (options = {}) => send('shell:dialog.open', { options }),
  save: (options = {}) => send('shell:dialog.save', { options }),
};

export const opener = {
  openUrl: (url, app = null) => send('shell:opener.open_url', { url, with: app ?? null }),
};

// A primary-button press on an element marked as drag region moves the window.
if (!window.__LMVN_DRAG__ && typeof document !== 'undefined') {
  window.__LMVN_DRAG__ = true;
  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    const target = event.target;
    const value = target?.getAttribute?.(DRAG_ATTRIBUTE);
    if (value === null || value === undefined || value === 'false') return;
    event.preventDefault();
    send('shell:window.start_dragging', {}).catch(() => {});
  });
}
